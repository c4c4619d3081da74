// Ordering the decided moves: the list's order, or the working order of chains, cycles and
// folders with their contents.
#include "order.h"

#include <algorithm>
#include <queue>

#include "blockarray.h"
#include "keytable.h"

namespace {

constexpr std::uint32_t none = nokey;

// A path's key, where Windows' names that differ in case only are one place.
std::uint64_t placeof(std::u16string_view path, const plat::pathrules& rules) { return keyof(pathhash(path, rules.drives, rules)); }

}  // namespace

std::vector<movestep> listorder(const std::vector<decidedmove>& plan) {
    std::vector<movestep> steps(plan.size());
    for (std::uint32_t i = 0; i < plan.size(); ++i) steps[i].line = i;
    return steps;
}

std::vector<movestep> workingorder(const itemlist& list, const std::vector<decidedmove>& plan, const plat::pathrules& rules) {
    const std::uint32_t n = static_cast<std::uint32_t>(plan.size());
    // The first moving line at each place, and the key of each line's target. Keys are made a
    // batch at a time and their slots asked for ahead of use.
    keytable at;
    at.reset(n);
    bool folders = false;
    blockarray<std::uint64_t> targets;
    targets.assign(n, 0);
    constexpr std::uint32_t batch = 32;
    std::uint64_t owns[batch];
    for (std::uint32_t start = 0; start < n; start += batch) {
        const std::uint32_t end = std::min(n, start + batch);
        for (std::uint32_t i = start; i < end; ++i) {
            if (!plan[i].moves()) continue;
            const fileinfo& f = list[plan[i].item];
            owns[i - start] = placeof(f.url, rules);
            targets[i] = placeof(plan[i].target, rules);
            at.prefetch(owns[i - start]);
            folders = folders || f.type == 0;
        }
        for (std::uint32_t i = start; i < end; ++i)
            if (plan[i].moves()) at.add(owns[i - start], i);
    }
    // What each line waits for: the line whose item holds its target's place (the lines waiting
    // for one place are chained through nextwaiter), and the lines inside a folder, and those
    // whose targets lie inside it, before the folder (inside: item -> folder, as pairs).
    blockarray<std::uint32_t> waitsfor, firstwaiter, nextwaiter, waiting;
    waitsfor.assign(n, none);
    firstwaiter.assign(n, none);
    nextwaiter.assign(n, none);
    waiting.assign(n, 0);  // how many moves each line still waits for
    std::vector<std::pair<std::uint32_t, std::uint32_t>> inside;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!plan[i].moves()) continue;
        if (i % batch == 0)
            for (std::uint32_t k = i; k < std::min(n, i + batch); ++k) at.prefetch(targets[k]);
        const std::uint32_t j = at.value(targets[i]);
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
        pathhash(list[plan[i].item].url, rules.drives, rules, above);
        pathhash(plan[i].target, rules.drives, rules, above);
    }

    std::vector<movestep> steps;
    steps.reserve(n + 16);
    // The lines free to move: the list's order, with lines freed out of turn taken first when
    // they come before the next line in turn.
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> freed;
    blockarray<char> done, aside;
    done.assign(n, 0);
    aside.assign(n, 0);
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
    blockarray<std::uint32_t> stamp, origin;
    stamp.assign(n, 0);
    origin.assign(n, none);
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
