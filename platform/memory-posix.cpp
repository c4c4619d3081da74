// Large buffers on POSIX: anonymous mappings, in huge pages where the kernel gives them on request.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "platform.h"

namespace plat {
namespace {

// A huge page: the mapping is aligned to it so that every whole one inside can be one.
constexpr std::size_t hugepage = std::size_t(2) << 20;

std::size_t rounded(std::size_t bytes) { return (bytes + hugepage - 1) / hugepage * hugepage; }

}  // namespace

void* bigalloc(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - 2 * hugepage) return nullptr;
    const std::size_t size = rounded(bytes);
    // Mapped one huge page larger, then cut to an aligned start.
    void* mapped = mmap(nullptr, size + hugepage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (at + hugepage - 1) / hugepage * hugepage;
    if (start > at) munmap(mapped, start - at);
    if (const std::size_t tail = at + size + hugepage - (start + size); tail > 0)
        munmap(reinterpret_cast<void*>(start + size), tail);
    // A kernel that gives huge pages only on request (the usual setting) gives them here; one
    // that gives none keeps small pages, which work the same.
    madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void* bigresize(void* block, std::size_t bytes, std::size_t newbytes) {
    if (!block) return bigalloc(newbytes);
    if (newbytes > SIZE_MAX - 2 * hugepage) return nullptr;
    const std::size_t size = rounded(bytes);
    const std::size_t newsize = rounded(newbytes);
    if (newsize <= size) return block;
#ifdef MREMAP_MAYMOVE
    // Where the addresses after the block are free it grows where it is, keeping its huge pages.
    if (mremap(block, size, newsize, 0) != MAP_FAILED) return block;
#endif
    void* fresh = bigalloc(newbytes);
    if (!fresh) return nullptr;
#ifdef MREMAP_MAYMOVE
    // Otherwise its pages are moved to the start of a fresh aligned region.
    if (mremap(block, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, fresh) != MAP_FAILED) return fresh;
#endif
    std::memcpy(fresh, block, bytes);
    munmap(block, size);
    return fresh;
}

void bigfree(void* block, std::size_t bytes) {
    if (block) munmap(block, rounded(bytes));
}

}  // namespace plat
