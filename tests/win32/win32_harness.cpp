/*
 * Runs the program's form in a real Win32 window and drives it the way a user would. Win32Driver
 * posts mouse and key messages to the backend's windows and then empties the message queue, so
 * each action has been handled by the time it returns. Win32TestBackend records every message box
 * and answers it: it hooks window activation on this thread and presses the queued answer's button
 * from a timer. It can also give the window an object that notes the annotations it receives into
 * a shared ToldAnnotations, instead of making the system's service. Free functions read back what
 * a screen reader sees through each window's IAccessible, and Win32Harness builds the application
 * and form, then destroys the window and drains the queue before the application goes.
 */
#include "tests/win32/win32_harness.h"

#include "tests/contract.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdio>

namespace {

// Shared by MessageBox and the hook and timer callbacks, which receive no context of their own;
// all three are set only while a box is up.
HHOOK g_hook = nullptr;
int g_answer = IDOK;
BoxButtons* g_seen = nullptr;

// Once the box is up and settled (its default button chosen and focused),
// note its buttons and press the answer's.
void CALLBACK PressAnswer(HWND box, UINT, UINT_PTR timer, DWORD) {
    // Killed first so the timer fires only once for this box.
    KillTimer(box, timer);
    if (g_seen) {
        g_seen->ok = GetDlgItem(box, IDOK) != nullptr;
        g_seen->cancel = GetDlgItem(box, IDCANCEL) != nullptr;
        // A button counts as the default when its style's low four bits are BS_DEFPUSHBUTTON or
        // when it has the focus; IDCANCEL is checked after IDOK, so if both match, defaultId ends
        // as IDCANCEL.
        for (int id : {IDOK, IDCANCEL})
            if (HWND b = GetDlgItem(box, id); b && ((GetWindowLongA(b, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON || GetFocus() == b))
                g_seen->defaultId = id;
    }
    // When the box lacks the asked button, OK is pressed instead; for example, an IDCANCEL answer
    // on a box that only has OK presses OK.
    HWND button = GetDlgItem(box, g_answer);
    if (!button) button = GetDlgItem(box, IDOK);
    PostMessageA(button, BM_CLICK, 0, 0);
}

// On the activation of a window whose class name is "#32770", arms a 10 ms timer on it, so the
// button is pressed once the box runs its own loop. The 16-character buffer cuts longer class
// names short, so those never match.
LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        char cls[16] = {};
        GetClassNameA(box, cls, sizeof cls);
        if (std::string(cls) == "#32770") SetTimer(box, 1, 10, PressAnswer);
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

namespace {

// n counts the terminator. For example, "Gold" gives n = 5, a 5-character string, and then 4 after
// the resize. max(n, 1) leaves one character to drop when the conversion fails with 0, which
// yields "".
std::string Ansi(LPCWSTR text) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 1)), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// Takes what the window tells screen readers about its windows, and notes it.
class StandInAnnotations final : public IAccPropServices {
public:
    // Starts with one reference, the one MakeAnnotationService hands out; Release deletes the
    // object when the count reaches zero.
    explicit StandInAnnotations(std::shared_ptr<ToldAnnotations> told) : told_(std::move(told)) {}
    HRESULT WINAPI QueryInterface(REFIID iid, void** out) override {
        // The comma expression clears *out before it returns E_NOINTERFACE.
        if (iid != IID_IUnknown && iid != IID_IAccPropServices) return *out = nullptr, E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG WINAPI AddRef() override { return ++refs_; }
    ULONG WINAPI Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT WINAPI SetHwndProp(HWND hwnd, DWORD, DWORD, MSAAPROPID prop, VARIANT var) override {
        // Only a role of ROLE_SYSTEM_GROUPING is noted. A window once noted stays in groupings,
        // since ClearHwndProps erases only names and descriptions.
        if (prop == PROPID_ACC_ROLE && var.vt == VT_I4 && var.lVal == ROLE_SYSTEM_GROUPING) told_->groupings.insert(hwnd);
        return S_OK;
    }
    HRESULT WINAPI SetHwndPropStr(HWND hwnd, DWORD, DWORD, MSAAPROPID prop, LPCWSTR text) override {
        // The last text set for a window wins. It is kept as ANSI so the tests can compare it with
        // the form's own strings.
        if (prop == PROPID_ACC_NAME) told_->names[hwnd] = Ansi(text);
        if (prop == PROPID_ACC_DESCRIPTION) told_->descriptions[hwnd] = Ansi(text);
        return S_OK;
    }
    HRESULT WINAPI ClearHwndProps(HWND hwnd, DWORD, DWORD, const MSAAPROPID* props, int count) override {
        for (int i = 0; i < count; ++i) {
            // Clearing erases the entry, so Faults in the tests reads "" for that window.
            if (props[i] == PROPID_ACC_NAME) told_->names.erase(hwnd);
            if (props[i] == PROPID_ACC_DESCRIPTION) told_->descriptions.erase(hwnd);
        }
        return S_OK;
    }
    // Nothing else is asked of it.
    HRESULT WINAPI SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT WINAPI SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*, AnnoScope) override { return E_NOTIMPL; }
    HRESULT WINAPI ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT WINAPI SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*, AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT WINAPI ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
    HRESULT WINAPI DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT WINAPI SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT WINAPI SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*, AnnoScope) override { return E_NOTIMPL; }
    HRESULT WINAPI ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT WINAPI ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
    HRESULT WINAPI DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override { return E_NOTIMPL; }

private:
    std::shared_ptr<ToldAnnotations> told_;
    ULONG refs_ = 1;
};

}  // namespace

