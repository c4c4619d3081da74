// Marking every plan line that matches a pattern with the delete mark "*" or the skip mark "?".
#pragma once

#include <string_view>

#include "session.h"

void marklines(session& s, std::u16string_view patterntext, std::u16string_view mark);
