// The widget layer: controls shaped like the classic form libraries. Each
// control owns its state; a native peer, when a backend attaches one, only
// mirrors it. The rules the editor relies on live here, once:
//  - setting a value from code runs no handler; only the User* entry points,
//    which backends and the headless driver call for what a user did, do;
//  - MaxLength binds typing only;
//  - a radio group's ItemIndex is kept within -1 .. last item;
//  - a disabled container makes everything inside it unusable, a hidden tab
//    cannot be shown;
//  - focus leaving a control runs its OnExit, switching pages moves focus off
//    the page first, moving inside one radio group is no exit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

// Colours as the classic libraries name them; the system colours resolve to
// the platform's own.
enum class TColor { clWindowText, clBtnFace, clBlack, clBlue, clRed };

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = 11;  // character height in pixels at 96 dpi: 11 is 8 point, 13 is 10 point
    bool Bold = false;
    bool Underline = false;
    TColor Color = TColor::clWindowText;
    bool operator==(const TFont&) const = default;
};

// What changed, for a native peer to mirror.
enum class TProperty { All, Text, Items, ItemIndex, Checked, Enabled, Visible, Bounds, Font, ActivePage, TabVisible };

class TControl;

class TPeer {
public:
    virtual ~TPeer() = default;
    virtual void Changed(TProperty what) = 0;
};

// Thrown when a backend or the driver asks for something a user could not do:
// typing into a disabled edit, choosing on a hidden page, and the like.
class EUserActionRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
    void SetTabOrder(int order) { tabOrder_ = order; }

    // The font this control is drawn with: its own, or its parent's.
    const TFont& Font() const;
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }

    // Could a user reach this control now: visible and enabled up to the form,
    // and on the page that is shown?
    bool UserReachable() const;
    // Effective enabled state, as a native peer should draw it.
    bool EnabledInTree() const;

    virtual bool CanFocus() const { return false; }
    bool Focused() const;
    TForm* Form() const;
    TTabSheet* Sheet() const;  // the tab sheet this control lies on, if any

    TNotifyEvent OnExit;

    void AttachPeer(std::unique_ptr<TPeer> peer);
    TPeer* Peer() const { return peer_.get(); }

protected:
    void Changed(TProperty what) const;
    // The user's interaction starts by moving focus here.
    void RefuseUnlessReachable(const char* action) const;
    void TakeUserFocus();

private:
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    int tabOrder_ = 0;
    TFont font_;
    bool parentFont_ = true;
    std::unique_ptr<TPeer> peer_;
};

class TWinControl : public TControl {
public:
    using TControl::TControl;
    const std::vector<TControl*>& Controls() const { return children_; }
    void SetEnabled(bool enabled) override;
    // Children in tab order (stable for equal orders).
    std::vector<TControl*> TabOrdered() const;

private:
    friend class TControl;
    std::vector<TControl*> children_;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

private:
    std::string caption_;
};

class TEdit : public TControl {
public:
    using TControl::TControl;
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);  // from code: may be longer than MaxLength
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n) { maxLength_ = n; }
    bool CanFocus() const override { return true; }

    // The user typed a character at the end / deleted everything / deleted
    // the last character. Typing past MaxLength is refused.
    void UserType(char c);
    void UserClear();
    void UserBackspace();
    // A backend's native edit reports its new text after a keystroke. Returns
    // false when the layer refuses it (longer than MaxLength and growing);
    // the backend then puts Text() back.
    bool UserTextChanged(const std::string& text);

private:
    std::string text_;
    int maxLength_ = 0;  // 0: no limit
};

class TButton : public TControl {
public:
    using TControl::TControl;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool CanFocus() const override { return true; }
    TNotifyEvent OnClick;
    void UserClick();

private:
    std::string caption_;
};

class TCheckBox : public TControl {
public:
    using TControl::TControl;
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool CanFocus() const override { return true; }
    void UserSetChecked(bool checked);
    void UserToggle() { UserSetChecked(!checked_); }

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
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

// A drop-down list the user picks from and cannot type into.
class TComboBox : public TItemsControl {
public:
    using TItemsControl::TItemsControl;
    void SetItemIndex(int index);  // from code: no OnChange; out of range selects nothing
    int DropDownCount = 8;
    int ItemHeight = 13;
    TNotifyEvent OnChange;
    void UserSelect(int index);
};

class TRadioGroup : public TItemsControl {
public:
    using TItemsControl::TItemsControl;
    // Past the last item selects the last; below -1 selects nothing.
    void SetItemIndex(int index);
    int Columns() const { return columns_; }
    void SetColumns(int columns) { columns_ = columns; }
    // Moving between the group's own buttons stays inside the control: no exit.
    void UserSelect(int index);

private:
    int columns_ = 1;
};

class TGroupBox : public TWinControl {
public:
    using TWinControl::TWinControl;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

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
    // The user clicked a tab: focus leaves the page first, then the page shows.
    void UserSelectPage(TTabSheet* page);

private:
    TTabSheet* active_ = nullptr;
};

enum class TBorderStyle { bsDialog };
enum class TPosition { poScreenCenter };

class TForm : public TWinControl {
public:
    explicit TForm(std::string name) : TWinControl(std::move(name)) {}
    ~TForm() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    int ClientWidth = 0;
    int ClientHeight = 0;
    TColor Color = TColor::clBtnFace;
    TBorderStyle BorderStyle = TBorderStyle::bsDialog;
    TPosition Position = TPosition::poScreenCenter;

    // The form owns its controls.
    template <class T>
    T* Make(const std::string& name, TWinControl* parent) {
        auto control = std::make_unique<T>(name);
        T* raw = control.get();
        raw->SetParent(parent);
        owned_.push_back(std::move(control));
        return raw;
    }
    TControl* FindComponent(const std::string& name) const;
    const std::vector<std::unique_ptr<TControl>>& Components() const { return owned_; }

    TControl* ActiveControl() const { return focused_; }
    // The user moved keyboard focus to `target`: the control that had it runs
    // its OnExit.
    void UserFocus(TControl* target);
    // Tab and Shift+Tab: the next reachable control in tab order.
    void UserTab(bool backwards = false);
    // Every control that takes focus, in the order Tab visits them: on the
    // page that is shown, or on every page (for a toolkit's focus chain).
    std::vector<TControl*> TabSequence(bool allPages = false) const;

private:
    std::string caption_;
    std::vector<std::unique_ptr<TControl>> owned_;
    TControl* focused_ = nullptr;
};
