#include "ui/headless/headless.h"

int HeadlessBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    boxes.push_back({text, caption, flags});
    if (onBox) onBox(boxes.back());
    if (answers.empty()) return AnswerOk;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void HeadlessDriver::Focus(TControl& control) {
    if (!control.UserReachable() || !control.CanFocus())
        throw EUserActionRefused("focus: " + control.Name + " cannot take focus");
    form_.UserFocus(&control);
}

void HeadlessDriver::Click(TButton& button) {
    Focus(button);
    button.UserClick();
}

void HeadlessDriver::Choose(TComboBox& list, int index) {
    Focus(list);
    list.UserSelect(index);
}

void HeadlessDriver::Choose(TRadioGroup& group, int index) {
    Focus(group);
    group.UserSelect(index);
}

void HeadlessDriver::Tick(TCheckBox& box, bool checked) {
    Focus(box);
    box.UserSetChecked(checked);
}

void HeadlessDriver::TypeInto(TEdit& edit, const std::string& text) {
    Focus(edit);
    edit.UserTextChanged("");
    Keys(edit, UnicodeFromAnsi(text));
}

void HeadlessDriver::Keys(TEdit& edit, const std::u16string& keys) {
    Focus(edit);
    for (char16_t key : keys) {
        if (key == u'\b') {
            // Backspace at the start of the text changes nothing, and a
            // native edit reports nothing.
            if (!edit.Text().empty()) edit.UserTextChanged(edit.Text().substr(0, edit.Text().size() - 1));
            continue;
        }
        const auto typed = AnsiFromUnicode(std::u16string(1, key));
        edit.UserTextChanged(typed ? std::optional(edit.Text() + *typed) : std::nullopt);
    }
}

// What a native edit does with a key while its whole text is selected: the
// key replaces the text (Backspace deletes it).
void HeadlessDriver::SelectAllAndType(TEdit& edit, const std::u16string& keys) {
    Focus(edit);
    edit.UserCtrlKey('A');
    std::u16string rest = keys;
    if (edit.WholeTextSelected() && !rest.empty()) {
        const char16_t first = rest.front();
        rest.erase(0, 1);
        const auto typed = first == u'\b' ? std::optional<std::string>("") : AnsiFromUnicode(std::u16string(1, first));
        edit.UserTextChanged(typed);
    }
    for (char16_t key : rest) Keys(edit, std::u16string(1, key));
}

void HeadlessDriver::Paste(TEdit& edit, const std::u16string& text) {
    Focus(edit);
    const auto pasted = AnsiFromUnicode(text);
    edit.UserTextChanged(pasted ? std::optional(edit.Text() + *pasted) : std::nullopt);
}

void HeadlessDriver::ShowPage(TPageControl& pages, TTabSheet& page) {
    // Clicking a tab puts focus on the tabs, which takes it off the page.
    Focus(pages);
    pages.UserSelectPage(&page);
}

void HeadlessDriver::Arrow(ArrowKey key) {
    // Only a radio group takes arrows as the layer's: in the other controls
    // they move a caret or the list's choice, which tests drive otherwise.
    if (auto* group = dynamic_cast<TRadioGroup*>(form_.ActiveControl()))
        group->UserArrow(key == ArrowKey::Down || key == ArrowKey::Right);
}
