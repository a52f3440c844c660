// The peers: a window of the system's, or for a label a place on its
// parent's, for each control kind, and the widget set's MakePeer for each but
// the form, whose window is the backend's own (win32_backend.cpp).
#include "ui/win32/win32_peers.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace win32;

namespace {

constexpr UINT kLabelFormat = DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP;

}  // namespace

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
    Win32LabelPeer(Win32Backend& backend, TLabel& label) : backend_(backend), label_(label), parent_(Win32Backend::HostOf(label)) {
        if (!parent_) throw std::logic_error("no window for the parent of " + label.Name);
    }
    ~Win32LabelPeer() override { Invalidate(); }

    void SetFocus() override {}  // a label takes no focus
    void SetBounds(int left, int top, int, int) override {
        POINT at{0, 0};
        backend_.Host(label_, at);
        if (at.x + backend_.Scaled(left) == left_ && at.y + backend_.Scaled(top) == top_) return;
        Invalidate();
        left_ = at.x + backend_.Scaled(left);
        top_ = at.y + backend_.Scaled(top);
        Invalidate();
    }
    void SetEnabled(bool enabled) override {
        if (enabled == enabled_) return;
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
        HFONT hfont = backend_.FontFor(font);
        if (font == font_ && hfont == hfont_) return;
        Invalidate();
        font_ = font;
        hfont_ = hfont;
        measured_ = false;
        Invalidate();
    }
    void SetTabOrder(int) override {}
    // A label that is no window has no window to annotate; a screen reader
    // reads its text where its parent draws it.
    void SetAccessibleName(const std::string&) override {}
    void SetAccessibleDescription(const std::string&) override {}
    void SetCaptionLabel(const TLabel*) override {}
    void SetCaption(const std::string& caption) override {
        if (caption == caption_) return;
        Invalidate();
        caption_ = caption;
        measured_ = false;
        Invalidate();
    }

    // Measured when first needed: a label's font and caption arrive one
    // after the other, and a window not yet on the screen needs neither.
    RECT Bounds() const {
        if (!measured_) Measure();
        return RECT{left_, top_, left_ + size_.cx, top_ + size_.cy};
    }

    // Inside a disabled container the text is greyed, as the system greys a
    // disabled static control's.
    void Paint(HDC dc) const {
        if (!visible_ || caption_.empty()) return;
        HGDIOBJ oldFont = SelectObject(dc, hfont_);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColor = SetTextColor(dc, enabled_ ? ColorRef(font_.Color) : GetSysColor(COLOR_GRAYTEXT));
        RECT r = Bounds();
        r.left += lead_;
        DrawTextA(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r, kLabelFormat | DT_NOCLIP);
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
        SelectObject(dc, oldFont);
    }

private:
    // Nothing to do while the window is not on the screen: it is drawn whole
    // when it gets there.
    void Invalidate() const {
        if (!visible_ || !IsWindowVisible(parent_)) return;
        const RECT r = Bounds();
        InvalidateRect(parent_, &r, TRUE);
    }

    void Measure() const {
        const Win32Backend::Ink ink = backend_.InkOf(hfont_, caption_);
        lead_ = ink.lead;
        size_ = ink.size;
        measured_ = true;
    }

    Win32Backend& backend_;
    const TLabel& label_;
    HWND parent_;
    int left_ = 0, top_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    TFont font_;
    HFONT hfont_ = nullptr;
    std::string caption_;
    mutable bool measured_ = false;
    mutable SIZE size_{0, 0};
    mutable int lead_ = 0;
};

