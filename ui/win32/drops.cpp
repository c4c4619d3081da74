// File drops: WM_DROPFILES taken from the shell's file-list drag, every other dragged data refused.
#include "drops.h"

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

namespace {
LRESULT CALLBACK dropper(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    if (message != WM_DROPFILES) return DefSubclassProc(window, message, wparam, lparam);
    const HDROP drop = reinterpret_cast<HDROP>(wparam);
    std::vector<std::u16string> files = droppedfiles(drop);
    DragFinish(drop);
    auto* handler = reinterpret_cast<std::function<void(std::vector<std::u16string>)>*>(data);
    if (handler && *handler) (*handler)(std::move(files));
    return 0;
}
}  // namespace

std::vector<std::u16string> droppedfiles(HDROP drop) {
    std::vector<std::u16string> list;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::wstring path;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        path.assign(static_cast<std::size_t>(length) + 1, L'\0');
        const UINT got = DragQueryFileW(drop, i, path.data(), length + 1);
        list.emplace_back(path.begin(), path.begin() + got);
    }
    return list;
}

void takedrops(HWND target, std::function<void(std::vector<std::u16string>)>* ondrop) {
    // Scintilla registers an OLE drop target that inserts dropped text; the shell's file-list drop
    // (WM_DROPFILES) takes its place, and it refuses text by itself.
    RevokeDragDrop(target);
    SetWindowSubclass(target, dropper, 2, reinterpret_cast<DWORD_PTR>(ondrop));
    DragAcceptFiles(target, TRUE);
}
