// The peers: a window of the system's, or for a label a place on its
// parent's, for each control kind, and the widget set's MakePeer for each but
// the form, whose window is the backend's own (win32_backend.cpp).
#include "ui/win32/win32_peers.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

using namespace win32;

namespace {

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

    void SetFocus() override {}  // a label takes no focus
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
        // The edit's own undo (its context menu, EM_UNDO) would take back
        // typing behind the layer's back: it is the form's undo instead, the
        // one history of the window, and there is always something to offer.
        if (msg == WM_UNDO || msg == EM_UNDO) {
            if (TForm* form = control_.Form()) Report([&] { form->UserShortCut(ShortCut('Z', scCtrl)); });
            result = TRUE;
            return true;
        }
        if (msg == EM_CANUNDO) {
            result = TRUE;
            return true;
        }
        if (msg != WM_CHAR || wParam < 1 || wParam > 26 || wParam == 8 || wParam == 9 || wParam == 10 || wParam == 13)
            return false;
        bool taken = false;
        Report([&] { taken = edit_.UserCtrlKey(static_cast<char>('A' + wParam - 1)); });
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
        if (HWND now = Button(index); now && before && GetFocus() == before && now != before) ::SetFocus(now);
    }
    // Focus goes to the button Tab would stop at.
    void SetFocus() override {
        if (HWND b = Button(focusItem_)) ::SetFocus(b);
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
            Win32Backend* backend = CurrentBackend();
            if (!group || !backend) break;
            LRESULT r;
            {
                // The click the system reports for it is not the user's.
                Win32Backend::SyncingScope quiet(*backend);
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

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

}  // namespace

namespace win32 {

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

bool HasLabels(const TWinControl& container) {
    return std::any_of(container.Controls().begin(), container.Controls().end(),
                       [](const TControl* c) { return PeerOf<Win32LabelPeer>(*c) != nullptr; });
}

// Only the labels in the part being painted: a themed control asks its parent
// to paint the little it covers, for each of the 111 spell boxes.
void PaintLabels(const TWinControl& container, HDC dc) {
    RECT area;
    if (GetClipBox(dc, &area) == NULLREGION) return;
    for (const TControl* c : container.Controls())
        if (auto* label = PeerOf<Win32LabelPeer>(*c)) {
            const RECT bounds = label->Bounds();
            RECT common;
            if (IntersectRect(&common, &bounds, &area)) label->Paint(dc);
        }
}

}  // namespace win32

const std::vector<HWND>& Win32Backend::RadioButtons(const TRadioGroup& group) {
    static const std::vector<HWND> none;
    auto* peer = PeerOf<Win32RadioGroupPeer>(group);
    return peer ? peer->Buttons() : none;
}

RECT Win32Backend::LabelBounds(const TLabel& label) {
    auto* peer = PeerOf<Win32LabelPeer>(label);
    return peer ? peer->Bounds() : RECT{0, 0, 0, 0};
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

HWND Win32Backend::Create(TControl& c, const char* cls, DWORD style, DWORD ex) {
    HWND parent = c.Parent() ? WindowOf(*c.Parent()) : nullptr;
    if (!parent) throw std::logic_error("no window for the parent of " + c.Name);
    HWND hwnd = CreateWindowExA(ex, cls, "", style, 0, 0, 10, 10, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)),
                                GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) throw std::runtime_error("cannot create the control " + c.Name);
    return hwnd;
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
