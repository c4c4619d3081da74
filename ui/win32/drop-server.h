// The program as the shell's drop target: a COM class of the program's own process, which COM starts
// ("quillory.exe -Embedding") for "Send to" and the shell hands the selection as a data object, so
// that any number of items reaches one window, past the command line's limit.
#pragma once

#include <windows.h>

#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

#include "com-object.h"

// The class the shell asks for. The installer registers it for the current user under
// Software\Classes\CLSID with the program as its local server.
// {A18C3B76-502B-4CDF-B95F-7859B6912F04}
inline constexpr CLSID dropclass = {0xa18c3b76, 0x502b, 0x4cdf, {0xb9, 0x5f, 0x78, 0x59, 0xb6, 0x91, 0x2f, 0x04}};
// The "Send to" entry's own drop handler (quillory-sendto.dll), which the shell loads for the entry's
// file and which hands each drop on to dropclass.
// {F0593E14-B424-4C7B-BC10-FE2287CB1127}
inline constexpr CLSID sendtoclass = {0xf0593e14, 0xb424, 0x4c7b, {0xbc, 0x10, 0xfe, 0x22, 0x87, 0xcb, 0x11, 0x27}};

// Whether COM started the program to serve the class: "-Embedding" or "/Embedding" among the
// arguments (COM's word, any letter case).
bool embedded(const std::vector<std::u16string>& args);

// The paths of a data object's file list (CF_HDROP), in its order; none when it has no file list.
std::vector<std::u16string> droppedpaths(IDataObject* data);

// Whether a data object offers a file list (CF_HDROP in global memory).
inline bool hasfilelist(IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return data && data->QueryGetData(&format) == S_OK;
}

// A drop target that takes file lists only, and as a copy: nothing happens to the items themselves.
// What the drop does is the class's own (Drop).
template <class... more>
class filelisttarget : public comobject<IDropTarget, more...> {
public:
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        takes = hasfilelist(data);
        return DragOver(0, POINTL{}, effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        if (effect) *effect = takes ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }

private:
    bool takes = false;
};

// Serves the class while it lives: each drop the shell makes on an object of it calls ondrop with
// the paths, from the thread's message loop (the shell's call returns at once, the work waits for
// the loop). Registered for one use: a second "Send to" starts a window of its own, as a second
// start of the program does.
class dropserver {
public:
    explicit dropserver(std::function<void(std::vector<std::u16string>)> ondrop);
    ~dropserver();
    dropserver(const dropserver&) = delete;
    dropserver& operator=(const dropserver&) = delete;
    // Whether COM took the class (false: the program then waits for nothing from the shell).
    bool serving() const { return cookie != 0; }

private:
    IClassFactory* classobject = nullptr;
    DWORD cookie = 0;
};
