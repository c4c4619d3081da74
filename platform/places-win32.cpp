// The places the program keeps or starts from on Windows: the folder for deleted items, the
// journals, the current folder.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform.h"
#include "win32.h"

namespace plat {

namespace {

std::u16string environment(const wchar_t* name) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetEnvironmentVariableW(name, buffer.data(), DWORD(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::u16string(buffer.begin(), buffer.begin() + n);
        buffer.resize(n);
    }
}

// The folder lies inside base (compared without regard to letter case, as Windows names are).
bool inside(std::u16string_view folder, std::u16string base) {
    while (!base.empty() && isseparator(base.back(), windowsrules)) base.pop_back();
    if (base.empty() || folder.size() < base.size()) return false;
    if (CompareStringOrdinal(reinterpret_cast<const wchar_t*>(folder.data()), int(base.size()),
                             reinterpret_cast<const wchar_t*>(base.data()), int(base.size()), TRUE) != CSTR_EQUAL)
        return false;
    return folder.size() == base.size() || isseparator(folder[base.size()], windowsrules);
}

// The user's temporary folder as the system names it (TMP, then TEMP, then the profile's).
std::u16string temporaryfolder() {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
    return n > 0 && n <= MAX_PATH + 1 ? std::u16string(buffer, buffer + n) : std::u16string();
}

}  // namespace

std::u16string deletefolder(std::u16string_view exepath) {
    const std::u16string_view dir = dirpart(exepath, windowsrules);
    // A program installed under the system's folders must not fill them with the user's deleted
    // items; a portable copy keeps them beside itself. A copy run from a temporary folder (opened
    // from a ZIP in Explorer, a download started where it landed) would keep them where disk
    // clean-up removes them for good: it uses the user's data folder too.
    bool system = dir.empty();
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"SystemRoot"})
        if (inside(dir, environment(name))) system = true;
    for (const std::u16string& temp : {environment(L"TEMP"), environment(L"TMP"), temporaryfolder()})
        if (inside(dir, temp)) system = true;
    const std::u16string data = environment(L"LOCALAPPDATA");
    if (!data.empty() && inside(dir, data + u"\\Temp")) system = true;
    std::u16string place;
    if (system && !data.empty()) {
        place = data;
        if (!isseparator(place.back(), windowsrules)) place += u'\\';
        place += u"quillory\\";
    } else {
        place = dir;
    }
    place += u"deletefiles";
    return place;
}

std::u16string journalfolder() {
    std::u16string place = environment(L"LOCALAPPDATA");
    if (place.empty()) return place;
    if (!isseparator(place.back(), windowsrules)) place += u'\\';
    place += u"quillory\\journal";
    return place;
}

std::u16string currentfolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetCurrentDirectoryW(DWORD(buffer.size()), buffer.data());
        if (n == 0) return {};
        if (n < buffer.size()) return std::u16string(buffer.begin(), buffer.begin() + n);
        buffer.resize(n);
    }
}

bool setcurrentfolder(std::u16string_view folder) {
    std::wstring p;
    return !folder.empty() && win::syspath(folder, p) && SetCurrentDirectoryW(p.c_str());
}

}  // namespace plat
