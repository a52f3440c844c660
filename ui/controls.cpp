/*
 * Implements the toolkit-neutral control tree. Each control keeps its own state and forwards every
 * change to its native peer when it has one, and Replay pushes the whole state to a peer that is
 * attached later. The form owns its controls in owned_ and gives them peers in creation order,
 * leaving those on hidden tab sheets for idle time or for the moment their tab is shown. The User*
 * methods act as user input: they refuse with EUserActionRefused when the control cannot be
 * reached, set the peer back to the model's state, and run handlers through RunHandler. Focus, Tab
 * order and shortcuts are kept by the form.
 */
#include "ui/controls.h"

#include "ui/application.h"

#include "savegame/core/windows1252.h"

#include <algorithm>
#include <array>

// ---- TControl ---------------------------------------------------------------

TControl::~TControl() {
    // A label that outlives its control must not point at it; ~TLabel does the same in the other
    // direction. The const_cast is needed because captionLabel_ is held as a const pointer.
    if (captionLabel_) const_cast<TLabel*>(captionLabel_)->focusControl_ = nullptr;
}

void TControl::SetParent(TWinControl* parent) {
    // The control is taken out of its old parent's list before joining the new one, so it is in at
    // most one children_ list. Re-parenting to the same parent moves it to the end, which changes
    // its place among children with equal TabOrder.
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (peer_) peer_->SetBounds(left_, top_, width_, height_);
}

void TControl::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The peer is given the effective state, which is enabled only when this control and every
    // ancestor are.
    if (peer_) peer_->SetEnabled(EnabledInTree());
}

void TControl::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    if (peer_) peer_->SetVisible(visible_);
}

void TControl::SetTabOrder(int order) {
    tabOrder_ = order;
    if (peer_) peer_->SetTabOrder(tabOrder_);
}

void TControl::SetAccessibleName(const std::string& name) {
    accessibleName_ = name;
    if (peer_) peer_->SetAccessibleName(accessibleName_);
}

void TControl::SetAccessibleDescription(const std::string& description) {
    accessibleDescription_ = description;
    if (peer_) peer_->SetAccessibleDescription(accessibleDescription_);
}

const TFont& TControl::Font() const {
    // With parentFont_ set, the font is looked up the parent chain; a control without a parent
    // uses its own font_.
    if (parentFont_ && parent_) return parent_->Font();
    return font_;
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    parentFont_ = false;
    NotifyFont();
    // Controls that take this one's font draw with the new one too.
    if (auto* container = dynamic_cast<TWinControl*>(this))
        container->ForEachInside([](TControl& c) {
            if (c.ParentFont()) c.NotifyFont();
        });
}

void TControl::NotifyFont() const {
    // The second argument is true when the control draws with its own font, or has no parent to
    // take one from.
    if (peer_) peer_->SetFont(Font(), !parentFont_ || !parent_);
}

