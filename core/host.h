// The narrow door through which the core reaches the window: check boxes, edits, message boxes and
// the plan editor.
#pragma once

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
};
