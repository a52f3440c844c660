// The window against the layout it must have. The facts below are written
// out by hand, apart from the form description, so a slip in either shows.
#include "tests/testing.h"

#include "app/form_description.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct Fact {
    const char* name;
    const char* kind;
    const char* parent;
    int left, top, width, height;
    const char* text;
    int limit;
};

const char* KindOf(const TControl* c) {
    if (dynamic_cast<const TPageControl*>(c)) return "pages";
    if (dynamic_cast<const TTabSheet*>(c)) return "sheet";
    if (dynamic_cast<const TGroupBox*>(c)) return "group";
    if (dynamic_cast<const TLabel*>(c)) return "label";
    if (dynamic_cast<const TEdit*>(c)) return "edit";
    if (dynamic_cast<const TButton*>(c)) return "button";
    if (dynamic_cast<const TComboBox*>(c)) return "list";
    if (dynamic_cast<const TRadioGroup*>(c)) return "radio";
    if (dynamic_cast<const TCheckBox*>(c)) return "check";
    return "?";
}

std::string TextOf(const TControl* c) {
    if (auto* l = dynamic_cast<const TLabel*>(c)) return l->Caption();
    if (auto* g = dynamic_cast<const TGroupBox*>(c)) return g->Caption();
    if (auto* b = dynamic_cast<const TButton*>(c)) return b->Caption();
    if (auto* t = dynamic_cast<const TTabSheet*>(c)) return t->Caption();
    if (auto* e = dynamic_cast<const TEdit*>(c)) return e->Text();
    return "";
}

// Every property of every control the window builds, in the order it builds
// them, one control a line: what a backend is given to draw.
std::string ColorName(TColor c) {
    switch (c) {
        case TColor::clWindowText: return "windowtext";
        case TColor::clBtnFace: return "btnface";
        case TColor::clBlack: return "black";
        case TColor::clBlue: return "blue";
        case TColor::clRed: return "red";
    }
    return "?";
}

std::string FontText(const TFont& f) {
    return f.Name + "/" + std::to_string(f.Height) + "/" + ColorName(f.Color) + (f.Bold ? "/bold" : "") +
           (f.Underline ? "/underline" : "");
}

std::string DumpForm(const TMainForm& form) {
    std::ostringstream out;
    out << "form " << form.Name << " caption=\"" << form.Caption() << "\" client=" << form.ClientWidth() << ","
        << form.ClientHeight() << " font=" << FontText(form.Font()) << " active="
        << (form.PageControl1->ActivePage() ? form.PageControl1->ActivePage()->Name : "") << "\n";
    for (const auto& owned : form.Components()) {
        const TControl* c = owned.get();
        out << c->Name << " " << KindOf(c) << " parent=" << (c->Parent() ? c->Parent()->Name : "") << " bounds="
            << c->Left() << "," << c->Top() << "," << c->Width() << "," << c->Height() << " text=\"" << TextOf(c)
            << "\" font=" << FontText(c->Font()) << (c->ParentFont() ? " parentfont" : "") << " tab=" << c->TabOrder()
            << " enabled=" << c->Enabled() << " visible=" << c->Visible();
        if (auto* e = dynamic_cast<const TEdit*>(c)) out << " maxlength=" << e->MaxLength();
        if (auto* l = dynamic_cast<const TLabel*>(c); l && l->FocusControl()) out << " focuscontrol=" << l->FocusControl()->Name;
        if (auto* t = dynamic_cast<const TTabSheet*>(c)) out << " tabvisible=" << t->TabVisible();
        if (auto* b = dynamic_cast<const TCheckBox*>(c)) out << " checked=" << b->Checked();
        if (auto* l = dynamic_cast<const TComboBox*>(c)) out << " dropdown=" << l->DropDownCount() << " itemheight=" << l->ItemHeight();
        if (auto* r = dynamic_cast<const TRadioGroup*>(c)) out << " columns=" << r->Columns();
        if (auto* i = dynamic_cast<const TItemsControl*>(c)) {
            out << " index=" << i->ItemIndex() << " items=[";
            for (size_t k = 0; k < i->Items().size(); ++k) out << (k ? "|" : "") << i->Items()[k];
            out << "]";
        }
        out << "\n";
    }
    out << "tab sequence:";
    for (const TControl* c : form.TabSequence(true)) out << " " << c->Name;
    out << "\n";
    return out.str();
}

