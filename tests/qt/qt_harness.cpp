/*
 * Test backend and user driver that run the editor's real Qt window offscreen and act on it only
 * through QTest mouse and key events. One QtTestBackend, made on first use by SharedQtBackend and
 * deleted by a gtest environment at the end of the run, serves every harness; each QtHarness
 * clears its queued answers and recorded boxes, builds a TApplication and the main form on it,
 * shows the window and waits for it to become active. Message boxes are real QMessageBoxes,
 * answered from the answers queue by a timer that clicks the matching button. QtDriver reactivates
 * the window before most actions, and QtContractHarness hands the same backend and driver to the
 * contract tests for any form.
 */
#include "tests/qt/qt_harness.h"

#include "tests/contract.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// The QApplication lives from the first test to the end of the run, and is
// gone before the program's static objects are.
class QtEnvironment final : public ::testing::Environment {
public:
    void TearDown() override { backend.reset(); }
    std::unique_ptr<QtTestBackend> backend;
};

// AddGlobalTestEnvironment takes ownership of the environment and returns it; registering it
// during static initialisation puts it in place before the tests run.
QtEnvironment* const g_environment =
    static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));

}  // namespace

QtTestBackend& SharedQtBackend() {
    // QApplication keeps referring to argc and argv for as long as it lives, so they are static
    // and outlive this call.
    static int argc = 1;
    static char name[] = "qt_tests";
    static char* argv[] = {name, nullptr};
    if (!g_environment->backend) {
        g_environment->backend = std::make_unique<QtTestBackend>(argc, argv);
        // A test that closes its window must not end the tests' application.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    return *g_environment->backend;
}

int QtTestBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    boxes.push_back({text, caption, flags});
    // For each box, whether the main form's window existed and was visible at that moment;
    // BoxesCameOverTheWindow reads this.
    overWindow.push_back(MainForm && Window(*MainForm) && Window(*MainForm)->isVisible());
    // Each box takes the next queued answer in order; with none queued, Ok is pressed.
    const int answer = answers.empty() ? AnswerOk : answers.front();
    if (!answers.empty()) answers.pop_front();
    // Once the box is up, press the answer's button as a user would.
    auto press = std::make_shared<std::function<void()>>();
    *press = [answer, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(5, *press);
            return;
        }
        // Any answer other than Ok, Yes or No presses Cancel.
        const QMessageBox::StandardButton which = answer == AnswerOk    ? QMessageBox::Ok
                                                  : answer == AnswerYes ? QMessageBox::Yes
                                                  : answer == AnswerNo  ? QMessageBox::No
                                                                        : QMessageBox::Cancel;
        QAbstractButton* button = box->button(which);
        // A box that lacks the chosen button gets no click from here.
        if (button) QTest::mouseClick(button, Qt::LeftButton);
    };
    // QtBackend::MessageBox blocks until the box is answered, so the first try is queued now and
    // runs from inside the box's own event loop.
    QTimer::singleShot(0, *press);
    return QtBackend::MessageBox(text, caption, flags);
}

QWidget* QtDriver::W(const TControl& c) const {
    QWidget* w = backend_.WidgetOf(c);
    // A control with no widget is a logic error in the test, reported with the control's name
    // instead of a null pointer.
    if (!w) throw std::logic_error("no widget for " + c.Name);
    return w;
}

void QtDriver::Activate() {
    QWidget* window = backend_.Window(form_);
    // An already active window is left alone, so no extra activation events reach the form.
    if (QApplication::activeWindow() == window) return;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) throw std::runtime_error("the window did not become active");
}

void QtDriver::Click(TButton& button) {
    Activate();
    // QTest clicks at the centre of the widget when no position is given.
    QTest::mouseClick(W(button), Qt::LeftButton); }

