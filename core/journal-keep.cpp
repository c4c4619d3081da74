// The journals of a folder: their names, the rewrite of a finished one, and the last ones kept.
#include "journal-keep.h"

#include <algorithm>
#include <cstdio>

#include "journal-line.h"

namespace {

bool journalname(std::u16string_view name) {
    return name.size() > 4 && name.substr(name.size() - 4) == u".txt" && name.front() >= u'0' && name.front() <= u'9';
}

// The start time as a name: UTC, so that names sort as the batches came, whatever the time zone
// or the summer time.
std::u16string timename(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    const auto day = floor<days>(sys_time<milliseconds>(milliseconds(ms)));
    const year_month_day ymd(day);
    const auto rest = ms - duration_cast<milliseconds>(day.time_since_epoch()).count();
    // Room for any value the fields can hold, so that no name is ever cut short.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%04d%02u%02u-%02lld%02lld%02lld-%03lld.txt", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), (long long)(rest / 3600000), (long long)(rest / 60000 % 60),
                  (long long)(rest / 1000 % 60), (long long)(rest % 1000));
    return plat::fromutf8(buffer);
}

std::u16string joined(std::u16string_view folder, std::u16string_view name) {
    std::u16string p(folder);
    if (!p.empty() && !plat::isseparator(p.back())) p += plat::nativerules.join;
    p += name;
    return p;
}

}  // namespace

std::u16string journalat(std::u16string_view folder, std::chrono::system_clock::time_point started) {
    return joined(folder, timename(started));
}

std::vector<std::u16string> journalsin(std::u16string_view folder) {
    std::vector<plat::direntry> entries;
    plat::folderid id;
    std::vector<std::u16string> names;
    if (folder.empty() || !plat::readfolder(folder, entries, id)) return names;
    for (const plat::direntry& e : entries)
        if (!e.folder && journalname(e.name)) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    for (std::u16string& n : names) n = joined(folder, n);
    return names;
}

std::u16string lastjournal(std::u16string_view folder) {
    std::vector<std::u16string> all = journalsin(folder);
    return all.empty() ? std::u16string() : std::move(all.back());
}

bool keepmoved(const std::u16string& path, const std::vector<char>& outcome,
               const std::vector<std::pair<std::size_t, plat::itemid>>& newids) {
    const bool clean = newids.empty() && std::all_of(outcome.begin(), outcome.end(), [](char c) { return c == 1; });
    std::string bytes;
    if (clean || !plat::readfile(path, bytes)) return true;
    std::vector<journalmove> moves = readjournal(bytes);
    if (moves.size() != outcome.size()) return true;
    for (const auto& [line, id] : newids) moves[line].id = id;
    std::string text(journalheader);
    bool any = false;
    for (std::size_t k = 0; k < moves.size(); ++k)
        if (outcome[k] == 1) {
            appendjournalline(text, moves[k]);
            any = true;
        }
    if (!any) {
        plat::removefile(path);
        return false;
    }
    // The new text takes the old one's place in one step: a crash meanwhile leaves one of the two.
    const std::u16string fresh = path + u".tmp";
    plat::outfile file;
    if (file.create(fresh) && file.write(text) && file.sync()) {
        file.close();
        if (!plat::replacefile(fresh, path)) plat::removefile(fresh);
    } else {
        file.close();
        plat::removefile(fresh);
    }
    return true;
}

void trimjournals(std::u16string_view folder) {
    const std::vector<std::u16string> all = journalsin(folder);
    for (std::size_t k = 0; k + keptjournals < all.size(); ++k) plat::removefile(all[k]);
}
