#include "ui/controls.h"

#include "ui/application.h"

#include <algorithm>

// ---- TControl ---------------------------------------------------------------

TControl::~TControl() = default;

void TControl::SetParent(TWinControl* parent) {
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed(TProperty::Bounds);
}

void TControl::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Changed(TProperty::Enabled);
}

void TControl::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Changed(TProperty::Visible);
}

const TFont& TControl::Font() const {
    if (parentFont_ && parent_) return parent_->Font();
    return font_;
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    parentFont_ = false;
    Changed(TProperty::Font);
}

bool TControl::EnabledInTree() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

TTabSheet* TControl::Sheet() const {
    for (TWinControl* p = parent_; p; p = p->Parent())
        if (auto* sheet = dynamic_cast<TTabSheet*>(p)) return sheet;
    return nullptr;
}

bool TControl::UserReachable() const {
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
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

bool TControl::Focused() const {
    const TForm* form = Form();
    return form && form->ActiveControl() == this;
}

void TControl::AttachPeer(std::unique_ptr<TPeer> peer) {
    peer_ = std::move(peer);
    if (peer_) peer_->Changed(TProperty::All);
}

void TControl::Changed(TProperty what) const {
    if (peer_) peer_->Changed(what);
}

void RunHandler(const TNotifyEvent& handler, TObject* sender) {
    if (!handler) return;
    try {
        handler(sender);
    } catch (const std::exception& e) {
        if (Application) Application->ShowException(e);
    }
}

void TControl::RefuseUnlessReachable(const char* action) const {
    if (!UserReachable()) throw EUserActionRefused(std::string(action) + ": " + Name + " cannot be reached");
}

void TControl::TakeUserFocus() {
    if (TForm* form = Form(); form && CanFocus()) form->UserFocus(this);
}

// ---- TWinControl ------------------------------------------------------------

void TWinControl::SetEnabled(bool enabled) {
    if (Enabled() == enabled) return;
    TControl::SetEnabled(enabled);
    // Peers draw the state of the whole tree; a toolkit that does not cascade
    // by itself learns it here.
    std::vector<TControl*> stack(children_.begin(), children_.end());
    while (!stack.empty()) {
        TControl* c = stack.back();
        stack.pop_back();
        if (c->Peer()) c->Peer()->Changed(TProperty::Enabled);
        if (auto* w = dynamic_cast<TWinControl*>(c)) stack.insert(stack.end(), w->children_.begin(), w->children_.end());
    }
}

std::vector<TControl*> TWinControl::TabOrdered() const {
    std::vector<TControl*> ordered = children_;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    return ordered;
}

// ---- Simple controls --------------------------------------------------------

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed(TProperty::Text);
}

void TEdit::SetText(const std::string& text) {
    text_ = text;
    Changed(TProperty::Text);
}

void TEdit::UserType(char c) {
    RefuseUnlessReachable("type");
    TakeUserFocus();
    if (maxLength_ > 0 && text_.size() >= static_cast<size_t>(maxLength_))
        throw EUserActionRefused("type: " + Name + " takes at most " + std::to_string(maxLength_) + " characters");
    text_.push_back(c);
    Changed(TProperty::Text);
}

void TEdit::UserClear() {
    RefuseUnlessReachable("clear");
    TakeUserFocus();
    text_.clear();
    Changed(TProperty::Text);
}

void TEdit::UserBackspace() {
    RefuseUnlessReachable("delete");
    TakeUserFocus();
    if (!text_.empty()) text_.pop_back();
    Changed(TProperty::Text);
}

bool TEdit::UserTextChanged(const std::string& text) {
    if (!UserReachable()) return false;
    // Longer than the limit is allowed only when it does not grow: the user
    // may delete from a long text that the editor put there.
    if (maxLength_ > 0 && text.size() > static_cast<size_t>(maxLength_) && text.size() >= text_.size())
        return false;
    text_ = text;
    return true;
}

void TButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed(TProperty::Text);
}

