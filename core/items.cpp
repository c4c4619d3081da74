// The shared texts of the records, the operations of the item lists, and their case-insensitive sort by url.
#include "items.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "blockarray.h"
#include "platform.h"

void itemtext::make(std::u16string_view text) {
    if (text.empty()) return;
    // Lengths and offsets are kept in 32 bits, so that a text is two words; no path comes near.
    if (text.size() > UINT32_MAX / 2) throw std::length_error("itemtext");
    plat::bigblock memory(sizeof(header) + text.size() * sizeof(char16_t));
    const std::size_t units = (memory.size() - sizeof(header)) / sizeof(char16_t);
    block = new (memory.release()) header{1, static_cast<std::uint32_t>(units)};
    std::memcpy(block->units(), text.data(), text.size() * sizeof(char16_t));
    length = static_cast<std::uint32_t>(text.size());
}

void itemtext::destroy() noexcept { plat::bigblock::discard(reinterpret_cast<char*>(block), block->bytes()); }

namespace {
// The largest buffer of texts: two huge pages.
constexpr std::size_t slabbytes = std::size_t(4) << 20;
}  // namespace

char16_t* textwriter::room(std::size_t count) {
    if (slab.block && used + count <= slab.block->size) {
        memory.writing(written());
        return slab.block->units() + used;
    }
    if (count > UINT32_MAX / 2) throw std::length_error("textwriter");
    const std::size_t bytes = std::max(next, sizeof(itemtext::header) + count * sizeof(char16_t));
    letgo();
    memory = plat::bigblock(bytes);
    const std::size_t units = (memory.size() - sizeof(itemtext::header)) / sizeof(char16_t);
    slab.block = new (memory.data()) itemtext::header{1, static_cast<std::uint32_t>(units)};
    memory.writing(written());
    next = std::min(next * 2, slabbytes);
    return slab.block->units();
}

itemtext textwriter::take(std::size_t count) {
    itemtext part;
    if (count == 0) return part;
    part.block = slab.block;
    part.start = static_cast<std::uint32_t>(used);
    part.length = static_cast<std::uint32_t>(count);
    ++slab.block->refs;
    used += count;
    return part;
}

// The buffer goes to its texts, which free it when the last of them goes; the pages past the last
// one go back now.
void textwriter::letgo() noexcept {
    if (!slab.block) return;
    if (slab.block->refs > 1) memory.trim(written());
    memory.release();
    slab = itemtext();
    used = 0;
}

std::u16string itemtext::joined(std::u16string_view a, std::u16string_view b) {
    std::u16string text;
    text.reserve(a.size() + b.size());
    text.append(a).append(b);
    return text;
}

recordarray& recordarray::operator=(const recordarray& other) {
    if (this == &other) return *this;
    erase(begin(), end());
    reserve(other.count);
    for (const fileinfo& f : other) {
        new (items() + count) fileinfo(f);
        ++count;
    }
    return *this;
}

recordarray::~recordarray() { erase(begin(), end()); }

fileinfo& recordarray::at(std::size_t i) {
    if (i >= count) throw std::out_of_range("recordarray");
    return items()[i];
}

void recordarray::erase(fileinfo* first, fileinfo* last) {
    if (first == last) return;
    fileinfo* kept = std::move(last, end(), first);
    std::destroy(kept, end());
    count = static_cast<std::size_t>(kept - items());
}

void recordarray::grow(std::size_t least) {
    const std::size_t most = SIZE_MAX / sizeof(fileinfo) / 2;
    if (least > most) throw std::bad_array_new_length();
    const std::size_t newroom = std::max({least, std::min(room * 2, most), std::size_t(16)});
    // The records go as their bytes; the block's pages move with them where the system can.
    block.grow(newroom * sizeof(fileinfo), count * sizeof(fileinfo));
    room = block.size() / sizeof(fileinfo);
}

void recordarray::permute(const std::uint32_t* order) {
    // Along the cycles of the order, each record moved once, so no second array of a million
    // records is needed.
    fileinfo* const records = items();
    std::vector<bool> placed(count);
    alignas(fileinfo) unsigned char held[sizeof(fileinfo)];
    const auto place = [&](void* to, const void* from) { std::memcpy(to, from, sizeof(fileinfo)); };
    // A cycle leaps across the whole array, so each record read would wait for memory: the reads
    // of the next few steps are asked for ahead (the order alone tells where they are).
    constexpr int lookahead = 8;
    const auto fetch = [&](std::size_t at) {
        const char* const record = reinterpret_cast<const char*>(records + at);
        __builtin_prefetch(record);
        __builtin_prefetch(record + sizeof(fileinfo) - 1);
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (placed[i] || order[i] == i) continue;
        place(held, records + i);
        std::size_t j = i;
        std::size_t ahead = i;
        for (int k = 0; k < lookahead; ++k) {
            ahead = order[ahead];
            fetch(ahead);
        }
        for (;;) {
            placed[j] = true;
            const std::size_t from = order[j];
            ahead = order[ahead];
            fetch(ahead);
            if (from == i) {
                place(records + j, held);
                break;
            }
            place(records + j, records + from);
            j = from;
        }
    }
}

