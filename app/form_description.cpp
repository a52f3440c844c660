/*
 * Describes every control of the main window as data: a flat list of ControlDesc entries, each
 * giving its kind, its parent by name, position, text, style, tab order and items. Build assembles
 * the list in an order where each container precedes its children. It mixes hand-written entries
 * with rows generated from ValueRows and SpellRows, and checks that every value row was placed.
 * MainFormDescription builds the list once and keeps it; the window constructor reads it twice,
 * first to create the controls and then to link labels to their focus controls. FontFor maps each
 * text style to a font.
 */
#include "app/form_description.h"

#include "app/value_rows.h"

#include <initializer_list>
#include <stdexcept>

// The skill and rank name tables are copied into string vectors so descriptions can carry them as
// items.
const std::vector<std::string> SkillItems(SkillNames.begin(), SkillNames.end());
const std::vector<std::string> RankItems(RankNames.begin(), RankNames.end());

// The 28 figure captions each Figure row's radio group offers in three columns; each entry's
// position in the list equals its leading number.
const std::vector<std::string> FigureNames = {
    "0   Knight Male",   "1   Knight Female",  "2   Knight Male",    "3   Knight Female",
    "4   Cleric Male",   "5   Cleric Female",  "6   Cleric Male",    "7   Cleric Female",
    "8   Necro Male",    "9   Necro Female",   "10 Necro Male",      "11 Necro Female",
    "12 Vampire Male",   "13 Vampire Female",  "14 Vampire Male",    "15 Vampire Female",
    "16 Dark Elf Male",  "17 Dark Elf Female", "18 Dark Elf Male",   "19 Dark Elf Female",
    "20 Minotaur",       "21 Minotaur",        "22 Troll",           "23 Troll",
    "24 Dragon",         "25 Dragon",          "26 Lich",            "27 Lich",
};

// Starts from a default TFont and changes only colour, weight, underline or height. Inherit and
// Window both return the default unchanged, so Inherit differs only in that the window constructor
// never calls this for it.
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
            // ValueEdit is the only style that changes the height.
            f.Height = 13;
            f.Bold = true;
            break;
    }
    return f;
}

