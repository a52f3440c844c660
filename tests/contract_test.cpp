// The widget contract as a user meets it through the native window: focus,
// typing and pasting, refusals, code that sets values, Windows-1252 text.
#include "tests/contract.h"

#include <gtest/gtest.h>

namespace {

// A page control with two pages: on the first a group (an edit and a radio
// group) and a button, on the second another edit; and a third page whose
// tab is hidden, with an edit of its own.
class Fixture : public TForm {
public:
    Fixture() : TForm("Fixture") {
        SetCaption("Contract");
        SetClientWidth(420);
        SetClientHeight(300);
        pages = Make<TPageControl>("Pages", this);
        pages->SetBounds(0, 0, 420, 300);
        first = Make<TTabSheet>("First", pages);
        first->SetCaption("First page");
        second = Make<TTabSheet>("Second", pages);
        second->SetCaption("Second page");
        hidden = Make<TTabSheet>("Hidden", pages);
        hidden->SetCaption("Hidden page");
        hidden->SetTabVisible(false);
        pages->SetActivePage(first);
        group = Make<TGroupBox>("Group", first);
        group->SetCaption("Group");
        group->SetBounds(8, 8, 300, 160);
        edit = Make<TEdit>("Edit", group);
        edit->SetBounds(12, 24, 200, 21);
        edit->SetTabOrder(1);
        radio = Make<TRadioGroup>("Radio", group);
        radio->SetBounds(12, 60, 200, 80);
        radio->SetItems({"a", "b", "c"});
        radio->SetTabOrder(0);
        button = Make<TButton>("Button", first);
        button->SetCaption("Button");
        button->SetBounds(8, 190, 90, 25);
        button->SetTabOrder(1);
        other = Make<TEdit>("Other", second);
        other->SetBounds(8, 8, 200, 21);
        box = Make<TCheckBox>("Box", second);
        box->SetBounds(8, 40, 200, 21);
        list = Make<TComboBox>("List", second);
        list->SetBounds(8, 70, 200, 21);
        list->SetItems({"x", "y", "z"});
        late = Make<TEdit>("Late", hidden);
        late->SetBounds(8, 8, 200, 21);
        late->SetText("later");
    }
    TPageControl* pages;
    TTabSheet *first, *second, *hidden;
    TGroupBox* group;
    TEdit *edit, *other, *late;
    TRadioGroup* radio;
    TButton* button;
    TCheckBox* box;
    TComboBox* list;
};

class Contract : public ::testing::Test {
protected:
    void SetUp() override {
        h = MakeContractHarness();
        app = std::make_unique<TApplication>(h->Backend());
        Application = app.get();
        form = std::make_unique<Fixture>();
        f().edit->OnExit = [this](TObject*) { events.push_back("edit exit " + f().edit->Text()); };
        f().radio->OnExit = [this](TObject*) { events.push_back("radio exit"); };
        f().other->OnExit = [this](TObject*) { events.push_back("other exit"); };
        f().button->OnClick = [this](TObject*) { events.push_back("click"); };
        f().list->OnChange = [this](TObject*) { events.push_back("change"); };
        h->Show(*form);
    }
    void TearDown() override {
        form.reset();
        app.reset();
        Application = nullptr;
        h.reset();
    }
    Fixture& f() { return *form; }
    UserDriver& user() { return h->User(*form); }
    // The layer's focus is the window's, whatever the user just did.
    void ExpectFocusAgrees() {
        const TControl* native = h->NativeFocus(*form);
        EXPECT_EQ(f().ActiveControl(), native) << "the window's focus is on " << (native ? native->Name : "nothing");
    }

