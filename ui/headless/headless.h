// The headless backend: no window at all. Message boxes are answered from a
// script and logged, and the driver does what a user does through the same
// entry points a native backend calls, playing the platform's part too:
// a click on a control or a tab moves focus there first.
#pragma once

#include "ui/application.h"
#include "ui/user_driver.h"

#include <deque>
#include <string>
#include <vector>

struct ShownBox {
    std::string text;
    std::string caption;
    unsigned flags;
    bool operator==(const ShownBox&) const = default;
};

class HeadlessBackend final : public TBackend {
public:
    void AttachForm(TForm&) override {}
    // No window to wait for: shown at once.
    void Run(TForm& form) override { form.UserShown(); }
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    // The cursor as a platform would show it, for tests.
    void SetCursor(TCursor shown) override { cursor = shown; }
    TCursor cursor = TCursor::crDefault;

    // Answers for the boxes to come, in order; a box with none left is
    // answered OK.
    std::deque<int> answers;
    std::vector<ShownBox> boxes;
    // Called while a box is up, before it is answered: a test can change the
    // world at that moment (remove the file, say).
    std::function<void(const ShownBox&)> onBox;
};

// What a user does, refused (EUserActionRefused) where a user could not.
// Keys an edit refuses are dropped, as a native edit drops them.
class HeadlessDriver final : public UserDriver {
public:
    explicit HeadlessDriver(TForm& form) : form_(form) {}

    void Click(TButton& button) override;
    void Choose(TComboBox& list, int index) override;
    void Choose(TRadioGroup& group, int index) override;
    void Tick(TCheckBox& box, bool checked = true) override;
    void Focus(TControl& control) override;
    void TypeInto(TEdit& edit, const std::string& text) override;
    void Keys(TEdit& edit, const std::u16string& keys) override;
    void SelectAllAndType(TEdit& edit, const std::u16string& keys) override;
    void Paste(TEdit& edit, const std::u16string& text) override;
    std::u16string Shown(TEdit& edit) override { return UnicodeFromAnsi(edit.Text()); }
    void Tab(bool backwards = false) override { form_.UserTab(backwards); }
    void Arrow(ArrowKey key) override;
    void CtrlKey(char key) override { form_.UserShortCut(ShortCut(key, scCtrl)); }
    void Press(TShortCut key) override { form_.UserShortCut(key); }
    void Close() override { form_.UserClose(); }
    void ShowPage(TPageControl& pages, TTabSheet& page) override;

private:
    TForm& form_;
};
