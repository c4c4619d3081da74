// The one door to the operating system: text conversion, locale, path parts, lookups, listings and moves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- Text conversion ----------------------------------------------------------------------------

// UTF-16 to UTF-8 as the Windows conversion does it without flags: an unpaired surrogate becomes
// U+FFFD, so the result is always valid UTF-8.
std::string toutf8(std::u16string_view text);

// UTF-8 to UTF-16 as the Windows conversion does it: every invalid sequence (maximal subpart)
// becomes U+FFFD.
std::u16string fromutf8(std::string_view bytes);

// Reversible conversions for file names and for plan text. A byte that is not part of valid UTF-8
// becomes the lone surrogate U+DC80 + byte, and such a lone surrogate becomes that byte again, so
// bytes -> text -> bytes is exact for any bytes. Valid text converts exactly as toutf8/fromutf8.
std::string namebytes(std::u16string_view text);
std::u16string namefrombytes(std::string_view bytes);
// namebytes appended to an existing buffer, for loops that convert many short texts.
void appendnamebytes(std::string& out, std::u16string_view text);
// toutf8 appended to an existing buffer, likewise.
void appendutf8(std::string& out, std::u16string_view text);

// ---- Locale ---------------------------------------------------------------------------------------

// Takes the locale from the user's environment for every category but numeric formatting, which
// stays "C". Called once at start-up.
void startlocale();

// One UTF-16 code unit lowered as the user's locale lowers it; A-Z always become a-z, surrogates
// stay as they are.
char16_t lowerunit(char16_t unit);

// ---- Path parts -----------------------------------------------------------------------------------

// How a platform splits paths. Windows: "\" and "/" separate, the walk joins with "\", drive
// designators exist. POSIX: only "/" separates (a backslash is an ordinary character of a name),
// the walk joins with "/", and there are no drives.
struct pathrules {
    bool backslash;   // "\" separates
    bool drives;      // "C:" and "C:\" are drive designators
    char16_t join;    // separator that the walk puts between a folder and an entry
};
extern const pathrules windowsrules;
extern const pathrules posixrules;
extern const pathrules nativerules;

bool isseparator(char16_t c, const pathrules& rules = nativerules);

// Every character up to and including the last separator; empty when there is none.
std::u16string_view dirpart(std::u16string_view path, const pathrules& rules = nativerules);
// The characters after the last separator; the whole text when there is none.
std::u16string_view namepart(std::u16string_view path, const pathrules& rules = nativerules);
// Scanning back from the end, stop at the first dot, separator or space; a dot that is neither the
// first character nor directly after a separator starts the extension (which may be empty).
std::u16string_view extpart(std::u16string_view path, const pathrules& rules = nativerules);

// ---- Lookups and listings -------------------------------------------------------------------------

enum class kind { missing, file, folder };

// What a given path is. Trailing separators are ignored (the root "/" stays the root); a link to a
// folder is a folder, a dangling link a file.
kind classify(std::u16string_view path);

struct direntry {
    std::u16string name;  // the entry's own name, reversibly converted
    bool folder = false;  // a folder, or a link to one
};

struct folderid {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    bool operator==(const folderid&) const = default;
};

// Opens the folder, reads all its entries (without "." and "..") in the order the file system
// yields them, closes it, and tells which real folder it was. False when it cannot be listed.
bool readfolder(std::u16string_view path, std::vector<direntry>& entries, folderid& id);

// ---- File operations ------------------------------------------------------------------------------

// -1 when nothing exists at the path, -2 for a folder, otherwise the file's size in bytes.
std::int64_t querypath(std::u16string_view path);

// Creates the last level of the path only; true on success.
bool makedir(std::u16string_view path);

// Moves or renames a file or folder. Never replaces an existing target; a target that exists only
// as the source itself under another letter case (a case-insensitive mount) is the same item and
// the rename goes ahead. Across file systems a file is copied, verified and only then removed at
// its source; a folder is refused. True on success; on failure nothing has changed.
bool movepath(std::u16string_view from, std::u16string_view to);

// Full path of the program's own executable.
std::u16string exepath();

}  // namespace plat
