// The item record, its shared immutable texts, and the ordered lists that hold the items of the last collection and of the plan.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bytewise.h"
#include "platform.h"

// An immutable text whose copies share one buffer. A million records, each in two lists, would
// otherwise hold ten million strings: here a copy costs a count, and a record's path, name and
// extension are views into its url's buffer. It never changes in place: assigning gives the text
// a buffer of its own, so a changed copy never changes the record it was copied from. The count
// is not atomic: texts are copied and let go on one thread only (the plan check's second thread
// reads records that the first holds, and never copies one).
class itemtext {
public:
    static constexpr std::size_t npos = std::u16string_view::npos;

    itemtext() = default;
    explicit itemtext(std::u16string_view text) { make(text); }
    itemtext(const itemtext& other) noexcept : block(other.block), start(other.start), length(other.length) {
        if (block) ++block->refs;
    }
    itemtext(itemtext&& other) noexcept : block(other.block), start(other.start), length(other.length) {
        other.block = nullptr;
        other.start = other.length = 0;
    }
    ~itemtext() { release(); }

    itemtext& operator=(const itemtext& other) noexcept {
        itemtext copy(other);
        swap(copy);
        return *this;
    }
    itemtext& operator=(itemtext&& other) noexcept {
        itemtext moved(std::move(other));
        swap(moved);
        return *this;
    }
    // The new buffer is made before the old one is let go, so a view into the text itself is safe.
    itemtext& operator=(std::u16string_view text) {
        itemtext made(text);
        swap(made);
        return *this;
    }
    itemtext& operator=(const std::u16string& text) { return *this = std::u16string_view(text); }
    itemtext& operator=(const char16_t* text) { return *this = std::u16string_view(text); }

    // The part [at, at + count) as a text sharing this buffer.
    itemtext slice(std::size_t at, std::size_t count = npos) const {
        itemtext part;
        if (at >= length) return part;
        count = std::min<std::size_t>(count, length - at);
        if (count == 0) return part;
        part.block = block;
        part.start = start + static_cast<std::uint32_t>(at);
        part.length = static_cast<std::uint32_t>(count);
        ++block->refs;
        return part;
    }

    std::u16string_view view() const noexcept { return {data(), length}; }
    operator std::u16string_view() const noexcept { return view(); }
    operator std::u16string() const { return std::u16string(view()); }

    const char16_t* data() const noexcept { return block ? block->units() + start : nullptr; }
    std::size_t size() const noexcept { return length; }
    bool empty() const noexcept { return length == 0; }
    char16_t operator[](std::size_t i) const noexcept { return data()[i]; }
    char16_t front() const noexcept { return data()[0]; }
    char16_t back() const noexcept { return data()[length - 1]; }
    const char16_t* begin() const noexcept { return data(); }
    const char16_t* end() const noexcept { return data() + length; }
    std::u16string substr(std::size_t at, std::size_t count = npos) const { return std::u16string(view().substr(at, count)); }
    std::size_t find(std::u16string_view what, std::size_t at = 0) const noexcept { return view().find(what, at); }
    std::size_t find(char16_t what, std::size_t at = 0) const noexcept { return view().find(what, at); }
    std::size_t find_first_of(std::u16string_view what, std::size_t at = 0) const noexcept {
        return view().find_first_of(what, at);
    }

    void swap(itemtext& other) noexcept {
        std::swap(block, other.block);
        std::swap(start, other.start);
        std::swap(length, other.length);
    }

    friend bool operator==(const itemtext& a, const itemtext& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const itemtext& a, std::u16string_view b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const itemtext& a, const itemtext& b) noexcept { return a.view() <=> b.view(); }
    friend std::strong_ordering operator<=>(const itemtext& a, std::u16string_view b) noexcept { return a.view() <=> b; }
    friend std::u16string operator+(const itemtext& a, const itemtext& b) { return joined(a, b); }
    friend std::u16string operator+(const itemtext& a, std::u16string_view b) { return joined(a, b); }
    friend std::u16string operator+(std::u16string_view a, const itemtext& b) { return joined(a, b); }

private:
    friend class textwriter;
    // The count and the units the buffer holds, then the units. The buffer is a plat::bigblock
    // given up to its texts: its size tells how the last of them frees it.
    struct header {
        std::uint32_t refs;
        std::uint32_t size;
        char16_t* units() noexcept { return reinterpret_cast<char16_t*>(this + 1); }
        std::size_t bytes() const noexcept { return sizeof(header) + std::size_t(size) * sizeof(char16_t); }
    };
    static std::u16string joined(std::u16string_view a, std::u16string_view b);
    void make(std::u16string_view text);
    // Let go of the buffer; most texts let go of none (moved from) or share theirs with others.
    void release() noexcept {
        if (block && --block->refs == 0) destroy();
        block = nullptr;
        start = length = 0;
    }
    void destroy() noexcept;

