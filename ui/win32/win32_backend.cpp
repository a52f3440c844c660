// The backend itself: the form's window, every message of ours routed to the
// peer it is for, the scale the window's display asks for, and the fonts and
// brushes the peers share.
#include "ui/win32/win32_peers.h"

#include <commctrl.h>
#include <oleacc.h>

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
            if (!container || !HasLabels(*container)) return 0;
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
