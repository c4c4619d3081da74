// The command table: each button calls one operation of the core; only batch rename asks first.
#include "commands.h"

#include "apply.h"
#include "check.h"
#include "filter.h"
#include "mark.h"
#include "plan.h"
#include "replace.h"

namespace {
constexpr std::u16string_view renamequestion =
    u"即将执行重命名操作，操作后的相关文件将按【右侧修改后的文件名】对左侧文件进行命名操作。\r\n是否继续？";

// Lines that would fail are told by kind before the batch, from the disk as it is now; the user
// may go on (those lines fail, the others are carried out) or go back to the plan. A plan that
// does not fit its items is left to the batch's own notice.
bool failingaccepted(session& s) {
    readplan(s);
    plancheck check(plat::deletefolder(s.exepath));
    check.start(s.showlist, s.edittext);
    check.finish();
    const checkcounts& c = check.counts();
    if (!c.fits() || c.failing == 0) return true;
    return s.ui.question(u"提示", describecounts(c) + u"。\r\n这些行将失败，其余各行照常执行。\r\n是否仍要继续？（选“否”返回清单修改）");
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
    case button::rename:
        if (failingaccepted(s) && s.ui.question(u"提示", renamequestion)) applyplan(s);
        break;
    }
}
