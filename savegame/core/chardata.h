// One character as the editor holds it, the roster of 36, and the two ways a
// character crosses the file: decoding a block, and writing its fields back.
#pragma once

#include "savegame/core/layout.h"
#include "savegame/core/stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct CharData {
    std::string Name;
    std::string OriginalName;  // as the last load found it; the save checks the file against it
    std::string ClassTitle;
    uint32_t Might = 0;
    uint32_t Intellect = 0;
    uint32_t Personality = 0;
    uint32_t Endurance = 0;
    uint32_t Accuracy = 0;
    uint32_t Speed = 0;
    uint32_t Luck = 0;
    uint32_t BirthYear = 0;
    uint32_t Age = 0;
    uint32_t SkillPoints = 0;
    uint32_t Voice = 0;
    uint32_t Portrait = 0;
    std::array<uint32_t, SkillCount> SkillLevel{};
    std::array<bool, SkillCount> SkillNormal{};
    std::array<bool, SkillCount> SkillExpert{};
    std::array<bool, SkillCount> SkillMaster{};
    std::array<bool, SkillCount> SkillGrandmaster{};
    // Rows Fire, Air, Water, Earth, Spirit, Mind, Body, Light, Dark.
    std::array<std::array<bool, SchoolSpellCount>, SchoolCount> SchoolSpells{};
    std::array<bool, MinorSpellCount> VampireSpells{};
    std::array<bool, MinorSpellCount> DarkElfSpells{};
    std::array<bool, MinorSpellCount> DragonSpells{};

    bool operator==(const CharData&) const = default;
};

// The roster: entry i is character block i and item i of the character list.
using Roster = std::array<CharData, CharacterCount>;

// A skill's one rank, by the precedence a load decodes it with.
constexpr SkillRank RankOf(const CharData& c, size_t skill) {
    return c.SkillGrandmaster[skill] ? SkillRank::Grandmaster
           : c.SkillMaster[skill]    ? SkillRank::Master
           : c.SkillExpert[skill]    ? SkillRank::Expert
                                     : SkillRank::Normal;
}
constexpr void SetRank(CharData& c, size_t skill, SkillRank rank) {
    c.SkillNormal[skill] = rank == SkillRank::Normal;
    c.SkillExpert[skill] = rank == SkillRank::Expert;
    c.SkillMaster[skill] = rank == SkillRank::Master;
    c.SkillGrandmaster[skill] = rank == SkillRank::Grandmaster;
}
// Spell `k` (from 0) of row `row` of the spell grid, in the window's order.
bool& SpellFlag(CharData& c, int row, int k);
bool SpellFlag(const CharData& c, int row, int k);

// ---- The character block's fields, as one table -------------------------

enum class FieldCodec : uint8_t { Name, U8, U16, U32, SkillWord, SpellByte };
enum class SpellSet : uint8_t { School, DarkElf, Vampire, Dragon };

struct BlockField {
    uint16_t offset;
    uint8_t width;
    FieldCodec codec;
    uint32_t CharData::*number = nullptr;  // U8, U16, U32
    int8_t skill = -1;                     // SkillWord: editor skill index
    SpellSet spellSet = SpellSet::School;  // SpellByte
    int8_t spellRow = 0;                   // SpellByte, School: row 0..8
    int8_t spell = 0;                      // SpellByte: spell 0..10 or 0..3
};

// What a value is called: its label as people read it ("Birth year") and its
// key in the command line's JSON (`birth_year`). Both are required: a value
// without them does not compile.
struct ValueName {
    const char* label;
    const char* key;
    consteval ValueName(const char* l, const char* k) : label(l), key(k) {
        if (!l || !*l || !k || !*k) throw "a value needs a label and a key";
    }
};

// A character's numbers as the block holds them. A new number is its CharData
// member and one line here; where the window shows it, it also has a row in
// app/value_rows.h, and the command line shows it by this line alone.
struct NumberField {
    uint16_t offset;
    uint8_t width;  // 1, 2 or 4 bytes, little-endian
    uint32_t CharData::*value;
    ValueName name;
    // The largest value the game writes here, where that is less than the
    // width holds: the command line refuses to write more, and check lists
    // a larger one found in a file.
    uint32_t largest = UINT32_MAX;

