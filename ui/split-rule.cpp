// The splitter's arithmetic: the right pane keeps its share, the left minimum has the last word.
#include "split-rule.h"

#include <cmath>
#include <limits>

void splitrule::storeratio(int width) {
    // A splitter with no room (a minimised window) keeps the shares it had.
    const int room = available(width);
    if (room <= 0) return;
    share = rightwidth > 0 ? static_cast<double>(room) / rightwidth : std::numeric_limits<double>::infinity();
}

void splitrule::applyminimums(int width) {
    const int room = available(width);
    if (rightwidth < minright) rightwidth = minright;
    leftwidth = room - rightwidth;
    if (leftwidth < minleft) {
        leftwidth = minleft;
        rightwidth = room - leftwidth;
    }
}

void splitrule::setposition(int width, int p) {
    const int room = available(width);
    if (p >= room) p = room - 1;
    leftwidth = p;
    rightwidth = room - p;
    storeratio(width);
    applyminimums(width);
}

void splitrule::setminimums(int width, int left, int right) {
    minleft = left;
    minright = right;
    applyminimums(width);
}

void splitrule::dragto(int width, int pointer) {
    const int room = available(width);
    if (room <= 0) return;
    int p = pointer - grabx;
    if (p < 0) p = 0;
    if (p > room) p = room;
    leftwidth = p;
    rightwidth = room - p;
    storeratio(width);
    applyminimums(width);
}

bool splitrule::follow(int width) {
    if (width == seenwidth) return false;
    seenwidth = width;
    // The right pane keeps its share. The nudge stops a quotient such as 793 / (793 / 474.0), a
    // hair below 474, from losing a pixel, so the old width comes back exactly.
    const double right = std::floor(available(width) / share + 1e-9);
    rightwidth = std::isfinite(right) ? static_cast<int>(right) : 0;
    applyminimums(width);
    return true;
}
