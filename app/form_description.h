// The window's controls, declared once as data. TMainForm builds itself from
// it, every backend renders what TMainForm built, and tests hold the window
// against it.
#pragma once

#include "savegame/core/layout.h"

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
    // answer (a button's caption) is the right one, and for labels and
    // containers.
    std::string accessibleName{};
};

inline constexpr const char* MainFormCaption = "Zarnok Editor version 1.2  by the Zarnok Editor team";
inline constexpr int MainFormClientWidth = 632;
inline constexpr int MainFormClientHeight = 453;

const std::vector<ControlDesc>& MainFormDescription();
TFont FontFor(TextStyle style);

// The controls of the spell rows as the page shows them, top to bottom (the
// core's SpellRowNames, SpellRowLength boxes each).
struct SpellRowDesc {
    const char* label;
    const char* caption;
    const char* boxPrefix;
};
inline constexpr SpellRowDesc SpellRows[SpellRowCount] = {
    {"FireLabel", "FIRE", "FireCheckBox"},          {"AirLabel", "AIR", "AirCheckBox"},
    {"WaterLabel", "WATER", "WaterCheckBox"},       {"EarthLabel", "EARTH", "EarthCheckBox"},
    {"SpiritLabel", "SPIRIT", "SpiritCheckBox"},    {"MindLabel", "MIND", "MindCheckBox"},
    {"BodyLabel", "BODY", "BodyCheckBox"},          {"LightLabel", "LIGHT", "LightCheckBox"},
    {"DarkLabel", "DARK", "DarkCheckBox"},          {"VampireLabel", "VAMPIRE", "VampireCheckBox"},
    {"ElfLabel", "DARK ELF", "ElfCheckBox"},         {"DragonLabel", "DRAGON", "DragonCheckBox"},
};

extern const std::vector<std::string> SkillItems;     // the 35 items of SkillComboBox
extern const std::vector<std::string> RankItems;      // Normal .. Grandmaster
extern const std::vector<std::string> FigureNames;    // the 28 voices and portraits
