// The main window described once: each control of the upper band (kind, pane, text, place,
// tooltip, what it raises or binds), the window's own figures and its keys. Each port makes the
// window from this table and only knows how to make, place and hear a control of each kind.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>

#include "dispatch.h"
#include "host.h"
#include "layout.h"

// The window's title, its client size at the start (also the least it may be made), the panes of
// the band when they are made, and the splitter's start position and least pane widths. Pixels
// at 96 DPI.
inline constexpr char16_t windowtitle[] = u"Quillory - by https://quillory.invalid";
constexpr int startwidth = 800;
constexpr int startheight = 600;
struct panespan {
    int x = 0;
    int width = 0;
};
constexpr panespan leftpane{0, 305};
constexpr panespan rightpane{314, 486};
constexpr int splitstart = 240;
constexpr int minleft = 240;
constexpr int minright = 420;

// What each port knows how to make.
enum class controlkind {
    label,      // static text; "&" is shown as it is, never taken as an access key
    droplabel,  // a label that takes dropped files
    checkbox,
    button,     // a push button
    edit,       // a one-line edit: it never holds a line break and takes no drops
    pathbox,    // the path list: it takes dropped files but never dropped text, and scrolls sideways without a bar
    frame,      // a group box around other controls
    caption,    // a label whose "&" marks the access key of the control made after it (dialogs only)
    choice,     // one of a group of choices, one ticked at a time (dialogs only)
};

enum class side { left, right };

// What a control needs besides its place.
enum class trait {
    none,
    red,      // its text is red
    beneath,  // it lies beneath the controls made after it (the frame under what it frames)
};

// The controls of the band, in the order of the table below: the order they are made in, which is
// also the order Tab visits them in.
enum class element {
    prompt, subfolders, paths, browse, includeon, includepattern, excludeon, excludepattern,
    filterfullpath, labelfullpath, filter, leftcolumn,
    frame, replacelabel, findtext, arrow, replacetext, replace, deletelabel, deletepattern,
    confirmdelete, skiplabel, skippattern, confirmskip, planfullpath, note, reset, rename, rightcolumn,
};

struct bandrow {
    element name;
    controlkind kind;
    side pane;
    const char16_t* text = u"";
    spot at = {};                           // within its pane, in pixels at 96 DPI
    const char16_t* tip = nullptr;        // its tooltip
    bool checked = false;                 // a check box ticked at the start
    origin raises = origin::none;         // pressed (a button) or dropped on (a drop target)
    std::optional<control> binds = {};       // the host reads this check box or edit as this control
    std::optional<piece> moves = {};         // relayout moves or sizes it as this piece
    trait special = trait::none;
};

inline constexpr char16_t droptip[] = u"也可将文件(夹)拖放到下面的文本框中";

