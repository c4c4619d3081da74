// Places as 64-bit keys, and a table of keys and 32-bit values in one array: the places of a
// million lines without a node each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "blockarray.h"
#include "platform.h"

// Places are told apart by a 64-bit hash of their spelling, folded where their volume folds case:
// a million lines are never compared with each other. Two places that differ but share a hash
// (about one plan in ten million at a million lines) would show a false duplicate; applying never
// relies on the check, since a move never replaces anything. A place's hash is its folder's hash
// and its name's, mixed, so that every folder is hashed once and the folders above an item are
// found part by part; empty parts ("a//b") name no level.
inline constexpr std::uint64_t seed = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t mult = 0x9e3779b97f4a7c15ull;

inline std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h = (h ^ v) * mult;
    return h ^ (h >> 31);
}

// One part of a path: four units at a time, each lowered where the volume folds case.
inline std::uint64_t parthash(std::u16string_view part, bool fold) {
    std::uint64_t h = mix(seed, part.size());
    std::size_t i = 0;
    const auto unit = [&](std::size_t k) -> std::uint64_t { return fold ? plat::lowerunit(part[k]) : part[k]; };
    for (; i + 4 <= part.size(); i += 4)
        h = mix(h, unit(i) | unit(i + 1) << 16 | unit(i + 2) << 32 | unit(i + 3) << 48);
    std::uint64_t rest = 0;
    for (int shift = 0; i < part.size(); ++i, shift += 16) rest |= unit(i) << shift;
    return mix(h, rest);
}

inline std::uint64_t within(std::uint64_t folder, std::u16string_view name, bool fold) { return mix(folder, parthash(name, fold)); }

// A whole path, part by part; each(hash, last) hears the hash of every folder on the way, and
// finally of the path itself.
template <typename each>
std::uint64_t pathhash(std::u16string_view path, bool fold, const plat::pathrules& rules, each&& step) {
    std::uint64_t h = seed;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = start;
        while (end < path.size() && !plat::isseparator(path[end], rules)) ++end;
        if (end > start) {
            h = within(h, path.substr(start, end - start), fold);
            step(h, end == path.size());
        }
        start = end + 1;
    }
    return h;
}

inline std::uint64_t pathhash(std::u16string_view path, bool fold, const plat::pathrules& rules) {
    return pathhash(path, fold, rules, [](std::uint64_t, bool) {});
}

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
    // Every key of the other table, with its value where this one has none.
    void addall(const keytable& other) {
        for (const slot& s : other.slots)
            if (s.key != 0) add(s.key, s.value);
    }
    bool has(std::uint64_t key) const { return find(key) != nullptr; }
    // Asks for the key's slot ahead of its use: a million keys land all over the table, and a
    // batch of them asked for together waits for memory once instead of once each.
    void prefetch(std::uint64_t key) const {
        if (!slots.empty()) __builtin_prefetch(&slots[key & (slots.size() - 1)]);
    }
    std::uint32_t value(std::uint64_t key) const {
        const slot* s = find(key);
        return s ? s->value : nokey;
    }

private:
    // A key and its value side by side: one look at memory per probe. A slot of zero bytes is free.
    struct slot {
        std::uint64_t key;
        std::uint32_t value;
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
        blockarray<slot> old = std::move(slots);
        reset(old.size());
        for (const slot& s : old)
            if (s.key != 0) add(s.key, s.value);
    }
    blockarray<slot> slots;
    std::size_t used = 0;
};

