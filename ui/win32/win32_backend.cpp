#include "ui/win32/win32_backend.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace {

Win32Backend* g_backend = nullptr;
const char* const kFormClass = "ZarnokEditorForm";
const char* const kContainerClass = "ZarnokEditorContainer";
// A window's control, and a subclassed window's own procedure, by window. Kept
// in the process, not as window properties: under Wine every property read is
// a round trip to its server, and these are read for nearly every message.
std::unordered_map<HWND, TControl*> g_controls;
std::unordered_map<HWND, WNDPROC> g_procs;

WNDPROC OriginalProc(HWND hwnd) {
    const auto it = g_procs.find(hwnd);
    return it == g_procs.end() ? nullptr : it->second;
}
// WM_DPICHANGED, which headers for older Windows lack.
constexpr UINT kDpiChanged = 0x02E0;

// An exception must never cross into the system's code that called us.
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (!g_backend) return 0;
    try {
        return g_backend->Handle(hwnd, msg, wParam, lParam, handled);
    } catch (const std::exception& e) {
        handled = true;
        if (Application) Application->ShowException(e);
    }
    return 0;
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT r = Dispatch(hwnd, msg, wParam, lParam, handled);
    return handled ? r : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Group boxes are system buttons: what their children report is passed on.
// The tab control does not say when it gets focus everywhere (Wine's does
// not): its WM_SETFOCUS is seen here. An edit's keys are the layer's first.
// A window of the wide API stays one: its procedure is called wide.
template <bool Wide>
LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT r = Dispatch(hwnd, msg, wParam, lParam, handled);
    if (handled) return r;
    const WNDPROC original = OriginalProc(hwnd);
    if (msg == WM_NCDESTROY) g_procs.erase(hwnd);
    if constexpr (Wide)
        return original ? CallWindowProcW(original, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
    return original ? CallWindowProcA(original, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The system's own procedure of a subclassed window, called as its kind.
LRESULT CallOriginal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const WNDPROC original = OriginalProc(hwnd);
    if (!original) return 0;
    return IsWindowUnicode(hwnd) ? CallWindowProcW(original, hwnd, msg, wParam, lParam)
                                 : CallWindowProcA(original, hwnd, msg, wParam, lParam);
}

void Subclass(HWND hwnd) {
    const LONG_PTR proc = IsWindowUnicode(hwnd)
                              ? SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc<true>))
                              : SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc<false>));
    g_procs[hwnd] = reinterpret_cast<WNDPROC>(proc);
}

COLORREF ColorRef(TColor c) {
    switch (c) {
        case TColor::clWindowText: return GetSysColor(COLOR_WINDOWTEXT);
        case TColor::clBtnFace: return GetSysColor(COLOR_BTNFACE);
        case TColor::clBlack: return RGB(0, 0, 0);
        case TColor::clBlue: return RGB(0, 0, 255);
        case TColor::clRed: return RGB(255, 0, 0);
    }
    return RGB(0, 0, 0);
}

// The edit's text in the system's code page, or nullopt when it holds a
// character the code page lacks (typed from a keyboard of another script).
std::optional<std::string> AnsiText(HWND hwnd) {
    const int n = GetWindowTextLengthW(hwnd);
    std::wstring wide(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, wide.data(), n + 1);
    if (got <= 0) return std::string();
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), got, nullptr, 0, nullptr, &lossy);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), got, text.data(), size, nullptr, &lossy);
    if (lossy) return std::nullopt;
    return text;
}

void Tie(HWND hwnd, TControl* control) { g_controls[hwnd] = control; }
void Untie(HWND hwnd) { g_controls.erase(hwnd); }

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

