// The Qt window driven with real key and mouse events (QTest), offscreen.
#pragma once

#include "tests/flows.h"
#include "ui/qt/qt_backend.h"

#include <QAccessible>

#include <deque>

// The real QMessageBox, answered by pressing its button with the mouse.
class QtTestBackend final : public QtBackend {
public:
    using QtBackend::QtBackend;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    std::deque<int> answers;
    std::vector<ShownBox> boxes;
    std::vector<bool> overWindow;  // for each box: was a form's window shown?
};

class QtDriver final : public UserDriver {
public:
    QtDriver(QtBackend& backend, TForm& form) : backend_(backend), form_(form) {}
    void Click(TButton& button) override;
    void Choose(TComboBox& list, int index) override;
    void Choose(TRadioGroup& group, int index) override;
    void Tick(TCheckBox& box, bool checked = true) override;
    void Focus(TControl& control) override;
    void TypeInto(TEdit& edit, const std::string& text) override;
    void Keys(TEdit& edit, const std::u16string& keys) override;
    void SelectAllAndType(TEdit& edit, const std::u16string& keys) override;
    void Paste(TEdit& edit, const std::u16string& text) override;
    std::u16string Shown(TEdit& edit) override;
    void Tab(bool backwards = false) override;
    void Arrow(ArrowKey key) override;
    void CtrlKey(char key) override;
    void Press(TShortCut key) override;
    void Close() override;
    void ShowPage(TPageControl& pages, TTabSheet& page) override;

private:
    QWidget* W(const TControl& c) const;
    // Characters as key presses to the focused widget; u'\b' is Backspace.
    void Press(const std::u16string& keys);
    void ClickToTheEnd(TEdit& edit);
    // Popups and message boxes take the activation with them; a user's next
    // click brings the window back, and focus changes count only there.
    void Activate();
    QtBackend& backend_;
    TForm& form_;
};

class QtHarness final : public FlowHarness {
public:
    QtHarness(std::shared_ptr<MemoryFile> file, const std::string& startFile);
    ~QtHarness() override;
    TMainForm& Form() override { return *form_; }
    UserDriver& User() override { return *user_; }
    void Answer(int button) override { backend_.answers.push_back(button); }
    std::vector<ShownBox> TakeBoxes() override;
    bool BoxesCameOverTheWindow() override;
    std::string AccessibleName(const TControl& control) override;
    std::string AccessibleDescription(const TControl& control) override;
    TTabSheet* ShownPage() override;
    bool WaitCursorShown() override;
    // Qt on Linux: the name is the current item, the caption the text of
    // the list's labelled-by relation.
    std::string ListCurrent(const TComboBox& list) override { return AccessibleName(list); }
    std::string ListCaption(const TComboBox& list) override;
    QtTestBackend& Backend() { return backend_; }
    QtDriver& Driver() { return *user_; }

private:
    QtTestBackend& backend_;
    std::unique_ptr<TApplication> app_;
    TMainForm* form_ = nullptr;
    std::unique_ptr<QtDriver> user_;
};

// What Qt's accessibility interface, which the AT-SPI bridge passes on to
// screen readers, answers for a control's widget.
std::string AccessibleText(const TControl& control, QAccessible::Text text);

// One QApplication for the whole test run.
QtTestBackend& SharedQtBackend();
