// The widget layer: controls shaped like the classic form libraries. Each
// control owns its state; a native peer, when a backend attaches one, only
// mirrors it. The rules the editor relies on live here, once:
//  - setting a value from code runs no handler; only the User* entry points,
//    which backends and the headless driver call for what a user did, do;
//  - MaxLength binds typing only;
//  - a radio group's ItemIndex is kept within -1 .. last item;
//  - a disabled container makes everything inside it unusable, a hidden tab
//    cannot be shown;
//  - what the user did and the layer refuses is undone in the native view:
//    the peer is told the layer's state again;
//  - the focused control is the one the native window says: backends report
//    every focus change, and focus leaving a control runs its OnExit; moving
//    inside one radio group is no exit;
//  - a radio group takes focus on its checked button, or its first when none
//    is checked, and the arrow keys move focus and check together, stopping
//    at either end; Tab leaves the group;
//  - a key that the form has as a button's shortcut clicks that button when
//    it is enabled, from any page, after the focused control's exit has run;
//    a key the form has as an action's runs it, after that exit too;
//  - Tab and Shift+Tab walk the form's tab sequence (the tabs of a page
//    control one stop), Ctrl+Tab and Ctrl+PgDn show the next page, Ctrl+Shift+
//    Tab and Ctrl+PgUp the one before, on every backend alike;
//  - a change the user made to an edit, a radio group or a check box is told
//    by its OnUserChange, never a change from code;
//  - focus set from code is asked of the native window, which reports the
//    move as it reports every other;
//  - which controls have native peers: all but those on a page whose tab is
//    hidden, until it is shown, or until the window, idle after its first
//    frame, has given them theirs a slice at a time.
#pragma once

#include "ui/peers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Runs a handler the way an event loop does: an exception becomes the
// application's exception display, and the window goes on.
void RunHandler(const TNotifyEvent& handler, TObject* sender);

// Thrown when a backend or the driver asks for something a user could not do:
// typing into a disabled edit, choosing on a hidden page, and the like.
class EUserActionRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TRect&) const = default;
};

class TWinControl;
class TForm;
class TTabSheet;

class TControl : public TObject {
public:
    explicit TControl(std::string name) : Name(std::move(name)) {}
    ~TControl() override;

    const std::string Name;

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);

    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);

    // The font this control is drawn with: its own, or its parent's.
    const TFont& Font() const;
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }

    // For screen readers: a control with no caption of its own needs a name
    // (what the edit is for), and one whose old value sits in a label beside
    // it a description (the label is not read with the control).
    const std::string& AccessibleName() const { return accessibleName_; }
    void SetAccessibleName(const std::string& name);
    const std::string& AccessibleDescription() const { return accessibleDescription_; }
    void SetAccessibleDescription(const std::string& description);
    // The label whose FocusControl this control is, if any.
    const TLabel* CaptionLabel() const { return captionLabel_; }

    // Could a user reach this control now: visible and enabled up to the form,
    // and on the page that is shown?
    bool UserReachable() const;
    // Effective enabled state, as a native peer should draw it.
    bool EnabledInTree() const;

    virtual bool CanFocus() const { return false; }
    bool Focused() const;
    // Asks for keyboard focus: the native window moves it and reports the
    // move (headless, the form takes it at once).
    void SetFocus();
    TForm* Form() const;
    TTabSheet* Sheet() const;  // the tab sheet this control lies on, if any

    TNotifyEvent OnExit;

    // Gets the control its peer from `widgets`, which is told every property.
    virtual void Realise(TWidgetSet& widgets) = 0;
    // Drops the peer (and with it, the native widget's tie to the control).
    void Unrealise() { peer_.reset(); }
    TControlPeer* Peer() const { return peer_.get(); }
    // Does the control get a peer now, or only once its page's tab is shown?
    bool RealisedLater() const;

protected:
    // Keeps the peer and tells it everything.
    void Attach(std::unique_ptr<TControlPeer> peer);
    virtual void Replay();
    // The peer as the kind's own interface: a control's peer is always made
    // by the widget set's function for its kind.
    template <class P>
    P* PeerAs() const {
        return static_cast<P*>(peer_.get());
    }
    void RefuseUnlessReachable(const char* action) const;

