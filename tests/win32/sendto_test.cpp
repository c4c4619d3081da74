// "Send to" as Explorer carries it out: the selection's data object, made by the shell from the
// items, dropped on the entry's file, whose drop handler (quillory-sendto.dll, registered as the
// installer registers it) has COM start the program and hands it the data object; the program's
// window then shows every item, far more than a command line can hold.
#include <gtest/gtest.h>

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include <Scintilla.h>

#include "drop-server.h"
#include "platform.h"
#include "program.h"
#include "started.h"

namespace {
std::wstring guid(const CLSID& id) {
    wchar_t text[40] = {};
    StringFromGUID2(id, text, 40);
    return text;
}

// The installer's registration, pointing at the programs the build made, and taken away again after
// the test. The installer writes it under HKEY_CURRENT_USER\Software\Classes, which Windows merges
// into HKEY_CLASSES_ROOT; Wine reads the machine's classes only, so the test writes through
// HKEY_CLASSES_ROOT itself, where either system then finds the keys.
struct registered {
    std::vector<std::wstring> keys;
    void set(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
        RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(h);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    registered() {
        const std::wstring classes;
        set(classes + L"CLSID\\" + guid(dropclass) + L"\\LocalServer32", nullptr, L"\"" + programpath() + L"\"");
        set(classes + L"CLSID\\" + guid(sendtoclass) + L"\\InProcServer32", nullptr, builtpath(QUILLORY_SENDTO));
        set(classes + L"CLSID\\" + guid(sendtoclass) + L"\\InProcServer32", L"ThreadingModel", L"Apartment");
        set(classes + L".quillory-sendto", nullptr, L"Quillory.SendTo");
        set(classes + L"Quillory.SendTo\\shellex\\DropHandler", nullptr, guid(sendtoclass));
    }
    ~registered() {
        for (const std::wstring& key : keys) RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + guid(dropclass)).c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + guid(sendtoclass)).c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Quillory.SendTo");
    }
};

// A folder of the shell's namespace and its items, as Explorer holds a selection.
struct shellfolder {
    IShellFolder* folder = nullptr;
    std::vector<PITEMID_CHILD> items;
    explicit shellfolder(const std::wstring& path) {
        IShellFolder* desktop = nullptr;
        PIDLIST_RELATIVE pidl = nullptr;
        if (SHGetDesktopFolder(&desktop) != S_OK) return;
        if (desktop->ParseDisplayName(nullptr, nullptr, const_cast<wchar_t*>(path.c_str()), nullptr, &pidl, nullptr) == S_OK)
            desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
        CoTaskMemFree(pidl);
        desktop->Release();
    }
    ~shellfolder() {
        for (PITEMID_CHILD i : items) CoTaskMemFree(i);
        if (folder) folder->Release();
    }
    bool add(const std::wstring& name) {
        PIDLIST_RELATIVE pidl = nullptr;
        if (folder->ParseDisplayName(nullptr, nullptr, const_cast<wchar_t*>(name.c_str()), nullptr, &pidl, nullptr) != S_OK) return false;
        items.push_back(static_cast<PITEMID_CHILD>(pidl));
        return true;
    }
    template <class face>
    face* ui(const IID& iid) {
        face* out = nullptr;
        std::vector<PCUITEMID_CHILD> list(items.begin(), items.end());
        folder->GetUIObjectOf(nullptr, UINT(list.size()), list.data(), iid, nullptr, reinterpret_cast<void**>(&out));
        return out;
    }
};

std::wstring classesvalue(const std::wstring& key) {
    wchar_t value[200] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return {};
    return value;
}

// The drop target the shell makes for a file, as the shell documents it: the file type's
// shellex\DropHandler, created in the process and handed the file's name through IPersistFile.
// (Explorer's "Send to" drops on the entry's drop target so; Wine's shell gives a file a drop
// target of its own instead, so the test looks the handler up itself.)
IDropTarget* handlerof(const std::wstring& file) {
    const std::wstring type = classesvalue(file.substr(file.find_last_of(L'.')));
    CLSID id{};
    if (type.empty() || CLSIDFromString(classesvalue(type + L"\\shellex\\DropHandler").c_str(), &id) != S_OK) return nullptr;
    IPersistFile* persist = nullptr;
    if (CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile, reinterpret_cast<void**>(&persist)) != S_OK) return nullptr;
    IDropTarget* target = nullptr;
    if (persist->Load(file.c_str(), STGM_READ) == S_OK) persist->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&target));
    persist->Release();
    return target;
}