    header* block = nullptr;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

// A text is a pointer to a shared buffer, never into itself, and two numbers: its bytes may be
// moved, as the record array moves its records.
template <>
inline constexpr bool movesasbytes<itemtext> = true;

// Writes many texts one after another into large shared buffers, which the texts then share: the
// urls of a million items take a hundred buffers, not a million (or a thousand) allocations. The
// buffers grow from small ones, so that a collection of a few items holds little, to blocks of
// whole pages, whose pages are asked for ahead of the writes. A buffer the writer lets go (full,
// or the writer ending) gives back the pages that no text reached.
class textwriter {
public:
    textwriter() = default;
    textwriter(const textwriter&) = delete;
    textwriter& operator=(const textwriter&) = delete;
    ~textwriter() { letgo(); }

    // Room for count units: write them there, then take them.
    char16_t* room(std::size_t count);
    // The count units just written at room(), as a text sharing the buffer.
    itemtext take(std::size_t count);

private:
    void letgo() noexcept;
    std::size_t written() const noexcept { return sizeof(itemtext::header) + used * sizeof(char16_t); }

    plat::bigblock memory;  // the buffer being filled, while the writer holds it
    itemtext slab;          // the same buffer, whole, counted as one of its texts
    std::size_t used = 0;   // units of it already taken
    std::size_t next = std::size_t(16) << 10;  // bytes of the next buffer
};

// The texts first, then the numbers side by side. The name and the extension end the url, so a
// record keeps their lengths rather than two more texts: a million records are 24 MB smaller so.
// It stays a plain aggregate whose every member moves as its bytes (movesasbytes): its array
// moves it so, and checks that it may.
struct fileinfo {
    itemtext url;              // full path of the item
    itemtext path;             // directory part of url, separator included
    itemtext newurl;           // plan line as the last batch rename applied it
    std::int32_t type = 0;     // 1 file, 0 folder
    std::int32_t zindex = 0;   // depth below the given path that led to the item
    std::int32_t renamed = 0;  // outcome of the last batch rename: 0, 1, 2 or -1
    std::uint32_t namelength = 0;  // units of url that are its last component
    std::uint32_t extlength = 0;   // units of url after the last dot of a file's name
    bool plain = false;            // url holds no surrogate, so every part of it is well-formed
                                   // UTF-16 and a pattern searches it as it is; false: not known
    plat::itemid id;           // the item the record was collected as, so that a rename never
                               // reaches another item that took its name meanwhile

    // The last component of url.
    std::u16string_view filename() const noexcept { return tail(namelength); }
    // For a file, the text after the last dot of its name; empty for a folder.
    std::u16string_view extension() const noexcept { return tail(extlength); }
    // The last name units of url are its name, the last ext units its extension (0 for a folder
    // or a name without one). Set with url, whenever url changes: it also tells plain.
    void setname(std::size_t name, std::size_t ext) noexcept {
        namelength = static_cast<std::uint32_t>(std::min(name, url.size()));
        extlength = static_cast<std::uint32_t>(std::min(ext, static_cast<std::size_t>(namelength)));
        plain = !plat::anysurrogate(url);
    }

private:
    std::u16string_view tail(std::uint32_t length) const noexcept {
        const std::u16string_view all = url.view();
        return length <= all.size() ? all.substr(all.size() - length) : std::u16string_view();
    }
};

// The records of a list in one plat::bigblock: past the threshold it grows where its pages lie,
// which are moved rather than copied where the system can, so a collection of a million records
// neither copies them again and again nor touches fresh memory for each copy.
class recordarray {
    // Records move as their bytes, when the block grows and when the sort places them: a member
    // that could not (one that points into the record itself) must never be added.
    static_assert(membersmoveasbytes<fileinfo>, "fileinfo holds a member that may not be moved as its bytes");

public:
    recordarray() = default;
    recordarray(const recordarray& other) { *this = other; }
    recordarray& operator=(const recordarray& other);
    ~recordarray();