// With no ToldAnnotations given (a Win32Harness prepare callback sets standIn), this defers to the
// base. Otherwise each start is counted in made, which the tests expect to be exactly 1.
HRESULT Win32TestBackend::MakeAnnotationService(IAccPropServices** service) {
    if (!standIn) return Win32Backend::MakeAnnotationService(service);
    ++standIn->made;
    *service = new StandInAnnotations(standIn);
    return S_OK;
}

// Each call appends one entry to boxes, buttons and overWindow, so the three stay aligned by
// index. Answers are used first in, first out; with none queued, the answer is AnswerOk.
int Win32TestBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    boxes.push_back({text, caption, flags});
    buttons.push_back({});
    overWindow.push_back(MainWindow() && IsWindowVisible(MainWindow()));
    const int answer = answers.empty() ? AnswerOk : answers.front();
    if (!answers.empty()) answers.pop_front();
    // The layer's answers are the system's button numbers.
    g_answer = answer;
    // Cleared before return, so the pointer into buttons is not used after a later push_back.
    g_seen = &buttons.back();
    // The hook lives only around the base call, so only this box's activation is caught.
    g_hook = SetWindowsHookExA(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
    const int result = Win32Backend::MessageBox(text, caption, flags);
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    g_seen = nullptr;
    return result;
}

// Throws when the control has no window, such as a control not yet realised.
HWND Win32Driver::H(const TControl& c) const {
    HWND h = backend_.WindowOf(c);
    if (!h) throw std::logic_error("no window for " + c.Name);
    return h;
}