// The DPI of the display the window is on (Windows 10 1607 on), or the
// system's, which is every display's before.
int DpiOf(HWND hwnd) {
    static const auto forWindow = Newer<UINT(WINAPI*)(HWND)>("user32.dll", "GetDpiForWindow");
    if (forWindow)
        if (const UINT dpi = forWindow(hwnd)) return static_cast<int>(dpi);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// With a visual style (version 6 of the common controls, themes on), a tab
// page's body is the tab control's, not the plain dialog colour. uxtheme is
// loaded by the common controls when they draw themed.
bool Themed() {
    static const auto isThemed = Newer<BOOL(WINAPI*)()>("uxtheme.dll", "IsAppThemed");
    return isThemed && isThemed();
}

// The parent's themed background drawn behind a window, as the system's
// own controls draw theirs.
bool DrawParentBackground(HWND hwnd, HDC dc) {
    static const auto draw = Newer<HRESULT(WINAPI*)(HWND, HDC, const RECT*)>("uxtheme.dll", "DrawThemeParentBackground");
    return draw && SUCCEEDED(draw(hwnd, dc, nullptr));
}


// What the user did, reported; a refusal has already put the window back.
template <class F>
void Report(F&& report) {
    try {
        report();
    } catch (const EUserActionRefused&) {
    }
}

// ---- Peers --------------------------------------------------------------------------

class Win32PeerBase {
public:
    Win32PeerBase(Win32Backend& backend, TControl& control, HWND hwnd) : backend_(backend), control_(control), hwnd_(hwnd) {
        Tie(hwnd, &control);
    }
    virtual ~Win32PeerBase() {
        Untie(hwnd_);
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
        if (!backend_.Syncing()) ::Report(std::forward<F>(report));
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

template <class Interface>
class Win32Peer : public Interface, public Win32PeerBase {
public:
    using Win32PeerBase::Win32PeerBase;
    void SetBounds(int left, int top, int width, int height) override {
        MoveWindow(hwnd_, backend_.Scaled(left), backend_.Scaled(top), backend_.Scaled(width), backend_.Scaled(height), TRUE);
    }
    void SetEnabled(bool enabled) override { EnableWindow(hwnd_, enabled); }
    void SetVisible(bool visible) override { ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE); }
    // Every window is told its font: Win32 controls inherit none.
    void SetFont(const TFont& font, bool) override {
        font_ = backend_.FontFor(font);
        SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    // The Tab key follows the z-order within each container: the window goes
    // after the last sibling before it in tab order that has one.
    void SetTabOrder(int) override {
        const TWinControl* container = control_.Parent();
        if (!container) return;
        HWND after = HWND_TOP;
        for (TControl* sibling : container->TabOrdered()) {
            if (sibling == &control_) break;
            if (HWND w = Win32Backend::WindowOf(*sibling)) after = w;
        }
        SetWindowPos(hwnd_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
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

protected:
    HFONT font_ = nullptr;
    std::string name_;
    std::string labelCaption_;
};

// A label is no window: its parent window draws it after its own painting,
// in the label's font and colour, on one line and never clipped, as the
// classic libraries' graphic controls are. A window per label costs a round
// trip to the window system at start-up, and a static control wraps and
// clips text measured on another DC.
class Win32LabelPeer final : public TLabelPeer {
public:
    Win32LabelPeer(Win32Backend& backend, TLabel& label)
        : backend_(backend), parent_(label.Parent() ? Win32Backend::WindowOf(*label.Parent()) : nullptr) {
        if (!parent_) throw std::logic_error("no window for the parent of " + label.Name);
    }
    ~Win32LabelPeer() override { Invalidate(); }

    void SetBounds(int left, int top, int, int) override {
        Invalidate();
        left_ = backend_.Scaled(left);
        top_ = backend_.Scaled(top);
        Invalidate();
    }
    void SetEnabled(bool enabled) override {
        enabled_ = enabled;
        Invalidate();
    }
    void SetVisible(bool visible) override {
        if (visible == visible_) return;
        Invalidate();
        visible_ = visible;
        Invalidate();
    }
    void SetFont(const TFont& font, bool) override {
        Invalidate();
        font_ = font;
        hfont_ = backend_.FontFor(font);
        Measure();
        Invalidate();
    }
    void SetTabOrder(int) override {}
    // A label that is no window has no window to annotate; a screen reader
    // reads its text where its parent draws it.
    void SetAccessibleName(const std::string&) override {}
    void SetAccessibleDescription(const std::string&) override {}
    void SetCaptionLabel(const TLabel*) override {}
    void SetCaption(const std::string& caption) override {
        Invalidate();
        caption_ = caption;
        Measure();
        Invalidate();
    }

    RECT Bounds() const { return RECT{left_, top_, left_ + size_.cx, top_ + size_.cy}; }

    // Inside a disabled container the text is greyed, as the system greys a
    // disabled static control's.
    void Paint(HDC dc) const {
        if (!visible_ || caption_.empty()) return;
        HGDIOBJ oldFont = SelectObject(dc, hfont_);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColor = SetTextColor(dc, enabled_ ? ColorRef(font_.Color) : GetSysColor(COLOR_GRAYTEXT));
        RECT r = Bounds();
        r.left += lead_;
        DrawTextA(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r, kFormat | DT_NOCLIP);
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
        SelectObject(dc, oldFont);
    }

private:
    static constexpr UINT kFormat = DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP;

    void Invalidate() const {
        if (!visible_ || !IsWindow(parent_)) return;
        const RECT r = Bounds();
        InvalidateRect(parent_, &r, TRUE);
    }

    // The box the text takes: its one-line extent as DrawText gives it,
    // widened to every pixel the same call inks. A face standing in for the
    // designed one (as under Wine) may ink a pixel or two past the extent it
    // reports; a box of the bare extent would cut the last character and
    // leave it on the screen when the text changes.
    void Measure() {
        size_ = SIZE{0, 0};
        lead_ = 0;
        if (caption_.empty()) return;
        HDC dc = backend_.MeasuringDC();
        HGDIOBJ oldFont = SelectObject(dc, hfont_);
        RECT extent{0, 0, 0, 0};
        DrawTextA(dc, caption_.c_str(), static_cast<int>(caption_.size()), &extent, kFormat | DT_CALCRECT);
        // The text drawn black on white with room around it on every side.
        const int pad = std::max<LONG>(extent.bottom, 4);
        const int w = extent.right + 2 * pad, h = extent.bottom + 2 * pad;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        LONG inkLeft = 0, inkRight = extent.right, inkBottom = extent.bottom;
        if (dib && bits) {
            HGDIOBJ oldBitmap = SelectObject(dc, dib);
            const RECT all{0, 0, w, h};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            RECT at{pad, pad, pad + extent.right, pad + extent.bottom};
            DrawTextA(dc, caption_.c_str(), static_cast<int>(caption_.size()), &at, kFormat | DT_NOCLIP);
            GdiFlush();
            const auto* px = static_cast<const uint32_t*>(bits);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFF) != 0xFFFFFF) {
                        inkLeft = std::min<LONG>(inkLeft, x - pad);
                        inkRight = std::max<LONG>(inkRight, x - pad + 1);
                        inkBottom = std::max<LONG>(inkBottom, y - pad + 1);
                    }
            SelectObject(dc, oldBitmap);
            DeleteObject(dib);
        }
        SelectObject(dc, oldFont);
        // Ink left of the origin moves the text right rather than out of its box.
        lead_ = -inkLeft;
        size_ = SIZE{inkRight + lead_, inkBottom};
    }

    Win32Backend& backend_;
    HWND parent_;
    int left_ = 0, top_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    TFont font_;
    HFONT hfont_ = nullptr;
    std::string caption_;
    SIZE size_{0, 0};
    int lead_ = 0;
};

class Win32EditPeer final : public Win32Peer<TEditPeer> {
public:
    Win32EditPeer(Win32Backend& backend, TEdit& edit, HWND hwnd) : Win32Peer(backend, edit, hwnd), edit_(edit) {}
    void SetText(const std::string& text) override {
        DWORD end = 0;
        SendMessageA(hwnd_, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
        const int before = GetWindowTextLengthW(hwnd_);
        Quietly([&] { SetWindowTextA(hwnd_, text.c_str()); });
        if (userChange_) {
            // The text the layer refused goes, and the caret back where the
            // key found it.
            const int caret = std::max(0, static_cast<int>(end) - (before - GetWindowTextLengthW(hwnd_)));
            SendMessageA(hwnd_, EM_SETSEL, static_cast<WPARAM>(caret), caret);
        }
    }
    // The layer keeps the limit: the edit's own would cut pasted text and
    // text the editor puts there.
    void SetMaxLength(int) override {}
    void SelectAll() override { SendMessageW(hwnd_, EM_SETSEL, 0, -1); }
    // Disabled, an edit is filled in the dialog colour, themed or not.
    HBRUSH Background(HDC dc) override {
        SetTextColor(dc, ColorRef(control_.Font().Color));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return GetSysColorBrush(COLOR_BTNFACE);
    }
    void Command(WORD code, HWND) override {
        if (code == EN_SETFOCUS) ReportFocus();
        if (code == EN_CHANGE) ReportUser([&] { UserChanged(); });
    }
    // Ctrl with a letter arrives as the character 1 to 26; the four that are
    // keys of their own too (Backspace, Tab, Enter, Ctrl+Enter) stay the edit's.
    bool Own(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) override {
        if (msg != WM_CHAR || wParam < 1 || wParam > 26 || wParam == 8 || wParam == 9 || wParam == 10 || wParam == 13)
            return false;
        bool taken = false;
        ::Report([&] { taken = edit_.UserCtrlKey(static_cast<char>('A' + wParam - 1)); });
        result = 0;
        return taken;
    }

private:
    void UserChanged() {
        userChange_ = true;
        edit_.UserTextChanged(AnsiText(hwnd_));
        userChange_ = false;
    }

    TEdit& edit_;
    bool userChange_ = false;
};

class Win32ButtonPeer final : public Win32Peer<TButtonPeer> {
public:
    Win32ButtonPeer(Win32Backend& backend, TButton& button, HWND hwnd) : Win32Peer(backend, button, hwnd), button_(button) {}
    void SetCaption(const std::string& caption) override { SetWindowTextA(hwnd_, caption.c_str()); }
    void Command(WORD code, HWND) override {
        if (code == BN_SETFOCUS) ReportFocus();
        if (code == BN_CLICKED) ReportUser([&] { button_.UserClick(); });
    }

private:
    TButton& button_;
};

class Win32CheckBoxPeer final : public Win32Peer<TCheckBoxPeer> {
public:
    Win32CheckBoxPeer(Win32Backend& backend, TCheckBox& box, HWND hwnd) : Win32Peer(backend, box, hwnd), box_(box) {}
    void SetChecked(bool checked) override { SendMessageA(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }
    void Command(WORD code, HWND) override {
        if (code == BN_SETFOCUS) ReportFocus();
        if (code == BN_CLICKED) ReportUser([&] { box_.UserSetChecked(SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED); });
    }

private:
    TCheckBox& box_;
};

class Win32ComboBoxPeer final : public Win32Peer<TComboBoxPeer> {
public:
    Win32ComboBoxPeer(Win32Backend& backend, TComboBox& list, HWND hwnd) : Win32Peer(backend, list, hwnd), list_(list) {}
    void Command(WORD code, HWND) override {
        if (code == CBN_SETFOCUS) ReportFocus();
        if (code == CBN_SELCHANGE) ReportUser([&] { list_.UserSelect(static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0))); });
    }
    void SetBounds(int left, int top, int width, int height) override {
        bounds_ = {left, top, width, height};
        Place();
    }
    void SetItems(const std::vector<std::string>& items) override {
        Quietly([&] {
            SendMessageA(hwnd_, CB_RESETCONTENT, 0, 0);
            for (const auto& item : items) SendMessageA(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        });
    }
    // The list's value is its current item: a screen reader is told each
    // new one, chosen by the user or set by the editor.
    void SetItemIndex(int index) override {
        Quietly([&] { SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); });
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
    }
    void SetDropDownCount(int count) override {
        dropDownCount_ = count;
        Place();
    }
    void SetItemHeight(int height) override {
        itemHeight_ = height;
        Place();
    }

private:
    // A drop-down list's window height is its open list's.
    void Place() {
        MoveWindow(hwnd_, backend_.Scaled(bounds_.Left), backend_.Scaled(bounds_.Top), backend_.Scaled(bounds_.Width),
                   backend_.Scaled(bounds_.Height) + backend_.DpiScaled(itemHeight_ * dropDownCount_ + 4), TRUE);
    }
    TComboBox& list_;
    TRect bounds_;
    int dropDownCount_ = 8;
    int itemHeight_ = 13;
};

// A radio button's arrow keys are the layer's (the dialog manager's wrap
// around the group), and focus arriving on it checks nothing: the system's
// button would check an unchecked one and report a click.
LRESULT CALLBACK RadioButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Where a radio button keeps the system's procedure it replaced.
const char* const kProcProp = "ZarnokRadioProc";

class Win32RadioGroupPeer final : public Win32Peer<TRadioGroupPeer> {
public:
    Win32RadioGroupPeer(Win32Backend& backend, TRadioGroup& group, HWND hwnd) : Win32Peer(backend, group, hwnd), group_(group) {}
    ~Win32RadioGroupPeer() override {
        for (HWND b : buttons_)
            Untie(b);
    }
    const std::vector<HWND>& Buttons() const { return buttons_; }
    void SetBounds(int left, int top, int width, int height) override {
        Win32Peer::SetBounds(left, top, width, height);
        LayOut();
    }
    void SetEnabled(bool enabled) override {
        Win32Peer::SetEnabled(enabled);
        enabled_ = enabled;
        for (HWND b : buttons_) EnableWindow(b, enabled);
    }
    void SetFont(const TFont& font, bool own) override {
        Win32Peer::SetFont(font, own);
        for (HWND b : buttons_) SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    void SetItems(const std::vector<std::string>& items) override {
        for (HWND b : buttons_) {
            Untie(b);
            DestroyWindow(b);
        }
        buttons_.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            const DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | BS_NOTIFY | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
            HWND b = CreateWindowExA(0, "BUTTON", items[i].c_str(), style, 0, 0, 10, 10, hwnd_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(1000 + i)), GetModuleHandleA(nullptr), nullptr);
            SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
            EnableWindow(b, enabled_);
            Tie(b, &group_);
            SetPropA(b, kProcProp, reinterpret_cast<HANDLE>(SetWindowLongPtrA(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RadioButtonProc))));
            buttons_.push_back(b);
        }
        LayOut();
    }
    void SetItemIndex(int index) override {
        for (size_t i = 0; i < buttons_.size(); ++i)
            SendMessageA(buttons_[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
        // Checking moves the system's tab stop: it is put back where the layer has it.
        MarkTabStop();
    }
    void SetColumns(int) override { LayOut(); }
    // Tab stops at that button alone. Focus on the one before follows it.
    void SetFocusItem(int index) override {
        const HWND before = Button(focusItem_);
        focusItem_ = index;
        MarkTabStop();
        if (HWND now = Button(index); now && before && GetFocus() == before && now != before) SetFocus(now);
    }
    // The buttons as the layer has them again, after the system changed them.
    void Restore() {
        SetItemIndex(group_.ItemIndex());
    }
    // Themed, the group is no box of its own on the page.
    bool Own(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) override { return ErasedThemed(msg, wParam, result); }
    void Command(WORD code, HWND from) override {
        if (code == BN_SETFOCUS) ReportFocus();
        if (code != BN_CLICKED) return;
        const auto at = std::find(buttons_.begin(), buttons_.end(), from);
        if (at != buttons_.end()) ReportUser([&] { group_.UserSelect(static_cast<int>(at - buttons_.begin())); });
    }

private:
    void LayOut() {
        RECT r;
        GetClientRect(hwnd_, &r);
        // The cells' margins are the layer's, at 96 DPI.
        const int dpi = backend_.Dpi();
        for (size_t i = 0; i < buttons_.size(); ++i) {
            const TRect cell = group_.ButtonBounds(static_cast<int>(i), MulDiv(r.right, 96, dpi), MulDiv(r.bottom, 96, dpi));
            MoveWindow(buttons_[i], backend_.DpiScaled(cell.Left), backend_.DpiScaled(cell.Top), backend_.DpiScaled(cell.Width),
                       backend_.DpiScaled(cell.Height), TRUE);
        }
    }
    HWND Button(int index) const {
        return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(index)] : nullptr;
    }
    void MarkTabStop() {
        for (size_t i = 0; i < buttons_.size(); ++i) {
            const LONG style = GetWindowLongA(buttons_[i], GWL_STYLE);
            const LONG want = static_cast<int>(i) == focusItem_ ? style | WS_TABSTOP : style & ~WS_TABSTOP;
            if (want != style) SetWindowLongA(buttons_[i], GWL_STYLE, want);
        }
    }
    TRadioGroup& group_;
    std::vector<HWND> buttons_;
    bool enabled_ = true;
    int focusItem_ = -1;
};

LRESULT CALLBACK RadioButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto original = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kProcProp));
    auto* group = dynamic_cast<TRadioGroup*>(Win32Backend::ControlOf(hwnd));
    const auto callOriginal = [&] {
        return original ? CallWindowProcA(original, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
    };
    switch (msg) {
        case WM_GETDLGCODE: return callOriginal() | DLGC_WANTARROWS;
        case WM_KEYDOWN:
            if (!group || (wParam != VK_UP && wParam != VK_DOWN && wParam != VK_LEFT && wParam != VK_RIGHT)) break;
            try {
                group->UserArrow(wParam == VK_DOWN || wParam == VK_RIGHT);
            } catch (const EUserActionRefused&) {
            } catch (const std::exception& e) {
                if (Application) Application->ShowException(e);
            }
            return 0;
        case WM_SETFOCUS: {
            if (!group || !g_backend) break;
            LRESULT r;
            {
                // The click the system reports for it is not the user's.
                Win32Backend::SyncingScope quiet(*g_backend);
                r = callOriginal();
            }
            if (auto* peer = dynamic_cast<Win32RadioGroupPeer*>(group->Peer())) peer->Restore();
            return r;
        }
        case WM_NCDESTROY: {
            const LRESULT r = callOriginal();
            RemovePropA(hwnd, kProcProp);
            return r;
        }
        default: break;
    }
    return callOriginal();
}

