// The narrow door through which the core reaches the window: check boxes, edits, message boxes,
// the plan editor and the progress of long work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The check boxes and edits that the core's operations read when they start.
enum class control {
    subfolders,      // check box "包括子文件夹"
    includeon,       // check box "筛选：包括"
    includepattern,  // edit beside it
    excludeon,       // check box "筛选：不包括"
    excludepattern,  // edit beside it
    filterfullpath,  // check box "筛选全路径"
    labelfullpath,   // left check box "显示全路径": margin labels show full paths
    planfullpath,    // right check box "显示全路径": plan lines show full paths
    findtext,        // find edit of "批量替换："
    replacetext,     // replace-with edit
    deletepattern,   // edit after "批量删除包括："
    skippattern,     // edit after "批量不处理包括："
};

// The long stages of the commands. A command may pass through several: taking paths collects and
// renders, filtering filters and renders, a batch rename applies and may render.
enum class stage {
    collect,  // walking the given paths; the total is not known (all is 0)
    render,   // writing the plan, its margin labels or the marks into the editor
    filter,   // testing every collected item against the patterns
    mark,     // testing and marking every plan line
    replace,  // replacing throughout the plan text (counted in characters)
    apply,    // renaming, deleting or skipping every item of the plan
};

class host {
public:
    virtual ~host() = default;
    // A check box counts as ticked when its state is 1.
    virtual bool ticked(control box) = 0;
    virtual std::u16string text(control edit) = 0;
    // A modal box titled "提示" with an OK button.
    virtual void notice(std::u16string_view text) = 0;
    // A modal box with Yes and No; true on Yes.
    virtual bool question(std::u16string_view title, std::u16string_view text) = 0;
    // One Scintilla message to the plan editor.
    virtual std::intptr_t send(unsigned int message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0) = 0;
    // A run of changes to the plan editor begins or ends, one per line, a million at a time (the
    // labels, the marks): a host whose editor asks the window system to redraw at every change may
    // hold its drawing until the run ends, and draw it once. Runs may nest.
    virtual void editing(bool begins) { (void)begins; }
    // How far a long stage has come: done of all items (all is 0 while unknown). The core calls it
    // when a stage meets its first item and then every few tens of milliseconds of work, also from
    // inside one long item (a large copy across file systems), never per item; the host decides
    // when to show anything (a clock check is all a call should cost).
    // True asks the core to stop, and the core then leaves things as follows:
    // - collect, filter, mark, replace: nothing changes; the lists, the plan and the editor stay
    //   as they were before the command, and a render that would have followed does not come;
    // - render: the answer is not heeded: once the editor is being written, the text, every label
    //   and every mark are written to the end, so the editor never holds a half-done plan (a host
    //   may offer no Stop while it lasts);
    // - apply: the item in hand finishes; the items not reached are left alone and counted as
    //   ignored; the rebuild after deletions and the summary follow as usual.
    // The command returns soon after; the window ends its display once the command has returned,
    // and before it shows a notice or a question.
    virtual bool progress(stage step, std::size_t done, std::size_t all) {
        (void)step, (void)done, (void)all;
        return false;
    }
};
