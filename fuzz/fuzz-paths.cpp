// Fuzzes the path parts under both rule sets: directory and name part always make up the path,
// and the extension is a tail of the name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string path = plat::namefrombytes(std::string(reinterpret_cast<const char*>(data), size));
    for (const plat::pathrules* rules : {&plat::windowsrules, &plat::posixrules}) {
        const auto dir = plat::dirpart(path, *rules);
        const auto name = plat::namepart(path, *rules);
        const auto ext = plat::extpart(path, *rules);
        if (std::u16string(dir) + std::u16string(name) != path) std::abort();
        if (!dir.empty() && !plat::isseparator(dir.back(), *rules)) std::abort();
        for (char16_t c : name)
            if (plat::isseparator(c, *rules)) std::abort();
        if (ext.size() > name.size() || name.substr(name.size() - ext.size()) != ext) std::abort();
        if (ext.find(u'.') != std::u16string_view::npos || ext.find(u' ') != std::u16string_view::npos) std::abort();
    }
    return 0;
}
