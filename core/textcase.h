// Letter case of the selection: title case of each word, over every selection range of the editor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// One message to a Scintilla editor: the plan editor's own, or the core's host.
using sender = std::function<std::intptr_t(unsigned int message, std::uintptr_t wparam, std::intptr_t lparam)>;

// The text with the first character of each word in upper case and the rest in lower case. Words
// are parted by spaces and punctuation; an apostrophe stays inside its word (it's, l'été).
std::u16string titlecased(std::u16string_view text);

// Every selection range of the editor (one, a column, or several) in title case, as one undo step;
// the selections stay over what they held.
void titlecase(const sender& send);
