// The item record and the ordered lists that hold the items of the last collection and of the plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct fileinfo {
    std::u16string url;        // full path of the item
    std::u16string path;       // directory part of url, separator included
    std::int32_t type = 0;     // 1 file, 0 folder
    std::u16string filename;   // last component of url
    std::u16string extension;  // for a file, the text after the last dot of its name
    std::int32_t zindex = 0;   // depth below the given path that led to the item
    std::u16string newurl;     // plan line as the last batch rename applied it
    std::int32_t renamed = 0;  // outcome of the last batch rename: 0, 1, 2 or -1
};

// An ordered list of records. Records are held by value, so a copy is independent of its origin.
class itemlist {
public:
    void clear() { items.clear(); }
    void append(fileinfo record) { items.push_back(std::move(record)); }
    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    fileinfo& at(std::size_t i) { return items.at(i); }
    const fileinfo& at(std::size_t i) const { return items.at(i); }
    fileinfo& operator[](std::size_t i) { return items[i]; }
    const fileinfo& operator[](std::size_t i) const { return items[i]; }
    void remove(std::size_t i);
    // Removes every record for which keep is false, in one pass, keeping the order of the others.
    void keepif(const std::function<bool(const fileinfo&)>& keep);
    void copyfrom(const itemlist& other);
    // Ascending by url, compared unit by unit after lowering each unit as the user's locale does;
    // stable, so urls that compare equal keep their order.
    void sortbyurl();
    void reserve(std::size_t n) { items.reserve(n); }

    std::vector<fileinfo>::iterator begin() { return items.begin(); }
    std::vector<fileinfo>::iterator end() { return items.end(); }
    std::vector<fileinfo>::const_iterator begin() const { return items.begin(); }
    std::vector<fileinfo>::const_iterator end() const { return items.end(); }

private:
    std::vector<fileinfo> items;
};
