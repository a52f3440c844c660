// What a native backend implements: one peer interface per control kind, with
// a typed setter for every property the kind has, and a widget set that makes
// the peers. The control calls its peer's setter whenever the property
// changes, and every setter once when the peer is attached, so a native
// widget never holds anything the control did not tell it.
//
// A new kind or a new property is a pure virtual function here: every backend
// (and the tests' recording peer) stops compiling until it handles it.
#pragma once

#include <memory>
#include <string>
#include <vector>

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

enum class TBorderStyle { bsDialog };

class TLabel;
enum class TPosition { poScreenCenter };

class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    // As drawn: false as well when a container around the control is disabled.
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetVisible(bool visible) = 0;
    // The font the control is drawn with; `own` is false when it is its
    // parent's, which a toolkit that inherits fonts by itself may skip.
    virtual void SetFont(const TFont& font, bool own) = 0;
    virtual void SetTabOrder(int order) = 0;
    // What a screen reader says the control is, and what it adds after the
    // name. Empty: whatever the platform says by itself (a button's caption,
    // a radio button's item).
    virtual void SetAccessibleName(const std::string& name) = 0;
    virtual void SetAccessibleDescription(const std::string& description) = 0;
    // The label that names the control on the screen (null: none): where a
    // platform reads a caption from a label, it is told; where it reads none
    // from a label that is no widget, the label's caption is the name.
    virtual void SetCaptionLabel(const TLabel* label) = 0;
    // Keyboard focus to the control, asked by code: the backend reports the
    // move once the native window has made it.
    virtual void SetFocus() = 0;
};

class TLabelPeer : public TControlPeer {
public:
    virtual void SetCaption(const std::string& caption) = 0;
};

class TEditPeer : public TControlPeer {
public:
    virtual void SetText(const std::string& text) = 0;
    // The limit is the layer's to enforce; a backend only learns of it.
    virtual void SetMaxLength(int length) = 0;
    // The whole text selected, the caret at its end.
    virtual void SelectAll() = 0;
};

class TButtonPeer : public TControlPeer {
public:
    virtual void SetCaption(const std::string& caption) = 0;
};

class TCheckBoxPeer : public TControlPeer {
public:
    virtual void SetChecked(bool checked) = 0;
};

class TItemsPeer : public TControlPeer {
public:
    virtual void SetItems(const std::vector<std::string>& items) = 0;
    virtual void SetItemIndex(int index) = 0;
};

class TComboBoxPeer : public TItemsPeer {
public:
    virtual void SetDropDownCount(int count) = 0;
    virtual void SetItemHeight(int height) = 0;
};

class TRadioGroupPeer : public TItemsPeer {
public:
    virtual void SetColumns(int columns) = 0;
    // The one button of the group that Tab stops at and that holds focus
    // while the group has it (-1: none, the group has no items). When focus
    // is inside the group, it moves there.
    virtual void SetFocusItem(int index) = 0;
};

class TGroupBoxPeer : public TControlPeer {
public:
    virtual void SetCaption(const std::string& caption) = 0;
};

class TTabSheetPeer : public TControlPeer {
public:
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetTabVisible(bool visible) = 0;
};

class TTabSheet;

class TPageControlPeer : public TControlPeer {
public:
    virtual void SetActivePage(TTabSheet* page) = 0;
};

class TFormPeer : public TControlPeer {
public:
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetClientSize(int width, int height) = 0;
    virtual void SetColor(TColor color) = 0;
    virtual void SetBorderStyle(TBorderStyle style) = 0;
    virtual void SetPosition(TPosition position) = 0;
};

class TForm;
class TLabel;
class TEdit;
class TButton;
class TCheckBox;
class TComboBox;
class TRadioGroup;
class TGroupBox;
class TPageControl;

// A backend's factory of peers, one function per kind.
class TWidgetSet {
public:
    virtual ~TWidgetSet() = default;
    virtual std::unique_ptr<TFormPeer> MakePeer(TForm& form) = 0;
    virtual std::unique_ptr<TLabelPeer> MakePeer(TLabel& label) = 0;
    virtual std::unique_ptr<TEditPeer> MakePeer(TEdit& edit) = 0;
    virtual std::unique_ptr<TButtonPeer> MakePeer(TButton& button) = 0;
    virtual std::unique_ptr<TCheckBoxPeer> MakePeer(TCheckBox& box) = 0;
    virtual std::unique_ptr<TComboBoxPeer> MakePeer(TComboBox& list) = 0;
    virtual std::unique_ptr<TRadioGroupPeer> MakePeer(TRadioGroup& group) = 0;
    virtual std::unique_ptr<TGroupBoxPeer> MakePeer(TGroupBox& group) = 0;
    virtual std::unique_ptr<TTabSheetPeer> MakePeer(TTabSheet& sheet) = 0;
    virtual std::unique_ptr<TPageControlPeer> MakePeer(TPageControl& pages) = 0;
    // Some controls of `form` got their peers just now (a toolkit that keeps
    // one focus chain for the window builds it once here).
    virtual void Realised(TForm& form) { (void)form; }
};
