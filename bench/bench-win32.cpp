// The Windows benchmark: collection, the plan written into the program's Win32 editor, and a batch
// of renames through the real layer, each beside a bare loop of the system's own calls (or of
// Scintilla's messages) over the same tree, measured in the same run.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <string>
#include <vector>

#include <Scintilla.h>

#include "apply.h"
#include "collect.h"
#include "plan-editor.h"
#include "plan.h"
#include "platform.h"
#include "session.h"
#include "started.h"
#include "testhost.h"
#include "win32-host.h"
#include "win32.h"
#include "window.h"

namespace {

// Seconds on a steady clock, so a change of the system's time during a run does no harm. The
// starting point is arbitrary: only the difference of two readings means anything.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Sorts its own copy, so the caller's runs keep their order. With an even count the upper of the
// two middle values is taken: four runs give v[2]. No runs give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Goes to false with the first row over its target and is not set back, so one slow row is enough
// to make wmain return 3.
bool allwithin = true;

void report(const std::string& name, const std::string& reference, double ours, double ref, double target) {
    // A reference too short to measure gives the ratio 0, which counts as within the target,
    // instead of a division by zero.
    const double ratio = ref > 0 ? ours / ref : 0;
    char line[512];
    std::snprintf(line, sizeof line, "%-44s %9.3f s | %-40s %9.3f s | ratio %6.2f (target <= %.2f) %s", name.c_str(), ours,
                  reference.c_str(), ref, ratio, target, ratio <= target ? "ok" : "OVER");
    std::cout << line << std::endl;
    allwithin = allwithin && ratio <= target;
}

// Ends the whole program with exit code 1. std::exit does not come back to wmain, so the scratch
// folder stays on the disk after a failure.
void check(bool ok, const std::string& what) {
    if (!ok) {
        std::cerr << "bench: " << what << " failed (error " << GetLastError() << ")" << std::endl;
        std::exit(1);
    }
}

void touch(const std::wstring& path) {
    // CREATE_NEW refuses a name that is there already, so two equal names in one folder end the
    // run instead of leaving one file fewer than was counted.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(h != INVALID_HANDLE_VALUE, "making a file");
    CloseHandle(h);
}

void wipe(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) wipe(path + L"\\" + name);
            else DeleteFileW((path + L"\\" + name).c_str());
        } while (FindNextFileW(h, &data));
        FindClose(h);
    }
    // The moves hold the folder they renamed in open for a moment after the last one (a tenth of a
    // second): a folder wiped right after a batch is removed once they let it go.
    for (int tries = 0; !RemoveDirectoryW(path.c_str()) && GetLastError() == ERROR_SHARING_VIOLATION && tries < 40; ++tries) Sleep(25);
}

// Names mix ASCII, Chinese, spaces and several dots, as real folders do.
std::wstring nameof(std::size_t i) {
    // The remainder picks the pattern and the number makes the name unique: 6 gives "Report
    // 0000006 final.draft.doc", as 6 % 4 is 2.
    wchar_t buffer[96];
    switch (i % 4) {
    case 0: std::swprintf(buffer, 96, L"photo_%07zu.jpg", i); break;
    case 1: std::swprintf(buffer, 96, L"\u6587\u4ef6 %07zu.part.v2.txt", i); break;
    case 2: std::swprintf(buffer, 96, L"Report %07zu final.draft.doc", i); break;
    default: std::swprintf(buffer, 96, L"\u6570\u636e.%07zu.tar.gz", i); break;
    }
    return buffer;
}

// folders x files: every file in one of the folders (folders == 0: all in the root itself).
void grid(const std::wstring& root, std::size_t folders, std::size_t files) {
    wipe(root);
    check(CreateDirectoryW(root.c_str(), nullptr), "making the tree's root");
    // Runs on across the folders, so no name comes twice in the whole tree.
    std::size_t k = 0;
    for (std::size_t d = 0; d < std::max<std::size_t>(folders, 1); ++d) {
        std::wstring dir = root;
        if (folders) {
            wchar_t folder[64];
            std::swprintf(folder, 64, L"\\\u76ee\u5f55 %04zu.d", d);
            dir += folder;
            check(CreateDirectoryW(dir.c_str(), nullptr), "making a folder");
        }
        // The division drops the remainder: 200500 files in 200 folders make 1002 in each, 200400
        // in all. The checks on whole trees therefore compare with what a walk counted, not with
        // the number asked for.
        for (std::size_t f = 0; f < files / std::max<std::size_t>(folders, 1); ++f) touch(dir + L"\\" + nameof(k++));
    }
}

