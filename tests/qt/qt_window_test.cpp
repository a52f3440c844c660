// What only the real Qt window can show: hidden tabs, disabled
// groups, the frame, and a layout in which nothing is clipped or overlaps.
#include "tests/qt/qt_harness.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Each test gets a fresh harness on the shared backend over a generated savegame; Load clicks LOAD
// and requires exactly the file-opened box.
class QtWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The bytes are set before the harness is built, since the harness is given the file at
        // construction.
        file->bytes = MakeSavegame({12, 0, false});
        h = std::make_unique<QtHarness>(file, "");
    }
    void TearDown() override {
        h.reset();
    }
    void Load() {
        h->User().Click(*h->Form().MainButton1);
        ASSERT_EQ(h->TakeBoxes(), std::vector<ShownBox>{FileOpenedBox});
    }
    QWidget* W(const TControl* c) { return h->Backend().WidgetOf(*c); }
    TMainForm& form() { return h->Form(); }

    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    std::unique_ptr<QtHarness> h;
};

// Hidden from screen readers too: Qt reports a hidden tab as a page tab
// like the others.
TEST_F(QtWindow, TabsAreHiddenUntilTheFirstLoad) {
    auto* tabs = static_cast<QTabWidget*>(W(form().PageControl1));
    // Lists the names of the tab bar's accessible children that have the PageTab role and are not
    // marked invisible.
    const auto pageTabs = [&] {
        std::vector<std::string> shown;
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
        for (int i = 0; bar && i < bar->childCount(); ++i)
            if (QAccessibleInterface* tab = bar->child(i); tab->role() == QAccessible::PageTab && !tab->state().invisible)
                shown.push_back(tab->text(QAccessible::Name).toStdString());
        return shown;
    };
    EXPECT_EQ(pageTabs(), std::vector<std::string>{"Main Editing Page"});
    // Before the first load the other pages are not in the tab widget at all, not just hidden.
    EXPECT_EQ(tabs->count(), 1);
    Load();
    EXPECT_EQ(pageTabs(), (std::vector<std::string>{"Main Editing Page", "Basic Character Stats", "Skills and Spells"}));
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_TRUE(tabs->isTabVisible(2));
    h->User().ShowPage(*form().PageControl1, *form().SkillTabSheet);
    EXPECT_EQ(form().PageControl1->ActivePage(), form().SkillTabSheet);
    EXPECT_EQ(tabs->currentIndex(), 2);
}

// Idle after its first frame, the window makes the widgets of the pages whose
// tabs are hidden, a slice at a time between events: the first LOAD, which
// shows those tabs, makes none, and Tab then walks the page it shows.
TEST_F(QtWindow, TheIdleWindowMakesThePagesWidgetsBeforeTheFirstLoad) {
    // Counts the form's components that have no peer yet; the loop processes events for up to 1000
    // rounds until none are left.
    const auto unmade = [&] {
        return std::count_if(form().Components().begin(), form().Components().end(),
                             [](const auto& c) { return c->Peer() == nullptr; });
    };
    for (int round = 0; unmade() > 0 && round < 1000; ++round) QApplication::processEvents();
    EXPECT_EQ(unmade(), 0);
    QWidget* window = h->Backend().Window(form());
    const auto widgets = [&] { return window->findChildren<QWidget*>().size(); };
    // The window's widget count before the LOAD, compared after it to show that the load made no
    // widgets.
    const auto before = widgets();
    Load();
    EXPECT_EQ(widgets(), before) << "the LOAD made widgets";
    h->User().ShowPage(*form().PageControl1, *form().BasicTabSheet);
    h->User().Focus(*form().MightEdit);
    // Tab from Might must move focus to Intellect both in the form and in Qt.
    h->User().Tab();
    EXPECT_EQ(form().ActiveControl(), form().IntellectEdit);
    EXPECT_EQ(QApplication::focusWidget(), W(form().IntellectEdit));
}

