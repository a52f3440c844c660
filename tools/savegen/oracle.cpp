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

std::vector<uint8_t> NormalisedSave(const std::vector<uint8_t>& original) {
    // Written from the layout's rules, apart from the editor's own encoder.
    std::vector<uint8_t> out = original;
    const auto size = static_cast<int64_t>(original.size());
    for (int i = 0; i < CharacterCount; ++i) {
        uint8_t* block = out.data() + BlockPosition(size, i);
        // Name: the bytes up to the first NUL, at most 31, then zeros.
        const size_t length = static_cast<size_t>(std::find(block, block + CharacterBlockSize, 0) - block);
        for (size_t b = std::min<size_t>(length, 31); b < 32; ++b) block[b] = 0;
        for (int s = 0; s < SkillCount; ++s) {
            uint8_t* w = block + 720 + 2 * SkillSlot[static_cast<size_t>(s)];
            const bool gm = w[1] & 1;
            const bool master = !gm && (w[0] & 0x80);
            const bool expert = !gm && !master && (w[0] & 0x40);
            w[0] = static_cast<uint8_t>((w[0] & 0x3F) | (master ? 0x80 : 0) | (expert ? 0x40 : 0));
            w[1] = gm ? 1 : 0;
        }
        for (int b = 862; b < 862 + 99; ++b) block[b] = block[b] ? 1 : 0;
        for (int base : {961, 972, 983})
            for (int j = 0; j < 4; ++j) block[base + j] = block[base + j] ? 1 : 0;
    }
    return out;
}

