// The widget layer's rules, which every backend shares.
#include "ui/application.h"
#include "ui/headless/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Fixture: a form with a page control of two sheets. The first sheet holds a group (an edit
// limited to two characters and a three-item radio group) and a button; the second holds another
// edit. The OnExit and OnClick handlers append to events, so each test checks which handlers ran
// and in what order.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global Application points at this fixture's app for each test and is reset to null
        // in TearDown. Code that reaches the application through the global, such as the throwing
        // click handler in the wait cursor test, sees this one.
        Application = &app;
        pages = form.Make<TPageControl>("Pages", &form);
        first = form.Make<TTabSheet>("First", pages);
        second = form.Make<TTabSheet>("Second", pages);
        // The first sheet is active before its controls are made, so they lie on the shown page
        // and the driver may reach them.
        pages->SetActivePage(first);
        group = form.Make<TGroupBox>("Group", first);
        edit = form.Make<TEdit>("Edit", group);
        // A limit of two lets TheLimitBindsTypingOnly reach it after two keys.
        edit->SetMaxLength(2);
        edit->SetTabOrder(1);
        radio = form.Make<TRadioGroup>("Radio", group);
        radio->SetItems({"a", "b", "c"});
        // Radio's order 0 puts it before the edit's 1 inside the group;
        // TabVisitsReachableControlsInTabOrder depends on this.
        radio->SetTabOrder(0);
        button = form.Make<TButton>("Button", first);
        button->SetTabOrder(1);
        other = form.Make<TEdit>("Other", second);
        edit->OnExit = [this](TObject*) { events.push_back("edit exit"); };
        radio->OnExit = [this](TObject*) { events.push_back("radio exit"); };
        button->OnClick = [this](TObject*) { events.push_back("click"); };
    }
    void TearDown() override { Application = nullptr; }

    // Members are built in declaration order and destroyed in reverse: the backend exists before
    // the app that takes it, and the form exists before the driver that wraps it.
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
    // The third key would pass the limit of two, so it is refused by throwing, and the text stays
    // "12".
    EXPECT_THROW(edit->UserType('3'), EUserActionRefused);
    EXPECT_EQ(edit->Text(), "12");
    edit->SetText("4294967295");
    EXPECT_EQ(edit->Text(), "4294967295") << "text from code is kept whole";
    // The user may still delete from it, but not make it longer.
    edit->UserBackspace();
    // Deleting from the nine-character text is allowed even though it still exceeds the limit.
    EXPECT_EQ(edit->Text(), "429496729");
    EXPECT_TRUE(edit->UserTextChanged("42949672"));
    // Each UserTextChanged call is a proposed whole text: "42949672" is shorter and is accepted,
    // "429496729x" is longer and is refused.
    EXPECT_FALSE(edit->UserTextChanged("429496729x"));
    EXPECT_TRUE(edit->UserTextChanged("1"));
    // After the accepted "1", "123" would pass the limit of two and is refused.
    EXPECT_FALSE(edit->UserTextChanged("123"));
}

TEST_F(WidgetTest, RadioGroupKeepsItsIndexInRange) {
    // Each case sets an index and reads one back. With three items the last index is 2, so 3 and
    // 200 read back as 2, and any negative reads back as -1.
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
    // None of the three setters called from code ran a handler; only the driver's Choose, a user
    // action, runs OnChange.
    EXPECT_TRUE(events.empty());
    user.Choose(*list, 0);
    EXPECT_EQ(events, std::vector<std::string>{"change"});
}

TEST_F(WidgetTest, FocusLeavingRunsOnExitOnceAndRadioButtonsAreOneControl) {
    user.Focus(*edit);
    user.Choose(*radio, 1);
    user.Choose(*radio, 2);  // another button of the same group: no exit
    user.Click(*button);
    // Edit exit fires when the radio takes focus and radio exit when the button is clicked, before
    // the click itself. The second Choose on the radio adds nothing, because the whole group
    // counts as one control.
    EXPECT_EQ(events, (std::vector<std::string>{"edit exit", "radio exit", "click"}));
}

