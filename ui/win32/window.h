// The main window on Win32: every control of the upper band made with CreateWindowExW, the
// splitter, the plan editor, the window callback with relayout, and the event queue.
#pragma once

#include <windows.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dispatch.h"
#include "layout.h"
#include "plan-watch.h"
#include "session.h"
#include "splitter.h"
#include "win32-host.h"
#include "window-table.h"

class finddialog;

// The window class and styles of each kind of control, as both the window and the find dialog make it.
struct madeas {
    DWORD exstyle;
    const wchar_t* cls;
    DWORD style;
};
madeas madeof(controlkind kind);

class mainwindow : public pathinput, private layoutdoor {
public:
    // Registers the window classes (Scintilla's too) once per process.
    static void registerclasses(HINSTANCE instance);

    // Builds the window hidden, with a client area of 800 x 600 centred on the primary screen, all
    // its controls, the configured plan editor and the drop targets, and hands the controls to the
    // host.
    mainwindow(session& s, win32host& ui, HINSTANCE instance);
    ~mainwindow();
    mainwindow(const mainwindow&) = delete;
    mainwindow& operator=(const mainwindow&) = delete;

    // Places the controls from the client size and the splitter position.
    void relayout();
    // Lays the window out at another scale: every control, font and margin at the table's figures
    // times dpi / 96, the window itself at the given outer rectangle when one is given (the one
    // Windows suggests when the window moves to a screen of another scale).
    void rescale(int newdpi, const RECT* outer = nullptr);
    // The scale the window is laid out at (96 at 100 %).
    int dpi() override { return scale; }
    // Installs the window callback: from now on the minimum size holds and every WM_SIZE of the
    // window or a pane runs relayout.
    void hook();

    // Waits for the next event of the queue, taking the window system's messages meanwhile; the
    // end of the message loop (WM_QUIT) counts as a close event.
    uievent nextevent();
    // Takes the messages already waiting and hands the events they made to dispatchevent, one at a
    // time; false once a close event was among them.
    bool settle();
    // Hands one event to dispatchevent; the progress window of a long command goes afterwards.
    void run(const uievent& e);
    std::deque<uievent> queue;

    win32host& ui;
    HWND handle = nullptr;
    HWND tips = nullptr;  // the tooltips of the prompt label, the path box and the pattern edits

    // The controls of the band, made from the table (window-table.h) and reached by its names.
    HWND at(element e) const { return controls[indexof(e)]; }
    // The panes of the band, which the splitter divides.
    HWND left = nullptr;
    HWND right = nullptr;
    std::unique_ptr<splitter> split;
    HWND editor = nullptr;
    std::unique_ptr<finddialog> finder;
    // The live check of the plan, whose steps run on a timer of the window between events.
    planwatch watcher;

private:
    static LRESULT CALLBACK windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK paneproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // The window callback: WM_GETMINMAXINFO and WM_SIZE of the window and both panes. It never
    // consumes a message.
    void callback(UINT message, LPARAM lparam);
    LRESULT command(WPARAM wparam, LPARAM lparam);
    // The row of the band's control with this handle; none for any other window.
    const bandrow* rowof(HWND control) const;
    origin originof(HWND control) const;
    // A key of the window's table pressed in the window: its event is queued and the key goes no
    // further.
    bool keyed(const MSG& msg);
    // What the window takes of a message before the control it is for: its keys, select-all in
    // the edits, and Tab between the controls of both panes and the plan editor.
    bool intercepted(MSG& msg);
    // The system menu's items of the window's keys, one every 16 from here (below 0xF000, where
    // the system's own commands are, and with the low four bits clear).
    static constexpr UINT keymenu = 0x0220;

    // Makes the band's control of this row in its pane at the window's scale.
    HWND make(const bandrow& r);
    HWND makepane(const panespan& span);
    // Hands the drops on the row's control and its value (to the host) on.
    void wire(const bandrow& r);
    void addkeymenu();
    void watchplan();
    // The check's timer: it runs the check's next step, never inside a command.
    void checkstep();
    static constexpr UINT_PTR checktimer = 0x51;
    bool running = false;
    int px(int n) const { return scaled(n, scale); }
    // The message font at the window's scale, handed to every control.
    void makefont();
    HFONT fontof(const bandrow& r) const;
    void addtip(HWND control, const wchar_t* text);

    int clientwidth() override;
    int clientheight() override;
    void sizesplitter(int width, int height) override;
    int splitposition() override;
    spot where(piece p) override;
    void place(piece p, const spot& s) override;
    void labelmargin(int width) override;
    HWND handleof(piece p) const;

    HINSTANCE instance;
    int scale = basedpi;
    // The band's controls by row of the table, whose places they take again at another scale.
    std::array<HWND, bandcount> controls{};
    HFONT font = nullptr;
    bool ownfont = false;
    // The font of a label whose text the message font has no glyphs for (the arrow); null: font.
    HFONT symbolfont = nullptr;
    bool hooked = false;
    bool built = false;
    std::function<void(std::vector<std::u16string>)> editordrop;
    // What a drop on each drop target of the band does, by row.
    std::array<std::function<void(std::vector<std::u16string>)>, bandcount> drops;
    std::function<void()> rightclick;
};
