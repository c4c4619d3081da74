// Lookups, listings and the locale on POSIX. (placeholder)
#include "platform.h"
#include <cwctype>
#include <clocale>
namespace plat {
void startlocale() { std::setlocale(LC_ALL, ""); std::setlocale(LC_NUMERIC, "C"); }
char16_t lowerunit(char16_t u) { return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u; }
kind classify(std::u16string_view) { return kind::missing; }
bool readfolder(std::u16string_view, std::vector<direntry>&, folderid&) { return false; }
}
