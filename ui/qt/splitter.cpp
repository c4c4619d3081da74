// The splitter: position, stored ratio, dragging the bar and the minimum pane widths.
#include "splitter.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace {
// The bar between the panes: a raised button face under the left-right resize pointer.
class splitbar : public QWidget {
public:
    explicit splitbar(splitter* owner) : QWidget(owner), owner(owner) { setCursor(Qt::SplitHCursor); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qDrawWinButton(&painter, rect(), palette(), false, &palette().button());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // Floor rounds down on both sides of zero, where a plain cast would turn -0.5 into 0.
        owner->startdrag(static_cast<int>(std::floor(event->position().x())));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A move event's button() is always NoButton, so the held buttons are tested instead.
        if (!(event->buttons() & Qt::LeftButton)) return;
        // The bar moves under the pointer during a drag, so its own x is no steady measure; with
        // the bar at 300, a local x of 5 becomes 305 in the splitter.
        owner->dragto(static_cast<int>(std::floor(mapToParent(event->position()).x())));
    }

private:
    splitter* owner;
};
}  // namespace

splitter::splitter(QWidget* parent, QWidget* left, QWidget* right)
    : QWidget(parent), left(left), right(right), bar(new splitbar(this)) {
    left->setParent(this);
    right->setParent(this);
    rule.seenwidth = width();
}

// Only applies the widths held in rule, so callers update rule first. A leftwidth of 300 puts the
// 7-pixel bar at 300 and the right pane at 307.
void splitter::arrange() {
    const int h = height();
    left->setGeometry(0, 0, rule.leftwidth, h);
    bar->setGeometry(rule.leftwidth, 0, barwidth, h);
    right->setGeometry(rule.leftwidth + barwidth, 0, rule.rightwidth, h);
}

void splitter::setposition(int p) {
    rule.setposition(width(), p);
    arrange();
}

void splitter::setminimums(int leftmin, int rightmin) {
    rule.setminimums(width(), leftmin, rightmin);
    arrange();
}

void splitter::startdrag(int grab) { rule.grabx = grab; }

void splitter::dragto(int pointer) {
    // At a width of 7 or less the panes have nothing to share, and the drag leaves rule untouched.
    if (available() <= 0) return;
    rule.dragto(width(), pointer);
    arrange();
}

void splitter::place(int x, int y, int w, int h) {
    setGeometry(x, y, w, h);
    // On a visible splitter setGeometry may already have run resizeEvent, so follow can get the
    // same width twice.
    rule.follow(width());
    arrange();
}

void splitter::resizeEvent(QResizeEvent*) {
    rule.follow(width());
    arrange();
}