inline constexpr bandrow bandtable[] = {
    {.name = element::prompt, .kind = controlkind::droplabel, .pane = side::left, .text = u"请选择需操作文件(夹):",
     .at = {5, 0, 140, 20}, .tip = droptip, .raises = origin::prompt},
    {.name = element::subfolders, .kind = controlkind::checkbox, .pane = side::left, .text = u"包括子文件夹",
     .at = {145, 0, 95, 20}, .binds = control::subfolders},
    {.name = element::paths, .kind = controlkind::pathbox, .pane = side::left, .at = {5, 20, 185, 20}, .tip = droptip,
     .raises = origin::pathbox, .moves = piece::paths},
    {.name = element::browse, .kind = controlkind::button, .pane = side::left, .text = u"浏览", .at = {190, 20, 50, 20},
     .raises = origin::browse, .moves = piece::browse},
    {.name = element::includeon, .kind = controlkind::checkbox, .pane = side::left, .text = u"筛选：包括",
     .at = {5, 40, 90, 20}, .binds = control::includeon},
    {.name = element::includepattern, .kind = controlkind::edit, .pane = side::left, .at = {95, 40, 145, 20},
     .tip = u"输入只筛选文字或规范，支持正则表达式", .binds = control::includepattern, .moves = piece::includepattern},
    {.name = element::excludeon, .kind = controlkind::checkbox, .pane = side::left, .text = u"筛选：不包括",
     .at = {5, 60, 100, 20}, .binds = control::excludeon},
    {.name = element::excludepattern, .kind = controlkind::edit, .pane = side::left, .at = {105, 60, 135, 20},
     .tip = u"输入不筛选文字或规范，支持正则表达式", .binds = control::excludepattern, .moves = piece::excludepattern},
    {.name = element::filterfullpath, .kind = controlkind::checkbox, .pane = side::left, .text = u"筛选全路径",
     .at = {5, 80, 100, 20}, .binds = control::filterfullpath},
    {.name = element::labelfullpath, .kind = controlkind::checkbox, .pane = side::left, .text = u"显示全路径",
     .at = {140, 80, 100, 20}, .checked = true, .binds = control::labelfullpath},
    {.name = element::filter, .kind = controlkind::button, .pane = side::left, .text = u"运用筛选选项",
     .at = {5, 100, 225, 20}, .raises = origin::filter, .moves = piece::filter},
    {.name = element::leftcolumn, .kind = controlkind::label, .pane = side::left, .text = u"待重命名文件",
     .at = {5, 120, 235, 20}, .moves = piece::leftcolumn},

    {.name = element::frame, .kind = controlkind::frame, .pane = side::right, .text = u"重命名前对文件进行批量操作",
     .at = {6, 0, 300, 120}, .moves = piece::frame, .special = trait::beneath},
    {.name = element::replacelabel, .kind = controlkind::label, .pane = side::right, .text = u"批量替换：",
     .at = {15, 23, 65, 17}},
    {.name = element::findtext, .kind = controlkind::edit, .pane = side::right, .at = {80, 20, 85, 20},
     .binds = control::findtext, .moves = piece::findtext},
    {.name = element::arrow, .kind = controlkind::label, .pane = side::right, .text = u" \u27a4", .at = {165, 23, 20, 17},
     .moves = piece::arrow},
    {.name = element::replacetext, .kind = controlkind::edit, .pane = side::right, .at = {185, 20, 85, 20},
     .binds = control::replacetext, .moves = piece::replacetext},
    {.name = element::replace, .kind = controlkind::button, .pane = side::right, .text = u"替换", .at = {270, 20, 30, 20},
     .raises = origin::replace, .moves = piece::replace},
    {.name = element::deletelabel, .kind = controlkind::label, .pane = side::right, .text = u"批量删除包括：",
     .at = {15, 43, 101, 17}},
    {.name = element::deletepattern, .kind = controlkind::edit, .pane = side::right, .at = {116, 40, 109, 20},
     .binds = control::deletepattern, .moves = piece::deletepattern},
    {.name = element::confirmdelete, .kind = controlkind::button, .pane = side::right, .text = u"确认删除",
     .at = {226, 40, 74, 20}, .raises = origin::confirmdelete, .moves = piece::confirmdelete},
    {.name = element::skiplabel, .kind = controlkind::label, .pane = side::right, .text = u"批量不处理包括：",
     .at = {15, 63, 121, 17}},
    {.name = element::skippattern, .kind = controlkind::edit, .pane = side::right, .at = {126, 60, 99, 20},
     .binds = control::skippattern, .moves = piece::skippattern},
    {.name = element::confirmskip, .kind = controlkind::button, .pane = side::right, .text = u"确认不处理",
     .at = {226, 60, 74, 20}, .raises = origin::confirmskip, .moves = piece::confirmskip},
    {.name = element::planfullpath, .kind = controlkind::checkbox, .pane = side::right, .text = u"显示全路径",
     .at = {16, 80, 140, 20}, .checked = true, .binds = control::planfullpath},
    {.name = element::note, .kind = controlkind::label, .pane = side::right, .text = u"注：前处理区分字母大小写、全角半角。",
     .at = {15, 100, 281, 17}, .moves = piece::note, .special = trait::red},
    {.name = element::reset, .kind = controlkind::button, .pane = side::right, .text = u"重置未实施的计划",
     .at = {310, 10, 100, 50}, .raises = origin::reset, .moves = piece::reset},
    {.name = element::rename, .kind = controlkind::button, .pane = side::right, .text = u"批量重命名",
     .at = {310, 60, 100, 50}, .raises = origin::rename, .moves = piece::rename},
    {.name = element::rightcolumn, .kind = controlkind::label, .pane = side::right,
     .text = u"拟命名后的文件【可手动修改，不要删除行】", .at = {6, 120, 410, 20}, .moves = piece::rightcolumn},
};

