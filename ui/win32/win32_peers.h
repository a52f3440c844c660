// What the Win32 backend's own files share: the base of every peer that is a
// window, the tie of a window to its control, and the helpers that both the
// peers and the window procedure use. Private to ui/win32: the program and
// its tests know the backend by win32_backend.h alone.
#pragma once

#include "ui/win32/win32_backend.h"

namespace win32 {

// The program's backend, or null before it is made and once it is gone: a
// window procedure is a plain function, and finds it here.
Win32Backend* CurrentBackend();

// The window class of the containers the backend makes: radio groups and tab
// pages are windows of their own for the dialog manager to step into.
const char* const kContainerClass = "ZarnokEditorContainer";

// A window's control, as Win32Backend::ControlOf finds it.
void Tie(HWND hwnd, TControl* control);
void Untie(HWND hwnd);

// A window of the system's whose messages the backend sees first.
void Subclass(HWND hwnd);
// The system's own procedure of a subclassed window, called as its kind.
LRESULT CallOriginal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The layer's colours as the system's.
COLORREF ColorRef(TColor c);
// With a visual style (version 6 of the common controls, themes on), a tab
// page's body is the tab control's, not the plain dialog colour.
bool Themed();
// The parent's themed background drawn behind a window, as the system's
// own controls draw theirs.
bool DrawParentBackground(HWND hwnd, HDC dc);

// Functions of newer Windows than the oldest the editor runs on, looked up
// where they are: a static import would keep it from starting there.
template <class F>
F Newer(const char* dll, const char* name) {
    HMODULE module = GetModuleHandleA(dll);
    if (!module) return nullptr;
    // Through a generic function pointer: the one type GetProcAddress gives
    // converts to any other without a warning.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// What the user did, reported; a refusal has already put the window back.
template <class F>
void Report(F&& report) {
    try {
        report();
    } catch (const EUserActionRefused&) {
    }
}

template <class P>
P* PeerOf(const TControl& control) {
    return dynamic_cast<P*>(control.Peer());
}

// Labels and group boxes are no windows: the window they lie on draws them,
// over its own painting, when it has any.
bool HasWindowless(const TWinControl& container);
void PaintWindowless(const TWinControl& container, HDC dc);
// A control is shown on its host window when it and every group box between
// them are visible.
bool ShownOnHost(const TControl& control);

// Puts a control's window after the last window before it in the order Tab
// visits the windows of its host, a group box's controls in its place; the
// first window of each group box's run starts a group for the arrow keys, as
// the group box's own window bounded them when it had one.
void PlaceInTabOrder(Win32Backend& backend, const TControl& control, HWND hwnd);
// Does the control's window start a group for the arrow keys (see above)?
bool StartsArrowGroup(const TControl& control);

// A peer that is a window: what the backend hands on to it of the messages it
// routes, whatever the control's kind.
class Win32PeerBase {
public:
    Win32PeerBase(Win32Backend& backend, TControl& control, HWND hwnd) : backend_(backend), control_(control), hwnd_(hwnd) {
        Tie(hwnd, &control);
    }
    virtual ~Win32PeerBase() {
        Untie(hwnd_);
        backend_.Unstack(hwnd_);
        backend_.ForgetAnnotations(hwnd_);
        if (!IsWindow(hwnd_)) return;
        // The service keeps what it was told by window handle, and the
        // system hands handles out again.
        backend_.Annotate(hwnd_, Win32Backend::Annotation::Name, {}, named_);
        backend_.Annotate(hwnd_, Win32Backend::Annotation::Description, {}, described_);
    }
    HWND Window() const { return hwnd_; }

    // What the control's window tells its parent by WM_COMMAND: the code,
    // from the window itself or one of its own (a radio group's buttons).
    // Each kind knows its own codes: they overlap between window classes.
    virtual void Command(WORD, HWND) {}
    // What it tells its parent by WM_NOTIFY.
    virtual void Notify(const NMHDR&) {}
    // A message to the control's own window (one the backend made or
    // subclassed); true when handled here, with its result.
    virtual bool Own(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
    // What the window's background is painted with when it asks its parent
    // (WM_CTLCOLORSTATIC, WM_CTLCOLORBTN): the dialog colour, or nothing
    // where themed controls draw their parent's background behind them.
    virtual HBRUSH Background(HDC dc) {
        SetTextColor(dc, ColorRef(control_.Font().Color));
        if (Themed()) {
            SetBkMode(dc, TRANSPARENT);
            return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        }
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return GetSysColorBrush(COLOR_BTNFACE);
    }

protected:
    // A container of ours, themed, erased with what lies behind it.
    bool ErasedThemed(UINT msg, WPARAM wParam, LRESULT& result) {
        if (msg != WM_ERASEBKGND || !Themed() || !EraseBehind(reinterpret_cast<HDC>(wParam))) return false;
        result = 1;
        return true;
    }
    // Themed, what lies behind the window: on a page, the tab control's body,
    // drawn once per page size into a brush (every themed control asks for
    // it as it paints; drawn through the tab control each time, it took most
    // of the first paint under Wine); elsewhere the parent's own background.
    bool EraseBehind(HDC dc) {
        TControl* page = dynamic_cast<TTabSheet*>(&control_) ? &control_ : control_.Sheet();
        HWND pageWindow = page ? Win32Backend::WindowOf(*page) : nullptr;
        HBRUSH brush = pageWindow ? backend_.PageBrush(pageWindow) : nullptr;
        if (!brush) return DrawParentBackground(hwnd_, dc);
        POINT at{0, 0};
        MapWindowPoints(hwnd_, pageWindow, &at, 1);
        POINT oldOrigin;
        SetBrushOrgEx(dc, -at.x, -at.y, &oldOrigin);
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(dc, &r, brush);
        SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
        return true;
    }
    // Every focus change counts, the backend's own doing too.
    void ReportFocus() {
        if (TForm* form = control_.Form()) form->UserFocus(&control_);
    }
    // What the user did, unless the backend itself is changing the window.
    template <class F>
    void ReportUser(F&& report) {
        if (!backend_.Syncing()) Report(std::forward<F>(report));
    }
    // Changes the window without reporting it back as the user's doing.
    template <class F>
    void Quietly(F&& change) {
        Win32Backend::SyncingScope quiet(backend_);
        change();
    }
    Win32Backend& backend_;
    TControl& control_;
    HWND hwnd_;
    bool named_ = false;
    bool described_ = false;
};

// What every kind's window does alike: placed, enabled, shown, given its font
// and its place in the tab order, and named for screen readers.
//
// The window is made with the control's place, state and text (Create), so
// that the state the control then tells its new peer changes nothing: each
// change of a window is a round trip to the window system under Wine, and the
// window's share of the start-up was mostly these. Every setter leaves alone
// what the window already has.
template <class Interface>
class Win32Peer : public Interface, public Win32PeerBase {
public:
    // `made`: where the window was made, when not in the control's place.
    Win32Peer(Win32Backend& backend, TControl& control, HWND hwnd, const RECT* made = nullptr)
        : Win32PeerBase(backend, control, hwnd), placed_(made ? *made : backend.Placement(control)) {}
    void SetBounds(int, int, int, int) override {
        const RECT r = backend_.Placement(control_);
        if (EqualRect(&r, &placed_)) return;
        placed_ = r;
        MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, IsWindowVisible(hwnd_));
    }
    void SetEnabled(bool enabled) override {
        if (!IsWindowEnabled(hwnd_) != !enabled) EnableWindow(hwnd_, enabled);
    }
    void SetVisible(bool visible) override {
        const bool shown = visible && ShownOnHost(control_);
        if (shown != ((GetWindowLongA(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0)) ShowWindow(hwnd_, shown ? SW_SHOWNA : SW_HIDE);
    }
    // Every window is told its font: Win32 controls inherit none.
    void SetFont(const TFont& font, bool) override {
        HFONT made = backend_.FontFor(font);
        if (made == font_) return;
        font_ = made;
        SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), IsWindowVisible(hwnd_));
    }
    // The Tab key follows the z-order within each window: the window goes
    // after the last one before it in tab order on the same host.
    void SetTabOrder(int) override { PlaceInTabOrder(backend_, control_, hwnd_); }
    void SetAccessibleName(const std::string& name) override {
        name_ = name;
        backend_.Annotate(hwnd_, Win32Backend::Annotation::Name, name_.empty() ? labelCaption_ : name_, named_);
    }
    // A label is no window here: the system cannot take a name from it, so
    // its caption is the control's name unless the control has one.
    void SetCaptionLabel(const TLabel* label) override {
        labelCaption_ = label ? label->Caption() : std::string();
        SetAccessibleName(name_);
    }
    void SetAccessibleDescription(const std::string& description) override {
        backend_.Annotate(hwnd_, Win32Backend::Annotation::Description, description, described_);
    }
    // The window's own focus notification reports the move.
    void SetFocus() override { ::SetFocus(hwnd_); }

protected:
    RECT placed_;
    HFONT font_ = nullptr;
    std::string name_;
    std::string labelCaption_;
};

}  // namespace win32
