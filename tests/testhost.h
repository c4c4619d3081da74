// A host for tests: scripted check boxes, edits and answers, recorded messages, and a real
// Scintilla editor (offscreen) as the plan editor.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ScintillaEditBase.h>
#include <Scintilla.h>

#include "host.h"

class testhost : public host {
public:
    testhost() : editor(std::make_unique<ScintillaEditBase>()) {
        editor->send(SCI_SETCODEPAGE, SC_CP_UTF8);
        // The window starts with both "显示全路径" boxes ticked.
        boxes[control::labelfullpath] = true;
        boxes[control::planfullpath] = true;
    }

    bool ticked(control box) override { return boxes[box]; }
    std::u16string text(control edit) override { return edits[edit]; }
    void notice(std::u16string_view text) override { notices.emplace_back(text); }
    bool question(std::u16string_view title, std::u16string_view text) override {
        questions.emplace_back(std::u16string(title) + u"|" + std::u16string(text));
        if (answers.empty()) return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    std::intptr_t send(unsigned int message, std::uintptr_t wparam, std::intptr_t lparam) override {
        return editor->send(message, wparam, lparam);
    }
    // Every report is kept; the answer is stop once the chosen stage reaches the chosen item.
    bool progress(stage step, std::size_t done, std::size_t all) override {
        reports.push_back({step, done, all});
        return step == stopstage && done >= stopat;
    }

    // The editor's whole text as UTF-8 bytes.
    std::string editortext() {
        const auto length = editor->send(SCI_GETLENGTH);
        std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
        editor->send(SCI_GETTEXT, buffer.size(), reinterpret_cast<std::intptr_t>(buffer.data()));
        buffer.resize(static_cast<std::size_t>(length));
        return buffer;
    }
    void seteditortext(const std::string& utf8) {
        editor->send(SCI_SETTEXT, 0, reinterpret_cast<std::intptr_t>(utf8.c_str()));
    }
    // The margin label of a line as UTF-8 bytes.
    std::string label(int line) {
        const auto length = editor->send(SCI_MARGINGETTEXT, static_cast<std::uintptr_t>(line), 0);
        std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
        editor->send(SCI_MARGINGETTEXT, static_cast<std::uintptr_t>(line), reinterpret_cast<std::intptr_t>(buffer.data()));
        buffer.resize(static_cast<std::size_t>(length));
        return buffer;
    }
    int labelstyle(int line) { return static_cast<int>(editor->send(SCI_MARGINGETSTYLE, static_cast<std::uintptr_t>(line))); }
    int lines() { return static_cast<int>(editor->send(SCI_GETLINECOUNT)); }

    std::map<control, bool> boxes;
    std::map<control, std::u16string> edits;
    std::vector<std::u16string> notices;
    std::vector<std::u16string> questions;  // "title|text"
    std::deque<bool> answers;               // Yes (true) or No for the next questions; No when empty
    struct report {
        stage step;
        std::size_t done, all;
    };
    std::vector<report> reports;
    stage stopstage = stage::collect;
    std::size_t stopat = SIZE_MAX;  // never, until a test chooses an item
    std::unique_ptr<ScintillaEditBase> editor;
};
