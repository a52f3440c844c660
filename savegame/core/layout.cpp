/*
 * Looks up class titles and decodes and encodes the fixed-size name field.
 */
#include "savegame/core/layout.h"

#include <algorithm>

const char* ClassTitle(uint8_t code) {
    static constexpr std::array<const char*, 16> titles = {
        "Necromancer", "Lich",     "Cleric",        "Priest of Light", "Knight",   "Champion",
        "Troll",       "War Troll", "Minotaur",     "Minotaur Lord",   "Dark Elf", "Patriarch",
        "Vampire",     "Nosferatu", "Dragon",       "Great Wyrm",
    };
    // Codes 16 and above give "unknown".
    return code < titles.size() ? titles[code] : "unknown";
}

std::string DecodeName(std::span<const uint8_t> block) {
    const auto nul = std::find(block.begin(), block.end(), uint8_t{0});
    // With no NUL the whole block is the name.
    return std::string(block.begin(), nul);
}

std::array<uint8_t, NameFieldSize> EncodeNameField(const std::string& name) {
    std::array<uint8_t, NameFieldSize> field{};
    // At most 31 bytes are copied, so byte 31 of the zero-filled field always stays NUL; a longer
    // name is cut without notice.
    const size_t n = std::min<size_t>(name.size(), MaxNameLength);
    std::copy_n(name.begin(), n, field.begin());
    return field;
}