TEST_F(QtWindow, DisabledGroupsTakeNoInput) {
    EXPECT_FALSE(W(form().GoldEdit)->isEnabled());
    EXPECT_FALSE(W(form().MainButton3)->isEnabled());
    EXPECT_FALSE(W(form().MainNPCComboBox)->isEnabled());
    // The click and the keys go straight through QTest, past the driver's refusal, so Qt's own
    // disabled widgets are what must drop them.
    QTest::mouseClick(W(form().MainButton3), Qt::LeftButton);
    QTest::keyClicks(W(form().GoldEdit), "77");
    EXPECT_TRUE(h->TakeBoxes().empty()) << "no save before a load";
    // Neither the form's text nor the Qt widget's text takes the typed digits.
    EXPECT_EQ(form().GoldEdit->Text(), "");
    EXPECT_EQ(static_cast<QLineEdit*>(W(form().GoldEdit))->text(), "");
    Load();
    EXPECT_TRUE(W(form().GoldEdit)->isEnabled());
    EXPECT_TRUE(W(form().MainButton3)->isEnabled());
}

TEST_F(QtWindow, AFixedDialogFrameWithACloseBoxOnly) {
    QWidget* window = h->Backend().Window(form());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // The window is 632 by 453 after the backend's Scaled.
    EXPECT_EQ(window->width(), h->Backend().Scaled(632));
    EXPECT_EQ(window->height(), h->Backend().Scaled(453));
    EXPECT_EQ(window->windowTitle().toStdString(), form().Caption());
}

// Every label lies inside its parent and clear of its neighbours, on every page.
TEST_F(QtWindow, NothingIsClippedOrOverlaps) {
    Load();
    // Each page is shown before its controls are measured, and only controls on that page, tab
    // sheets aside, are checked.
    for (TTabSheet* page : form().PageControl1->Pages()) {
        h->User().ShowPage(*form().PageControl1, *page);
        for (const auto& owned : form().Components()) {
            const TControl* c = owned.get();
            if (c->Sheet() != page || dynamic_cast<const TTabSheet*>(c)) continue;
            QWidget* w = W(c);
            SCOPED_TRACE(c->Name);
            QWidget* parent = w->parentWidget();
            // The group box at (-1, 288) sits one pixel off the sheet by design.
            if (dynamic_cast<const TGroupBox*>(c)) continue;
            EXPECT_TRUE(parent->rect().contains(w->geometry())) << "clipped by " << parent->objectName().toStdString();
            if (!dynamic_cast<const TLabel*>(c)) continue;
            auto* label = static_cast<QLabel*>(w);
            // A label must be exactly Qt's preferred size for its text.
            EXPECT_EQ(label->size(), label->sizeHint()) << "the window measures a label as Qt does";
            // The inked area runs from the label's top left for the width of its trimmed text, so
            // blank space at a label's ends may overlap a neighbour.
            const QRect inked(label->geometry().topLeft(),
                              QSize(label->fontMetrics().horizontalAdvance(label->text().trimmed()), label->height()));
            for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Only visible siblings that belong to a control are checked.
                if (sibling == w || !sibling->isVisible() || !h->Backend().ControlOf(sibling)) continue;
                EXPECT_FALSE(inked.intersects(sibling->geometry())) << "overlaps " << sibling->objectName().toStdString();
            }
        }
    }
}

