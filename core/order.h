// The order in which the decided moves of a plan are carried out: the list's own, or one that
// works for chains, swaps, rotations and folders renamed together with what they hold.
#pragma once

#include <cstdint>
#include <vector>

#include "decide.h"
#include "items.h"

// One step of a batch: a decided line's move made whole, or in two halves through a name of the
// program's own beside the item (a cycle is broken so).
enum class stepway : std::uint8_t {
    whole,  // the item from its place to the line's target (or the line carried out as it is: left alone, skipped)
    aside,  // the item from its place to a fresh name in the same folder
    back,   // the item from that name to the line's target
};

struct movestep {
    std::uint32_t line = 0;  // the decided line, by its place in the plan
    stepway way = stepway::whole;
};

// Every line once, in the list's order.
std::vector<movestep> listorder(const std::vector<decidedmove>& plan);

// Every line once, in an order that works where the list's would fail: a move whose target is
// another item's place waits until that item has moved; items inside a folder that moves (or
// whose targets lie inside one) move before it, deepest first, their targets read as written
// against the folder's place before it moved; a cycle is broken by taking its first line's item
// aside, then the others, then that item from aside to its target. Everything else keeps the
// list's order. Places are told apart by the text of their paths (folded under the Windows rules,
// where names differ in case only), through 64-bit hashes: a wrong guess can only make a move wait
// or fail, never replace anything.
std::vector<movestep> workingorder(const itemlist& list, const std::vector<decidedmove>& plan,
                                   const plat::pathrules& rules = plat::nativerules);
