// The reference count and interface lookup of the program's own small COM objects.
#pragma once

#include <windows.h>
#include <unknwn.h>

// An object of one or more COM interfaces, made with a count of one and deleted when the count
// reaches zero. The interfaces are named once, as template arguments: QueryInterface answers
// IUnknown and each of them.
template <class first, class... more>
class comobject : public first, public more... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown) *out = static_cast<first*>(this);
        else if (riid == __uuidof(first)) *out = static_cast<first*>(this);
        else ((riid == __uuidof(more) && !*out ? void(*out = static_cast<more*>(this)) : void()), ...);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    virtual ~comobject() = default;

private:
    LONG refs = 1;
};
