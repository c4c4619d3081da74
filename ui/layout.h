// relayout, shared by every window: where the controls go for the client size and the splitter
// position. Each window opens its controls' geometry to it through a layoutdoor.
#pragma once

// The controls that relayout moves or sizes.
enum class piece {
    paths, browse, includepattern, excludepattern, filter, leftcolumn, editor,
    frame, findtext, arrow, replacetext, replace, deletepattern, confirmdelete,
    skippattern, confirmskip, note, reset, rename, rightcolumn,
};

// A control's place: x and y within its container, width and height.
struct spot {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The table's figures are pixels at 96 DPI (100 % display scale), which is also what the Qt window
// works in (its logical pixels). A window that works in its screen's own pixels lays out each
// figure times dpi / 96, rounded to the nearest pixel (halves away from zero).
constexpr int basedpi = 96;
constexpr int scaled(int n, int dpi) {
    const long long product = static_cast<long long>(n) * dpi;
    return static_cast<int>(product >= 0 ? (product + basedpi / 2) / basedpi : -((-product + basedpi / 2) / basedpi));
}

class layoutdoor {
public:
    virtual ~layoutdoor() = default;
    // The window's scale; the controls' places and sizes read and set are in pixels of that scale.
    virtual int dpi() { return basedpi; }
    virtual int clientwidth() = 0;
    virtual int clientheight() = 0;
    // Sizes the splitter; its panes (and so relayout, nested) may follow at once.
    virtual void sizesplitter(int width, int height) = 0;
    virtual int splitposition() = 0;
    virtual spot where(piece p) = 0;
    virtual void place(piece p, const spot& s) = 0;
    // The width of the plan editor's label margin.
    virtual void labelmargin(int width) = 0;
};

// The height of the upper band at 96 DPI; the plan editor fills the window below it.
constexpr int bandheight = 140;

// Every run computes everything afresh from the client size, the splitter position and the
// controls' fixed values, so a nested run never leaves anything behind that the outer run keeps.
void relayout(layoutdoor& d);
