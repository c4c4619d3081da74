// A stand-in for the plan editor in the fuzz targets: it holds bytes and answers the few
// Scintilla messages the core sends, as Scintilla does (lines end at CR LF, CR or LF).
#pragma once

#include <algorithm>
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
        case SCI_POSITIONFROMLINE: {
            // Scintilla answers -1 for a line beyond the last.
            std::size_t line = 0, at = 0;
            while (line < wparam) {
                const std::size_t end = lineend(at);
                if (end == bytes.size()) return -1;
                at = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
                ++line;
            }
            return static_cast<std::intptr_t>(at);
        }
        case SCI_GETLINEENDPOSITION: {
            const std::intptr_t start = send(SCI_POSITIONFROMLINE, wparam, 0);
            return start < 0 ? static_cast<std::intptr_t>(bytes.size()) : static_cast<std::intptr_t>(lineend(static_cast<std::size_t>(start)));
        }
        case SCI_SETTARGETRANGE:
            targetstart = std::min<std::size_t>(wparam, bytes.size());
            targetend = std::clamp<std::size_t>(static_cast<std::size_t>(lparam), targetstart, bytes.size());
            return 0;
        case SCI_REPLACETARGET: {
            const char* text = reinterpret_cast<const char*>(lparam);
            const std::size_t n = wparam == static_cast<std::uintptr_t>(-1) ? std::strlen(text) : wparam;
            bytes.replace(targetstart, targetend - targetstart, text, n);
            targetend = targetstart + n;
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

private:
    std::size_t lineend(std::size_t from) const {
        const std::size_t end = bytes.find_first_of("\r\n", from);
        return end == std::string::npos ? bytes.size() : end;
    }
    std::size_t targetstart = 0, targetend = 0;
};