class Win32EditPeer final : public Win32Peer<TEditPeer> {
public:
    // Made small, and placed once it has its font: an edit made in its place
    // takes margins from the font it is given, and the window has always
    // shown its edits without.
    static constexpr RECT kMade{0, 0, 10, 10};
    Win32EditPeer(Win32Backend& backend, TEdit& edit, HWND hwnd) : Win32Peer(backend, edit, hwnd, &kMade), edit_(edit) {}
    void SetText(const std::string& text) override {
        if (AnsiText(hwnd_) == text) return;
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
    // Made with its caption.
    Win32ButtonPeer(Win32Backend& backend, TButton& button, HWND hwnd)
        : Win32Peer(backend, button, hwnd), button_(button), caption_(button.Caption()) {}
    void SetCaption(const std::string& caption) override {
        if (caption == caption_) return;
        caption_ = caption;
        SetWindowTextA(hwnd_, caption.c_str());
    }
    void Command(WORD code, HWND) override {
        if (code == BN_SETFOCUS) ReportFocus();
        if (code == BN_CLICKED) ReportUser([&] { button_.UserClick(); });
    }

private:
    TButton& button_;
    std::string caption_;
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
    // Made in its place (PlaceOf).
    Win32ComboBoxPeer(Win32Backend& backend, TComboBox& list, HWND hwnd)
        : Win32Peer(backend, list, hwnd), list_(list), bounds_{list.Left(), list.Top(), list.Width(), list.Height()},
          dropDownCount_(list.DropDownCount()), itemHeight_(list.ItemHeight()), shown_(PlaceOf(backend, list)) {}
    // A drop-down list's window height is its open list's.
    static RECT PlaceOf(const Win32Backend& backend, const TComboBox& list) {
        RECT r = backend.Placement(list);
        r.bottom += backend.DpiScaled(list.ItemHeight() * list.DropDownCount() + 4);
        return r;
    }
    void Command(WORD code, HWND) override {
        if (code == CBN_SETFOCUS) ReportFocus();
        if (code == CBN_SELCHANGE) ReportUser([&] { list_.UserSelect(static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0))); });
    }
    void SetBounds(int left, int top, int width, int height) override {
        bounds_ = {left, top, width, height};
        Place();
    }
    void SetItems(const std::vector<std::string>& items) override {
        if (items == items_) return;
        items_ = items;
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
    void Place() {
        POINT at{0, 0};
        backend_.Host(control_, at);
        const int left = at.x + backend_.Scaled(bounds_.Left), top = at.y + backend_.Scaled(bounds_.Top);
        const RECT r{left, top, left + backend_.Scaled(bounds_.Width),
                     top + backend_.Scaled(bounds_.Height) + backend_.DpiScaled(itemHeight_ * dropDownCount_ + 4)};
        if (EqualRect(&r, &shown_)) return;
        shown_ = r;
        MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, IsWindowVisible(hwnd_));
    }
    TComboBox& list_;
    TRect bounds_;
    int dropDownCount_ = 8;
    int itemHeight_ = 13;
    RECT shown_;
    std::vector<std::string> items_;
};

// A radio button's arrow keys are the layer's (the dialog manager's wrap
// around the group), and focus arriving on it checks nothing: the system's
// button would check an unchecked one and report a click.
LRESULT CALLBACK RadioButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The system's procedure each radio button had, kept in the process: as a
// window property, it was a round trip to the Wine server on every message.
std::unordered_map<HWND, WNDPROC> g_radioProcs;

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
        for (HWND b : buttons_)
            if (!IsWindowEnabled(b) != !enabled) EnableWindow(b, enabled);
    }
    void SetFont(const TFont& font, bool own) override {
        HFONT before = font_;
        Win32Peer::SetFont(font, own);
        if (font_ != before)
            for (HWND b : buttons_) SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), IsWindowVisible(b));
    }
    // Each button made in its cell, with its font, enabled as the group is.
    void SetItems(const std::vector<std::string>& items) override {
        for (HWND b : buttons_) {
            Untie(b);
            DestroyWindow(b);
        }
        buttons_.clear();
        cells_.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            const DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | BS_NOTIFY | (i == 0 ? WS_GROUP | WS_TABSTOP : 0) |
                                (enabled_ ? 0 : WS_DISABLED);
            const RECT cell = Cell(i);
            HWND b = CreateWindowExA(0, "BUTTON", items[i].c_str(), style, cell.left, cell.top, cell.right - cell.left,
                                     cell.bottom - cell.top, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1000 + i)),
                                     GetModuleHandleA(nullptr), nullptr);
            SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), IsWindowVisible(b));
            Tie(b, &group_);
            g_radioProcs[b] = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RadioButtonProc)));
            buttons_.push_back(b);
            cells_.push_back(cell);
        }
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
    // Where button `index` goes in the group's window, as the group is
    // placed. The cells' margins are the layer's, at 96 DPI.
    RECT Cell(size_t index) const {
        const int dpi = backend_.Dpi();
        const TRect cell = group_.ButtonBounds(static_cast<int>(index), MulDiv(placed_.right - placed_.left, 96, dpi),
                                               MulDiv(placed_.bottom - placed_.top, 96, dpi));
        return RECT{backend_.DpiScaled(cell.Left), backend_.DpiScaled(cell.Top), backend_.DpiScaled(cell.Left) + backend_.DpiScaled(cell.Width),
                    backend_.DpiScaled(cell.Top) + backend_.DpiScaled(cell.Height)};
    }
    void LayOut() {
        for (size_t i = 0; i < buttons_.size(); ++i) {
            const RECT cell = Cell(i);
            if (EqualRect(&cell, &cells_[i])) continue;
            cells_[i] = cell;
            MoveWindow(buttons_[i], cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, IsWindowVisible(buttons_[i]));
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
    std::vector<RECT> cells_;
    bool enabled_ = true;
    int focusItem_ = -1;
};

LRESULT CALLBACK RadioButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto known = g_radioProcs.find(hwnd);
    const WNDPROC original = known == g_radioProcs.end() ? nullptr : known->second;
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
            g_radioProcs.erase(hwnd);
            return r;
        }
        default: break;
    }
    return callOriginal();
}

