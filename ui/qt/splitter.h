// The splitter of the upper band: two panes side by side with a 7-pixel bar between them, the
// left pane's width kept in proportion when the splitter's own width changes.
#pragma once

#include <QWidget>

#include "split-rule.h"

class splitter : public QWidget {
public:
    static constexpr int barwidth = splitrule::barwidth;

    // Takes the two panes as its children; both are as high as the splitter.
    splitter(QWidget* parent, QWidget* left, QWidget* right);

    // The width of the left pane.
    int position() const { return rule.leftwidth; }
    // Width less the bar: what the two panes share.
    int available() const { return rule.available(width()); }
    // Available width over right pane width, from the last time the position was set or dragged.
    double ratio() const { return rule.share; }

    // A position at or past the available width is taken as one short of it.
    void setposition(int p);
    void setminimums(int left, int right);
    // Moves and sizes the splitter; a new width hands the panes their shares at once, even while
    // the window is hidden and Qt holds the resize event back.
    void place(int x, int y, int w, int h);

    // Dragging the bar: grab is where the bar was taken (within the bar), pointer the pointer's x
    // within the splitter.
    void startdrag(int grab);
    void dragto(int pointer);

    QWidget* leftpane() const { return left; }
    QWidget* rightpane() const { return right; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QWidget* left;
    QWidget* right;
    QWidget* bar;
    splitrule rule;
};
