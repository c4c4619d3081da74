// The splitter's arithmetic, shared by every window's splitter: position, stored ratio, dragging
// the bar and the minimum pane widths.
#pragma once

struct splitrule {
    static constexpr int barwidth = 7;  // at 96 DPI

    int bar = barwidth;  // the bar's width at the window's scale

    int leftwidth = 0;   // the position: the width of the left pane
    int rightwidth = 0;
    int minleft = 0;
    int minright = 0;
    int grabx = 0;       // where the bar was taken, within the bar
    int seenwidth = -1;  // the splitter width that the panes were last fitted to
    double share = 1.0;  // available width over right pane width, from the last set or drag

    // The splitter's width less the bar: what the two panes share.
    int available(int width) const { return width - bar; }

    // A position at or past the available width is taken as one short of it.
    void setposition(int width, int p);
    void setminimums(int width, int left, int right);
    // Dragging the bar: pointer is the pointer's x within the splitter.
    void dragto(int width, int pointer);
    // A new splitter width hands the panes their shares; true when the width had changed.
    bool follow(int width);

private:
    void applyminimums(int width);
    void storeratio(int width);
};
