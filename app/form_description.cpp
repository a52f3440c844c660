#include "app/form_description.h"

const std::vector<std::string> SkillNames = {
    "Staff",         "Sword",          "Dagger",        "Axe",          "Spear",       "Bow",
    "Mace",          "Shield",         "Leather",       "Chain",        "Plate",       "Fire Magic",
    "Air Magic",     "Water Magic",    "Earth Magic",   "Spirit Magic", "Mind Magic",  "Body Magic",
    "Light Magic",   "Dark Magic",     "Dark Elf Magic", "Vampire Magic", "Dragon Magic", "ID Item",
    "Merchant",      "Repair",         "Body Building", "Meditation",   "Perception",  "Regeneration",
    "Disarm Traps",  "ID Monster",     "Armsmaster",    "Alchemy",      "Learning",
};

const std::vector<std::string> RankNames = {"Normal", "Expert", "Master", "Grandmaster"};

const std::vector<std::string> FigureNames = {
    "0   Knight Male",   "1   Knight Female",  "2   Knight Male",    "3   Knight Female",
    "4   Cleric Male",   "5   Cleric Female",  "6   Cleric Male",    "7   Cleric Female",
    "8   Necro Male",    "9   Necro Female",   "10 Necro Male",      "11 Necro Female",
    "12 Vampire Male",   "13 Vampire Female",  "14 Vampire Male",    "15 Vampire Female",
    "16 Dark Elf Male",  "17 Dark Elf Female", "18 Dark Elf Male",   "19 Dark Elf Female",
    "20 Minotaur",       "21 Minotaur",        "22 Troll",           "23 Troll",
    "24 Dragon",         "25 Dragon",          "26 Lich",            "27 Lich",
};

TFont FontFor(TextStyle style) {
    TFont f;  // "MS Sans Serif", 8 point, regular, window text
    switch (style) {
        case TextStyle::Inherit:
        case TextStyle::Window: break;
        case TextStyle::Group:
        case TextStyle::RowName: f.Bold = true; break;
        case TextStyle::Blue: f.Color = TColor::clBlue; break;
        case TextStyle::Red: f.Color = TColor::clRed; break;
        case TextStyle::Heading:
            f.Color = TColor::clBlue;
            f.Bold = true;
            f.Underline = true;
            break;
        case TextStyle::Tag:
            f.Color = TColor::clBlue;
            f.Bold = true;
            break;
        case TextStyle::Warning:
            f.Color = TColor::clRed;
            f.Bold = true;
            break;
        case TextStyle::Black:
            f.Color = TColor::clBlack;
            f.Bold = true;
            break;
        case TextStyle::ValueEdit:
            f.Height = 13;
            f.Bold = true;
            break;
    }
    return f;
}

