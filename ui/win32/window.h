// The main window on Win32: every control of the upper band made with CreateWindowExW, the
// splitter, the plan editor, the window callback with relayout, and the event queue.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dispatch.h"
#include "layout.h"
#include "session.h"
#include "splitter.h"
#include "win32-host.h"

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

    // The controls, in the order they are made.
    HWND left, prompt, subfolders, paths, browse, includeon, includepattern, excludeon, excludepattern,
        filterfullpath, labelfullpath, filter, leftcolumn;
    HWND right, frame, replacelabel, findtext, arrow, replacetext, replace, deletelabel, deletepattern,
        confirmdelete, skiplabel, skippattern, confirmskip, planfullpath, note, reset, rename, rightcolumn;
    std::unique_ptr<splitter> split;
    HWND editor = nullptr;

private:
    static LRESULT CALLBACK windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK paneproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // The window callback: WM_GETMINMAXINFO and WM_SIZE of the window and both panes. It never
    // consumes a message.
    void callback(UINT message, LPARAM lparam);
    LRESULT command(WPARAM wparam, LPARAM lparam);
    origin originof(HWND control) const;
    // The undo key pressed in the window: its event is queued and the key goes no further.
    bool undokeyed(const MSG& msg);
    // The system menu's item "撤销上次批量重命名" (below 0xF000, low four bits clear).
    static constexpr UINT undomenu = 0x0220;

    // Makes a control at the table's place (pixels at 96 DPI), placed at the window's scale.
    HWND make(DWORD exstyle, const wchar_t* cls, const wchar_t* text, DWORD style, HWND parent, int x, int y, int width, int height);
    int px(int n) const { return scaled(n, scale); }
    // The message font at the window's scale, handed to every control.
    void makefont();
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
    // Each control with its place in the table, to be placed again at another scale.
    struct madecontrol {
        HWND handle;
        spot at;
    };
    std::vector<madecontrol> made;
    HFONT font = nullptr;
    bool ownfont = false;
    bool hooked = false;
    bool built = false;
    std::function<void(std::vector<std::u16string>)> editordrop, promptdrop, pathsdrop;
    std::function<void()> rightclick;
};