bool TControl::EnabledInTree() const {
    // Walks from this control up to the root, so one disabled ancestor disables everything under
    // it.
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

TTabSheet* TControl::Sheet() const {
    // Starts at the parent, so a tab sheet is never its own Sheet(); the nearest enclosing sheet
    // wins.
    for (TWinControl* p = parent_; p; p = p->Parent())
        if (auto* sheet = dynamic_cast<TTabSheet*>(p)) return sheet;
    return nullptr;
}

bool TControl::RealisedLater() const {
    // Pages no one can reach yet cost nothing at start-up: nearly every
    // native widget of the form lies on them.
    const TTabSheet* sheet = Sheet();
    return sheet && !sheet->TabVisible();
}

bool TControl::UserReachable() const {
    // Every control on the way up must be enabled and visible. Every tab sheet passed must also
    // have a visible tab and be the active page of its page control, so a control on a page behind
    // another one is unreachable.
    for (const TControl* c = this; c; c = c->parent_) {
        if (!c->enabled_ || !c->visible_) return false;
        if (auto* sheet = dynamic_cast<const TTabSheet*>(c)) {
            const TPageControl* pages = sheet->PageControl();
            if (!sheet->TabVisible() || (pages && pages->ActivePage() != sheet)) return false;
        }
    }
    return true;
}

TForm* TControl::Form() const {
    const TControl* c = this;
    while (c->parent_) c = c->parent_;
    // Null when the root of the tree is not a TForm, for example a control with no parent yet.
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

bool TControl::Focused() const {
    const TForm* form = Form();
    return form && form->ActiveControl() == this;
}

void TControl::SetFocus() {
    // An unfocusable or unreachable control is ignored silently, with no exception.
    if (!CanFocus() || !UserReachable()) return;
    if (peer_) {
        peer_->SetFocus();
    } else if (TForm* form = Form()) {
        // No native window to ask: the move is made and reported at once.
        form->UserFocus(this);
    }
}

void TControl::Attach(std::unique_ptr<TControlPeer> peer) {
    peer_ = std::move(peer);
    // A null peer only drops the old one; a real peer at once gets the whole state through Replay.
    if (peer_) Replay();
}

void TControl::Replay() {
    // The font first: a toolkit lays out what a widget holds in its font.
    NotifyFont();
    peer_->SetBounds(left_, top_, width_, height_);
    // The effective enabled state is sent, as in SetEnabled.
    peer_->SetEnabled(EnabledInTree());
    peer_->SetVisible(visible_);
    peer_->SetTabOrder(tabOrder_);
    peer_->SetAccessibleName(accessibleName_);
    peer_->SetAccessibleDescription(accessibleDescription_);
    // captionLabel_ may be null, which tells the peer that the control has no caption label.
    peer_->SetCaptionLabel(captionLabel_);
}

void RunHandler(const TNotifyEvent& handler, TObject* sender) {
    // An empty handler does nothing. A std::exception from the handler is shown in a box when an
    // Application exists and is otherwise dropped; other exception types pass through to the
    // caller.
    if (!handler) return;
    try {
        handler(sender);
    } catch (const std::exception& e) {
        if (Application) Application->ShowException(e);
    }
}

void TControl::RefuseUnlessReachable(const char* action) const {
    // Thrown before any state changes, with a message such as "click: OkButton cannot be reached".
    if (!UserReachable()) throw EUserActionRefused(std::string(action) + ": " + Name + " cannot be reached");
}

// ---- TWinControl ------------------------------------------------------------

void TWinControl::SetEnabled(bool enabled) {
    // Compares with the control's own flag only, so the cascade below runs only on a real change.
    if (Enabled() == enabled) return;
    TControl::SetEnabled(enabled);
    // Peers draw the state of the whole tree; a toolkit that does not cascade
    // by itself learns it here.
    ForEachInside([](TControl& c) {
        // Descendants that already have peers get their new effective state here; those without
        // peers get it from Replay when they are attached.
        if (c.Peer()) c.Peer()->SetEnabled(c.EnabledInTree());
    });
}

void TWinControl::ForEachInside(const std::function<void(TControl&)>& visit) const {
    // Depth first, each container before what it holds, so every descendant is visited once.
    for (TControl* c : children_) {
        visit(*c);
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->ForEachInside(visit);
    }
}

std::vector<TControl*> TWinControl::TabOrdered() const {
    std::vector<TControl*> ordered = children_;
    // The sort is stable, so children with equal TabOrder keep the order in which they joined the
    // parent.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    return ordered;
}

// ---- Simple controls --------------------------------------------------------

// Whichever of a label and its control goes first, the other forgets it.
TLabel::~TLabel() {
    // The pair is linked both ways, and each destructor clears the other side's link.
    if (focusControl_) focusControl_->captionLabel_ = nullptr;
}

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (auto* peer = PeerAs<TLabelPeer>()) peer->SetCaption(caption_);
    // The focus control's peer is told again, so it can take the label's new text.
    TellFocusControl();
}

void TLabel::SetFocusControl(TControl* control) {
    if (focusControl_ == control) return;
    // The old control is unlinked only if its link still points at this label, since another label
    // may have taken it since.
    if (focusControl_ && focusControl_->captionLabel_ == this) {
        focusControl_->captionLabel_ = nullptr;
        if (focusControl_->Peer()) focusControl_->Peer()->SetCaptionLabel(nullptr);
    }
    focusControl_ = control;
    if (focusControl_) focusControl_->captionLabel_ = this;
    TellFocusControl();
}

void TLabel::TellFocusControl() const {
    if (focusControl_ && focusControl_->Peer()) focusControl_->Peer()->SetCaptionLabel(this);
}

void TLabel::Replay() {
    TControl::Replay();
    // The caption is sent after the common state; the link is then sent again because the control
    // may have been attached first.
    PeerAs<TLabelPeer>()->SetCaption(caption_);
    // The control may have got its peer first.
    TellFocusControl();
}

void TEdit::SetText(const std::string& text) {
    text_ = text;
    // Any Ctrl+A selection ends with a new text.
    wholeSelected_ = false;
    if (auto* peer = PeerAs<TEditPeer>()) peer->SetText(text_);
}

void TEdit::SetMaxLength(int n) {
    maxLength_ = n;
    if (auto* peer = PeerAs<TEditPeer>()) peer->SetMaxLength(maxLength_);
}

void TEdit::Replay() {
    TControl::Replay();
    // The limit goes before the text, matching the order SetMaxLength and SetText use.
    PeerAs<TEditPeer>()->SetMaxLength(maxLength_);
    PeerAs<TEditPeer>()->SetText(text_);
}

bool TEdit::Accepts(const std::optional<std::string>& text) const {
    // A null text cannot be accepted. An unchanged text always is. Otherwise the text is accepted
    // when there is no limit (<= 0), when it fits, or when it is shorter than the current text, so
    // text already over a lowered limit can still shrink. With maxLength_ 4 and text "abcdef",
    // "abcde" is accepted and "abcdefg" is not. Sizes are counted in bytes.
    if (!text) return false;
    if (*text == text_) return true;
    const auto limit = static_cast<size_t>(maxLength_);
    return maxLength_ <= 0 || text->size() <= limit || text->size() < text_.size();
}

bool TEdit::UserTextChanged(const std::optional<std::string>& text) {
    // A refused change sends the kept text back to the peer, so the native widget shows the
    // model's text again.
    if (!UserReachable() || !Accepts(text)) {
        if (auto* peer = PeerAs<TEditPeer>()) peer->SetText(text_);
        return false;
    }
    wholeSelected_ = false;
    // An unchanged text is accepted without running OnUserChange.
    if (*text == text_) return true;
    // previousText_ keeps the text from before this user change, for the handler to read.
    previousText_ = std::move(text_);
    text_ = *text;
    RunHandler(OnUserChange, this);
    return true;
}

bool TEdit::UserCtrlKey(char letter) {
    // Only Ctrl+A is handled; any other letter returns false and is left to the caller.
    if (letter != 'A' && letter != 'a') return false;
    RefuseUnlessReachable("select");
    wholeSelected_ = true;
    if (auto* peer = PeerAs<TEditPeer>()) peer->SelectAll();
    return true;
}

void TEdit::ChangeOrThrow(const std::string& text, const char* action) {
    RefuseUnlessReachable(action);
    // Reachability was checked just before, so a refusal here can only come from Accepts, and the
    // message names the length limit.
    if (!UserTextChanged(text))
        throw EUserActionRefused(std::string(action) + ": " + Name + " takes at most " + std::to_string(maxLength_) +
                                 " characters");
}

void TEdit::UserType(char c) { ChangeOrThrow(text_ + c, "type"); }

void TEdit::UserClear() { ChangeOrThrow("", "clear"); }

// On empty text the text passes unchanged, which is accepted and runs no handler.
void TEdit::UserBackspace() { ChangeOrThrow(text_.empty() ? text_ : text_.substr(0, text_.size() - 1), "delete"); }

void TButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (auto* peer = PeerAs<TButtonPeer>()) peer->SetCaption(caption_);
}