TEST_F(WidgetTest, SwitchingPagesMovesFocusOffThePageFirst) {
    user.TypeInto(*edit, "5");
    user.ShowPage(*pages, *second);
    // Showing the other page first takes focus off the edit, so its OnExit runs before the page
    // changes.
    EXPECT_EQ(events, std::vector<std::string>{"edit exit"});
    EXPECT_EQ(pages->ActivePage(), second);
    EXPECT_THROW(user.TypeInto(*edit, "6"), EUserActionRefused) << "the page is not shown";
}

TEST_F(WidgetTest, HiddenTabsAndDisabledGroupsRefuseTheUser) {
    second->SetTabVisible(false);
    // A hidden tab cannot be shown by the user, although code could still set it.
    EXPECT_THROW(user.ShowPage(*pages, *second), EUserActionRefused);
    group->SetEnabled(false);
    EXPECT_THROW(user.TypeInto(*edit, "1"), EUserActionRefused);
    EXPECT_THROW(user.Choose(*radio, 0), EUserActionRefused);
    // EnabledInTree is false because an ancestor is disabled, while the edit's own Enabled flag
    // stays true.
    EXPECT_FALSE(edit->EnabledInTree());
    EXPECT_TRUE(edit->Enabled()) << "the edit's own state is untouched";
    user.Click(*button);  // outside the group
    EXPECT_EQ(events, std::vector<std::string>{"click"});
}

// Trace: from the radio (order 0) Tab goes to the edit (order 1) in the group, then to the button
// on the sheet. With the group disabled, Tab wraps to the page control's tabs, then skips the
// group back to the button. Only two exits are logged, because the button and pages have no
// OnExit.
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
    // Throwing from a handler must not escape the driver's Click. The exception's message is shown
    // in a single box, titled with app.Title.
    button->OnClick = [](TObject*) { throw std::runtime_error("Disk on fire"); };
    app.Title = "Zarnok Editor";
    user.Click(*button);
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0], (ShownBox{"Disk on fire", "Zarnok Editor", 0x10}));
    // Typing still works after the box, so the window keeps processing input.
    user.TypeInto(*edit, "1");
    EXPECT_EQ(edit->Text(), "1");
}

// The wait cursor shows from Show() to the end of its guard's scope, then
// the cursor found before it; a box is always answered with the usual cursor.
TEST_F(WidgetTest, TheWaitCursorLastsItsScopeAndNeverCoversABox) {
    std::vector<TCursor> underBoxes;
    // onBox records the backend's cursor at the moment each box is shown.
    backend.onBox = [&](const ShownBox&) { underBoxes.push_back(backend.cursor); };
    {
        TWaitCursor wait(app);
        // A guard that has been built but not yet shown leaves the cursor untouched.
        EXPECT_EQ(backend.cursor, TCursor::crDefault) << "work not yet known to be long shows nothing";
        wait.Show();
        EXPECT_EQ(backend.cursor, TCursor::crHourGlass);
        {
            // The inner guard finds the hourglass, shows it again, and restores the hourglass on
            // leaving its scope.
            TWaitCursor inner(app);
            inner.Show();
        }
        EXPECT_EQ(backend.cursor, TCursor::crHourGlass) << "an inner guard gives back the cursor it found";
        // This question box is the first entry of underBoxes, shown under the default cursor; the
        // hourglass returns once it is answered.
        app.MessageBox("Go on?", "Question", BoxOkCancel);
        EXPECT_EQ(backend.cursor, TCursor::crHourGlass) << "back once the box is answered";
    }
    EXPECT_EQ(backend.cursor, TCursor::crDefault);

    // The guard here is still alive when the handler throws; the error box that follows is the
    // second entry of underBoxes.
    button->OnClick = [](TObject*) {
        TWaitCursor wait(*Application);
        wait.Show();
        throw std::runtime_error("Disk on fire");
    };
    user.Click(*button);
    EXPECT_EQ(backend.cursor, TCursor::crDefault) << "after a handler that threw while the user waited";
    // Both boxes, the question and the handler's error, appeared under the default cursor.
    EXPECT_EQ(underBoxes, std::vector<TCursor>(2, TCursor::crDefault));
}