// The backend's shortcuts get the first chance at each message, then IsDialogMessageW handles
// keyboard navigation for the main window; only what neither takes is translated and dispatched.
void Win32Driver::Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (backend_.TranslateShortCut(msg)) continue;
        if (backend_.MainWindow() && IsDialogMessageW(backend_.MainWindow(), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void Win32Driver::ClickAt(HWND hwnd, POINT at) {
    // The window the mouse finds there: never a hidden or disabled one.
    POINT screen = at;
    ClientToScreen(hwnd, &screen);
    // The click goes to whatever window covers that point on screen, in that window's own client
    // coordinates, not necessarily to hwnd.
    HWND target = WindowFromPoint(screen);
    if (!target) throw std::runtime_error("no window under the mouse");
    POINT local = screen;
    ScreenToClient(target, &local);
    const LPARAM where = MAKELPARAM(local.x, local.y);
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(target, WM_LBUTTONUP, 0, where);
    Pump();
}

void Win32Driver::ClickMiddle(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    // The middle of the client area; for example, a 75x25 client area gives the point (37, 12).
    ClickAt(hwnd, POINT{r.right / 2, r.bottom / 2});
}

// Posts only WM_KEYDOWN, with a repeat count of 1, to the focused window, or to the main window
// when nothing has focus. Shift is released after the pump.
void Win32Driver::Key(UINT vk, bool shift) {
    Hold(VK_SHIFT, shift);
    HWND focus = GetFocus();
    PostMessageW(focus ? focus : backend_.MainWindow(), WM_KEYDOWN, vk, 1);
    Pump();
    Hold(VK_SHIFT, false);
}

void Win32Driver::Hold(int vk, bool down) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    // Returns early when the key is already in the wanted state, which saves the sleep. Bit 0x80
    // of a key's state byte means down.
    if (((state[vk] & 0x80) != 0) == down) return;
    state[vk] = down ? 0x80 : 0;
    SetKeyboardState(state);
    // Wine keeps a thread's key state for up to 50 ms before asking again.
    Sleep(60);
}

// Posts WM_CHAR directly, so no key translation takes place.
void Win32Driver::Char(char16_t c) {
    HWND focus = GetFocus();
    PostMessageW(focus ? focus : backend_.MainWindow(), WM_CHAR, c, 1);
    Pump();
}

void Win32Driver::Click(TButton& button) { ClickMiddle(H(button)); }

void Win32Driver::Choose(TComboBox& list, int index) {
    HWND combo = H(list);
    SetFocus(combo);
    Pump();
    int at = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    // When the list is already at index, it steps one away and then back, so the selection still
    // changes. For example, at = 0 and index = 0 gives a VK_DOWN and then a VK_UP; at = 3 and
    // index = 1 gives two VK_UPs.
    if (at == index) {
        Key(at > 0 ? VK_UP : VK_DOWN);
        at += at > 0 ? -1 : 1;
    }
    for (; at < index; ++at) Key(VK_DOWN);
    for (; at > index; --at) Key(VK_UP);
}

void Win32Driver::Choose(TRadioGroup& group, int index) {
    // at throws for an index outside the group's buttons. The click lands near the top left of the
    // button's window.
    ClickAt(backend_.RadioButtons(group).at(static_cast<size_t>(index)), POINT{6, 6});
}

void Win32Driver::Tick(TCheckBox& box, bool checked) {
    HWND h = H(box);
    // Clicks only when the state differs; otherwise it only moves the focus there.
    if ((SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked) {
        ClickAt(h, POINT{6, 6});
    } else {
        SetFocus(h);
        Pump();
    }
}

void Win32Driver::Focus(TControl& control) {
    HWND h = H(control);
    // A radio group's focus goes to its first button's window.
    if (auto* group = dynamic_cast<TRadioGroup*>(&control)) h = backend_.RadioButtons(*group).at(0);
    SetFocus(h);
    Pump();
}

void Win32Driver::ClickToTheEnd(TEdit& edit) {
    ClickMiddle(H(edit));
    Key(VK_END);
}

void Win32Driver::Keys(TEdit& edit, const std::u16string& keys) {
    ClickToTheEnd(edit);
    for (char16_t c : keys) Char(c == u'\b' ? char16_t(VK_BACK) : c);
}

// The click followed by Ctrl+A selects the whole text, so the typed characters replace it.
void Win32Driver::SelectAllAndType(TEdit& edit, const std::u16string& keys) {
    ClickMiddle(H(edit));
    Char(0x01);  // Ctrl+A, as the keyboard's translation gives it to the edit
    for (char16_t c : keys) Char(c == u'\b' ? char16_t(VK_BACK) : c);
}

void Win32Driver::Paste(TEdit& edit, const std::u16string& text) {
    if (!OpenClipboard(backend_.MainWindow())) throw std::runtime_error("cannot open the clipboard");
    EmptyClipboard();
    // Room for the text plus a terminating zero. Once SetClipboardData is given the memory, it is
    // not freed here.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    auto* data = static_cast<char16_t*>(GlobalLock(memory));
    std::copy(text.begin(), text.end(), data);
    data[text.size()] = 0;
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    ClickToTheEnd(edit);
    Char(0x16);  // Ctrl+V
}

std::u16string Win32Driver::Shown(TEdit& edit) {
    HWND h = H(edit);
    // The buffer has room for the terminator; the string is then resized to the count
    // GetWindowTextW copied.
    std::u16string text(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, u'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(h, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()))));
    return text;
}

void Win32Driver::TypeInto(TEdit& edit, const std::string& text) {
    ClickMiddle(H(edit));
    // Home and then Shift+End select the line, and the backspace deletes it. Each byte is then
    // sent as the first UTF-16 unit UnicodeFromAnsi gives for it.
    Key(VK_HOME);
    Key(VK_END, true);
    Char(VK_BACK);
    for (char c : text) Char(static_cast<char16_t>(UnicodeFromAnsi(std::string(1, c))[0]));
}

void Win32Driver::Tab(bool backwards) { Key(VK_TAB, backwards); }

void Win32Driver::Arrow(ArrowKey key) {
    // Indexed by the enum's value, so this array's order (up, down, left, right) must follow the
    // enum's.
    const UINT keys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT};
    Key(keys[static_cast<int>(key)]);
}

void Win32Driver::CtrlKey(char key) {
    Hold(VK_CONTROL, true);
    Key(static_cast<UINT>(key));
    Hold(VK_CONTROL, false);
}

void Win32Driver::Press(TShortCut key) {
    // The modifiers come from the TShortCut's flag bits, and the low byte is the virtual key. They
    // are released in reverse order after the pump.
    Hold(VK_SHIFT, (key & scShift) != 0);
    Hold(VK_CONTROL, (key & scCtrl) != 0);
    Hold(VK_MENU, (key & scAlt) != 0);
    HWND focus = GetFocus();
    // With Alt held, the system sends a key as a system key.
    PostMessageW(focus ? focus : backend_.MainWindow(), (key & scAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, key & 0xFF,
                 (key & scAlt) ? (1 | (1 << 29)) : 1);
    Pump();
    Hold(VK_MENU, false);
    Hold(VK_CONTROL, false);
    Hold(VK_SHIFT, false);
}

void Win32Driver::Close() {
    SendMessageW(backend_.MainWindow(), WM_CLOSE, 0, 0);
    Pump();
}

void Win32Driver::ShowPage(TPageControl& pages, TTabSheet& page) {
    HWND tabs = H(pages);
    const int index = backend_.TabIndexOf(page);
    // A negative index means the page has no tab, which is refused as a user could not click it.
    if (index < 0) throw EUserActionRefused("that tab is not shown");
    RECT r;
    TabCtrl_GetItemRect(tabs, index, &r);
    ClickAt(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

Win32Harness::Win32Harness(std::shared_ptr<MemoryFile> file, const std::string& startFile,
                           const std::function<void(Win32TestBackend&)>& prepare) {
    // prepare runs before the application exists, so backend settings such as standIn are in place
    // before any window is made. The driver is made after StartWith and before the window is
    // shown.
    if (prepare) prepare(backend_);
    app_ = std::make_unique<TApplication>(backend_);
    Application = app_.get();
    app_->CreateForm(form_);
    MainForm = form_;
    // Without a file in memory, the real file system.
    if (file) form_->Files = MemoryFileSystem::Around(std::move(file));
    StartWith(*form_, startFile);
    user_ = std::make_unique<Win32Driver>(backend_, *form_);
    backend_.Show(*form_);
}

Win32Harness::~Win32Harness() {
    user_.reset();
    // The driver goes first and the window is destroyed while the application still exists.
    if (HWND main = backend_.MainWindow()) DestroyWindow(main);
    // The window's end posts the quit message that would end the next box at once.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    app_.reset();
    MainForm = nullptr;
    Application = nullptr;
}

// True when every box came while the main window was visible, and also when no box came at all.
bool Win32Harness::BoxesCameOverTheWindow() {
    return std::find(backend_.overWindow.begin(), backend_.overWindow.end(), false) == backend_.overWindow.end();
}

std::vector<ShownBox> Win32Harness::TakeBoxes() {
    std::vector<ShownBox> boxes;
    // The swap leaves the backend's list empty, so each box is taken only once.
    boxes.swap(backend_.boxes);
    return boxes;
}

namespace {

// The object a screen reader asks about a window; released by the caller.
IAccessible* AccessibleOf(HWND hwnd) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))))
        return nullptr;
    return accessible;
}

// A VARIANT that asks about the object itself rather than one of its children.
VARIANT Self() {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// An accessible text as the system's ANSI string; the BSTR is freed.
std::string TakeText(HRESULT r, BSTR text) {
    std::string out;
    if (SUCCEEDED(r) && text) {
        const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
        out.resize(static_cast<size_t>(std::max(n, 1)));
        WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
        out.resize(out.size() - 1);
    }
    SysFreeString(text);
    return out;
}

}  // namespace

std::string AskAccessible(HWND hwnd, bool description) {
    IAccessible* accessible = AccessibleOf(hwnd);
    // The marker tells a window with no object apart from one whose name is empty.
    if (!accessible) return "(no accessible object)";
    BSTR text = nullptr;
    const HRESULT r = description ? accessible->get_accDescription(Self(), &text) : accessible->get_accName(Self(), &text);
    accessible->Release();
    return TakeText(r, text);
}

long AccessibleRole(HWND hwnd) {
    IAccessible* accessible = AccessibleOf(hwnd);
    if (!accessible) return -1;
    VARIANT role;
    VariantInit(&role);
    const HRESULT r = accessible->get_accRole(Self(), &role);
    accessible->Release();
    // -1 when there is no object, the call fails, or the role is not a VT_I4.
    return SUCCEEDED(r) && role.vt == VT_I4 ? role.lVal : -1;
}

HRESULT AnnotationSupport() {
    // Computed once per process. It names a 1x1 hidden STATIC window "Probe" through a fresh
    // service and reads the name back the way a screen reader would; a name not read back counts
    // as E_FAIL.
    static const HRESULT support = [] {
        const bool started = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        void* object = nullptr;
        HRESULT r = CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices, &object);
        if (SUCCEEDED(r)) {
            auto* service = static_cast<IAccPropServices*>(object);
            HWND scratch = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
            r = service->SetHwndPropStr(scratch, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, L"Probe");
            if (SUCCEEDED(r) && AskAccessible(scratch, false) != "Probe") r = E_FAIL;
            service->ClearHwndProps(scratch, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &PROPID_ACC_NAME, 1);
            DestroyWindow(scratch);
            service->Release();
        }
        // COM is uninitialised only when this call's CoInitializeEx succeeded, which includes
        // S_FALSE when the thread was already initialised.
        if (started) CoUninitialize();
        return r;
    }();
    return support;
}

