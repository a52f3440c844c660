// The backend itself: the form's window, every message of ours routed to the
// peer it is for, the scale the window's display asks for, and the fonts and
// brushes the peers share.
#include "ui/win32/win32_peers.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

using namespace win32;

namespace {

Win32Backend* g_backend = nullptr;
const char* const kFormClass = "ZarnokEditorForm";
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

class Win32FormPeer final : public Win32Peer<TFormPeer> {
public:
    // Made with its caption, and its client size where the DPI it was made
    // for is the one it has (`size`, else empty), centred when so made.
    Win32FormPeer(Win32Backend& backend, TForm& form, HWND hwnd, SIZE size, bool centred)
        : Win32Peer(backend, form, hwnd), form_(form), caption_(form.Caption()), size_(size), centred_(centred) {}
    ~Win32FormPeer() override {
        // The program lets the window go: no quitting, as when the user closes it.
        if (backend_.MainWindow() == hwnd_) backend_.ForgetMainWindow();
        Untie(hwnd_);
        DestroyWindow(hwnd_);
    }
    // The window is shown by Show, and sized by its client size.
    void SetBounds(int, int, int, int) override {}
    void SetVisible(bool) override {}
    void SetCaption(const std::string& caption) override {
        if (caption == caption_) return;
        caption_ = caption;
        SetWindowTextA(hwnd_, caption.c_str());
    }
    // The frame as the window has it now: the system draws it at the DPI it
    // knows the window at, which is the new one once the window has taken
    // the rectangle suggested for it (and, under Wine, always the system's).
    void SetClientSize(int width, int height) override {
        const SIZE wanted{backend_.Scaled(width), backend_.Scaled(height)};
        if (wanted.cx == size_.cx && wanted.cy == size_.cy) return;
        RECT window, client;
        GetWindowRect(hwnd_, &window);
        GetClientRect(hwnd_, &client);
        SetWindowPos(hwnd_, nullptr, 0, 0, wanted.cx + (window.right - window.left) - client.right,
                     wanted.cy + (window.bottom - window.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        size_ = wanted;
        centred_ = false;
    }
    // The window has another size than the one last given (a new DPI).
    void ForgetSize() {
        size_ = SIZE{0, 0};
        centred_ = false;
    }
    bool Centred() const { return centred_; }
    void SetColor(TColor color) override {
        if (color == color_) return;
        color_ = color;
        if (IsWindowVisible(hwnd_)) InvalidateRect(hwnd_, nullptr, TRUE);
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
    std::string caption_;
    SIZE size_;
    bool centred_;
    TColor color_ = TColor::clBtnFace;
    TPosition position_ = TPosition::poScreenCenter;
};

Win32PeerBase* PeerOfWindow(HWND hwnd) {
    TControl* control = Win32Backend::ControlOf(hwnd);
    return control ? PeerOf<Win32PeerBase>(*control) : nullptr;
}

}  // namespace

namespace win32 {

Win32Backend* CurrentBackend() { return g_backend; }

void Tie(HWND hwnd, TControl* control) { g_controls[hwnd] = control; }
void Untie(HWND hwnd) { g_controls.erase(hwnd); }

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

// uxtheme is loaded by the common controls when they draw themed.
bool Themed() {
    static const auto isThemed = Newer<BOOL(WINAPI*)()>("uxtheme.dll", "IsAppThemed");
    return isThemed && isThemed();
}

bool DrawParentBackground(HWND hwnd, HDC dc) {
    static const auto draw = Newer<HRESULT(WINAPI*)(HWND, HDC, const RECT*)>("uxtheme.dll", "DrawThemeParentBackground");
    return draw && SUCCEEDED(draw(hwnd, dc, nullptr));
}

}  // namespace win32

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
    ForgetTheme();
    if (annotations_) annotations_->Release();
    if (comStarted_) CoUninitialize();
    if (measuring_) DeleteDC(measuring_);
    if (inkPicture_) DeleteObject(inkPicture_);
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

HANDLE Win32Backend::ButtonTheme() {
    if (buttonThemeOpened_) return buttonTheme_;
    if (!main_ || !Themed()) return nullptr;
    static const auto open = Newer<HANDLE(WINAPI*)(HWND, LPCWSTR)>("uxtheme.dll", "OpenThemeData");
    buttonThemeOpened_ = true;
    buttonTheme_ = open ? open(main_, L"BUTTON") : nullptr;
    return buttonTheme_;
}

void Win32Backend::ForgetTheme() {
    static const auto close = Newer<HRESULT(WINAPI*)(HANDLE)>("uxtheme.dll", "CloseThemeData");
    if (buttonTheme_ && close) close(buttonTheme_);
    buttonTheme_ = nullptr;
    buttonThemeOpened_ = false;
}

HWND Win32Backend::Host(const TControl& control, POINT& origin) const {
    origin = POINT{0, 0};
    const TControl* p = control.Parent();
    for (; p && !WindowOf(*p); p = p->Parent()) {
        origin.x += Scaled(p->Left());
        origin.y += Scaled(p->Top());
    }
    return p ? WindowOf(*p) : nullptr;
}

RECT Win32Backend::Placement(const TControl& control) const {
    POINT at{0, 0};
    Host(control, at);
    const int left = at.x + Scaled(control.Left()), top = at.y + Scaled(control.Top());
    return RECT{left, top, left + Scaled(control.Width()), top + Scaled(control.Height())};
}

bool Win32Backend::Follows(HWND host, HWND child, HWND after) const {
    const auto it = stacking_.find(host);
    if (it == stacking_.end()) return false;
    const auto at = std::find(it->second.begin(), it->second.end(), child);
    if (at == it->second.end()) return false;
    return after == HWND_TOP ? at == it->second.begin() : at != it->second.begin() && *std::prev(at) == after;
}

void Win32Backend::Restack(HWND host, HWND child, HWND after) {
    std::vector<HWND>& order = stacking_[host];
    std::erase(order, child);
    const auto at = after == HWND_TOP ? order.begin() : std::find(order.begin(), order.end(), after);
    order.insert(at == order.end() ? order.end() : (after == HWND_TOP ? at : std::next(at)), child);
}

void Win32Backend::Unstack(HWND child) {
    for (auto& [host, order] : stacking_) std::erase(order, child);
    stacking_.erase(child);
}

HWND Win32Backend::HostOf(const TControl& control) {
    const TControl* p = control.Parent();
    while (p && !WindowOf(*p)) p = p->Parent();
    return p ? WindowOf(*p) : nullptr;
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

LRESULT Win32Backend::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // A screen reader (or any client of the accessibility API) asks: what
    // the windows are to be told is told now, before the system answers.
    if (msg == WM_GETOBJECT) StartAnnotations();
    // Another theme, or other colours: the pages' backgrounds are made again.
    if ((msg == WM_THEMECHANGED || msg == WM_SYSCOLORCHANGE) && hwnd == main_) {
        for (auto& [page, background] : pageBackgrounds_)
            if (background.brush) DeleteObject(background.brush);
        pageBackgrounds_.clear();
        ForgetTheme();
    }
    // A child window's own WM_SETCURSOR goes up to its parents first: the
    // form, or the container it lies in, answers for all of them.
    if (msg == WM_SETCURSOR && waiting_) {
        ::SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
        handled = true;
        return TRUE;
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
            if (!container || !HasWindowless(*container)) return 0;
            // A window's own painting first (a system window's, asked to
            // paint on our DC), then its group boxes and labels.
            PAINTSTRUCT ps{};
            const bool onGiven = msg == WM_PRINTCLIENT || wParam;
            HDC dc = onGiven ? reinterpret_cast<HDC>(wParam) : BeginPaint(hwnd, &ps);
            if (OriginalProc(hwnd)) CallOriginal(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
            PaintWindowless(*container, dc);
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
            // The close box, Alt+F4, the system menu: the form hears of it,
            // then the window goes, with nothing asked.
            if (hwnd == main_) {
                if (auto* form = dynamic_cast<TForm*>(ControlOf(hwnd))) form->UserClose();
                DestroyWindow(hwnd);
                handled = true;
            }
            return 0;
        case WM_QUERYENDSESSION:
            handled = true;
            return TRUE;
        case WM_ENDSESSION:
            // The session ends without a WM_CLOSE: the form hears of it as of
            // a close, for what it keeps.
            if (hwnd == main_ && wParam)
                if (auto* form = dynamic_cast<TForm*>(ControlOf(hwnd))) form->UserClose();
            handled = true;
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

std::unique_ptr<TFormPeer> Win32Backend::MakePeer(TForm& form) {
    // The window is made at its size, in its place and with its title: each
    // change of a window after it is made is a round trip to the window
    // system. Its size needs the DPI it will have, the system's (that of the
    // display it opens on), and the face that stands in for the design's.
    static const auto systemDpi = Newer<UINT(WINAPI*)()>("user32.dll", "GetDpiForSystem");
    static const auto frameForDpi = Newer<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("user32.dll", "AdjustWindowRectExForDpi");
    const auto measure = [&] {
        HDC dc = MeasuringDC();
        HGDIOBJ old = SelectObject(dc, FontFor(form.Font()));
        char face[LF_FACESIZE] = {};
        GetTextFaceA(dc, sizeof face, face);
        SelectObject(dc, old);
        faceFactor_ = form.Font().Name == face ? 1.0 : 1.1;
        scale_ = faceFactor_ * dpi_ / 96.0;
    };
    dpi_ = systemDpi ? static_cast<int>(systemDpi()) : 0;
    if (dpi_ <= 0) dpi_ = DpiOf(nullptr);
    measure();
    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    constexpr DWORD ex = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    const SIZE client{Scaled(form.ClientWidth()), Scaled(form.ClientHeight())};
    RECT frame{0, 0, client.cx, client.cy};
    if (!(frameForDpi && frameForDpi(&frame, style, FALSE, ex, static_cast<UINT>(dpi_)))) AdjustWindowRectEx(&frame, style, FALSE, ex);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    const bool centred = form.Position() == TPosition::poScreenCenter;
    if (centred) {
        RECT area{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        x = area.left + (area.right - area.left - w) / 2;
        y = area.top + (area.bottom - area.top - h) / 2;
    }
    HWND window = CreateWindowExA(ex, kFormClass, form.Caption().c_str(), style, x, y, w, h, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    if (!window) throw std::runtime_error("cannot create the main window");
    main_ = window;
    // Opened on a display of another scale: sized again when told its size.
    const int dpi = DpiOf(window);
    const bool asMade = dpi == dpi_;
    if (!asMade) {
        dpi_ = dpi;
        measure();
    }
    return std::make_unique<Win32FormPeer>(*this, form, window, asMade ? client : SIZE{0, 0}, centred && asMade);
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
        if (auto* peer = PeerOf<Win32FormPeer>(form)) {
            peer->ForgetSize();
            peer->SetClientSize(form.ClientWidth(), form.ClientHeight());
        }
        form.ForEachInside([](TControl& c) {
            if (TControlPeer* peer = c.Peer()) {
                peer->SetFont(c.Font(), !c.ParentFont());
                peer->SetBounds(c.Left(), c.Top(), c.Width(), c.Height());
            }
        });
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Win32Backend::Show(TForm& form) {
    HWND hwnd = WindowOf(form);
    auto* peer = PeerOf<Win32FormPeer>(form);
    if (!hwnd || !peer) return;
    if (peer->Position() == TPosition::poScreenCenter && !peer->Centred()) {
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
    // Keys with Ctrl or Alt, and Tab: the layer decides them, before the edit
    // (its own undo) or the dialog manager (its own Tab, which skips the
    // tabs of a page control and takes Ctrl+Tab for Tab) sees them.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    const WPARAM key = msg.wParam;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    const bool named = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == VK_TAB || key == VK_PRIOR ||
                       key == VK_NEXT || key == VK_BACK;
    if (!named || (!ctrl && !alt && key != VK_TAB)) return false;
    TControl* control = nullptr;
    for (HWND w = msg.hwnd; w && !control; w = GetParent(w)) control = ControlOf(w);
    TForm* form = control ? control->Form() : nullptr;
    // A held key repeats Tab and the form's actions, never a button's click.
    const bool repeated = (msg.lParam & (1 << 30)) != 0;
    const TShortCut shortCut = static_cast<TShortCut>(static_cast<unsigned char>(key) | (shift ? scShift : 0) |
                                                      (ctrl ? scCtrl : 0) | (alt ? scAlt : 0));
    bool taken = false;
    if (form) Report([&] { taken = form->UserShortCut(shortCut, repeated); });
    return taken;
}

bool Win32Backend::RealiseWhileIdle(TForm& form) {
    MSG msg;
    bool more = true;
    while (more && WindowOf(form) && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) more = form.RealiseIdle();
    return more;
}

void Win32Backend::Run(TForm& mainForm) {
    Show(mainForm);
    // The wide API: a character from a keyboard of another script reaches
    // the edit whole, for the layer to refuse.
    MSG msg;
    bool idleWork = true;
    for (;;) {
        if (idleWork) idleWork = RealiseWhileIdle(mainForm);
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        if (TranslateShortCut(msg)) continue;
        if (main_ && IsDialogMessageW(main_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void Win32Backend::SetCursor(TCursor cursor) {
    waiting_ = cursor == TCursor::crHourGlass;
    if (waiting_) {
        ::SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
        return;
    }
    // The window under the mouse, if it is ours, is asked as a move of the
    // mouse would ask it; another program's window is its own business.
    POINT at;
    if (!GetCursorPos(&at)) return;
    HWND under = WindowFromPoint(at);
    if (!under || GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return;
    const LRESULT hit = SendMessageA(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
    SendMessageA(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(hit, WM_MOUSEMOVE));
}

int Win32Backend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    HWND owner = main_ && IsWindowVisible(main_) ? main_ : nullptr;
    const int answer = ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
    switch (answer) {
        case IDOK: return AnswerOk;
        case IDYES: return AnswerYes;
        case IDNO: return AnswerNo;
        default: return AnswerCancel;  // Cancel, Escape, the close box
    }
}