void TButton::Replay() {
    TControl::Replay();
    PeerAs<TButtonPeer>()->SetCaption(caption_);
}

void TButton::UserClick() {
    // Refused before OnClick runs; the click never reaches an unreachable button.
    RefuseUnlessReachable("click");
    RunHandler(OnClick, this);
}

void TCheckBox::SetChecked(bool checked) {
    checked_ = checked;
    if (auto* peer = PeerAs<TCheckBoxPeer>()) peer->SetChecked(checked_);
}

void TCheckBox::Replay() {
    TControl::Replay();
    PeerAs<TCheckBoxPeer>()->SetChecked(checked_);
}

void TCheckBox::UserSetChecked(bool checked) {
    if (!UserReachable()) {
        // The native box may already show the new tick, so the model's state is sent back to it
        // before the refusal throws.
        SetChecked(checked_);  // the native box ticked itself: untick it
        RefuseUnlessReachable("tick");
    }
    // Ticking to the state it already has runs no handler.
    if (checked == checked_) return;
    SetChecked(checked);
    RunHandler(OnUserChange, this);
}

// ---- Lists ------------------------------------------------------------------

void TItemsControl::SetItems(std::vector<std::string> items) {
    items_ = std::move(items);
    // A new list drops the selection: itemIndex_ becomes -1 and the peer is told so.
    itemIndex_ = -1;
    if (auto* peer = PeerAs<TItemsPeer>()) peer->SetItems(items_);
    ShowItemIndex();
}

