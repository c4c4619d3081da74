// The journals of a folder: named by their batches' start times, a finished one rewritten to hold
// the moves made, and only the last ones kept.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform.h"

// How many journals stay in the folder: older ones go when a batch leaves a new one.
constexpr std::size_t keptjournals = 100;

// The journals in the folder, oldest first (their names are their start times).
std::vector<std::u16string> journalsin(std::u16string_view folder);
// The newest journal in the folder; empty when there is none.
std::u16string lastjournal(std::u16string_view folder);

// The path of the journal of a batch started at that time, in the folder.
std::u16string journalat(std::u16string_view folder, std::chrono::system_clock::time_point started);

// A finished batch's journal keeps the lines of the moves made (outcome 1 of each line; 0 not
// tried, 2 failed), with the new identities given for some of its lines, and nothing else; a
// journal that keeps no line is removed. False when it was removed.
bool keepmoved(const std::u16string& path, const std::vector<char>& outcome,
               const std::vector<std::pair<std::size_t, plat::itemid>>& newids);

// Only the last keptjournals journals of the folder stay.
void trimjournals(std::u16string_view folder);
