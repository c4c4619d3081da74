// An item's modification time on POSIX, in the user's local time.
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "platform.h"

namespace plat {

bool modifiedtime(std::u16string_view path, datetime& when) {
    std::string bytes;
    appendnamebytes(bytes, path);
    // A NUL would cut the path short at c_str(), and a lone surrogate outside U+DC80..U+DCFF has
    // become U+FFFD: either could name another item.
    if (bytes.find('\0') != std::string::npos || !exactbytes(path)) return false;
    struct stat st;
    // stat follows a link to its target; a dangling link falls back to its own time.
    if (stat(bytes.c_str(), &st) != 0 && lstat(bytes.c_str(), &st) != 0) return false;
    const std::time_t seconds = st.st_mtim.tv_sec;
    std::tm local;
    if (!localtime_r(&seconds, &local)) return false;
    // tm_year 124 with tm_mon 0 gives 2024, month 1.
    when = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    return true;
}

}  // namespace plat
