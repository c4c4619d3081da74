// What the Win32 tests share: a scratch folder tree, and the program's window in a process of its
// own, found and read from the test's process.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

inline std::u16string u16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

// A folder tree under the temporary folder, removed again (with whatever a test left in it).
struct scratch {
    std::wstring root;
    scratch() {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        root = std::wstring(temp) + L"quillory-window-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
        CreateDirectoryW(root.c_str(), nullptr);
    }
    ~scratch() { remove(root); }
    static void remove(const std::wstring& path) {
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring full = path + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) remove(full);
                else DeleteFileW(full.c_str());
            } while (FindNextFileW(h, &found));
            FindClose(h);
        }
        RemoveDirectoryW(path.c_str());
    }
    std::wstring file(const std::wstring& name) {
        const std::wstring full = root + L"\\" + name;
        HANDLE h = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        CloseHandle(h);
        return full;
    }
    std::wstring folder(const std::wstring& name) {
        const std::wstring full = root + L"\\" + name;
        CreateDirectoryW(full.c_str(), nullptr);
        return full;
    }
    bool exists(const std::wstring& name) { return GetFileAttributesW((root + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES; }
};

inline std::wstring classof(HWND c) {
    wchar_t name[64] = {};
    GetClassNameW(c, name, 64);
    return name;
}

// The program's own window in another process, found by its class.
struct found {
    DWORD pid;
    HWND window = nullptr;
};

inline BOOL CALLBACK findwindow(HWND window, LPARAM data) {
    auto* f = reinterpret_cast<found*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == f->pid && classof(window) == L"QuilloryWindow") {
        f->window = window;
        return FALSE;
    }
    return TRUE;
}

// The text of a window in another process; WM_GETTEXT is carried across by the system.
inline std::u16string textof(HWND window) {
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    return u16(text);
}

// A file the build made, named as Windows sees the Linux file (drive Z: is "/").
inline std::wstring builtpath(const char* built) {
    std::wstring path = L"Z:";
    for (const char c : std::string(built)) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}
inline std::wstring programpath() { return builtpath(QUILLORY_EXE); }
