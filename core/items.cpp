// The shared texts of the records, the operations of the item lists, and their case-insensitive sort by url.
#include "items.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform.h"

void itemtext::make(std::u16string_view text) {
    if (text.empty()) return;
    // Lengths and offsets are kept in 32 bits, so that a text is two words; no path comes near.
    if (text.size() > UINT32_MAX) throw std::length_error("itemtext");
    block = static_cast<header*>(::operator new(sizeof(header) + text.size() * sizeof(char16_t)));
    block->refs = 1;
    block->size = static_cast<std::uint32_t>(text.size());
    std::memcpy(block->units(), text.data(), text.size() * sizeof(char16_t));
    length = block->size;
}

void itemtext::release() noexcept {
    if (block && --block->refs == 0) ::operator delete(block);
    block = nullptr;
    start = length = 0;
}

itemtext itemtext::slice(std::size_t at, std::size_t count) const {
    itemtext part;
    if (at >= length) return part;
    count = std::min(count, length - at);
    if (count == 0) return part;
    part.block = block;
    part.start = start + static_cast<std::uint32_t>(at);
    part.length = static_cast<std::uint32_t>(count);
    ++block->refs;
    return part;
}

std::u16string itemtext::joined(std::u16string_view a, std::u16string_view b) {
    std::u16string text;
    text.reserve(a.size() + b.size());
    text.append(a).append(b);
    return text;
}

void itemlist::own() {
    if (!store) {
        store = std::make_shared<std::vector<fileinfo>>();
        picking = false;
        picks = {};
        return;
    }
    if (!picking && store.use_count() == 1) return;
    auto mine = std::make_shared<std::vector<fileinfo>>();
    if (picking) {
        mine->reserve(picks.size());
        for (const std::uint32_t at : picks) mine->push_back((*store)[at]);
    } else {
        *mine = *store;
    }
    store = std::move(mine);
    picks = {};
    picking = false;
}

void itemlist::clear() {
    store.reset();
    picks = {};
    picking = false;
}

void itemlist::appendshared(fileinfo record) {
    own();
    store->push_back(std::move(record));
}

const fileinfo& itemlist::at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("itemlist");
    return (*this)[i];
}

fileinfo& itemlist::edit(std::size_t i) {
    own();
    return store->at(i);
}

void itemlist::reserve(std::size_t n) {
    own();
    store->reserve(n);
}

void itemlist::remove(std::size_t i) {
    own();
    store->erase(store->begin() + static_cast<std::ptrdiff_t>(i));
}

void itemlist::keepif(const std::function<bool(const fileinfo&)>& keep) {
    own();
    store->erase(std::remove_if(store->begin(), store->end(), [&](const fileinfo& f) { return !keep(f); }), store->end());
}

void itemlist::copyfrom(const itemlist& other) {
    if (this == &other) return;
    *this = other;
}

itemlist itemlist::picked(const itemlist& from, std::vector<std::uint32_t> positions) {
    itemlist list;
    if (positions.empty()) return list;
    // A selection of a selection picks from the records underneath.
    if (from.picking)
        for (std::uint32_t& at : positions) at = from.picks[at];
    list.store = from.store;
    list.picks = std::move(positions);
    list.picking = true;
    return list;
}

void itemlist::sortbyurl() {
    if (size() < 2) return;
    own();
    std::vector<fileinfo>& items = *store;
    const std::size_t n = items.size();
    // Each url is lowered once, not once per comparison: a million items would otherwise lower
    // some forty million strings. The lowered units go into one buffer, high byte first, so that
    // a byte comparison orders them as code units do and runs at memcmp's pace.
    char16_t table[0x10000];
    for (std::size_t u = 0; u < 0x10000; ++u) table[u] = plat::lowerunit(char16_t(u));
    std::size_t total = 0;
    for (const fileinfo& f : items) total += f.url.size();
    std::vector<unsigned char> bytes(2 * total);
    std::size_t k = 0;
    for (const fileinfo& f : items)
        for (char16_t unit : f.url) {
            const char16_t lowered = table[unit];
            bytes[k++] = static_cast<unsigned char>(lowered >> 8);
            bytes[k++] = static_cast<unsigned char>(lowered & 0xFF);
        }
    // The urls of one collection share a long start (the given folder), which decides nothing.
    // Past it, the next eight bytes are kept beside each key, so most comparisons never reach
    // the buffer. Zeros pad a short key: equal heads fall back to the whole comparison.
    const std::size_t first = 2 * items[0].url.size();
    std::size_t common = first;
    for (std::size_t i = 1, at = first; i < n && common > 0; ++i) {
        const std::size_t length = 2 * items[i].url.size();
        const std::size_t limit = std::min(common, length);
        std::size_t c = 0;
        while (c < limit && bytes[c] == bytes[at + c]) ++c;
        common = c & ~std::size_t(1);
        at += length;
    }
    struct sortkey {
        std::uint64_t head;
        const unsigned char* rest;
        std::uint32_t length;
        std::uint32_t index;
    };
    std::vector<sortkey> keys(n);
    for (std::size_t i = 0, at = 0; i < n; ++i) {
        const std::size_t length = 2 * items[i].url.size() - common;
        const unsigned char* rest = bytes.data() + at + common;
        std::uint64_t head = 0;
        for (std::size_t b = 0; b < 8; ++b) head = (head << 8) | (b < length ? rest[b] : 0);
        keys[i] = sortkey{head, rest, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(i)};
        at += 2 * items[i].url.size();
    }
    // Ties go by collection order, which makes the order total: the sort need not be stable.
    std::sort(keys.begin(), keys.end(), [](const sortkey& a, const sortkey& b) {
        if (a.head != b.head) return a.head < b.head;
        const std::uint32_t shorter = std::min(a.length, b.length);
        const int c = shorter ? std::memcmp(a.rest, b.rest, shorter) : 0;
        if (c != 0) return c < 0;
        if (a.length != b.length) return a.length < b.length;
        return a.index < b.index;
    });
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = keys[i].index;
    keys = {};
    bytes = {};
    // The records are put in place along the cycles of the order, each moved once, so no second
    // list of a million records is needed.
    std::vector<bool> placed(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (placed[i] || order[i] == i) continue;
        fileinfo held = std::move(items[i]);
        std::size_t j = i;
        for (;;) {
            placed[j] = true;
            const std::size_t from = order[j];
            if (from == i) {
                items[j] = std::move(held);
                break;
            }
            items[j] = std::move(items[from]);
            j = from;
        }
    }
}
