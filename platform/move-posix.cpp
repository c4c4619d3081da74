// Moves, directory creation and path queries on POSIX. (placeholder)
#include "platform.h"
namespace plat {
std::int64_t querypath(std::u16string_view) { return -1; }
bool makedir(std::u16string_view) { return false; }
bool movepath(std::u16string_view, std::u16string_view) { return false; }
std::u16string exepath() { return u"/tmp/quillory"; }
}