const std::filesystem::path FixtureFolder = std::filesystem::path(__FILE__).parent_path() / "fixtures";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const Fact Facts[] = {
    {"PageControl1", "pages", "MainForm", 0, 0, 632, 453, "", 0},
    {"MainTabSheet", "sheet", "PageControl1", 0, 0, 0, 0, "Main Editing Page", 0},
    {"BasicTabSheet", "sheet", "PageControl1", 0, 0, 0, 0, "Basic Character Stats", 0},
    {"SkillTabSheet", "sheet", "PageControl1", 0, 0, 0, 0, "Skills and Spells", 0},
    {"MainGroupBox1", "group", "MainTabSheet", 0, 0, 289, 177, "STEP 1: Select a Savegame to Edit", 0},
    {"MainGroupBox2a", "group", "MainTabSheet", 296, 0, 329, 105, "STEP 2a: Select a Character to Edit", 0},
    {"MainGroupBox2b", "group", "MainTabSheet", 296, 104, 329, 73, "STEP 2b: Edit your character", 0},
    {"MainGroupBox3", "group", "MainTabSheet", 0, 184, 289, 97, "STEP 3: Select additional characters", 0},
    {"MainGroupBox4", "group", "MainTabSheet", 296, 184, 329, 97, "STEP 4: Edit Gold and Food", 0},
    {"GroupBox1", "group", "MainTabSheet", -1, 288, 290, 137, "STEP 5: Save your changes", 0},
    {"MainGroupBox6", "group", "MainTabSheet", 295, 288, 329, 137, "STEP 6: Replace the savegame", 0},
    {"MainLabel1", "label", "MainGroupBox1", 8, 24, 0, 0, "First, make a backup of the savegame you want to edit.", 0},
    {"Label1", "label", "MainGroupBox1", 8, 48, 0, 0, "Next, change the original savegame to", 0},
    {"MainLabel3", "label", "MainGroupBox1", 192, 48, 0, 0, "editme.dod", 0},
    {"Label3", "label", "MainGroupBox1", 16, 64, 0, 0, "and move this file to the same folder as this editor.", 0},
    {"Label2", "label", "MainGroupBox1", 8, 88, 0, 0, "Then, press this button to load that savegame:", 0},
    {"MainButton1", "button", "MainGroupBox1", 32, 112, 225, 49, "LOAD MY SAVEGAME!", 0},
    {"MainLabel5", "label", "MainGroupBox2a", 8, 24, 0, 0, "Select the character you wish to edit below:", 0},
    {"MainNPCComboBox", "list", "MainGroupBox2a", 16, 48, 297, 21, "", 0},
    {"MainLabel6", "label", "MainGroupBox2a", 8, 80, 0, 0, "Note: the names above won't change until you save the file", 0},
    {"MainLabel7", "label", "MainGroupBox2b", 8, 24, 0, 0, "Proceed to the tabbed pages to edit your chatacter.", 0},
    {"MainLabel8", "label", "MainGroupBox2b", 8, 40, 0, 0, "DO NOT CHANGE ANYTHING if the old value is wrong!", 0},
    {"MainLabel10", "label", "MainGroupBox3", 8, 24, 0, 0, "Repeat steps 2 and 3 for additional characters if needed.", 0},
    {"MainGoldLabel1", "label", "MainGroupBox4", 16, 16, 0, 0, "Stat Name", 0},
    {"MainGoldLabel2", "label", "MainGroupBox4", 136, 16, 0, 0, "Old Value", 0},
    {"MainGoldLabel3", "label", "MainGroupBox4", 216, 16, 0, 0, "New Value", 0},
    {"MainGoldLabel4", "label", "MainGroupBox4", 24, 38, 0, 0, "PARTY GOLD", 0},
    {"GoldLabel", "label", "MainGroupBox4", 144, 38, 0, 0, "", 0},
    {"GoldEdit", "edit", "MainGroupBox4", 224, 32, 97, 24, "", 10},
    {"MainGoldLabel5", "label", "MainGroupBox4", 24, 70, 0, 0, "PARTY FOOD", 0},
    {"FoodLabel", "label", "MainGroupBox4", 144, 70, 0, 0, "", 0},
    {"FoodEdit", "edit", "MainGroupBox4", 224, 64, 97, 24, "", 10},
    {"MainLabel11", "label", "GroupBox1", 8, 24, 0, 0, "First, make certain you are satisfied with the changes.", 0},
    {"MainLabel12", "label", "GroupBox1", 8, 48, 0, 0, "Then, press this button to save all changes to the file.", 0},
    {"MainButton3", "button", "GroupBox1", 32, 72, 225, 49, "SAVE MY CHANGES!", 0},
    {"MainLabel13", "label", "MainGroupBox6", 8, 24, 0, 0, "First, rename ", 0},
    {"MainLabel14", "label", "MainGroupBox6", 72, 24, 0, 0, "editme.dod", 0},
    {"MainLabel15", "label", "MainGroupBox6", 144, 24, 0, 0, "back to its original name.", 0},
    {"MainLabel16", "label", "MainGroupBox6", 8, 48, 0, 0, "Next, copy this file back to the Zarnok savegame directory.", 0},
    {"MainLabel17", "label", "MainGroupBox6", 8, 72, 0, 0, "Then, load the game and check  EVERYTHING for errors.", 0},
    {"MainLabel18", "label", "MainGroupBox6", 8, 96, 0, 0, "Don't forget to check out the Mini FAQ at:", 0},
    {"BasicGroupBox1", "group", "BasicTabSheet", 0, 0, 273, 158, "Basic Info", 0},
    {"BasicGroupBox3", "group", "BasicTabSheet", 0, 165, 273, 260, "Main Stats", 0},
    {"BasicGroupBox2", "group", "BasicTabSheet", 280, 0, 345, 185, "Voice", 0},
    {"BasicGroupBox4", "group", "BasicTabSheet", 280, 192, 345, 233, "Portrait", 0},
    {"BasicNameLabel", "label", "BasicGroupBox1", 8, 19, 0, 0, "NAME", 0},
    {"BasicNameEdit", "edit", "BasicGroupBox1", 56, 15, 209, 21, "", 31},
    {"BasicWarningLabel", "label", "BasicGroupBox1", 16, 40, 0, 0, "REFER TO README BEFORE CHANGING", 0},
    {"BasicLabel1", "label", "BasicGroupBox1", 8, 60, 0, 0, "CLASS", 0},
    {"ClassLabel", "label", "BasicGroupBox1", 56, 60, 0, 0, "", 0},
    {"MainBasicLabel1", "label", "BasicGroupBox1", 8, 80, 0, 0, "Stat Name", 0},
    {"MainBasicLabel2", "label", "BasicGroupBox1", 96, 80, 0, 0, "Old Value", 0},
    {"MainBasicLabel3", "label", "BasicGroupBox1", 168, 80, 0, 0, "New Value", 0},
    {"BasicLabel2", "label", "BasicGroupBox1", 8, 102, 0, 0, "BIRTH YEAR", 0},
    {"BirthLabel", "label", "BasicGroupBox1", 96, 102, 0, 0, "", 0},
    {"BirthEdit", "edit", "BasicGroupBox1", 168, 96, 49, 24, "", 4},
    {"BasicLabel3", "label", "BasicGroupBox1", 8, 134, 0, 0, "TEMP AGE", 0},
    {"AgeLabel", "label", "BasicGroupBox1", 96, 134, 0, 0, "", 0},
    {"AgeEdit", "edit", "BasicGroupBox1", 168, 128, 49, 24, "", 5},
    {"MainStatLabel1", "label", "BasicGroupBox3", 8, 24, 0, 0, "Stat Name", 0},
    {"MainStatLabel2", "label", "BasicGroupBox3", 128, 24, 0, 0, "Old Value", 0},
    {"MainStatLabel3", "label", "BasicGroupBox3", 200, 24, 0, 0, "New Value", 0},
    {"StatLabel1", "label", "BasicGroupBox3", 16, 46, 0, 0, "MIGHT", 0},
    {"MightLabel", "label", "BasicGroupBox3", 136, 46, 0, 0, "", 0},
    {"MightEdit", "edit", "BasicGroupBox3", 208, 40, 49, 24, "", 5},
    {"StatLabel7", "label", "BasicGroupBox3", 16, 238, 0, 0, "LUCK", 0},
    {"LuckLabel", "label", "BasicGroupBox3", 136, 238, 0, 0, "", 0},
    {"LuckEdit", "edit", "BasicGroupBox3", 208, 232, 49, 24, "", 5},
    {"SpeedEdit", "edit", "BasicGroupBox3", 208, 200, 49, 24, "", 5},
    {"MainVoiceLabel", "label", "BasicGroupBox2", 64, 8, 0, 0, "Old Value:", 0},
    {"VoiceLabel", "label", "BasicGroupBox2", 128, 8, 0, 0, "", 0},
    {"VoiceRadioGroup", "radio", "BasicGroupBox2", 5, 20, 335, 160, "", 0},
    {"BasicPortraitLabel", "label", "BasicGroupBox4", 64, 8, 0, 0, "Old Value:", 0},
    {"PortraitLabel", "label", "BasicGroupBox4", 128, 8, 0, 0, "", 0},
    {"PortraitRadioGroup", "radio", "BasicGroupBox4", 5, 20, 335, 160, "", 0},
    {"BasicLabel4", "label", "BasicGroupBox4", 8, 184, 0, 0, "WARNING:", 0},
    {"BasicLabel5", "label", "BasicGroupBox4", 80, 184, 0, 0, "Changing portrait can crash the game if the", 0},
    {"BasicLabel6", "label", "BasicGroupBox4", 16, 200, 0, 0, "new portrait normally can't carry what the old one can.", 0},
    {"BasicLabel7", "label", "BasicGroupBox4", 8, 216, 0, 0, "Example: the Dragon can't wear armor or carry weapons.", 0},
    {"SkillPointGroupBox", "group", "SkillTabSheet", 0, 0, 257, 73, "Unused Skill Points", 0},
    {"SkillGroupBox1", "group", "SkillTabSheet", 0, 80, 257, 185, "Skills", 0},
    {"SkillGroupBox2", "group", "SkillTabSheet", 264, 0, 361, 345, "Spells Known", 0},
    {"UnusedSkillPointLabel4", "label", "SkillPointGroupBox", 8, 46, 0, 0, "SKILL POINTS", 0},
    {"SkillPointLabel", "label", "SkillPointGroupBox", 96, 46, 0, 0, "", 0},
    {"SkillPointEdit", "edit", "SkillPointGroupBox", 152, 40, 97, 24, "", 10},
    {"MainSkillLabel1", "label", "SkillGroupBox1", 16, 24, 0, 0, "Skill Name:", 0},
    {"SkillComboBox", "list", "SkillGroupBox1", 88, 20, 153, 21, "", 0},
    {"MainSkillLabel2", "label", "SkillGroupBox1", 16, 56, 0, 0, "Old Value:", 0},
    {"SkillLabel", "label", "SkillGroupBox1", 88, 56, 0, 0, "", 0},
    {"MainSkillLabel3", "label", "SkillGroupBox1", 16, 104, 0, 0, "New Value:", 0},
    {"SkillEdit", "edit", "SkillGroupBox1", 88, 98, 25, 24, "", 2},
    {"SkillRadioGroup", "radio", "SkillGroupBox1", 120, 88, 129, 89, "", 0},
    {"SpellLabel0", "label", "SkillGroupBox2", 8, 24, 0, 0, "Magic Type", 0},
    {"SpellLabel1", "label", "SkillGroupBox2", 98, 24, 0, 0, "1", 0},
    {"SpellLabel9", "label", "SkillGroupBox2", 290, 24, 0, 0, "9", 0},
    {"SpellLabel10", "label", "SkillGroupBox2", 311, 24, 0, 0, "10", 0},
    {"SpellLabel11", "label", "SkillGroupBox2", 335, 24, 0, 0, "11", 0},
    {"FireLabel", "label", "SkillGroupBox2", 16, 50, 0, 0, "FIRE", 0},
    {"FireCheckBox1", "check", "SkillGroupBox2", 96, 48, 13, 17, "", 0},
    {"DarkCheckBox11", "check", "SkillGroupBox2", 336, 240, 13, 17, "", 0},
    {"VampireLabel", "label", "SkillGroupBox2", 16, 266, 0, 0, "VAMPIRE", 0},
    {"ElfLabel", "label", "SkillGroupBox2", 16, 290, 0, 0, "DARK ELF", 0},
    {"ElfCheckBox1", "check", "SkillGroupBox2", 96, 288, 13, 17, "", 0},
    {"DragonCheckBox4", "check", "SkillGroupBox2", 168, 312, 13, 17, "", 0},
};