TEST_F(QtWindow, MessageBoxesShowTheFlagsIconButtonsAndDefault) {
    const struct {
        unsigned flags;
        QMessageBox::Icon icon;
        bool cancel;
        // For each flags value: the expected icon, whether a Cancel button exists, and what Enter
        // answers.
        int onEnter;  // what Enter answers: the default button
    } cases[] = {{0x10, QMessageBox::Critical, false, AnswerOk},
                 {0x21, QMessageBox::Question, true, AnswerOk},
                 {0x40, QMessageBox::Information, false, AnswerOk},
                 {0x131, QMessageBox::Warning, true, AnswerCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        for (bool enter : {false, true}) {
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            bool hasCancel = false;
            QString title;
            // The box blocks the call below, so a timer inspects it while it is up and answers it
            // with a key.
            QTimer::singleShot(50, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                icon = box->icon();
                hasCancel = box->button(QMessageBox::Cancel) != nullptr;
                title = box->windowTitle();
                QTest::keyClick(box, enter ? Qt::Key_Return : Qt::Key_Escape);
            });
            // Calling QtBackend::MessageBox directly passes by the test override, so nothing is
            // recorded and no queued answer presses a button.
            const int answer = h->Backend().QtBackend::MessageBox("Text", "Caption", c.flags);
            EXPECT_EQ(icon, c.icon);
            EXPECT_EQ(hasCancel, c.cancel);
            EXPECT_EQ(title, QStringLiteral("Caption"));
            // Escape answers Cancel when the box has one, otherwise Ok; for 0x131 both keys answer
            // Cancel, as Cancel is its default.
            EXPECT_EQ(answer, enter ? c.onEnter : (c.cancel ? AnswerCancel : AnswerOk));
        }
    }
}

// Around the names the window gives (see Flows): what a screen reader gets
// from Qt by itself.
TEST_F(QtWindow, ScreenReadersGetButtonCaptionsListValuesAndRadioButtonsInTheirNamedGroup) {
    Load();
    for (const TButton* button : {form().MainButton1, form().MainButton3})
        EXPECT_EQ(AccessibleText(*button, QAccessible::Name), button->Caption());
    for (const TComboBox* list : {form().MainNPCComboBox, form().SkillComboBox}) {
        SCOPED_TRACE(list->Name);
        QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(W(list));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->role(), QAccessible::ComboBox);
        // A combo box's Value is its current item, and it has exactly one child, a List.
        EXPECT_EQ(ToAnsi(combo->text(QAccessible::Value)), list->Items()[static_cast<size_t>(list->ItemIndex())]);
        ASSERT_EQ(combo->childCount(), 1);
        EXPECT_EQ(combo->child(0)->role(), QAccessible::List);
        EXPECT_EQ(combo->indexOfChild(combo->child(0)), 0);
    }
    for (const TRadioGroup* radio : {form().SkillRadioGroup, form().VoiceRadioGroup, form().PortraitRadioGroup}) {
        SCOPED_TRACE(radio->Name);
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(W(radio));
        ASSERT_NE(group, nullptr);
        // A radio group is a named Grouping whose children are one named radio button per item,
        // each with the group as parent.
        EXPECT_EQ(group->role(), QAccessible::Grouping);
        EXPECT_EQ(ToAnsi(group->text(QAccessible::Name)), radio->AccessibleName());
        ASSERT_EQ(group->childCount(), static_cast<int>(radio->Items().size()));
        for (int i = 0; i < group->childCount(); ++i) {
            QAccessibleInterface* button = group->child(i);
            EXPECT_EQ(button->role(), QAccessible::RadioButton);
            EXPECT_EQ(ToAnsi(button->text(QAccessible::Name)), radio->Items()[static_cast<size_t>(i)]);
            EXPECT_EQ(button->parent(), group);
        }
    }
}

