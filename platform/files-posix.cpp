// Files of the program's own data on POSIX: written, appended to, flushed, read back, replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform.h"

namespace plat {

namespace {

bool ospath(std::u16string_view path, std::string& out) {
    out.clear();
    appendnamebytes(out, path);
    return !out.empty() && out.find('\0') == std::string::npos && exactbytes(path);
}

}  // namespace

bool outfile::create(std::u16string_view path) {
    close();
    std::string bytes;
    if (!ospath(path, bytes)) return false;
    // The user's own data: readable by the user alone, as the folder names and paths in it are.
    const int fd = open(bytes.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    handle = fd;
    return true;
}

bool outfile::write(std::string_view bytes) {
    if (handle == -1) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(int(handle), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

bool outfile::sync() {
    const movetimer timer(movepart::waiting);
    return handle != -1 && fdatasync(int(handle)) == 0;
}

std::int64_t outfile::size() const {
    struct stat st;
    if (handle == -1 || fstat(int(handle), &st) != 0) return -1;
    return st.st_size;
}

bool outfile::cut(std::int64_t size) { return handle != -1 && ftruncate(int(handle), off_t(size)) == 0; }

void outfile::close() {
    if (handle != -1) ::close(int(handle));
    handle = -1;
}

bool readfile(std::u16string_view path, std::string& bytes) {
    bytes.clear();
    std::string p;
    if (!ospath(path, p)) return false;
    const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.reserve(std::size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return true;
}

bool removefile(std::u16string_view path) {
    std::string p;
    return ospath(path, p) && unlink(p.c_str()) == 0;
}

bool replacefile(std::u16string_view from, std::u16string_view to) {
    std::string a, b;
    return ospath(from, a) && ospath(to, b) && std::rename(a.c_str(), b.c_str()) == 0;
}

}  // namespace plat