std::string Win32Harness::ListCurrent(const TComboBox& list) {
    IAccessible* accessible = AccessibleOf(backend_.WindowOf(list));
    if (!accessible) return "(no accessible object)";
    BSTR text = nullptr;
    // A drop-down list's value, the text of its current item.
    const HRESULT r = accessible->get_accValue(Self(), &text);
    accessible->Release();
    return TakeText(r, text);
}

std::string Win32Harness::AccessibleName(const TControl& control) { return AskAccessible(backend_.WindowOf(control), false); }

std::string Win32Harness::AccessibleDescription(const TControl& control) {
    return AskAccessible(backend_.WindowOf(control), true);
}

std::string Win32Harness::AccessibleTextsUnreadable() {
    const HRESULT support = AnnotationSupport();
    // Empty when names can be read back. Otherwise the reason, with the probe's HRESULT in hex.
    if (SUCCEEDED(support)) return {};
    char why[200];
    std::snprintf(why, sizeof why,
                  "this system's annotation service does not take a name put on a window (0x%08lX; E_NOTIMPL is "
                  "Wine's answer): what the window tells screen readers cannot be read back here",
                  static_cast<unsigned long>(support));
    return why;
}

TTabSheet* Win32Harness::ShownPage() {
    // The page whose window shows, and whose tab is the one chosen.
    TTabSheet* shown = nullptr;
    // The last page whose window is visible. It counts only if its tab index matches the tab
    // control's selection, so a page showing under the wrong tab gives nullptr.
    for (TTabSheet* page : form_->PageControl1->Pages())
        if (HWND w = Win32Backend::WindowOf(*page); w && IsWindowVisible(w)) shown = page;
    if (!shown || Win32Backend::TabIndexOf(*shown) != TabCtrl_GetCurSel(Win32Backend::WindowOf(*form_->PageControl1)))
        return nullptr;
    return shown;
}

