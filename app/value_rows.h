// The values the window shows, one row each: which value of the core's table
// it is (savegame/core: where the file keeps it, its label and key), and
// every control that shows or edits it, by name and place. The form
// description builds those controls from these rows and the page binding
// moves the values through them.
#pragma once

#include "savegame/core/chardata.h"
#include "savegame/core/savegame.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

enum class ValueKind : uint8_t {
    Name,    // CharData::Name in an edit; no old value
    Number,  // a number in an edit, its old value in a label
    Figure,  // a voice or portrait: a radio group of the 28 figures, its old value in a label
};

// One control of a row, placed in the row's group box. The fonts follow the
// row's kind (see the form description).
struct RowControl {
    const char* name = nullptr;
    const char* text = "";
    int left = 0;
    int top = 0;
    int width = 0;  // labels size themselves: 0
    int height = 0;
    int maxLength = 0;  // an edit's typing limit
    int tabOrder = -1;  // -1: takes no focus
};

struct ValueRow {
    ValueKind kind = ValueKind::Number;
    // A value of the party (PartyFields). Those are no character's: choosing
    // a character neither shows nor commits them; only LOAD fills their
    // controls and only SAVE reads them.
    uint32_t Party::*party = nullptr;
    // A number of a character (NumberFields); a Name row has neither.
    uint32_t CharData::*number = nullptr;
    // The page.
    const char* group = nullptr;
    RowControl caption{};
    RowControl old{};    // the old value's label; none for the name
    RowControl input{};  // the edit, or the radio group
};

// The order in which the page binding shows and commits them: the name, the
// numbers, then the party's.
inline constexpr ValueRow ValueRows[] = {
    {.kind = ValueKind::Name,
     .group = "BasicGroupBox1",
     .caption = {.name = "BasicNameLabel", .text = "NAME", .left = 8, .top = 19},
     .input = {.name = "BasicNameEdit", .left = 56, .top = 15, .width = 209, .height = 21, .maxLength = MaxNameLength, .tabOrder = 1}},

    {.number = &CharData::Might,
     .group = "BasicGroupBox3",
     .caption = {.name = "StatLabel1", .text = "MIGHT", .left = 16, .top = 46},
     .old = {.name = "MightLabel", .left = 136, .top = 46},
     .input = {.name = "MightEdit", .left = 208, .top = 40, .width = 49, .height = 24, .maxLength = 5, .tabOrder = 0}},
    {.number = &CharData::Intellect,
     .group = "BasicGroupBox3",
     .caption = {.name = "StatLabel2", .text = "INTELLECT", .left = 16, .top = 78},
     .old = {.name = "IntellectLabel", .left = 136, .top = 78},
     .input = {.name = "IntellectEdit", .left = 208, .top = 72, .width = 49, .height = 24, .maxLength = 5, .tabOrder = 1}},
    {.number = &CharData::Personality,
     .group = "BasicGroupBox3",
     .caption = {.name = "StatLabel3", .text = "PERSONALITY", .left = 16, .top = 110},
     .old = {.name = "PersonalityLabel", .left = 136, .top = 110},
     .input = {.name = "PersonalityEdit", .left = 208, .top = 104, .width = 49, .height = 24, .maxLength = 5, .tabOrder = 2}},
    {.number = &CharData::Endurance,
     .group = "BasicGroupBox3",
     .caption = {.name = "StatLabel4", .text = "ENDURANCE", .left = 16, .top = 142},
     .old = {.name = "EnduranceLabel", .left = 136, .top = 142},
     .input = {.name = "EnduranceEdit", .left = 208, .top = 136, .width = 49, .height = 24, .maxLength = 5, .tabOrder = 3}},
    // The block keeps speed before accuracy; the page shows accuracy first.
    {.number = &CharData::Accuracy,
     .group = "BasicGroupBox3",
     .caption = {.name = "StatLabel5", .text = "ACCURACY", .left = 16, .top = 174},
     .old = {.name = "AccuracyLabel", .left = 136, .top = 174},
     .input = {.name = "AccuracyEdit", .left = 208, .top = 168, .width = 49, .height = 24, .maxLength = 5, .tabOrder = 4}},
    {.number = &CharData::Speed,
     .group = "BasicGroupBox3",
     .caption = {.name = "StatLabel6", .text = "SPEED", .left = 16, .top = 206},
     .old = {.name = "SpeedLabel", .left = 136, .top = 206},
     .input = {.name = "SpeedEdit", .left = 208, .top = 200, .width = 49, .height = 24, .maxLength = 5, .tabOrder = 5}},
    {.number = &CharData::Luck,
     .group = "BasicGroupBox3",
     .caption = {.name = "StatLabel7", .text = "LUCK", .left = 16, .top = 238},
     .old = {.name = "LuckLabel", .left = 136, .top = 238},
     .input = {.name = "LuckEdit", .left = 208, .top = 232, .width = 49, .height = 24, .maxLength = 5, .tabOrder = 6}},

    {.number = &CharData::BirthYear,
     .group = "BasicGroupBox1",
     .caption = {.name = "BasicLabel2", .text = "BIRTH YEAR", .left = 8, .top = 102},
     .old = {.name = "BirthLabel", .left = 96, .top = 102},
     .input = {.name = "BirthEdit", .left = 168, .top = 96, .width = 49, .height = 24, .maxLength = 4, .tabOrder = 2}},
    {.number = &CharData::Age,
     .group = "BasicGroupBox1",
     .caption = {.name = "BasicLabel3", .text = "TEMP AGE", .left = 8, .top = 134},
     .old = {.name = "AgeLabel", .left = 96, .top = 134},
     .input = {.name = "AgeEdit", .left = 168, .top = 128, .width = 49, .height = 24, .maxLength = 5, .tabOrder = 0}},
    {.number = &CharData::SkillPoints,
     .group = "SkillPointGroupBox",
     .caption = {.name = "UnusedSkillPointLabel4", .text = "SKILL POINTS", .left = 8, .top = 46},
     .old = {.name = "SkillPointLabel", .left = 96, .top = 46},
     .input = {.name = "SkillPointEdit", .left = 152, .top = 40, .width = 97, .height = 24, .maxLength = 10, .tabOrder = 0}},

    {.kind = ValueKind::Figure, .number = &CharData::Portrait,
     .group = "BasicGroupBox4",
     .caption = {.name = "BasicPortraitLabel", .text = "Old Value:", .left = 64, .top = 8},
     .old = {.name = "PortraitLabel", .left = 128, .top = 8},
     .input = {.name = "PortraitRadioGroup", .left = 5, .top = 20, .width = 335, .height = 160, .tabOrder = 0}},
    {.kind = ValueKind::Figure, .number = &CharData::Voice,
     .group = "BasicGroupBox2",
     .caption = {.name = "MainVoiceLabel", .text = "Old Value:", .left = 64, .top = 8},
     .old = {.name = "VoiceLabel", .left = 128, .top = 8},
     .input = {.name = "VoiceRadioGroup", .left = 5, .top = 20, .width = 335, .height = 160, .tabOrder = 0}},

    {.party = &Party::Gold,
     .group = "MainGroupBox4",
     .caption = {.name = "MainGoldLabel4", .text = "PARTY GOLD", .left = 24, .top = 38},
     .old = {.name = "GoldLabel", .left = 144, .top = 38},
     .input = {.name = "GoldEdit", .left = 224, .top = 32, .width = 97, .height = 24, .maxLength = 10, .tabOrder = 0}},
    {.party = &Party::Food,
     .group = "MainGroupBox4",
     .caption = {.name = "MainGoldLabel5", .text = "PARTY FOOD", .left = 24, .top = 70},
     .old = {.name = "FoodLabel", .left = 144, .top = 70},
     .input = {.name = "FoodEdit", .left = 224, .top = 64, .width = 97, .height = 24, .maxLength = 10, .tabOrder = 1}},
};

