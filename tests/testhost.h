// A host for tests: scripted check boxes, edits and answers, recorded messages, and the plan
// editor: a real Scintilla editor, the Qt port (offscreen) where the Qt window is built, the Win32
// port in a hidden window on Windows; elsewhere a stand-in that holds the bytes and the margin
// labels and answers the messages the core sends as Scintilla does.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Scintilla.h>

#include "collect.h"
#include "host.h"
#include "plan.h"

#ifdef QUILLORY_QT
#include <ScintillaEditBase.h>
using planwidget = ScintillaEditBase;
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdexcept>

// The Win32 port's editor, as the Windows program makes it, in a window that is never shown;
// messages go through the direct function, as the program's host sends them.
class planwidget {
public:
    planwidget() {
        static const bool registered = Scintilla_RegisterClasses(GetModuleHandleW(nullptr)) != 0;
        window = registered ? CreateWindowExW(0, L"Scintilla", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                              GetModuleHandleW(nullptr), nullptr)
                            : nullptr;
        if (!window) throw std::runtime_error("the Scintilla window could not be made (is there an X display for Wine?)");
        direct = reinterpret_cast<SciFnDirect>(SendMessageW(window, SCI_GETDIRECTFUNCTION, 0, 0));
        self = SendMessageW(window, SCI_GETDIRECTPOINTER, 0, 0);
    }
    ~planwidget() {
        // What the editor posted to itself (nobody runs a message loop here) goes with it.
        MSG message;
        while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
        }
        DestroyWindow(window);
    }
    planwidget(const planwidget&) = delete;
    planwidget& operator=(const planwidget&) = delete;
    std::intptr_t send(unsigned int message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0) {
        return direct(self, message, wparam, lparam);
    }

private:
    HWND window = nullptr;
    SciFnDirect direct = nullptr;
    sptr_t self = 0;
};
#else
#include "fakeeditor.h"

class planwidget {
public:
    std::intptr_t send(unsigned int message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0) {
        switch (message) {
        case SCI_SETTEXT:
            labels.clear();
            styles.clear();
            bytes.send(message, wparam, lparam);
            textstyles.assign(bytes.bytes.size(), 0);
            return 0;
        case SCI_STARTSTYLING:
            styleat = wparam;
            return 0;
        case SCI_SETSTYLING:
            for (std::uintptr_t i = 0; i < wparam && styleat < textstyles.size(); ++i) textstyles[styleat++] = static_cast<char>(lparam);
            return 0;
        case SCI_GETSTYLEAT:
            return wparam < textstyles.size() ? textstyles[wparam] : 0;
        case SCI_SETMARGINSENSITIVEN:
            sensitive[wparam] = lparam;
            return 0;
        case SCI_GETMARGINSENSITIVEN:
            return sensitive[wparam];
        case SCI_GETLINECOUNT: {
            std::intptr_t lines = 1;
            while (bytes.send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(lines), 0) >= 0) ++lines;
            return lines;
        }
        case SCI_MARGINSETTEXT:
            labels[wparam] = lparam ? reinterpret_cast<const char*>(lparam) : "";
            return 0;
        case SCI_MARGINGETTEXT: {
            const std::string& text = labels[wparam];
            if (lparam) std::memcpy(reinterpret_cast<char*>(lparam), text.data(), text.size());
            return static_cast<std::intptr_t>(text.size());
        }
        case SCI_MARGINSETSTYLE:
            styles[wparam] = static_cast<int>(lparam);
            return 0;
        case SCI_MARGINGETSTYLE:
            return styles[wparam];
        case SCI_MARGINSETSTYLEOFFSET:
            styleoffset = static_cast<int>(wparam);
            return 0;
        case SCI_MARGINGETSTYLEOFFSET:
            return styleoffset;
        default:
            return bytes.send(message, wparam, lparam);
        }
    }

private:
    fakeeditor bytes;
    std::map<std::uintptr_t, std::string> labels;
    std::map<std::uintptr_t, int> styles;
    int styleoffset = 0;
    std::map<std::uintptr_t, std::intptr_t> sensitive;
    std::string textstyles;
    std::size_t styleat = 0;
};
#endif

class testhost : public host {
public:
    testhost() : editor(std::make_unique<planwidget>()) {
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
    // The style a line's label is drawn in: its own, past the margin's offset.
    int labelstyle(int line) {
        return static_cast<int>(editor->send(SCI_MARGINGETSTYLE, static_cast<std::uintptr_t>(line)) + editor->send(SCI_MARGINGETSTYLEOFFSET));
    }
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
    std::unique_ptr<planwidget> editor;
};

// The files of a folder collected (with everything inside), each planned to its own name with the
// suffix; false when the folder could not be read.
inline bool planfilesrenamed(session& s, const std::u16string& folder, std::u16string_view suffix) {
    if (!collectitems(s, folder)) return false;
    s.showlist.keepif([](const fileinfo& f) { return f.type == 1; });
    std::u16string plan;
    for (std::size_t i = 0; i < s.showlist.size(); ++i)
        plan += (i ? u"\n" : u"") + std::u16string(s.showlist[i].filename()) + std::u16string(suffix);
    writeplan(s, plan);
    return true;
}
