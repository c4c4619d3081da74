// The find, replace and numbering dialog described once: each control (kind, text with its access
// key, place, what it raises), the dialog's own figures. Each port makes the dialog from this table
// as it makes the main window from window-table.h.
#pragma once

#include <cstddef>
#include <iterator>

#include "dispatch.h"
#include "window-table.h"

// The dialog's title and client size; pixels at 96 DPI.
inline constexpr char16_t dialogtitle[] = u"查找、替换和编号";
constexpr int dialogwidth = 420;
constexpr int dialogheight = 250;

// The controls of the dialog, in the order of the table below: the order they are made in, which
// is also the order Tab visits them in. A label stands just before the control its access key
// reaches.
enum class field {
    findlabel, find, withlabel, with, error, regex, namepart, selected, perfolder,
    startlabel, start, steplabel, step, widthlabel, width, placelabel, carets, front, back,
    findnext, replaceall, number, close, report,
};

struct dialogrow {
    field name;
    controlkind kind;
    const char16_t* text = u"";  // "&" marks the access key of a check box, button or the label before an edit
    spot at = {};                 // in the dialog's client area, in pixels at 96 DPI
    origin raises = origin::none; // pressed (a button)
    bool checked = false;         // a check box or choice ticked at the start
    const char16_t* start = u"";  // an edit's text at the start
    trait special = trait::none;
};

inline constexpr dialogrow dialogtable[] = {
    {.name = field::findlabel, .kind = controlkind::caption, .text = u"查找(&F)：", .at = {10, 13, 80, 17}},
    {.name = field::find, .kind = controlkind::edit, .at = {90, 10, 210, 20}},
    {.name = field::withlabel, .kind = controlkind::caption, .text = u"替换为(&R)：", .at = {10, 38, 80, 17}},
    {.name = field::with, .kind = controlkind::edit, .at = {90, 35, 210, 20}},
    {.name = field::error, .kind = controlkind::label, .at = {10, 58, 290, 30}, .special = trait::red},
    {.name = field::regex, .kind = controlkind::checkbox, .text = u"正则表达式(&E)", .at = {10, 90, 130, 20}},
    {.name = field::namepart, .kind = controlkind::checkbox, .text = u"仅名称部分（保留扩展名）(&N)", .at = {140, 90, 220, 20}},
    {.name = field::selected, .kind = controlkind::checkbox, .text = u"仅选中的行(&S)", .at = {10, 112, 130, 20}},
    {.name = field::perfolder, .kind = controlkind::checkbox, .text = u"每个文件夹重新计数(&O)", .at = {140, 112, 220, 20}},
    {.name = field::startlabel, .kind = controlkind::caption, .text = u"计数起始(&T)：", .at = {10, 139, 85, 17}},
    {.name = field::start, .kind = controlkind::edit, .at = {95, 136, 50, 20}, .start = u"1"},
    {.name = field::steplabel, .kind = controlkind::caption, .text = u"步长(&P)：", .at = {155, 139, 55, 17}},
    {.name = field::step, .kind = controlkind::edit, .at = {210, 136, 50, 20}, .start = u"1"},
    {.name = field::widthlabel, .kind = controlkind::caption, .text = u"位数(&W)：", .at = {268, 139, 62, 17}},
    {.name = field::width, .kind = controlkind::edit, .at = {330, 136, 30, 20}, .start = u"4"},
    {.name = field::placelabel, .kind = controlkind::label, .text = u"编号插入：", .at = {10, 163, 70, 17}},
    {.name = field::carets, .kind = controlkind::choice, .text = u"光标处(&C)", .at = {80, 160, 90, 20}},
    {.name = field::front, .kind = controlkind::choice, .text = u"名称前(&B)", .at = {170, 160, 90, 20}},
    {.name = field::back, .kind = controlkind::choice, .text = u"扩展名前(&X)", .at = {260, 160, 100, 20}, .checked = true},
    {.name = field::findnext, .kind = controlkind::button, .text = u"查找下一个(&D)", .at = {310, 8, 100, 24}, .raises = origin::findon},
    {.name = field::replaceall, .kind = controlkind::button, .text = u"全部替换(&A)", .at = {310, 36, 100, 24}, .raises = origin::replaceall},
    {.name = field::number, .kind = controlkind::button, .text = u"插入编号(&I)", .at = {310, 64, 100, 24}, .raises = origin::number},
    {.name = field::close, .kind = controlkind::button, .text = u"关闭", .at = {310, 216, 100, 24}, .raises = origin::closedialog},
    {.name = field::report, .kind = controlkind::label, .at = {10, 186, 290, 54}},
};

constexpr std::size_t dialogcount = std::size(dialogtable);

constexpr std::size_t indexof(field f) { return static_cast<std::size_t>(f); }

namespace tablecheck {
constexpr bool dialoginorder() {
    for (std::size_t i = 0; i < dialogcount; ++i)
        if (indexof(dialogtable[i].name) != i) return false;
    return true;
}
}  // namespace tablecheck
static_assert(tablecheck::dialoginorder(), "the dialog's rows stand in the order of field");
