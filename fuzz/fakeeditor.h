// A stand-in for the plan editor in the fuzz targets: it holds bytes and answers the few
// Scintilla messages the core sends, as Scintilla does.
#pragma once

#include <cstring>
#include <map>
#include <string>

#include <Scintilla.h>

#include "host.h"

class fakeeditor : public host {
public:
    bool ticked(control box) override { return boxes[box]; }
    std::u16string text(control edit) override { return edits[edit]; }
    void notice(std::u16string_view) override { ++notices; }
    bool question(std::u16string_view, std::u16string_view) override { return false; }
    std::intptr_t send(unsigned int message, std::uintptr_t wparam, std::intptr_t lparam) override {
        switch (message) {
        case SCI_SETTEXT:
            bytes.assign(reinterpret_cast<const char*>(lparam));
            return 0;
        case SCI_GETLENGTH:
            return static_cast<std::intptr_t>(bytes.size());
        case SCI_GETTEXT: {
            if (wparam == 0) return 0;
            const std::size_t n = std::min<std::size_t>(wparam - 1, bytes.size());
            std::memcpy(reinterpret_cast<char*>(lparam), bytes.data(), n);
            reinterpret_cast<char*>(lparam)[n] = '\0';
            return static_cast<std::intptr_t>(n);
        }
        default:
            return 0;
        }
    }

    std::string bytes;
    std::map<control, bool> boxes;
    std::map<control, std::u16string> edits;
    int notices = 0;
};
