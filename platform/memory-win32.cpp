// Large buffers on Windows: whole regions of the address space, committed at once.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "platform.h"

namespace plat {

void* bigalloc(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void* bigresize(void* block, std::size_t bytes, std::size_t newbytes) {
    if (!block) return bigalloc(newbytes);
    if (newbytes <= bytes) return block;
    void* fresh = bigalloc(newbytes);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, bytes);
    bigfree(block, bytes);
    return fresh;
}

void bigfree(void* block, std::size_t) {
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

// The pages of a committed region are made ready by the first writes into them.
void bigprepare(void*, std::size_t) {}

// Pages that were never written take no memory, and bigprepare makes none ready.
void bigtrim(void*, std::size_t, std::size_t) {}

}  // namespace plat