class FormLayoutTest : public EditorTest {};

TEST_F(FormLayoutTest, TheWindowHasTheControlsOfTheLayout) {
    EXPECT_EQ(form->Caption().rfind("Zarnok Editor version 1.2  ", 0), 0u);
    EXPECT_EQ(form->ClientWidth(), 632);
    EXPECT_EQ(form->ClientHeight(), 453);
    for (const Fact& f : Facts) {
        SCOPED_TRACE(f.name);
        const TControl* c = form->FindComponent(f.name);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(KindOf(c), f.kind);
        ASSERT_NE(c->Parent(), nullptr);
        EXPECT_EQ(c->Parent()->Name, f.parent);
        EXPECT_EQ(c->Left(), f.left);
        EXPECT_EQ(c->Top(), f.top);
        if (f.width) {
            EXPECT_EQ(c->Width(), f.width);
            EXPECT_EQ(c->Height(), f.height);
        }
        EXPECT_EQ(TextOf(c), f.text);
        if (auto* e = dynamic_cast<const TEdit*>(c)) { EXPECT_EQ(e->MaxLength(), f.limit); }
    }
}

// The window as it was built before its rows became data, kept as a file: any
// change of a pixel, a font, an order or a limit shows here line by line. A
// deliberate change of the window replaces the file with the one written
// beside the test binary.
TEST_F(FormLayoutTest, TheWindowIsExactlyTheOneRecorded) {
    const std::string actual = DumpForm(*form);
    std::ifstream in(FixtureFolder / "main_form.txt", std::ios::binary);
    std::stringstream recorded;
    recorded << in.rdbuf();
    if (in && actual == recorded.str()) return;
    std::ofstream("main_form.actual.txt", std::ios::binary) << actual;
    ASSERT_TRUE(in) << "no recorded window in " << FixtureFolder;
    const auto want = Lines(recorded.str());
    const auto got = Lines(actual);
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "(nothing)";
        const std::string g = i < got.size() ? got[i] : "(nothing)";
        if (w != g) {
            ADD_FAILURE() << "line " << i + 1 << "\n  recorded: " << w << "\n  built:    " << g
                          << "\n(the whole window is in main_form.actual.txt)";
            return;
        }
    }
    ADD_FAILURE() << "the recorded window differs from the built one in its line ends";
}

