// The widget layer's rules, which every backend shares.
#include "ui/application.h"
#include "ui/headless/headless.h"

#include <gtest/gtest.h>

namespace {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application = &app;
        pages = form.Make<TPageControl>("Pages", &form);
        first = form.Make<TTabSheet>("First", pages);
        second = form.Make<TTabSheet>("Second", pages);
        pages->SetActivePage(first);
        group = form.Make<TGroupBox>("Group", first);
        edit = form.Make<TEdit>("Edit", group);
        edit->SetMaxLength(2);
        edit->SetTabOrder(1);
        radio = form.Make<TRadioGroup>("Radio", group);
        radio->SetItems({"a", "b", "c"});
        radio->SetTabOrder(0);
        button = form.Make<TButton>("Button", first);
        button->SetTabOrder(1);
        other = form.Make<TEdit>("Other", second);
        edit->OnExit = [this](TObject*) { events.push_back("edit exit"); };
        radio->OnExit = [this](TObject*) { events.push_back("radio exit"); };
        button->OnClick = [this](TObject*) { events.push_back("click"); };
    }
    void TearDown() override { Application = nullptr; }

    HeadlessBackend backend;
    TApplication app{backend};
    TForm form{"Form"};
    HeadlessDriver user{form};
    TPageControl* pages;
    TTabSheet *first, *second;
    TGroupBox* group;
    TEdit *edit, *other;
    TRadioGroup* radio;
    TButton* button;
    std::vector<std::string> events;
};

TEST_F(WidgetTest, TheLimitBindsTypingOnly) {
    user.TypeInto(*edit, "12");
    EXPECT_THROW(edit->UserType('3'), EUserActionRefused);
    EXPECT_EQ(edit->Text(), "12");
    edit->SetText("4294967295");
    EXPECT_EQ(edit->Text(), "4294967295") << "text from code is kept whole";
    // The user may still delete from it, but not make it longer.
    edit->UserBackspace();
    EXPECT_EQ(edit->Text(), "429496729");
    EXPECT_TRUE(edit->UserTextChanged("42949672"));
    EXPECT_FALSE(edit->UserTextChanged("429496729x"));
    EXPECT_TRUE(edit->UserTextChanged("1"));
    EXPECT_FALSE(edit->UserTextChanged("123"));
}

TEST_F(WidgetTest, RadioGroupKeepsItsIndexInRange) {
    const struct {
        int set, read;
    } cases[] = {{0, 0}, {2, 2}, {3, 2}, {200, 2}, {-1, -1}, {-5, -1}};
    for (const auto& c : cases) {
        radio->SetItemIndex(c.set);
        EXPECT_EQ(radio->ItemIndex(), c.read) << c.set;
    }
}

TEST_F(WidgetTest, SettingFromCodeRunsNoHandler) {
    TComboBox* list = form.Make<TComboBox>("List", group);
    list->SetItems({"x", "y"});
    list->OnChange = [this](TObject*) { events.push_back("change"); };
    list->SetItemIndex(1);
    edit->SetText("9");
    radio->SetItemIndex(1);
    EXPECT_TRUE(events.empty());
    user.Choose(*list, 0);
    EXPECT_EQ(events, std::vector<std::string>{"change"});
}

TEST_F(WidgetTest, FocusLeavingRunsOnExitOnceAndRadioButtonsAreOneControl) {
    user.Focus(*edit);
    user.Choose(*radio, 1);
    user.Choose(*radio, 2);  // another button of the same group: no exit
    user.Click(*button);
    EXPECT_EQ(events, (std::vector<std::string>{"edit exit", "radio exit", "click"}));
}

TEST_F(WidgetTest, SwitchingPagesMovesFocusOffThePageFirst) {
    user.TypeInto(*edit, "5");
    user.ShowPage(*pages, *second);
    EXPECT_EQ(events, std::vector<std::string>{"edit exit"});
    EXPECT_EQ(pages->ActivePage(), second);
    EXPECT_THROW(user.TypeInto(*edit, "6"), EUserActionRefused) << "the page is not shown";
}

TEST_F(WidgetTest, HiddenTabsAndDisabledGroupsRefuseTheUser) {
    second->SetTabVisible(false);
    EXPECT_THROW(user.ShowPage(*pages, *second), EUserActionRefused);
    group->SetEnabled(false);
    EXPECT_THROW(user.TypeInto(*edit, "1"), EUserActionRefused);
    EXPECT_THROW(user.Choose(*radio, 0), EUserActionRefused);
    EXPECT_FALSE(edit->EnabledInTree());
    EXPECT_TRUE(edit->Enabled()) << "the edit's own state is untouched";
    user.Click(*button);  // outside the group
    EXPECT_EQ(events, std::vector<std::string>{"click"});
}

TEST_F(WidgetTest, TabVisitsReachableControlsInTabOrder) {
    user.Focus(*radio);
    user.Tab();
    EXPECT_EQ(form.ActiveControl(), edit);
    user.Tab();
    EXPECT_EQ(form.ActiveControl(), button);
    group->SetEnabled(false);
    user.Tab();  // wraps to the tabs, then skips the disabled group
    EXPECT_EQ(form.ActiveControl(), pages);
    user.Tab();
    EXPECT_EQ(form.ActiveControl(), button);
    EXPECT_EQ(events, (std::vector<std::string>{"radio exit", "edit exit"}));
}

TEST_F(WidgetTest, AnExceptionInAHandlerIsShownAndTheWindowGoesOn) {
    button->OnClick = [](TObject*) { throw std::runtime_error("Disk on fire"); };
    app.Title = "Zarnok Editor";
    user.Click(*button);
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0], (ShownBox{"Disk on fire", "Zarnok Editor", 0x10}));
    user.TypeInto(*edit, "1");
    EXPECT_EQ(edit->Text(), "1");
}

TEST_F(WidgetTest, FontsComeFromTheParentUnlessSet) {
    TFont bold;
    bold.Bold = true;
    group->SetFont(bold);
    EXPECT_TRUE(edit->Font().Bold);
    EXPECT_TRUE(edit->ParentFont());
    TFont red;
    red.Color = TColor::clRed;
    edit->SetFont(red);
    EXPECT_FALSE(edit->Font().Bold);
    EXPECT_EQ(edit->Font().Color, TColor::clRed);
}

}  // namespace