TEST_F(WidgetTest, FontsComeFromTheParentUnlessSet) {
    TFont bold;
    bold.Bold = true;
    // The edit has no font of its own, so it takes the group's bold font while ParentFont stays
    // true.
    group->SetFont(bold);
    EXPECT_TRUE(edit->Font().Bold);
    EXPECT_TRUE(edit->ParentFont());
    TFont red;
    red.Color = TColor::clRed;
    edit->SetFont(red);
    // An own font replaces the inherited one whole: red has Bold false, so the group's bold is not
    // merged in.
    EXPECT_FALSE(edit->Font().Bold);
    EXPECT_EQ(edit->Font().Color, TColor::clRed);
}

// A widget set whose peers write down every call: what a native backend
// would be told.
class RecordingWidgetSet final : public TWidgetSet {
public:
    // Each entry has the form "Name.Setter value…"; for example, SetBounds(1, 2, 3, 4) on the
    // control named Edit logs "Edit.Bounds 1 2 3 4".
    std::vector<std::string> log;
    int realised = 0;  // times the form said some controls got their peers
    void Realised(TForm&) override { ++realised; }

    // Each overload chooses the peer class that records that kind's own setters. Label, button and
    // group share Captioned, which adds only SetCaption to the common ones.
    std::unique_ptr<TFormPeer> MakePeer(TForm& c) override { return std::make_unique<Form>(*this, c); }
    std::unique_ptr<TLabelPeer> MakePeer(TLabel& c) override { return std::make_unique<Captioned<TLabelPeer>>(*this, c); }
    std::unique_ptr<TEditPeer> MakePeer(TEdit& c) override { return std::make_unique<Edit>(*this, c); }
    std::unique_ptr<TButtonPeer> MakePeer(TButton& c) override { return std::make_unique<Captioned<TButtonPeer>>(*this, c); }
    std::unique_ptr<TCheckBoxPeer> MakePeer(TCheckBox& c) override { return std::make_unique<CheckBox>(*this, c); }
    std::unique_ptr<TComboBoxPeer> MakePeer(TComboBox& c) override { return std::make_unique<ComboBox>(*this, c); }
    std::unique_ptr<TRadioGroupPeer> MakePeer(TRadioGroup& c) override { return std::make_unique<RadioGroup>(*this, c); }
    std::unique_ptr<TGroupBoxPeer> MakePeer(TGroupBox& c) override { return std::make_unique<Captioned<TGroupBoxPeer>>(*this, c); }
    std::unique_ptr<TTabSheetPeer> MakePeer(TTabSheet& c) override { return std::make_unique<TabSheet>(*this, c); }
    std::unique_ptr<TPageControlPeer> MakePeer(TPageControl& c) override { return std::make_unique<PageControl>(*this, c); }

private:
    template <class I>
    class Peer : public I {
    public:
        Peer(RecordingWidgetSet& set, const TControl& c) : set_(set), name_(c.Name) {}
        void SetBounds(int l, int t, int w, int h) override { Note("Bounds", l, t, w, h); }
        void SetEnabled(bool on) override { Note("Enabled", on); }
        void SetVisible(bool on) override { Note("Visible", on); }
        // Only the font's Height and whether the font is the control's own are logged. A set font
        // gives "Edit.Font 13 1"; one inherited from a container gives "Label.Font 13 0".
        void SetFont(const TFont& f, bool own) override { Note("Font", f.Height, own); }
        void SetTabOrder(int order) override { Note("TabOrder", order); }
        void SetAccessibleName(const std::string& n) override { Note("AccessibleName", n); }
        void SetAccessibleDescription(const std::string& d) override { Note("AccessibleDescription", d); }
        // Clearing the caption label (null) is logged as "none".
        void SetCaptionLabel(const TLabel* l) override { Note("CaptionLabel", l ? l->Name : std::string("none")); }
        // Asked, not held: no property to replay.
        void SetFocus() override { Note("SetFocus"); }

    protected:
        template <class... V>
        void Note(const char* what, const V&... values) {
            // The fold expression appends a space and the text of each value in argument order;
            // with no values the entry is just the name and setter.
            std::string entry = name_ + "." + what;
            ((entry += " " + Text(values)), ...);
            set_.log.push_back(entry);
        }

