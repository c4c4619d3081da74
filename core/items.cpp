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
        store = std::make_shared<bigvector<fileinfo>>();
        picking = false;
        picks = {};
        return;
    }
    if (!picking && store.use_count() == 1) return;
    auto mine = std::make_shared<bigvector<fileinfo>>();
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

namespace {

// A record's place in the sort: the first eight bytes of its lowered url past the part that
// every url shares, where the rest begins, and its place in collection order.
struct sortkey {
    std::uint64_t head;
    const unsigned char* rest;
    std::uint32_t length;
    std::uint32_t index;
};

std::uint64_t headof(const unsigned char* rest, std::size_t length) {
    std::uint64_t head = 0;
    for (std::size_t b = 0; b < 8; ++b) head = (head << 8) | (b < length ? rest[b] : 0);
    return head;
}

// Ties go by collection order, which makes the order total: whichever way the keys are sorted,
// the result is the same, and the sort need not be stable.
bool before(const sortkey& a, const sortkey& b) {
    if (a.head != b.head) return a.head < b.head;
    const std::uint32_t shorter = std::min(a.length, b.length);
    const int c = shorter ? std::memcmp(a.rest, b.rest, shorter) : 0;
    if (c != 0) return c < 0;
    if (a.length != b.length) return a.length < b.length;
    return a.index < b.index;
}

// Sorts the keys of one folder's listing, whose first shared bytes are the same in every key (the
// folder's own text): compared from past them, the eight bytes kept beside each key mostly decide.
void sortrun(sortkey* first, sortkey* last, std::size_t shared, bigvector<sortkey>& local) {
    if (last - first < 2) return;
    if (shared == 0) {
        std::sort(first, last, before);
        return;
    }
    local.assign(first, last);
    for (sortkey& k : local) {
        k.rest += shared;
        k.length -= static_cast<std::uint32_t>(shared);
        k.head = headof(k.rest, k.length);
    }
    std::sort(local.begin(), local.end(), before);
    for (std::size_t i = 0; i < local.size(); ++i) {
        const sortkey& k = local[i];
        const unsigned char* rest = k.rest - shared;
        const std::size_t length = k.length + shared;
        first[i] = {headof(rest, length), rest, static_cast<std::uint32_t>(length), k.index};
    }
}

bool sametext(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

}  // namespace

void itemlist::sortbyurl() {
    if (size() < 2) return;
    own();
    bigvector<fileinfo>& items = *store;
    const std::size_t n = items.size();
    // The urls of one collection share a long start (the given folder), which decides nothing:
    // it is left out of the keys. (Units that are equal are equal once lowered too.)
    std::size_t common = items[0].url.size();
    for (std::size_t i = 1; i < n && common > 0; ++i) {
        const std::u16string_view url = items[i].url;
        const std::size_t limit = std::min(common, url.size());
        std::size_t c = 0;
        while (c < limit && url[c] == items[0].url[c]) ++c;
        common = c;
    }
    // Each url is lowered once, not once per comparison: a million items would otherwise lower
    // some forty million strings. The lowered units go into one buffer, high byte first, so that
    // a byte comparison orders them as code units do and runs at memcmp's pace.
    char16_t table[0x10000];
    for (std::size_t u = 0; u < 0x10000; ++u) {
        const char16_t lowered = plat::lowerunit(char16_t(u));
        table[u] = static_cast<char16_t>((lowered >> 8) | (lowered << 8));
    }
    std::size_t total = 0;
    for (const fileinfo& f : items) total += f.url.size() - common;
    bigvector<char16_t> units(total + 1);
    bigvector<sortkey> keys(n);
    {
        char16_t* out = units.data();
        for (std::size_t i = 0; i < n; ++i) {
            const std::u16string_view url = std::u16string_view(items[i].url).substr(common);
            const unsigned char* rest = reinterpret_cast<const unsigned char*>(out);
            for (const char16_t unit : url) *out++ = table[unit];
            const std::size_t length = 2 * url.size();
            // Zeros pad a short key: equal heads fall back to the whole comparison.
            keys[i] = sortkey{headof(rest, length), rest, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(i)};
        }
    }
    // A walk appends each folder's listing in one run, every url in it starting with the folder's
    // text. Each run is sorted on its own, compared from past that text, and close together in
    // memory; then the runs are merged, and runs that do not interleave (most folders) are merged
    // by one comparison. The order is total, so it is the one a single sort would give.
    // (A record whose url does not start with its path, as no collection makes, shares nothing.)
    std::vector<std::size_t> runs{0};
    std::vector<std::size_t> shared;
    std::size_t folder = items[0].path.size();
    for (std::size_t i = 0; i < n; ++i) {
        const fileinfo& f = items[i];
        if (i > 0 && !sametext(f.path, items[i - 1].path)) {
            runs.push_back(i);
            shared.push_back(folder);
            folder = f.path.size();
        }
        if (!sametext(std::u16string_view(f.url).substr(0, f.path.size()), f.path)) folder = 0;
    }
    runs.push_back(n);
    shared.push_back(folder);
    {
        bigvector<sortkey> local;
        for (std::size_t r = 0; r + 1 < runs.size(); ++r)
            sortrun(keys.data() + runs[r], keys.data() + runs[r + 1], shared[r] > common ? 2 * (shared[r] - common) : 0, local);
    }
    // Bottom-up: neighbouring runs are merged, in rounds, until one is left.
    for (std::size_t width = 1; width + 1 < runs.size(); width *= 2) {
        for (std::size_t r = 0; r + width + 1 < runs.size(); r += 2 * width) {
            sortkey* a = keys.data() + runs[r];
            sortkey* middle = keys.data() + runs[r + width];
            sortkey* b = keys.data() + runs[std::min(r + 2 * width, runs.size() - 1)];
            if (before(*middle, *(middle - 1))) std::inplace_merge(a, middle, b, before);
        }
    }
    bigvector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = keys[i].index;
    keys = {};
    units = {};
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
