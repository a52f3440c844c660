// One character as the editor holds it, the roster of 36, and the two ways a
// character crosses the file: decoding a block, and writing its fields back.
#pragma once

#include "savegame/core/layout.h"
#include "savegame/core/stream.h"

#include <array>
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
extern std::array<CharData, CharacterCount> Characters;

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

inline constexpr int WrittenFieldCount = 159;

// Every field the editor writes, in the order a save hands them to the
// stream. Decoding walks the same table.
extern const std::array<BlockField, WrittenFieldCount> WrittenFields;

// Overwrites every field of `target` from one 7464-byte block.
void DecodeCharData(CharData& target, std::span<const uint8_t, CharacterBlockSize> block);

// Does the block at `position` still start with the name the last load found
// there? Reads the length of `originalName` plus one bytes.
enum class NameCheck { Pass, Mismatch, ReadFailed };
NameCheck CheckCharName(TStream& stream, const std::string& originalName, int64_t position);

// A run of owned bytes in the block: fields that touch one another. A
// block's 159 fields form 18 runs.
struct ByteRun {
    uint16_t offset;
    uint16_t length;
};
inline constexpr int OwnedRunCount = 18;
extern const std::array<ByteRun, OwnedRunCount> OwnedRuns;
inline constexpr int OwnedBytesPerBlock = 237;

// Writes every field of `entry` into its place in `block`; bytes outside the
// fields are left as they are.
void EncodeCharData(const CharData& entry, std::span<uint8_t, CharacterBlockSize> block);

// Writes the 18 owned runs of `entry` into the block at `position`, each with
// one seek and one write, in block order. Stops at the first failure.
bool WriteCharData(TStream& stream, const CharData& entry, int64_t position);

// The system's ANSI upper-casing: CharUpperBuffA on Windows, the
// Windows-1252 mapping elsewhere.
std::string AnsiUpperCase(std::string text);
