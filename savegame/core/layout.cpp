#include "savegame/core/layout.h"

#include <algorithm>

const char* ClassTitle(uint8_t code) {
    static constexpr std::array<const char*, 16> titles = {
        "Necromancer", "Lich",     "Cleric",        "Priest of Light", "Knight",   "Champion",
        "Troll",       "War Troll", "Minotaur",     "Minotaur Lord",   "Dark Elf", "Patriarch",
        "Vampire",     "Nosferatu", "Dragon",       "Great Wyrm",
    };
    return code < titles.size() ? titles[code] : "unknown";
}

std::array<uint8_t, 2> EncodeSkillWord(uint32_t level, bool expert, bool master, bool grandmaster) {
    const uint8_t low = static_cast<uint8_t>((level & 0x3Fu) | (master ? 0x80u : 0u) | (expert ? 0x40u : 0u));
    const uint8_t high = grandmaster ? 1 : 0;
    return {low, high};
}

std::string DecodeName(std::span<const uint8_t> block) {
    const auto nul = std::find(block.begin(), block.end(), uint8_t{0});
    return std::string(block.begin(), nul);
}

std::array<uint8_t, NameFieldSize> EncodeNameField(const std::string& name) {
    std::array<uint8_t, NameFieldSize> field{};
    const size_t n = std::min<size_t>(name.size(), MaxNameLength);
    std::copy_n(name.begin(), n, field.begin());
    return field;
}