    std::unique_ptr<ContractHarness> h;
    std::unique_ptr<TApplication> app;
    std::unique_ptr<Fixture> form;
    std::vector<std::string> events;
};

TEST_F(Contract, FocusLeavingAfterPageSwitchesRunsTheExitOfTheControlThatHadIt) {
    user().Keys(*f().edit, u"1");
    ExpectFocusAgrees();
    user().ShowPage(*f().pages, *f().second);
    ExpectFocusAgrees();
    user().ShowPage(*f().pages, *f().first);
    ExpectFocusAgrees();
    events.clear();
    user().Keys(*f().edit, u"2");
    ExpectFocusAgrees();
    EXPECT_EQ(f().ActiveControl(), f().edit);
    user().Click(*f().button);
    ExpectFocusAgrees();
    EXPECT_EQ(events, (std::vector<std::string>{"edit exit 12", "click"})) << "one exit, after the last key";
}

TEST_F(Contract, ShiftTabGoesBackInTabOrderAndLeavesOnce) {
    user().Keys(*f().edit, u"5");
    user().Tab(true);
    ExpectFocusAgrees();
    EXPECT_EQ(f().ActiveControl(), f().radio);
    user().Tab();
    ExpectFocusAgrees();
    EXPECT_EQ(f().ActiveControl(), f().edit);
    EXPECT_EQ(events, (std::vector<std::string>{"edit exit 5", "radio exit"}));
}

// Focus and check together, as the systems' own radio groups have them.
TEST_F(Contract, ARadioGroupIsEnteredOnItsCheckedButtonAndTheArrowsMoveTheCheckWithoutWrapping) {
    TRadioGroup& radio = *f().radio;
    const auto expectRadio = [&](int focused, int checked, const char* when) {
        EXPECT_EQ(h->NativeRadio(radio), std::make_pair(focused, checked)) << when << ": (focused, checked) natively";
        EXPECT_EQ(radio.ItemIndex(), checked) << when;
        ExpectFocusAgrees();
    };
    user().Focus(*f().edit);
    user().Tab(true);
    expectRadio(0, -1, "entered with none checked: on the first, checking nothing");
    user().Arrow(ArrowKey::Up);
    expectRadio(0, -1, "nothing before the first");
    user().Arrow(ArrowKey::Down);
    expectRadio(1, 1, "Down");
    user().Arrow(ArrowKey::Right);
    expectRadio(2, 2, "Right");
    user().Arrow(ArrowKey::Down);
    expectRadio(2, 2, "no wrapping past the last");
    user().Arrow(ArrowKey::Up);
    expectRadio(1, 1, "Up");
    user().Tab();
    EXPECT_EQ(f().ActiveControl(), f().edit) << "Tab leaves the group";
    ExpectFocusAgrees();
    EXPECT_EQ(events, (std::vector<std::string>{"edit exit ", "radio exit"})) << "moving inside the group is no exit";

    radio.SetItemIndex(2);
    user().Tab(true);
    expectRadio(2, 2, "Shift+Tab enters on the checked button set from code");
    user().Arrow(ArrowKey::Left);
    expectRadio(1, 1, "Left");
    user().Tab(true);
    EXPECT_NE(f().ActiveControl(), f().radio) << "Shift+Tab leaves the group too";
    ExpectFocusAgrees();
    user().Focus(*f().pages);
    user().Tab();
    expectRadio(1, 1, "Tab from the tabs enters on the checked button");
}

TEST_F(Contract, TypingAndPastingStopAtTheLimitWhileTextFromCodeShowsWhole) {
    TEdit& edit = *f().edit;
    edit.SetMaxLength(3);
    user().Keys(edit, u"12345");
    EXPECT_EQ(edit.Text(), "123");
    EXPECT_EQ(user().Shown(edit), u"123");
    user().Keys(edit, u"\b\b");
    user().Paste(edit, u"45");
    EXPECT_EQ(edit.Text(), "145");
    user().Keys(edit, u"\b");
    user().Paste(edit, u"67");
    EXPECT_EQ(edit.Text(), "14") << "a paste past the limit is refused whole";
    EXPECT_EQ(user().Shown(edit), u"14");

    edit.SetText("4294967295");
    EXPECT_EQ(user().Shown(edit), u"4294967295");
    user().Keys(edit, u"5");
    EXPECT_EQ(edit.Text(), "4294967295") << "no growing past the limit";
    EXPECT_EQ(user().Shown(edit), u"4294967295");
    user().Keys(edit, u"\b");
    EXPECT_EQ(edit.Text(), "429496729") << "but deleting is fine";
    EXPECT_EQ(user().Shown(edit), u"429496729");
}

TEST_F(Contract, WhatTheLayerRefusesLeavesTheWindowAsTheLayerHasIt) {
    f().edit->SetText("kept");
    f().group->SetEnabled(false);
    const auto attempt = [](auto&& action) {
        try {
            action();
        } catch (const EUserActionRefused&) {
            // The headless driver says so; a native window just takes nothing.
        }
    };
    attempt([&] { user().Keys(*f().edit, u"x"); });
    attempt([&] { user().Choose(*f().radio, 2); });
    EXPECT_EQ(f().edit->Text(), "kept");
    EXPECT_EQ(user().Shown(*f().edit), u"kept");
    EXPECT_EQ(f().radio->ItemIndex(), -1);
    f().group->SetEnabled(true);
    user().Keys(*f().edit, u"\x0416");  // Cyrillic: not in the code page
    EXPECT_EQ(f().edit->Text(), "kept");
    EXPECT_EQ(user().Shown(*f().edit), u"kept");
    user().Keys(*f().edit, u"!");
    EXPECT_EQ(f().edit->Text(), "kept!");
    EXPECT_TRUE(events.empty());
}

// Whatever the native edit makes of Ctrl+A, the layer has it select the
// whole text: the next key replaces it, within the typing limit too.
TEST_F(Contract, CtrlASelectsTheWholeTextAndTheNextKeyReplacesIt) {
    TEdit& edit = *f().edit;
    edit.SetText("90");
    user().SelectAllAndType(edit, u"5");
    EXPECT_EQ(edit.Text(), "5");
    EXPECT_EQ(user().Shown(edit), u"5");
    edit.SetMaxLength(2);
    edit.SetText("90");
    user().SelectAllAndType(edit, u"47");
    EXPECT_EQ(edit.Text(), "47") << "typing over the selection at the limit";
    user().SelectAllAndType(edit, u"\b1");
    EXPECT_EQ(edit.Text(), "1");
    EXPECT_EQ(user().Shown(edit), u"1");
    EXPECT_TRUE(events.empty());
}

TEST_F(Contract, ValuesSetFromCodeAreShownAndRunNoHandler) {
    f().edit->SetText("from code");
    f().radio->SetItemIndex(1);
    f().list->SetItemIndex(2);
    f().box->SetChecked(true);
    f().pages->SetActivePage(f().second);
    f().pages->SetActivePage(f().first);
    EXPECT_EQ(user().Shown(*f().edit), u"from code");
    EXPECT_TRUE(events.empty());
    user().ShowPage(*f().pages, *f().second);
    user().Choose(*f().list, 1);
    EXPECT_EQ(events, std::vector<std::string>{"change"}) << "the user's choice does run it";
    EXPECT_EQ(f().list->ItemIndex(), 1);
}

// Every byte but NUL is shown, survives an edit of another part of the text,
// and comes back as it went; every printable one can be typed.
TEST_F(Contract, EveryWindows1252ByteSurvivesTheNativeEdit) {
    TEdit& edit = *f().edit;
    const auto printable = [](unsigned char b) {
        // The undefined five stand for C1 controls, 0xAD is the invisible
        // soft hyphen: no key types them.
        return b >= 0x20 && b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D && b != 0xAD;
    };
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char c = static_cast<char>(b);
        edit.SetText(std::string{'G', c, 'd'});
        EXPECT_EQ(user().Shown(edit), UnicodeFromAnsi(edit.Text()));
        user().Keys(edit, u"\bt");
        EXPECT_EQ(edit.Text(), (std::string{'G', c, 't'}));
        EXPECT_EQ(user().Shown(edit), UnicodeFromAnsi(edit.Text()));
        if (!printable(static_cast<unsigned char>(b))) continue;
        edit.SetText("G");
        user().Keys(edit, UnicodeFromAnsi(std::string(1, c)));
        EXPECT_EQ(edit.Text(), (std::string{'G', c}));
    }
}