namespace {

using K = ControlKind;
using S = TextStyle;

// The old/new headings over a table of value rows.
struct HeadingsDesc {
    const char* prefix;  // the labels are prefix1 .. prefix3
    const char* parent;
    // One top is shared by all three headings; the three lefts place the stat, old and new
    // columns.
    int top;
    int statLeft;
    int oldLeft;
    int newLeft;
};

// Adds three heading labels in a row; for example, prefix MainGoldLabel gives MainGoldLabel1,
// MainGoldLabel2 and MainGoldLabel3.
void AddHeadings(std::vector<ControlDesc>& d, const HeadingsDesc& h) {
    const std::string p = h.prefix;
    d.push_back({.name = p + "1", .kind = K::Label, .parent = h.parent, .left = h.statLeft, .top = h.top,
                 .text = "Stat Name", .style = S::Heading});
    d.push_back({.name = p + "2", .kind = K::Label, .parent = h.parent, .left = h.oldLeft, .top = h.top,
                 .text = "Old Value", .style = S::Heading});
    d.push_back({.name = p + "3", .kind = K::Label, .parent = h.parent, .left = h.newLeft, .top = h.top,
                 .text = "New Value", .style = S::Heading});
}

// prefix1, prefix2 ... Appending, not `prefix + std::to_string(k)`: the
// 32-bit cross compiler sees a false overlap in the inlined insert at -O3.
std::string Numbered(const char* prefix, int k) {
    std::string name = prefix;
    name += std::to_string(k);
    return name;
}

// The captions shout ("TEMP AGE"); a screen reader reads them as words, in
// sentence case ("Temp age").
std::string Lowered(const char* caption) {
    // Keeps the first non-space character and lowers every later ASCII capital, so "TEMP AGE"
    // becomes "Temp age". Spaces are skipped without restarting the capital, and a first character
    // that is not a letter still counts as the first.
    std::string text = caption;
    bool first = true;
    for (char& c : text) {
        if (c == ' ') continue;
        if (!first && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        first = false;
    }
    return text;
}

// The name of a row's input: what the value is, and that it is the new one
// (the old one is in the description). A figure row's caption is its old
// value's ("Old Value:"): the group it fills names it.
std::string InputName(const std::vector<ControlDesc>& d, const ValueRow& row) {
    if (row.kind == ValueKind::Figure) {
        // Searches only the entries added so far, so Build must add each figure row's group box
        // before calling AddRows for it, as it does for Voice and Portrait.
        for (const ControlDesc& c : d)
            if (c.name == row.group) return c.text;
        throw std::logic_error(std::string("no group ") + row.group + " before its row");
    }
    std::string name = Lowered(row.caption.text);
    // A name row's accessible name is just its lowered caption.
    if (row.kind == ValueKind::Number) name += ", new value";
    return name;
}

// A caption or old-value label of a row, placed in the row's group with the name, position and
// text the row gives it.
ControlDesc RowLabel(const ValueRow& row, const RowControl& c, S style) {
    return {.name = c.name, .kind = K::Label, .parent = row.group, .left = c.left, .top = c.top, .text = c.text,
            .style = style};
}

// The controls of the value rows of `kind` in `group`, in the rows' order;
// counts what it added, so that Build can tell a row that never reached the
// window.
void AddRows(std::vector<ControlDesc>& d, const std::string& group, ValueKind kind, size_t& added) {
    // Scans every row on each call and keeps those matching both group and kind. One group can
    // therefore be filled in several passes, as BasicGroupBox1 is with Name rows and then Number
    // rows.
    for (const ValueRow& row : ValueRows) {
        if (row.group != group || row.kind != kind) continue;
        ++added;
        const RowControl& in = row.input;
        // Computed before this row's own entries are pushed; for a figure row it reads the group
        // box already in d.
        const std::string accessibleName = InputName(d, row);
        // Name rows get a caption and an edit but no old-value label, which is why Main.cpp binds
        // the old label only when a row names one. Number rows add the old label and a bold
        // ValueEdit input, and figure rows add the old label and a three-column FigureNames radio
        // group.
        switch (kind) {
            case ValueKind::Name:
                d.push_back(RowLabel(row, row.caption, S::Tag));
                d.push_back({.name = in.name, .kind = K::Edit, .parent = row.group, .left = in.left, .top = in.top,
                             .width = in.width, .height = in.height, .maxLength = in.maxLength,
                             .tabOrder = in.tabOrder, .accessibleName = accessibleName});
                break;
            case ValueKind::Number:
                d.push_back(RowLabel(row, row.caption, S::RowName));
                d.push_back(RowLabel(row, row.old, S::Inherit));
                d.push_back({.name = in.name, .kind = K::Edit, .parent = row.group, .left = in.left, .top = in.top,
                             .width = in.width, .height = in.height, .style = S::ValueEdit,
                             .maxLength = in.maxLength, .tabOrder = in.tabOrder, .accessibleName = accessibleName});
                break;
            case ValueKind::Figure:
                d.push_back(RowLabel(row, row.caption, S::Tag));
                d.push_back(RowLabel(row, row.old, S::Inherit));
                d.push_back({.name = in.name, .kind = K::RadioGroup, .parent = row.group, .left = in.left,
                             .top = in.top, .width = in.width, .height = in.height, .style = S::Window,
                             .tabOrder = in.tabOrder, .items = FigureNames, .columns = 3,
                             .accessibleName = accessibleName});
                break;
        }
    }
}

// Entries are appended in creation order: the page control, the three sheets, then each sheet's
// group boxes, each followed by its contents.
std::vector<ControlDesc> Build() {
    // Counts every value row AddRows places, for the check at the end.
    size_t rows = 0;
    std::vector<ControlDesc> d = {
        {.name = "PageControl1", .kind = K::PageControl, .width = MainFormClientWidth,
         .height = MainFormClientHeight, .tabOrder = 0},
        {.name = "MainTabSheet", .kind = K::TabSheet, .parent = "PageControl1", .text = "Main Editing Page"},
        {.name = "BasicTabSheet", .kind = K::TabSheet, .parent = "PageControl1", .text = "Basic Character Stats",
         .tabVisible = false},
        {.name = "SkillTabSheet", .kind = K::TabSheet, .parent = "PageControl1", .text = "Skills and Spells",
         .tabVisible = false},
    };
    auto add = [&d](std::initializer_list<ControlDesc> controls) { d.insert(d.end(), controls); };

    // ---- Main Editing Page: a guide in six steps ----
    add({
        {.name = "MainGroupBox1", .kind = K::GroupBox, .parent = "MainTabSheet", .left = 0, .top = 0, .width = 289,
         .height = 177, .text = "STEP 1: Select a Savegame to Edit", .style = S::Group, .tabOrder = 1},
        {.name = "MainLabel1", .kind = K::Label, .parent = "MainGroupBox1", .left = 8, .top = 24,
         .text = "First, make a backup of the savegame you want to edit.", .style = S::Blue},
        {.name = "Label1", .kind = K::Label, .parent = "MainGroupBox1", .left = 8, .top = 48,
         .text = "Next, change the original savegame to", .style = S::Blue},
        {.name = "MainLabel3", .kind = K::Label, .parent = "MainGroupBox1", .left = 192, .top = 48,
         .text = "editme.dod"},
        {.name = "Label3", .kind = K::Label, .parent = "MainGroupBox1", .left = 16, .top = 64,
         .text = "and move this file to the same folder as this editor.", .style = S::Blue},
        {.name = "Label2", .kind = K::Label, .parent = "MainGroupBox1", .left = 8, .top = 88,
         .text = "Then, press this button to load that savegame:", .style = S::Blue},
        {.name = "MainButton1", .kind = K::Button, .parent = "MainGroupBox1", .left = 32, .top = 112, .width = 225,
         .height = 49, .text = "LOAD MY SAVEGAME!", .tabOrder = 0},

        {.name = "MainGroupBox2a", .kind = K::GroupBox, .parent = "MainTabSheet", .left = 296, .top = 0,
         .width = 329, .height = 105, .text = "STEP 2a: Select a Character to Edit", .style = S::Group,
         .tabOrder = 0, .enabled = false},
        {.name = "MainLabel5", .kind = K::Label, .parent = "MainGroupBox2a", .left = 8, .top = 24,
         .text = "Select the character you wish to edit below:", .style = S::Blue},
        {.name = "MainNPCComboBox", .kind = K::ComboBox, .parent = "MainGroupBox2a", .left = 16, .top = 48,
         .width = 297, .height = 21, .tabOrder = 0, .accessibleName = "Character"},
        {.name = "MainLabel6", .kind = K::Label, .parent = "MainGroupBox2a", .left = 8, .top = 80,
         .text = "Note: the names above won't change until you save the file", .style = S::Blue},

        {.name = "MainGroupBox2b", .kind = K::GroupBox, .parent = "MainTabSheet", .left = 296, .top = 104,
         .width = 329, .height = 73, .text = "STEP 2b: Edit your character", .style = S::Group, .tabOrder = 2},
        {.name = "MainLabel7", .kind = K::Label, .parent = "MainGroupBox2b", .left = 8, .top = 24,
         .text = "Proceed to the tabbed pages to edit your chatacter.", .style = S::Blue},
        {.name = "MainLabel8", .kind = K::Label, .parent = "MainGroupBox2b", .left = 8, .top = 40,
         .text = "DO NOT CHANGE ANYTHING if the old value is wrong!", .style = S::Red},

        {.name = "MainGroupBox3", .kind = K::GroupBox, .parent = "MainTabSheet", .left = 0, .top = 184,
         .width = 289, .height = 97, .text = "STEP 3: Select additional characters", .style = S::Group,
         .tabOrder = 3},
        {.name = "MainLabel10", .kind = K::Label, .parent = "MainGroupBox3", .left = 8, .top = 24,
         .text = "Repeat steps 2 and 3 for additional characters if needed.", .style = S::Blue},

        {.name = "MainGroupBox4", .kind = K::GroupBox, .parent = "MainTabSheet", .left = 296, .top = 184,
         .width = 329, .height = 97, .text = "STEP 4: Edit Gold and Food", .style = S::Group, .tabOrder = 6,
         .enabled = false},
    });
    // The gold and food number rows go under these headings; their old and new columns line up
    // with the heading lefts 136 and 216.
    AddHeadings(d, {.prefix = "MainGoldLabel", .parent = "MainGroupBox4", .top = 16, .statLeft = 16,
                    .oldLeft = 136, .newLeft = 216});
    AddRows(d, "MainGroupBox4", ValueKind::Number, rows);

    add({
        // Saving before anything was loaded would write an empty roster over
        // the file, so STEP 5 waits for the first load.
        {.name = "GroupBox1", .kind = K::GroupBox, .parent = "MainTabSheet", .left = -1, .top = 288, .width = 290,
         .height = 137, .text = "STEP 5: Save your changes", .style = S::Group, .tabOrder = 4, .enabled = false},
        {.name = "MainLabel11", .kind = K::Label, .parent = "GroupBox1", .left = 8, .top = 24,
         .text = "First, make certain you are satisfied with the changes.", .style = S::Blue},
        {.name = "MainLabel12", .kind = K::Label, .parent = "GroupBox1", .left = 8, .top = 48,
         .text = "Then, press this button to save all changes to the file.", .style = S::Blue},
        {.name = "MainButton3", .kind = K::Button, .parent = "GroupBox1", .left = 32, .top = 72, .width = 225,
         .height = 49, .text = "SAVE MY CHANGES!", .tabOrder = 0},

        {.name = "MainGroupBox6", .kind = K::GroupBox, .parent = "MainTabSheet", .left = 295, .top = 288,
         .width = 329, .height = 137, .text = "STEP 6: Replace the savegame", .style = S::Group, .tabOrder = 5},
        {.name = "MainLabel13", .kind = K::Label, .parent = "MainGroupBox6", .left = 8, .top = 24,
         .text = "First, rename ", .style = S::Blue},
        {.name = "MainLabel14", .kind = K::Label, .parent = "MainGroupBox6", .left = 72, .top = 24,
         .text = "editme.dod"},
        {.name = "MainLabel15", .kind = K::Label, .parent = "MainGroupBox6", .left = 144, .top = 24,
         .text = "back to its original name.", .style = S::Blue},
        {.name = "MainLabel16", .kind = K::Label, .parent = "MainGroupBox6", .left = 8, .top = 48,
         .text = "Next, copy this file back to the Zarnok savegame directory.", .style = S::Blue},
        {.name = "MainLabel17", .kind = K::Label, .parent = "MainGroupBox6", .left = 8, .top = 72,
         .text = "Then, load the game and check  EVERYTHING for errors.", .style = S::Blue},
        {.name = "MainLabel18", .kind = K::Label, .parent = "MainGroupBox6", .left = 8, .top = 96,
         .text = "Don't forget to check out the Mini FAQ at:", .style = S::Blue},
        {.name = "MainLabel19", .kind = K::Label, .parent = "MainGroupBox6", .left = 16, .top = 112,
         .text = "README.md beside this editor             ", .style = S::Red},
    });

    // ---- Basic Character Stats ----
    add({{.name = "BasicGroupBox1", .kind = K::GroupBox, .parent = "BasicTabSheet", .left = 0, .top = 0,
          .width = 273, .height = 158, .text = "Basic Info", .style = S::Group, .tabOrder = 1}});
    // In Basic Info the name rows come first, before the warning, class labels, headings and
    // number rows added next.
    AddRows(d, "BasicGroupBox1", ValueKind::Name, rows);
    add({
        {.name = "BasicWarningLabel", .kind = K::Label, .parent = "BasicGroupBox1", .left = 16, .top = 40,
         .text = "REFER TO README BEFORE CHANGING", .style = S::Warning},
        {.name = "BasicLabel1", .kind = K::Label, .parent = "BasicGroupBox1", .left = 8, .top = 60, .text = "CLASS",
         .style = S::Tag},
        {.name = "ClassLabel", .kind = K::Label, .parent = "BasicGroupBox1", .left = 56, .top = 60,
         .style = S::Black},
    });
    AddHeadings(d, {.prefix = "MainBasicLabel", .parent = "BasicGroupBox1", .top = 80, .statLeft = 8,
                    .oldLeft = 96, .newLeft = 168});
    // The number rows of Basic Info follow the headings placed at top 80.
    AddRows(d, "BasicGroupBox1", ValueKind::Number, rows);

    add({{.name = "BasicGroupBox3", .kind = K::GroupBox, .parent = "BasicTabSheet", .left = 0, .top = 165,
          .width = 273, .height = 260, .text = "Main Stats", .style = S::Group, .tabOrder = 0}});
    AddHeadings(d, {.prefix = "MainStatLabel", .parent = "BasicGroupBox3", .top = 24, .statLeft = 8,
                    .oldLeft = 128, .newLeft = 200});
    // Main Stats reuses the same pattern as gold and food: headings first, then the number rows of
    // that group.
    AddRows(d, "BasicGroupBox3", ValueKind::Number, rows);

    add({{.name = "BasicGroupBox2", .kind = K::GroupBox, .parent = "BasicTabSheet", .left = 280, .top = 0,
          .width = 345, .height = 185, .text = "Voice", .style = S::Group, .tabOrder = 2}});
    // Each figure group box is added just before its rows, which InputName requires.
    AddRows(d, "BasicGroupBox2", ValueKind::Figure, rows);

    add({{.name = "BasicGroupBox4", .kind = K::GroupBox, .parent = "BasicTabSheet", .left = 280, .top = 192,
          .width = 345, .height = 233, .text = "Portrait", .style = S::Group, .tabOrder = 3}});
    AddRows(d, "BasicGroupBox4", ValueKind::Figure, rows);
    add({
        {.name = "BasicLabel4", .kind = K::Label, .parent = "BasicGroupBox4", .left = 8, .top = 184,
         .text = "WARNING:", .style = S::Warning},
        {.name = "BasicLabel5", .kind = K::Label, .parent = "BasicGroupBox4", .left = 80, .top = 184,
         .text = "Changing portrait can crash the game if the"},
        {.name = "BasicLabel6", .kind = K::Label, .parent = "BasicGroupBox4", .left = 16, .top = 200,
         .text = "new portrait normally can't carry what the old one can."},
        {.name = "BasicLabel7", .kind = K::Label, .parent = "BasicGroupBox4", .left = 8, .top = 216,
         .text = "Example: the Dragon can't wear armor or carry weapons."},
    });

    // ---- Skills and Spells ----
    add({{.name = "SkillPointGroupBox", .kind = K::GroupBox, .parent = "SkillTabSheet", .left = 0, .top = 0,
          .width = 257, .height = 73, .text = "Unused Skill Points", .style = S::Group, .tabOrder = 2}});
    AddHeadings(d, {.prefix = "UnusedSkillPointLabel", .parent = "SkillPointGroupBox", .top = 20, .statLeft = 8,
                    .oldLeft = 96, .newLeft = 168});
    // The unused skill points row is a number row like the stats, so it gets an old label and a
    // new-value edit.
    AddRows(d, "SkillPointGroupBox", ValueKind::Number, rows);

    add({
        {.name = "SkillGroupBox1", .kind = K::GroupBox, .parent = "SkillTabSheet", .left = 0, .top = 80,
         .width = 257, .height = 185, .text = "Skills", .style = S::Group, .tabOrder = 1},
        {.name = "MainSkillLabel1", .kind = K::Label, .parent = "SkillGroupBox1", .left = 16, .top = 24,
         .text = "Skill Name:", .style = S::Tag},
        {.name = "SkillComboBox", .kind = K::ComboBox, .parent = "SkillGroupBox1", .left = 88, .top = 20,
         .width = 153, .height = 21, .tabOrder = 1, .items = SkillItems, .accessibleName = "Skill"},
        {.name = "MainSkillLabel2", .kind = K::Label, .parent = "SkillGroupBox1", .left = 16, .top = 56,
         .text = "Old Value:", .style = S::Tag},
        {.name = "SkillLabel", .kind = K::Label, .parent = "SkillGroupBox1", .left = 88, .top = 56},
        {.name = "MainSkillLabel3", .kind = K::Label, .parent = "SkillGroupBox1", .left = 16, .top = 104,
         .text = "New Value:", .style = S::Tag},
        {.name = "SkillEdit", .kind = K::Edit, .parent = "SkillGroupBox1", .left = 88, .top = 98, .width = 25,
         .height = 24, .style = S::ValueEdit, .maxLength = 2, .tabOrder = 0,
         .accessibleName = "Skill level, new value"},
        {.name = "SkillRadioGroup", .kind = K::RadioGroup, .parent = "SkillGroupBox1", .left = 120, .top = 88,
         .width = 129, .height = 89, .tabOrder = 2, .items = RankItems, .accessibleName = "Skill rank"},

        {.name = "SkillGroupBox2", .kind = K::GroupBox, .parent = "SkillTabSheet", .left = 264, .top = 0,
         .width = 361, .height = 345, .text = "Spells Known", .style = S::Group, .tabOrder = 0},
        {.name = "SpellLabel0", .kind = K::Label, .parent = "SkillGroupBox2", .left = 8, .top = 24,
         .text = "Magic Type", .style = S::Heading},
    });
    // Column headings 1 to 11. The first nine sit 24 apart from 98, so k=3 gives 146; headings 10
    // and 11 are placed at 311 and 335 rather than 314 and 338.
    for (int k = 1; k <= 11; ++k) {
        const int left = k <= 9 ? 98 + 24 * (k - 1) : (k == 10 ? 311 : 335);
        d.push_back({.name = Numbered("SpellLabel", k), .kind = K::Label, .parent = "SkillGroupBox2",
                     .left = left, .top = 24, .text = std::to_string(k), .style = S::Heading});
    }
    // One counter runs across all rows, so the boxes tab row by row and left to right, from 0.
    int tab = 0;
    for (int r = 0; r < SpellRowCount; ++r) {
        const SpellRowDesc& row = SpellRows[r];
        // Each row is 24 pixels below the last, with its label 2 pixels below its boxes; for
        // example, row 2 has its label at 98 and its boxes at 96.
        d.push_back({.name = row.label, .kind = K::Label, .parent = "SkillGroupBox2", .left = 16, .top = 50 + 24 * r,
                     .text = row.caption, .style = S::RowName});
        // A box has no caption; on screen its row and column say which spell
        // it is, and the value's label says the same ("Dark Elf spell 2").
        std::string spell = SpellRowNames[static_cast<size_t>(r)].label;
        spell += " spell ";
        // Rows shorter than SchoolSpellCount get fewer boxes; the constructor in Main.cpp binds
        // exactly these names back into SpellCheckBoxes.
        for (int k = 1; k <= SpellRowLength(r); ++k)
            d.push_back({.name = Numbered(row.boxPrefix, k), .kind = K::CheckBox, .parent = "SkillGroupBox2",
                         .left = 96 + 24 * (k - 1), .top = 48 + 24 * r, .width = 13, .height = 17,
                         .tabOrder = tab++, .accessibleName = Numbered(spell.c_str(), k)});
    }

    // A value row whose group and kind match no AddRows call leaves the count short and stops the
    // description from being built.
    if (rows != ValueRowCount) throw std::logic_error("a value row's group is not on the window");
    return d;
}

}  // namespace

const std::vector<ControlDesc>& MainFormDescription() {
    // Built on the first call and kept for the program's life. The static's initialisation runs
    // once even with concurrent first calls, and if Build throws, a later call tries again.
    static const std::vector<ControlDesc> description = Build();
    return description;
}