    private:
        // Overload resolution picks these for strings (kept verbatim), item lists (their count,
        // e.g. "2 items") and page pointers (the name, or "none"). Every other value, including
        // bools and enums, falls to the template and is printed as an int: true becomes "1" and
        // clBlue becomes "3" in the tests below.
        static std::string Text(const std::string& v) { return v; }
        static std::string Text(const std::vector<std::string>& v) { return std::to_string(v.size()) + " items"; }
        static std::string Text(TTabSheet* p) { return p ? p->Name : "none"; }
        template <class V>
        static std::string Text(V v) {
            return std::to_string(static_cast<int>(v));
        }
        RecordingWidgetSet& set_;
        std::string name_;
    };
    template <class I>
    struct Captioned final : Peer<I> {
        using Peer<I>::Peer;
        // this-> is needed because Note belongs to the dependent base Peer<I> and is not found by
        // unqualified lookup in a template.
        void SetCaption(const std::string& c) override { this->Note("Caption", c); }
    };
    struct Edit final : Peer<TEditPeer> {
        using Peer::Peer;
        void SetText(const std::string& t) override { Note("Text", t); }
        void SetMaxLength(int n) override { Note("MaxLength", n); }
        // SelectAll takes no value; passing true makes its entry "Edit.SelectAll 1".
        void SelectAll() override { Note("SelectAll", true); }
    };
    struct CheckBox final : Peer<TCheckBoxPeer> {
        using Peer::Peer;
        void SetChecked(bool on) override { Note("Checked", on); }
    };
    template <class I>
    struct Items : Peer<I> {
        using Peer<I>::Peer;
        void SetItems(const std::vector<std::string>& items) override { this->Note("Items", items); }
        void SetItemIndex(int i) override { this->Note("ItemIndex", i); }
    };
    struct ComboBox final : Items<TComboBoxPeer> {
        using Items::Items;
        void SetDropDownCount(int n) override { Note("DropDownCount", n); }
        void SetItemHeight(int n) override { Note("ItemHeight", n); }
    };
    struct RadioGroup final : Items<TRadioGroupPeer> {
        using Items::Items;
        void SetColumns(int n) override { Note("Columns", n); }
        void SetFocusItem(int i) override { Note("FocusItem", i); }
    };
    struct TabSheet final : Peer<TTabSheetPeer> {
        using Peer::Peer;
        void SetCaption(const std::string& c) override { Note("Caption", c); }
        void SetTabVisible(bool on) override { Note("TabVisible", on); }
    };
    struct PageControl final : Peer<TPageControlPeer> {
        using Peer::Peer;
        void SetActivePage(TTabSheet* page) override { Note("ActivePage", page); }
    };
    struct Form final : Peer<TFormPeer> {
        using Peer::Peer;
        void SetCaption(const std::string& c) override { Note("Caption", c); }
        void SetClientSize(int w, int h) override { Note("ClientSize", w, h); }
        void SetColor(TColor c) override { Note("Color", c); }
        void SetBorderStyle(TBorderStyle s) override { Note("BorderStyle", s); }
        void SetPosition(TPosition p) override { Note("Position", p); }
    };
};

// Fixture: one shown sheet holding a group with one control of each kind. No Application is set,
// and nothing gets peers until a test calls form.Realise.
class PeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        pages = form.Make<TPageControl>("Pages", &form);
        sheet = form.Make<TTabSheet>("Sheet", pages);
        pages->SetActivePage(sheet);
        group = form.Make<TGroupBox>("Group", sheet);
        label = form.Make<TLabel>("Label", group);
        edit = form.Make<TEdit>("Edit", group);
        button = form.Make<TButton>("Button", group);
        box = form.Make<TCheckBox>("Box", group);
        list = form.Make<TComboBox>("List", group);
        radio = form.Make<TRadioGroup>("Radio", group);
    }
    // The setters a control's peer heard of, without their values.
    std::set<std::string> Heard(const std::string& control) const {
        std::set<std::string> heard;
        // The prefix includes the dot, so "Radio" does not match a control whose name only begins
        // with it. Cutting at the first space drops the values, so "Edit.Bounds 1 2 3 4" becomes
        // "Edit.Bounds".
        for (const std::string& entry : widgets.log)
            if (entry.starts_with(control + ".")) heard.insert(entry.substr(0, entry.find(' ')));
        return heard;
    }

    RecordingWidgetSet widgets;
    TForm form{"Form"};
    TPageControl* pages;
    TTabSheet* sheet;
    TGroupBox* group;
    TLabel* label;
    TEdit* edit;
    TButton* button;
    TCheckBox* box;
    TComboBox* list;
    TRadioGroup* radio;
};

