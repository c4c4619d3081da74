// The block of the large arrays: which source a size takes, growing, preparing ahead and trimming.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform.h"

namespace plat {
namespace {
// Writes through fresh memory ask for its pages this far ahead, a window at a time: far enough
// that they are ready when the writes come, near enough that a block whose writes end leaves few
// pages made ready for nothing.
constexpr std::size_t window = std::size_t(1) << 20;
}  // namespace

bigblock::bigblock(std::size_t bytes) {
    if (bytes == 0) return;
    start = bytes >= threshold ? mappages(bytes) : static_cast<char*>(::operator new(bytes));
    if (!start) throw std::bad_alloc();
    length = bytes;
    // A block of the heap asks for nothing: its pages are the heap's.
    readyat = pages() ? 0 : SIZE_MAX;
}

void bigblock::grow(std::size_t bytes, std::size_t kept) {
    if (bytes <= length) return;
    kept = std::min(kept, length);
    if (pages()) {
        // The pages move, and with them the contents and the pages already asked for.
        char* moved = movepages(start, length, bytes, kept);
        if (!moved) throw std::bad_alloc();
        start = moved;
        length = bytes;
        return;
    }
    bigblock fresh(bytes);
    if (kept > 0) std::memcpy(fresh.start, start, kept);
    swap(fresh);
}

// The block's pages up to two windows past the writes, asked for a window at a time.
void bigblock::prepareahead(std::size_t at) {
    readyat = at + window;
    const std::size_t from = std::max(asked, at);
    const std::size_t to = std::min(length, at + 2 * window);
    if (to > from) preparepages(start + from, to - from);
    asked = std::max(asked, to);
}

void bigblock::trim(std::size_t written) {
    if (!pages() || written >= length) return;
    trimpages(start, length, written);
    asked = std::min(asked, written);
}

char* bigblock::release() noexcept {
    char* const given = start;
    start = nullptr;
    length = asked = 0;
    readyat = SIZE_MAX;
    return given;
}

void bigblock::discard(char* at, std::size_t size) noexcept {
    if (!at) return;
    if (size >= threshold) {
        unmappages(at, size);
    } else {
        ::operator delete(at);
    }
}

void bigblock::swap(bigblock& other) noexcept {
    std::swap(start, other.start);
    std::swap(length, other.length);
    std::swap(readyat, other.readyat);
    std::swap(asked, other.asked);
}

}  // namespace plat
