// Batch replace. (placeholder)
#include "replace.h"
void batchreplace(session&) {}
std::u16string replaceall(std::u16string_view text, std::u16string_view, std::u16string_view) { return std::u16string(text); }