void TItemsControl::Clear() { SetItems({}); }

void TItemsControl::AddItem(const std::string& item) {
    items_.push_back(item);
    // The whole list is sent again, then the unchanged index.
    if (auto* peer = PeerAs<TItemsPeer>()) peer->SetItems(items_);
    ShowItemIndex();
}

void TItemsControl::ShowItemIndex() {
    if (auto* peer = PeerAs<TItemsPeer>()) peer->SetItemIndex(itemIndex_);
}

void TItemsControl::Replay() {
    TControl::Replay();
    PeerAs<TItemsPeer>()->SetItems(items_);
    PeerAs<TItemsPeer>()->SetItemIndex(itemIndex_);
}

void TItemsControl::CheckUserChoice(int index) const {
    // A valid index on a reachable control returns. Otherwise the peer is set back to the current
    // index, then the refusal names unreachability if that applies, or else the missing item.
    const bool reachable = UserReachable();
    if (reachable && index >= 0 && index < static_cast<int>(items_.size())) return;
    const_cast<TItemsControl*>(this)->ShowItemIndex();
    RefuseUnlessReachable("choose");
    throw EUserActionRefused("choose: " + Name + " has no item " + std::to_string(index));
}

void TComboBox::SetItemIndex(int index) {
    // Any index outside the items, including any index on an empty list, becomes -1, meaning no
    // selection.
    itemIndex_ = (index >= 0 && index < static_cast<int>(items_.size())) ? index : -1;
    if (auto* peer = PeerAs<TComboBoxPeer>()) peer->SetItemIndex(itemIndex_);
}

void TComboBox::SetDropDownCount(int count) {
    dropDownCount_ = count;
    if (auto* peer = PeerAs<TComboBoxPeer>()) peer->SetDropDownCount(dropDownCount_);
}

void TComboBox::SetItemHeight(int height) {
    itemHeight_ = height;
    if (auto* peer = PeerAs<TComboBoxPeer>()) peer->SetItemHeight(itemHeight_);
}

void TComboBox::Replay() {
    TItemsControl::Replay();
    PeerAs<TComboBoxPeer>()->SetItemHeight(itemHeight_);
    PeerAs<TComboBoxPeer>()->SetDropDownCount(dropDownCount_);
}

void TComboBox::UserSelect(int index) {
    CheckUserChoice(index);
    SetItemIndex(index);
    RunHandler(OnChange, this);
}

void TRadioGroup::SetItemIndex(int index) {
    const int last = static_cast<int>(items_.size()) - 1;
    // Clamped rather than cleared: with 5 items, 9 becomes 4 and -3 becomes -1. With no items last
    // is -1, so every index gives -1.
    itemIndex_ = index < -1 ? -1 : std::min(index, last);
    ShowItemIndex();
}

