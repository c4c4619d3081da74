// The Qt plan editor's whole text as its bytes, for the tests that drive the Qt window.
#pragma once

#include <cstddef>
#include <string>

#include <Scintilla.h>

#include "plan-editor.h"

inline std::string editorbytes(planeditor& e) {
    const auto length = e.send(SCI_GETLENGTH);
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    e.send(SCI_GETTEXT, buffer.size(), reinterpret_cast<sptr_t>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}