// A group box is no window either: the window it lies on draws its frame and
// caption under what the group holds, as the system's group box draws itself,
// and the group's controls are windows of that window. A window per group box
// cost a round trip to the window system at start-up, and one more for every
// label inside it that it drew.
class Win32GroupBoxPeer final : public TGroupBoxPeer {
public:
    Win32GroupBoxPeer(Win32Backend& backend, TGroupBox& group) : backend_(backend), group_(group), host_(Win32Backend::HostOf(group)) {
        if (!host_) throw std::logic_error("no window for the parent of " + group.Name);
    }
    ~Win32GroupBoxPeer() override { Invalidate(); }

    void SetFocus() override {}  // a group box takes no focus

    void SetBounds(int left, int top, int width, int height) override {
        POINT at{0, 0};
        backend_.Host(group_, at);
        const RECT now{at.x + backend_.Scaled(left), at.y + backend_.Scaled(top), at.x + backend_.Scaled(left) + backend_.Scaled(width),
                       at.y + backend_.Scaled(top) + backend_.Scaled(height)};
        if (EqualRect(&now, &bounds_)) return;
        Invalidate();
        bounds_ = now;
        Invalidate();
        // What the group holds lies on the same window, placed from the group.
        for (TControl* c : group_.Controls())
            if (TControlPeer* peer = c->Peer()) peer->SetBounds(c->Left(), c->Top(), c->Width(), c->Height());
    }
    void SetEnabled(bool enabled) override {
        if (enabled == enabled_) return;
        enabled_ = enabled;
        Invalidate();
    }
    void SetVisible(bool visible) override {
        if (visible == visible_) return;
        Invalidate();
        visible_ = visible;
        Invalidate();
        for (TControl* c : group_.Controls())
            if (TControlPeer* peer = c->Peer()) peer->SetVisible(c->Visible());
    }
    void SetFont(const TFont& font, bool) override {
        font_ = font;
        hfont_ = backend_.FontFor(font);
        Invalidate();
    }
    // Its controls take their places in the tab order of the window it lies on.
    void SetTabOrder(int) override {
        for (TControl* c : group_.TabOrdered())
            if (TControlPeer* peer = c->Peer()) peer->SetTabOrder(c->TabOrder());
    }
    // No window to annotate: a screen reader meets the group's controls, each
    // with its own name.
    void SetAccessibleName(const std::string&) override {}
    void SetAccessibleDescription(const std::string&) override {}
    void SetCaptionLabel(const TLabel*) override {}
    void SetCaption(const std::string& caption) override {
        if (caption == caption_) return;
        caption_ = caption;
        Invalidate();
    }

    RECT Bounds() const { return bounds_; }
    bool Shown() const { return visible_; }

