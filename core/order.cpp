// Ordering the decided moves: the list's order, or the working order of chains, cycles and
// folders with their contents.
#include "order.h"

#include <algorithm>
#include <queue>

#include "keytable.h"

namespace {

constexpr std::uint32_t none = nokey;

// A path's hash, part by part (empty parts name no level), so that the folders above a path are
// hashed on the way to it.
class pathkeys {
public:
    explicit pathkeys(const plat::pathrules& rules) : rules(rules), fold(rules.drives) {}

    // Calls each(hash) for every folder above the path and finally for the path itself.
    template <typename each>
    void walk(std::u16string_view path, each&& step) const {
        std::uint64_t h = 0x84222325cbf29ce4ull;
        for (std::size_t start = 0; start < path.size();) {
            std::size_t end = start;
            while (end < path.size() && !plat::isseparator(path[end], rules)) ++end;
            if (end > start) {
                for (std::size_t k = start; k < end; ++k) h = (h ^ (fold ? plat::lowerunit(path[k]) : path[k])) * 0x100000001b3ull;
                h = (h ^ 0x2f) * 0x100000001b3ull;
                step(h, end == path.size());
            }
            start = end + 1;
        }
    }
    std::uint64_t of(std::u16string_view path) const {
        std::uint64_t last = 0;
        walk(path, [&](std::uint64_t h, bool) { last = h; });
        return last;
    }

private:
    const plat::pathrules& rules;
    bool fold;  // Windows' names differ in case only: one place
};

}  // namespace

std::vector<movestep> listorder(const std::vector<decidedmove>& plan) {
    std::vector<movestep> steps(plan.size());
    for (std::uint32_t i = 0; i < plan.size(); ++i) steps[i].line = i;
    return steps;
}

std::vector<movestep> workingorder(const itemlist& list, const std::vector<decidedmove>& plan, const plat::pathrules& rules) {
    const std::uint32_t n = static_cast<std::uint32_t>(plan.size());
    const pathkeys keys(rules);
    // The first moving line at each place.
    keytable at;
    at.reset(n);
    bool folders = false;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!plan[i].moves()) continue;
        const fileinfo& f = list[plan[i].item];
        at.add(keyof(keys.of(f.url)), i);
        folders = folders || f.type == 0;
    }
    // What each line waits for: the line whose item holds its target's place (the lines waiting
    // for one place are chained through nextwaiter), and the lines inside a folder, and those
    // whose targets lie inside it, before the folder (inside: item -> folder, as pairs).
    std::vector<std::uint32_t> waitsfor(n, none), firstwaiter(n, none), nextwaiter(n, none);
    std::vector<std::uint32_t> waiting(n, 0);  // how many moves each line still waits for
    std::vector<std::pair<std::uint32_t, std::uint32_t>> inside;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!plan[i].moves()) continue;
        const std::uint32_t j = at.value(keyof(keys.of(plan[i].target)));
        if (j != nokey && j != i) {
            waitsfor[i] = j;
            nextwaiter[i] = firstwaiter[j];
            firstwaiter[j] = i;
            ++waiting[i];
        }
        if (!folders) continue;
        const std::size_t mark = inside.size();
        const auto above = [&](std::uint64_t h, bool last) {
            if (last) return;
            const std::uint32_t folder = at.value(keyof(h));
            if (folder == nokey || folder == i || list[plan[folder].item].type != 0) return;
            for (std::size_t k = mark; k < inside.size(); ++k)
                if (inside[k].second == folder) return;
            inside.emplace_back(i, folder);
            ++waiting[folder];
        };
        keys.walk(list[plan[i].item].url, above);
        keys.walk(plan[i].target, above);
    }

    std::vector<movestep> steps;
    steps.reserve(n + 16);
    // The lines free to move: the list's order, with lines freed out of turn taken first when
    // they come before the next line in turn.
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> freed;
    std::vector<char> done(n, 0), aside(n, 0);
    std::uint32_t cursor = 0;
    std::uint32_t left = n;
    const auto release = [&](std::uint32_t j) {
        if (--waiting[j] == 0 && !done[j]) freed.push(j);
    };
    const auto freeplace = [&](std::uint32_t i) {
        for (std::uint32_t w = firstwaiter[i]; w != none; w = nextwaiter[w]) release(w);
    };
    // inside is in item order: the folders an item frees are found by a search.
    const auto freefolders = [&](std::uint32_t i) {
        auto k = std::lower_bound(inside.begin(), inside.end(), std::make_pair(i, std::uint32_t(0)));
        for (; k != inside.end() && k->first == i; ++k) release(k->second);
    };
    const auto finish = [&](std::uint32_t i, stepway way) {
        done[i] = 1;
        --left;
        steps.push_back({i, way});
        if (way == stepway::whole) freeplace(i);
        freefolders(i);
    };
    // The search that last passed each line, and the line it set out from.
    std::vector<std::uint32_t> stamp(n, 0), origin(n, none);
    std::uint32_t search = 0, firstleft = 0;
    while (left > 0) {
        while (cursor < n && (done[cursor] || waiting[cursor] != 0)) ++cursor;
        while (!freed.empty() && done[freed.top()]) freed.pop();
        std::uint32_t next = none;
        if (!freed.empty() && (cursor == n || freed.top() < cursor)) {
            next = freed.top();
            freed.pop();
        } else if (cursor < n) {
            next = cursor++;
        }
        if (next != none) {
            finish(next, aside[next] ? stepway::back : stepway::whole);
            continue;
        }
        // Every line left waits. From each in turn, follow what it waits for until a line comes
        // round again (a cycle) or the way ends; the first line of a cycle steps aside, which
        // frees its place. Each search passes a line at most once.
        ++search;
        std::uint32_t cycle = none;
        while (firstleft < n && done[firstleft]) ++firstleft;
        for (std::uint32_t from = firstleft; from < n && cycle == none; ++from) {
            if (done[from] || stamp[from] == search) continue;
            std::uint32_t k = from;
            while (k != none && !done[k] && !aside[k] && stamp[k] != search) {
                stamp[k] = search;
                origin[k] = from;
                k = waitsfor[k];
            }
            if (k != none && !done[k] && !aside[k] && origin[k] == from) cycle = k;
        }
        if (cycle == none) {
            // No cycle of places (a folder waits on what it holds, which waits on it): the rest
            // goes in the list's order, and fails as it would there.
            for (std::uint32_t i = 0; i < n; ++i)
                if (!done[i]) finish(i, aside[i] ? stepway::back : stepway::whole);
            break;
        }
        std::uint32_t lowest = cycle;
        for (std::uint32_t c = waitsfor[cycle]; c != cycle; c = waitsfor[c]) lowest = std::min(lowest, c);
        aside[lowest] = 1;
        steps.push_back({lowest, stepway::aside});
        freeplace(lowest);
        // The cycle is carried out at once, each item into the place the one before it left, so
        // that no other line naming one of its places (a duplicate) takes it first; the item
        // aside comes last.
        std::vector<std::uint32_t> round;
        for (std::uint32_t c = waitsfor[lowest]; c != lowest; c = waitsfor[c]) round.push_back(c);
        for (auto c = round.rbegin(); c != round.rend(); ++c)
            if (!done[*c] && waiting[*c] == 0) finish(*c, stepway::whole);
        if (!done[lowest] && waiting[lowest] == 0) finish(lowest, stepway::back);
    }
    return steps;
}