    constexpr uint32_t WidthMax() const { return width >= 4 ? UINT32_MAX : (uint32_t{1} << (8 * width)) - 1; }
    constexpr uint32_t Largest() const { return largest < WidthMax() ? largest : WidthMax(); }
};
inline constexpr NumberField NumberFields[] = {
    {684, 2, &CharData::Might, {"Might", "might"}},
    {688, 2, &CharData::Intellect, {"Intellect", "intellect"}},
    {692, 2, &CharData::Personality, {"Personality", "personality"}},
    {696, 2, &CharData::Endurance, {"Endurance", "endurance"}},
    {704, 2, &CharData::Accuracy, {"Accuracy", "accuracy"}},  // speed comes first in the block
    {700, 2, &CharData::Speed, {"Speed", "speed"}},
    {708, 2, &CharData::Luck, {"Luck", "luck"}},
    {7000, 2, &CharData::BirthYear, {"Birth year", "birth_year"}},
    {718, 2, &CharData::Age, {"Age", "age"}},
    {6988, 4, &CharData::SkillPoints, {"Skill points", "skill_points"}},
    {683, 1, &CharData::Portrait, {"Portrait", "portrait"}, 27},  // the 28 portraits
    {6972, 1, &CharData::Voice, {"Voice", "voice"}, 27},          // the 28 voices
};
inline constexpr ValueName NameValue{"Name", "name"};
// The index of `member`'s line, or -1. (An index, not a pointer: GCC's
// undefined-behaviour sanitizer keeps a pointer into the table from being
// compared with null at compile time.)
constexpr int NumberFieldIndex(uint32_t CharData::*member) {
    for (size_t i = 0; i < std::size(NumberFields); ++i)
        if (NumberFields[i].value == member) return static_cast<int>(i);
    return -1;
}
// The line of `member`, or null.
inline const NumberField* NumberFieldOf(uint32_t CharData::*member) {
    const int i = NumberFieldIndex(member);
    return i < 0 ? nullptr : &NumberFields[static_cast<size_t>(i)];
}
// Every number of CharData (those from Might up to the skills) has its line.
static_assert(std::size(NumberFields) ==
                  (offsetof(CharData, SkillLevel) - offsetof(CharData, Might)) / sizeof(uint32_t),
              "a number of CharData has no line in NumberFields, or one too many");

inline constexpr int WrittenFieldCount = 1 + static_cast<int>(std::size(NumberFields)) + SkillCount +
                                         SchoolCount * SchoolSpellCount + 3 * MinorSpellCount;

namespace chardata_detail {

constexpr BlockField Number(const NumberField& n) {
    const FieldCodec codec = n.width == 1 ? FieldCodec::U8 : n.width == 2 ? FieldCodec::U16 : FieldCodec::U32;
    return BlockField{n.offset, n.width, codec, n.value};
}

constexpr BlockField Spell(int offset, SpellSet set, int row, int spell) {
    return BlockField{static_cast<uint16_t>(offset), 1, FieldCodec::SpellByte, nullptr, -1, set,
                      static_cast<int8_t>(row), static_cast<int8_t>(spell)};
}

constexpr std::array<BlockField, WrittenFieldCount> MakeWrittenFields() {
    std::array<BlockField, WrittenFieldCount> t{};
    int n = 0;
    t[n++] = BlockField{0, NameFieldSize, FieldCodec::Name};
    for (const NumberField& f : NumberFields) t[n++] = Number(f);
    for (int i = 0; i < SkillCount; ++i)
        t[n++] = BlockField{static_cast<uint16_t>(SkillWordOffset(i)), 2, FieldCodec::SkillWord, nullptr,
                            static_cast<int8_t>(i)};
    // Spell by spell across the nine schools, not school by school.
    for (int j = 0; j < SchoolSpellCount; ++j)
        for (int k = 0; k < SchoolCount; ++k)
            t[n++] = Spell(SpellGridOffset + SpellGroupStride * k + j, SpellSet::School, k, j);
    for (int j = 0; j < MinorSpellCount; ++j) {
        t[n++] = Spell(DarkElfSpellOffset + j, SpellSet::DarkElf, 0, j);
        t[n++] = Spell(VampireSpellOffset + j, SpellSet::Vampire, 0, j);
        t[n++] = Spell(DragonSpellOffset + j, SpellSet::Dragon, 0, j);
    }
    return t;
}

}  // namespace chardata_detail