    // As the system's version 6 group box paints itself: with a visual
    // style, the style's frame through the middle of the caption's line,
    // broken where the caption is, and the caption in the style's colour for
    // the state or else the font's; without one, an etched frame and the
    // caption on the dialog colour, embossed when disabled.
    void Paint(HDC dc) const {
        if (!visible_) return;
        const std::wstring text = Wide(caption_);
        const int saved = SaveDC(dc);
        SelectObject(dc, hfont_);
        SetTextColor(dc, ColorRef(font_.Color));
        SetBkMode(dc, TRANSPARENT);
        if (HANDLE theme = backend_.ButtonTheme()) {
            PaintThemed(theme, dc, text);
        } else {
            IntersectClipRect(dc, bounds_.left, bounds_.top, bounds_.right, bounds_.bottom);
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            RECT frame = bounds_;
            frame.top += metrics.tmHeight / 2 - 1;
            DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
            if (!text.empty()) {
                RECT caption{0, 0, (bounds_.right - 7) - (bounds_.left + 7), 0};
                DrawTextW(dc, text.c_str(), -1, &caption, kFormat | DT_CALCRECT);
                OffsetRect(&caption, bounds_.left + 8, bounds_.top);
                RECT behind{caption.left - 1, caption.top, caption.right + 1, caption.bottom + 1};
                FillRect(dc, &behind, GetSysColorBrush(COLOR_BTNFACE));
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                DrawStateW(dc, nullptr, DrawCaption, reinterpret_cast<LPARAM>(text.c_str()), kFormat, caption.left, caption.top,
                           caption.right - caption.left, caption.bottom - caption.top, enabled_ ? DSS_NORMAL : DSS_DISABLED);
            }
        }
        RestoreDC(dc, saved);
    }

private:
    static constexpr UINT kFormat = DT_NOCLIP | DT_SINGLELINE | DT_LEFT;
    static BOOL CALLBACK DrawCaption(HDC dc, LPARAM text, WPARAM format, int cx, int cy) {
        RECT r{0, 0, cx, cy};
        DrawTextW(dc, reinterpret_cast<LPCWSTR>(text), -1, &r, static_cast<UINT>(format));
        return TRUE;
    }
    void PaintThemed(HANDLE theme, HDC dc, const std::wstring& text) const {
        using ThemeFont = HRESULT(WINAPI*)(HANDLE, HDC, int, int, int, LOGFONTW*);
        using ThemeContentRect = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, RECT*);
        using ThemeBackground = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, const RECT*);
        using ThemeText = HRESULT(WINAPI*)(HANDLE, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*);
        static const auto getFont = Newer<ThemeFont>("uxtheme.dll", "GetThemeFont");
        static const auto contentRect = Newer<ThemeContentRect>("uxtheme.dll", "GetThemeBackgroundContentRect");
        static const auto drawBackground = Newer<ThemeBackground>("uxtheme.dll", "DrawThemeBackground");
        static const auto drawText = Newer<ThemeText>("uxtheme.dll", "DrawThemeText");
        if (!contentRect || !drawBackground || !drawText) return;
        constexpr int kGroupBox = 4;  // BP_GROUPBOX
        const int state = enabled_ ? 1 : 2;  // GBS_NORMAL, GBS_DISABLED
        IntersectClipRect(dc, bounds_.left, bounds_.top, bounds_.right, bounds_.bottom);
        // The frame's line runs through the middle of a line of text in the
        // style's font for group boxes, where it names one.
        HFONT styleFont = nullptr;
        LOGFONTW logical{};
        if (getFont && SUCCEEDED(getFont(theme, dc, kGroupBox, state, 210 /* TMT_FONT */, &logical)))
            styleFont = CreateFontIndirectW(&logical);
        if (styleFont) SelectObject(dc, styleFont);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        RECT frame = bounds_;
        frame.top += metrics.tmHeight / 2 - 1;
        // The caption in the group's own font, a pixel in from a box seven
        // pixels in from the sides.
        RECT caption{0, 0, 0, 0};
        if (!text.empty()) {
            SelectObject(dc, hfont_);
            caption.right = (bounds_.right - 7) - (bounds_.left + 7);
            DrawTextW(dc, text.c_str(), -1, &caption, kFormat | DT_CALCRECT);
            OffsetRect(&caption, bounds_.left + 8, bounds_.top);
            if (styleFont) SelectObject(dc, styleFont);
        }
        const int clipped = SaveDC(dc);
        if (!text.empty()) ExcludeClipRect(dc, caption.left, caption.top, caption.right, caption.bottom);
        RECT content{};
        contentRect(theme, dc, kGroupBox, state, &frame, &content);
        ExcludeClipRect(dc, content.left, content.top, content.right, content.bottom);
        drawBackground(theme, dc, kGroupBox, state, &frame, nullptr);
        RestoreDC(dc, clipped);
        if (!text.empty()) {
            IntersectClipRect(dc, caption.left, caption.top, caption.right, caption.bottom);
            drawText(theme, dc, kGroupBox, state, text.c_str(), static_cast<int>(text.size()), kFormat, 0, &caption);
        }
        if (styleFont) {
            SelectObject(dc, hfont_);
            DeleteObject(styleFont);
        }
    }
    static std::wstring Wide(const std::string& text) {
        std::wstring wide(text.size(), L'\0');
        const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), static_cast<int>(wide.size()));
        wide.resize(static_cast<size_t>(std::max(n, 0)));
        return wide;
    }
    void Invalidate() const {
        if (!visible_ || IsRectEmpty(&bounds_) || !IsWindowVisible(host_)) return;
        InvalidateRect(host_, &bounds_, TRUE);
    }

    Win32Backend& backend_;
    const TGroupBox& group_;
    HWND host_;
    RECT bounds_{0, 0, 0, 0};
    bool enabled_ = true;
    bool visible_ = true;
    TFont font_;
    HFONT hfont_ = nullptr;
    std::string caption_;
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
    // Where the tab control shows pages, and whether this one is shown.
    void Fit(const RECT& display, bool shown) {
        if (!EqualRect(&display, &placed_)) {
            placed_ = display;
            MoveWindow(hwnd_, display.left, display.top, display.right - display.left, display.bottom - display.top,
                       IsWindowVisible(hwnd_));
        }
        if (shown != ((GetWindowLongA(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0)) ShowWindow(hwnd_, shown ? SW_SHOWNA : SW_HIDE);
    }

private:
    void Sync() {
        if (const TPageControl* pages = sheet_.PageControl()) backend_.SyncTabs(*pages);
    }
    TTabSheet& sheet_;
};

class Win32PageControlPeer final : public Win32Peer<TPageControlPeer> {
public:
    Win32PageControlPeer(Win32Backend& backend, TPageControl& pages, HWND hwnd) : Win32Peer(backend, pages, hwnd), pages_(pages) {}
    // The tabs the tab control has, and the display area below them, as
    // last worked out, with the place of the tab control it was worked out for.
    std::vector<std::string> tabs;
    RECT display{0, 0, 0, 0};
    RECT displayFor{0, 0, 0, 0};
    bool synced = false;
    RECT Placed() const { return placed_; }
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

bool HasWindowless(const TWinControl& container) {
    return std::any_of(container.Controls().begin(), container.Controls().end(), [](const TControl* c) {
        return PeerOf<Win32LabelPeer>(*c) != nullptr || PeerOf<Win32GroupBoxPeer>(*c) != nullptr;
    });
}

namespace {

// Only what lies in the part being painted: a themed control asks its parent
// to paint the little it covers, for each of the 111 spell boxes. The
// container's own labels first, then each group box with what it holds, over
// them, as the group boxes' windows were drawn over their parent's.
void PaintInside(const TWinControl& container, HDC dc, const RECT& area) {
    RECT common;
    for (const TControl* c : container.Controls())
        if (auto* label = PeerOf<Win32LabelPeer>(*c)) {
            const RECT bounds = label->Bounds();
            if (IntersectRect(&common, &bounds, &area)) label->Paint(dc);
        }
    for (const TControl* c : container.Controls())
        if (auto* group = PeerOf<Win32GroupBoxPeer>(*c); group && group->Shown()) {
            const RECT bounds = group->Bounds();
            if (!IntersectRect(&common, &bounds, &area)) continue;
            group->Paint(dc);
            PaintInside(static_cast<const TWinControl&>(*c), dc, area);
        }
}

// The windows on a host in the order Tab visits them, each with the group box
// it lies in (null: none); `also` goes in its place though it has no window yet.
void TabWalk(const TWinControl& container, const TControl* group, std::vector<std::pair<const TControl*, const TControl*>>& out,
             const TControl* also) {
    for (TControl* c : container.TabOrdered()) {
        if (c == also || Win32Backend::WindowOf(*c)) out.emplace_back(c, group);
        else if (PeerOf<Win32GroupBoxPeer>(*c)) TabWalk(static_cast<const TWinControl&>(*c), c, out, also);
    }
}

std::vector<std::pair<const TControl*, const TControl*>> TabWalkOfHost(const TControl& control, const TControl* also) {
    std::vector<std::pair<const TControl*, const TControl*>> order;
    const TWinControl* host = control.Parent();
    while (host && !Win32Backend::WindowOf(*host)) host = host->Parent();
    if (host) TabWalk(*host, nullptr, order, also);
    return order;
}

}  // namespace

void PaintWindowless(const TWinControl& container, HDC dc) {
    RECT area;
    if (GetClipBox(dc, &area) == NULLREGION) return;
    PaintInside(container, dc, area);
}

bool ShownOnHost(const TControl& control) {
    if (!control.Visible()) return false;
    for (const TControl* p = control.Parent(); p && !Win32Backend::WindowOf(*p); p = p->Parent())
        if (!p->Visible()) return false;
    return true;
}

void PlaceInTabOrder(Win32Backend& backend, const TControl& control, HWND hwnd) {
    const auto order = TabWalkOfHost(control, nullptr);
    const auto at = std::find_if(order.begin(), order.end(), [&](const auto& entry) { return entry.first == &control; });
    if (at == order.end()) return;
    HWND host = GetParent(hwnd);
    HWND after = at == order.begin() ? HWND_TOP : Win32Backend::WindowOf(*std::prev(at)->first);
    if (!backend.Follows(host, hwnd, after)) {
        SetWindowPos(hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        backend.Restack(host, hwnd, after);
    }
    // The arrow keys move within a group: a window whose group box is not
    // the one before it starts one.
    const auto mark = [&](auto it) {
        HWND w = Win32Backend::WindowOf(*it->first);
        const bool starts = it != order.begin() && std::prev(it)->second != it->second;
        const LONG style = GetWindowLongA(w, GWL_STYLE);
        const LONG want = starts ? style | WS_GROUP : style & ~WS_GROUP;
        if (want != style) SetWindowLongA(w, GWL_STYLE, want);
    };
    mark(at);
    if (std::next(at) != order.end()) mark(std::next(at));
}

bool StartsArrowGroup(const TControl& control) {
    const auto order = TabWalkOfHost(control, &control);
    const auto at = std::find_if(order.begin(), order.end(), [&](const auto& entry) { return entry.first == &control; });
    return at != order.end() && at != order.begin() && std::prev(at)->second != at->second;
}

}  // namespace win32

const std::vector<HWND>& Win32Backend::RadioButtons(const TRadioGroup& group) {
    static const std::vector<HWND> none;
    auto* peer = PeerOf<Win32RadioGroupPeer>(group);
    return peer ? peer->Buttons() : none;
}

// The box the text takes: its one-line extent as DrawText gives it, widened
// to every pixel the same call inks. A face standing in for the designed one
// (as under Wine) may ink a pixel or two past the extent it reports; a box of
// the bare extent would cut the last character and leave it on the screen
// when the text changes. Each text in each font is measured once, on one
// picture the backend keeps for it: labels showing old values come back to
// the same few texts.
Win32Backend::Ink Win32Backend::InkOf(HFONT font, const std::string& text) {
    Ink ink;
    if (text.empty()) return ink;
    auto key = std::make_pair(font, text);
    if (const auto it = inks_.find(key); it != inks_.end()) return it->second;
    HDC dc = MeasuringDC();
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT extent{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &extent, kLabelFormat | DT_CALCRECT);
    // The text drawn black on white with room around it on every side.
    const int pad = std::max<LONG>(extent.bottom, 4);
    const int w = extent.right + 2 * pad, h = extent.bottom + 2 * pad;
    if (w > inkPictureSize_.cx || h > inkPictureSize_.cy) {
        if (inkPicture_) DeleteObject(inkPicture_);
        inkPictureSize_ = SIZE{std::max<LONG>(w, inkPictureSize_.cx), std::max<LONG>(h, inkPictureSize_.cy)};
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = inkPictureSize_.cx;
        info.bmiHeader.biHeight = -inkPictureSize_.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        inkBits_ = nullptr;
        inkPicture_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &inkBits_, nullptr, 0);
        if (!inkPicture_ || !inkBits_) inkPictureSize_ = SIZE{0, 0};
    }
    LONG inkLeft = 0, inkRight = extent.right, inkBottom = extent.bottom;
    if (inkPicture_ && inkBits_) {
        HGDIOBJ oldBitmap = SelectObject(dc, inkPicture_);
        const RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT at{pad, pad, pad + extent.right, pad + extent.bottom};
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &at, kLabelFormat | DT_NOCLIP);
        GdiFlush();
        const auto* px = static_cast<const uint32_t*>(inkBits_);
        const auto stride = static_cast<size_t>(inkPictureSize_.cx);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((px[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] & 0xFFFFFF) != 0xFFFFFF) {
                    inkLeft = std::min<LONG>(inkLeft, x - pad);
                    inkRight = std::max<LONG>(inkRight, x - pad + 1);
                    inkBottom = std::max<LONG>(inkBottom, y - pad + 1);
                }
        SelectObject(dc, oldBitmap);
    }
    SelectObject(dc, oldFont);
    // Ink left of the origin moves the text right rather than out of its box.
    ink.lead = -inkLeft;
    ink.size = SIZE{inkRight + ink.lead, inkBottom};
    inks_.emplace(std::move(key), ink);
    return ink;
}