private:
    friend class TWinControl;
    void NotifyFont() const;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    int tabOrder_ = 0;
    TFont font_;
    bool parentFont_ = true;
    std::string accessibleName_;
    std::string accessibleDescription_;
    const TLabel* captionLabel_ = nullptr;
    std::unique_ptr<TControlPeer> peer_;
    friend class TLabel;
};

class TWinControl : public TControl {
public:
    using TControl::TControl;
    const std::vector<TControl*>& Controls() const { return children_; }
    void SetEnabled(bool enabled) override;
    // Children in tab order (stable for equal orders).
    std::vector<TControl*> TabOrdered() const;
    // Every control inside, depth first.
    void ForEachInside(const std::function<void(TControl&)>& visit) const;

private:
    friend class TControl;
    std::vector<TControl*> children_;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
    ~TLabel() override;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // The control this label names on the screen: a screen reader takes the
    // caption as that control's.
    TControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TControl* control);
    void Realise(TWidgetSet& widgets) override { Attach(widgets.MakePeer(*this)); }

protected:
    void Replay() override;

private:
    void TellFocusControl() const;
    std::string caption_;
    TControl* focusControl_ = nullptr;
    friend class TControl;
};

class TEdit : public TControl {
public:
    using TControl::TControl;
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);  // from code: may be longer than MaxLength
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);
    bool CanFocus() const override { return true; }
    void Realise(TWidgetSet& widgets) override { Attach(widgets.MakePeer(*this)); }

    // Would the layer take `text` as what the user made of the edit's text?
    // Not when it holds a character Windows-1252 lacks (nullopt), nor when it
    // is longer than MaxLength and not shorter than now: the user may delete
    // from a long text that the editor put there, but not make it grow.
    bool Accepts(const std::optional<std::string>& text) const;
    // The native edit's whole text after the user changed it (typed, deleted,
    // pasted), or nullopt when it holds a character Windows-1252 lacks.
    // Returns false when refused: the peer is then given Text() back.
    bool UserTextChanged(const std::optional<std::string>& text);
    // After the user changed the text (not when code set it), with the text
    // it had before in PreviousText().
    TNotifyEvent OnUserChange;
    const std::string& PreviousText() const { return previousText_; }

    // One key at the end of the text, for tests that want a refusal to
    // throw: typing a character / deleting everything / deleting the last
    // character. They go through UserTextChanged.
    void UserType(char c);
    void UserClear();
    void UserBackspace();

    // A letter key pressed with Ctrl in the edit, reported before the native
    // edit acts on it. Ctrl+A selects the whole text on every backend, as
    // Windows' own edits do only in some versions. Returns whether the key
    // is the layer's: the backend then keeps it from the native edit.
    bool UserCtrlKey(char letter);
    // The layer selected the whole text and no text has changed since: the
    // next key typed replaces it. A native edit keeps its own selection
    // (a click moves it unreported); a driver without one goes by this.
    bool WholeTextSelected() const { return wholeSelected_; }

protected:
    void Replay() override;

private:
    void ChangeOrThrow(const std::string& text, const char* action);
    std::string text_;
    std::string previousText_;
    int maxLength_ = 0;  // 0: no limit
    bool wholeSelected_ = false;
};

class TButton : public TControl {
public:
    using TControl::TControl;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool CanFocus() const override { return true; }
    void Realise(TWidgetSet& widgets) override { Attach(widgets.MakePeer(*this)); }
    TNotifyEvent OnClick;
    void UserClick();

protected:
    void Replay() override;

private:
    std::string caption_;
};

class TCheckBox : public TControl {
public:
    using TControl::TControl;
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool CanFocus() const override { return true; }
    void Realise(TWidgetSet& widgets) override { Attach(widgets.MakePeer(*this)); }
    void UserSetChecked(bool checked);
    void UserToggle() { UserSetChecked(!checked_); }
    // After the user ticked or cleared the box.
    TNotifyEvent OnUserChange;

protected:
    void Replay() override;

private:
    bool checked_ = false;
};