namespace {

using K = ControlKind;
using S = TextStyle;

ControlDesc Desc(std::string name, K kind, std::string parent, int left, int top, int width, int height,
                 std::string text = "", S style = S::Inherit) {
    ControlDesc d;
    d.name = std::move(name);
    d.kind = kind;
    d.parent = std::move(parent);
    d.left = left;
    d.top = top;
    d.width = width;
    d.height = height;
    d.text = std::move(text);
    d.style = style;
    return d;
}

ControlDesc Label(std::string name, std::string parent, int left, int top, std::string text, S style) {
    ControlDesc d = Desc(std::move(name), K::Label, std::move(parent), left, top, 0, 0, std::move(text), style);
    return d;
}

ControlDesc Group(std::string name, std::string parent, std::string caption, int left, int top, int width,
                  int height, int tabOrder, bool enabled = true) {
    ControlDesc d = Desc(std::move(name), K::GroupBox, std::move(parent), left, top, width, height, std::move(caption),
                  S::Group);
    d.tabOrder = tabOrder;
    d.enabled = enabled;
    return d;
}

ControlDesc Edit(std::string name, std::string parent, int left, int top, int width, int height, int maxLength,
                 int tabOrder, S style) {
    ControlDesc d = Desc(std::move(name), K::Edit, std::move(parent), left, top, width, height, "", style);
    d.maxLength = maxLength;
    d.tabOrder = tabOrder;
    return d;
}

ControlDesc Button(std::string name, std::string parent, int left, int top, std::string caption) {
    ControlDesc d = Desc(std::move(name), K::Button, std::move(parent), left, top, 225, 49, std::move(caption));
    d.tabOrder = 0;
    return d;
}

ControlDesc List(std::string name, std::string parent, int left, int top, int width, int tabOrder,
                 std::vector<std::string> items) {
    ControlDesc d = Desc(std::move(name), K::ComboBox, std::move(parent), left, top, width, 21);
    d.tabOrder = tabOrder;
    d.items = std::move(items);
    return d;
}

ControlDesc Radio(std::string name, std::string parent, int left, int top, int width, int height, int tabOrder,
                  std::vector<std::string> items, int columns, S style) {
    ControlDesc d = Desc(std::move(name), K::RadioGroup, std::move(parent), left, top, width, height, "", style);
    d.tabOrder = tabOrder;
    d.items = std::move(items);
    d.columns = columns;
    return d;
}

// The old/new headings over a value table.
void Headings(std::vector<ControlDesc>& out, const std::string& prefix, const std::string& parent, int top,
              int stat, int oldValue, int newValue) {
    out.push_back(Label(prefix + "1", parent, stat, top, "Stat Name", S::Heading));
    out.push_back(Label(prefix + "2", parent, oldValue, top, "Old Value", S::Heading));
    out.push_back(Label(prefix + "3", parent, newValue, top, "New Value", S::Heading));
}

std::vector<ControlDesc> Build() {
    std::vector<ControlDesc> d;

    d.push_back(Desc("PageControl1", K::PageControl, "", 0, 0, MainFormClientWidth, MainFormClientHeight));
    d.back().tabOrder = 0;
    d.push_back(Desc("MainTabSheet", K::TabSheet, "PageControl1", 0, 0, 0, 0, "Main Editing Page"));
    d.push_back(Desc("BasicTabSheet", K::TabSheet, "PageControl1", 0, 0, 0, 0, "Basic Character Stats"));
    d.back().tabVisible = false;
    d.push_back(Desc("SkillTabSheet", K::TabSheet, "PageControl1", 0, 0, 0, 0, "Skills and Spells"));
    d.back().tabVisible = false;

    // ---- Main Editing Page: a guide in six steps ----
    const std::string main = "MainTabSheet";
    d.push_back(Group("MainGroupBox1", main, "STEP 1: Select a Savegame to Edit", 0, 0, 289, 177, 1));
    d.push_back(Label("MainLabel1", "MainGroupBox1", 8, 24, "First, make a backup of the savegame you want to edit.", S::Blue));
    d.push_back(Label("Label1", "MainGroupBox1", 8, 48, "Next, change the original savegame to", S::Blue));
    d.push_back(Label("MainLabel3", "MainGroupBox1", 192, 48, "editme.dod", S::Inherit));
    d.push_back(Label("Label3", "MainGroupBox1", 16, 64, "and move this file to the same folder as this editor.", S::Blue));
    d.push_back(Label("Label2", "MainGroupBox1", 8, 88, "Then, press this button to load that savegame:", S::Blue));
    d.push_back(Button("MainButton1", "MainGroupBox1", 32, 112, "LOAD MY SAVEGAME!"));

    d.push_back(Group("MainGroupBox2a", main, "STEP 2a: Select a Character to Edit", 296, 0, 329, 105, 0, false));
    d.push_back(Label("MainLabel5", "MainGroupBox2a", 8, 24, "Select the character you wish to edit below:", S::Blue));
    d.push_back(List("MainNPCComboBox", "MainGroupBox2a", 16, 48, 297, 0, {}));
    d.push_back(Label("MainLabel6", "MainGroupBox2a", 8, 80, "Note: the names above won't change until you save the file", S::Blue));

    d.push_back(Group("MainGroupBox2b", main, "STEP 2b: Edit your character", 296, 104, 329, 73, 2));
    d.push_back(Label("MainLabel7", "MainGroupBox2b", 8, 24, "Proceed to the tabbed pages to edit your chatacter.", S::Blue));
    d.push_back(Label("MainLabel8", "MainGroupBox2b", 8, 40, "DO NOT CHANGE ANYTHING if the old value is wrong!", S::Red));

    d.push_back(Group("MainGroupBox3", main, "STEP 3: Select additional characters", 0, 184, 289, 97, 3));
    d.push_back(Label("MainLabel10", "MainGroupBox3", 8, 24, "Repeat steps 2 and 3 for additional characters if needed.", S::Blue));

    d.push_back(Group("MainGroupBox4", main, "STEP 4: Edit Gold and Food", 296, 184, 329, 97, 6, false));
    d.push_back(Label("MainGoldLabel1", "MainGroupBox4", 16, 16, "Stat Name", S::Heading));
    d.push_back(Label("MainGoldLabel2", "MainGroupBox4", 136, 16, "Old Value", S::Heading));
    d.push_back(Label("MainGoldLabel3", "MainGroupBox4", 216, 16, "New Value", S::Heading));
    d.push_back(Label("MainGoldLabel4", "MainGroupBox4", 24, 38, "PARTY GOLD", S::RowName));
    d.push_back(Label("GoldLabel", "MainGroupBox4", 144, 38, "", S::Inherit));
    d.push_back(Edit("GoldEdit", "MainGroupBox4", 224, 32, 97, 24, 10, 0, S::ValueEdit));
    d.push_back(Label("MainGoldLabel5", "MainGroupBox4", 24, 70, "PARTY FOOD", S::RowName));
    d.push_back(Label("FoodLabel", "MainGroupBox4", 144, 70, "", S::Inherit));
    d.push_back(Edit("FoodEdit", "MainGroupBox4", 224, 64, 97, 24, 10, 1, S::ValueEdit));

    // Saving before anything was loaded would write an empty roster over the
    // file, so STEP 5 waits for the first load.
    d.push_back(Group("GroupBox1", main, "STEP 5: Save your changes", -1, 288, 290, 137, 4, false));
    d.push_back(Label("MainLabel11", "GroupBox1", 8, 24, "First, make certain you are satisfied with the changes.", S::Blue));
    d.push_back(Label("MainLabel12", "GroupBox1", 8, 48, "Then, press this button to save all changes to the file.", S::Blue));
    d.push_back(Button("MainButton3", "GroupBox1", 32, 72, "SAVE MY CHANGES!"));

    d.push_back(Group("MainGroupBox6", main, "STEP 6: Replace the savegame", 295, 288, 329, 137, 5));
    d.push_back(Label("MainLabel13", "MainGroupBox6", 8, 24, "First, rename ", S::Blue));
    d.push_back(Label("MainLabel14", "MainGroupBox6", 72, 24, "editme.dod", S::Inherit));
    d.push_back(Label("MainLabel15", "MainGroupBox6", 144, 24, "back to its original name.", S::Blue));
    d.push_back(Label("MainLabel16", "MainGroupBox6", 8, 48, "Next, copy this file back to the Zarnok savegame directory.", S::Blue));
    d.push_back(Label("MainLabel17", "MainGroupBox6", 8, 72, "Then, load the game and check  EVERYTHING for errors.", S::Blue));
    d.push_back(Label("MainLabel18", "MainGroupBox6", 8, 96, "Don't forget to check out the Mini FAQ at:", S::Blue));
    d.push_back(Label("MainLabel19", "MainGroupBox6", 16, 112, "README.md beside this editor             ", S::Red));

    // ---- Basic Character Stats ----
    const std::string basic = "BasicTabSheet";
    d.push_back(Group("BasicGroupBox1", basic, "Basic Info", 0, 0, 273, 158, 1));
    d.push_back(Label("BasicNameLabel", "BasicGroupBox1", 8, 19, "NAME", S::Tag));
    d.push_back(Edit("BasicNameEdit", "BasicGroupBox1", 56, 15, 209, 21, 31, 1, S::Inherit));
    d.push_back(Label("BasicWarningLabel", "BasicGroupBox1", 16, 40, "REFER TO README BEFORE CHANGING", S::Warning));
    d.push_back(Label("BasicLabel1", "BasicGroupBox1", 8, 60, "CLASS", S::Tag));
    d.push_back(Label("ClassLabel", "BasicGroupBox1", 56, 60, "", S::Black));
    Headings(d, "MainBasicLabel", "BasicGroupBox1", 80, 8, 96, 168);
    d.push_back(Label("BasicLabel2", "BasicGroupBox1", 8, 102, "BIRTH YEAR", S::RowName));
    d.push_back(Label("BirthLabel", "BasicGroupBox1", 96, 102, "", S::Inherit));
    d.push_back(Edit("BirthEdit", "BasicGroupBox1", 168, 96, 49, 24, 4, 2, S::ValueEdit));
    d.push_back(Label("BasicLabel3", "BasicGroupBox1", 8, 134, "TEMP AGE", S::RowName));
    d.push_back(Label("AgeLabel", "BasicGroupBox1", 96, 134, "", S::Inherit));
    d.push_back(Edit("AgeEdit", "BasicGroupBox1", 168, 128, 49, 24, 5, 0, S::ValueEdit));

    d.push_back(Group("BasicGroupBox3", basic, "Main Stats", 0, 165, 273, 260, 0));
    Headings(d, "MainStatLabel", "BasicGroupBox3", 24, 8, 128, 200);
    for (int r = 0; r < 7; ++r) {
        const StatRowDesc& row = StatRows[r];
        d.push_back(Label(row.nameLabel, "BasicGroupBox3", 16, 46 + 32 * r, row.caption, S::RowName));
        d.push_back(Label(row.oldLabel, "BasicGroupBox3", 136, 46 + 32 * r, "", S::Inherit));
        d.push_back(Edit(row.edit, "BasicGroupBox3", 208, 40 + 32 * r, 49, 24, 5, r, S::ValueEdit));
    }

    d.push_back(Group("BasicGroupBox2", basic, "Voice", 280, 0, 345, 185, 2));
    d.push_back(Label("MainVoiceLabel", "BasicGroupBox2", 64, 8, "Old Value:", S::Tag));
    d.push_back(Label("VoiceLabel", "BasicGroupBox2", 128, 8, "", S::Inherit));
    d.push_back(Radio("VoiceRadioGroup", "BasicGroupBox2", 5, 20, 335, 160, 0, FigureNames, 3, S::Window));

    d.push_back(Group("BasicGroupBox4", basic, "Portrait", 280, 192, 345, 233, 3));
    d.push_back(Label("BasicPortraitLabel", "BasicGroupBox4", 64, 8, "Old Value:", S::Tag));
    d.push_back(Label("PortraitLabel", "BasicGroupBox4", 128, 8, "", S::Inherit));
    d.push_back(Radio("PortraitRadioGroup", "BasicGroupBox4", 5, 20, 335, 160, 0, FigureNames, 3, S::Window));
    d.push_back(Label("BasicLabel4", "BasicGroupBox4", 8, 184, "WARNING:", S::Warning));
    d.push_back(Label("BasicLabel5", "BasicGroupBox4", 80, 184, "Changing portrait can crash the game if the", S::Inherit));
    d.push_back(Label("BasicLabel6", "BasicGroupBox4", 16, 200, "new portrait normally can't carry what the old one can.", S::Inherit));
    d.push_back(Label("BasicLabel7", "BasicGroupBox4", 8, 216, "Example: the Dragon can't wear armor or carry weapons.", S::Inherit));

    // ---- Skills and Spells ----
    const std::string skills = "SkillTabSheet";
    d.push_back(Group("SkillPointGroupBox", skills, "Unused Skill Points", 0, 0, 257, 73, 2));
    Headings(d, "UnusedSkillPointLabel", "SkillPointGroupBox", 20, 8, 96, 168);
    d.push_back(Label("UnusedSkillPointLabel4", "SkillPointGroupBox", 8, 46, "SKILL POINTS", S::RowName));
    d.push_back(Label("SkillPointLabel", "SkillPointGroupBox", 96, 46, "", S::Inherit));
    d.push_back(Edit("SkillPointEdit", "SkillPointGroupBox", 152, 40, 97, 24, 10, 0, S::ValueEdit));

    d.push_back(Group("SkillGroupBox1", skills, "Skills", 0, 80, 257, 185, 1));
    d.push_back(Label("MainSkillLabel1", "SkillGroupBox1", 16, 24, "Skill Name:", S::Tag));
    d.push_back(List("SkillComboBox", "SkillGroupBox1", 88, 20, 153, 1, SkillNames));
    d.push_back(Label("MainSkillLabel2", "SkillGroupBox1", 16, 56, "Old Value:", S::Tag));
    d.push_back(Label("SkillLabel", "SkillGroupBox1", 88, 56, "", S::Inherit));
    d.push_back(Label("MainSkillLabel3", "SkillGroupBox1", 16, 104, "New Value:", S::Tag));
    d.push_back(Edit("SkillEdit", "SkillGroupBox1", 88, 98, 25, 24, 2, 0, S::ValueEdit));
    d.push_back(Radio("SkillRadioGroup", "SkillGroupBox1", 120, 88, 129, 89, 2, RankNames, 1, S::Inherit));

    d.push_back(Group("SkillGroupBox2", skills, "Spells Known", 264, 0, 361, 345, 0));
    d.push_back(Label("SpellLabel0", "SkillGroupBox2", 8, 24, "Magic Type", S::Heading));
    for (int k = 1; k <= 11; ++k) {
        const int left = k <= 9 ? 98 + 24 * (k - 1) : (k == 10 ? 311 : 335);
        d.push_back(Label("SpellLabel" + std::to_string(k), "SkillGroupBox2", left, 24, std::to_string(k), S::Heading));
    }
    int tab = 0;
    for (int r = 0; r < 12; ++r) {
        const SpellRowDesc& row = SpellRows[r];
        d.push_back(Label(row.label, "SkillGroupBox2", 16, 50 + 24 * r, row.caption, S::RowName));
        for (int k = 1; k <= row.boxes; ++k) {
            ControlDesc box = Desc(std::string(row.boxPrefix) + std::to_string(k), K::CheckBox, "SkillGroupBox2",
                            96 + 24 * (k - 1), 48 + 24 * r, 13, 17);
            box.tabOrder = tab++;
            d.push_back(std::move(box));
        }
    }
    return d;
}

}  // namespace

const std::vector<ControlDesc>& MainFormDescription() {
    static const std::vector<ControlDesc> description = Build();
    return description;
}