RECT Win32Backend::LabelBounds(const TLabel& label) {
    auto* peer = PeerOf<Win32LabelPeer>(label);
    return peer ? peer->Bounds() : RECT{0, 0, 0, 0};
}

RECT Win32Backend::GroupBoxBounds(const TGroupBox& group) {
    auto* peer = PeerOf<Win32GroupBoxPeer>(group);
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
    auto* peer = PeerOf<Win32PageControlPeer>(pages);
    if (!peer) return;
    HWND tabs = peer->Window();
    SyncingScope quiet(*this);
    // The tabs again only when they are other tabs.
    std::vector<std::string> wanted;
    for (TTabSheet* sheet : pages.Pages())
        if (sheet->TabVisible()) wanted.push_back(sheet->Caption());
    const bool retabbed = !peer->synced || wanted != peer->tabs;
    if (retabbed) {
        TabCtrl_DeleteAllItems(tabs);
        int shown = 0;
        for (std::string& caption : wanted) {
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = caption.data();
            SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(shown++), reinterpret_cast<LPARAM>(&item));
        }
        peer->tabs = std::move(wanted);
        peer->synced = true;
    }
    // The pages fill the display area below the tabs, which the tabs decide.
    const RECT placed = peer->Placed();
    if (retabbed || !EqualRect(&placed, &peer->displayFor)) {
        GetClientRect(tabs, &peer->display);
        TabCtrl_AdjustRect(tabs, FALSE, &peer->display);
        peer->displayFor = placed;
    }
    for (TTabSheet* sheet : pages.Pages())
        if (auto* page = PeerOf<Win32TabSheetPeer>(*sheet)) page->Fit(peer->display, sheet == pages.ActivePage());
    if (pages.ActivePage())
        if (const int index = TabIndexOf(*pages.ActivePage()); TabCtrl_GetCurSel(tabs) != index) TabCtrl_SetCurSel(tabs, index);
}

