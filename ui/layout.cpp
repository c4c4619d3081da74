// relayout step by step: the left pane follows the splitter position P, the right pane R = W - P,
// and the plan editor fills the window below the band.
#include "layout.h"

namespace {
struct mover {
    layoutdoor& d;
    int x(piece p) { return d.where(p).x; }
    int w(piece p) { return d.where(p).width; }
    int right(piece p) {
        const spot s = d.where(p);
        return s.x + s.width;
    }
    void setx(piece p, int x) {
        spot s = d.where(p);
        s.x = x;
        d.place(p, s);
    }
    void setwidth(piece p, int width) {
        spot s = d.where(p);
        s.width = width;
        d.place(p, s);
    }
};
}  // namespace

void relayout(layoutdoor& d) {
    mover m{d};
    // The table's own figures at the window's scale; everything else comes from the controls,
    // which were made at that scale, and from the window and the splitter themselves.
    const int dpi = d.dpi();
    const auto px = [dpi](int n) { return scaled(n, dpi); };
    const int W = d.clientwidth();
    const int H = d.clientheight();
    const int band = px(bandheight);
    d.sizesplitter(W, band);
    const int P = d.splitposition();
    const int R = W - P;
    m.setwidth(piece::paths, P - m.x(piece::paths) - m.w(piece::browse));
    m.setx(piece::browse, m.right(piece::paths));
    m.setwidth(piece::includepattern, P - m.x(piece::includepattern));
    m.setwidth(piece::excludepattern, P - m.x(piece::excludepattern));
    m.setwidth(piece::filter, P - m.x(piece::filter) - px(5));
    m.setwidth(piece::leftcolumn, P - px(5));
    d.place(piece::editor, {0, band, W, H - band});
    m.setwidth(piece::frame, R - m.w(piece::reset) - px(25));
    // Halving rounds toward zero, also for the negative widths of a minimised window.
    m.setwidth(piece::findtext, (m.w(piece::frame) - m.w(piece::replace) - m.x(piece::findtext) - px(20)) / 2);
    m.setx(piece::arrow, m.right(piece::findtext));
    spot with = d.where(piece::replacetext);
    with.x = m.right(piece::arrow);
    with.width = m.w(piece::findtext);
    d.place(piece::replacetext, with);
    m.setwidth(piece::deletepattern, m.w(piece::frame) - m.w(piece::confirmdelete) - m.x(piece::deletepattern));
    m.setx(piece::confirmdelete, m.right(piece::deletepattern));
    m.setwidth(piece::skippattern, m.w(piece::frame) - m.w(piece::confirmskip) - m.x(piece::skippattern));
    m.setx(piece::confirmskip, m.right(piece::skippattern));
    m.setwidth(piece::note, m.w(piece::frame) - px(10));
    m.setx(piece::replace, m.right(piece::replacetext));
    m.setx(piece::reset, m.right(piece::frame) + px(5));
    m.setx(piece::rename, m.right(piece::frame) + px(5));
    m.setwidth(piece::rightcolumn, R - px(15));
    d.labelmargin(P - px(30));
}
