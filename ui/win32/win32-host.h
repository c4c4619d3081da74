// The host of the core over real Win32 controls: check boxes, edits, message boxes and the plan
// editor.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "host.h"
#include "progress-window.h"

class win32host : public host {
public:
    win32host();

    bool ticked(control box) override;
    std::u16string text(control edit) override;
    void notice(std::u16string_view text) override;
    bool question(std::u16string_view title, std::u16string_view text) override;
    std::intptr_t send(unsigned int message, std::uintptr_t wparam, std::intptr_t lparam) override;
    bool progress(stage step, std::size_t done, std::size_t all) override;
    void editing(bool begins) override;
    // Called once a command has returned: the progress window goes.
    void endprogress();

    // Filled in by the main window once its controls exist.
    void bind(control c, HWND window);
    void bindeditor(HWND editor);
    HWND owner = nullptr;  // the main window, owner of the message boxes

    // The modal boxes; tests put scripted answers in their place.
    std::function<void(std::u16string_view text)> noticebox;
    std::function<bool(std::u16string_view title, std::u16string_view text)> questionbox;
    // The progress of long commands; tests put their own reports in its place.
    std::function<bool(stage step, std::size_t done, std::size_t all)> progressbox;
    progresswindow view;

private:
    static constexpr std::size_t controls = static_cast<std::size_t>(control::skippattern) + 1;
    std::array<HWND, controls> windows{};
    HWND editor = nullptr;
    // Scintilla's direct entry: the core sends a message per plan line, a million at a time.
    using directfn = std::intptr_t (*)(std::intptr_t, unsigned int, std::uintptr_t, std::intptr_t);
    directfn direct = nullptr;
    std::intptr_t directself = 0;
    int runs = 0;         // the runs of changes begun and not ended
    bool held = false;    // the editor's drawing is held while they last
};

// The text of a window, whole.
std::u16string windowtext(HWND window);
