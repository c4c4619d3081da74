// The pages of large blocks on Windows: whole regions of the address space, committed at once.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform.h"

namespace plat {

char* bigblock::mappages(std::size_t& bytes) {
    static const std::size_t page = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    if (bytes == 0 || bytes > SIZE_MAX - page) return nullptr;
    const std::size_t size = (bytes + page - 1) / page * page;
    void* block = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block) return nullptr;
    bytes = size;
    return static_cast<char*>(block);
}

char* bigblock::movepages(char* block, std::size_t bytes, std::size_t& newbytes, std::size_t kept) {
    char* fresh = mappages(newbytes);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, kept);
    unmappages(block, bytes);
    return fresh;
}

void bigblock::unmappages(char* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

// The pages of a committed region are made ready by the first writes into them.
void bigblock::preparepages(char*, std::size_t) {}

// Pages that were never written take no memory, and preparepages makes none ready.
void bigblock::trimpages(char*, std::size_t, std::size_t) {}

}  // namespace plat