// What a program that only lists would do: FindFirstFileW over every folder, breadth-first.
double barewalk(const std::wstring& root, std::size_t& count) {
    const double t = now();
    count = 0;
    std::deque<std::wstring> queue{root};
    WIN32_FIND_DATAW data;
    while (!queue.empty()) {
        // Moved out before pop_front, which destroys the element. The one find buffer can serve
        // all folders because a subfolder is queued, not entered, while its parent is being
        // listed.
        const std::wstring folder = std::move(queue.front());
        queue.pop_front();
        const HANDLE h = FindFirstFileW((folder + L"\\*.*").c_str(), &data);
        if (h == INVALID_HANDLE_VALUE) continue;
        do {
            const wchar_t* n = data.cFileName;
            if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
            ++count;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) queue.push_back(folder + L"\\" + n);
        } while (FindNextFileW(h, &data));
        FindClose(h);
    }
    return now() - t;
}

// Copies unit by unit. This is enough on Windows, where wchar_t is a UTF-16 unit like char16_t, so
// surrogate pairs come through unchanged.
std::u16string text(const std::wstring& w) { return std::u16string(w.begin(), w.end()); }

// The layer's part of collection alone: readfolder over every folder, breadth-first, the records
// left out; told beside the row, so that what the listing costs and what building the records
// costs can be told apart.
double layerwalk(const std::wstring& root, std::size_t& count) {
    const double t = now();
    count = 0;
    std::deque<std::u16string> queue{text(root)};
    std::vector<plat::direntry> entries;
    plat::folderid id;
    while (!queue.empty()) {
        const std::u16string folder = std::move(queue.front());
        queue.pop_front();
        if (!plat::readfolder(folder, entries, id)) continue;
        for (const plat::direntry& e : entries) {
            ++count;
            if (e.folder) queue.push_back(folder + u"\\" + e.name);
        }
    }
    return now() - t;
}

double collect(testhost& h, session& s, const std::wstring& root) {
    // The box has to be ticked before the clock starts, since the walks it is compared with go
    // through all the folders.
    h.boxes[control::subfolders] = true;
    const double t = now();
    collectitems(s, text(root));
    return now() - t;
}

// Every file of a flat folder renamed by a plan: "new " before each name.
double applyrenames(const std::wstring& folder, std::size_t n) {
    grid(folder, 0, n);
    testhost h;
    session s{h};
    h.boxes[control::subfolders] = true;
    collectitems(s, text(folder));
    // Drops the folder itself, which is collected too, and keeps the files directly in it, so that
    // exactly n lines are left.
    s.showlist.keepif([](const fileinfo& f) { return f.zindex == 1; });
    std::u16string plan;
    for (std::size_t i = 0; i < s.showlist.size(); ++i) {
        // Newlines stand between the lines only, with none after the last, so that line i of the
        // plan belongs to item i of showlist.
        if (i) plan += u'\n';
        plan += u"new " + std::u16string(s.showlist[i].filename());
    }
    writeplan(s, plan);
    const double t = now();
    applyplan(s);
    const double elapsed = now() - t;
    std::size_t renamed = 0;
    for (std::size_t i = 0; i < s.showlist.size(); ++i) renamed += s.showlist[i].renamed == 1;
    // A fast time counts for nothing if some files kept their old names, so each of the n must be
    // marked as renamed.
    check(renamed == n, "applyplan renamed " + std::to_string(renamed) + " of " + std::to_string(n) + ":");
    return elapsed;
}

// The same renames as a bare MoveFileW loop, names listed beforehand.
double barerenames(const std::wstring& folder, std::size_t n) {
    grid(folder, 0, n);
    // The names are gathered first because renaming during the search could bring the new names up
    // in the same listing.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW((folder + L"\\*.*").c_str(), &data);
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    const double t = now();
    for (const std::wstring& name : names)
        check(MoveFileW((folder + L"\\" + name).c_str(), (folder + L"\\new " + name).c_str()), "MoveFileW");
    return now() - t;
}

