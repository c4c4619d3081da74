// What the volume holding a folder makes of names, on Windows: case is folded and Windows' own
// rules hold everywhere; only the longest name is the volume's own.
#include <mutex>
#include <utility>
#include <vector>

#include "win32.h"

namespace plat {

namerules volumerules(std::u16string_view folder) {
    namerules r;
    r.foldscase = r.windowsnames = r.unitlimit = true;
    std::wstring path;
    if (!win::syspath(folder, path)) return r;
    wchar_t root[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1)) return r;
    // Once per volume: a million lines in a thousand folders ask it a thousand times.
    static std::mutex guard;
    static std::vector<std::pair<std::wstring, namerules>> known;
    {
        std::lock_guard<std::mutex> hold(guard);
        for (const auto& [at, rules] : known)
            if (at == root) return rules;
    }
    DWORD longest = 0, flags = 0;
    if (GetVolumeInformationW(root, nullptr, 0, nullptr, &longest, &flags, nullptr, 0) && longest > 0 && longest < 255)
        r.longestname = longest;
    std::lock_guard<std::mutex> hold(guard);
    if (known.size() >= 64) known.clear();
    known.emplace_back(root, r);
    return r;
}

}  // namespace plat