// Common to the pick-only list and the radio group.
class TItemsControl : public TControl {
public:
    using TControl::TControl;
    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(std::vector<std::string> items);
    void Clear();
    void AddItem(const std::string& item);
    int ItemIndex() const { return itemIndex_; }
    bool CanFocus() const override { return true; }

protected:
    void Replay() override;
    // The user chose `index`: refused (and the peer shown ItemIndex() again)
    // when the control cannot be reached or has no such item.
    void CheckUserChoice(int index) const;
    // Tells the peer ItemIndex() (and what goes with it).
    virtual void ShowItemIndex();
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

// A drop-down list the user picks from and cannot type into.
class TComboBox : public TItemsControl {
public:
    using TItemsControl::TItemsControl;
    void SetItemIndex(int index);  // from code: no OnChange; out of range selects nothing
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int count);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    void Realise(TWidgetSet& widgets) override { Attach(widgets.MakePeer(*this)); }
    TNotifyEvent OnChange;
    void UserSelect(int index);

protected:
    void Replay() override;

private:
    int dropDownCount_ = 8;
    int itemHeight_ = 13;
};

class TRadioGroup : public TItemsControl {
public:
    using TItemsControl::TItemsControl;
    // Past the last item selects the last; below -1 selects nothing.
    void SetItemIndex(int index);
    int Columns() const { return columns_; }
    void SetColumns(int columns);
    void Realise(TWidgetSet& widgets) override { Attach(widgets.MakePeer(*this)); }
    // Moving between the group's own buttons stays inside the control: no exit.
    void UserSelect(int index);
    // After the user checked another button (a click or an arrow key), with
    // the item checked before in PreviousIndex().
    TNotifyEvent OnUserChange;
    int PreviousIndex() const { return previousIndex_; }
    // The button that holds focus while the group has it, and where Tab
    // enters: the checked one, or the first when none is (a figure beyond
    // the items). Nothing is checked by getting there. -1 without items.
    int FocusItem() const;
    // An arrow key on the group: Down and Right (`forward`) move focus and
    // the check to the next item, Up and Left to the one before; nothing
    // moves past either end.
    void UserArrow(bool forward);
    // Where button `index` goes in a group drawn `width` by `height`: flat,
    // no caption, the columns filled top to bottom.
    TRect ButtonBounds(int index, int width, int height) const;

protected:
    void Replay() override;
    void ShowItemIndex() override;

private:
    int columns_ = 1;
    int previousIndex_ = -1;
};

// A key with its modifiers, as the classic libraries write shortcuts: the
// key's virtual-key code (an upper-case letter or digit is its own) with
// scShift, scCtrl and scAlt added.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr char vkBack = 0x08;
inline constexpr char vkTab = 0x09;
inline constexpr char vkPrior = 0x21;  // Page Up
inline constexpr char vkNext = 0x22;   // Page Down
constexpr TShortCut ShortCut(char key, TShortCut modifiers) { return static_cast<TShortCut>(static_cast<unsigned char>(key) | modifiers); }

class TGroupBox : public TWinControl {
public:
    using TWinControl::TWinControl;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    void Realise(TWidgetSet& widgets) override { Attach(widgets.MakePeer(*this)); }

protected:
    void Replay() override;

private:
    std::string caption_;
};

class TPageControl;

class TTabSheet : public TWinControl {
public:
    using TWinControl::TWinControl;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool visible);
    TPageControl* PageControl() const;
    void Realise(TWidgetSet& widgets) override { Attach(widgets.MakePeer(*this)); }

protected:
    void Replay() override;

private:
    std::string caption_;
    bool tabVisible_ = true;
};

class TPageControl : public TWinControl {
public:
    using TWinControl::TWinControl;
    std::vector<TTabSheet*> Pages() const;
    TTabSheet* ActivePage() const { return active_; }
    void SetActivePage(TTabSheet* page);
    bool CanFocus() const override { return true; }
    void Realise(TWidgetSet& widgets) override { Attach(widgets.MakePeer(*this)); }
    // The user chose a tab. Where focus goes meanwhile is the platform's
    // business, which the backend reports like every focus change.
    void UserSelectPage(TTabSheet* page);
    // Ctrl+Tab and Ctrl+PgDn (`forward`), or the keys back: the next page
    // whose tab is shown, round the end.
    void UserNextPage(bool forward);

protected:
    void Replay() override;

private:
    friend class TTabSheet;
    TTabSheet* active_ = nullptr;
};