TEST_F(FormLayoutTest, TheWindowIsTheFormDescription) {
    const auto& description = MainFormDescription();
    EXPECT_EQ(form->Components().size(), description.size());
    for (const ControlDesc& d : description) {
        SCOPED_TRACE(d.name);
        const TControl* c = form->FindComponent(d.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Parent()->Name, d.parent.empty() ? "MainForm" : d.parent);
        EXPECT_EQ(c->Left(), d.left);
        EXPECT_EQ(c->Top(), d.top);
        EXPECT_EQ(c->Width(), d.width);
        EXPECT_EQ(c->Height(), d.height);
        EXPECT_EQ(TextOf(c), d.text);
        EXPECT_EQ(c->TabOrder(), d.tabOrder);
        EXPECT_EQ(c->Font(), d.style == TextStyle::Inherit ? c->Parent()->Font() : FontFor(d.style));
        if (auto* i = dynamic_cast<const TItemsControl*>(c)) { EXPECT_EQ(i->Items(), d.items); }
        if (auto* r = dynamic_cast<const TRadioGroup*>(c)) { EXPECT_EQ(r->Columns(), d.columns); }
    }
}

TEST_F(FormLayoutTest, ListsAndGroupsHoldTheirItems) {
    ASSERT_EQ(form->SkillComboBox->Items().size(), 35u);
    EXPECT_EQ(form->SkillComboBox->Items()[0], "Staff");
    EXPECT_EQ(form->SkillComboBox->Items()[20], "Dark Elf Magic");
    EXPECT_EQ(form->SkillComboBox->Items()[34], "Learning");
    EXPECT_EQ(form->SkillComboBox->DropDownCount(), 20);
    EXPECT_EQ(form->SkillRadioGroup->Items(), (std::vector<std::string>{"Normal", "Expert", "Master", "Grandmaster"}));
    EXPECT_EQ(form->SkillRadioGroup->Columns(), 1);
    ASSERT_EQ(form->VoiceRadioGroup->Items().size(), 28u);
    EXPECT_EQ(form->VoiceRadioGroup->Items()[9], "9   Necro Female");
    EXPECT_EQ(form->VoiceRadioGroup->Items()[10], "10 Necro Male");
    EXPECT_EQ(form->VoiceRadioGroup->Items()[27], "27 Lich");
    EXPECT_EQ(form->PortraitRadioGroup->Items(), form->VoiceRadioGroup->Items());
    EXPECT_EQ(form->PortraitRadioGroup->Columns(), 3);
    int boxes = 0;
    for (const auto& c : form->Components()) boxes += dynamic_cast<const TCheckBox*>(c.get()) != nullptr;
    EXPECT_EQ(boxes, 111);
}

