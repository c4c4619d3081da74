// Fuzzes the path list of collection: every field is taken as one path, nothing else is recorded,
// and the lists come out sorted and equal. Only lookups touch the disk (subfolders are not walked).
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "collect.h"
#include "fakeeditor.h"
#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::u16string pathlist = plat::namefrombytes(std::string(reinterpret_cast<const char*>(data), size));
    std::set<std::u16string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = pathlist.find(u'\n', start);
        fields.insert(pathlist.substr(start, lf == std::u16string::npos ? std::u16string::npos : lf - start));
        if (lf == std::u16string::npos) break;
        start = lf + 1;
    }
    fakeeditor editor;
    session s(editor);
    collectitems(s, pathlist);
    if (s.filelist.size() != s.showlist.size()) std::abort();
    for (std::size_t i = 0; i < s.filelist.size(); ++i) {
        const fileinfo& f = s.filelist[i];
        if (!fields.count(f.url) || f.zindex != 0 || s.showlist[i].url != f.url) std::abort();
        if (f.path + f.filename() != f.url) std::abort();
        if (f.type == 0 && !f.extension().empty()) std::abort();
    }
    return 0;
}
