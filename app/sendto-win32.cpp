// quillory-sendto.dll, the drop handler of the "Send to" entry: Explorer drops the selection on the
// entry's file (Quillory.quillory-sendto in the SendTo folder), loads this handler for the file's
// type, and the handler hands the data object on to the program's own drop target, which COM starts
// as a process of its own. The selection never becomes a command line, whatever its size.
#include <windows.h>

#include <ole2.h>

#include "drop-server.h"

namespace {
// Objects and locks alive: the shell unloads the handler once none is left.
LONG alive = 0;

// The shell names the entry's file through IPersistFile (nothing is read from it) and then drops.
class forwarder final : public filelisttarget<IPersistFile> {
public:
    forwarder() { InterlockedIncrement(&alive); }
    ~forwarder() override { InterlockedDecrement(&alive); }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
        if (!id) return E_POINTER;
        *id = sendtoclass;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* name) override {
        if (name) *name = nullptr;
        return E_NOTIMPL;
    }

    // The program's window gets the data object itself (COM carries it across): a new process,
    // started by COM from the class's registration.
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override {
        IDropTarget* program = nullptr;
        HRESULT hr = CoCreateInstance(dropclass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDropTarget, reinterpret_cast<void**>(&program));
        if (FAILED(hr)) {
            if (effect) *effect = DROPEFFECT_NONE;
            return hr;
        }
        DWORD allowed = effect ? *effect : DROPEFFECT_COPY;
        hr = program->DragEnter(data, keys, at, &allowed);
        if (SUCCEEDED(hr) && allowed != DROPEFFECT_NONE) hr = program->Drop(data, keys, at, &allowed);
        else program->DragLeave();
        program->Release();
        if (effect) *effect = SUCCEEDED(hr) ? allowed : DROPEFFECT_NONE;
        return hr;
    }
};

class factory final : public comobject<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        forwarder* made = new forwarder;
        const HRESULT hr = made->QueryInterface(riid, out);
        made->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) InterlockedIncrement(&alive);
        else InterlockedDecrement(&alive);
        return S_OK;
    }
};
}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != sendtoclass) return CLASS_E_CLASSNOTAVAILABLE;
    factory* made = new factory;
    const HRESULT hr = made->QueryInterface(riid, out);
    made->Release();
    return hr;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return alive == 0 ? S_OK : S_FALSE; }