void TRadioGroup::ShowItemIndex() {
    if (auto* peer = PeerAs<TRadioGroupPeer>()) {
        peer->SetItemIndex(itemIndex_);
        // The focus item is sent each time, because it follows the selection.
        peer->SetFocusItem(FocusItem());
    }
}

int TRadioGroup::FocusItem() const {
    // The selected item, or the first when none is selected; -1 only when there are no items.
    if (items_.empty()) return -1;
    return itemIndex_ >= 0 ? itemIndex_ : 0;
}

void TRadioGroup::UserArrow(bool forward) {
    RefuseUnlessReachable("arrow");
    const int to = FocusItem() + (forward ? 1 : -1);
    // No wrap: an arrow past the first or last item, or on an empty group, does nothing.
    if (FocusItem() < 0 || to < 0 || to >= static_cast<int>(items_.size())) return;
    UserSelect(to);
}

void TRadioGroup::SetColumns(int columns) {
    columns_ = columns;
    if (auto* peer = PeerAs<TRadioGroupPeer>()) peer->SetColumns(columns_);
}

void TRadioGroup::Replay() {
    // The columns before the items: the buttons are laid out as they come.
    TControl::Replay();
    // The columns are sent first; the buttons are laid out as the items arrive.
    PeerAs<TRadioGroupPeer>()->SetColumns(columns_);
    PeerAs<TRadioGroupPeer>()->SetItems(items_);
    PeerAs<TRadioGroupPeer>()->SetItemIndex(itemIndex_);
    PeerAs<TRadioGroupPeer>()->SetFocusItem(FocusItem());
}

void TRadioGroup::UserSelect(int index) {
    CheckUserChoice(index);
    // Choosing the selected item again runs no handler, and previousIndex_ keeps the index from
    // before the last real change.
    if (index == itemIndex_) return;
    previousIndex_ = itemIndex_;
    SetItemIndex(index);
    RunHandler(OnUserChange, this);
}

TRect TRadioGroup::ButtonBounds(int index, int width, int height) const {
    // The buttons fill the group column by column. Take 28 items, 2 columns, width 200 and height
    // 300: rows = 14, cellW = 96, cellH = 21. Index 15 is then in column 1, row 1, giving left
    // 102, top 23, width 94 and height 21.
    const int n = static_cast<int>(items_.size());
    const int columns = std::max(1, columns_);
    // Rounds up, so 5 items in 2 columns take 3 rows; at least 1 row even with no items.
    const int rows = std::max(1, (n + columns - 1) / columns);
    const int cellW = (width - 8) / columns;
    const int cellH = (height - 4) / rows;
    return {6 + (index / rows) * cellW, 2 + (index % rows) * cellH, cellW - 2, cellH};
}

// ---- Containers -------------------------------------------------------------

void TGroupBox::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (auto* peer = PeerAs<TGroupBoxPeer>()) peer->SetCaption(caption_);
}

void TGroupBox::Replay() {
    TControl::Replay();
    PeerAs<TGroupBoxPeer>()->SetCaption(caption_);
}

void TTabSheet::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (auto* peer = PeerAs<TTabSheetPeer>()) peer->SetCaption(caption_);
}

void TTabSheet::SetTabVisible(bool visible) {
    if (tabVisible_ == visible) return;
    tabVisible_ = visible;
    // When a hidden tab is shown on a form that already has widgets, that sheet's controls get
    // their peers first, before the peer learns the tab is visible.
    if (TForm* form = Form(); visible && form && form->Widgets() && Peer()) form->RealiseSheet(*this);
    if (auto* peer = PeerAs<TTabSheetPeer>()) peer->SetTabVisible(tabVisible_);
}

void TTabSheet::Replay() {
    TControl::Replay();
    PeerAs<TTabSheetPeer>()->SetCaption(caption_);
    PeerAs<TTabSheetPeer>()->SetTabVisible(tabVisible_);
    // The page control, made first, could not show a page it had no peer of.
    if (TPageControl* pages = PageControl(); pages && pages->active_ == this)
        if (auto* peer = pages->PeerAs<TPageControlPeer>()) peer->SetActivePage(this);
}

