// The command table: each button calls one operation of the core; only batch rename asks first.
#include "commands.h"

#include "apply.h"
#include "check.h"
#include "filter.h"
#include "lineedits.h"
#include "mark.h"
#include "plan.h"
#include "replace.h"

namespace {
std::u16string chainquestion(std::size_t lines) {
    std::u16string text;
    appendnumber(text, static_cast<std::int64_t>(lines), 0);
    return text + u" 行构成链式改名或互换（或文件夹与其中的项目一同改名），按列表顺序执行将失败。\r\n"
                  u"是否按可行的顺序执行？（选“否”则按列表顺序执行，这些行将失败）";
}

constexpr std::u16string_view renamequestion =
    u"即将执行重命名操作，操作后的相关文件将按【右侧修改后的文件名】对左侧文件进行命名操作。\r\n是否继续？";

// Before the batch, from the disk as it is now: lines that fail in the list's order but not in an
// order that works (chains, swaps, rotations, folders renamed with what they hold) are told, and
// the user chooses that order (the default) or the list's; then the lines that would still fail
// are told by kind, and the user may go on (those lines fail, the others are carried out) or go
// back to the plan. A plan that does not fit its items is left to the batch's own notice.
bool readytoapply(session& s, applyorder& order) {
    order = applyorder::list;
    readplan(s);
    const std::u16string deletefiles = plat::deletefolder(s.exepath);
    plancheck inlist(deletefiles);
    inlist.start(s.showlist, s.edittext);
    inlist.finish();
    if (!inlist.counts().fits()) return true;
    const checkcounts* left = &inlist.counts();
    plancheck working(deletefiles);
    if (left->failing > 0) {
        working.startordered(s.showlist, s.edittext);
        working.finish();
        const std::size_t saved = left->failing - std::min(left->failing, working.counts().failing);
        if (saved > 0 && s.ui.question(u"提示", chainquestion(saved))) {
            order = applyorder::working;
            left = &working.counts();
        }
    }
    if (left->failing == 0) return true;
    return s.ui.question(u"提示", describecounts(*left) + u"。\r\n这些行将失败，其余各行照常执行。\r\n是否仍要继续？（选“否”返回清单修改）");
}
}  // namespace

void runcommand(session& s, button b) {
    switch (b) {
    case button::filter:
        applyfilter(s);
        break;
    case button::replace:
        batchreplace(s);
        break;
    case button::confirmdelete:
        marklines(s, s.ui.text(control::deletepattern), u"*");
        break;
    case button::confirmskip:
        marklines(s, s.ui.text(control::skippattern), u"?");
        break;
    case button::rename: {
        applyorder order = applyorder::list;
        if (readytoapply(s, order) && s.ui.question(u"提示", renamequestion)) applyplan(s, order);
        break;
    }
    }
}
