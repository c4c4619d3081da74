// The program's drop-target class for the shell: its class factory, the drop target it makes, and
// the file list read from the data object the shell drops.
#include "drop-server.h"

#include <ole2.h>
#include <shellapi.h>

#include <utility>

#include "drops.h"

namespace {
using handler = std::function<void(std::vector<std::u16string>)>;

// One drop target per object the shell makes; it lives as long as the shell holds it.
class droptarget final : public filelisttarget<> {
public:
    explicit droptarget(const handler& ondrop) : ondrop(ondrop) {}

    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        std::vector<std::u16string> paths = droppedpaths(data);
        if (effect) *effect = paths.empty() ? DROPEFFECT_NONE : (*effect & DROPEFFECT_COPY);
        // The window takes the paths as its next event: the shell's call returns at once.
        if (!paths.empty() && ondrop) ondrop(std::move(paths));
        return S_OK;
    }

private:
    handler ondrop;
};

class factory final : public comobject<IClassFactory> {
public:
    explicit factory(handler ondrop) : ondrop(std::move(ondrop)) {}
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        droptarget* made = new droptarget(ondrop);
        const HRESULT hr = made->QueryInterface(riid, out);
        made->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    handler ondrop;
};
}  // namespace

bool embedded(const std::vector<std::u16string>& args) {
    for (const std::u16string& a : args) {
        if (a.size() != 10 || (a[0] != u'-' && a[0] != u'/')) continue;
        std::u16string word;
        for (std::size_t i = 1; i < a.size(); ++i) word += a[i] >= u'A' && a[i] <= u'Z' ? char16_t(a[i] - u'A' + u'a') : a[i];
        if (word == u"embedding") return true;
    }
    return false;
}

std::vector<std::u16string> droppedpaths(IDataObject* data) {
    if (!hasfilelist(data)) return {};
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK) return {};
    std::vector<std::u16string> paths;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) paths = droppedfiles(static_cast<HDROP>(medium.hGlobal));
    ReleaseStgMedium(&medium);
    return paths;
}

dropserver::dropserver(std::function<void(std::vector<std::u16string>)> ondrop)
    : classobject(new factory(std::move(ondrop))) {
    if (CoRegisterClassObject(dropclass, classobject, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie) != S_OK) cookie = 0;
}

dropserver::~dropserver() {
    if (cookie) CoRevokeClassObject(cookie);
    classobject->Release();
}