inline constexpr size_t ValueRowCount = std::size(ValueRows);

// ---- What the compiler holds the rows to --------------------------------

namespace value_rows_check {

constexpr bool EveryRowIsComplete() {
    for (const ValueRow& r : ValueRows) {
        if (!r.group || !r.caption.name || !r.input.name) return false;
        if ((r.old.name != nullptr) == (r.kind == ValueKind::Name)) return false;
        if (r.kind != ValueKind::Figure && r.input.maxLength <= 0) return false;
        if (r.party ? (r.number || r.kind != ValueKind::Number) : (r.number == nullptr) != (r.kind == ValueKind::Name))
            return false;
        // A number the core does not read and write cannot have a row.
        if (r.number && NumberFieldIndex(r.number) < 0) return false;
        // The 28 figures fit a one-byte field.
        if (r.kind == ValueKind::Figure && NumberFields[static_cast<size_t>(NumberFieldIndex(r.number))].width != 1)
            return false;
    }
    return true;
}

constexpr bool NoTwoRowsShareAValue() {
    for (size_t a = 0; a < ValueRowCount; ++a)
        for (size_t b = a + 1; b < ValueRowCount; ++b) {
            const ValueRow& x = ValueRows[a];
            const ValueRow& y = ValueRows[b];
            if (x.number && x.number == y.number) return false;
            if (x.party && x.party == y.party) return false;
            if (x.kind == ValueKind::Name && y.kind == ValueKind::Name) return false;
        }
    return true;
}

constexpr bool EveryPartyValueHasItsRow() {
    for (const PartyField& field : PartyFields) {
        int rows = 0;
        for (const ValueRow& r : ValueRows) rows += r.party == field.value;
        if (rows != 1) return false;
    }
    return true;
}

// CharData keeps its numbers together, from Might up to the skills: a number
// added there without a row, or a row without its number, shows here.
constexpr size_t RowsWithANumber() {
    size_t n = 0;
    for (const ValueRow& r : ValueRows) n += r.number != nullptr;
    return n;
}
static_assert(std::is_standard_layout_v<CharData>, "the numbers of CharData are measured with offsetof");
inline constexpr size_t BytesOfCharDataNumbers = offsetof(CharData, SkillLevel) - offsetof(CharData, Might);

}  // namespace value_rows_check

static_assert(value_rows_check::EveryRowIsComplete(), "a value row lacks a control, its place in the file or its member");
static_assert(value_rows_check::NoTwoRowsShareAValue(), "two value rows hold the same value");
static_assert(value_rows_check::EveryPartyValueHasItsRow(), "a party value has no row, or more than one");
static_assert(value_rows_check::RowsWithANumber() * sizeof(uint32_t) == value_rows_check::BytesOfCharDataNumbers,
              "every number of CharData (Might up to the skills) needs exactly one value row");