class Win32GroupBoxPeer final : public Win32Peer<TGroupBoxPeer> {
public:
    using Win32Peer::Win32Peer;
    void SetCaption(const std::string& caption) override { SetWindowTextA(hwnd_, caption.c_str()); }
    // A group box erases nothing inside its frame: a label's old text would
    // stay there. Themed, what lies behind it is its parent's background.
    bool Own(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        // Version 6 group boxes draw themselves at once, outside WM_PAINT,
        // when enabled, disabled, retitled or given a font: over the labels
        // inside. Painted again, they come back.
        if (msg == WM_ENABLE || msg == WM_SETTEXT || msg == WM_SETFONT || msg == WM_UPDATEUISTATE || msg == BM_SETSTATE ||
            msg == WM_STYLECHANGED) {
            result = CallOriginal(hwnd_, msg, wParam, lParam);
            InvalidateRect(hwnd_, nullptr, TRUE);
            return true;
        }
        if (msg != WM_ERASEBKGND) return false;
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (!Themed() || !EraseBehind(dc)) {
            RECT r;
            GetClientRect(hwnd_, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        }
        result = 1;
        return true;
    }
};

class Win32TabSheetPeer final : public Win32Peer<TTabSheetPeer> {
public:
    Win32TabSheetPeer(Win32Backend& backend, TTabSheet& sheet, HWND hwnd) : Win32Peer(backend, sheet, hwnd), sheet_(sheet) {}
    // The tab control places and shows its pages.
    void SetBounds(int, int, int, int) override {}
    void SetVisible(bool) override {}
    void SetCaption(const std::string&) override { Sync(); }
    void SetTabVisible(bool) override { Sync(); }
    // Themed, a page shows the tab control's body through it, and its
    // labels are drawn over that.
    bool Own(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) override { return ErasedThemed(msg, wParam, result); }

private:
    void Sync() {
        if (const TPageControl* pages = sheet_.PageControl()) backend_.SyncTabs(*pages);
    }
    TTabSheet& sheet_;
};

class Win32PageControlPeer final : public Win32Peer<TPageControlPeer> {
public:
    Win32PageControlPeer(Win32Backend& backend, TPageControl& pages, HWND hwnd) : Win32Peer(backend, pages, hwnd), pages_(pages) {}
    void SetBounds(int left, int top, int width, int height) override {
        Win32Peer::SetBounds(left, top, width, height);
        backend_.SyncTabs(pages_);
    }
    void SetActivePage(TTabSheet*) override { backend_.SyncTabs(pages_); }
    void Notify(const NMHDR& header) override {
        if (header.code == NM_SETFOCUS) ReportFocus();
        if (header.code != TCN_SELCHANGE) return;
        const int index = TabCtrl_GetCurSel(hwnd_);
        TTabSheet* chosen = nullptr;
        for (TTabSheet* sheet : pages_.Pages())
            if (Win32Backend::TabIndexOf(*sheet) == index) chosen = sheet;
        ReportUser([&] { pages_.UserSelectPage(chosen); });
    }

private:
    TPageControl& pages_;
};

class Win32FormPeer final : public Win32Peer<TFormPeer> {
public:
    Win32FormPeer(Win32Backend& backend, TForm& form, HWND hwnd) : Win32Peer(backend, form, hwnd), form_(form) {}
    ~Win32FormPeer() override {
        // The program lets the window go: no quitting, as when the user closes it.
        if (backend_.MainWindow() == hwnd_) backend_.ForgetMainWindow();
        Untie(hwnd_);
        DestroyWindow(hwnd_);
    }
    // The window is shown by Show, and sized by its client size.
    void SetBounds(int, int, int, int) override {}
    void SetVisible(bool) override {}
    void SetCaption(const std::string& caption) override { SetWindowTextA(hwnd_, caption.c_str()); }
    // The frame as the window has it now: the system draws it at the DPI it
    // knows the window at, which is the new one once the window has taken
    // the rectangle suggested for it (and, under Wine, always the system's).
    void SetClientSize(int width, int height) override {
        RECT window, client;
        GetWindowRect(hwnd_, &window);
        GetClientRect(hwnd_, &client);
        SetWindowPos(hwnd_, nullptr, 0, 0, backend_.Scaled(width) + (window.right - window.left) - client.right,
                     backend_.Scaled(height) + (window.bottom - window.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
    }
    void SetColor(TColor color) override {
        color_ = color;
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
    // The one style there is: a fixed dialog frame with a close box, which
    // the window is made with.
    void SetBorderStyle(TBorderStyle) override {}
    void SetPosition(TPosition position) override { position_ = position; }
    TPosition Position() const { return position_; }
    // The colour the form is given; the class's own brush paints the usual one.
    bool Own(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        result = 0;
        if (msg == kDpiChanged) {
            backend_.Rescale(form_, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            return true;
        }
        if (msg != WM_ERASEBKGND || color_ == TColor::clBtnFace) return false;
        RECT r;
        GetClientRect(hwnd_, &r);
        HBRUSH brush = CreateSolidBrush(ColorRef(color_));
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        DeleteObject(brush);
        result = 1;
        return true;
    }

private:
    TForm& form_;
    TColor color_ = TColor::clBtnFace;
    TPosition position_ = TPosition::poScreenCenter;
};

template <class P>
P* PeerOf(const TControl& control) {
    return dynamic_cast<P*>(control.Peer());
}

}  // namespace

// ---- Backend ----------------------------------------------------------------------

Win32Backend::Win32Backend() {
    g_backend = this;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA form{};
    form.cbSize = sizeof(form);
    form.lpfnWndProc = FormProc;
    form.hInstance = instance;
    form.hIcon = LoadIconA(instance, "MAINICON");
    form.hIconSm = form.hIcon;
    form.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kFormClass;
    RegisterClassExA(&form);
    WNDCLASSEXA container = form;
    container.hIcon = container.hIconSm = nullptr;
    container.lpszClassName = kContainerClass;
    RegisterClassExA(&container);
}

Win32Backend::~Win32Backend() {
    if (annotations_) annotations_->Release();
    if (comStarted_) CoUninitialize();
    if (measuring_) DeleteDC(measuring_);
    for (auto& [page, background] : pageBackgrounds_)
        if (background.brush) DeleteObject(background.brush);
    for (auto& [key, font] : fonts_) DeleteObject(font);
    if (g_backend == this) g_backend = nullptr;
}

HFONT Win32Backend::FontFor(const TFont& f) {
    const std::string key =
        f.Name + "/" + std::to_string(f.Height) + (f.Bold ? "b" : "") + (f.Underline ? "u" : "") + "@" + std::to_string(dpi_);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    // The height is in pixels at 96 DPI; a font made for this DPI, not a
    // bitmap stretched.
    HFONT font = CreateFontA(-DpiScaled(f.Height), 0, 0, 0, f.Bold ? FW_BOLD : FW_NORMAL, FALSE, f.Underline, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                             f.Name.c_str());
    fonts_[key] = font;
    return font;
}

HBRUSH Win32Backend::PageBrush(HWND page) {
    RECT r;
    if (!GetClientRect(page, &r) || r.right <= 0 || r.bottom <= 0) return nullptr;
    PageBackground& made = pageBackgrounds_[page];
    if (made.brush && made.size.cx == r.right && made.size.cy == r.bottom) return made.brush;
    if (made.brush) DeleteObject(made.brush);
    made = PageBackground{};
    HDC screen = GetDC(page);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, r.right, r.bottom);
    ReleaseDC(page, screen);
    HGDIOBJ old = SelectObject(dc, picture);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    const bool drawn = DrawParentBackground(page, dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (drawn) {
        made.brush = CreatePatternBrush(picture);
        made.size = SIZE{r.right, r.bottom};
    }
    DeleteObject(picture);
    return made.brush;
}

HDC Win32Backend::MeasuringDC() {
    if (!measuring_) measuring_ = CreateCompatibleDC(nullptr);
    return measuring_;
}

HWND Win32Backend::WindowOf(const TControl& control) {
    auto* peer = PeerOf<Win32PeerBase>(control);
    return peer ? peer->Window() : nullptr;
}

TControl* Win32Backend::ControlOf(HWND hwnd) {
    const auto it = g_controls.find(hwnd);
    return it == g_controls.end() ? nullptr : it->second;
}

const std::vector<HWND>& Win32Backend::RadioButtons(const TRadioGroup& group) {
    static const std::vector<HWND> none;
    auto* peer = PeerOf<Win32RadioGroupPeer>(group);
    return peer ? peer->Buttons() : none;
}

RECT Win32Backend::LabelBounds(const TLabel& label) {
    auto* peer = PeerOf<Win32LabelPeer>(label);
    return peer ? peer->Bounds() : RECT{0, 0, 0, 0};
}

// Only the labels in the part being painted: a themed control asks its parent
// to paint the little it covers, for each of the 111 spell boxes.
void Win32Backend::PaintLabels(const TWinControl& container, HDC dc) {
    RECT area;
    if (GetClipBox(dc, &area) == NULLREGION) return;
    for (const TControl* c : container.Controls())
        if (auto* label = PeerOf<Win32LabelPeer>(*c)) {
            const RECT bounds = label->Bounds();
            RECT common;
            if (IntersectRect(&common, &bounds, &area)) label->Paint(dc);
        }
}

int Win32Backend::TabIndexOf(const TTabSheet& page) {
    const TPageControl* pages = page.PageControl();
    if (!pages || !page.TabVisible()) return -1;
    int index = 0;
    for (const TTabSheet* sheet : pages->Pages()) {
        if (sheet == &page) return index;
        if (sheet->TabVisible()) ++index;
    }
    return -1;
}

void Win32Backend::SyncTabs(const TPageControl& pages) {
    HWND tabs = WindowOf(pages);
    if (!tabs) return;
    SyncingScope quiet(*this);
    TabCtrl_DeleteAllItems(tabs);
    int shown = 0;
    for (TTabSheet* sheet : pages.Pages()) {
        if (!sheet->TabVisible()) continue;
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        std::string caption = sheet->Caption();
        item.pszText = caption.data();
        SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(shown++), reinterpret_cast<LPARAM>(&item));
    }
    // The pages fill the display area below the tabs, which the tabs decide.
    RECT display;
    GetClientRect(tabs, &display);
    TabCtrl_AdjustRect(tabs, FALSE, &display);
    for (TTabSheet* sheet : pages.Pages()) {
        HWND page = WindowOf(*sheet);
        if (!page) continue;
        MoveWindow(page, display.left, display.top, display.right - display.left, display.bottom - display.top, TRUE);
        ShowWindow(page, sheet == pages.ActivePage() ? SW_SHOWNA : SW_HIDE);
    }
    if (pages.ActivePage()) TabCtrl_SetCurSel(tabs, TabIndexOf(*pages.ActivePage()));
}

namespace {
Win32PeerBase* PeerOfWindow(HWND hwnd) {
    TControl* control = Win32Backend::ControlOf(hwnd);
    return control ? PeerOf<Win32PeerBase>(*control) : nullptr;
}
}  // namespace

LRESULT Win32Backend::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // A screen reader (or any client of the accessibility API) asks: what
    // the windows are to be told is told now, before the system answers.
    if (msg == WM_GETOBJECT) StartAnnotations();
    // Another theme, or other colours: the pages' backgrounds are made again.
    if ((msg == WM_THEMECHANGED || msg == WM_SYSCOLORCHANGE) && hwnd == main_) {
        for (auto& [page, background] : pageBackgrounds_)
            if (background.brush) DeleteObject(background.brush);
        pageBackgrounds_.clear();
    }
    // A control's own window first (a radio group's buttons are tied to the
    // group, but are no window the backend handles).
    if (Win32PeerBase* own = PeerOfWindow(hwnd); own && own->Window() == hwnd) {
        LRESULT result = 0;
        if (own->Own(msg, wParam, lParam, result)) {
            handled = true;
            return result;
        }
    }
    switch (msg) {
        case WM_COMMAND:
            // Handed to the peer of the control that sent it.
            if (lParam) {
                HWND from = reinterpret_cast<HWND>(lParam);
                if (Win32PeerBase* peer = PeerOfWindow(from)) peer->Command(HIWORD(wParam), from);
                handled = true;
            }
            return 0;
        case WM_SETFOCUS: {
            // Focus on the tabs or one of our containers: the control that
            // takes focus around it has it, or (the window itself) none has.
            TControl* control = ControlOf(hwnd);
            TForm* form = control ? control->Form() : nullptr;
            while (control && !control->CanFocus()) control = control->Parent();
            if (form) form->UserFocus(control);
            return 0;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (Win32PeerBase* peer = PeerOfWindow(header->hwndFrom)) peer->Notify(*header);
            return 0;
        }
        case WM_PAINT:
        case WM_PRINTCLIENT: {
            const auto* container = dynamic_cast<const TWinControl*>(ControlOf(hwnd));
            if (!container || std::none_of(container->Controls().begin(), container->Controls().end(),
                                           [](const TControl* c) { return PeerOf<Win32LabelPeer>(*c) != nullptr; }))
                return 0;
            // A window's own painting first (a group box's frame and caption:
            // the system's, asked to paint on our DC), then its labels.
            PAINTSTRUCT ps{};
            const bool onGiven = msg == WM_PRINTCLIENT || wParam;
            HDC dc = onGiven ? reinterpret_cast<HDC>(wParam) : BeginPaint(hwnd, &ps);
            if (OriginalProc(hwnd)) CallOriginal(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
            PaintLabels(*container, dc);
            if (!onGiven) EndPaint(hwnd, &ps);
            handled = true;
            return 0;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            Win32PeerBase* peer = PeerOfWindow(reinterpret_cast<HWND>(lParam));
            if (!peer) return 0;
            handled = true;
            return reinterpret_cast<LRESULT>(peer->Background(reinterpret_cast<HDC>(wParam)));
        }
        case WM_CLOSE:
            if (hwnd == main_) {
                DestroyWindow(hwnd);
                handled = true;
            }
            return 0;
        case WM_DESTROY:
            if (hwnd == main_) {
                main_ = nullptr;
                PostQuitMessage(0);
                handled = true;
            }
            return 0;
        default: return 0;
    }
}

void Win32Backend::AttachForm(TForm& form) { form.Realise(*this); }

HWND Win32Backend::Create(TControl& c, const char* cls, DWORD style, DWORD ex) {
    HWND parent = c.Parent() ? WindowOf(*c.Parent()) : nullptr;
    if (!parent) throw std::logic_error("no window for the parent of " + c.Name);
    HWND hwnd = CreateWindowExA(ex, cls, "", style, 0, 0, 10, 10, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)),
                                GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) throw std::runtime_error("cannot create the control " + c.Name);
    return hwnd;
}

namespace {
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
}  // namespace

std::unique_ptr<TFormPeer> Win32Backend::MakePeer(TForm& form) {
    HWND window = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kFormClass, "",
                                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                  form.ClientWidth(), form.ClientHeight(), nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) throw std::runtime_error("cannot create the main window");
    dpi_ = DpiOf(window);
    {
        HDC dc = MeasuringDC();
        HGDIOBJ old = SelectObject(dc, FontFor(form.Font()));
        char face[LF_FACESIZE] = {};
        GetTextFaceA(dc, sizeof face, face);
        SelectObject(dc, old);
        faceFactor_ = form.Font().Name == face ? 1.0 : 1.1;
    }
    scale_ = faceFactor_ * dpi_ / 96.0;
    main_ = window;
    return std::make_unique<Win32FormPeer>(*this, form, window);
}