HWND Win32Backend::Create(TControl& c, const char* cls, DWORD style, DWORD ex, const std::string& text, const RECT* at) {
    HWND parent = HostOf(c);
    if (!parent) throw std::logic_error("no window for the parent of " + c.Name);
    // Made as the control stands, so that what it then tells its peer
    // changes nothing.
    if (!c.EnabledInTree()) style |= WS_DISABLED;
    if (!ShownOnHost(c)) style &= ~WS_VISIBLE;
    if (StartsArrowGroup(c)) style |= WS_GROUP;
    const RECT r = at ? *at : Placement(c);
    HWND hwnd = CreateWindowExA(ex, cls, text.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)), GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) throw std::runtime_error("cannot create the control " + c.Name);
    Stack(parent, hwnd);
    return hwnd;
}

std::unique_ptr<TLabelPeer> Win32Backend::MakePeer(TLabel& label) { return std::make_unique<Win32LabelPeer>(*this, label); }

std::unique_ptr<TEditPeer> Win32Backend::MakePeer(TEdit& edit) {
    // A window of the wide API: a character typed from a keyboard of another
    // script reaches it whole, and the layer can refuse it.
    HWND parent = HostOf(edit);
    if (!parent) throw std::logic_error("no window for the parent of " + edit.Name);
    DWORD style = kChild | WS_TABSTOP | ES_AUTOHSCROLL;
    if (!edit.EnabledInTree()) style |= WS_DISABLED;
    if (!ShownOnHost(edit)) style &= ~WS_VISIBLE;
    if (StartsArrowGroup(edit)) style |= WS_GROUP;
    std::wstring text(edit.Text().size(), L'\0');
    text.resize(static_cast<size_t>(std::max(0, MultiByteToWideChar(CP_ACP, 0, edit.Text().data(), static_cast<int>(edit.Text().size()),
                                                                     text.data(), static_cast<int>(text.size())))));
    const RECT& r = Win32EditPeer::kMade;
    HWND hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)), GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) throw std::runtime_error("cannot create the control " + edit.Name);
    Stack(parent, hwnd);
    Subclass(hwnd);
    return std::make_unique<Win32EditPeer>(*this, edit, hwnd);
}