// The plan editor as the program makes it and drives it: the Win32 port configured by the window's
// own code, shown on the screen, written through the program's host.
struct shown {
    HWND frame = nullptr, window = nullptr;
    win32host ui;
    shown() {
        // A child of a shown window, as in the program.
        frame = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        window = CreateWindowExW(0, L"Scintilla", L"", WS_CHILD | WS_VISIBLE, 0, 0, 780, 560, frame, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        check(frame && window, "making the editor's window");
        planeditor::configure(window, 96);
        ui.bindeditor(window);
        settle();
    }
    ~shown() { DestroyWindow(frame); }
    // The window's messages until none is left, its paint among them, as the program's loop takes them.
    void settle() const {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        UpdateWindow(window);
    }
};

// The records' plan and labels written into the shown editor, until it has painted them.
double render(shown& e, session& s) {
    const double t = now();
    renderplan(s);
    e.settle();
    return now() - t;
}

// The same text and labels as bare messages, without notifications, the editor's drawing held off
// and its margin waiting for one paint from the start (see win32host::editing), so that the loop
// makes no call to the system per line: what Scintilla itself costs, until the editor has painted
// them.
double barerender(shown& e, const session& s) {
    std::string text;
    std::vector<std::string> labels(s.showlist.size());
    for (std::size_t i = 0; i < s.showlist.size(); ++i) {
        const fileinfo& f = s.showlist[i];
        if (i) text += '\n';
        text += plat::toutf8(f.filename());
        labels[i] = (f.type == 0 ? "[D]" : "[F]") + plat::toutf8(f.filename());
    }
    e.ui.send(SCI_SETTEXT, 0, reinterpret_cast<std::intptr_t>(""));
    e.settle();
    const double t = now();
    SendMessageW(e.window, WM_SETREDRAW, FALSE, 0);
    e.ui.send(SCI_MARKERDEFINE, 0, e.ui.send(SCI_MARKERSYMBOLDEFINED, 0, 0));
    const std::intptr_t events = e.ui.send(SCI_GETMODEVENTMASK, 0, 0);
    e.ui.send(SCI_SETMODEVENTMASK, 0, 0);
    e.ui.send(SCI_SETTEXT, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
    for (std::size_t i = 0; i < labels.size(); ++i) e.ui.send(SCI_MARGINSETTEXT, i, reinterpret_cast<std::intptr_t>(labels[i].c_str()));
    e.ui.send(SCI_SETMODEVENTMASK, static_cast<std::uintptr_t>(events), 0);
    SendMessageW(e.window, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(e.window, nullptr, FALSE);
    e.settle();
    return now() - t;
}

// The window's waiting messages, its paint among them, every one but the timers (the live check
// steps on the window's timer).
void untimed() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, WM_TIMER - 1, PM_REMOVE) || PeekMessageW(&m, nullptr, WM_TIMER + 1, 0xFFFF, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

struct windowtimes {
    double shown = 0;    // from the drop until the plan is shown
    double checked = 0;  // the live check that follows, until its marks and counts are drawn
};

// The folder through the program's own window, as a user takes it with "包括子文件夹" ticked: from the
// drop until the window shows the plan (the command has ended, its progress window came and went,
// the window has painted). The live check of the plan starts then, in steps between the window's
// events, while the user can already read, scroll and edit the plan: it is timed on its own, until
// it has nothing left to do.
// Under Wine without a window manager every top-level window that closes (the progress window) waits
// two seconds for one to answer: run the benchmark inside a Wine desktop
// (wine explorer /desktop=bench,1600x1200 quillory_bench.exe), where nothing waits.
windowtimes throughwindow(const std::wstring& folder) {
    startonce();
    win32host ui;
    session s(ui);
    ui.noticebox = [](std::u16string_view) {};
    ui.questionbox = [](std::u16string_view, std::u16string_view) { return false; };
    mainwindow w(s, ui, GetModuleHandleW(nullptr));
    w.relayout();
    w.hook();
    ShowWindow(w.handle, SW_SHOWNORMAL);
    w.settle();
    while (w.watcher.busy()) w.settle();
    SendMessageW(w.at(element::subfolders), BM_SETCHECK, BST_CHECKED, 0);
    windowtimes times;
    const double t = now();
    w.queue.push_back({eventkind::drop, origin::pathbox, {text(folder)}});
    while (!w.queue.empty()) {
        const uievent e = std::move(w.queue.front());
        w.queue.pop_front();
        w.run(e);
        untimed();
    }
    RedrawWindow(w.handle, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    times.shown = now() - t;
    check(s.showlist.size() > 1, "taking the folder through the window");
    const double c = now();
    do w.settle();
    while (w.watcher.busy());
    times.checked = now() - c;
    return times;
}

std::wstring tempfolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring t(buffer, n);
    // GetTempPathW ends its path with a backslash, which would be doubled by the one added below.
    if (!t.empty() && t.back() == L'\\') t.pop_back();
    return t + L"\\quillory-bench";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring scratch = tempfolder();
    std::size_t items = 200000, renames = 100000;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring a = argv[i];
        if (a == L"--items") items = std::wcstoul(argv[i + 1], nullptr, 10);
        else if (a == L"--renames") renames = std::wcstoul(argv[i + 1], nullptr, 10);
        else if (a == L"--runs") runs = std::max(1, int(std::wcstol(argv[i + 1], nullptr, 10)));
        else if (a == L"--scratch") scratch = argv[i + 1];
        else {
            std::cerr << "usage: quillory_bench [--items N] [--renames N] [--runs N] [--scratch FOLDER]" << std::endl;
            return 2;
        }
    }
    wipe(scratch);
    check(CreateDirectoryW(scratch.c_str(), nullptr), "making the scratch folder");

    const std::wstring big = scratch + L"\\grid";
    std::cout << "building " << items << " files in " << items / 1000 << " folders ..." << std::endl;
    grid(big, items / 1000, items);
    std::size_t listed = 0;
    barewalk(big, listed);  // warms the caches for both sides alike
    {
        testhost h;
        session s{h};
        std::vector<double> ours, ref, layer;
        std::size_t walked = 0;
        for (int r = 0; r < runs; ++r) {
            ours.push_back(collect(h, s, big));
            ref.push_back(barewalk(big, listed));
            layer.push_back(layerwalk(big, walked));
        }
        check(s.filelist.size() == listed + 1, "collecting every entry");
        check(walked == listed, "listing every entry");
        std::cout << "listing by " << plat::win::listingway() << "; the listings alone (readfolder walk) " << median(layer)
                  << " s, " << median(layer) / median(ref) << " x the FindFirstFileW walk" << std::endl;
        report("collectitems, subfolders, " + std::to_string(s.filelist.size()) + " entries", "FindFirstFileW walk",
               median(ours), median(ref), 1.5);

        // The same records written as the plan, with their labels, into the program's editor.
        shown e;
        session into{e.ui};
        into.showlist = std::move(s.showlist);
        std::vector<double> drawn, bare;
        for (int r = 0; r < runs; ++r) {
            bare.push_back(barerender(e, into));
            drawn.push_back(render(e, into));
        }
        report("renderplan into the shown Win32 editor, " + std::to_string(into.showlist.size()) + " lines",
               "SCI_SETTEXT + SCI_MARGINSETTEXT, drawing held", median(drawn), median(bare), 1.2);

        std::vector<double> window, checked;
        for (int r = 0; r < runs; ++r) {
            const windowtimes w = throughwindow(big);
            window.push_back(w.shown);
            checked.push_back(w.checked);
        }
        report("the folder dropped on the window, subfolders", "FindFirstFileW walk + the bare render", median(window),
               median(ref) + median(bare), 1.3);
        std::cout << "then the live check of the shown plan, in steps between the window's events: " << median(checked)
                  << " s" << std::endl;
    }
    wipe(big);

    const std::wstring flat = scratch + L"\\flat";
    std::vector<double> ours, ref;
    for (int r = 0; r < runs; ++r) {
        ours.push_back(applyrenames(flat, renames));
        ref.push_back(barerenames(flat, renames));
    }
    report("applyplan, " + std::to_string(renames) + " renames in one folder", "MoveFileW loop", median(ours), median(ref),
           1.2);
    wipe(scratch);
    return allwithin ? 0 : 3;
}