// Null when the sheet's parent is not a page control.
TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }

std::vector<TTabSheet*> TPageControl::Pages() const {
    std::vector<TTabSheet*> pages;
    // Keeps only the tab sheets among the children, in children_ order.
    for (TControl* c : Controls())
        if (auto* sheet = dynamic_cast<TTabSheet*>(c)) pages.push_back(sheet);
    return pages;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    active_ = page;
    if (auto* peer = PeerAs<TPageControlPeer>()) peer->SetActivePage(active_);
}

void TPageControl::Replay() {
    TControl::Replay();
    PeerAs<TPageControlPeer>()->SetActivePage(active_);
}

void TPageControl::UserSelectPage(TTabSheet* page) {
    // The page must belong to this page control and have a visible tab.
    const bool shown = page && page->PageControl() == this && page->TabVisible();
    if (!UserReachable() || !shown) {
        // The peer is sent back to the current active page before the refusal throws.
        if (auto* peer = PeerAs<TPageControlPeer>()) peer->SetActivePage(active_);
        RefuseUnlessReachable("switch page");
        throw EUserActionRefused("switch page: that tab is not shown");
    }
    // Choosing the active page again changes nothing.
    if (page != active_) SetActivePage(page);
}

void TPageControl::UserNextPage(bool forward) {
    RefuseUnlessReachable("switch page");
    // Only pages with visible tabs take part, and the choice wraps around. With 3 shown pages,
    // forward from the third goes to the first. An active page that is not among them counts as
    // index 0, so forward then goes to the second.
    std::vector<TTabSheet*> shown = Pages();
    std::erase_if(shown, [](const TTabSheet* p) { return !p->TabVisible(); });
    if (shown.empty()) return;
    const auto at = std::find(shown.begin(), shown.end(), active_);
    const size_t i = at == shown.end() ? 0 : static_cast<size_t>(at - shown.begin());
    const size_t next = forward ? (i + 1) % shown.size() : (i + shown.size() - 1) % shown.size();
    // The tabs take focus, as a click on one gives it them: a control of the
    // page going away cannot keep it.
    SetFocus();
    UserSelectPage(shown[next]);
}

// ---- TForm ------------------------------------------------------------------

TForm::~TForm() {
    // Peers first, the form's last: a native widget may refer to its control
    // to the end, and the window holds every other widget.
    focused_ = nullptr;
    // Every owned control loses its peer before the form loses its own.
    for (auto& c : owned_) c->Unrealise();
    Unrealise();
}

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (auto* peer = PeerAs<TFormPeer>()) peer->SetCaption(caption_);
}

void TForm::SetClientWidth(int width) {
    clientWidth_ = width;
    if (auto* peer = PeerAs<TFormPeer>()) peer->SetClientSize(clientWidth_, clientHeight_);
}

void TForm::SetClientHeight(int height) {
    clientHeight_ = height;
    if (auto* peer = PeerAs<TFormPeer>()) peer->SetClientSize(clientWidth_, clientHeight_);
}

void TForm::SetColor(TColor color) {
    color_ = color;
    if (auto* peer = PeerAs<TFormPeer>()) peer->SetColor(color_);
}

void TForm::SetBorderStyle(TBorderStyle style) {
    borderStyle_ = style;
    if (auto* peer = PeerAs<TFormPeer>()) peer->SetBorderStyle(borderStyle_);
}

void TForm::SetPosition(TPosition position) {
    position_ = position;
    if (auto* peer = PeerAs<TFormPeer>()) peer->SetPosition(position_);
}

void TForm::Replay() {
    auto* peer = PeerAs<TFormPeer>();
    peer->SetBorderStyle(borderStyle_);
    TControl::Replay();
    peer->SetClientSize(clientWidth_, clientHeight_);
    peer->SetColor(color_);
    peer->SetCaption(caption_);
    peer->SetPosition(position_);
}

