// The pages of large blocks on POSIX: anonymous mappings, in huge pages where the kernel gives them on request.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform.h"

// Linux 5.14 on; an older kernel answers EINVAL, and nothing is asked of it again.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace plat {
namespace {

// A huge page: the mapping is aligned to it so that every whole one inside can be one.
constexpr std::size_t hugepage = std::size_t(2) << 20;

std::size_t rounded(std::size_t bytes) { return (bytes + hugepage - 1) / hugepage * hugepage; }

std::uintptr_t pagesize() {
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// One thread that makes pages ready ahead of the writes that will need them: the kernel provides
// each one zero-filled, which on some machines costs as much as the work done in it, and that
// cost is then paid on another core. It asks the kernel to fault the pages in as a write would
// (MADV_POPULATE_WRITE), which leaves every byte as it is, so its work may overlap the writes.
// A range is only ever worked on while its block is mapped: freeing or resizing a block first
// drops the block's waiting ranges and waits for the one in hand.
class preparer {
public:
    void ask(char* at, std::size_t bytes) {
        std::lock_guard<std::mutex> hold(lock);
        if (unsupported) return;
        if (!started) {
            started = true;
            try {
                std::thread(&preparer::run, this).detach();
            } catch (const std::system_error&) {
                unsupported = true;  // no thread: the writes make their pages ready themselves
                return;
            }
        }
        waiting.push_back({at, bytes});
        wake.notify_one();
    }

    void forget(char* at, std::size_t bytes) {
        std::unique_lock<std::mutex> hold(lock);
        if (!started) return;
        for (auto r = waiting.begin(); r != waiting.end();) {
            r = overlaps(*r, at, bytes) ? waiting.erase(r) : r + 1;
        }
        done.wait(hold, [&] { return !overlaps(inhand, at, bytes); });
    }

private:
    struct range {
        char* at = nullptr;
        std::size_t bytes = 0;
    };
    static bool overlaps(const range& r, const char* at, std::size_t bytes) {
        return r.bytes > 0 && r.at < at + bytes && at < r.at + r.bytes;
    }

    // Runs for the life of the program, waiting while there is nothing to do.
    void run() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [&] { return !waiting.empty(); });
            inhand = waiting.front();
            waiting.pop_front();
            hold.unlock();
            const bool refused = madvise(inhand.at, inhand.bytes, MADV_POPULATE_WRITE) != 0 && errno == EINVAL;
            hold.lock();
            if (refused) {
                unsupported = true;
                waiting.clear();
            }
            inhand = {};
            done.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<range> waiting;
    range inhand;
    bool started = false;
    bool unsupported = false;
};

// Never destroyed: its thread may still be waiting when the program ends, and a block may be
// freed by a static destructor after any other object would have been.
preparer& thepreparer() {
    static preparer* const one = new preparer;
    return *one;
}

}  // namespace

char* bigblock::mappages(std::size_t& bytes) {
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
    bytes = size;
    return reinterpret_cast<char*>(start);
}

char* bigblock::movepages(char* block, std::size_t bytes, std::size_t& newbytes, std::size_t kept) {
    if (newbytes > SIZE_MAX - 2 * hugepage) return nullptr;
    const std::size_t newsize = rounded(newbytes);
#ifdef MREMAP_MAYMOVE
    // Where the addresses after the block are free it grows where it is, keeping its huge pages.
    if (mremap(block, bytes, newsize, 0) != MAP_FAILED) {
        newbytes = newsize;
        return block;
    }
#endif
    thepreparer().forget(block, bytes);
    char* fresh = mappages(newbytes);
    if (!fresh) return nullptr;
#ifdef MREMAP_MAYMOVE
    // Otherwise its pages are moved to the start of a fresh aligned region.
    if (mremap(block, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, fresh) != MAP_FAILED) return fresh;
#endif
    std::memcpy(fresh, block, kept);
    munmap(block, bytes);
    return fresh;
}

void bigblock::unmappages(char* block, std::size_t bytes) {
    thepreparer().forget(block, bytes);
    munmap(block, bytes);
}

void bigblock::trimpages(char* block, std::size_t bytes, std::size_t keep) {
    const std::size_t page = pagesize();
    const std::size_t from = (keep + page - 1) / page * page;
    if (from >= bytes) return;
    thepreparer().forget(block + from, bytes - from);
    madvise(block + from, bytes - from, MADV_DONTNEED);
}

void bigblock::preparepages(char* at, std::size_t bytes) {
    // The request takes whole pages: those that the range covers entirely.
    const std::uintptr_t page = pagesize();
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(at) + page - 1) / page * page;
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(at) + bytes) / page * page;
    if (to > from) thepreparer().ask(reinterpret_cast<char*>(from), to - from);
}

}  // namespace plat
