// The find, replace and numbering dialog's work: reading its controls, checking as the user types,
// and running find, replace and numbering on the plan.
#include "find-dialog.h"

#include <charconv>
#include <string>

#include "numbering.h"
#include "platform.h"

namespace {
// A whole number typed into an edit: digits with an optional sign, spaces around allowed.
bool wholenumber(const std::u16string& text, std::int64_t& value) {
    std::string ascii;
    for (char16_t c : text) {
        if (c == u' ') continue;
        if (c > 0x7f) return false;
        ascii += static_cast<char>(c);
    }
    if (!ascii.empty() && ascii.front() == '+') ascii.erase(0, 1);
    const char* end = ascii.data() + ascii.size();
    const auto [at, failure] = std::from_chars(ascii.data(), end, value);
    return !ascii.empty() && failure == std::errc() && at == end;
}

// The counter's start and step, and the width of the numbers; false (the error shown) when one of
// them is not a number that can be used.
bool counterfrom(dialogdoor& d, std::int64_t& start, std::int64_t& step, std::int64_t* width) {
    if (!wholenumber(d.text(field::start), start)) {
        d.say(field::error, u"计数起始须是整数。");
        return false;
    }
    if (!wholenumber(d.text(field::step), step)) {
        d.say(field::error, u"步长须是整数。");
        return false;
    }
    if (width && (!wholenumber(d.text(field::width), *width) || *width < 0 || *width > 100)) {
        d.say(field::error, u"位数须是 0 到 100 之间的整数。");
        return false;
    }
    return true;
}

std::shared_ptr<const rewriterule> usablerule(dialogdoor& d) {
    std::shared_ptr<const rewriterule> rule = rulefrom(d);
    d.say(field::error, rule->error());
    if (!rule->usable()) return nullptr;
    std::int64_t start = 0;
    std::int64_t step = 0;
    if (!counterfrom(d, start, step, nullptr)) return nullptr;
    return rule;
}

void findon(pathinput& w) {
    dialogdoor& d = *w.dialog;
    std::shared_ptr<const rewriterule> rule = usablerule(d);
    if (!rule) return;
    w.lastrule = rule;
    d.say(field::report, findnext(w.s, *rule) ? u"" : u"计划中找不到要查找的内容。");
}

void replaceall(pathinput& w) {
    dialogdoor& d = *w.dialog;
    std::shared_ptr<const rewriterule> rule = usablerule(d);
    if (!rule) return;
    w.lastrule = rule;
    d.say(field::report, rewritereport(rewriteplan(w.s, *rule)));
}

void number(pathinput& w) {
    dialogdoor& d = *w.dialog;
    numbering n;
    std::int64_t width = 0;
    if (!counterfrom(d, n.start, n.step, &width)) return;
    d.say(field::error, u"");
    n.width = static_cast<std::size_t>(width);
    n.perfolder = d.checked(field::perfolder);
    n.selected = d.checked(field::selected);
    n.place = d.checked(field::carets) ? numberplace::carets : d.checked(field::front) ? numberplace::front : numberplace::back;
    d.say(field::report, rewritereport(numberlines(w.s, n)));
}

// F3: the last rule again, wherever the focus is; with none yet, the dialog opens to ask for one.
void findagain(pathinput& w) {
    if (!w.lastrule) {
        w.dialog->present(field::find, field::findnext);
        return;
    }
    if (findnext(w.s, *w.lastrule)) {
        if (w.dialog->shown()) w.dialog->say(field::report, u"");
    } else if (w.dialog->shown()) {
        w.dialog->say(field::report, u"计划中找不到要查找的内容。");
    } else {
        w.s.ui.notice(u"计划中找不到要查找的内容。");
    }
}
}  // namespace

std::shared_ptr<const rewriterule> rulefrom(dialogdoor& d) {
    rewriteoptions options;
    options.regex = d.checked(field::regex);
    options.namepart = d.checked(field::namepart);
    options.selected = d.checked(field::selected);
    options.perfolder = d.checked(field::perfolder);
    // Numbers that cannot be read leave the counter as it starts; the commands refuse them.
    wholenumber(d.text(field::start), options.start);
    wholenumber(d.text(field::step), options.step);
    return std::make_shared<const rewriterule>(d.text(field::find), d.text(field::with), options);
}

void checkrule(dialogdoor& d) {
    if (d.text(field::find).empty()) {
        d.say(field::error, u"");
        return;
    }
    d.say(field::error, rulefrom(d)->error());
}

void ondialog(pathinput& w, origin from) {
    if (!w.dialog) return;
    switch (from) {
    case origin::findreplace: w.dialog->present(field::find, field::replaceall); break;
    case origin::find: w.dialog->present(field::find, field::findnext); break;
    case origin::numbering: w.dialog->present(field::start, field::number); break;
    case origin::findnext: findagain(w); break;
    case origin::findon: findon(w); break;
    case origin::replaceall: replaceall(w); break;
    case origin::number: number(w); break;
    case origin::closedialog: w.dialog->dismiss(); break;
    default: break;
    }
}