// COM reaches a program in another process through the RPC service. Windows runs it from the start;
// a fresh Wine prefix starts it on the first call that needs it, and on a loaded machine that can
// take longer than COM waits: the test starts it first and waits for it (up to fifteen minutes).
bool rpcrunning() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, L"RpcSs", SERVICE_START | SERVICE_QUERY_STATUS);
    bool running = false;
    // While the prefix's own services start, the service database is locked and a start is
    // refused: it is asked again until the service runs.
    for (int i = 0; service && i < 900 && !running; ++i) {
        SERVICE_STATUS status{};
        running = QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
        if (running) break;
        if (status.dwCurrentState == SERVICE_STOPPED) StartServiceW(service, 0, nullptr);
        Sleep(1000);
    }
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return running;
}

BOOL CALLBACK otherwindow(HWND window, LPARAM data) {
    auto* f = reinterpret_cast<found*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() && classof(window) == L"QuilloryWindow") {
        f->pid = pid;
        f->window = window;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

TEST(win32sendto, thousandsofitemsreachonewindowthroughthedrophandler) {
    startonce();
    ASSERT_TRUE(rpcrunning()) << "the RPC service did not start";
    scratch tree;
    registered classes;
    // 5,000 photos with paths of about 90 characters: some 450,000 characters, where a command
    // line ends at 32,767.
    const std::wstring photos = tree.folder(L"holiday photos from the summer of the year before last");
    std::vector<std::wstring> names;
    for (int i = 0; i < 5000; ++i) {
        wchar_t name[40];
        swprintf(name, 40, L"IMG_%05d.jpg", i);
        names.push_back(name);
        tree.file(L"holiday photos from the summer of the year before last\\" + names.back());
    }
    // The entry as the installer puts it into the SendTo folder.
    tree.folder(L"SendTo");
    tree.file(L"SendTo\\Quillory.quillory-sendto");

    shellfolder selection(photos);
    ASSERT_NE(selection.folder, nullptr);
    for (const std::wstring& n : names) ASSERT_TRUE(selection.add(n)) << plat::toutf8(u16(n));
    IDataObject* data = selection.ui<IDataObject>(IID_IDataObject);
    ASSERT_NE(data, nullptr);

    IDropTarget* entry = handlerof(tree.root + L"\\SendTo\\Quillory.quillory-sendto");
    ASSERT_NE(entry, nullptr) << "no drop handler for the entry's file";

    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    ASSERT_EQ(entry->DragEnter(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
    // The items are taken, never moved.
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    ASSERT_EQ(entry->Drop(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
    entry->Release();
    data->Release();

    // The program COM started shows every item in one plan, in sorted order.
    found f{0};
    HWND editor = nullptr;
    std::intptr_t lines = 0;
    for (int i = 0; i < 600 && lines < 5000; ++i) {
        Sleep(100);
        if (!f.window) EnumWindows(otherwindow, reinterpret_cast<LPARAM>(&f));
        if (!f.window) continue;
        editor = FindWindowExW(f.window, nullptr, L"Scintilla", nullptr);
        if (editor) lines = SendMessageW(editor, SCI_GETLINECOUNT, 0, 0);
    }
    ASSERT_NE(f.window, nullptr);
    const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, f.pid);
    std::u16string expected;
    for (const std::wstring& n : names) expected += (expected.empty() ? u"" : u"\n") + u16(photos + L"\\" + n);
    EXPECT_EQ(lines, 5000);
    EXPECT_TRUE(textof(editor) == expected) << "the plan is not the 5,000 paths";

    PostMessageW(f.window, WM_CLOSE, 0, 0);
    ASSERT_NE(process, nullptr);
    const DWORD waited = WaitForSingleObject(process, 20000);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process, 1);
    CloseHandle(process);
}

TEST(win32sendto, comsstartflagisnopath) {
    const struct {
        std::u16string arg;
        bool embedding;
    } rows[] = {
        {u"-Embedding", true},   {u"/Embedding", true},     {u"-embedding", true},
        {u"Embedding", false},   {u"-Embedding2", false},   {u"C:\\-Embedding", false},
        {u"--Embedding", false}, {u"", false},
    };
    for (const auto& r : rows) EXPECT_EQ(embedded({u"C:\\photos", r.arg}), r.embedding) << plat::toutf8(r.arg);
}