void QtDriver::Choose(TComboBox& list, int index) {
    Activate();
    auto* combo = static_cast<QComboBox*>(W(list));
    // A keyboard user: into the list, then the arrow keys. (Offscreen, a
    // drop-down popup keeps the activation after it closes.)
    combo->setFocus(Qt::TabFocusReason);
    // Processing events lets the focus change reach the combo box and the form before any key
    // arrives.
    QApplication::processEvents();
    int at = combo->currentIndex();
    // Keys that land on the current item change nothing, so the choice first moves one step away
    // and the loops below come back; for example, at 0 with index 0, Down goes to 1 and one Up
    // returns to 0.
    if (at == index) {  // choosing the shown item again
        QTest::keyClick(combo, at > 0 ? Qt::Key_Up : Qt::Key_Down);
        at += at > 0 ? -1 : 1;
    }
    for (; at < index; ++at) QTest::keyClick(combo, Qt::Key_Down);
    for (; at > index; --at) QTest::keyClick(combo, Qt::Key_Up);
}

void QtDriver::Choose(TRadioGroup& group, int index) {
    Activate();
    QWidget* radio = W(group);
    // The group's radio button whose control is the group and whose text is item index is clicked,
    // near its left end at half its height.
    auto buttons = radio->findChildren<QRadioButton*>();
    for (QRadioButton* b : buttons)
        if (backend_.ControlOf(b) == &group && b->text() == FromAnsi(group.Items()[static_cast<size_t>(index)])) {
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
            return;
        }
    throw std::logic_error("no button " + std::to_string(index) + " in " + group.Name);
}

void QtDriver::Tick(TCheckBox& box, bool checked) {
    Activate();
    auto* check = static_cast<QCheckBox*>(W(box));
    // Only a box whose state differs is clicked; otherwise it just takes focus, so either way the
    // box ends up focused as after a click.
    if (check->isChecked() != checked) QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(6, check->height() / 2));
    else check->setFocus(Qt::MouseFocusReason);
}

void QtDriver::Focus(TControl& control) {
    Activate();
    QWidget* w = W(control);
    if (dynamic_cast<TRadioGroup*>(&control))
        if (auto* radio = w->findChild<QRadioButton*>()) w = radio;
    w->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
}

void QtDriver::Press(const std::u16string& keys) {
    for (char16_t key : keys) {
        // Keys go where the window's focus is, as a keyboard's do.
        QWidget* focus = QApplication::focusWidget();
        // With no widget focused, the keys go to the window itself.
        if (!focus) focus = backend_.Window(form_);
        // Any other character is sent as Key_unknown with its text, so characters that have no Qt
        // key code can still be typed.
        if (key == u'\b') QTest::keyClick(focus, Qt::Key_Backspace);
        else QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(QChar(key)), Qt::NoModifier);
    }
}

void QtDriver::ClickToTheEnd(TEdit& edit) {
    Activate();
    auto* line = static_cast<QLineEdit*>(W(edit));
    QTest::mouseClick(line, Qt::LeftButton);
    // End puts the caret after the last character wherever the click landed, so the keys that
    // follow append.
    QTest::keyClick(line, Qt::Key_End);
}

void QtDriver::Keys(TEdit& edit, const std::u16string& keys) {
    ClickToTheEnd(edit);
    Press(keys);
}

void QtDriver::SelectAllAndType(TEdit& edit, const std::u16string& keys) {
    Activate();
    auto* line = static_cast<QLineEdit*>(W(edit));
    QTest::mouseClick(line, Qt::LeftButton);
    // Ctrl+A selects the whole text, so the first typed key replaces it.
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    Press(keys);
}

void QtDriver::Paste(TEdit& edit, const std::u16string& text) {
    // The text goes through the clipboard and a Ctrl+V to the focused edit, so the edit takes it
    // as a real paste.
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(text));
    ClickToTheEnd(edit);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : backend_.Window(form_), Qt::Key_V, Qt::ControlModifier);
}

// Reads the Qt widget's text, not the control's, to show what the user sees.
std::u16string QtDriver::Shown(TEdit& edit) { return static_cast<QLineEdit*>(W(edit))->text().toStdU16String(); }

void QtDriver::TypeInto(TEdit& edit, const std::string& text) {
    Activate();
    auto* line = static_cast<QLineEdit*>(W(edit));
    QTest::mouseClick(line, Qt::LeftButton);
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    // Backspace clears the selection, so an empty text leaves the edit empty; the text is
    // converted from Windows-1252 before it is typed.
    QTest::keyClick(line, Qt::Key_Backspace);
    Press(UnicodeFromAnsi(text));
}

