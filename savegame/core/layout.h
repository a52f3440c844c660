// Where the editor finds things in a savegame. Everything is located by a
// fixed distance from the end of the file; nothing is searched for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

inline constexpr const char* SaveFileName = "editme.dod";

inline constexpr int32_t RosterAnchor = 596908;
inline constexpr int32_t GoldAnchor = 597756;
inline constexpr int32_t FoodAnchor = 597768;
inline constexpr int32_t CharacterBlockSize = 7464;

inline constexpr int CharacterCount = 36;
inline constexpr int SkillCount = 35;
inline constexpr int SchoolCount = 9;        // Fire .. Dark, 11 spells each
inline constexpr int SchoolSpellCount = 11;
inline constexpr int MinorSpellCount = 4;    // Dark Elf, Vampire, Dragon

// The smallest file in which every position lies inside the file.
inline constexpr int64_t MinimumSaveSize = FoodAnchor;
// Sizes are counted in a signed 32-bit number by the game's own tools, so a
// file of 2 GiB or more cannot be one of its savegames.
inline constexpr int64_t MaximumSaveSize = INT64_C(0x7FFFFFFF);

// Positions for a file of `fileSize` bytes. Computed in 64 bits so that a
// file too short for the layout gives a negative position, never a wrap.
constexpr int64_t BlockPosition(int64_t fileSize, int index) {
    return fileSize - RosterAnchor + int64_t{index} * CharacterBlockSize;
}
constexpr int64_t GoldPosition(int64_t fileSize) { return fileSize - GoldAnchor; }
constexpr int64_t FoodPosition(int64_t fileSize) { return fileSize - FoodAnchor; }

// Editor skill index (position in the skill list) to the slot in the block.
inline constexpr std::array<uint8_t, SkillCount> SkillSlot = {
    0,  1,  2,  3,  4,  5,  6,                                   // Staff .. Mace
    8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,  // Shield .. Dragon Magic
    23, 24, 25, 26, 27, 28, 29, 30, 31,                          // .. Disarm Traps
    34, 35,                                                      // ID Monster, Armsmaster
    37, 38,                                                      // Alchemy, Learning
};
inline constexpr int SkillAreaOffset = 720;
constexpr int SkillWordOffset(int skill) { return SkillAreaOffset + 2 * SkillSlot[skill]; }

// Spell groups as the file orders them. The pages put Vampire before Dark
// Elf; only the file order lives here.
inline constexpr int SpellGridOffset = 862;
inline constexpr int SpellGroupStride = 11;
inline constexpr int DarkElfSpellOffset = SpellGridOffset + 9 * SpellGroupStride;   // 961
inline constexpr int VampireSpellOffset = SpellGridOffset + 10 * SpellGroupStride;  // 972
inline constexpr int DragonSpellOffset = SpellGridOffset + 11 * SpellGroupStride;   // 983

inline constexpr int NameFieldSize = 32;
inline constexpr int MaxNameLength = NameFieldSize - 1;
inline constexpr int ClassCodeOffset = 682;

// "Necromancer" .. "Great Wyrm" for 0..15, "unknown" above.
const char* ClassTitle(uint8_t code);

// The skill word: level in bits 0-5, Expert bit 6, Master bit 7,
// Grandmaster bit 8, bits 9-15 not ours.
struct SkillState {
    uint32_t level = 0;
    bool normal = false;
    bool expert = false;
    bool master = false;
    bool grandmaster = false;
};
constexpr SkillState DecodeSkillWord(uint8_t low, uint8_t high) {
    // Only one rank survives, by precedence: Grandmaster, Master, Expert, Normal.
    SkillState s;
    s.level = low & 0x3Fu;
    s.grandmaster = (high & 1u) != 0;
    s.master = (low & 0x80u) != 0 && !s.grandmaster;
    s.expert = (low & 0x40u) != 0 && !s.grandmaster && !s.master;
    s.normal = !s.grandmaster && !s.master && !s.expert;
    return s;
}
// Each set flag is encoded for itself; only the level's low six bits fit.
constexpr std::array<uint8_t, 2> EncodeSkillWord(uint32_t level, bool expert, bool master, bool grandmaster) {
    const auto low = static_cast<uint8_t>((level & 0x3Fu) | (master ? 0x80u : 0u) | (expert ? 0x40u : 0u));
    return {low, static_cast<uint8_t>(grandmaster ? 1 : 0)};
}

// Every number in the file is little-endian, 1 to 4 bytes wide: one codec
// for the block's numbers and for the party's gold and food.
constexpr uint32_t DecodeLittleEndian(const uint8_t* p, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
// Only the low bytes that the field holds are written.
constexpr void EncodeLittleEndian(uint32_t value, uint8_t* p, int width) {
    for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr bool DecodeSpellByte(uint8_t b) { return b != 0; }
constexpr uint8_t EncodeSpellByte(bool known) { return known ? 1 : 0; }

// The name is the run of bytes up to the first NUL. It may run past the
// 32-byte field; it never runs past the end of `block`.
std::string DecodeName(std::span<const uint8_t> block);
// The first 31 characters at most, NUL bytes up to byte 31.
std::array<uint8_t, NameFieldSize> EncodeNameField(const std::string& name);