std::unique_ptr<TButtonPeer> Win32Backend::MakePeer(TButton& button) {
    return std::make_unique<Win32ButtonPeer>(*this, button,
                                             Create(button, "BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, 0, button.Caption()));
}

std::unique_ptr<TCheckBoxPeer> Win32Backend::MakePeer(TCheckBox& box) {
    return std::make_unique<Win32CheckBoxPeer>(*this, box, Create(box, "BUTTON", kChild | WS_TABSTOP | BS_AUTOCHECKBOX | BS_NOTIFY, 0));
}

std::unique_ptr<TComboBoxPeer> Win32Backend::MakePeer(TComboBox& list) {
    const RECT at = Win32ComboBoxPeer::PlaceOf(*this, list);
    return std::make_unique<Win32ComboBoxPeer>(*this, list,
                                               Create(list, "COMBOBOX", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, {}, &at));
}

std::unique_ptr<TRadioGroupPeer> Win32Backend::MakePeer(TRadioGroup& group) {
    HWND hwnd = Create(group, kContainerClass, kChild, WS_EX_CONTROLPARENT);
    AnnotateAsGrouping(hwnd);
    return std::make_unique<Win32RadioGroupPeer>(*this, group, hwnd);
}

std::unique_ptr<TGroupBoxPeer> Win32Backend::MakePeer(TGroupBox& group) { return std::make_unique<Win32GroupBoxPeer>(*this, group); }

std::unique_ptr<TTabSheetPeer> Win32Backend::MakePeer(TTabSheet& sheet) {
    return std::make_unique<Win32TabSheetPeer>(*this, sheet, Create(sheet, kContainerClass, WS_CHILD | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT));
}

std::unique_ptr<TPageControlPeer> Win32Backend::MakePeer(TPageControl& pages) {
    HWND hwnd = Create(pages, WC_TABCONTROLA, kChild | WS_TABSTOP | TCS_FOCUSONBUTTONDOWN, WS_EX_CONTROLPARENT);
    Subclass(hwnd);
    return std::make_unique<Win32PageControlPeer>(*this, pages, hwnd);
}
