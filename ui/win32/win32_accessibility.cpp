// Names and descriptions for screen readers, through the system's annotation
// service.
#include "ui/win32/win32_backend.h"

#include <oleacc.h>

HRESULT Win32Backend::MakeAnnotationService(IAccPropServices** service) {
    // The service is a COM object: the window's thread joins an apartment
    // unless the program put it in one already (then that one serves).
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comStarted_ = SUCCEEDED(started);
    return CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                            reinterpret_cast<void**>(service));
}

IAccPropServices* Win32Backend::AnnotationService() {
    if (annotationsTried_) return annotations_;
    annotationsTried_ = true;
    IAccPropServices* service = nullptr;
    annotationStatus_ = MakeAnnotationService(&service);
    if (SUCCEEDED(annotationStatus_)) annotations_ = service;
    return annotations_;
}

void Win32Backend::StartAnnotations() {
    if (annotationsTried_) return;
    AnnotationService();
    std::map<HWND, PendingAnnotation> pending;
    pending.swap(pending_);
    for (const auto& [hwnd, told] : pending) {
        if (told.grouping) AnnotateAsGrouping(hwnd);
        bool named = false, described = false;
        if (!told.name.empty()) Annotate(hwnd, Annotation::Name, told.name, named);
        if (!told.description.empty()) Annotate(hwnd, Annotation::Description, told.description, described);
    }
}

void Win32Backend::Annotate(HWND hwnd, Annotation what, const std::string& text, bool& annotated) {
    if (text.empty() && !annotated) return;
    if (!annotationsTried_) {
        PendingAnnotation& told = pending_[hwnd];
        (what == Annotation::Name ? told.name : told.description) = text;
        if (told.name.empty() && told.description.empty() && !told.grouping) pending_.erase(hwnd);
        annotated = !text.empty();
        return;
    }
    IAccPropServices* service = AnnotationService();
    // A service without the call (Wine's) answers so every time.
    if (!service || annotationStatus_ == E_NOTIMPL) return;
    const MSAAPROPID property = what == Annotation::Name ? PROPID_ACC_NAME : PROPID_ACC_DESCRIPTION;
    HRESULT result;
    if (text.empty()) {
        result = service->ClearHwndProps(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &property, 1);
    } else {
        // The window's text is in the system's code page, and so is this.
        const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
        result = service->SetHwndPropStr(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property, wide.c_str());
    }
    annotated = !text.empty() && SUCCEEDED(result);
    if (FAILED(result)) annotationStatus_ = result;
}

void Win32Backend::AnnotateAsGrouping(HWND hwnd) {
    if (!annotationsTried_) {
        pending_[hwnd].grouping = true;
        return;
    }
    IAccPropServices* service = AnnotationService();
    if (!service) return;
    // Filled by hand: VariantInit would bring in a library for one line.
    VARIANT role{};
    role.vt = VT_I4;
    role.lVal = ROLE_SYSTEM_GROUPING;
    const HRESULT result = service->SetHwndProp(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_ROLE, role);
    if (FAILED(result)) annotationStatus_ = result;
}
