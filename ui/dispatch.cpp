// dispatchevent: browse, drop, take paths and reset, and the command buttons.
#include "dispatch.h"

#include "collect.h"
#include "commands.h"
#include "find-dialog.h"
#include "journal-keep.h"
#include "pathlist.h"
#include "plan.h"
#include "plan-watch.h"
#include "platform.h"
#include "undo.h"

namespace {
// A collection stopped by the user leaves the path box and the last path list as they were, too.
void takepaths(pathinput& w, std::u16string list) {
    if (!collectitems(w.s, list)) return;
    w.lastpaths = std::move(list);
    if (w.showpaths) w.showpaths(w.lastpaths);
    renderplan(w.s);
}

// Paths with line breaks are named and left out; the others are taken. Nothing usable left: nothing
// changes.
void takegiven(pathinput& w, const std::vector<std::u16string>& paths) {
    takenpaths taken = pathlistof(paths);
    if (!taken.refused.empty()) w.s.ui.notice(linebreaknotice(taken.refused));
    if (!taken.list.empty()) takepaths(w, std::move(taken.list));
}

void browsefolder(pathinput& w) {
    if (!w.choosefolder) return;
    std::u16string folder = stripfolder(w.choosefolder());
    if (folder.empty()) return;
    // Collecting a name the chooser could not read would find nothing and blame the user's choice.
    if (unreadablename(folder)) {
        w.s.ui.notice(unreadablenotice);
        return;
    }
    takegiven(w, {std::move(folder)});
}

void resetplan(pathinput& w) {
    if (w.s.ui.question(u"提示", u"您确定要重置各项未实施的操作吗？")) renderplan(w.s);
}

// The undo plan of the last batch, or of the journal given, replaces the plan; edits in the editor
// not yet applied would be lost, so the user is asked first.
void loadundoplan(pathinput& w, const std::vector<std::u16string>& given) {
    if (unapplied(w.s) &&
        !w.s.ui.question(u"提示", u"计划中还有尚未实施的修改，载入撤销计划后它们将被替换。\r\n是否继续？"))
        return;
    loadundo(w.s, given.empty() ? lastjournal(w.s.journalfolder.value_or(std::u16string())) : given.front());
}

// Whether the event runs a command that may change the plan, the lists or the disk.
bool changesplan(const uievent& e) {
    switch (e.kind) {
    case eventkind::drop: return true;
    case eventkind::menu: return e.from == origin::undo;
    case eventkind::control:
        switch (e.from) {
        case origin::browse:
        case origin::reset:
        case origin::filter:
        case origin::replace:
        case origin::confirmdelete:
        case origin::confirmskip:
        case origin::rename:
        case origin::findon:
        case origin::replaceall:
        case origin::number: return true;
        default: return false;
        }
    default: return false;
    }
}

void oncontrol(pathinput& w, origin from) {
    switch (from) {
    case origin::browse: browsefolder(w); break;
    case origin::reset: resetplan(w); break;
    case origin::filter: runcommand(w.s, button::filter); break;
    case origin::replace: runcommand(w.s, button::replace); break;
    case origin::confirmdelete: runcommand(w.s, button::confirmdelete); break;
    case origin::confirmskip: runcommand(w.s, button::confirmskip); break;
    case origin::rename: runcommand(w.s, button::rename); break;
    case origin::findon:
    case origin::replaceall:
    case origin::number:
    case origin::closedialog: ondialog(w, from); break;
    default: break;  // check boxes, edits, a right-click in the plan editor: nothing at once
    }
}
}  // namespace

std::u16string stripfolder(std::u16string path) {
    // Only the trailing separators go: the root "/" stays whole, and a path that begins with
    // separators (absolute, or a network share) keeps them.
    path.resize(plat::withoutseparators(path).size());
    return path;
}

void dispatchevent(pathinput& w, const uievent& e) {
    if (e.kind == eventkind::menu && (e.from == origin::nextproblem || e.from == origin::previousproblem)) {
        if (w.watch) w.watch->gotoproblem(e.from == origin::nextproblem);
        return;
    }
    // Whatever a command changed (the plan, the lists, the disk), the check starts afresh after it;
    // a box ticked or a pattern typed changes nothing until a command runs.
    struct recheck {
        pathinput& w;
        bool wanted;
        ~recheck() {
            if (wanted && w.watch) w.watch->restart();
        }
    } after{w, changesplan(e)};
    switch (e.kind) {
    case eventkind::control:
        oncontrol(w, e.from);
        break;
    case eventkind::drop:
        // Any of the three targets gives the same result; an empty list changes nothing.
        takegiven(w, e.files);
        break;
    case eventkind::menu:
        if (e.from == origin::undo) loadundoplan(w, e.files);
        else ondialog(w, e.from);
        break;
    case eventkind::close:
    case eventkind::other:
        break;
    }
}
