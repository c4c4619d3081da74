// The command table: each button calls one operation of the core; only batch rename asks first.
#include "commands.h"

#include "apply.h"
#include "filter.h"
#include "mark.h"
#include "replace.h"

namespace {
constexpr std::u16string_view renamequestion =
    u"即将执行重命名操作，操作后的相关文件将按【右侧修改后的文件名】对左侧文件进行命名操作。\r\n是否继续？";
}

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
        if (s.ui.question(u"提示", renamequestion)) applyplan(s);
        break;
    }
}