constexpr std::size_t bandcount = std::size(bandtable);

constexpr std::size_t indexof(element e) { return static_cast<std::size_t>(e); }

// The row of the control that relayout knows as this piece; none for the plan editor, which is
// not a control of the band.
constexpr std::optional<element> elementof(piece p) {
    for (const bandrow& r : bandtable)
        if (r.moves == p) return r.name;
    return std::nullopt;
}

// The window's keys, wherever the focus is in it (the plan editor and the find dialog included). A
// key is a letter, given as its upper case, or a function key, with exactly these modifiers held.
constexpr unsigned withctrl = 1;
constexpr unsigned withshift = 2;
constexpr unsigned withalt = 4;

struct keyrow {
    char16_t key;  // a letter; 0 for a function key
    int function = 0;  // n for the function key Fn
    unsigned modifiers;
    eventkind kind;
    origin raises;
    // Its item on a window menu, where the port has one (the system menu on Windows, Alt+Space).
    const char16_t* menu = nullptr;
};

inline constexpr keyrow keytable[] = {
    // The way back from the last batch, on a key that neither the plan editor nor any control
    // takes: no control or button is added for it.
    {.key = u'R', .modifiers = withctrl | withshift, .kind = eventkind::menu, .raises = origin::undo,
     .menu = u"撤销上次批量重命名\tCtrl+Shift+R"},
    // The find, replace and numbering dialog, on the keys editors use for them, and finding again
    // with its last rule while it is closed too.
    {.key = u'H', .modifiers = withctrl, .kind = eventkind::menu, .raises = origin::findreplace},
    {.key = u'F', .modifiers = withctrl, .kind = eventkind::menu, .raises = origin::find},
    {.key = u'N', .modifiers = withctrl | withshift, .kind = eventkind::menu, .raises = origin::numbering},
    {.key = 0, .function = 3, .modifiers = 0, .kind = eventkind::menu, .raises = origin::findnext},
    // The next and the previous line of the plan with a problem, on the keys editors use for them.
    {.key = 0, .function = 8, .modifiers = 0, .kind = eventkind::menu, .raises = origin::nextproblem},
    {.key = 0, .function = 8, .modifiers = withshift, .kind = eventkind::menu, .raises = origin::previousproblem},
};

// A row out of place, a piece that two rows claim or none does, a control bound twice: each would
// make one window differ from the other or from relayout, so none of them builds.
namespace tablecheck {
constexpr bool inorder() {
    for (std::size_t i = 0; i < bandcount; ++i)
        if (indexof(bandtable[i].name) != i) return false;
    return true;
}
constexpr bool eachpieceonce() {
    for (int p = 0; p <= static_cast<int>(piece::rightcolumn); ++p) {
        int rows = 0;
        for (const bandrow& r : bandtable) rows += r.moves == static_cast<piece>(p);
        if (rows != (static_cast<piece>(p) == piece::editor ? 0 : 1)) return false;
    }
    return true;
}
constexpr bool eachcontrolonce() {
    for (int c = 0; c <= static_cast<int>(control::skippattern); ++c) {
        int rows = 0;
        for (const bandrow& r : bandtable) {
            if (r.binds != static_cast<control>(c)) continue;
            ++rows;
            if (r.kind != controlkind::checkbox && r.kind != controlkind::edit) return false;
        }
        if (rows != 1) return false;
    }
    return true;
}
}  // namespace tablecheck
static_assert(tablecheck::inorder(), "the band's rows stand in the order of element");
static_assert(tablecheck::eachpieceonce(), "each piece but the plan editor is one row of the band");
static_assert(tablecheck::eachcontrolonce(), "each host control is one check box or edit of the band");