    std::size_t size() const noexcept { return count; }
    fileinfo* begin() noexcept { return items(); }
    fileinfo* end() noexcept { return items() + count; }
    const fileinfo* begin() const noexcept { return items(); }
    const fileinfo* end() const noexcept { return items() + count; }
    fileinfo& operator[](std::size_t i) noexcept { return items()[i]; }
    const fileinfo& operator[](std::size_t i) const noexcept { return items()[i]; }
    fileinfo& at(std::size_t i);
    void reserve(std::size_t n) {
        if (n > room) grow(n);
    }
    fileinfo& emplace_back() {
        if (count == room) grow(count + 1);
        block.writing(count * sizeof(fileinfo));
        fileinfo* made = new (items() + count) fileinfo();
        ++count;
        return *made;
    }
    void push_back(fileinfo record) { emplace_back() = std::move(record); }
    // Removes [first, last), keeping the order of the others.
    void erase(fileinfo* first, fileinfo* last);
    // Puts record order[i] at i, for every i: order holds each position once.
    void permute(const std::uint32_t* order);
    // Gives back the memory past the last record that appending made ready.
    void trim() { block.trim(count * sizeof(fileinfo)); }

private:
    fileinfo* items() const noexcept { return reinterpret_cast<fileinfo*>(block.data()); }
    void grow(std::size_t least);

    plat::bigblock block;
    std::size_t count = 0;
    std::size_t room = 0;  // records the block holds
};

// An ordered list of records. Records are held by value, so a copy is independent of its origin:
// lists share their records until one of them changes, and a list may be a selection of another
// list's records (filtering a million items then costs a position each, not a record each). The
// records are read through the const accessors; edit() gives a record to change, after the list
// has taken records of its own.
class itemlist {
public:
    class const_iterator;

    void clear();
    // Gives back the memory that filling the list made ready past its last record.
    void trim();
    void append(fileinfo record) {
        // A list being filled (a collection of a million) is its records' only holder: no more
        // than a count is looked at on the way.
        if (store && !picking && store.use_count() == 1) {
            store->emplace_back() = std::move(record);
        } else {
            appendshared(std::move(record));
        }
    }
    // Appends an empty record and gives it to be filled where it stays: a collection fills a
    // million of them. The reference holds until the list next changes.
    fileinfo& addrecord() {
        if (!store || picking || store.use_count() != 1) own();
        return store->emplace_back();
    }
    std::size_t size() const { return picking ? picks.size() : (store ? store->size() : 0); }
    bool empty() const { return size() == 0; }
    const fileinfo& at(std::size_t i) const;
    const fileinfo& operator[](std::size_t i) const { return (*store)[picking ? picks[i] : i]; }
    // The record to change; the reference holds until the list next changes.
    fileinfo& edit(std::size_t i);
    void remove(std::size_t i);
    // Removes every record for which keep is false, in one pass, keeping the order of the others.
    void keepif(const std::function<bool(const fileinfo&)>& keep);
    void copyfrom(const itemlist& other);
    // The records of from at the given positions, in that order, sharing from's records.
    static itemlist picked(const itemlist& from, std::vector<std::uint32_t> positions);
    // Whether every record of this list is one of whole's, the very same: this list shares or
    // picks from the records that whole holds all of.
    bool among(const itemlist& whole) const { return store && store == whole.store && !whole.picking; }
    // The records of whole that this list does not hold, where it is among them.
    itemlist rest(const itemlist& whole) const;
    // Ascending by url, compared unit by unit after lowering each unit as the user's locale does;
    // stable, so urls that compare equal keep their order.
    void sortbyurl();
    void reserve(std::size_t n);

    const_iterator begin() const;
    const_iterator end() const;

private:
    // Makes the records this list's own, unshared and unpicked, before any change.
    void own();
    void appendshared(fileinfo record);

    std::shared_ptr<recordarray> store;
    std::vector<std::uint32_t> picks;  // positions in store, when picking
    bool picking = false;
};

class itemlist::const_iterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = fileinfo;
    using difference_type = std::ptrdiff_t;
    using pointer = const fileinfo*;
    using reference = const fileinfo&;

    const_iterator() = default;
    const_iterator(const itemlist* list, std::size_t at) : list(list), at(at) {}
    reference operator*() const { return (*list)[at]; }
    pointer operator->() const { return &(*list)[at]; }
    reference operator[](difference_type n) const { return (*list)[at + static_cast<std::size_t>(n)]; }
    const_iterator& operator++() { ++at; return *this; }
    const_iterator operator++(int) { const_iterator was = *this; ++at; return was; }
    const_iterator& operator--() { --at; return *this; }
    const_iterator operator--(int) { const_iterator was = *this; --at; return was; }
    const_iterator& operator+=(difference_type n) { at += static_cast<std::size_t>(n); return *this; }
    const_iterator& operator-=(difference_type n) { at -= static_cast<std::size_t>(n); return *this; }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
        return static_cast<difference_type>(a.at) - static_cast<difference_type>(b.at);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at == b.at; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at <=> b.at; }

private:
    const itemlist* list = nullptr;
    std::size_t at = 0;
};

inline itemlist::const_iterator itemlist::begin() const { return {this, 0}; }
inline itemlist::const_iterator itemlist::end() const { return {this, size()}; }