void TForm::Realise(TWidgetSet& widgets) {
    // widgets_ is kept for RealiseIdle and RealiseSheet later. Controls on hidden pages are
    // skipped here, and Realised runs once for this first set.
    widgets_ = &widgets;
    Attach(widgets.MakePeer(*this));
    // In the order they were made: a container before what it holds.
    for (auto& c : owned_)
        if (!c->RealisedLater()) c->Realise(widgets);
    widgets.Realised(*this);
}

bool TForm::RealiseIdle() {
    // Returns false when the form has no widget set yet, so idle work does nothing before Realise.
    if (!widgets_) return false;
    // A slice small enough that a click arriving meanwhile waits for it
    // unnoticed: a radio group of 28 buttons is the largest control.
    constexpr int kSlice = 12;
    // idleNext_ persists across calls, so each call carries on where the last one stopped.
    // Controls that already have peers, for example from RealiseSheet, are passed over and do not
    // count toward the slice.
    int made = 0;
    // In the order they were made: a container before what it holds.
    for (; idleNext_ < owned_.size() && made < kSlice; ++idleNext_)
        if (TControl& c = *owned_[idleNext_]; !c.Peer()) {
            c.Realise(*widgets_);
            ++made;
        }
    // The focus chain once, when the last is made: until their tab is
    // shown, no one can reach them.
    const bool more = idleNext_ < owned_.size();
    if (made && !more) widgets_->Realised(*this);
    // OnIdle runs only once, on the first call that finds nothing left to make. The return value
    // tells the caller whether to call again.
    if (!more && !idleDone_) {
        idleDone_ = true;
        RunHandler(OnIdle, this);
    }
    return more;
}

void TForm::RealiseSheet(TTabSheet& sheet) {
    // Makes peers only for controls whose nearest sheet is this one and that have none yet;
    // Realised runs only when something was made.
    bool any = false;
    for (auto& c : owned_)
        if (!c->Peer() && c->Sheet() == &sheet) {
            c->Realise(*widgets_);
            any = true;
        }
    if (any) widgets_->Realised(*this);
}

TControl* TForm::FindComponent(const std::string& name) const {
    // The first control in owned_ with that Name; nullptr when none has it.
    for (const auto& c : owned_)
        if (c->Name == name) return c.get();
    return nullptr;
}

void TForm::UserFocus(TControl* target) {
    // The new focus is recorded first, then the control left gets its OnExit, then the form's
    // OnControlExit, both with the control left as sender.
    if (target == focused_) return;
    TControl* left = focused_;
    focused_ = target;
    if (left) {
        RunHandler(left->OnExit, left);
        RunHandler(OnControlExit, left);
    }
}

std::vector<TControl*> TForm::TabSequence(bool allPages) const {
    std::vector<TControl*> sequence;
    // A page control is a Tab stop of its own, followed by its active page, or by all its pages
    // when allPages is true. Other controls are a stop when CanFocus, and containers are walked
    // into whether or not they can take focus.
    std::function<void(const TWinControl&)> walk = [&](const TWinControl& container) {
        for (TControl* c : container.TabOrdered()) {
            if (dynamic_cast<TPageControl*>(c)) {
                // Tab walks the tabs' own stop, then the page that is shown.
                sequence.push_back(c);
                auto* pages = static_cast<TPageControl*>(c);
                if (allPages) {
                    for (TTabSheet* page : pages->Pages()) walk(*page);
                } else if (pages->ActivePage()) {
                    walk(*pages->ActivePage());
                }
                continue;
            }
            if (c->CanFocus()) sequence.push_back(c);
            if (auto* w = dynamic_cast<TWinControl*>(c)) walk(*w);
        }
    };
    walk(*this);
    return sequence;
}

// OnShow runs only on the first call.
void TForm::UserShown() {
    if (shown_) return;
    shown_ = true;
    RunHandler(OnShow, this);
}

