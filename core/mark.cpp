// Marking lines. (placeholder)
#include "mark.h"
void marklines(session&, std::u16string_view, std::u16string_view) {}
