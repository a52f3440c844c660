// The window's controls, declared once as data. TMainForm builds itself from
// it, every backend renders what TMainForm built, and tests hold the window
// against it.
#pragma once

#include "ui/controls.h"

#include <string>
#include <vector>

enum class ControlKind { PageControl, TabSheet, GroupBox, Label, Edit, Button, ComboBox, RadioGroup, CheckBox };

enum class TextStyle {
    Inherit,     // the parent's font
    Window,      // 8 point regular, window text
    Group,       // window font, bold: group captions and what they hold
    Blue,        // 8 point regular blue: the main page's instructions
    Red,         // 8 point regular red
    Heading,     // blue, bold, underlined
    Tag,         // blue, bold
    RowName,     // window text, bold
    Warning,     // red, bold
    Black,       // black, bold
    ValueEdit,   // 10 point bold
};

struct ControlDesc {
    std::string name;
    ControlKind kind;
    std::string parent{};  // "" for the form itself
    int left = 0;
    int top = 0;
    int width = 0;   // labels size themselves: 0
    int height = 0;
    std::string text{};  // caption, or an edit's text
    TextStyle style = TextStyle::Inherit;
    int maxLength = 0;
    int tabOrder = -1;  // -1: takes no focus
    std::vector<std::string> items{};
    int columns = 1;
    bool enabled = true;
    bool tabVisible = true;
    // What a screen reader calls the control; empty where the platform's own
    // answer (a button's caption) is the right one, for a list, which its
    // label names, and for labels and containers.
    std::string accessibleName{};
    // For a label: the control it names on the screen, whose caption it is
    // for screen readers too.
    std::string focusControl{};
};

inline constexpr const char* MainFormCaption = "Zarnok Editor version 1.2  by the Zarnok Editor team";
inline constexpr int MainFormClientWidth = 632;
inline constexpr int MainFormClientHeight = 453;

const std::vector<ControlDesc>& MainFormDescription();
TFont FontFor(TextStyle style);

// The names of the spell rows as the page shows them, top to bottom, with the
// number of boxes in each.
struct SpellRowDesc {
    const char* label;
    const char* caption;
    const char* boxPrefix;
    int boxes;
};
inline constexpr SpellRowDesc SpellRows[12] = {
    {"FireLabel", "FIRE", "FireCheckBox", 11},          {"AirLabel", "AIR", "AirCheckBox", 11},
    {"WaterLabel", "WATER", "WaterCheckBox", 11},       {"EarthLabel", "EARTH", "EarthCheckBox", 11},
    {"SpiritLabel", "SPIRIT", "SpiritCheckBox", 11},    {"MindLabel", "MIND", "MindCheckBox", 11},
    {"BodyLabel", "BODY", "BodyCheckBox", 11},          {"LightLabel", "LIGHT", "LightCheckBox", 11},
    {"DarkLabel", "DARK", "DarkCheckBox", 11},          {"VampireLabel", "VAMPIRE", "VampireCheckBox", 4},
    {"ElfLabel", "DARK ELF", "ElfCheckBox", 4},         {"DragonLabel", "DRAGON", "DragonCheckBox", 4},
};

extern const std::vector<std::string> SkillNames;     // the 35 items of SkillComboBox
extern const std::vector<std::string> RankNames;      // Normal .. Grandmaster
extern const std::vector<std::string> FigureNames;    // the 28 voices and portraits
