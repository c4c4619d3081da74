// Collecting items from a line-feed-separated list of paths, walking given folders breadth-first.
#include "collect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "meter.h"
#include "platform.h"

namespace {

struct idhash {
    std::size_t operator()(const plat::folderid& id) const {
        return std::hash<std::uint64_t>()((id.ino ^ id.high * 0xC2B2AE3D27D4EB4Full) * 0x9E3779B97F4A7C15ull ^ id.dev);
    }
};

// A given path's record: every field follows from its url, and each is a view into the url's
// buffer.
fileinfo makerecord(std::u16string_view given, std::int32_t type, std::int32_t zindex, const plat::itemid& id) {
    fileinfo f;
    f.id = id;
    f.url = itemtext(given);
    const std::u16string_view url = f.url;
    const std::u16string_view name = plat::namepart(url);
    const std::size_t namestart = url.size() - name.size();
    f.path = f.url.slice(0, namestart);
    f.setname(name.size(), type == 1 ? plat::extpart(url).size() : 0);
    f.type = type;
    f.zindex = zindex;
    return f;
}

// Walks the given folder whose record stands at filelist[given]. The queue holds the indices of
// folder records in filelist, so a folder's url is kept once; each folder is read completely
// when it is taken from the queue. Its contents therefore follow the contents of every folder met
// before it, and the walk holds one folder open at a time, however wide the tree. False when the
// host asked to stop.
// The progress counts the records found plus the given paths already taken (passed as taken).
bool walk(itemlist& filelist, std::size_t given, textwriter& texts, meter& m, std::size_t taken,
          std::vector<std::u16string>& listed) {
    std::vector<std::size_t> queue{given};
    std::vector<plat::direntry> entries;
    // A link that leads back into the tree would otherwise be entered again and again: every real
    // folder is entered once per walk, while its record is still appended wherever it is met.
    std::unordered_set<plat::folderid, idhash> visited;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::size_t at = queue[head];
        plat::folderid id;
        // A listing given up at the host's word reads as one that failed: the meter tells which.
        if (!plat::readfolder(filelist[at].url, entries, id)) {
            if (m.stop(filelist.size() + taken)) return false;
            continue;
        }
        if (!visited.insert(id).second) continue;
        listed.emplace_back(filelist[at].url);
        const std::int32_t depth = filelist[at].zindex + 1;
        const std::u16string_view folder = filelist[at].url;
        const std::size_t stem = folder.size();
        // Each url is written into the shared buffers of the collection, and its record's path,
        // name and extension are views into it. The separator is always added, also after a
        // folder text that already ends with one.
        for (const plat::direntry& e : entries) {
            const std::size_t length = stem + 1 + e.name.size();
            char16_t* out = texts.room(length);
            std::copy(folder.begin(), folder.end(), out);
            out[stem] = plat::nativerules.join;
            std::copy(e.name.begin(), e.name.end(), out + stem + 1);
            if (e.folder) queue.push_back(filelist.size());
            fileinfo& f = filelist.addrecord();
            f.url = texts.take(length);
            f.path = f.url.slice(0, stem + 1);
            f.setname(e.name.size(), e.folder ? 0 : plat::extpart(e.name).size());
            f.type = e.folder ? 0 : 1;
            f.zindex = depth;
            f.id = e.id;
            if (m.stop(filelist.size() + taken)) return false;
        }
    }
    return true;
}

// Collects the records of the given paths into found, walking the folders when deep. False when
// the host asked to stop.
bool gather(std::u16string_view pathlist, bool deep, itemlist& found, meter& m, std::vector<std::u16string>& listed) {
    // Only the line feed separates: every field counts, an empty one or one ending in "\r" too,
    // and simply finds nothing.
    std::size_t taken = 0;
    // The urls of the walk are written into shared buffers; when the writer ends, the end of its
    // last buffer, made ready ahead of writes that did not come, goes back.
    textwriter texts;
    // A huge folder on a slow share is listed in one call, which calls in as it goes.
    plat::listening heard([&] { return m.poll(found.size() + taken); });
    for (std::size_t start = 0;; ++taken) {
        const std::size_t end = pathlist.find(u'\n', start);
        const std::u16string_view p = pathlist.substr(start, end == std::u16string_view::npos ? end : end - start);
        // A long list of given paths is stoppable too, even when it names nothing.
        if (m.stop(found.size() + taken)) return false;
        plat::itemid id;
        const plat::kind k = plat::classify(p, &id);
        if (k == plat::kind::file) {
            found.append(makerecord(p, 1, 0, id));
        } else if (k == plat::kind::folder) {
            found.append(makerecord(p, 0, 0, id));
            if (deep && !walk(found, found.size() - 1, texts, m, taken, listed)) return false;
        }
        if (end == std::u16string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace

bool collectitems(session& s, std::u16string_view pathlist) {
    // The new list is built beside the old one, which stays whole until the walk has finished.
    itemlist found;
    meter m(s, stage::collect);
    std::vector<std::u16string> listed;
    if (!gather(pathlist, s.ui.ticked(control::subfolders), found, m, listed)) return false;
    // Filling the list made memory ready a little ahead of its records: what no record reached
    // goes back.
    found.trim();
    found.sortbyurl();
    s.filelist = std::move(found);
    s.showlist.copyfrom(s.filelist);
    s.listedfolders = std::move(listed);
    return true;
}