TEST_F(PeerTest, EverySetterReachesTheAttachedPeer) {
    form.Realise(widgets);
    // The log is cleared after realising, so only entries caused by each setter count.
    widgets.log.clear();
    TFont big;
    big.Height = 13;
    // Notable cases: the form keeps both client dimensions, so width alone sends height 0 and
    // height then sends "640 480". Linking a label tells the focus control's peer, and a later
    // caption change re-sends it. The second AddItem and SetItemIndex(1) are checked through
    // FocusItem, and SetItemIndex(0) through ItemIndex.
    const struct {
        std::function<void()> set;
        std::string heard;
    } cases[] = {
        {[&] { form.SetCaption("Title"); }, "Form.Caption Title"},
        {[&] { form.SetClientWidth(640); }, "Form.ClientSize 640 0"},
        {[&] { form.SetClientHeight(480); }, "Form.ClientSize 640 480"},
        {[&] { form.SetColor(TColor::clBlue); }, "Form.Color 3"},
        {[&] { form.SetBorderStyle(TBorderStyle::bsDialog); }, "Form.BorderStyle 0"},
        {[&] { form.SetPosition(TPosition::poScreenCenter); }, "Form.Position 0"},
        {[&] { edit->SetBounds(1, 2, 3, 4); }, "Edit.Bounds 1 2 3 4"},
        {[&] { edit->SetEnabled(false); }, "Edit.Enabled 0"},
        {[&] { edit->SetVisible(false); }, "Edit.Visible 0"},
        {[&] { edit->SetFont(big); }, "Edit.Font 13 1"},
        {[&] { edit->SetTabOrder(7); }, "Edit.TabOrder 7"},
        {[&] { edit->SetAccessibleName("Might, new value"); }, "Edit.AccessibleName Might, new value"},
        {[&] { edit->SetAccessibleDescription("Old value 5"); }, "Edit.AccessibleDescription Old value 5"},
        {[&] { radio->SetAccessibleName("Voice"); }, "Radio.AccessibleName Voice"},
        {[&] { radio->SetAccessibleDescription("Old value 3"); }, "Radio.AccessibleDescription Old value 3"},
        {[&] { box->SetAccessibleName("Fire spell 3"); }, "Box.AccessibleName Fire spell 3"},
        {[&] { list->SetAccessibleName("Skill"); }, "List.AccessibleName Skill"},
        {[&] { label->SetFocusControl(list); }, "List.CaptionLabel Label"},
        {[&] { label->SetCaption("Skill Name:"); }, "List.CaptionLabel Label"},
        {[&] { label->SetFocusControl(nullptr); }, "List.CaptionLabel none"},
        {[&] { edit->SetText("abc"); }, "Edit.Text abc"},
        {[&] { edit->SetMaxLength(5); }, "Edit.MaxLength 5"},
        {[&] { label->SetCaption("L"); }, "Label.Caption L"},
        {[&] { button->SetCaption("B"); }, "Button.Caption B"},
        {[&] { group->SetCaption("G"); }, "Group.Caption G"},
        {[&] { box->SetChecked(true); }, "Box.Checked 1"},
        {[&] { list->SetItems({"x", "y"}); }, "List.Items 2 items"},
        {[&] { list->SetItemIndex(1); }, "List.ItemIndex 1"},
        {[&] { list->SetDropDownCount(20); }, "List.DropDownCount 20"},
        {[&] { list->SetItemHeight(15); }, "List.ItemHeight 15"},
        {[&] { radio->AddItem("r"); }, "Radio.Items 1 items"},
        {[&] { radio->AddItem("s"); }, "Radio.FocusItem 0"},
        {[&] { radio->SetItemIndex(1); }, "Radio.FocusItem 1"},
        {[&] { radio->SetItemIndex(0); }, "Radio.ItemIndex 0"},
        {[&] { radio->SetColumns(2); }, "Radio.Columns 2"},
        {[&] { sheet->SetCaption("S"); }, "Sheet.Caption S"},
        {[&] { sheet->SetTabVisible(false); }, "Sheet.TabVisible 0"},
        {[&] { pages->SetActivePage(nullptr); }, "Pages.ActivePage none"},
    };
    for (const auto& c : cases) {
        widgets.log.clear();
        c.set();
        // The expected entry only has to appear among those the setter logged; other entries may
        // come with it.
        EXPECT_NE(std::find(widgets.log.begin(), widgets.log.end(), c.heard), widgets.log.end()) << c.heard;
    }
    // What a container's change means for the controls inside reaches them too.
    widgets.log.clear();
    // Disabling the group and setting its font reach its children's peers, with own 0 because the
    // font is inherited.
    group->SetEnabled(false);
    group->SetFont(big);
    for (const char* heard : {"Label.Enabled 0", "Button.Enabled 0", "Radio.Enabled 0", "Label.Font 13 0", "Radio.Font 13 0"})
        EXPECT_NE(std::find(widgets.log.begin(), widgets.log.end(), heard), widgets.log.end()) << heard;
}