TEST_F(FormLayoutTest, FontsOfTheStyles) {
    auto font = [&](const char* name) { return form->FindComponent(name)->Font(); };
    EXPECT_EQ(font("MainLabel1").Color, TColor::clBlue);
    EXPECT_FALSE(font("MainLabel1").Bold);
    EXPECT_TRUE(font("MainLabel3").Bold) << "inherits its group's bold font";
    EXPECT_EQ(font("MainLabel8").Color, TColor::clRed);
    EXPECT_TRUE(font("MainGoldLabel1").Underline);
    EXPECT_EQ(font("GoldEdit").Height, 13);
    EXPECT_EQ(font("MightEdit").Height, 13);
    EXPECT_TRUE(font("MightEdit").Bold);
    EXPECT_EQ(font("ClassLabel").Color, TColor::clBlack);
    EXPECT_EQ(font("BasicWarningLabel").Color, TColor::clRed);
    EXPECT_TRUE(font("BasicWarningLabel").Bold);
    EXPECT_FALSE(font("VoiceRadioGroup").Bold);
    EXPECT_TRUE(font("SkillRadioGroup").Bold);
    EXPECT_TRUE(font("BasicNameEdit").Bold);
    EXPECT_EQ(font("BasicNameEdit").Height, 11);
    EXPECT_EQ(font("MainTabSheet").Name, "MS Sans Serif");
    EXPECT_FALSE(font("MainTabSheet").Bold);
}

