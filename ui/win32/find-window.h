// The find, replace and numbering dialog on Win32: a modeless top-level window owned by the main
// window, its controls made from the dialog's table (dialog-table.h) with CreateWindowExW.
#pragma once

#include <windows.h>

#include <array>
#include <functional>

#include "dialog-table.h"
#include "find-dialog.h"

class finddialog : public dialogdoor {
public:
    static void registerclass(HINSTANCE instance);

    // Made hidden at the owner's scale and font; raise hands its presses to the window's queue.
    finddialog(HWND owner, HINSTANCE instance, int dpi, HFONT font, std::function<void(const uievent&)> raise);
    ~finddialog() override;
    finddialog(const finddialog&) = delete;
    finddialog& operator=(const finddialog&) = delete;

    // Its controls and places at another scale, with the owner's new font.
    void rescale(int dpi, HFONT font);
    // Tab, Enter, Esc and the access keys among its controls, while it is shown; true when taken.
    bool takes(MSG& msg);

    HWND at(field f) const { return controls[indexof(f)]; }
    HWND handle = nullptr;

    std::u16string text(field f) override;
    bool checked(field f) override;
    void say(field f, const std::u16string& text) override;
    void present(field focus, field enter) override;
    bool shown() override;
    void dismiss() override;

private:
    static LRESULT CALLBACK windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT command(WPARAM wparam, LPARAM lparam);
    void place();

    HWND owner;
    int scale;
    field enter = field::findnext;  // the button Enter presses
    HWND lastfocus = nullptr;       // the control with the focus when the dialog was left
    std::array<HWND, dialogcount> controls{};
    std::function<void(const uievent&)> raise;
};