// Realising tells every peer its whole state: the common setters plus its kind's own, and nothing
// else. SetFocus and SelectAll are requests rather than state, so they do not appear, and any
// extra or missing setter fails the equality.
TEST_F(PeerTest, AttachingTellsThePeerEverything) {
    form.Realise(widgets);
    const std::set<std::string> common = {"Bounds",   "Enabled",        "Visible",
                                          "Font",     "TabOrder",       "AccessibleName",
                                          "AccessibleDescription", "CaptionLabel"};
    const struct {
        std::string control;
        std::set<std::string> own;
    } cases[] = {
        {"Form", {"Caption", "ClientSize", "Color", "BorderStyle", "Position"}},
        {"Pages", {"ActivePage"}},
        {"Sheet", {"Caption", "TabVisible"}},
        {"Group", {"Caption"}},
        {"Label", {"Caption"}},
        {"Edit", {"Text", "MaxLength"}},
        {"Button", {"Caption"}},
        {"Box", {"Checked"}},
        {"List", {"Items", "ItemIndex", "DropDownCount", "ItemHeight"}},
        {"Radio", {"Items", "ItemIndex", "Columns", "FocusItem"}},
    };
    for (const auto& c : cases) {
        std::set<std::string> expected;
        for (const auto& name : common) expected.insert(c.control + "." + name);
        for (const auto& name : c.own) expected.insert(c.control + "." + name);
        EXPECT_EQ(Heard(c.control), expected) << c.control;
    }
}

TEST_F(PeerTest, APagesControlsGetPeersWhenItsTabIsFirstShown) {
    // With its tab hidden, the sheet still gets a peer on Realise, but the controls on it do not.
    sheet->SetTabVisible(false);
    form.Realise(widgets);
    EXPECT_NE(sheet->Peer(), nullptr);
    EXPECT_EQ(edit->Peer(), nullptr);
    sheet->SetTabVisible(true);
    // Showing the tab makes the edit's peer, and the new peer receives the edit's state, such as
    // its text.
    EXPECT_NE(edit->Peer(), nullptr);
    EXPECT_TRUE(Heard("Edit").contains("Edit.Text"));
}

