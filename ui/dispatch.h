// dispatchevent: the user's actions on a window turned into operations of the core, the same for
// every platform's window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session.h"

class dialogdoor;
class planwatch;
class rewriterule;

enum class eventkind {
    control,  // a button pressed, a check box clicked, a right-click in the plan editor, ...
    drop,     // files dropped on one of the three drop targets
    menu,     // a menu or shortcut command: the undo of the last batch
    close,    // the main window is being closed
    other,    // anything else: ignored
};

// The controls that dispatchevent tells apart.
enum class origin {
    none, browse, reset, filter, replace, confirmdelete, confirmskip, rename, editor, pathbox, prompt, undo,
    // The find, replace and numbering dialog: the keys that open it or find again, and its buttons.
    findreplace, find, numbering, findnext, findon, replaceall, number, closedialog,
    // The keys to the next and the previous line that would fail or shares its place.
    nextproblem, previousproblem,
    other,
};

struct uievent {
    eventkind kind = eventkind::other;
    origin from = origin::none;
    // The dropped paths of a drop event, each whole, in the order the source lists them; they are
    // joined into the path list only once every one is known to hold no line break. For the undo
    // command: the journal to undo, when not the last one.
    std::vector<std::u16string> files;
};

// What dispatchevent works with: the session, the last path list, and the two bits that each
// window supplies itself (its path box and its folder chooser).
struct pathinput {
    explicit pathinput(session& s) : s(s) {}

    session& s;
    // The last path list taken from the folder chooser or a drop; only replaced, never cleared.
    std::u16string lastpaths;
    // Replaces the path box's whole text; line feeds start new lines.
    std::function<void(const std::u16string& list)> showpaths;
    // The folder chooser: the chosen folder's path, or empty when cancelled. Tests answer it.
    std::function<std::u16string()> choosefolder;
    // The find, replace and numbering dialog of the window (find-dialog.h), and the rule it last
    // found with, which F3 finds with again while the dialog is closed too.
    dialogdoor* dialog = nullptr;
    std::shared_ptr<const rewriterule> lastrule;
    // The live check of the plan (plan-watch.h): started afresh after every command.
    planwatch* watch = nullptr;
};

// Handles one event completely before it returns.
void dispatchevent(pathinput& in, const uievent& e);

// The chosen folder's path without its trailing separators; the root stays whole.
std::u16string stripfolder(std::u16string path);
