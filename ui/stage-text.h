// What each long stage is called in the progress window of every platform.
#pragma once

#include "host.h"

inline const char16_t* stagetext(stage step) {
    switch (step) {
    case stage::collect: return u"正在收集文件(夹)…";
    case stage::render: return u"正在写入重命名清单…";
    case stage::filter: return u"正在筛选…";
    case stage::mark: return u"正在查找匹配的行…";
    case stage::replace: return u"正在替换…";
    case stage::apply: return u"正在重命名…";
    }
    return u"";
}
