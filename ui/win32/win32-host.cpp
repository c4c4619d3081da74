// The Win32 host: the core's check boxes, edits, boxes and editor messages on the real controls.
#include "win32-host.h"

#include <Scintilla.h>

namespace {
std::size_t slot(control c) { return static_cast<std::size_t>(c); }

// MessageBoxW wants NUL-terminated texts.
std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
}  // namespace

std::u16string windowtext(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, buffer.data(), length + 1);
    buffer.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return std::u16string(buffer.begin(), buffer.end());
}

win32host::win32host() {
    // Owned by the main window, no icon: the window cannot be used while a box is open.
    noticebox = [this](std::u16string_view text) { MessageBoxW(owner, wide(text).c_str(), L"提示", MB_OK); };
    questionbox = [this](std::u16string_view title, std::u16string_view text) {
        return MessageBoxW(owner, wide(text).c_str(), wide(title).c_str(), MB_YESNO) == IDYES;
    };
    progressbox = [this](stage step, std::size_t done, std::size_t all) { return view.report(owner, step, done, all); };
}

void win32host::bind(control c, HWND window) { windows[slot(c)] = window; }

void win32host::bindeditor(HWND window) {
    editor = window;
    direct = reinterpret_cast<directfn>(SendMessageW(window, SCI_GETDIRECTFUNCTION, 0, 0));
    directself = SendMessageW(window, SCI_GETDIRECTPOINTER, 0, 0);
}

bool win32host::ticked(control box) {
    const HWND w = windows[slot(box)];
    return w && SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::u16string win32host::text(control edit) {
    const HWND w = windows[slot(edit)];
    return w ? windowtext(w) : std::u16string();
}

// A box that comes during a command (the summary of a batch rename) comes alone, owned by an
// enabled main window: the progress window has done its work by then.
void win32host::notice(std::u16string_view text) {
    view.end();
    if (noticebox) noticebox(text);
}

bool win32host::question(std::u16string_view title, std::u16string_view text) {
    view.end();
    return questionbox && questionbox(title, text);
}

bool win32host::progress(stage step, std::size_t done, std::size_t all) { return progressbox && progressbox(step, done, all); }

void win32host::endprogress() { view.end(); }

// Scintilla's Win32 port asks the system to redraw every line whose label changes, shown or not
// (each a system call, under Wine a round trip to its server), until the margin as a whole waits
// for its next paint. A change of how a marker looks makes the whole margin wait at once (marker 0,
// which the plan does not use, is defined again as it is), and an editor held from drawing gets no
// paint meanwhile: a million labels then cost no call to the system, and the editor is drawn once
// at the end. An editor that is not shown is left as it is.
void win32host::editing(bool begins) {
    if (begins ? runs++ > 0 : --runs > 0) return;
    if (begins) {
        held = editor && (GetWindowLongPtrW(editor, GWL_STYLE) & WS_VISIBLE) != 0;
        if (!held) return;
        SendMessageW(editor, WM_SETREDRAW, FALSE, 0);
        send(SCI_MARKERDEFINE, 0, send(SCI_MARKERSYMBOLDEFINED, 0, 0));
    } else if (held) {
        held = false;
        SendMessageW(editor, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(editor, nullptr, FALSE);
    }
}

std::intptr_t win32host::send(unsigned int message, std::uintptr_t wparam, std::intptr_t lparam) {
    if (direct) return direct(directself, message, wparam, lparam);
    return editor ? SendMessageW(editor, message, wparam, lparam) : 0;
}