void TButton::UserClick() {
    RefuseUnlessReachable("click");
    TakeUserFocus();
    RunHandler(OnClick, this);
}

void TCheckBox::SetChecked(bool checked) {
    checked_ = checked;
    Changed(TProperty::Checked);
}

void TCheckBox::UserSetChecked(bool checked) {
    RefuseUnlessReachable("tick");
    TakeUserFocus();
    SetChecked(checked);
}

// ---- Lists ------------------------------------------------------------------

void TItemsControl::SetItems(std::vector<std::string> items) {
    items_ = std::move(items);
    itemIndex_ = -1;
    Changed(TProperty::Items);
}

void TItemsControl::Clear() {
    items_.clear();
    itemIndex_ = -1;
    Changed(TProperty::Items);
}

void TItemsControl::AddItem(const std::string& item) {
    items_.push_back(item);
    Changed(TProperty::Items);
}

void TComboBox::SetItemIndex(int index) {
    itemIndex_ = (index >= 0 && index < static_cast<int>(items_.size())) ? index : -1;
    Changed(TProperty::ItemIndex);
}

void TComboBox::UserSelect(int index) {
    RefuseUnlessReachable("choose");
    if (index < 0 || index >= static_cast<int>(items_.size()))
        throw EUserActionRefused("choose: " + Name + " has no item " + std::to_string(index));
    TakeUserFocus();
    SetItemIndex(index);
    RunHandler(OnChange, this);
}

void TRadioGroup::SetItemIndex(int index) {
    const int last = static_cast<int>(items_.size()) - 1;
    itemIndex_ = index < -1 ? -1 : std::min(index, last);
    Changed(TProperty::ItemIndex);
}

void TRadioGroup::UserSelect(int index) {
    RefuseUnlessReachable("choose");
    if (index < 0 || index >= static_cast<int>(items_.size()))
        throw EUserActionRefused("choose: " + Name + " has no item " + std::to_string(index));
    TakeUserFocus();
    SetItemIndex(index);
}

// ---- Containers -------------------------------------------------------------

void TGroupBox::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed(TProperty::Text);
}

void TTabSheet::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed(TProperty::Text);
}

void TTabSheet::SetTabVisible(bool visible) {
    if (tabVisible_ == visible) return;
    tabVisible_ = visible;
    Changed(TProperty::TabVisible);
    if (TPageControl* pages = PageControl(); pages && pages->Peer()) pages->Peer()->Changed(TProperty::TabVisible);
}

TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }

std::vector<TTabSheet*> TPageControl::Pages() const {
    std::vector<TTabSheet*> pages;
    for (TControl* c : Controls())
        if (auto* sheet = dynamic_cast<TTabSheet*>(c)) pages.push_back(sheet);
    return pages;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    active_ = page;
    Changed(TProperty::ActivePage);
}

void TPageControl::UserSelectPage(TTabSheet* page) {
    RefuseUnlessReachable("switch page");
    if (!page || page->PageControl() != this || !page->TabVisible())
        throw EUserActionRefused("switch page: that tab is not shown");
    if (page == active_) return;
    // Clicking a tab puts focus on the tabs, which takes it off the page.
    TakeUserFocus();
    SetActivePage(page);
}

// ---- TForm ------------------------------------------------------------------

TForm::~TForm() {
    // Peers first: a native widget may refer to its control to the end.
    for (auto& c : owned_) c->AttachPeer(nullptr);
    AttachPeer(nullptr);
}

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed(TProperty::Text);
}

TControl* TForm::FindComponent(const std::string& name) const {
    for (const auto& c : owned_)
        if (c->Name == name) return c.get();
    return nullptr;
}

void TForm::UserFocus(TControl* target) {
    if (target == focused_) return;
    TControl* left = focused_;
    focused_ = target;
    if (left) RunHandler(left->OnExit, left);
}

std::vector<TControl*> TForm::TabSequence(bool allPages) const {
    std::vector<TControl*> sequence;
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

void TForm::UserTab(bool backwards) {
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
    UserFocus(sequence[next]);
}
