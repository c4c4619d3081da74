// The operations of the item lists, and their case-insensitive sort by url.
#include "items.h"

#include <algorithm>
#include <numeric>

#include "platform.h"

void itemlist::remove(std::size_t i) { items.erase(items.begin() + static_cast<std::ptrdiff_t>(i)); }

void itemlist::keepif(const std::function<bool(const fileinfo&)>& keep) {
    items.erase(std::remove_if(items.begin(), items.end(), [&](const fileinfo& f) { return !keep(f); }), items.end());
}

void itemlist::copyfrom(const itemlist& other) {
    if (this == &other) return;
    items = other.items;
}

void itemlist::sortbyurl() {
    const std::size_t n = items.size();
    if (n < 2) return;
    // Each url is lowered once, not once per comparison: a million items would otherwise lower
    // some forty million strings.
    char16_t table[0x10000];
    for (std::size_t u = 0; u < 0x10000; ++u) table[u] = plat::lowerunit(char16_t(u));
    std::vector<std::u16string> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::u16string& url = items[i].url;
        std::u16string& key = keys[i];
        key.resize(url.size());
        for (std::size_t k = 0; k < url.size(); ++k) key[k] = table[url[k]];
    }
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    keys.clear();
    keys.shrink_to_fit();
    std::vector<fileinfo> sorted;
    sorted.reserve(n);
    for (std::uint32_t i : order) sorted.push_back(std::move(items[i]));
    items.swap(sorted);
}