// Each shortcut either clicks a button or runs an action; the member not used is left null or
// empty.
void TForm::AddShortCut(TShortCut key, TButton& button) { shortCuts_.push_back({key, &button, nullptr}); }
void TForm::AddShortCut(TShortCut key, TNotifyEvent action) { shortCuts_.push_back({key, nullptr, std::move(action)}); }

namespace {

// The page control the page keys act on: the one around the focused
// control, else the form's first.
TPageControl* PagesFor(const TForm& form, TControl* focused) {
    // Starts at the focused control itself and goes up; then takes the first page control in
    // owned_, in creation order.
    for (TControl* c = focused; c; c = c->Parent())
        if (auto* pages = dynamic_cast<TPageControl*>(c)) return pages;
    for (const auto& c : form.Components())
        if (auto* pages = dynamic_cast<TPageControl*>(c.get())) return pages;
    return nullptr;
}

}  // namespace

bool TForm::UserShortCut(TShortCut key, bool repeated) {
    // The low byte is the key code and the modifier flags sit above it.
    const TShortCut modifiers = key & (scShift | scCtrl | scAlt);
    const char code = static_cast<char>(key & 0xFF);
    // Only Tab and Shift+Tab move focus; Ctrl+Tab has another modifier and falls through to page
    // switching.
    if (code == vkTab && (modifiers & ~scShift) == 0) {
        UserTab((modifiers & scShift) != 0);
        return true;
    }
    const bool nextPage = key == (vkTab | scCtrl) || key == (vkNext | scCtrl);
    const bool pageBefore = key == (vkTab | scCtrl | scShift) || key == (vkPrior | scCtrl);
    if (nextPage || pageBefore) {
        TPageControl* pages = PagesFor(*this, focused_);
        // Without any page control the key is left unhandled; an unreachable page control still
        // consumes it.
        if (!pages) return false;
        if (pages->UserReachable()) pages->UserNextPage(nextPage);
        return true;
    }
    const auto at = std::find_if(shortCuts_.begin(), shortCuts_.end(), [key](const Key& s) { return s.key == key; });
    if (at == shortCuts_.end()) return false;
    TButton* button = at->button;
    // A button shortcut that is held down (repeated), or whose button is disabled in the tree or
    // hidden, is consumed without a click; action shortcuts run even on repeat.
    if (button && (repeated || !button->EnabledInTree() || !button->Visible())) return true;
    // The focused control's OnExit runs before the click's handler although focus does not move;
    // the form's OnControlExit is not run here.
    if (focused_ && focused_ != button) RunHandler(focused_->OnExit, focused_);
    if (button)
        RunHandler(button->OnClick, button);
    else
        RunHandler(at->action, this);
    return true;
}

void TForm::UserClose() { RunHandler(OnClose, this); }

void TForm::UserTab(bool backwards) {
    // Only reachable stops count. When focus is on none of them, Tab goes to the first and
    // Shift+Tab to the last; otherwise the move wraps at both ends.
    std::vector<TControl*> sequence = TabSequence();
    std::erase_if(sequence, [](const TControl* c) { return !c->UserReachable(); });
    if (sequence.empty()) return;
    auto at = std::find(sequence.begin(), sequence.end(), focused_);
    size_t next;
    if (at == sequence.end()) {
        next = backwards ? sequence.size() - 1 : 0;
    } else {
        const size_t i = static_cast<size_t>(at - sequence.begin());
        next = backwards ? (i + sequence.size() - 1) % sequence.size() : (i + 1) % sequence.size();
    }
    sequence[next]->SetFocus();
}

// ---- Windows-1252 <-> Unicode -------------------------------------------------

std::u16string UnicodeFromAnsi(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    // One UTF-16 unit per byte, through FromWindows1252, so the lengths match.
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(static_cast<char16_t>(FromWindows1252(b)));
    }
    return out;
}

std::optional<std::string> AnsiFromUnicode(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text) {
        // A negative answer means the unit has no Windows-1252 byte, and the whole conversion then
        // fails with nullopt.
        const int b = ToWindows1252(u);
        if (b < 0) return std::nullopt;
        out.push_back(static_cast<char>(b));
    }
    return out;
}
