// dispatchevent: the user's actions on the window turned into operations of the core.
#pragma once

#include <string>

class mainwindow;

enum class eventkind {
    control,  // a button pressed, a check box clicked, a right-click in the plan editor, ...
    drop,     // files dropped on one of the three drop targets
    menu,     // a menu or shortcut command (the window has none)
    close,    // the main window is being closed
    other,    // anything else: ignored
};

// The controls that dispatchevent tells apart.
enum class origin { none, browse, reset, filter, replace, confirmdelete, confirmskip, rename, editor, pathbox, prompt, other };

struct uievent {
    eventkind kind = eventkind::other;
    origin from = origin::none;
    std::u16string files;  // the dropped file list of a drop event
};

// Handles one event completely before it returns.
void dispatchevent(mainwindow& w, const uievent& e);

// The chosen folder's path without its trailing separators; the root stays whole.
std::u16string stripfolder(std::u16string path);