void Win32Backend::Rescale(TForm& form, int dpi, const RECT* suggested) {
    HWND window = WindowOf(form);
    if (!window || dpi <= 0) return;
    dpi_ = dpi;
    scale_ = faceFactor_ * dpi_ / 96.0;
    if (suggested)
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    {
        SyncingScope quiet(*this);
        // The layer has every control's place and font at 96 DPI: told them
        // again, each peer makes them for the new scale.
        if (auto* peer = dynamic_cast<TFormPeer*>(form.Peer())) peer->SetClientSize(form.ClientWidth(), form.ClientHeight());
        form.ForEachInside([](TControl& c) {
            if (TControlPeer* peer = c.Peer()) {
                peer->SetFont(c.Font(), !c.ParentFont());
                peer->SetBounds(c.Left(), c.Top(), c.Width(), c.Height());
            }
        });
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

std::unique_ptr<TLabelPeer> Win32Backend::MakePeer(TLabel& label) { return std::make_unique<Win32LabelPeer>(*this, label); }

std::unique_ptr<TEditPeer> Win32Backend::MakePeer(TEdit& edit) {
    // A window of the wide API: a character typed from a keyboard of another
    // script reaches it whole, and the layer can refuse it.
    HWND parent = WindowOf(*edit.Parent());
    HWND hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", kChild | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)), GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) throw std::runtime_error("cannot create the control " + edit.Name);
    Subclass(hwnd);
    return std::make_unique<Win32EditPeer>(*this, edit, hwnd);
}

std::unique_ptr<TButtonPeer> Win32Backend::MakePeer(TButton& button) {
    return std::make_unique<Win32ButtonPeer>(*this, button, Create(button, "BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, 0));
}

std::unique_ptr<TCheckBoxPeer> Win32Backend::MakePeer(TCheckBox& box) {
    return std::make_unique<Win32CheckBoxPeer>(*this, box, Create(box, "BUTTON", kChild | WS_TABSTOP | BS_AUTOCHECKBOX | BS_NOTIFY, 0));
}

std::unique_ptr<TComboBoxPeer> Win32Backend::MakePeer(TComboBox& list) {
    return std::make_unique<Win32ComboBoxPeer>(*this, list, Create(list, "COMBOBOX", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0));
}

std::unique_ptr<TRadioGroupPeer> Win32Backend::MakePeer(TRadioGroup& group) {
    HWND hwnd = Create(group, kContainerClass, kChild, WS_EX_CONTROLPARENT);
    AnnotateAsGrouping(hwnd);
    return std::make_unique<Win32RadioGroupPeer>(*this, group, hwnd);
}

std::unique_ptr<TGroupBoxPeer> Win32Backend::MakePeer(TGroupBox& group) {
    HWND hwnd = Create(group, "BUTTON", kChild | BS_GROUPBOX, WS_EX_CONTROLPARENT);
    Subclass(hwnd);
    return std::make_unique<Win32GroupBoxPeer>(*this, group, hwnd);
}

std::unique_ptr<TTabSheetPeer> Win32Backend::MakePeer(TTabSheet& sheet) {
    return std::make_unique<Win32TabSheetPeer>(*this, sheet, Create(sheet, kContainerClass, WS_CHILD | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT));
}

std::unique_ptr<TPageControlPeer> Win32Backend::MakePeer(TPageControl& pages) {
    HWND hwnd = Create(pages, WC_TABCONTROLA, kChild | WS_TABSTOP | TCS_FOCUSONBUTTONDOWN, WS_EX_CONTROLPARENT);
    Subclass(hwnd);
    return std::make_unique<Win32PageControlPeer>(*this, pages, hwnd);
}

void Win32Backend::Show(TForm& form) {
    HWND hwnd = WindowOf(form);
    auto* peer = PeerOf<Win32FormPeer>(form);
    if (!hwnd || !peer) return;
    if (peer->Position() == TPosition::poScreenCenter) {
        RECT area{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        RECT r;
        GetWindowRect(hwnd, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        SetWindowPos(hwnd, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
    }
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);
    form.UserShown();
}

bool Win32Backend::TranslateShortCut(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0)
        return false;
    const WPARAM key = msg.wParam;
    if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return false;
    TControl* control = nullptr;
    for (HWND w = msg.hwnd; w && !control; w = GetParent(w)) control = ControlOf(w);
    TForm* form = control ? control->Form() : nullptr;
    bool taken = false;
    if (form) ::Report([&] { taken = form->UserShortCut(ShortCut(static_cast<char>(key), scCtrl)); });
    return taken;
}

void Win32Backend::Run(TForm& mainForm) {
    Show(mainForm);
    // The wide API: a character from a keyboard of another script reaches
    // the edit whole, for the layer to refuse.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (TranslateShortCut(msg)) continue;
        if (main_ && IsDialogMessageW(main_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

int Win32Backend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    HWND owner = main_ && IsWindowVisible(main_) ? main_ : nullptr;
    const int answer = ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
    return answer == IDOK ? AnswerOk : AnswerCancel;
}

// ---- Names and descriptions for screen readers ---------------------------------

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