void QtDriver::Tab(bool backwards) {
    Activate();
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = backend_.Window(form_);
    QTest::keyClick(focus, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
}

void QtDriver::Arrow(ArrowKey key) {
    Activate();
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = backend_.Window(form_);
    // The table is indexed by the ArrowKey value, so its order must follow that enum's.
    const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
    QTest::keyClick(focus, keys[static_cast<int>(key)]);
}

void QtDriver::CtrlKey(char key) {
    Activate();
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = backend_.Window(form_);
    // Qt's key codes for uppercase ASCII letters equal their character codes, so CtrlKey('Z')
    // sends Ctrl+Z.
    QTest::keyClick(focus, static_cast<Qt::Key>(key), Qt::ControlModifier);
}

void QtDriver::Press(TShortCut key) {
    Activate();
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = backend_.Window(form_);
    // The shortcut's low byte is the key code and its sc flags become Qt modifiers; for example,
    // scShift with vkTab is sent as Backtab with Shift held.
    const char code = static_cast<char>(key & 0xFF);
    Qt::KeyboardModifiers mods;
    if (key & scShift) mods |= Qt::ShiftModifier;
    if (key & scCtrl) mods |= Qt::ControlModifier;
    if (key & scAlt) mods |= Qt::AltModifier;
    Qt::Key k = static_cast<Qt::Key>(code);  // letters and digits are their own
    if (code == vkTab) k = (key & scShift) ? Qt::Key_Backtab : Qt::Key_Tab;
    if (code == vkPrior) k = Qt::Key_PageUp;
    if (code == vkNext) k = Qt::Key_PageDown;
    if (code == vkBack) k = Qt::Key_Backspace;
    QTest::keyClick(focus, k, mods);
    // Processing events lets the form's handlers for the key run before the call returns.
    QApplication::processEvents();
}

void QtDriver::Close() {
    backend_.Window(form_)->close();
    QApplication::processEvents();
}

void QtDriver::ShowPage(TPageControl& pages, TTabSheet& page) {
    Activate();
    auto* tabs = static_cast<QTabWidget*>(W(pages));
    const int index = tabs->indexOf(W(page));
    // A page that is not among the tab widget's pages cannot be clicked, so the action is refused
    // like any other a user cannot take.
    if (index < 0) throw EUserActionRefused("that tab is not shown");
    QTabBar* bar = tabs->tabBar();
    // The click goes to the centre of the page's tab on the tab bar.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    QApplication::processEvents();
}

QtHarness::QtHarness(std::shared_ptr<MemoryFile> file, const std::string& startFile) : backend_(SharedQtBackend()) {
    // The backend is shared across tests, so what an earlier test queued or recorded is dropped
    // first.
    backend_.answers.clear();
    backend_.boxes.clear();
    backend_.overWindow.clear();
    app_ = std::make_unique<TApplication>(backend_);
    // The globals Application and MainForm point at this harness's objects until the destructor
    // clears them.
    Application = app_.get();
    app_->CreateForm(form_);
    MainForm = form_;
    // Only when a file is given does the form read and write through a memory file system around
    // it.
    if (file) form_->Files = MemoryFileSystem::Around(std::move(file));
    StartWith(*form_, startFile);
    user_ = std::make_unique<QtDriver>(backend_, *form_);
    backend_.Show(*form_);
    QWidget* window = backend_.Window(*form_);
    // A box the window brings up once shown takes the activation with it
    // until it is answered; the user then clicks the window.
    if (!QTest::qWaitForWindowExposed(window)) throw std::runtime_error("the window was not shown");
    QApplication::processEvents();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) throw std::runtime_error("the window did not become active");
}

QtHarness::~QtHarness() {
    // The driver, which refers to the form, goes first, then the application that owns the forms,
    // and only then the globals.
    user_.reset();
    app_.reset();
    MainForm = nullptr;
    Application = nullptr;
}

bool QtHarness::BoxesCameOverTheWindow() {
    // True when every recorded box came while the window was visible, and also when there were
    // none.
    return std::find(backend_.overWindow.begin(), backend_.overWindow.end(), false) == backend_.overWindow.end();
}

