/*
 * Builds a synthetic savegame entirely from one SaveRandom sequence. It first picks the size if
 * none is given, fills the whole file with random filler, writes food and gold at their
 * size-dependent positions, then fills each character block through MakeCharacter. Every draw
 * happens in a fixed order, so adding, removing or reordering any draw changes all later bytes for
 * the same seed. Awkward mode adds values a loader must tolerate: a name of the longest length, a
 * name with no NUL in its field, class codes and byte fields out of range, stray skill bits, and
 * spell bytes other than 0 and 1.
 */
#include "tools/savegen/savegen.h"

#include "savegame/core/chardata.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

uint64_t SaveRandom::Next() {
    // One splitmix64 step: advance the state by a fixed odd increment, then mix the result with
    // shifts and multiplies; unsigned arithmetic wraps modulo 2^64.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {

// Little-endian, low byte first; bits above `width` bytes are dropped, so Put(p, 0x12345, 2)
// writes 0x45 0x23.
void Put(uint8_t* p, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string MakeName(SaveRandom& rng) {
    static constexpr std::array<const char*, 24> first = {
        "Ar", "Bel", "Cor", "Dra", "El", "Fen", "Gor", "Hal", "Is", "Jor", "Kel", "Lor",
        "Mor", "Nor", "Or", "Pel", "Quen", "Ril", "Sar", "Tor", "Ul", "Val", "Wyn", "Zar"};
    static constexpr std::array<const char*, 16> rest = {
        "ak", "and", "eth", "ia", "in", "is", "on", "or", "ra", "ric", "uin", "wen", "ya", "dor", "mir", "ros"};
    // A 2-4 letter start plus one or two 2-3 letter endings gives at most 10 characters, well
    // under the field limit.
    std::string name = first[rng.Below(first.size())];
    const uint32_t more = rng.Between(1, 2);
    for (uint32_t i = 0; i < more; ++i) name += rest[rng.Below(rest.size())];
    return name;
}

void MakeCharacter(uint8_t* block, SaveRandom& rng, int index, bool awkward) {
    std::string name = MakeName(rng);
    if (awkward && index == 3) name = "Aldebrand Thornwick of Zarnokia";  // the longest a field holds
    static_assert(sizeof("Aldebrand Thornwick of Zarnokia") - 1 == MaxNameLength);
    // The name is at most MaxNameLength long, which the static_assert ties to the long name above,
    // so the NUL written next stays within the name.
    std::memcpy(block, name.data(), name.size());
    block[name.size()] = 0;
    if (awkward && index == 5) {
        // No NUL in the name field: the name runs on into the block.
        for (int i = 0; i < NameFieldSize + 8; ++i) block[i] = static_cast<uint8_t>('A' + i % 26);
        block[NameFieldSize + 8] = 0;
    }

    block[ClassCodeOffset] = static_cast<uint8_t>(rng.Below(16));
    // A normal code is 0-15. Awkward mode puts 16-255 into about 10% of blocks and always 200 into
    // block 7; the Chance draw is skipped for block 7, which shifts later draws.
    if (awkward && (index == 7 || rng.Chance(10))) block[ClassCodeOffset] = static_cast<uint8_t>(rng.Between(16, 255));
    if (awkward && index == 7) block[ClassCodeOffset] = 200;

    // Seven 2-byte stats at 684, 688, ..., 708, each slot 4 bytes apart; the upper two bytes of
    // each slot keep their filler.
    for (int stat = 0; stat < 7; ++stat) Put(block + 684 + 4 * stat, rng.Between(5, 250), 2);
    Put(block + 718, rng.Between(18, 80), 2);
    Put(block + 7000, rng.Between(1100, 1180), 2);
    Put(block + 6988, rng.Between(0, 120), 4);
    // Both byte fields are drawn below 28; awkward mode moves both to 28-255 for block 9 and about
    // 10% of the others.
    block[683] = static_cast<uint8_t>(rng.Below(28));
    block[6972] = static_cast<uint8_t>(rng.Below(28));
    if (awkward && (index == 9 || rng.Chance(10))) {
        block[683] = static_cast<uint8_t>(rng.Between(28, 255));
        block[6972] = static_cast<uint8_t>(rng.Between(28, 255));
    }

    for (int skill = 0; skill < SkillCount; ++skill) {
        uint8_t* p = block + SkillWordOffset(skill);
        uint32_t word = 0;
        // About 40% of skills get level 1-20 plus at most one rank bit (0x40, 0x80 or 0x100); the
        // rest are all zero.
        if (rng.Chance(40)) {
            word = rng.Between(1, 20);
            switch (rng.Below(4)) {
                case 1: word |= 0x40; break;
                case 2: word |= 0x80; break;
                case 3: word |= 0x100; break;
                default: break;
            }
        }
        // Example: word 0x0005 with draws 3 and 5 becomes 0x0005 | 0x0600 | 0x0140 = 0x0745, so
        // bits 6 and 8 are set together and high bits 9-10 are set too.
        if (awkward && rng.Chance(30)) {
            word |= static_cast<uint32_t>(rng.Below(0x80)) << 9;  // bits the editor does not own
            word |= (rng.Below(8)) << 6;                          // several ranks at once
        }
        Put(p, word, 2);
    }

    // Each call makes fresh draws in a fixed order. In awkward mode about 15% of bytes become 7 or
    // 255, which still count as known.
    auto spellByte = [&]() -> uint8_t {
        if (awkward && rng.Chance(15)) return rng.Chance(50) ? 7 : 255;
        return rng.Chance(35) ? 1 : 0;
    };
    for (int k = 0; k < SchoolCount; ++k)
        for (int j = 0; j < SchoolSpellCount; ++j) block[SpellGridOffset + SpellGroupStride * k + j] = spellByte();
    // The three minor groups are filled interleaved by index, and that order is part of what the
    // seed reproduces.
    for (int j = 0; j < MinorSpellCount; ++j) {
        block[DarkElfSpellOffset + j] = spellByte();
        block[VampireSpellOffset + j] = spellByte();
        block[DragonSpellOffset + j] = spellByte();
    }
}

}  // namespace

std::vector<uint8_t> MakeSavegame(const SavegameOptions& options) {
    SaveRandom rng(options.seed);
    int64_t size = options.size;
    // With no size given, the size is MinimumSaveSize plus 0-399999 from the generator's first
    // draw, so the seed decides it.
    if (size == 0) size = MinimumSaveSize + rng.Below(400000);
    if (size < MinimumSaveSize) throw std::invalid_argument("a savegame holds at least 597768 bytes");

    std::vector<uint8_t> file(static_cast<size_t>(size));
    // Filler goes in 8 bytes per draw; the last chunk is cut to the bytes left, so a size that is
    // not a multiple of 8 still spends a whole draw on it.
    for (size_t i = 0; i < file.size(); i += 8) {
        const uint64_t r = rng.Next();
        std::memcpy(file.data() + i, &r, std::min<size_t>(8, file.size() - i));
    }
    Put(file.data() + FoodPosition(size), rng.Between(0, 400), 4);
    Put(file.data() + GoldPosition(size), rng.Between(0, 2000000), 4);
    for (int i = 0; i < CharacterCount; ++i)
        MakeCharacter(file.data() + BlockPosition(size, i), rng, i, options.awkward);
    return file;
}