// Every field the editor writes, in the order a save encodes them. Decoding
// walks the same table.
inline constexpr std::array<BlockField, WrittenFieldCount> WrittenFields = chardata_detail::MakeWrittenFields();

// The spell row of a spell field, in the window's order.
constexpr int SpellRowOf(const BlockField& f) {
    switch (f.spellSet) {
        case SpellSet::School: return f.spellRow;
        case SpellSet::Vampire: return VampireRow;
        case SpellSet::DarkElf: return DarkElfRow;
        case SpellSet::Dragon: return DragonRow;
    }
    return 0;
}
// A field as people read it: "Name", "Might", "Skill Bow", "Fire spell 3".
std::string ValueLabel(const BlockField& f);

// Overwrites every field of `target` from one 7464-byte block.
void DecodeCharData(CharData& target, std::span<const uint8_t, CharacterBlockSize> block);

// Does the block at `position` still start with the name the last load found
// there? Reads the length of `originalName` plus one bytes.
enum class NameCheck { Pass, Mismatch, ReadFailed };
NameCheck CheckCharName(TStream& stream, const std::string& originalName, int64_t position);
// The same check on a block read already; the name is read as a load reads
// it, up to its first NUL or the end of the block.
bool NameMatches(std::span<const uint8_t> block, const std::string& originalName);

// A run of owned bytes in the block: fields that touch one another. A save
// writes each run with one write, and never a byte between two runs.
struct ByteRun {
    uint16_t offset;
    uint16_t length;
};

namespace chardata_detail {

constexpr std::array<bool, CharacterBlockSize> OwnedMap() {
    std::array<bool, CharacterBlockSize> owned{};
    for (const BlockField& f : WrittenFields)
        for (int b = 0; b < f.width; ++b) owned[static_cast<size_t>(f.offset + b)] = true;
    return owned;
}

// The runs' count with `runs` null, or the runs themselves.
constexpr int Runs(ByteRun* runs) {
    const std::array<bool, CharacterBlockSize> owned = OwnedMap();
    int n = 0;
    for (int i = 0; i < CharacterBlockSize;) {
        if (!owned[static_cast<size_t>(i)]) {
            ++i;
            continue;
        }
        int end = i;
        while (end < CharacterBlockSize && owned[static_cast<size_t>(end)]) ++end;
        if (runs) runs[n] = ByteRun{static_cast<uint16_t>(i), static_cast<uint16_t>(end - i)};
        ++n;
        i = end;
    }
    return n;
}

}  // namespace chardata_detail

inline constexpr int OwnedRunCount = chardata_detail::Runs(nullptr);  // 18 today
inline constexpr std::array<ByteRun, OwnedRunCount> OwnedRuns = [] {
    std::array<ByteRun, OwnedRunCount> runs{};
    chardata_detail::Runs(runs.data());
    return runs;
}();
inline constexpr int OwnedBytesPerBlock = [] {
    int total = 0;
    for (const ByteRun& r : OwnedRuns) total += r.length;
    return total;
}();

// Writes every field of `entry` into its place in `block`; bytes outside the
// fields are left as they are. Makes whole blocks (the savegame generator);
// a save writes only what differs (SaveSavegame).
void EncodeCharData(const CharData& entry, std::span<uint8_t, CharacterBlockSize> block);

// Does `entry` hold the value of field `f` that `block` holds, decoded as a
// load decodes it? If not, `out` (when given) gets the field's new bytes:
// the value, over the file's own bits where the field has some.
bool SameValue(const BlockField& f, const CharData& entry, std::span<const uint8_t> block,
               std::array<uint8_t, NameFieldSize>* out = nullptr);

// The system's ANSI upper-casing: CharUpperBuffA on Windows, the
// Windows-1252 mapping elsewhere.
std::string AnsiUpperCase(std::string text);