std::vector<ShownBox> QtHarness::TakeBoxes() {
    std::vector<ShownBox> boxes;
    // Swapping empties the backend's record, so each call returns only the boxes since the
    // previous call.
    boxes.swap(backend_.boxes);
    return boxes;
}

std::string AccessibleText(const TControl& control, QAccessible::Text text) {
    QWidget* widget = QtBackend::WidgetOf(control);
    if (!widget) return "(no widget)";
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible) return "(no accessible interface)";
    // Text outside Windows-1252 gives a marker string instead, so a comparison fails with a
    // readable value.
    return ToAnsi(accessible->text(text)).value_or("(not Windows-1252)");
}

std::string QtHarness::AccessibleName(const TControl& control) { return AccessibleText(control, QAccessible::Name); }

std::string QtHarness::AccessibleDescription(const TControl& control) {
    return AccessibleText(control, QAccessible::Description);
}

std::string QtHarness::ListCaption(const TComboBox& list) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(QtBackend::WidgetOf(list));
    if (!accessible) return "(no accessible interface)";
    // Qt adds the group box around a control as a label of its own; the
    // caption is the one a label gives.
    std::vector<std::string> captions;
    // Only labels with the StaticText role count; one gives the caption, any other number gives a
    // message with the count, such as "(2 labels among the labelled-by relations)".
    for (const auto& [label, relation] : accessible->relations(QAccessible::Label))
        if (label->role() == QAccessible::StaticText)
            captions.push_back(ToAnsi(label->text(QAccessible::Name)).value_or("(not Windows-1252)"));
    if (captions.size() != 1) return "(" + std::to_string(captions.size()) + " labels among the labelled-by relations)";
    return captions.front();
}

TTabSheet* QtHarness::ShownPage() {
    auto* tabs = static_cast<QTabWidget*>(QtBackend::WidgetOf(*form_->PageControl1));
    // The tab widget's current page is mapped back to its control; anything that is not a tab
    // sheet gives null.
    return dynamic_cast<TTabSheet*>(QtBackend::ControlOf(tabs->currentWidget()));
}

bool QtHarness::WaitCursorShown() {
    // The application's override cursor goes before any widget's own.
    const QCursor* over = QGuiApplication::overrideCursor();
    const QWidget* edit = QtBackend::WidgetOf(*form_->GoldEdit);
    // When an override cursor is set it decides; otherwise the gold edit's own cursor shape does.
    return (over ? over->shape() : edit->cursor().shape()) == Qt::WaitCursor;
}

std::unique_ptr<FlowHarness> MakeFlowHarness(std::shared_ptr<MemoryFile> file, const std::string& startFile) {
    return std::make_unique<QtHarness>(std::move(file), startFile);
}

namespace {

class QtContractHarness final : public ContractHarness {
public:
    QtContractHarness() : backend_(SharedQtBackend()) {}
    void Show(TForm& form) override {
        // The form is attached to the backend before it is shown, and the driver is made only once
        // the window is active.
        backend_.AttachForm(form);
        backend_.Show(form);
        QWidget* window = backend_.Window(form);
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window)) throw std::runtime_error("the window did not become active");
        user_ = std::make_unique<QtDriver>(backend_, form);
    }
    UserDriver& User(TForm&) override { return *user_; }
    TControl* NativeFocus(TForm&) override {
        TControl* c = QtBackend::ControlOf(QApplication::focusWidget());
        while (c && !c->CanFocus()) c = c->Parent();
        return c;
    }
    std::pair<int, int> NativeRadio(TRadioGroup& group) override {
        const auto buttons = QtBackend::WidgetOf(group)->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        // First is the index of the focused radio button and second that of the checked one, each
        // -1 when none; only the group's direct children count.
        std::pair<int, int> state{-1, -1};
        for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
            if (buttons[i]->hasFocus()) state.first = i;
            if (buttons[i]->isChecked()) state.second = i;
        }
        return state;
    }
    TBackend& Backend() override { return backend_; }
    void Answer(int button) override { backend_.answers.push_back(button); }

private:
    QtTestBackend& backend_;
    std::unique_ptr<QtDriver> user_;
};

}  // namespace

std::unique_ptr<ContractHarness> MakeContractHarness() { return std::make_unique<QtContractHarness>(); }
