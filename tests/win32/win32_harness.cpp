#include "tests/win32/win32_harness.h"

#include <commctrl.h>

namespace {

HHOOK g_hook = nullptr;
int g_answer = IDOK;
BoxButtons* g_seen = nullptr;

// Once the box is up and settled (its default button chosen and focused),
// note its buttons and press the answer's.
void CALLBACK PressAnswer(HWND box, UINT, UINT_PTR timer, DWORD) {
    KillTimer(box, timer);
    if (g_seen) {
        g_seen->ok = GetDlgItem(box, IDOK) != nullptr;
        g_seen->cancel = GetDlgItem(box, IDCANCEL) != nullptr;
        for (int id : {IDOK, IDCANCEL})
            if (HWND b = GetDlgItem(box, id); b && ((GetWindowLongA(b, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON || GetFocus() == b))
                g_seen->defaultId = id;
    }
    HWND button = GetDlgItem(box, g_answer);
    if (!button) button = GetDlgItem(box, IDOK);
    PostMessageA(button, BM_CLICK, 0, 0);
}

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

int Win32TestBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    boxes.push_back({text, caption, flags});
    buttons.push_back({});
    const int answer = answers.empty() ? AnswerOk : answers.front();
    if (!answers.empty()) answers.pop_front();
    g_answer = answer == AnswerOk ? IDOK : IDCANCEL;
    g_seen = &buttons.back();
    g_hook = SetWindowsHookExA(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
    const int result = Win32Backend::MessageBox(text, caption, flags);
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    g_seen = nullptr;
    return result;
}

HWND Win32Driver::H(const TControl& c) const {
    HWND h = backend_.WindowOf(c);
    if (!h) throw std::logic_error("no window for " + c.Name);
    return h;
}

void Win32Driver::Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (IsDialogMessageA(backend_.MainWindow(), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void Win32Driver::Click(TButton& button) {
    SendMessageA(H(button), BM_CLICK, 0, 0);
    Pump();
}

void Win32Driver::Choose(TComboBox& list, int index) {
    HWND combo = H(list);
    SetFocus(combo);
    int at = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    if (at == index) {
        SendMessageA(combo, WM_KEYDOWN, at > 0 ? VK_UP : VK_DOWN, 0);
        at += at > 0 ? -1 : 1;
    }
    for (; at < index; ++at) SendMessageA(combo, WM_KEYDOWN, VK_DOWN, 0);
    for (; at > index; --at) SendMessageA(combo, WM_KEYDOWN, VK_UP, 0);
    Pump();
}

void Win32Driver::Choose(TRadioGroup& group, int index) {
    SendMessageA(backend_.RadioButtons(group).at(static_cast<size_t>(index)), BM_CLICK, 0, 0);
    Pump();
}

void Win32Driver::Tick(TCheckBox& box, bool checked) {
    HWND h = H(box);
    if ((SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked) SendMessageA(h, BM_CLICK, 0, 0);
    else SetFocus(h);
    Pump();
}

void Win32Driver::Focus(TControl& control) {
    HWND h = H(control);
    if (auto* group = dynamic_cast<TRadioGroup*>(&control)) h = backend_.RadioButtons(*group).at(0);
    SetFocus(h);
    Pump();
}

void Win32Driver::Keys(TEdit& edit, const std::string& text) {
    HWND h = H(edit);
    for (char c : text) SendMessageA(h, WM_CHAR, static_cast<unsigned char>(c), 0);
    Pump();
}

void Win32Driver::TypeInto(TEdit& edit, const std::string& text) {
    HWND h = H(edit);
    SetFocus(h);
    SendMessageA(h, EM_SETSEL, 0, -1);
    SendMessageA(h, WM_CHAR, VK_BACK, 0);
    Keys(edit, text);
}

void Win32Driver::Tab(bool backwards) {
    (void)backwards;  // Shift cannot be held down from here: forwards only
    MSG msg{};
    msg.hwnd = GetFocus();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_TAB;
    IsDialogMessageA(backend_.MainWindow(), &msg);
    Pump();
}

void Win32Driver::ShowPage(TPageControl& pages, TTabSheet& page) {
    HWND tabs = H(pages);
    const int index = backend_.TabIndexOf(page);
    if (index < 0) throw EUserActionRefused("that tab is not shown");
    RECT r;
    TabCtrl_GetItemRect(tabs, index, &r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(tabs, WM_LBUTTONUP, 0, at);
    Pump();
}

Win32Harness::Win32Harness(std::shared_ptr<MemoryFile> file) {
    app_ = std::make_unique<TApplication>(backend_);
    Application = app_.get();
    app_->CreateForm(form_);
    MainForm = form_;
    // Without a file in memory, the real file system.
    if (file) form_->Files = MemoryFileSystem::Around(std::move(file));
    user_ = std::make_unique<Win32Driver>(backend_, *form_);
    backend_.Show(*form_);
}

Win32Harness::~Win32Harness() {
    user_.reset();
    if (HWND main = backend_.MainWindow()) DestroyWindow(main);
    // The window's end posts the quit message that would end the next box at once.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    app_.reset();
    MainForm = nullptr;
    Application = nullptr;
}

std::vector<ShownBox> Win32Harness::TakeBoxes() {
    std::vector<ShownBox> boxes;
    boxes.swap(backend_.boxes);
    return boxes;
}

std::unique_ptr<FlowHarness> MakeFlowHarness(std::shared_ptr<MemoryFile> file) {
    return std::make_unique<Win32Harness>(std::move(file));
}
