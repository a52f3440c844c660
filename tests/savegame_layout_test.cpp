/*
 * Tests pin the savegame layout: where food, gold and the character blocks lie relative to the
 * file's size, which of 39 skill slots are used, class titles, the bit layout of a skill word and
 * of a spell byte, the name field, and the order of the 159 written fields. The SameValue tests
 * build a block, decode it into CharData, apply an edit, and check whether the field still
 * compares equal and which bytes would be written. RecordingStream stands in for TStream so that
 * CheckCharName can read a stored name at an offset and compare it with Windows-1252 case ignored.
 */
#include "tests/testing.h"

#include "savegame/core/chardata.h"
#include "savegame/core/layout.h"

#include <cstring>
#include <set>
#include <stdexcept>

namespace {

// Positions are derived from the file size. With 597768 bytes, food is at 0, gold at 12 and block
// 0 at 860, and each later block starts 7464 bytes further on, so block 35 starts at 860 + 261240
// = 262100.
TEST(SavegameLayout, PositionsOfTheSmallestFile) {
    EXPECT_EQ(FoodPosition(597768), 0);
    EXPECT_EQ(GoldPosition(597768), 12);
    EXPECT_EQ(BlockPosition(597768, 0), 860);
    EXPECT_EQ(BlockPosition(597768, 35), 860 + 35 * 7464);
    // A file too short for the layout gives positions before its start,
    // never a wrapped-around one.
    EXPECT_LT(FoodPosition(100), 0);
}

// Each skill maps to one of 39 slots. Counting hits per slot shows that slots 7, 32, 33 and 36 get
// none and every other slot gets exactly one.
TEST(SavegameLayout, SkillSlotsSkipTheFourUnusedSlots) {
    std::vector<int> used(39, 0);
    for (int i = 0; i < SkillCount; ++i) ++used[SkillSlot[static_cast<size_t>(i)]];
    for (int slot = 0; slot < 39; ++slot)
        EXPECT_EQ(used[static_cast<size_t>(slot)], (slot == 7 || slot == 32 || slot == 33 || slot == 36) ? 0 : 1)
            << "slot " << slot;
    // Word offsets are 720 plus two bytes per slot. Skill 31 lands on slot 34 because slots 7, 32
    // and 33 are skipped, giving 720 + 68 = 788.
    EXPECT_EQ(SkillWordOffset(7), 736);   // Shield
    EXPECT_EQ(SkillWordOffset(31), 788);  // ID Monster
    EXPECT_EQ(SkillWordOffset(34), 796);  // Learning
}

// Codes 0 to 15 have titles; any code from 16 up reads "unknown".
TEST(SavegameLayout, ClassTitles) {
    EXPECT_STREQ(ClassTitle(0), "Necromancer");
    EXPECT_STREQ(ClassTitle(3), "Priest of Light");
    EXPECT_STREQ(ClassTitle(15), "Great Wyrm");
    for (int code : {16, 200, 255}) EXPECT_STREQ(ClassTitle(static_cast<uint8_t>(code)), "unknown") << code;
}

// One stored skill word (low, high), the level and rank flags it should decode to, and the two
// bytes an encode of that decoded state gives back.
struct SkillWordCase {
    uint8_t low, high;
    uint32_t level;
    bool normal, expert, master, grandmaster;
    uint8_t writtenLow, writtenHigh;  // what the save writes back
};

// From these cases: bits 0-5 hold the level, bit 6 Expert, bit 7 Master and bit 8 Grandmaster. A
// word with none of these set reads as Normal, the highest set rank wins, and bits 9-15 are
// dropped on encode.
TEST(SkillWord, DecodesByPrecedenceAndEncodesOnlyWhatItKeeps) {
    const SkillWordCase cases[] = {
        {0xC5, 0x01, 5, false, false, false, true, 0x05, 0x01},   // Grandmaster overrides Master and Expert
        {0xFF, 0x00, 63, false, false, true, false, 0xBF, 0x00},  // Master overrides Expert
        {0x00, 0xFE, 0, true, false, false, false, 0x00, 0x00},   // bits 9-15 are not ours: cleared
        {0x4A, 0x00, 10, false, true, false, false, 0x4A, 0x00},
        {0x00, 0x01, 0, false, false, false, true, 0x00, 0x01},   // level 0 keeps its rank
        {0x3F, 0x80, 63, true, false, false, false, 0x3F, 0x00},
    };
    for (const auto& c : cases) {
        // Labels any failure with the word in hex, high byte first.
        SCOPED_TRACE(testing::Message() << std::hex << "word " << int(c.high) << ":" << int(c.low));
        const SkillState s = DecodeSkillWord(c.low, c.high);
        EXPECT_EQ(s.level, c.level);
        EXPECT_EQ(s.normal, c.normal);
        EXPECT_EQ(s.expert, c.expert);
        EXPECT_EQ(s.master, c.master);
        EXPECT_EQ(s.grandmaster, c.grandmaster);
        // Re-encoding from the decoded state sets only the winning rank bit. For example 0xFF
        // decodes to level 63 with Master, and is written back as 0x80 | 0x3F = 0xBF.
        const auto w = EncodeSkillWord(s.level, s.expert, s.master, s.grandmaster);
        EXPECT_EQ(w[0], c.writtenLow);
        EXPECT_EQ(w[1], c.writtenHigh);
    }
    // The encoder applies no precedence and keeps only six bits of the level.
    EXPECT_EQ(EncodeSkillWord(99, true, true, true), (std::array<uint8_t, 2>{0xE3, 0x01}));
}

// Any non-zero byte decodes as known, so 7 and 255 are both written back as 1.
TEST(SpellByte, AnyNonZeroIsKnownAndIsWrittenAsOne) {
    for (int b : {1, 7, 255}) {
        EXPECT_TRUE(DecodeSpellByte(static_cast<uint8_t>(b)));
        EXPECT_EQ(EncodeSpellByte(DecodeSpellByte(static_cast<uint8_t>(b))), 1);
    }
    EXPECT_FALSE(DecodeSpellByte(0));
    EXPECT_EQ(EncodeSpellByte(false), 0);
}

// Filling with 0x5A leaves the bytes after the copied text non-zero, so a name without its own NUL
// runs on into them.
std::array<uint8_t, CharacterBlockSize> BlockWithName(const std::string& bytes) {
    std::array<uint8_t, CharacterBlockSize> block{};
    block.fill(0x5A);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    return block;
}

// Decoding ends at the first NUL anywhere in the block, not at the 32-byte field's end. So 40 'r's
// followed by a NUL come back whole.
TEST(NameField, DecodesTheRunUpToTheFirstNul) {
    EXPECT_EQ(DecodeName(BlockWithName(std::string("Sheila\0", 7))), "Sheila");
    EXPECT_EQ(DecodeName(BlockWithName(std::string("\0abc", 4))), "");
    const std::string thirtyOne(31, 'q');
    EXPECT_EQ(DecodeName(BlockWithName(thirtyOne + '\0')), thirtyOne);
    // No NUL in the field: the name runs on into the block.
    EXPECT_EQ(DecodeName(BlockWithName(std::string(40, 'r') + '\0')), std::string(40, 'r'));
}

// A block with no NUL at all gives a name as long as the whole block. OriginalName is set to the
// same text.
TEST(NameField, WithoutAnyNulTheNameStopsAtTheEndOfTheBlock) {
    std::array<uint8_t, CharacterBlockSize> block;
    block.fill('z');
    CharData c;
    DecodeCharData(c, block);
    EXPECT_EQ(c.Name.size(), static_cast<size_t>(CharacterBlockSize));
    EXPECT_EQ(c.OriginalName, c.Name);
}

// The field holds at most 31 characters with the remaining bytes zero, so its byte 31 is always a
// NUL even when 40 characters are given.
TEST(NameField, EncodesAtMostThirtyOneCharactersAndZeroFill) {
    auto field = EncodeNameField("Bob");
    EXPECT_EQ(std::string(field.begin(), field.begin() + 3), "Bob");
    EXPECT_TRUE(std::all_of(field.begin() + 3, field.end(), [](uint8_t b) { return b == 0; }));
    field = EncodeNameField(std::string(40, 'x'));
    EXPECT_EQ(std::string(field.begin(), field.begin() + 31), std::string(31, 'x'));
    EXPECT_EQ(field[31], 0);
}

// The head lists 14 writes in order; speed at 700 comes after accuracy at 704. The head ends with
// the first skill at 720, and the 35 skills end at index 47. Next come 9 schools × 11 spells at 11
// bytes per school (indices 48 to 146), then 3 races × 4 spells (indices 147 to 158), which totals
// 159.
TEST(FieldTable, WritesOneFiftyNineFieldsInTheSaveOrder) {
    ASSERT_EQ(WrittenFields.size(), 159u);
    const uint16_t head[] = {0, 684, 688, 692, 696, 704, 700, 708, 7000, 718, 6988, 683, 6972, 720};
    for (size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(WrittenFields[i].offset, head[i]) << "write " << i + 1;
    EXPECT_EQ(WrittenFields[47].offset, 796);  // the last skill, Learning
    // Spell by spell across the nine schools: Fire 1, Air 1, ... Dark 1, Fire 2.
    EXPECT_EQ(WrittenFields[48].offset, 862);
    EXPECT_EQ(WrittenFields[49].offset, 873);
    EXPECT_EQ(WrittenFields[56].offset, 950);
    EXPECT_EQ(WrittenFields[57].offset, 863);
    // Then Dark Elf, Vampire, Dragon spell by spell.
    EXPECT_EQ(WrittenFields[147].offset, 961);
    EXPECT_EQ(WrittenFields[148].offset, 972);
    EXPECT_EQ(WrittenFields[149].offset, 983);
    EXPECT_EQ(WrittenFields[158].offset, 986);
}

// A stream that records what it is handed.
class RecordingStream final : public TStream {
public:
    // Starts with every byte set to 0xEE, so bytes that were never written can be told apart.
    explicit RecordingStream(int64_t size) : bytes(static_cast<size_t>(size), 0xEE) {}
    int64_t Size() const override { return static_cast<int64_t>(bytes.size()); }
    // A seek outside 0..Size() fails without moving. A successful seek is logged.
    bool Seek(int64_t p) override {
        if (p < 0 || p > Size()) return false;
        pos = p;
        calls.push_back("seek " + std::to_string(p));
        return true;
    }
    int64_t Position() const override { return pos; }
    // Reads are bounds-checked and not logged.
    bool Read(void* buffer, size_t n) override {
        if (pos + static_cast<int64_t>(n) > Size()) return false;
        std::memcpy(buffer, bytes.data() + pos, n);
        pos += static_cast<int64_t>(n);
        return true;
    }
    bool Write(const void* buffer, size_t n) override {
        // writes is counted only while failWriteAt is set, because of the short-circuit. The write
        // with that 0-based index fails and leaves the bytes and the log untouched.
        if (failWriteAt >= 0 && writes++ == failWriteAt) return false;
        std::memcpy(bytes.data() + pos, buffer, n);
        calls.push_back("write " + std::to_string(n));
        pos += static_cast<int64_t>(n);
        return true;
    }
    bool Flush() override { return true; }

    // The stream's contents, which the tests fill and inspect directly.
    std::vector<uint8_t> bytes;
    // Seeks and writes in call order, as "seek N" and "write N".
    std::vector<std::string> calls;
    int64_t pos = 0;
    int failWriteAt = -1;
    int writes = 0;
};

namespace {

// Linear search by offset. An offset missing from the table throws, so a bad case fails loudly.
const BlockField& FieldAt(uint16_t offset) {
    for (const BlockField& f : WrittenFields)
        if (f.offset == offset) return f;
    throw std::logic_error("no field there");
}

}  // namespace

// Each case places its bytes at the field's offset in a zeroed block, decodes the block, applies
// the edit, and asks SameValue. When the value differs, the first width bytes of the out buffer
// hold what would be written. Might 70000 counts as the same as 0x1170, because 70000 − 65536 =
// 4464 = 0x1170 at two bytes. Bow's 0xE3 0xFF decodes as Grandmaster, so setting Master writes
// 0xA3 and keeps 0xFE.
TEST(SameValue, ComparesAsALoadDecodesAndWritesOnlyWhatTheEditorReads) {
    struct Case {
        const char* what;
        uint16_t offset;
        std::vector<uint8_t> file;  // the field's bytes in the file (a name: the block's start)
        void (*edit)(CharData&);
        bool same;
        std::vector<uint8_t> written;  // the field's new bytes, when not the same
    };
    const Case cases[] = {
        {"a name with a tail after its NUL", 0, {'A', 'n', 0, 'x', 'y'}, [](CharData& c) { c.Name = "An"; }, true, {}},
        {"a name of bytes 1-255", 0, {0x01, 0xFF, 0x80, 0}, [](CharData& c) { c.Name = "\x01\xFF\x80"; }, true, {}},
        {"a renamed character, zeros to 32", 0, {'A', 'n', 0, 'x'}, [](CharData& c) { c.Name = "Bo"; }, false,
         [] { std::vector<uint8_t> v(32, 0); v[0] = 'B'; v[1] = 'o'; return v; }()},
        {"a number at its width", 684, {0x70, 0x11}, [](CharData& c) { c.Might = 70000; }, true, {}},
        {"a changed number", 684, {0x70, 0x11}, [](CharData& c) { c.Might = 41; }, false, {41, 0}},
        {"four bytes", 6988, {1, 2, 3, 4}, [](CharData& c) { c.SkillPoints = 0x04030201; }, true, {}},
        {"a one-byte figure above 27", 683, {200}, [](CharData& c) { c.Portrait = 200; }, true, {}},
        // Bow is slot 5: 720 + 10. Word 0xFE63: level 35, Expert, bits 9-15 set.
        {"a typed 99 against 35, same rank", 730, {0x63, 0xFE},
         [](CharData& c) { c.SkillLevel[5] = 99; SetRank(c, 5, SkillRank::Expert); }, true, {}},
        {"a new level keeps bits 9-15", 730, {0x63, 0xFE},
         [](CharData& c) { c.SkillLevel[5] = 10; SetRank(c, 5, SkillRank::Expert); }, false, {0x4A, 0xFE}},
        {"a new rank replaces every rank bit", 730, {0xE3, 0xFF},
         [](CharData& c) { c.SkillLevel[5] = 35; SetRank(c, 5, SkillRank::Master); }, false, {0xA3, 0xFE}},
        {"both rank bits read as the higher one", 730, {0xE3, 0x00},
         [](CharData& c) { c.SkillLevel[5] = 35; SetRank(c, 5, SkillRank::Master); }, true, {}},
        {"a spell byte 7 is known", 862, {7}, [](CharData& c) { c.SchoolSpells[0][0] = true; }, true, {}},
        {"a forgotten spell 255", 862, {255}, [](CharData& c) { c.SchoolSpells[0][0] = false; }, false, {0}},
        {"a learnt Dragon spell", 986, {0}, [](CharData& c) { c.DragonSpells[3] = true; }, false, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<uint8_t, CharacterBlockSize> block{};
        std::copy(c.file.begin(), c.file.end(), block.begin() + c.offset);
        CharData entry;
        DecodeCharData(entry, block);
        c.edit(entry);
        // Sized to the name field, the widest field, so any field's new bytes fit.
        std::array<uint8_t, NameFieldSize> bytes{};
        const BlockField& f = FieldAt(c.offset);
        EXPECT_EQ(SameValue(f, entry, block, &bytes), c.same);
        if (!c.same) {
            // Only the field's own width is compared; the rest of the buffer is not looked at.
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + f.width), c.written);
        }
    }
}

// Every block of a generated savegame, with both plausible and awkward values, must compare equal
// on every written field right after decoding. A decode loses nothing that SameValue looks at.
TEST(SameValue, ADecodedBlockHoldsEveryValueOfTheBlock) {
    for (bool awkward : {false, true}) {
        SCOPED_TRACE(awkward ? "awkward" : "plausible");
        const std::vector<uint8_t> file = MakeSavegame({11, 0, awkward});
        const auto size = static_cast<int64_t>(file.size());
        for (int i = 0; i < CharacterCount; ++i) {
            // Each block's start comes from the file's size, as the layout test above shows.
            const std::span<const uint8_t, CharacterBlockSize> block(file.data() + BlockPosition(size, i),
                                                                     CharacterBlockSize);
            CharData c;
            DecodeCharData(c, block);
            for (const BlockField& f : WrittenFields)
                EXPECT_TRUE(SameValue(f, c, block)) << "character " << i << ", " << ValueLabel(f);
        }
    }
}

// Labels must be unique across the written fields and the party fields together, and keys unique
// across the number fields. A duplicate fails at its insert.
TEST(ValueTable, EveryValueHasOneLabelAndOneKey) {
    std::set<std::string> labels, keys;
    for (const BlockField& f : WrittenFields) EXPECT_TRUE(labels.insert(ValueLabel(f)).second) << ValueLabel(f);
    for (const PartyField& f : PartyFields) EXPECT_TRUE(labels.insert(f.name.label).second) << f.name.label;
    for (const NumberField& f : NumberFields) EXPECT_TRUE(keys.insert(f.name.key).second) << f.name.key;
    EXPECT_EQ(labels.size(), WrittenFields.size() + PartyFields.size());
    EXPECT_EQ(ValueLabel(FieldAt(730)), "Skill Bow");
    EXPECT_EQ(ValueLabel(FieldAt(7000)), "Birth year");
    EXPECT_EQ(ValueLabel(FieldAt(864)), "Fire spell 3");
    EXPECT_EQ(ValueLabel(FieldAt(973)), "Vampire spell 2");
}

// Multi-byte numbers are little-endian: 0x34 0x12 reads 0x1234, and 0x70 0x04 reads 0x0470 = 1136.
// Class byte 200 is above 15, so the title is "unknown". The preset Might of 999 shows that
// decoding overwrites earlier values.
TEST(DecodeCharData, ReadsEveryFieldFromItsPlace) {
    std::array<uint8_t, CharacterBlockSize> block{};
    std::memcpy(block.data(), "Mira\0", 5);
    block[682] = 200;
    block[683] = 27;
    block[684] = 0x34; block[685] = 0x12;          // might
    block[700] = 9;                                 // speed comes before accuracy
    block[704] = 8;
    block[718] = 44;
    block[6972] = 3;
    block[6988] = 0x78; block[6989] = 0x56; block[6990] = 0x34; block[6991] = 0x12;
    block[7000] = 0x70; block[7001] = 0x04;        // birth year 1136
    // Slot 20 is at 720 + 40. Because slot 7 is skipped it belongs to skill 19, and 0x87 gives
    // level 7 with the Master bit.
    block[760] = 0x87;                              // Dark Magic (slot 20): level 7, Master
    block[961] = 7;                                 // Dark Elf spell 1
    block[972 + 1] = 255;                           // Vampire spell 2
    block[950 + 10] = 1;                            // Dark spell 11
    CharData c;
    c.Might = 999;
    DecodeCharData(c, block);
    EXPECT_EQ(c.Name, "Mira");
    EXPECT_EQ(c.ClassTitle, "unknown");
    EXPECT_EQ(c.Portrait, 27u);
    EXPECT_EQ(c.Might, 0x1234u);
    EXPECT_EQ(c.Speed, 9u);
    EXPECT_EQ(c.Accuracy, 8u);
    EXPECT_EQ(c.Age, 44u);
    EXPECT_EQ(c.Voice, 3u);
    EXPECT_EQ(c.SkillPoints, 0x12345678u);
    EXPECT_EQ(c.BirthYear, 1136u);
    EXPECT_EQ(c.SkillLevel[19], 7u);
    EXPECT_TRUE(c.SkillMaster[19]);
    // Skill 0's word is all zero, so it reads as Normal.
    EXPECT_TRUE(c.SkillNormal[0]);
    EXPECT_TRUE(c.DarkElfSpells[0]);
    EXPECT_TRUE(c.VampireSpells[1]);
    EXPECT_FALSE(c.VampireSpells[0]);
    EXPECT_TRUE(c.SchoolSpells[8][10]);
}

// Places the stored bytes at offset 8 of a 64-byte stream filled with 'k', then checks the name at
// that offset.
class NameCheckTest : public ::testing::Test {
protected:
    NameCheck Check(const std::string& stored, const std::string& original) {
        RecordingStream s(64);
        std::fill(s.bytes.begin(), s.bytes.end(), 'k');
        std::memcpy(s.bytes.data() + 8, stored.data(), stored.size());
        return CheckCharName(s, original, 8);
    }
};

// The stored name must match the original letter for letter, ignoring case, and must end where the
// original ends. An extra seventh letter is a mismatch.
TEST_F(NameCheckTest, PassesExactlyWhenTheStoredNameMatchesIgnoringCase) {
    using namespace std::string_literals;
    EXPECT_EQ(Check("SHEILA\0"s, "Sheila"), NameCheck::Pass);
    EXPECT_EQ(Check("sheila\0"s, "Sheila"), NameCheck::Pass);
    EXPECT_EQ(Check("SheilaX\0"s, "Sheila"), NameCheck::Mismatch);  // a seventh letter
    EXPECT_EQ(Check("Shei\0"s, "Sheila"), NameCheck::Mismatch);
    EXPECT_EQ(Check("Sheilb\0"s, "Sheila"), NameCheck::Mismatch);
    EXPECT_EQ(Check("\0"s, ""), NameCheck::Pass);
    EXPECT_EQ(Check("A\0"s, ""), NameCheck::Mismatch);
    // Windows-1252 letters upper-case too.
    EXPECT_EQ(Check("\xC9LISE\0"s, "\xE9lise"), NameCheck::Pass);
}

// A 20-character original read from a 10-byte stream gives ReadFailed rather than Mismatch.
TEST_F(NameCheckTest, AReadPastTheEndOfTheFileIsReportedAsSuch) {
    RecordingStream s(10);
    EXPECT_EQ(CheckCharName(s, "Longer than the file", 0), NameCheck::ReadFailed);
}

// ASCII letters are upper-cased while digits and spaces stay. Among the high bytes, 0xE0 becomes
// 0xC0, 0xFF becomes 0x9F and 0x9A becomes 0x8A, while 0xF7 and 0xDF stay unchanged.
TEST(AnsiUpper, MapsWindows1252Letters) {
    EXPECT_EQ(AnsiUpperCase("abz AZ 09"), "ABZ AZ 09");
    EXPECT_EQ(AnsiUpperCase("\xE0\xF6\xF7\xFE\xFF\x9A\xDF"), "\xC0\xD6\xF7\xDE\x9F\x8A\xDF");
}

}  // namespace
