/*
 * Works out apart from the editor's encoder what a save may touch and what it must leave.
 * OwnedBytes marks the WrittenFields bytes of each character block plus the 4 bytes of gold and of
 * food. Each Expect function takes the file as it was before the save and edits it in place into
 * the expected result. When the decoded value already equals the edited one, it leaves the bytes
 * alone.
 */
#include "tools/savegen/oracle.h"

#include "savegame/core/chardata.h"

#include <algorithm>

std::vector<bool> OwnedBytes(int64_t size) {
    std::vector<bool> owned(static_cast<size_t>(size), false);
    for (int i = 0; i < CharacterCount; ++i)
        for (const BlockField& f : WrittenFields)
            for (int b = 0; b < f.width; ++b) owned[static_cast<size_t>(BlockPosition(size, i) + f.offset + b)] = true;
    for (int b = 0; b < 4; ++b) {
        owned[static_cast<size_t>(GoldPosition(size) + b)] = true;
        owned[static_cast<size_t>(FoodPosition(size) + b)] = true;
    }
    return owned;
}

void ExpectName(std::vector<uint8_t>& file, int64_t block, const std::string& name) {
    uint8_t* p = file.data() + block;
    const size_t end = static_cast<size_t>(CharacterBlockSize);
    // The NUL is searched for across the whole block, so a name that runs past 32 bytes unchanged
    // still matches. Otherwise the 32-byte field is rewritten with at most 31 characters, so byte
    // 31 is always 0.
    const size_t length = static_cast<size_t>(std::find(p, p + end, 0) - p);
    if (std::string(reinterpret_cast<const char*>(p), length) == name) return;
    for (size_t b = 0; b < 32; ++b) p[b] = b < name.size() && b < 31 ? static_cast<uint8_t>(name[b]) : 0;
}

void ExpectNumber(std::vector<uint8_t>& file, int64_t at, int width, uint32_t value) {
    for (int b = 0; b < width; ++b) file[static_cast<size_t>(at + b)] = static_cast<uint8_t>(value >> (8 * b));
}

void ExpectSkill(std::vector<uint8_t>& file, int64_t at, uint32_t level, int rank) {
    uint8_t* w = file.data() + at;
    // Example: w[0]=0xC5, w[1]=0x00 reads as level 5, rank 2, because bit 7 is tested before bit
    // 6. A rewrite clears the other rank bits and keeps bits 1-7 of w[1].
    const int fileRank = (w[1] & 1) ? 3 : (w[0] & 0x80) ? 2 : (w[0] & 0x40) ? 1 : 0;
    if ((w[0] & 0x3F) == (level & 0x3F) && fileRank == rank) return;
    w[0] = static_cast<uint8_t>((level & 0x3F) | (rank == 1 ? 0x40 : 0) | (rank == 2 ? 0x80 : 0));
    w[1] = static_cast<uint8_t>((w[1] & 0xFE) | (rank == 3 ? 1 : 0));
}

void ExpectSpell(std::vector<uint8_t>& file, int64_t at, bool known) {
    uint8_t& b = file[static_cast<size_t>(at)];
    if ((b != 0) != known) b = known ? 1 : 0;
}