TEST_F(Contract, ABackendOutlivesItsFormsAndRealisesTheNextOnesPages) {
    form.reset();
    form = std::make_unique<Fixture>();
    h->Show(*form);
    f().hidden->SetTabVisible(true);
    user().ShowPage(*f().pages, *f().hidden);
    EXPECT_EQ(user().Shown(*f().late), u"later");
    user().Keys(*f().late, u"!");
    EXPECT_EQ(f().late->Text(), "later!");
    ExpectFocusAgrees();
}

}  // namespace

namespace {

// A user's change is told, with what came before; a change from code is not.
TEST_F(Contract, UserChangesAreToldAndChangesFromCodeAreNot) {
    std::vector<std::string> told;
    f().edit->OnUserChange = [&](TObject*) { told.push_back("edit " + f().edit->PreviousText() + ">" + f().edit->Text()); };
    f().radio->OnUserChange = [&](TObject*) {
        told.push_back("radio " + std::to_string(f().radio->PreviousIndex()) + ">" + std::to_string(f().radio->ItemIndex()));
    };
    f().box->OnUserChange = [&](TObject*) { told.push_back(std::string("box ") + (f().box->Checked() ? "on" : "off")); };
    f().edit->SetText("code");
    f().radio->SetItemIndex(2);
    f().box->SetChecked(true);
    EXPECT_TRUE(told.empty());
    user().Keys(*f().edit, u"s");
    user().Choose(*f().radio, 0);
    user().ShowPage(*f().pages, *f().second);
    user().Tick(*f().box, false);
    EXPECT_EQ(told, (std::vector<std::string>{"edit code>codes", "radio 2>0", "box off"}));
}

// Focus set from code is asked of the window, which reports the move: the
// control that had it runs its exit, and the layer's focus is the window's.
TEST_F(Contract, FocusFromCodeMovesTheWindowsFocusAndRunsTheExit) {
    user().Keys(*f().edit, u"7");
    events.clear();
    f().button->SetFocus();
    ExpectFocusAgrees();
    EXPECT_EQ(f().ActiveControl(), f().button);
    EXPECT_EQ(events, std::vector<std::string>{"edit exit 7"});
    f().radio->SetFocus();
    ExpectFocusAgrees();
    EXPECT_EQ(f().ActiveControl(), f().radio);
    f().other->SetFocus();  // on a page not shown: cannot be reached, nothing moves
    EXPECT_EQ(f().ActiveControl(), f().radio);
}

// The form's own keys, with Shift and Alt too, go before the focused
// control's, and run after its exit; Tab stops at the tabs; Ctrl+Tab and
// Ctrl+PgDn show the next page, Ctrl+Shift+Tab and Ctrl+PgUp the one before.
TEST_F(Contract, FormKeysPageKeysAndTheTabsStop) {
    f().AddShortCut(ShortCut('Z', scCtrl), [&](TObject*) { events.push_back("undo"); });
    f().AddShortCut(ShortCut('Z', scCtrl | scShift), [&](TObject*) { events.push_back("redo"); });
    f().AddShortCut(ShortCut(vkBack, scAlt), [&](TObject*) { events.push_back("alt back"); });
    user().Keys(*f().edit, u"ab");
    events.clear();
    user().Press(ShortCut('Z', scCtrl));
    user().Press(ShortCut('Z', scCtrl | scShift));
    user().Press(ShortCut(vkBack, scAlt));
    EXPECT_EQ(events, (std::vector<std::string>{"edit exit ab", "undo", "edit exit ab", "redo", "edit exit ab", "alt back"}));
    EXPECT_EQ(f().edit->Text(), "ab") << "the edit saw none of the keys";
    ExpectFocusAgrees();

    // Shift+Tab from the radio group, the first on its page: the tabs.
    user().Focus(*f().radio);
    user().Tab(true);
    ExpectFocusAgrees();
    EXPECT_EQ(f().ActiveControl(), f().pages);
    user().Press(ShortCut(vkTab, scCtrl));
    EXPECT_EQ(f().pages->ActivePage(), f().second);
    user().Press(ShortCut(vkTab, scCtrl));
    EXPECT_EQ(f().pages->ActivePage(), f().first) << "round the end, past the hidden tab";
    user().Press(ShortCut(vkNext, scCtrl));
    EXPECT_EQ(f().pages->ActivePage(), f().second);
    user().Press(ShortCut(vkPrior, scCtrl));
    EXPECT_EQ(f().pages->ActivePage(), f().first);
    user().Focus(*f().edit);
    user().Press(ShortCut(vkTab, scCtrl | scShift));
    EXPECT_EQ(f().pages->ActivePage(), f().second);
    ExpectFocusAgrees();
    EXPECT_EQ(f().ActiveControl(), f().pages) << "the tabs take focus from the page that went";
}

TEST_F(Contract, AYesNoBoxAnswersYesOrNoAndTheCloseBoxIsTold) {
    for (const int answer : {AnswerYes, AnswerNo}) {
        h->Answer(answer);
        EXPECT_EQ(Application->MessageBox("Put them back?", "Question", BoxYesNo | BoxIconQuestion), answer);
    }
    int closes = 0;
    f().OnClose = [&](TObject*) { ++closes; };
    user().Close();
    EXPECT_EQ(closes, 1);
}

}  // namespace
