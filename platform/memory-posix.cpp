// Large buffers on POSIX: anonymous mappings, in huge pages where the kernel gives them on request.
#include <sys/mman.h>

#include <cstdint>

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

void bigfree(void* block, std::size_t bytes) {
    if (block) munmap(block, rounded(bytes));
}

}  // namespace plat