bool Win32Harness::WaitCursorShown() {
    // What the mouse moving over the edit makes the system show: the arrow
    // first, so that a message no window answers shows no wait cursor left
    // from before.
    const HCURSOR wait = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    HWND edit = Win32Backend::WindowOf(*form_->GoldEdit);
    SendMessageA(edit, WM_SETCURSOR, reinterpret_cast<WPARAM>(edit), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor() == wait;
}

std::unique_ptr<FlowHarness> MakeFlowHarness(std::shared_ptr<MemoryFile> file, const std::string& startFile) {
    return std::make_unique<Win32Harness>(std::move(file), startFile);
}

namespace {

// Shows a form it is handed on its own backend, and drives it through a Win32Driver made at Show.
class Win32ContractHarness final : public ContractHarness {
public:
    Win32ContractHarness() {
        // The names' bytes mean what they mean in Windows-1252 only when the
        // system's code page is that one.
        if (GetACP() != 1252) throw std::runtime_error("the ANSI code page is " + std::to_string(GetACP()) + ", not 1252");
    }
    ~Win32ContractHarness() override {
        MSG msg;
        // Drains messages left behind, such as a quit posted when the window ended.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void Show(TForm& form) override {
        backend_.AttachForm(form);
        backend_.Show(form);
        user_ = std::make_unique<Win32Driver>(backend_, form);
    }
    UserDriver& User(TForm&) override { return *user_; }
    TControl* NativeFocus(TForm&) override {
        TControl* c = nullptr;
        // Walks up from the focused window to the first window that belongs to a control, then up
        // that control's parents to one that can take focus; nullptr when there is none.
        for (HWND w = GetFocus(); w && !c; w = GetParent(w)) c = Win32Backend::ControlOf(w);
        while (c && !c->CanFocus()) c = c->Parent();
        return c;
    }
    std::pair<int, int> NativeRadio(TRadioGroup& group) override {
        const auto& buttons = Win32Backend::RadioButtons(group);
        // The index of the focused button and the index of the checked one, each -1 when no button
        // matches.
        std::pair<int, int> state{-1, -1};
        for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
            if (GetFocus() == buttons[static_cast<size_t>(i)]) state.first = i;
            if (SendMessageA(buttons[static_cast<size_t>(i)], BM_GETCHECK, 0, 0) == BST_CHECKED) state.second = i;
        }
        return state;
    }
    TBackend& Backend() override { return backend_; }
    // Queued for the next boxes, which use the answers in order.
    void Answer(int button) override { backend_.answers.push_back(button); }

private:
    Win32TestBackend backend_;
    std::unique_ptr<Win32Driver> user_;
};

}  // namespace

std::unique_ptr<ContractHarness> MakeContractHarness() { return std::make_unique<Win32ContractHarness>(); }
