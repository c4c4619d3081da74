// The splitter: position, stored ratio, dragging the bar and the minimum pane widths.
#include "splitter.h"

#include <cmath>
#include <limits>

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
        owner->startdrag(static_cast<int>(std::floor(event->position().x())));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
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
    seenwidth = width();
}

void splitter::storeratio() {
    // A splitter with no room (a minimised window) keeps the shares it had.
    const int room = available();
    if (room <= 0) return;
    share = rightwidth > 0 ? static_cast<double>(room) / rightwidth : std::numeric_limits<double>::infinity();
}

void splitter::applyminimums() {
    const int room = available();
    if (rightwidth < minright) rightwidth = minright;
    leftwidth = room - rightwidth;
    if (leftwidth < minleft) {
        leftwidth = minleft;
        rightwidth = room - leftwidth;
    }
}

void splitter::arrange() {
    const int h = height();
    left->setGeometry(0, 0, leftwidth, h);
    bar->setGeometry(leftwidth, 0, barwidth, h);
    right->setGeometry(leftwidth + barwidth, 0, rightwidth, h);
}

void splitter::setposition(int p) {
    const int room = available();
    if (p >= room) p = room - 1;
    leftwidth = p;
    rightwidth = room - p;
    storeratio();
    applyminimums();
    arrange();
}

void splitter::setminimums(int leftmin, int rightmin) {
    minleft = leftmin;
    minright = rightmin;
    applyminimums();
    arrange();
}

void splitter::startdrag(int grab) { grabx = grab; }

void splitter::dragto(int pointer) {
    const int room = available();
    if (room <= 0) return;
    int p = pointer - grabx;
    if (p < 0) p = 0;
    if (p > room) p = room;
    leftwidth = p;
    rightwidth = room - p;
    storeratio();
    applyminimums();
    arrange();
}

void splitter::place(int x, int y, int w, int h) {
    setGeometry(x, y, w, h);
    follow();
}

void splitter::resizeEvent(QResizeEvent*) { follow(); }

void splitter::follow() {
    if (width() != seenwidth) {
        seenwidth = width();
        // The right pane keeps its share. The nudge stops a quotient such as 793 / (793 / 474.0),
        // a hair below 474, from losing a pixel, so the old width comes back exactly.
        const double right = std::floor(available() / share + 1e-9);
        rightwidth = std::isfinite(right) ? static_cast<int>(right) : 0;
        applyminimums();
    }
    arrange();
}