class TForm : public TWinControl {
public:
    explicit TForm(std::string name) : TWinControl(std::move(name)) {}
    ~TForm() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    int ClientWidth() const { return clientWidth_; }
    void SetClientWidth(int width);
    int ClientHeight() const { return clientHeight_; }
    void SetClientHeight(int height);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position);

    // The form owns its controls.
    template <class T>
    T* Make(const std::string& name, TWinControl* parent) {
        auto control = std::make_unique<T>(name);
        T* raw = control.get();
        raw->SetParent(parent);
        owned_.push_back(std::move(control));
        if (widgets_ && !raw->RealisedLater()) {
            raw->Realise(*widgets_);
            widgets_->Realised(*this);
        }
        return raw;
    }
    TControl* FindComponent(const std::string& name) const;
    const std::vector<std::unique_ptr<TControl>>& Components() const { return owned_; }

    // Gives the form and its controls their peers from `widgets`, now and
    // (for pages whose tab is hidden) once their tab is shown.
    void Realise(TWidgetSet& widgets) override;
    TWidgetSet* Widgets() const { return widgets_; }
    // The window is idle after its first frame: a few more of the controls
    // still without a peer (those on pages whose tab is hidden) get theirs,
    // so that the tab shown later finds them made. Whether any are left; a
    // tab shown before they are all made makes the rest of its page at once.
    bool RealiseIdle();
    // Runs once, when RealiseIdle has made the last peer: what waits for the
    // user's first click is best prepared here, not in the handler of it.
    TNotifyEvent OnIdle;

    TControl* ActiveControl() const { return focused_; }
    // Native keyboard focus moved to `target` (null: to none of the
    // controls): the control that had it runs its OnExit, then the form's
    // OnControlExit with that control as Sender.
    void UserFocus(TControl* target);
    TNotifyEvent OnControlExit;
    // Tab and Shift+Tab: focus to the next reachable control in tab order,
    // asked of the native window as SetFocus asks it.
    void UserTab(bool backwards = false);
    // Every control that takes focus, in the order Tab visits them: on the
    // page that is shown, or on every page (for a toolkit's focus chain).
    std::vector<TControl*> TabSequence(bool allPages = false) const;

    // Runs once, when the native window is first on the screen: what must
    // be seen over the window (a message about the start) waits for it.
    TNotifyEvent OnShow;
    void UserShown();

    // `key` clicks `button` wherever focus is on the form.
    void AddShortCut(TShortCut key, TButton& button);
    // `key` runs `action` wherever focus is on the form (Sender: the form).
    void AddShortCut(TShortCut key, TNotifyEvent action);
    // The user pressed `key`: true when it is a key of the form, which the
    // backend then keeps from the focused widget: a shortcut, Tab or a page
    // key (see the rules above). A shortcut's button is clicked when enabled;
    // it need not be on the page shown. The focused control's exit runs
    // first, as a click moving focus would run it, so what the user typed
    // there is taken before the click or the action; focus itself stays.
    // A key held down (`repeated`) repeats Tab, the page keys and actions,
    // never a button's click.
    bool UserShortCut(TShortCut key, bool repeated = false);

    // The user closes the window (its close box, Alt+F4, the system menu, or
    // the end of the desktop session): OnClose runs, then the backend closes
    // it. Nothing is asked.
    TNotifyEvent OnClose;
    void UserClose();

protected:
    void Replay() override;

private:
    friend class TTabSheet;
    void RealiseSheet(TTabSheet& sheet);
    std::string caption_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    TColor color_ = TColor::clBtnFace;
    TBorderStyle borderStyle_ = TBorderStyle::bsDialog;
    TPosition position_ = TPosition::poScreenCenter;
    std::vector<std::unique_ptr<TControl>> owned_;
    struct Key {
        TShortCut key;
        TButton* button;       // or
        TNotifyEvent action;
    };
    std::vector<Key> shortCuts_;
    TControl* focused_ = nullptr;
    TWidgetSet* widgets_ = nullptr;
    size_t idleNext_ = 0;  // where RealiseIdle goes on in owned_
    bool idleDone_ = false;
    bool shown_ = false;
};

// Windows-1252, the code page of the savegame's text, and Unicode: lossless
// both ways for every byte but NUL. The five bytes the code page leaves
// undefined stand for the C1 controls of the same number, as Windows maps
// them. A character the code page lacks gives nullopt.
std::u16string UnicodeFromAnsi(const std::string& text);
std::optional<std::string> AnsiFromUnicode(const std::u16string& text);