void itemlist::own() {
    if (!store) {
        store = std::make_shared<recordarray>();
        picking = false;
        picks = {};
        return;
    }
    if (!picking && store.use_count() == 1) return;
    auto mine = std::make_shared<recordarray>();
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
    store->erase(store->begin() + i, store->begin() + i + 1);
}

void itemlist::keepif(const std::function<bool(const fileinfo&)>& keep) {
    own();
    store->erase(std::remove_if(store->begin(), store->end(), [&](const fileinfo& f) { return !keep(f); }), store->end());
}

void itemlist::trim() {
    if (store && !picking && store.use_count() == 1) store->trim();
}

void itemlist::copyfrom(const itemlist& other) {
    if (this == &other) return;
    *this = other;
}

itemlist itemlist::rest(const itemlist& whole) const {
    if (!among(whole) || !picking) return {};
    std::vector<bool> held(store->size());
    for (const std::uint32_t at : picks) held[at] = true;
    std::vector<std::uint32_t> others;
    for (std::uint32_t at = 0; at < held.size(); ++at)
        if (!held[at]) others.push_back(at);
    return picked(whole, std::move(others));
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

// A url past the start that every url it is compared with shares; four of its units lowered, as
// one integer (see sortkeys); its place in collection order.
struct sortkey {
    std::uint64_t head;
    const char16_t* text;
    std::uint32_t length;
    std::uint32_t index;
};

std::uint64_t load(const char16_t* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Compares two texts as their lowered units compare, a text that starts the other first; the
// units before from are known to be equal once lowered. Units that are equal are equal once
// lowered too, so only where they differ is the table asked, and equal units are passed over
// four at a time.
int compared(const char16_t* a, std::size_t alength, const char16_t* b, std::size_t blength, std::size_t from,
             const char16_t* lowered) {
    const std::size_t shorter = std::min(alength, blength);
    for (std::size_t i = from; i < shorter; ++i) {
        while (i + 4 <= shorter && load(a + i) == load(b + i)) i += 4;
        if (i == shorter) break;
        if (a[i] == b[i]) continue;
        const char16_t la = lowered[a[i]];
        const char16_t lb = lowered[b[i]];
        if (la != lb) return la < lb ? -1 : 1;
    }
    return alength < blength ? -1 : (alength > blength ? 1 : 0);
}

// The four units of a text from depth on, lowered, the first one highest; zeros past its end.
std::uint64_t headat(const sortkey& k, std::size_t depth, const char16_t* lowered) {
    std::uint64_t head = 0;
    for (std::size_t u = depth; u < depth + 4; ++u) head = (head << 16) | (u < k.length ? lowered[k.text[u]] : 0);
    return head;
}

// Sorts keys whose texts are equal once lowered before unit depth: by the four units from there
// on, compared as one integer, then each stretch of keys that are equal in them by the next four,
// and so on. Names in one folder mostly differ late ("photo_0000123.jpg", "photo_0000124.jpg"):
// this way they are told apart by integers, not by text comparisons from the start. A stretch in
// which a text ends (or which goes on very long) is sorted by whole comparisons, ties going by
// collection order, which makes the order total: whichever way the records are sorted and
// merged, the result is the one a stable sort gives.
void sortkeys(sortkey* first, sortkey* last, std::size_t depth, const char16_t* lowered) {
    if (last - first < 2) return;
    bool onward = depth < 256;
    bool alike = true;  // every key has the same four units here: nothing to sort by them
    for (sortkey* k = first; k != last; ++k) {
        k->head = headat(*k, depth, lowered);
        if (k->length < depth + 4) onward = false;
        if (k->head != first->head) alike = false;
    }
    if (onward && alike) return sortkeys(first, last, depth + 4, lowered);
    if (!onward) {
        std::sort(first, last, [&](const sortkey& a, const sortkey& b) {
            if (a.head != b.head) return a.head < b.head;
            const std::size_t from = depth + std::min<std::size_t>({4, a.length - depth, b.length - depth});
            const int c = compared(a.text, a.length, b.text, b.length, from, lowered);
            return c != 0 ? c < 0 : a.index < b.index;
        });
        return;
    }
    std::sort(first, last, [](const sortkey& a, const sortkey& b) { return a.head < b.head; });
    for (sortkey* same = first; same != last;) {
        sortkey* end = same + 1;
        while (end != last && end->head == same->head) ++end;
        sortkeys(same, end, depth + 4, lowered);
        same = end;
    }
}

bool sametext(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// The end of the stretch of sorted[at, end) that comes before rival, sorted[at] known to: found by
// steps that double, then halve.
template <typename Earlier>
std::size_t stretchend(const std::uint32_t* sorted, std::size_t at, std::size_t end, std::uint32_t rival,
                       const Earlier& earlier) {
    std::size_t good = at;
    std::size_t stop = end;
    for (std::size_t step = 1; good + step < end; step *= 2) {
        if (earlier(rival, sorted[good + step])) {
            stop = good + step;
            break;
        }
        good += step;
    }
    while (stop - good > 1) {
        const std::size_t middle = good + (stop - good) / 2;
        if (earlier(rival, sorted[middle])) {
            stop = middle;
        } else {
            good = middle;
        }
    }
    return stop;
}

// Merges the sorted runs of positions (sorted[runs[r], runs[r + 1]) for each r) into order, the
// records compared from past the common start. A run's records that come before the next run's
// first go out together.
void mergeruns(const recordarray& items, const std::vector<std::size_t>& runs, const std::uint32_t* sorted,
               std::uint32_t* order, std::size_t common, const char16_t* lowered) {
    const auto earlier = [&](std::uint32_t a, std::uint32_t b) {
        const std::u16string_view x = items[a].url, y = items[b].url;
        const int c = compared(x.data(), x.size(), y.data(), y.size(), common, lowered);
        return c != 0 ? c < 0 : a < b;
    };
    struct cursor {
        std::size_t at, end;
    };
    // The heap's top is the run whose next record comes first.
    const auto later = [&](const cursor& a, const cursor& b) { return earlier(sorted[b.at], sorted[a.at]); };
    std::vector<cursor> heap;
    for (std::size_t r = 0; r + 1 < runs.size(); ++r)
        if (runs[r] < runs[r + 1]) heap.push_back({runs[r], runs[r + 1]});
    std::make_heap(heap.begin(), heap.end(), later);
    std::size_t out = 0;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const cursor c = heap.back();
        heap.pop_back();
        const std::size_t stop = heap.empty() ? c.end : stretchend(sorted, c.at, c.end, sorted[heap.front().at], earlier);
        for (std::size_t k = c.at; k < stop; ++k) order[out++] = sorted[k];
        if (stop < c.end) {
            heap.push_back({stop, c.end});
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
}

}  // namespace

void itemlist::sortbyurl() {
    if (size() < 2) return;
    own();
    recordarray& items = *store;
    const std::size_t n = items.size();
    // The urls of one collection share a long start (the given folder), which decides nothing:
    // it is left out of every comparison.
    std::size_t common = items[0].url.size();
    for (std::size_t i = 1; i < n && common > 0; ++i) {
        const std::u16string_view url = items[i].url;
        const std::size_t limit = std::min(common, url.size());
        std::size_t c = 0;
        while (c < limit && url[c] == items[0].url[c]) ++c;
        common = c;
    }
    std::vector<char16_t> lowered(0x10000);
    for (std::size_t u = 0; u < 0x10000; ++u) lowered[u] = plat::lowerunit(char16_t(u));
    // A walk appends each folder's listing in one run, every url in it starting with the folder's
    // text: the run is sorted by its names alone. The runs are then merged, a whole stretch of a
    // run at a time (a folder's listing mostly goes out whole, between two entries of the folder
    // above), so the merge asks for a few comparisons per run, not per record. A list in no such
    // order (a run per record or two) is sorted as one run. Whatever the runs, the order is total,
    // so the result is the one a single sort would give.
    std::vector<std::size_t> runs{0};
    std::vector<std::size_t> skips;
    {
        std::size_t folder = items[0].path.size();
        for (std::size_t i = 0; i < n; ++i) {
            const fileinfo& f = items[i];
            if (i > 0 && !sametext(f.path, items[i - 1].path)) {
                runs.push_back(i);
                skips.push_back(std::max(folder, common));
                folder = f.path.size();
            }
            // (A record whose url does not start with its path, as no collection makes, shares
            // only the common start with the others of its run.)
            if (!sametext(std::u16string_view(f.url).substr(0, f.path.size()), f.path)) folder = 0;
        }
        runs.push_back(n);
        skips.push_back(std::max(folder, common));
    }
    if (runs.size() > 2 && runs.size() - 1 > n / 8) {
        runs = {0, n};
        skips = {common};
    }
    // Each run is sorted by keys of its own, in one buffer that serves run after run (a folder's
    // listing fits the caches); what is kept of them is the sorted positions, a quarter of their size.
    blockarray<std::uint32_t> sorted(n);
    {
        blockarray<sortkey> keys;
        for (std::size_t r = 0; r + 1 < runs.size(); ++r) {
            const std::size_t first = runs[r];
            keys.resize(runs[r + 1] - first);
            for (std::size_t i = first; i < runs[r + 1]; ++i) {
                const std::u16string_view text = std::u16string_view(items[i].url).substr(skips[r]);
                keys[i - first] = {0, text.data(), static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(i)};
            }
            sortkeys(keys.data(), keys.data() + keys.size(), 0, lowered.data());
            for (std::size_t k = 0; k < keys.size(); ++k) sorted[first + k] = keys[k].index;
        }
    }
    blockarray<std::uint32_t> order;
    if (runs.size() == 2) {
        order = std::move(sorted);
    } else {
        order.resize(n);
        mergeruns(items, runs, sorted.data(), order.data(), common, lowered.data());
    }
    sorted = blockarray<std::uint32_t>();
    items.permute(order.data());
}