// A window idle after its first frame gives the controls of the pages whose
// tab is hidden their peers a slice at a time: each control once, a
// container before what it holds, and the focus chain made when the last is
// made, OnIdle run then, once. A tab shown before then makes the rest of its
// page at once, and the slices after it leave that page alone.
TEST_F(PeerTest, AnIdleWindowGivesTheHiddenPagesControlsPeersASliceAtATime) {
    // Both sheets are hidden, and 24 check boxes and 24 edits give more controls than one idle
    // slice makes.
    auto* later = form.Make<TTabSheet>("Later", pages);
    later->SetTabVisible(false);
    sheet->SetTabVisible(false);
    auto* laterGroup = form.Make<TGroupBox>("LaterGroup", later);
    for (int i = 0; i < 24; ++i) {
        form.Make<TCheckBox>("Spell" + std::to_string(i), group);
        form.Make<TEdit>("LaterEdit" + std::to_string(i), laterGroup);
    }
    form.Realise(widgets);
    int idle = 0;
    form.OnIdle = [&](TObject*) { ++idle; };
    // Counts the form's components that already have a peer.
    const auto madeOnes = [&] {
        return std::count_if(form.Components().begin(), form.Components().end(), [](const auto& c) { return c->Peer() != nullptr; });
    };
    const auto total = static_cast<long>(form.Components().size());
    ASSERT_EQ(madeOnes(), 3) << "the page control and its two sheets";
    // realised counts calls to Realised, which the focus-chain checks below use as a baseline.
    const int chainsAtStart = widgets.realised;

    // RealiseIdle returns true while some hidden control still lacks a peer.
    EXPECT_TRUE(form.RealiseIdle());
    const long afterOne = madeOnes();
    EXPECT_GT(afterOne, 3);
    EXPECT_LT(afterOne, total) << "one slice, not everything at once";
    EXPECT_EQ(widgets.realised, chainsAtStart) << "no focus chain for controls no one can reach yet";

    // Showing the tab finishes its page at once and calls Realised once.
    sheet->SetTabVisible(true);
    for (const auto& c : form.Components()) {
        if (c->Sheet() != sheet) continue;
        EXPECT_NE(c->Peer(), nullptr) << c->Name << ": its tab is shown";
    }
    const int chainsAfterTab = widgets.realised;
    EXPECT_EQ(chainsAfterTab, chainsAtStart + 1);

    // Counts the first slice too; the bound of 100 turns a loop that never finishes into a
    // failure.
    int slices = 1;
    while (form.RealiseIdle()) {
        ASSERT_LT(++slices, 100);
        EXPECT_EQ(idle, 0) << "OnIdle before the last slice";
    }
    EXPECT_EQ(madeOnes(), total);
    EXPECT_EQ(widgets.realised, chainsAfterTab + 1) << "the focus chain once, after the last slice";
    EXPECT_EQ(idle, 1) << "OnIdle once the last is made";
    // Once everything is made, RealiseIdle returns false and OnIdle does not run again.
    EXPECT_FALSE(form.RealiseIdle());
    EXPECT_EQ(idle, 1) << "and only once";

    // Each control heard everything once, after its container.
    const auto firstHeard = [&](const std::string& name) {
        const auto at = std::find_if(widgets.log.begin(), widgets.log.end(),
                                     [&](const std::string& e) { return e.starts_with(name + "."); });
        return at - widgets.log.begin();
    };
    for (const auto& c : form.Components()) {
        SCOPED_TRACE(c->Name);
        // No test sets bounds here, so exactly one "Bounds 0 0 0 0" entry means each control was
        // attached exactly once.
        EXPECT_EQ(std::count(widgets.log.begin(), widgets.log.end(), c->Name + ".Bounds 0 0 0 0"), 1);
        // For each control not placed directly on the form, its parent's first entry must come
        // before its own.
        if (c->Parent() != &form) {
            EXPECT_LT(firstHeard(c->Parent()->Name), firstHeard(c->Name));
        }
    }
}

// The editor names its controls once, as it builds the window, long before
// the pages they lie on get their native widgets.
TEST_F(PeerTest, NamesGivenBeforeThereIsAPeerArriveWithIt) {
    sheet->SetTabVisible(false);
    // These names are given before any peer exists and must be kept until one is made.
    edit->SetAccessibleName("Might, new value");
    radio->SetAccessibleName("Voice");
    radio->SetAccessibleDescription("Old value 3");
    form.Realise(widgets);
    edit->SetAccessibleDescription("Old value 5");
    // A description set while the sheet is hidden reaches no peer yet, but it is not lost.
    EXPECT_TRUE(Heard("Edit").empty());
    sheet->SetTabVisible(true);
    // All four values, including the one set after Realise, arrive once the page's peers are made.
    for (const char* heard : {"Edit.AccessibleName Might, new value", "Edit.AccessibleDescription Old value 5",
                              "Radio.AccessibleName Voice", "Radio.AccessibleDescription Old value 3"})
        EXPECT_NE(std::find(widgets.log.begin(), widgets.log.end(), heard), widgets.log.end()) << heard;
}

}  // namespace
