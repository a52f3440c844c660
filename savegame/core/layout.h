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

// The spell rows in the window's order, with the names people and the
// command line's JSON give them.
struct RowName {
    const char* label;
    const char* key;
};
inline constexpr int SpellRowCount = SchoolCount + 3;
inline constexpr int VampireRow = SchoolCount, DarkElfRow = SchoolCount + 1, DragonRow = SchoolCount + 2;
inline constexpr std::array<RowName, SpellRowCount> SpellRowNames = {{
    {"Fire", "fire"},
    {"Air", "air"},
    {"Water", "water"},
    {"Earth", "earth"},
    {"Spirit", "spirit"},
    {"Mind", "mind"},
    {"Body", "body"},
    {"Light", "light"},
    {"Dark", "dark"},
    {"Vampire", "vampire"},
    {"Dark Elf", "dark_elf"},
    {"Dragon", "dragon"},
}};
constexpr int SpellRowLength(int row) { return row < SchoolCount ? SchoolSpellCount : MinorSpellCount; }

inline constexpr int NameFieldSize = 32;
inline constexpr int MaxNameLength = NameFieldSize - 1;
inline constexpr int ClassCodeOffset = 682;

// "Necromancer" .. "Great Wyrm" for 0..15, "unknown" above.
const char* ClassTitle(uint8_t code);

// The skill word: level in bits 0-5, Expert bit 6, Master bit 7,
// Grandmaster bit 8. Bits 9-15 are the game's: the editor neither reads them
// nor changes them.
inline constexpr uint16_t SkillLevelBits = 0x003F;
inline constexpr uint16_t SkillExpertBit = 0x0040;
inline constexpr uint16_t SkillMasterBit = 0x0080;
inline constexpr uint16_t SkillGrandmasterBit = 0x0100;
inline constexpr uint16_t SkillRankBits = SkillExpertBit | SkillMasterBit | SkillGrandmasterBit;
inline constexpr uint16_t SkillForeignBits = static_cast<uint16_t>(~(SkillLevelBits | SkillRankBits));

// A skill has one rank; in the order of the rank list on the skills page.
enum class SkillRank : uint8_t { Normal, Expert, Master, Grandmaster };
inline constexpr std::array<const char*, 4> RankNames = {"Normal", "Expert", "Master", "Grandmaster"};
constexpr const char* RankName(SkillRank rank) { return RankNames[static_cast<size_t>(rank)]; }

// The skills as the skill list names them, in its order.
inline constexpr std::array<const char*, SkillCount> SkillNames = {
    "Staff",        "Sword",         "Dagger",         "Axe",           "Spear",        "Bow",
    "Mace",         "Shield",        "Leather",        "Chain",         "Plate",        "Fire Magic",
    "Air Magic",    "Water Magic",   "Earth Magic",    "Spirit Magic",  "Mind Magic",   "Body Magic",
    "Light Magic",  "Dark Magic",    "Dark Elf Magic", "Vampire Magic", "Dragon Magic", "ID Item",
    "Merchant",     "Repair",        "Body Building",  "Meditation",    "Perception",   "Regeneration",
    "Disarm Traps", "ID Monster",    "Armsmaster",     "Alchemy",       "Learning",
};

struct SkillState {
    uint32_t level = 0;
    bool normal = false;
    bool expert = false;
    bool master = false;
    bool grandmaster = false;
    constexpr SkillRank Rank() const {
        return grandmaster ? SkillRank::Grandmaster : master ? SkillRank::Master : expert ? SkillRank::Expert
                                                                                         : SkillRank::Normal;
    }
};
constexpr uint16_t SkillWord(uint8_t low, uint8_t high) { return static_cast<uint16_t>(low | (high << 8)); }
constexpr SkillState DecodeSkillWord(uint8_t low, uint8_t high) {
    // Only one rank survives, by precedence: Grandmaster, Master, Expert, Normal.
    const uint16_t word = SkillWord(low, high);
    SkillState s;
    s.level = word & SkillLevelBits;
    s.grandmaster = (word & SkillGrandmasterBit) != 0;
    s.master = (word & SkillMasterBit) != 0 && !s.grandmaster;
    s.expert = (word & SkillExpertBit) != 0 && !s.grandmaster && !s.master;
    s.normal = !s.grandmaster && !s.master && !s.expert;
    return s;
}
// Each set flag is encoded for itself; only the level's low six bits fit.
constexpr std::array<uint8_t, 2> EncodeSkillWord(uint32_t level, bool expert, bool master, bool grandmaster) {
    const auto word = static_cast<uint16_t>((level & SkillLevelBits) | (expert ? SkillExpertBit : 0) |
                                            (master ? SkillMasterBit : 0) | (grandmaster ? SkillGrandmasterBit : 0));
    return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
}
// A changed skill as a save writes it over the word the file holds: the new
// level and the one new rank, and the file's own bits 9-15 as they were.
constexpr uint16_t ReplaceSkill(uint16_t fileWord, uint32_t level, SkillRank rank) {
    constexpr uint16_t rankBit[] = {0, SkillExpertBit, SkillMasterBit, SkillGrandmasterBit};
    return static_cast<uint16_t>((fileWord & SkillForeignBits) | (level & SkillLevelBits) |
                                 rankBit[static_cast<size_t>(rank)]);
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