// A list's name is its current item: a new one, chosen by the user or set
// by the editor, is told to screen readers as a change of name.
TEST_F(QtWindow, AListTellsScreenReadersOfEachNewCurrentItem) {
    // installUpdateHandler takes a plain function pointer, so the handler cannot capture; it
    // reaches this test's vector through a static pointer.
    static std::vector<std::pair<QObject*, QAccessible::Event>>* heard = nullptr;
    std::vector<std::pair<QObject*, QAccessible::Event>> events;
    heard = &events;
    // As when a screen reader is listening: events reach the handler.
    const bool wasActive = QAccessible::isActive();
    QAccessible::setActive(true);
    const auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (heard) heard->emplace_back(event->object(), event->type());
    });
    const auto names = [&](const TControl* list) {
        return std::count(events.begin(), events.end(), std::make_pair(static_cast<QObject*>(W(list)), QAccessible::NameChanged));
    };
    // When Qt will not turn accessibility on, the handler is restored and the test is skipped.
    if (!QAccessible::isActive()) {
        QAccessible::installUpdateHandler(previous);
        heard = nullptr;
        GTEST_SKIP() << "Qt passes accessibility events on only while a platform bridge is active, which it is not "
                        "here (offscreen); scripts/atspi-test.sh runs this test on the accessibility bus";
    }
    Load();
    EXPECT_GE(names(form().MainNPCComboBox), 1) << "the load fills the list and chooses the first";
    // Events are cleared between steps so each check counts only what the step that follows
    // raised.
    events.clear();
    h->User().Choose(*form().MainNPCComboBox, 2);
    EXPECT_GE(names(form().MainNPCComboBox), 1) << "by the user";
    h->User().ShowPage(*form().PageControl1, *form().SkillTabSheet);
    h->User().Choose(*form().SkillComboBox, 3);
    // The skill list was changed by hand; clearing now means a SkillComboBox change counted below
    // comes only from choosing another character.
    events.clear();
    h->User().ShowPage(*form().PageControl1, *form().MainTabSheet);
    h->User().Choose(*form().MainNPCComboBox, 1);
    EXPECT_GE(names(form().SkillComboBox), 1) << "by the editor: another character shows the first skill";
    // The previous handler and activity are restored, and the static pointer is cleared before the
    // vector goes away.
    QAccessible::installUpdateHandler(previous);
    QAccessible::setActive(wasActive);
    heard = nullptr;
}

TEST_F(QtWindow, AnExceptionInAHandlerIsShownAndTheWindowGoesOn) {
    // The handler throws; the window shows the message in one box with flags 0x10 and stays
    // visible.
    form().MainButton1->OnClick = [](TObject*) { throw std::runtime_error("Out of cheese"); };
    h->User().Click(*form().MainButton1);
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{{"Out of cheese", "Zarnok Editor", 0x10}}));
    EXPECT_TRUE(h->Backend().Window(form())->isVisible());
}

}  // namespace

namespace {

// The line edit's own memory never outlives its value: choosing another
// character whose Might shows the same text leaves the edit nothing to undo,
// and its menu offers no Undo or Redo of its own (the form's keys do that).
TEST_F(QtWindow, AnEditKeepsNoUndoOfItsOwn) {
    Load();
    // Character 4 is given the Might the user is about to type for character 2, so switching to it
    // leaves the same text in the edit.
    CharData& b = form().Characters[4];
    b.Might = 200;
    h->User().Choose(*form().MainNPCComboBox, 2);
    h->User().ShowPage(*form().PageControl1, *form().BasicTabSheet);
    h->User().TypeInto(*form().MightEdit, "200");
    auto* line = static_cast<QLineEdit*>(W(form().MightEdit));
    // Typing leaves Qt's own undo history with the entry.
    EXPECT_TRUE(line->isUndoAvailable()) << "typed: Qt's own history has it";
    h->User().ShowPage(*form().PageControl1, *form().MainTabSheet);
    h->User().Choose(*form().MainNPCComboBox, 4);
    EXPECT_EQ(line->text(), QStringLiteral("200"));
    // Once the editor sets another character's value, the edit has nothing to undo, though its
    // text is unchanged.
    EXPECT_FALSE(line->isUndoAvailable()) << "another character's value: nothing of A's to undo";

    h->User().ShowPage(*form().PageControl1, *form().BasicTabSheet);
    // A mouse context-menu event at the edit's centre brings up its menu, found as the active
    // popup.
    QContextMenuEvent event(QContextMenuEvent::Mouse, line->rect().center(), line->mapToGlobal(line->rect().center()));
    QApplication::sendEvent(line, &event);
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the edit's menu came up";
    std::string texts;
    // Ampersands that mark shortcut letters are dropped, and the action texts are joined with "|".
    for (QAction* a : menu->actions()) texts += a->text().remove(QLatin1Char('&')).toStdString() + "|";
    // The menu is closed before the checks so a failing check does not leave a popup open.
    menu->close();
    EXPECT_NE(texts.find("Copy"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("Undo"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("Redo"), std::string::npos) << texts;
}

}  // namespace
