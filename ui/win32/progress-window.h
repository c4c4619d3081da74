// The progress of a long command on Win32: a window owned by the main window with the stage, the
// counts, a bar and Stop, shown only when the work lasts longer than about half a second.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "host.h"

class progresswindow {
public:
    // Registers the window class once per process.
    static void registerclass(HINSTANCE instance);

    // The answer to one report of the core: true once the user has asked to stop. The first report
    // starts the clock; the window comes once half a second has passed and repaints a few times a
    // second, taking the window system's messages meanwhile (the main window is disabled while it
    // shows, so no second command starts inside the first).
    bool report(HWND owner, stage step, std::size_t done, std::size_t all);
    // Closes the window and gives the main window back its input, for the next command.
    void end();
    ~progresswindow() { end(); }

    static constexpr std::uint64_t delay = 500;   // milliseconds before the window shows
    static constexpr std::uint64_t repaint = 50;  // milliseconds between two repaints

    HWND handle = nullptr;
    HWND what = nullptr;
    HWND counts = nullptr;
    HWND bar = nullptr;
    HWND stopbutton = nullptr;
    bool stopped() const { return stop; }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void create(HWND owner);
    void show(stage step, std::size_t done, std::size_t all);
    // Places the controls and makes the font at the scale.
    void rescale(int dpi);
    void askstop();

    HWND disabled = nullptr;  // the owner while its input is held back
    HFONT font = nullptr;
    bool started = false;
    bool stop = false;
    bool stoppable = true;
    bool marquee = false;
    std::uint64_t since = 0;
    std::uint64_t painted = 0;
};
