// An item's modification time on Windows, in the user's local time.
#include "win32.h"

namespace plat {

bool modifiedtime(std::u16string_view path, datetime& when) {
    std::wstring p;
    if (!win::syspath(path, p)) return false;
    // The attributes of a link are its own; the item it leads to is opened for its time, as
    // Explorer shows it.
    FILETIME written{};
    const HANDLE h = CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const BOOL got = GetFileTime(h, nullptr, nullptr, &written);
        CloseHandle(h);
        if (!got) return false;
    } else {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(p.c_str(), GetFileExInfoStandard, &data)) return false;
        written = data.ftLastWriteTime;
    }
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&written, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return false;
    when = {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
    return true;
}

}  // namespace plat