TEST_F(FormLayoutTest, TabOrderOfTheSkillsPage) {
    UseGenerated(2);
    Load();
    user->ShowPage(*form->PageControl1, *form->SkillTabSheet);
    std::vector<std::string> order;
    for (TControl* c : form->TabSequence())
        if (c->Sheet() == form->SkillTabSheet) order.push_back(c->Name);
    ASSERT_EQ(order.size(), 111u + 4u);
    EXPECT_EQ(order[0], "FireCheckBox1");
    EXPECT_EQ(order[10], "FireCheckBox11");
    EXPECT_EQ(order[110], "DragonCheckBox4");
    EXPECT_EQ(std::vector<std::string>(order.begin() + 111, order.end()),
              (std::vector<std::string>{"SkillEdit", "SkillComboBox", "SkillRadioGroup", "SkillPointEdit"}));
}

TEST_F(FormLayoutTest, TabOrderOfTheBasicPage) {
    UseGenerated(2);
    Load();
    user->ShowPage(*form->PageControl1, *form->BasicTabSheet);
    std::vector<std::string> order;
    for (TControl* c : form->TabSequence())
        if (c->Sheet() == form->BasicTabSheet) order.push_back(c->Name);
    EXPECT_EQ(order, (std::vector<std::string>{"MightEdit", "IntellectEdit", "PersonalityEdit", "EnduranceEdit",
                                               "AccuracyEdit", "SpeedEdit", "LuckEdit", "AgeEdit", "BasicNameEdit",
                                               "BirthEdit", "VoiceRadioGroup", "PortraitRadioGroup"}));
}

}  // namespace

namespace {

class ThrowingBackend final : public TBackend {
public:
    void AttachForm(TForm&) override {}
    void Run(TForm&) override {
        ran = true;
        throw std::runtime_error("The event loop broke");
    }
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        boxes.push_back({text, caption, flags});
        return AnswerOk;
    }
    void SetCursor(TCursor) override {}
    bool ran = false;
    std::vector<ShownBox> boxes;
};

TEST(ProgramEntry, RunsTheWindowAndReturnsZeroEvenWhenTheLoopThrows) {
    ThrowingBackend backend;
    EXPECT_EQ(RunEditor(backend), 0);
    EXPECT_TRUE(backend.ran);
    EXPECT_EQ(backend.boxes, (std::vector<ShownBox>{{"The event loop broke", "Zarnok Editor", 0x10}}));
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(Application, nullptr);
}

}  // namespace
