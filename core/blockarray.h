// An array of plain values in one plat::bigblock: from a megabyte up in whole pages of its own,
// huge ones where the system gives them, so that the arrays of a million lines are not faulted in
// four kilobytes at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "platform.h"

// Values unset until written, unless assigned: each is written before it is read, or the array is
// given one value throughout first.
template <typename T>
class blockarray {
    static_assert(std::is_trivially_copyable_v<T>, "the block moves its values as bytes");

public:
    explicit blockarray(std::size_t n = 0) { resize(n); }
    blockarray(blockarray&& other) noexcept : block(std::move(other.block)), count(other.count) { other.count = 0; }
    blockarray& operator=(blockarray&& other) noexcept {
        block = std::move(other.block);
        count = other.count;
        other.count = 0;
        return *this;
    }
    // Room for n values; what they held before is not kept.
    void resize(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        block.grow(n * sizeof(T), 0);
        count = n;
    }
    // Room for n values, each of them value.
    void assign(std::size_t n, const T& value) {
        resize(n);
        std::fill(begin(), end(), value);
    }
    T* data() const noexcept { return reinterpret_cast<T*>(block.data()); }
    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    T& operator[](std::size_t i) const noexcept { return data()[i]; }
    T* begin() const noexcept { return data(); }
    T* end() const noexcept { return data() + count; }

private:
    plat::bigblock block;
    std::size_t count = 0;
};
