#include "ui/win32/win32_backend.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

namespace {

Win32Backend* g_backend = nullptr;
const char* const kFormClass = "ZarnokEditorForm";
const char* const kContainerClass = "ZarnokEditorContainer";
std::map<HWND, WNDPROC> g_originalProcs;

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
LRESULT CALLBACK GroupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT r = Dispatch(hwnd, msg, wParam, lParam, handled);
    if (handled) return r;
    auto it = g_originalProcs.find(hwnd);
    return it != g_originalProcs.end() ? CallWindowProcA(it->second, hwnd, msg, wParam, lParam)
                                       : DefWindowProcA(hwnd, msg, wParam, lParam);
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

std::string WindowText(HWND hwnd) {
    const int n = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    GetWindowTextA(hwnd, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

}  // namespace

// ---- Peer -------------------------------------------------------------------------

class Win32Peer final : public TPeer {
public:
    Win32Peer(Win32Backend& backend, TControl& control, HWND hwnd) : backend_(backend), control_(control), hwnd_(hwnd) {}
    void Changed(TProperty what) override;

private:
    void LayOutRadios();
    void SizeLabel();
    Win32Backend& backend_;
    TControl& control_;
    HWND hwnd_;
};

void Win32Peer::SizeLabel() {
    auto& label = static_cast<TLabel&>(control_);
    HDC dc = backend_.MeasuringDC();
    HGDIOBJ old = SelectObject(dc, backend_.FontFor(label.Font()));
    SIZE size{0, 13};
    const std::string& text = label.Caption();
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    MoveWindow(hwnd_, backend_.Scaled(label.Left()), backend_.Scaled(label.Top()), std::max<LONG>(size.cx, 1),
               std::max<LONG>(size.cy, 13), TRUE);
}

void Win32Peer::LayOutRadios() {
    auto& group = static_cast<TRadioGroup&>(control_);
    const auto& buttons = backend_.RadioButtons(group);
    const int n = static_cast<int>(buttons.size());
    const int columns = std::max(1, group.Columns());
    const int rows = std::max(1, (n + columns - 1) / columns);
    const int cellW = (backend_.Scaled(group.Width()) - 8) / columns;
    const int cellH = (backend_.Scaled(group.Height()) - 4) / rows;
    for (int i = 0; i < n; ++i)
        MoveWindow(buttons[static_cast<size_t>(i)], 6 + (i / rows) * cellW, 2 + (i % rows) * cellH, cellW - 2, cellH, TRUE);
}

void Win32Peer::Changed(TProperty what) {
    const bool all = what == TProperty::All;
    const bool wasSyncing = backend_.syncing_;
    backend_.syncing_ = true;
    auto* form = dynamic_cast<TForm*>(&control_);
    auto* sheet = dynamic_cast<TTabSheet*>(&control_);
    bool sizeLabel = false;  // once, after bounds, font and caption are all set

    if ((all || what == TProperty::Bounds) && !sheet) {
        if (form) {
            RECT r{0, 0, backend_.Scaled(form->ClientWidth), backend_.Scaled(form->ClientHeight)};
            AdjustWindowRectEx(&r, GetWindowLongA(hwnd_, GWL_STYLE), FALSE, GetWindowLongA(hwnd_, GWL_EXSTYLE));
            SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        } else if (dynamic_cast<TLabel*>(&control_)) {
            sizeLabel = true;
        } else {
            int height = backend_.Scaled(control_.Height());
            // A drop-down list's window height is its open list's.
            if (auto* list = dynamic_cast<TComboBox*>(&control_)) height += list->ItemHeight * list->DropDownCount + 4;
            MoveWindow(hwnd_, backend_.Scaled(control_.Left()), backend_.Scaled(control_.Top()),
                       backend_.Scaled(control_.Width()), height, TRUE);
            if (dynamic_cast<TRadioGroup*>(&control_)) LayOutRadios();
            if (auto* pages = dynamic_cast<TPageControl*>(&control_)) backend_.SyncTabs(*pages);
        }
    }
    if (all || what == TProperty::Enabled) {
        const BOOL enabled = control_.EnabledInTree();
        EnableWindow(hwnd_, enabled);
        if (auto* group = dynamic_cast<TRadioGroup*>(&control_))
            for (HWND b : backend_.RadioButtons(*group)) EnableWindow(b, enabled);
    }
    if ((all || what == TProperty::Visible) && !form && !sheet) ShowWindow(hwnd_, control_.Visible() ? SW_SHOWNA : SW_HIDE);
    if (all || what == TProperty::Font) {
        HFONT font = backend_.FontFor(control_.Font());
        SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        if (auto* group = dynamic_cast<TRadioGroup*>(&control_))
            for (HWND b : backend_.RadioButtons(*group)) SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        if (dynamic_cast<TLabel*>(&control_)) sizeLabel = true;
    }
    if (all || what == TProperty::Text) {
        if (form) SetWindowTextA(hwnd_, form->Caption().c_str());
        if (auto* label = dynamic_cast<TLabel*>(&control_)) {
            SetWindowTextA(hwnd_, label->Caption().c_str());
            sizeLabel = true;
        }
        if (auto* edit = dynamic_cast<TEdit*>(&control_)) {
            if (WindowText(hwnd_) != edit->Text()) SetWindowTextA(hwnd_, edit->Text().c_str());
        }
        if (auto* button = dynamic_cast<TButton*>(&control_)) SetWindowTextA(hwnd_, button->Caption().c_str());
        if (auto* group = dynamic_cast<TGroupBox*>(&control_)) SetWindowTextA(hwnd_, group->Caption().c_str());
        if (sheet && sheet->PageControl()) backend_.SyncTabs(*sheet->PageControl());
    }
    if (all || what == TProperty::Items || what == TProperty::ItemIndex) {
        if (auto* list = dynamic_cast<TComboBox*>(&control_)) {
            if (all || what == TProperty::Items) {
                SendMessageA(hwnd_, CB_RESETCONTENT, 0, 0);
                for (const auto& item : list->Items()) SendMessageA(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
            }
            SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(list->ItemIndex()), 0);
        }
        if (auto* group = dynamic_cast<TRadioGroup*>(&control_)) {
            auto& buttons = backend_.radios_[group];
            if (all || what == TProperty::Items) {
                for (HWND b : buttons) {
                    backend_.controls_.erase(b);
                    DestroyWindow(b);
                }
                buttons.clear();
                HFONT font = backend_.FontFor(control_.Font());
                for (size_t i = 0; i < group->Items().size(); ++i) {
                    const DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | BS_NOTIFY | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
                    HWND b = CreateWindowExA(0, "BUTTON", group->Items()[i].c_str(), style, 0, 0, 10, 10, hwnd_,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(1000 + i)), GetModuleHandleA(nullptr), nullptr);
                    SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
                    EnableWindow(b, control_.EnabledInTree());
                    buttons.push_back(b);
                    backend_.controls_[b] = &control_;
                }
                LayOutRadios();
            }
            for (size_t i = 0; i < buttons.size(); ++i)
                SendMessageA(buttons[i], BM_SETCHECK, static_cast<int>(i) == group->ItemIndex() ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    if (all || what == TProperty::Checked)
        if (auto* box = dynamic_cast<TCheckBox*>(&control_))
            SendMessageA(hwnd_, BM_SETCHECK, box->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
    if (all || what == TProperty::TabVisible || what == TProperty::ActivePage)
        if (auto* pages = dynamic_cast<TPageControl*>(&control_)) backend_.SyncTabs(*pages);
    if (sizeLabel) SizeLabel();
    backend_.syncing_ = wasSyncing;
}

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
    if (measuring_) DeleteDC(measuring_);
    for (auto& [key, font] : fonts_) DeleteObject(font);
    if (g_backend == this) g_backend = nullptr;
}

HFONT Win32Backend::FontFor(const TFont& f) {
    const std::string key = f.Name + "/" + std::to_string(f.Height) + (f.Bold ? "b" : "") + (f.Underline ? "u" : "");
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    HFONT font = CreateFontA(-f.Height, 0, 0, 0, f.Bold ? FW_BOLD : FW_NORMAL, FALSE, f.Underline, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                             f.Name.c_str());
    fonts_[key] = font;
    return font;
}

HDC Win32Backend::MeasuringDC() {
    if (!measuring_) measuring_ = CreateCompatibleDC(nullptr);
    return measuring_;
}

HWND Win32Backend::WindowOf(const TControl& control) const {
    auto it = windows_.find(&control);
    return it == windows_.end() ? nullptr : it->second;
}

TControl* Win32Backend::ControlOf(HWND hwnd) const {
    auto it = controls_.find(hwnd);
    return it == controls_.end() ? nullptr : it->second;
}

const std::vector<HWND>& Win32Backend::RadioButtons(const TRadioGroup& group) const {
    static const std::vector<HWND> none;
    auto it = radios_.find(&group);
    return it == radios_.end() ? none : it->second;
}

int Win32Backend::TabIndexOf(const TTabSheet& page) const {
    auto it = shownTabs_.find(page.PageControl());
    if (it == shownTabs_.end()) return -1;
    auto at = std::find(it->second.begin(), it->second.end(), &page);
    return at == it->second.end() ? -1 : static_cast<int>(at - it->second.begin());
}

void Win32Backend::SyncTabs(TPageControl& pages) {
    HWND tabs = WindowOf(pages);
    if (!tabs) return;
    const bool wasSyncing = syncing_;
    syncing_ = true;
    for (TTabSheet* sheet : pages.Pages())
        if (sheet->TabVisible()) Realize(*sheet);
    // Hidden tabs are taken out of the control and put back in their place.
    auto& shown = shownTabs_[&pages];
    shown.clear();
    TabCtrl_DeleteAllItems(tabs);
    for (TTabSheet* sheet : pages.Pages()) {
        if (!sheet->TabVisible()) continue;
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        std::string caption = sheet->Caption();
        item.pszText = caption.data();
        SendMessageA(tabs, TCM_INSERTITEMA, shown.size(), reinterpret_cast<LPARAM>(&item));
        shown.push_back(sheet);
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
    syncing_ = wasSyncing;
}

void Win32Backend::Report(TControl* control, WORD code, HWND from) {
    if (!control || syncing_) return;
    try {
        switch (code) {
            case BN_SETFOCUS:
            case EN_SETFOCUS:
            case CBN_SETFOCUS:
                if (TForm* form = control->Form()) form->UserFocus(control);
                return;
            default: break;
        }
        if (auto* button = dynamic_cast<TButton*>(control); button && code == BN_CLICKED) button->UserClick();
        if (auto* box = dynamic_cast<TCheckBox*>(control); box && code == BN_CLICKED)
            box->UserSetChecked(SendMessageA(from, BM_GETCHECK, 0, 0) == BST_CHECKED);
        if (auto* group = dynamic_cast<TRadioGroup*>(control); group && code == BN_CLICKED) {
            const auto& buttons = RadioButtons(*group);
            const auto at = std::find(buttons.begin(), buttons.end(), from);
            if (at != buttons.end()) group->UserSelect(static_cast<int>(at - buttons.begin()));
        }
        if (auto* list = dynamic_cast<TComboBox*>(control); list && code == CBN_SELCHANGE)
            list->UserSelect(static_cast<int>(SendMessageA(from, CB_GETCURSEL, 0, 0)));
        if (auto* edit = dynamic_cast<TEdit*>(control); edit && code == EN_CHANGE) {
            if (!edit->UserTextChanged(WindowText(from))) {
                syncing_ = true;
                SetWindowTextA(from, edit->Text().c_str());
                syncing_ = false;
            }
        }
    } catch (const EUserActionRefused&) {
        // The native control let through what the layer refuses: show the truth again.
        if (control->Peer()) control->Peer()->Changed(TProperty::All);
    }
}

LRESULT Win32Backend::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    switch (msg) {
        case WM_COMMAND:
            if (lParam) {
                HWND from = reinterpret_cast<HWND>(lParam);
                Report(ControlOf(from), HIWORD(wParam), from);
                handled = true;
            }
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            auto* pages = dynamic_cast<TPageControl*>(ControlOf(header->hwndFrom));
            if (!pages || syncing_) return 0;
            if (header->code == TCN_SELCHANGE) {
                const int index = TabCtrl_GetCurSel(header->hwndFrom);
                const auto& shown = shownTabs_[pages];
                try {
                    if (index >= 0 && index < static_cast<int>(shown.size())) pages->UserSelectPage(shown[static_cast<size_t>(index)]);
                } catch (const EUserActionRefused&) {
                }
                SyncTabs(*pages);
                handled = true;
            } else if (header->code == NM_SETFOCUS) {
                if (TForm* form = pages->Form()) form->UserFocus(pages);
            }
            return 0;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            TControl* control = ControlOf(reinterpret_cast<HWND>(lParam));
            if (!control) return 0;
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, ColorRef(control->Font().Color));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            handled = true;
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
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

void Win32Backend::AttachForm(TForm& form) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    form_ = &form;
    {
        HDC dc = MeasuringDC();
        HGDIOBJ old = SelectObject(dc, FontFor(form.Font()));
        char face[LF_FACESIZE] = {};
        GetTextFaceA(dc, sizeof face, face);
        SelectObject(dc, old);
        scale_ = form.Font().Name == face ? 1.0 : 1.1;
    }
    main_ = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kFormClass, form.Caption().c_str(),
                            WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            form.ClientWidth, form.ClientHeight, nullptr, nullptr, instance, nullptr);
    if (!main_) throw std::runtime_error("cannot create the main window");
    windows_[&form] = main_;
    controls_[main_] = &form;

    // The controls of pages whose tab is hidden (the character pages, until a
    // savegame is loaded) get their windows when the tab is first shown:
    // nearly every window of the form lies on them, and each costs start-up
    // time, most of all under Wine.
    std::vector<TControl*> now;
    for (const auto& owned : form.Components()) {
        TControl* c = owned.get();
        if (TTabSheet* sheet = c->Sheet(); sheet && !sheet->TabVisible()) deferred_.push_back(c);
        else now.push_back(c);
    }
    MakeWindows(now);
    form.AttachPeer(std::make_unique<Win32Peer>(*this, form, main_));
}

void Win32Backend::Realize(const TTabSheet& sheet) {
    std::vector<TControl*> now;
    std::erase_if(deferred_, [&](TControl* c) {
        if (c->Sheet() != &sheet) return false;
        now.push_back(c);
        return true;
    });
    if (!now.empty()) MakeWindows(now);
}

void Win32Backend::MakeWindows(const std::vector<TControl*>& controls) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    std::vector<TControl*> made;
    for (TControl* c : controls) {
        HWND parent = c->Parent() ? WindowOf(*c->Parent()) : main_;
        const char* cls = nullptr;
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        DWORD ex = 0;
        if (dynamic_cast<TPageControl*>(c)) {
            cls = WC_TABCONTROLA;
            style |= WS_TABSTOP | TCS_FOCUSONBUTTONDOWN;
            ex = WS_EX_CONTROLPARENT;
        } else if (dynamic_cast<TTabSheet*>(c)) {
            cls = kContainerClass;
            style = WS_CHILD | WS_CLIPSIBLINGS;
            ex = WS_EX_CONTROLPARENT;
        } else if (dynamic_cast<TGroupBox*>(c)) {
            cls = "BUTTON";
            style |= BS_GROUPBOX;
            ex = WS_EX_CONTROLPARENT;
        } else if (dynamic_cast<TLabel*>(c)) {
            cls = "STATIC";
            style |= SS_LEFT | SS_NOPREFIX;
        } else if (dynamic_cast<TEdit*>(c)) {
            cls = "EDIT";
            style |= WS_TABSTOP | ES_AUTOHSCROLL;
            ex = WS_EX_CLIENTEDGE;
        } else if (dynamic_cast<TButton*>(c)) {
            cls = "BUTTON";
            style |= WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY;
        } else if (dynamic_cast<TComboBox*>(c)) {
            cls = "COMBOBOX";
            style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
        } else if (dynamic_cast<TCheckBox*>(c)) {
            cls = "BUTTON";
            style |= WS_TABSTOP | BS_AUTOCHECKBOX | BS_NOTIFY;
        } else if (dynamic_cast<TRadioGroup*>(c)) {
            cls = kContainerClass;
            ex = WS_EX_CONTROLPARENT;
        }
        if (!cls) continue;
        HWND hwnd = CreateWindowExA(ex, cls, "", style, 0, 0, 10, 10, parent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)), instance, nullptr);
        if (!hwnd) throw std::runtime_error("cannot create the control " + c->Name);
        if (dynamic_cast<TGroupBox*>(c))
            g_originalProcs[hwnd] = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GroupProc)));
        if (auto* edit = dynamic_cast<TEdit*>(c); edit && edit->MaxLength() > 0)
            SendMessageA(hwnd, EM_LIMITTEXT, static_cast<WPARAM>(edit->MaxLength()), 0);
        windows_[c] = hwnd;
        controls_[hwnd] = c;
        made.push_back(c);
    }
    for (TControl* c : made) c->AttachPeer(std::make_unique<Win32Peer>(*this, *c, WindowOf(*c)));

    // The Tab key follows the z-order within each container: make it the tab
    // order, in every container that got a window now and in their parents.
    std::vector<const TWinControl*> containers;
    for (TControl* c : made) {
        if (auto* w = dynamic_cast<const TWinControl*>(c)) containers.push_back(w);
        if (c->Parent()) containers.push_back(c->Parent());
        else if (form_) containers.push_back(form_);
    }
    std::sort(containers.begin(), containers.end());
    containers.erase(std::unique(containers.begin(), containers.end()), containers.end());
    for (const TWinControl* container : containers) {
        HWND after = HWND_TOP;
        for (TControl* child : container->TabOrdered()) {
            HWND hwnd = WindowOf(*child);
            if (!hwnd) continue;
            SetWindowPos(hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            after = hwnd;
        }
    }
}

void Win32Backend::Show(TForm& form) {
    HWND hwnd = WindowOf(form);
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT r;
    GetWindowRect(hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(hwnd, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);
}

void Win32Backend::Run(TForm& mainForm) {
    Show(mainForm);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (main_ && IsDialogMessageA(main_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int Win32Backend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    HWND owner = main_ && IsWindowVisible(main_) ? main_ : nullptr;
    const int answer = ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
    return answer == IDOK ? AnswerOk : AnswerCancel;
}
