// A table of 64-bit keys and 32-bit values in one array: the places of a million lines without a
// node each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The value of no key.
constexpr std::uint32_t nokey = 0xffffffffu;

// A key of the tables below: never 0, which marks a free slot, nor 1, which marks a removed one.
inline std::uint64_t keyof(std::uint64_t h) {
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    return h < 2 ? h + 2 : h;
}

// A table of keys and values that only grows (a hash made a key by keyof): one array, no node per
// entry.
class keytable {
public:
    void reset(std::size_t n) {
        std::size_t cap = 16;
        while (cap < n * 2) cap <<= 1;
        slots.assign(cap, slot{});
        used = 0;
    }
    // Keeps the first value given for a key.
    void add(std::uint64_t key, std::uint32_t value) {
        if ((used + 1) * 2 > slots.size()) grow();
        std::size_t i = key & (slots.size() - 1);
        while (slots[i].key != 0 && slots[i].key != key) i = (i + 1) & (slots.size() - 1);
        if (slots[i].key == 0) {
            slots[i] = {key, value};
            ++used;
        }
    }
    bool has(std::uint64_t key) const { return find(key) != nullptr; }
    std::uint32_t value(std::uint64_t key) const {
        const slot* s = find(key);
        return s ? s->value : nokey;
    }

private:
    // A key and its value side by side: one look at memory per probe.
    struct slot {
        std::uint64_t key = 0;
        std::uint32_t value = nokey;
    };
    const slot* find(std::uint64_t key) const {
        if (slots.empty()) return nullptr;
        std::size_t i = key & (slots.size() - 1);
        while (slots[i].key != 0) {
            if (slots[i].key == key) return &slots[i];
            i = (i + 1) & (slots.size() - 1);
        }
        return nullptr;
    }
    void grow() {
        std::vector<slot> old = std::move(slots);
        reset(old.size());
        for (const slot& s : old)
            if (s.key != 0) add(s.key, s.value);
    }
    std::vector<slot> slots;
    std::size_t used = 0;
};

