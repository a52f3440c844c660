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

void HeadlessDriver::TypeInto(TEdit& edit, const std::string& text) {
    Focus(edit);
    edit.UserClear();
    for (char c : text) edit.UserType(c);
}
