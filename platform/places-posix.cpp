// The places the program keeps or starts from: the folder for deleted items, the journals, the current folder.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform.h"

namespace plat {

namespace {

// Folders that belong to the system or its packages. A program installed there must not fill them
// with the user's deleted items, even when it runs as root and could.
bool systemfolder(std::string_view folder) {
    static constexpr std::string_view roots[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",
                                                 "/opt", "/etc", "/var", "/boot", "/snap", "/app", "/proc", "/sys",
                                                 "/dev", "/run", "/nix"};
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    if (folder == "/") return true;
    for (const std::string_view r : roots)
        if (folder.substr(0, r.size()) == r && (folder.size() == r.size() || folder[r.size()] == '/')) return true;
    return false;
}

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string datahome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    std::string base = home && home[0] == '/' ? home : "";
    if (base.empty())
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') base = pw->pw_dir;
    if (base.empty()) base = "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return (base == "/" ? "" : base) + "/.local/share";
}

}  // namespace

std::u16string deletefolder(std::u16string_view exepath) {
    const std::u16string_view dir = dirpart(exepath, posixrules);
    std::string bytes;
    appendnamebytes(bytes, dir);
    // A portable copy keeps its deleted items beside itself, as it always has.
    if (!dir.empty() && bytes.find('\0') == std::string::npos && !systemfolder(bytes) &&
        access(bytes.c_str(), W_OK | X_OK) == 0) {
        std::u16string place(dir);
        place += u"deletefiles";
        return place;
    }
    return namefrombytes(datahome() + "/quillory/deletefiles");
}

std::u16string journalfolder() { return namefrombytes(datahome() + "/quillory/journal"); }

std::u16string currentfolder() {
    std::string buffer(256, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return namefrombytes(buffer);
}

bool setcurrentfolder(std::u16string_view folder) {
    return !folder.empty() && chdir(namebytes(folder).c_str()) == 0;
}

}  // namespace plat
