// Batch replace: one text replaced by another throughout the stored plan, then written back.
#include "replace.h"

#include "meter.h"
#include "plan.h"

namespace {
// Characters a name may not hold; the two marks are among them, so a replacement can neither seek
// nor produce a mark. Line breaks are refused too: a replacement must never change the number of
// plan lines, and the edits are one-line edits, but a text could still reach them another way.
constexpr std::u16string_view refused = u"*<>?|:\r\n";
const std::u16string_view badtextnotice = u"用于替换的字符串中有违规字符。";

// replaceall that asks the meter, by the characters passed, whether to go on; false on a stop.
bool replacing(std::u16string_view text, std::u16string_view find, std::u16string_view with, std::u16string& out,
               meter* m) {
    out.clear();
    if (find.empty()) {
        out = text;
        return true;
    }
    out.reserve(text.size());
    std::size_t from = 0;
    for (;;) {
        if (m && m->stop(from)) return false;
        const std::size_t at = text.find(find, from);
        if (at == std::u16string_view::npos) break;
        out.append(text, from, at - from);
        out.append(with);
        from = at + find.size();  // resume behind the match: occurrences never overlap
    }
    out.append(text, from);
    return true;
}
}  // namespace

std::u16string replaceall(std::u16string_view text, std::u16string_view find, std::u16string_view with) {
    std::u16string out;
    replacing(text, find, with, out, nullptr);
    return out;
}

void batchreplace(session& s) {
    // The edits are read only once the plan has passed its checks.
    if (!readcheckedplan(s)) return;
    const std::u16string find = s.ui.text(control::findtext);
    const std::u16string with = s.ui.text(control::replacetext);
    const bool allowed = !find.empty() && find.find_first_of(refused) == std::u16string::npos &&
                         with.find_first_of(refused) == std::u16string::npos;
    if (allowed) {
        // The replacement starts from the plan as last written, so hand edits and marks are gone.
        std::u16string text;
        meter m(s, stage::replace, s.plantext.size());
        if (!replacing(s.plantext.text(), find, with, text, &m)) return;
        writeplan(s, std::move(text));
    } else {
        s.ui.notice(badtextnotice);
    }
    setmarginlabels(s);
}
