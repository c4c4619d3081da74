// Batch replace: one text replaced by another throughout the stored plan.
#pragma once

#include <string>
#include <string_view>

#include "session.h"

void batchreplace(session& s);
// Every non-overlapping occurrence of find, scanned left to right, replaced by with.
std::u16string replaceall(std::u16string_view text, std::u16string_view find, std::u16string_view with);
