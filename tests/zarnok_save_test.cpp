// zarnok-save: its commands on generated savegames and on files that are no
// savegames, through the library and, for the exit statuses, the program.
#include "tools/savegen/savegen.h"
#include "tools/zarnok-save/zarnok_save.h"
#include "tests/zarnok_save_testing.h"

#include "savegame/core/memory_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

// Decodes a savegame through the same core reader the tools use. A failed read is recorded as a
// test failure naming the path, but the test goes on with whatever the reader left in the
// default-built Savegame.
Savegame Decoded(const std::string& path) {
    Savegame s;
    EXPECT_EQ(ReadSavegameFile(*PlatformFileSystem(), path, s), ReadStatus::Ok) << path;
    return s;
}

// Puts a newline after every line, the last one included, so the result compares directly with a
// command's standard output. An empty list gives "".
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The value lines of a diff: what a change of those values prints (the class
// is no value a command changes).
std::string ValueLinesOf(const std::string& diff) {
    // Drops the lines that apply and set never print: raw-only lines, class lines, the closing
    // "differences:" tally, the "size:" line and "outside the fields" ranges. What remains is the
    // value lines, in diff's order, each ending in a newline, so it can be compared byte for byte
    // with the output of a write or a dry run.
    std::istringstream in(diff);
    std::string text;
    for (std::string line; std::getline(in, line);)
        if (line.find("raw only") == std::string::npos && line.find(": Class ") == std::string::npos &&
            line.rfind("differences:", 0) != 0 &&
            line.rfind("size:", 0) != 0 && line.rfind("outside the fields", 0) != 0)
            text += line + "\n";
    return text;
}

// Indexed by RankIndex, so the order here must stay Normal, Expert, Master, Grandmaster.
constexpr const char* kRanks[] = {"Normal", "Expert", "Master", "Grandmaster"};
// The highest rank flag wins. Grandmaster is tested first, so a skill with both the Expert and the
// Grandmaster flag set gives 3, not 1.
int RankIndex(const CharData& c, size_t k) {
    return c.SkillGrandmaster[k] ? 3 : c.SkillMaster[k] ? 2 : c.SkillExpert[k] ? 1 : 0;
}

// A fixed-size view of character block `index` within a whole file's bytes. BlockPosition works
// from the file size, so the same index gives a different offset in a longer file. There is no
// bounds check: the file must be at least a full savegame.
std::span<const uint8_t, CharacterBlockSize> Block(const std::vector<uint8_t>& file, int index) {
    // The cast to size_t assumes BlockPosition gave a non-negative offset, which it does for any
    // file large enough to be read as a savegame.
    const auto at = static_cast<size_t>(BlockPosition(static_cast<int64_t>(file.size()), index));
    return std::span<const uint8_t, CharacterBlockSize>(file.data() + at, CharacterBlockSize);
}

// Where the spell bytes of a block are, in no particular order.
std::vector<int> SpellOffsets() {
    // The school grid comes first, one group per school at SpellGroupStride apart. For example,
    // school 1, spell 2 sits at SpellGridOffset + SpellGroupStride + 2. The three minor groups
    // follow, interleaved by spell index. Callers only test membership, so the order does not
    // matter.
    std::vector<int> offsets;
    for (int k = 0; k < SchoolCount; ++k)
        for (int j = 0; j < SchoolSpellCount; ++j) offsets.push_back(SpellGridOffset + SpellGroupStride * k + j);
    for (int j = 0; j < MinorSpellCount; ++j)
        for (int group : {DarkElfSpellOffset, VampireSpellOffset, DragonSpellOffset}) offsets.push_back(group + j);
    return offsets;
}

// Reads the skill word little-endian. It counts as odd when any of bits 9 to 15 is set, or when
// more than one of bits 6 to 8 is set. For example, 0x00C5 has bits 6 and 7 set, a popcount of 2,
// so it is odd; 0x0045 has only bit 6 set and passes.
bool OddSkillWord(const uint8_t* p) {
    const unsigned word = p[0] | (p[1] << 8);
    return (word & 0xFE00u) != 0 || std::popcount(word & 0x1C0u) > 1;
}

}  // namespace

// Besides spot values, the code page's undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) must come
// out as the matching C1 code points rather than being dropped or replaced, so that a name
// survives a round trip.
TEST(ZarnokSaveText, Windows1252BytesBecomeUtf8WithoutLoss) {
    const struct {
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {"Aldric", "Aldric"},  {"\x80", "\u20AC"}, {"\x81", "\u0081"}, {"\x8D", "\u008D"}, {"\x8F", "\u008F"},
        {"\x90", "\u0090"},    {"\x9D", "\u009D"}, {"\x8A", "\u0160"}, {"\x9F", "\u0178"}, {"\xA0", "\u00A0"},
        {"\xC9l\xE9", "\u00C9l\u00E9"}, {"\xFF", "\u00FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.utf8) << c.bytes;
    // Every byte from 1 to 255 must give a different UTF-8 string. 255 distinct results prove that
    // no two bytes collapse into one. Byte 0 is left out of the loop.
    std::set<std::string> seen;
    for (int b = 1; b < 256; ++b) seen.insert(Windows1252ToUtf8(std::string(1, static_cast<char>(b))));
    EXPECT_EQ(seen.size(), 255u);
}

// Each field in the JSON dump is checked against DecodeCharData on the raw block, and the party
// values against a direct little-endian read of the bytes. The dump is never checked against
// itself.
TEST(ZarnokSaveDump, JsonAgreesWithTheDecodingFieldByField) {
    const struct {
        uint64_t seed;
        bool awkward;
    } cases[] = {{3, false}, {5, true}, {11, true}};
    // Pointer-to-member pairs let one loop compare every plain numeric key with the decoded field.
    // A new numeric key needs only a new row here.
    const std::pair<const char*, uint32_t CharData::*> numbers[] = {
        {"might", &CharData::Might},         {"intellect", &CharData::Intellect}, {"personality", &CharData::Personality},
        {"endurance", &CharData::Endurance}, {"accuracy", &CharData::Accuracy},   {"speed", &CharData::Speed},
        {"luck", &CharData::Luck},           {"birth_year", &CharData::BirthYear}, {"age", &CharData::Age},
        {"skill_points", &CharData::SkillPoints}, {"voice", &CharData::Voice},    {"portrait", &CharData::Portrait},
    };
    // The position in this list is the school index k used for SchoolSpells[k] below.
    const char* schools[] = {"fire", "air", "water", "earth", "spirit", "mind", "body", "light", "dark"};
    Folder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + (c.awkward ? ", awkward" : ""));
        // Three generated files, two of them awkward, so the dump is also checked on values
        // outside the editor's ranges.
        auto bytes = MakeSavegame({c.seed, 0, c.awkward});
        const auto size = static_cast<int64_t>(bytes.size());
        // A name with bytes above 0x7F, two of them undefined in the code page.
        const char name[] = "\xC9l\x81\x9D";
        // std::end(name) includes the string's terminating NUL, so five bytes are copied over the
        // start of block 1: four name bytes and the NUL that ends the name.
        std::copy(std::begin(name), std::end(name), bytes.begin() + BlockPosition(size, 1));
        const Ran r = RunTool({"dump", "--json", folder.Put("save.dod", bytes)});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["schema"], 1);
        EXPECT_EQ(doc["size"], size);
        // Gold and food are compared with four bytes decoded straight from their file positions,
        // not with the library's Savegame.
        EXPECT_EQ(doc["party"]["gold"], DecodeLittleEndian(&bytes[static_cast<size_t>(GoldPosition(size))], 4));
        EXPECT_EQ(doc["party"]["food"], DecodeLittleEndian(&bytes[static_cast<size_t>(FoodPosition(size))], 4));
        // 0xC9 becomes U+00C9, and the undefined 0x81 and 0x9D become U+0081 and U+009D, as the
        // text test above requires.
        EXPECT_EQ(doc["characters"][1]["name"], "\u00C9l\u0081\u009D");
        ASSERT_EQ(doc["characters"].size(), size_t{CharacterCount});
        for (int i = 0; i < CharacterCount; ++i) {
            SCOPED_TRACE("character " + std::to_string(i));
            CharData want;
            DecodeCharData(want, Block(bytes, i));
            const auto& got = doc["characters"][static_cast<size_t>(i)];
            EXPECT_EQ(got["number"], i + 1);
            // The offset in the dump is the block's absolute position in this file, so it changes
            // with the file's size.
            EXPECT_EQ(got["offset"], BlockPosition(size, i));
            EXPECT_EQ(got["name"], Windows1252ToUtf8(want.Name));
            EXPECT_EQ(got["class"], want.ClassTitle);
            // class_code is the raw byte at ClassCodeOffset, even where it is out of range (the
            // generator writes 200 in awkward files).
            EXPECT_EQ(got["class_code"], Block(bytes, i)[ClassCodeOffset]);
            for (const auto& [key, member] : numbers) EXPECT_EQ(got[key], want.*member) << key;
            ASSERT_EQ(got["skills"].size(), size_t{SkillCount});
            for (size_t k = 0; k < SkillCount; ++k) {
                const auto& skill = got["skills"][k];
                EXPECT_EQ(skill["level"], want.SkillLevel[k]) << k;
                // The same precedence as RankIndex: the highest set flag decides the rank name.
                const char* rank = want.SkillGrandmaster[k] ? "Grandmaster"
                                   : want.SkillMaster[k]    ? "Master"
                                   : want.SkillExpert[k]    ? "Expert"
                                                            : "Normal";
                EXPECT_EQ(skill["rank"], rank) << k;
            }
            // Each school is a whole list of booleans, compared as a vector so that the length
            // must match as well as every entry.
            for (size_t k = 0; k < SchoolCount; ++k)
                EXPECT_EQ(got["spells"][schools[k]].get<std::vector<bool>>(),
                          std::vector<bool>(want.SchoolSpells[k].begin(), want.SchoolSpells[k].end()))
                    << schools[k];
            // The JSON key names here differ from the member names; the pointers avoid copying the
            // arrays.
            const std::pair<const char*, const std::array<bool, MinorSpellCount>*> minor[] = {
                {"vampire", &want.VampireSpells}, {"dark_elf", &want.DarkElfSpells}, {"dragon", &want.DragonSpells}};
            for (const auto& [key, spells] : minor)
                EXPECT_EQ(got["spells"][key].get<std::vector<bool>>(), std::vector<bool>(spells->begin(), spells->end()))
                    << key;
        }
    }
}

TEST(ZarnokSaveDiff, ASaveListsExactlyTheEditedValues) {
    Folder folder;
    // Awkward: name tails, names without a NUL, stray skill bits, spell bytes
    // above 1. None of them is edited, so none of them may change.
    const auto bytes = MakeSavegame({5, 0, true});
    const auto size = static_cast<int64_t>(bytes.size());
    const std::string before = folder.Put("before.dod", bytes);
    const std::string after = folder.Put("after.dod", bytes);

    // The edit, through the same core save as the window's.
    auto files = PlatformFileSystem();
    Savegame saved;
    ASSERT_EQ(ReadSavegameFile(*files, after, saved), ReadStatus::Ok);
    // The edit is made on a copy, so SaveEdited gets the file as read (saved) and the wanted state
    // (s), and can write only what differs.
    Savegame s = saved;
    CharData& third = s.Characters[2];
    const uint32_t oldMight = third.Might;
    // The mask keeps Might within 16 bits: 65500 + 84 = 65584 wraps to 48, still a change.
    third.Might = (third.Might + 84) & 0xFFFF;
    // Modulo 64 keeps the level within its 0 to 63 range: 62 + 3 = 65 becomes 1.
    s.Characters[0].SkillLevel[5] = (s.Characters[0].SkillLevel[5] + 3) % 64;  // Bow
    s.Characters[4].VampireSpells[1] = !s.Characters[4].VampireSpells[1];
    const uint32_t oldGold = s.Values.Gold;
    s.Values.Gold += 1000;
    // SaveEdited takes the path, the baseline and the edited state. It must report Written here,
    // or the diff below would compare identical files.
    ASSERT_EQ(SaveEdited(*files, after, saved, s).status, SaveStatus::Written);

    // Exactly four positions must show up as value differences: Might at block offset 684, the Bow
    // skill word, vampire spell 2's byte, and the gold position.
    const std::set<int64_t> values = {
        BlockPosition(size, 2) + 684,
        BlockPosition(size, 0) + SkillWordOffset(5),
        BlockPosition(size, 4) + VampireSpellOffset + 1,
        GoldPosition(size),
    };
    // Left empty on purpose: none of these edits may show up as a raw-only difference.
    const std::set<int64_t> rawOnly;

    LoadedSave a, b;
    ASSERT_EQ(LoadSave(*files, before, a).status, ReadStatus::Ok);
    ASSERT_EQ(LoadSave(*files, after, b).status, ReadStatus::Ok);
    const DiffResult d = DiffSaves(a, b);
    std::set<int64_t> gotValues, gotRawOnly;
    // Splits the differences by their rawOnly flag, so a value reported in the wrong class fails
    // one of the two comparisons.
    for (const FieldDifference& f : d.fields) (f.rawOnly ? gotRawOnly : gotValues).insert(f.position);
    EXPECT_EQ(gotValues, values);
    EXPECT_EQ(gotRawOnly, rawOnly);
    EXPECT_EQ(d.outsideRanges, 0);
    EXPECT_FALSE(d.readFailed);

    // diff exits with 1 when the files differ and 0 when they are equal, like the standard diff.
    const Ran r = RunTool({"diff", before, after});
    EXPECT_EQ(r.status, 1) << r.err;
    // The line format is "character N NAME: Field OLD -> NEW", with the 1-based character number.
    const std::string might = "character 3 " + third.Name + ": Might " + std::to_string(oldMight) + " -> " +
                              std::to_string(third.Might) + "\n";
    EXPECT_NE(r.out.find(might), std::string::npos) << r.out;
    const std::string gold = "party: Gold " + std::to_string(oldGold) + " -> " + std::to_string(oldGold + 1000) + "\n";
    EXPECT_NE(r.out.find(gold), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("raw only"), std::string::npos) << r.out;

    // A file compared with itself must print nothing at all, not even a tally.
    const Ran same = RunTool({"diff", before, before});
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_EQ(same.out, "");
}

TEST(ZarnokSaveDiff, BytesOutsideTheFieldsAsRanges) {
    Folder folder;
    // No awkward values, so the only field differences are the ones made below.
    const auto bytes = MakeSavegame({9, 700000, false});
    const auto size = static_cast<int64_t>(bytes.size());
    const std::string original = folder.Put("a.dod", bytes);
    auto files = PlatformFileSystem();
    LoadedSave a;
    ASSERT_EQ(LoadSave(*files, original, a).status, ReadStatus::Ok);

    // Between the name field and the class code: inside a block, in no field.
    const int64_t inBlock = BlockPosition(size, 1) + 40;
    // The class code is a field of its own, whose neighbours are not.
    const int64_t beforeClass = BlockPosition(size, 2) + ClassCodeOffset - 1;
    auto changed = bytes;
    // Bytes 10, 11 and 12 are adjacent, so they merge into one range. inBlock and beforeClass
    // stand alone. beforeClass + 1 is the class code, so it becomes a field difference. That gives
    // 3 ranges of 5 bytes, plus one field.
    for (int64_t at : {int64_t{10}, int64_t{11}, int64_t{12}, inBlock, beforeClass, beforeClass + 1})
        changed[static_cast<size_t>(at)] ^= 0x5A;
    LoadedSave b;
    ASSERT_EQ(LoadSave(*files, folder.Put("b.dod", changed), b).status, ReadStatus::Ok);
    const DiffResult d = DiffSaves(a, b);
    ASSERT_EQ(d.outside.size(), 3u);
    EXPECT_EQ(d.outside[0].first, 10);
    EXPECT_EQ(d.outside[0].last, 12);
    EXPECT_EQ(d.outside[1].first, inBlock);
    EXPECT_EQ(d.outside[1].last, inBlock);
    EXPECT_EQ(d.outside[2].first, beforeClass);
    EXPECT_EQ(d.outside[2].last, beforeClass);
    EXPECT_EQ(d.outsideRanges, 3);
    EXPECT_EQ(d.outsideBytes, 5);
    // Only the class code is reported as a field, and as a value rather than a raw-only
    // difference.
    ASSERT_EQ(d.fields.size(), 1u);
    EXPECT_EQ(d.fields[0].field, "Class");
    EXPECT_FALSE(d.fields[0].rawOnly);

    // Many ranges: the first ones listed, the rest counted.
    auto scattered = bytes;
    // Flips every even byte from 0 to 300, which gives 151 single-byte ranges. The expected output
    // lists the ranges from byte 0 to byte 198 (100 of them) and counts the rest, 200 to 300, as
    // "51 more ranges".
    for (size_t at = 0; at <= 300; at += 2) scattered[at] ^= 0xFF;
    const Ran r = RunTool({"diff", original, folder.Put("c.dod", scattered)});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("outside the fields: byte 198\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("outside the fields: byte 200\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("outside the fields: 51 more ranges\n"), std::string::npos) << r.out;
}

TEST(ZarnokSaveCheck, ListsEveryAwkwardValueOfTheGeneratedFiles) {
    Folder folder;
    auto files = PlatformFileSystem();
    for (uint64_t seed : {5, 11, 23}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto bytes = MakeSavegame({seed, 0, true});
        const auto size = static_cast<int64_t>(bytes.size());
        std::set<int64_t> expected;
        for (int i = 0; i < CharacterCount; ++i) {
            const auto block = Block(bytes, i);
            const int64_t base = BlockPosition(size, i);
            // A name field with no NUL in its first NameFieldSize bytes is reported at the block's
            // start.
            if (std::find(block.begin(), block.begin() + NameFieldSize, 0) == block.begin() + NameFieldSize)
                expected.insert(base);
            // Class codes from 16 up are expected to be reported.
            if (block[ClassCodeOffset] >= 16) expected.insert(base + ClassCodeOffset);
            // Portrait and voice are expected to be reported from 28 up, matching the 0 to 27
            // range that set enforces.
            for (int offset : {683, 6972})  // portrait, voice
                if (block[static_cast<size_t>(offset)] >= 28) expected.insert(base + offset);
            for (int k = 0; k < SkillCount; ++k)
                if (OddSkillWord(&block[static_cast<size_t>(SkillWordOffset(k))])) expected.insert(base + SkillWordOffset(k));
            for (int offset : SpellOffsets())
                if (block[static_cast<size_t>(offset)] > 1) expected.insert(base + offset);
        }
        // What the generator makes awkward every time.
        for (int64_t must : {BlockPosition(size, 5), BlockPosition(size, 7) + ClassCodeOffset,
                             BlockPosition(size, 9) + 683, BlockPosition(size, 9) + 6972})
            EXPECT_TRUE(expected.count(must)) << must;

        const std::string path = folder.Put("awkward.dod", bytes);
        LoadedSave s;
        ASSERT_EQ(LoadSave(*files, path, s).status, ReadStatus::Ok);
        std::set<int64_t> got;
        for (const Finding& f : CheckSave(s)) {
            // The character index is derived from the position by integer division, assuming the
            // blocks follow one another from block 0. For example, block 0 + 2 ×
            // CharacterBlockSize + 683 gives 2.
            EXPECT_EQ(f.character, (f.position - BlockPosition(size, 0)) / CharacterBlockSize);
            got.insert(f.position);
        }
        // CheckSave must report exactly the computed positions: no fewer, and no reports of bytes
        // that are within range.
        EXPECT_EQ(got, expected);
        const Ran r = RunTool({"check", path});
        EXPECT_EQ(r.status, 1);
        // Block 7 is printed as character 8, since the output is 1-based. Code 200 is the
        // out-of-range class code the generator puts there.
        EXPECT_NE(r.out.find("character 8 "), std::string::npos);
        EXPECT_NE(r.out.find(": class code 200 "), std::string::npos) << r.out;
    }
    // A plain file has nothing to list, though its names' fields hold bytes
    // after the NUL.
    const Ran plain = RunTool({"check", folder.Put("plain.dod", MakeSavegame({5, 0, false}))});
    // Exit status 0 means that check found nothing.
    EXPECT_EQ(plain.status, 0) << plain.out;
}

TEST(ZarnokSaveErrors, NoSavegameIsAnErrorNamingThePathAsGiven) {
    Folder folder;
    const std::string good = folder.Put("good.dod", MakeSavegame({2, 0, false}));
    const std::string shortFile = folder.Put("short.dod", std::vector<uint8_t>(1000, 7));
    // An empty file, then resized to 2^31 = 2147483648 bytes without writing any data, so the size
    // check is reached without filling the disk.
    const std::string huge = folder.Put("huge.dod", {});
    fs::resize_file(fs::u8path(huge), uint64_t{1} << 31);  // sparse
    // A directory with a savegame's name must fail like a missing file, with "Unable to open".
    fs::create_directory(fs::u8path(folder.Path("folder.dod")));
    const std::string missing = folder.Path("missing.dod");

    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"info", missing}, "Unable to open " + missing},
        {{"dump", folder.Path("folder.dod")}, "Unable to open " + folder.Path("folder.dod")},
        {{"check", shortFile}, shortFile + " is too small to be a savegame: 1000 bytes, at least 597768 expected."},
        {{"dump", "--json", huge}, huge + " is too large to be a savegame: 2147483648 bytes."},
        {{"diff", good, huge}, huge + " is too large to be a savegame: 2147483648 bytes."},
        {{"check", good, missing, shortFile}, "Unable to open " + missing + "\nzarnok-save: " + shortFile +
                                                   " is too small to be a savegame: 1000 bytes, at least 597768 expected."},
        {{"export", missing, "3"}, "Unable to open " + missing},
        {{"export", good, "37"}, "no character 37; characters 1 to 36 allowed"},
        {{"set", missing, "gold=1"}, "Unable to open " + missing},
        {{"import", shortFile, "1", good}, shortFile + " is too small to be a savegame: 1000 bytes, at least 597768 expected."},
        {{"apply", good, missing}, "Unable to open " + missing},
        {{"import", good, "0", missing}, "no character 0; characters 1 to 36 allowed"},
    };
    for (const auto& c : cases) {
        const Ran r = RunTool(c.args);
        // Every one of these, including those with a bad character number, exits with 2.
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err, "zarnok-save: " + c.err + "\n");
        // check goes on after a file it cannot read.
        EXPECT_EQ(r.out, c.args[0] == "check" && c.args.size() > 2 ? good + ": nothing found\n" : "");
    }
}

TEST(ZarnokSaveDiff, SavegamesOfDifferentSizesCompareByValue) {
    Folder folder;
    const auto bytes = MakeSavegame({7, 0, false});
    const auto size = static_cast<int64_t>(bytes.size());
    const std::string a = folder.Put("a.dod", bytes);
    // A longer file with the same values: they sit at fixed distances from
    // the end.
    std::vector<uint8_t> longer(1000 + bytes.size(), 0x33);
    std::copy(bytes.begin(), bytes.end(), longer.begin() + 1000);
    const std::string b = folder.Put("b.dod", longer);
    const std::string sizeLine = "size: " + std::to_string(size) + " -> " + std::to_string(size + 1000) +
                                 " bytes (the bytes outside the fields are compared only between files of one size)\n";

    Ran r = RunTool({"diff", a, b});
    EXPECT_EQ(r.status, 1) << r.err;
    // A size difference alone makes diff exit with 1, while the patch, which holds only values, is
    // empty and exits with 0.
    EXPECT_EQ(r.out, sizeLine + "differences: 0 in values, 0 in raw bytes only, and the sizes\n");
    r = RunTool({"diff", "--patch", a, b});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{}\n");

    const Savegame s = Decoded(a);
    const uint32_t might = s.Characters[1].Might;
    // Character 2's Might in the longer file: its position in the short file plus the 1000 extra
    // bytes, with the low byte first.
    const size_t at = 1000 + static_cast<size_t>(BlockPosition(size, 1)) + 684;
    longer[at] = static_cast<uint8_t>(might + 1);
    longer[at + 1] = static_cast<uint8_t>((might + 1) >> 8);
    folder.Put("b.dod", longer);
    r = RunTool({"diff", a, b});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "character 2 " + Windows1252ToUtf8(s.Characters[1].Name) + ": Might " + std::to_string(might) +
                         " -> " + std::to_string((might + 1) & 0xFFFF) + "\n" + sizeLine +
                         "differences: 1 in values, 0 in raw bytes only, and the sizes\n");
    r = RunTool({"diff", "--patch", a, b});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out),
              nlohmann::json::parse(R"({"characters": [{"number": 2, "might": )" + std::to_string((might + 1) & 0xFFFF) + "}]}"));
}

TEST(ZarnokSaveDiff, PatchHoldsWhatDiffersAndApplyListsTheSameValues) {
    Folder folder;
    auto bytes = MakeSavegame({8, 0, false});
    const auto size = static_cast<int64_t>(bytes.size());
    const std::string a = folder.Put("a.dod", bytes);
    const Savegame s = Decoded(a);
    // Returns a reference into bytes, so the edits below change the buffer that is written to
    // b.dod.
    auto at = [&](int character, int offset) -> uint8_t& {
        return bytes[static_cast<size_t>(BlockPosition(size, character) + offset)];
    };
    at(2, 684) ^= 0x01;                                                   // character 3's Might
    // Keeps the top two bits (0xC0) and adds one to the six level bits, wrapping: 0x7F becomes
    // 0x40.
    at(2, SkillWordOffset(5)) = static_cast<uint8_t>((at(2, SkillWordOffset(5)) & 0xC0) |
                                                     ((at(2, SkillWordOffset(5)) + 1) & 0x3F));  // Bow's level
    const bool grandmaster = s.Characters[4].SkillGrandmaster[0];
    // Writes the second byte of Staff's skill word to 0 or 1, depending on the Grandmaster flag,
    // so that the rank is sure to change.
    at(4, SkillWordOffset(0) + 1) = grandmaster ? 0 : 1;                  // character 5's Staff rank
    // Sets the byte to the opposite of the decoded flag, which changes the value even if the old
    // byte held something other than 0 or 1.
    at(6, SpellGridOffset + 2) = s.Characters[6].SchoolSpells[0][2] ? 0 : 1;  // Fire spell 3
    const char zed[] = "Zed";
    // Copies "Zed" with its NUL; the old name's bytes past the NUL stay in place.
    std::copy(std::begin(zed), std::end(zed), &at(6, 0));
    // Flips bit 4 of gold's low byte, so gold changes by exactly 16.
    bytes[static_cast<size_t>(GoldPosition(size))] ^= 0x10;
    const std::string b = folder.Put("b.dod", bytes);
    const Savegame t = Decoded(b);

    const Ran patch = RunTool({"diff", "--patch", a, b});
    EXPECT_EQ(patch.status, 1) << patch.err;
    nlohmann::json fire = nlohmann::json::array();
    // A patch gives a school as the whole list of 11 flags, so the expected list is built from b's
    // decoded spells.
    for (bool known : t.Characters[6].SchoolSpells[0]) fire.push_back(known);
    nlohmann::json staff = {{"name", "Staff"}, {"rank", kRanks[RankIndex(t.Characters[4], 0)]}};
    // The level is expected only if it actually changed: the patch holds only what differs.
    if (t.Characters[4].SkillLevel[0] != s.Characters[4].SkillLevel[0]) staff["level"] = t.Characters[4].SkillLevel[0];
    // The expected patch holds only the changed keys. Characters are identified by number, skills
    // by name, and untouched characters do not appear.
    const nlohmann::json want = {
        {"party", {{"gold", t.Values.Gold}}},
        {"characters",
         {{{"number", 3}, {"might", t.Characters[2].Might}, {"skills", {{{"name", "Bow"}, {"level", t.Characters[2].SkillLevel[5]}}}}},
          {{"number", 5}, {"skills", {staff}}},
          {{"number", 7}, {"name", "Zed"}, {"spells", {{"fire", fire}}}}}},
    };
    EXPECT_EQ(nlohmann::json::parse(patch.out), want) << patch.out;

    // Applied to A, the patch changes exactly the values diff lists.
    const Ran diff = RunTool({"diff", a, b});
    ASSERT_EQ(diff.status, 1);
    const Ran dry = RunTool({"apply", "--dry-run", a, "-"}, patch.out);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, ValueLinesOf(diff.out));
    // The value lines are everything diff printed before the "differences:" line. Here diff prints
    // no class, size, raw-only or outside-range lines.
    EXPECT_EQ(ValueLinesOf(diff.out).size(), diff.out.size() - diff.out.substr(diff.out.rfind("differences:")).size());

    // Identical files give an empty object and exit status 0.
    const Ran same = RunTool({"diff", "--patch", a, a});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "{}\n");
}

TEST(ZarnokSaveSet, DryRunOfEveryKindOfName) {
    Folder folder;
    const auto bytes = MakeSavegame({3, 0, false});
    const std::string path = folder.Put("save.dod", bytes);
    const Savegame s = Decoded(path);
    // The prefix of every change line about character n, with its name converted to UTF-8.
    auto who = [&](int n) { return "character " + std::to_string(n) + " " + Windows1252ToUtf8(s.Characters[n - 1].Name) + ": "; };
    auto n = [](uint32_t v) { return std::to_string(v); };
    // A value that differs from v and stays within 0 to max, wrapping at the top: other(27, 27) is
    // 0, and other(5, 27) is 6.
    auto other = [](uint32_t v, uint32_t max) { return v == max ? 0 : v + 1; };
    const CharData& c3 = s.Characters[2];
    const CharData& c7 = s.Characters[6];
    const std::string bow = n(c3.SkillLevel[5]) + " " + kRanks[RankIndex(c3, 5)];
    // The next rank round the four, so that the set always names a different one.
    const int bodyRank = (RankIndex(c3, 26) + 1) % 4;
    const std::string body = n(c3.SkillLevel[26]) + " " + kRanks[RankIndex(c3, 26)];
    const auto known = [](bool k) { return std::string(k ? "known" : "not known"); };
    const auto flip = [](bool k) { return std::string(k ? "false" : "true"); };
    const std::string name7 = "\"" + Windows1252ToUtf8(c7.Name) + "\"";
    const uint32_t gold = other(s.Values.Gold, UINT32_MAX);

    const struct {
        std::vector<std::string> names;
        std::vector<std::string> lines;
    } cases[] = {
        {{"gold=" + n(gold)}, {"party: Gold " + n(s.Values.Gold) + " -> " + n(gold)}},
        {{"party.food=0"}, {"party: Food " + n(s.Values.Food) + " -> 0"}},
        {{"3.might=" + n(other(c3.Might, 65535))}, {who(3) + "Might " + n(c3.Might) + " -> " + n(other(c3.Might, 65535))}},
        {{"characters.3.skill_points=4294967295"}, {who(3) + "Skill points " + n(c3.SkillPoints) + " -> 4294967295"}},
        {{"characters.7.birth_year=" + n(other(c7.BirthYear, 65535))},
         {who(7) + "Birth year " + n(c7.BirthYear) + " -> " + n(other(c7.BirthYear, 65535))}},
        {{"7.portrait=" + n(other(c7.Portrait, 27))}, {who(7) + "Portrait " + n(c7.Portrait) + " -> " + n(other(c7.Portrait, 27))}},
        {{"3.skills.Bow.level=" + n(other(c3.SkillLevel[5], 63))},
         {who(3) + "Skill Bow " + bow + " -> " + n(other(c3.SkillLevel[5], 63)) + " " + kRanks[RankIndex(c3, 5)]}},
        // Any case, and '_' or '-' for a blank.
        {{"3.skills.body_building.rank=" + std::string(kRanks[bodyRank])},
         {who(3) + "Skill Body Building " + body + " -> " + n(c3.SkillLevel[26]) + " " + kRanks[bodyRank]}},
        {{"characters.3.skills.BODY-BUILDING.rank=" + std::string(kRanks[bodyRank])},
         {who(3) + "Skill Body Building " + body + " -> " + n(c3.SkillLevel[26]) + " " + kRanks[bodyRank]}},
        {{"7.spells.fire.3=" + flip(c7.SchoolSpells[0][2])},
         {who(7) + "Fire spell 3 " + known(c7.SchoolSpells[0][2]) + " -> " + known(!c7.SchoolSpells[0][2])}},
        {{"7.spells.dark_elf.4=" + flip(c7.DarkElfSpells[3])},
         {who(7) + "Dark Elf spell 4 " + known(c7.DarkElfSpells[3]) + " -> " + known(!c7.DarkElfSpells[3])}},
        {{"7.name=\u00C9lan\u0081\u20AC"}, {who(7) + "Name " + name7 + " -> \"\u00C9lan\u0081\u20AC\""}},
        {{"characters.7.name="}, {who(7) + "Name " + name7 + " -> \"\""}},
        {{"7.name=" + std::string(31, 'x')}, {who(7) + "Name " + name7 + " -> \"" + std::string(31, 'x') + "\""}},
        // Several at once, in the file's order; a value the file holds
        // already changes nothing.
        {{"gold=" + n(gold), "7.might=" + n(c7.Might), "3.might=" + n(other(c3.Might, 65535))},
         {who(3) + "Might " + n(c3.Might) + " -> " + n(other(c3.Might, 65535)), "party: Gold " + n(s.Values.Gold) + " -> " + n(gold)}},
        {{"3.might=" + n(c3.Might), "3.skills.bow.rank=" + std::string(kRanks[RankIndex(c3, 5)])}, {"nothing to change"}},
    };
    for (const auto& c : cases) {
        // --dry-run before the path: every case here must print what it would change, and write
        // nothing.
        std::vector<std::string> args = {"set", "--dry-run", path};
        args.insert(args.end(), c.names.begin(), c.names.end());
        const Ran r = RunTool(args);
        EXPECT_EQ(r.status, 0) << c.names[0] << ": " << r.err;
        EXPECT_EQ(r.out, Joined(c.lines)) << c.names[0];
        EXPECT_EQ(r.err, "");
    }
    // Dry runs make no backup either, so the backups folder must not even exist.
    EXPECT_EQ(Bytes(path), bytes);
    EXPECT_FALSE(fs::exists(fs::u8path(folder.Path("backups"))));
}

// Every refusal: exit status 2, one line naming the key, the value and what
// is allowed, and the file as it was, its time included, with no backup.
TEST(ZarnokSaveWrite, EveryRefusalWritesNothing) {
    Folder folder;
    const auto bytes = MakeSavegame({3, 0, false});
    const std::string path = folder.Put("save.dod", bytes);
    const auto size = std::to_string(bytes.size());
    // The time is set two hours back and then read back as the file system stored it, so the check
    // at the end compares exact times.
    fs::last_write_time(fs::u8path(path), fs::file_time_type::clock::now() - std::chrono::hours(2));
    const auto old = fs::last_write_time(fs::u8path(path));  // as the file system rounds it
    const Savegame s = Decoded(path);
    // A dump of a different generated file: its size, offsets and classes differ from this file's.
    const std::string someoneElse = RunTool({"dump", "--json", folder.Put("other.dod", MakeSavegame({4, 700000, false}))}).out;

    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string err;  // how the line starts
    } cases[] = {
        {{"set", path, "3.might=70000"}, "", "3.might=70000: out of range; 0 to 65535 allowed"},
        {{"set", path, "gold=4294967296"}, "", "gold=4294967296: out of range; 0 to 4294967295 allowed"},
        {{"set", path, "food=-1"}, "", "food=-1: not a whole number; 0 to 4294967295 allowed"},
        {{"set", path, "3.age=0x10"}, "", "3.age=0x10: not a whole number; 0 to 65535 allowed"},
        {{"set", path, "3.voice=28"}, "", "3.voice=28: out of range; 0 to 27 allowed"},
        {{"set", path, "3.skills.bow.level=64"}, "", "3.skills.bow.level=64: out of range; 0 to 63 allowed"},
        {{"set", path, "3.skills.bow.rank=adept"}, "", "3.skills.bow.rank=adept: not a rank; Normal, Expert, Master or Grandmaster allowed"},
        {{"set", path, "3.skills.bo.level=1"}, "", "3.skills.bo.level=1: no skill \"bo\"; the skills are Staff, Sword,"},
        {{"set", path, "3.skills.bow=1"}, "", "3.skills.bow=1: no such value; a character has name, might,"},
        {{"set", path, "3.spells.fire.1=yes"}, "", "3.spells.fire.1=yes: not a spell's value; true or false allowed"},
        {{"set", path, "3.spells.vampire.5=true"}, "", "3.spells.vampire.5=true: no spell 5 in vampire; 1 to 4 allowed"},
        {{"set", path, "3.spells.fyre.1=true"}, "", "3.spells.fyre.1=true: no school \"fyre\"; the schools are fire, air,"},
        {{"set", path, "3.name=" + std::string(32, 'x')}, "", "3.name=" + std::string(32, 'x') + ": 32 characters; 0 to 31"},
        {{"set", path, "3.name=\u4E2D"}, "", "3.name=\u4E2D: U+4E2D is no character of Windows-1252"},
        {{"set", path, "3.name=\xC3("}, "", "3.name=\xC3(: not UTF-8 text"},
        {{"set", path, "37.might=1"}, "", "37.might=1: no character 37; characters 1 to 36 allowed"},
        {{"set", path, "characters.0.might=1"}, "", "characters.0.might=1: no character 0; characters 1 to 36 allowed"},
        {{"set", path, "luck=1"}, "", "luck=1: no such value; names are gold, food, N.KEY"},
        {{"set", path, "3.mite=1"}, "", "3.mite=1: no such value; a character has name, might,"},
        {{"set", path, "3.might"}, "", "3.might: NAME=VALUE expected, as in 3.might=200"},
        // The first ones valid: nothing is written all the same.
        {{"set", path, "gold=1", "3.might=5", "party.gold=2"}, "", "party.gold=2: given twice"},
        {{"set", path, "3.skills.Body Building.level=1", "3.skills.body_building.level=2"}, "",
         "3.skills.body_building.level=2: given twice"},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3, "might": 70000}]})",
         "characters.3.might=70000: out of range; 0 to 65535 allowed"},
        {{"apply", path, "-"}, R"({"party": {"gold": 5}, "characters": [{"might": 1}]})",
         R"(characters[0]={"might":1}: each character needs its number, 1 to 36)"},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3}, {"number": 3}]})",
         "characters[1].number=3: character 3 is given twice"},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3.0}]})",
         "characters[0].number=3.0: no such character; characters 1 to 36 allowed"},
        {{"apply", path, "-"}, R"({"size": 5})", "size=5: read only, and this file's is " + size},
        {{"apply", path, "-"}, R"({"schema": 2})", "schema=2: read only; this program reads schema 1"},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3, "offset": 0}]})",
         "characters.3.offset=0: read only, and this file's is " + std::to_string(BlockPosition(s.Size, 2))},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3, "class": "Cook"}]})",
         "characters.3.class=\"Cook\": read only, and this file's is \"" + s.Characters[2].ClassTitle + "\""},
        {{"apply", path, "-"}, R"({"party": {"gold": 1, "gold": 2}})",
         "the standard input: the key \"gold\" is given twice in one object"},
        {{"apply", path, "-"}, R"({"party": )", "the standard input: not JSON (parse error at line 1, column 11"},
        {{"apply", path, "-"}, R"([])", "patch=[]: not an object"},
        {{"apply", path, "-"}, R"({"gold": 5})", "gold=5: no such key; a patch holds schema, size, party and characters"},
        {{"apply", path, "-"}, R"({"party": {"silver": 5}})", "party.silver=5: no such value"},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3, "spells": {"fire": [true]}}]})",
         "characters.3.spells.fire=[true]: a list of 11 true or false, the whole school, expected"},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3, "spells": {"Fire": []}}]})",
         "characters.3.spells.Fire=[]: no such school"},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3, "skills": [{"level": 3}]}]})",
         R"(characters.3.skills={"level":3}: a skill is {"name": ..., "level": ..., "rank": ...})"},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3, "skills": [{"name": "Bow", "lvl": 3}]}]})",
         "characters.3.skills.Bow.lvl=3: a skill has a name, a level and a rank"},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3, "name": "a\u0000b"}]})",
         "characters.3.name=\"a\\u0000b\": a name holds no NUL"},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3, "name": 5}]})", "characters.3.name=5: not a text"},
        {{"apply", path, "-"}, R"({"characters": [{"number": 3, "spells": {"dragon": [1, 0, 0, 0]}}]})",
         "characters.3.spells.dragon.1=1: not a spell's value; true or false allowed"},
        // Another savegame's dump is refused, not half applied.
        {{"apply", path, "-"}, someoneElse, "characters.1."},
        {{"import", path, "3", "-"}, R"({"number": 9, "might": 1.5})", "characters.3.might=1.5: not a whole number"},
        {{"import", path, "3", "-"}, "[]", "characters.3=[]: not an object"},
        {{"import", path, "3", "-"}, R"({"schema": 1})", "characters.3.schema=1: no such value"},
    };
    for (const auto& c : cases) {
        const Ran r = RunTool(c.args, c.input);
        // A short tag for failure messages: the last argument, and up to 60 bytes of the input.
        const std::string what = c.args.back() + " " + c.input.substr(0, 60);
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(r.err.rfind("zarnok-save: " + c.err, 0), 0u) << what << "\n" << r.err;
        // Every refusal ends the same way, whatever went wrong.
        EXPECT_TRUE(r.err.ends_with("; nothing was written\n")) << r.err;
        // Exactly one newline, so a script reading the error output gets one line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The refusal of another file's dump must come from one of its read-only values, not from some
    // value that merely failed to apply.
    const Ran other = RunTool({"apply", path, "-"}, someoneElse);
    EXPECT_NE(other.err.find(": read only, and this file's is "), std::string::npos) << other.err;
    EXPECT_EQ(Bytes(path), bytes);
    // The exact time from before the commands: no command touched the file, not even to rewrite
    // the same bytes.
    EXPECT_EQ(fs::last_write_time(fs::u8path(path)), old);
    EXPECT_FALSE(fs::exists(fs::u8path(folder.Path("backups"))));
}

// A value equal to the file's is taken whatever its range, so the file's own
// dump applies cleanly to a file full of values the editor never writes.
TEST(ZarnokSaveWrite, TheFilesOwnValuesChangeNothing) {
    // The awkward file, whose values lie outside what set would accept as new values.
    Folder folder;
    const auto bytes = MakeSavegame({5, 0, true});
    const std::string path = folder.Put("odd.dod", bytes);
    fs::last_write_time(fs::u8path(path), fs::file_time_type::clock::now() - std::chrono::hours(2));
    const auto old = fs::last_write_time(fs::u8path(path));  // as the file system rounds it
    const Savegame s = Decoded(path);
    // What the generator makes awkward: a portrait and a voice above 27, a
    // name without a NUL in its field.
    ASSERT_GT(s.Characters[9].Portrait, 27u);
    // The name read from a field with no NUL is longer than any name the editor would accept as
    // new.
    ASSERT_GT(s.Characters[5].Name.size(), size_t{MaxNameLength});

    const Ran dump = RunTool({"dump", "--json", path});
    ASSERT_EQ(dump.status, 0);
    const struct {
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {{"apply", path, "-"}, dump.out},
        {{"apply", "--dry-run", path, "-"}, dump.out},
        {{"import", path, "6", "-"}, RunTool({"export", path, "6"}).out},
        {{"set", path, "10.portrait=" + std::to_string(s.Characters[9].Portrait),
          "10.voice=" + std::to_string(s.Characters[9].Voice), "6.name=" + Windows1252ToUtf8(s.Characters[5].Name)},
         ""},
    };
    for (const auto& c : cases) {
        const Ran r = RunTool(c.args, c.input);
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        // Every route, apply, dry run, import and set, must find nothing to change.
        EXPECT_EQ(r.out, "nothing to change\n") << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
    }
    // One step off the file's value is held to the range.
    const Ran r = RunTool({"set", path, "10.portrait=" + std::to_string(s.Characters[9].Portrait + 1)});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Bytes(path), bytes);
    EXPECT_EQ(fs::last_write_time(fs::u8path(path)), old);
    EXPECT_FALSE(fs::exists(fs::u8path(folder.Path("backups"))));
}

TEST(ZarnokSaveExport, TheDumpsObjectWhichImportTakesIntoAnotherCharacter) {
    Folder folder;
    const std::string a = folder.Put("a.dod", MakeSavegame({12, 0, false}));
    const std::string b = folder.Put("b.dod", MakeSavegame({13, 0, false}));
    const Ran exported = RunTool({"export", a, "3"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Export prints exactly the dump's object for that character: the same keys and values.
    EXPECT_EQ(nlohmann::json::parse(exported.out), nlohmann::json::parse(RunTool({"dump", "--json", a}).out)["characters"][2]);

    const Ran dry = RunTool({"import", "--dry-run", b, "5", "-"}, exported.out);
    EXPECT_EQ(dry.status, 0) << dry.err;
    const Savegame t = Decoded(b);
    std::istringstream lines(dry.out);
    int count = 0;
    // Each line of the dry run is about character 5 of b, under b's name for it.
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_EQ(line.rfind("character 5 " + Windows1252ToUtf8(t.Characters[4].Name) + ": ", 0), 0u) << line;
    // The two seeds are expected to give characters that differ in more than ten values.
    EXPECT_GT(count, 10);
    const Savegame s = Decoded(a);
    // A class mismatch is reported as a warning on the error output while the exit status stays 0.
    // With equal classes nothing is printed there.
    if (s.Characters[2].ClassTitle != t.Characters[4].ClassTitle) {
        EXPECT_EQ(dry.err, "zarnok-save: character 5 keeps its class, " + t.Characters[4].ClassTitle +
                               "; the editor never writes a class (the imported character's: " +
                               s.Characters[2].ClassTitle + ")\n");
    } else {
        EXPECT_EQ(dry.err, "");
    }
}

// ---- Writing ---------------------------------------------------------------

namespace {

// The one file in `folder`/backups, or "" when there is none or more.
std::string OnlyBackup(const Folder& folder) {
    // Gives "" in three cases: no backups folder, an empty one, or one with more than one entry.
    const fs::path backups = fs::u8path(folder.Path("backups"));
    if (!fs::is_directory(backups)) return "";
    const std::vector<fs::path> found{fs::directory_iterator(backups), fs::directory_iterator()};
    return found.size() == 1 ? Utf8(found[0]) : "";
}

}  // namespace

// On a file with stray bytes everywhere, a set changes the bytes of the
// values it names and no other, after a backup of the whole file.
TEST(ZarnokSaveWrite, SetWritesOnlyTheValuesItChanges) {
    Folder folder;
    const auto bytes = MakeSavegame({5, 0, true});
    const std::string path = folder.Put("odd.dod", bytes);
    const Savegame s = Decoded(path);
    // Both values are kept within range: Might within 16 bits, and the level modulo 64.
    const uint32_t might = (s.Characters[2].Might + 7) & 0xFFFF;
    const uint32_t bow = (s.Characters[0].SkillLevel[5] + 1) & 63;
    const Ran r = RunTool({"set", path, "3.might=" + std::to_string(might), "1.skills.bow.level=" + std::to_string(bow),
                           "2.name=Zed", "food=17"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string backup = OnlyBackup(folder);
    ASSERT_NE(backup, "");
    // The backup holds the file as it was before the write, byte for byte.
    EXPECT_EQ(Bytes(backup), bytes);
    const Ran dry = RunTool({"diff", backup, path});
    EXPECT_EQ(dry.status, 1);
    // Exactly the values set, and no byte of another value or of no value.
    const std::string lines = ValueLinesOf(dry.out);
    // set prints its change lines in the same order and form as diff between the backup and the
    // written file.
    EXPECT_EQ(r.out.substr(0, lines.size()), lines);
    // After the change lines comes "backup: " (8 characters), the path, and a newline.
    ASSERT_EQ(r.out.substr(lines.size(), 8), "backup: ");
    // The path runs from after "backup: " up to the final newline. It is compared by file
    // identity, since its printed form may differ from the one OnlyBackup builds.
    EXPECT_TRUE(fs::equivalent(fs::u8path(r.out.substr(lines.size() + 8, r.out.size() - lines.size() - 9)),
                               fs::u8path(backup)))
        << r.out;
    // Four values changed, no raw-only bytes, and no byte outside the fields, so the write touched
    // nothing else.
    EXPECT_TRUE(dry.out.ends_with("\ndifferences: 4 in values, 0 in raw bytes only, 0 bytes outside the fields\n"))
        << dry.out;
    EXPECT_NE(r.out.find("character 3 " + Windows1252ToUtf8(s.Characters[2].Name) + ": Might "), std::string::npos);
    const Savegame t = Decoded(path);
    EXPECT_EQ(t.Characters[2].Might, might);
    EXPECT_EQ(t.Characters[0].SkillLevel[5], bow);
    EXPECT_EQ(t.Characters[1].Name, "Zed");
    EXPECT_EQ(t.Values.Food, 17u);

    // The same again changes nothing: no write, no second backup.
    const Ran again = RunTool({"set", path, "3.might=" + std::to_string(might)});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "nothing to change\n");
    EXPECT_EQ(OnlyBackup(folder), backup);
}

TEST(ZarnokSaveWrite, NoBackupAndDryRun) {
    Folder folder;
    const auto bytes = MakeSavegame({6, 0, false});
    const std::string path = folder.Put("save.dod", bytes);
    const Ran dry = RunTool({"set", "--dry-run", path, "gold=7"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(Bytes(path), bytes);
    // A file where the backups folder would be: no backup, so no write,
    // unless none is asked for.
    folder.Put("backups", {1, 2, 3});
    const Ran refused = RunTool({"set", path, "gold=7"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "zarnok-save: no backup of " + path +
                               " could be made (backups is not a folder); nothing was written (--no-backup writes "
                               "without one)\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(Bytes(path), bytes);
    const Ran r = RunTool({"set", "--no-backup", path, "gold=7"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Without a backup, the output is only the change lines, the same as the dry run's.
    EXPECT_EQ(r.out, dry.out);
    EXPECT_EQ(Decoded(path).Values.Gold, 7u);
}

// apply A (diff --patch A B) gives A every value of B.
TEST(ZarnokSaveWrite, APatchFromDiffMakesTheValuesEqual) {
    Folder folder;
    const std::string a = folder.Put("a.dod", MakeSavegame({12, 0, false}));
    // A different seed and a different second setting from a.dod's, so that many values differ.
    const std::string b = folder.Put("b.dod", MakeSavegame({13, 650000, false}));
    const Ran patch = RunTool({"diff", "--patch", a, b});
    ASSERT_EQ(patch.status, 1) << patch.err;
    const Ran applied = RunTool({"apply", a, "-"}, patch.out);
    ASSERT_EQ(applied.status, 0) << applied.err;
    const Ran after = RunTool({"diff", a, b});
    // Only value lines are compared: class and size lines remain, since a patch never changes
    // either.
    EXPECT_EQ(ValueLinesOf(after.out), "") << after.out;
    const Ran none = RunTool({"diff", "--patch", a, b});
    // After applying, a new patch is empty and diff --patch exits with 0.
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "{}\n");
}

// A character from one savegame into another: only that character changes,
// and it keeps its class.
TEST(ZarnokSaveWrite, ImportChangesOnlyItsCharacter) {
    Folder folder;
    const std::string a = folder.Put("a.dod", MakeSavegame({12, 0, false}));
    const auto bytes = MakeSavegame({13, 0, false});
    const std::string b = folder.Put("b.dod", bytes);
    const Ran exported = RunTool({"export", a, "3"});
    const Ran r = RunTool({"import", "--no-backup", b, "5", "-"}, exported.out);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto now = Bytes(b);
    const auto size = static_cast<int64_t>(bytes.size());
    const auto first = static_cast<size_t>(BlockPosition(size, 4));
    // Every byte outside block 4 is the same as before the import.
    for (size_t i = 0; i < bytes.size(); ++i)
        if (i < first || i >= first + CharacterBlockSize) {
            ASSERT_EQ(now[i], bytes[i]) << i;
        }
    // The class code inside the block is kept, not taken from the imported character.
    EXPECT_EQ(now[first + ClassCodeOffset], bytes[first + ClassCodeOffset]);
    auto json = nlohmann::json::parse(RunTool({"export", b, "5"}).out);
    auto want = nlohmann::json::parse(exported.out);
    // These keys depend on the block's position or on the kept class, so they are dropped before
    // the rest is compared.
    for (const char* key : {"number", "offset", "class", "class_code"}) {
        json.erase(key);
        want.erase(key);
    }
    EXPECT_EQ(json, want);
}

// What can go wrong around the write, on a file in memory: another program
// changing the file between the command's read and its write, a read-only
// file, a backup that cannot be made, a write or a flush that fails.
TEST(ZarnokSaveWrite, EveryWayAWriteEndsOnAFileInMemory) {
    const auto original = MakeSavegame({21, 0, true});
    const auto size = static_cast<int64_t>(original.size());
    // The file name is shown as given on the command line, here a relative name in the memory file
    // system.
    const std::string changed = "zarnok-save: editme.dod changed while it was being edited; nothing was written\n";
    // A backup's path is shown with the system's separators.
#ifdef _WIN32
    const std::string backupsShown = "backups\\editme-";
#else
    // "backups/editme-" is 15 characters; the check of the output further down relies on that
    // length.
    const std::string backupsShown = "backups/editme-";
#endif
    // Each fault is injected at one step: the save's guard read, the open for writing, the backup
    // folder, the write, the flush, or the read back.
    enum class Fault { None, OtherValue, OtherName, ReadOnly, NoBackupFolder, WriteFails, FlushFails, ReadBackFails, ChangedAfter };
    const struct {
        const char* what;
        Fault fault;
        bool noBackup;
        int status;
        std::string err;  // how it starts
        // True where the new Might was written before the failure. For a failed flush, the write
        // itself succeeded.
        bool written;     // the new value reached the file
    } cases[] = {
        {"written", Fault::None, false, 0, "", true},
        {"without a backup", Fault::None, true, 0, "", true},
        {"another value changed meanwhile", Fault::OtherValue, false, 2, changed, false},
        {"another name meanwhile", Fault::OtherName, false, 2, changed, false},
        {"read only", Fault::ReadOnly, false, 2, "zarnok-save: Unable to open editme.dod for writing; nothing was written\n", false},
        {"no backup possible", Fault::NoBackupFolder, false, 2,
         "zarnok-save: no backup of editme.dod could be made (no permission); nothing was written (--no-backup writes without one)\n",
         false},
        {"no backup possible, none asked for", Fault::NoBackupFolder, true, 0, "", true},
        {"the write fails", Fault::WriteFails, false, 1, "zarnok-save: writing editme.dod failed, and it may hold some of the new values: restore the backup " + backupsShown, false},
        {"the flush fails", Fault::FlushFails, false, 1, "zarnok-save: writing editme.dod failed, and it may hold some of the new values: restore the backup " + backupsShown, true},
        {"the write fails, no backup", Fault::WriteFails, true, 1, "zarnok-save: writing editme.dod failed, and it may hold some of the new values: no backup was made\n", false},
        {"the read back fails", Fault::ReadBackFails, false, 1,
         "zarnok-save: editme.dod was written but could not be read back: restore the backup " + backupsShown, true},
        // Another program right after the write: the read back finds another Might.
        {"the read back differs", Fault::ChangedAfter, true, 1,
         "zarnok-save: editme.dod was written but does not hold what was written (character 3 ", true},
    };
    // Character 3's Might sits at its block's position + 684 and is two bytes long.
    const int64_t might = BlockPosition(size, 2) + 684;
    // DecodeName gets the whole rest of the file from block 2's start, and reads the name from its
    // beginning.
    const std::string name = DecodeName(std::span<const uint8_t>(original).subspan(static_cast<size_t>(BlockPosition(size, 2))));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = std::make_shared<MemoryFile>();
        file->bytes = original;
        // The memory file system is built around this one file; backups it makes appear in
        // files->files.
        auto files = MemoryFileSystem::Around(file);
        // The command opens the file once, as its writer, and reads it: first
        // its load, then the save's guard, the backup's copy, and after the
        // flush the read back. Another program that ignores the writer's
        // lock (the game) may write between any two of them.
        int reads = 0;
        bool flushed = false;
        auto other = original;
        // Every case's "other" bytes differ in a value that the set does not touch, so they can
        // only reach the file through the injected swap.
        other[static_cast<size_t>(BlockPosition(size, 9) + 688)] ^= 1;  // character 10's Intellect
        // The OtherName case also flips the first byte of character 10's name.
        if (c.fault == Fault::OtherName) other[static_cast<size_t>(BlockPosition(size, 9))] ^= 1;
        if (c.fault == Fault::ReadOnly) file->readOnly = true;
        // Called before every operation on the file. Returning Fail makes that operation fail; the
        // log records the operation and whether it succeeded.
        file->faults = [&](MemoryFile::Op op, int64_t) {
            if (op == MemoryFile::Op::Sync) flushed = true;
            // On the guard read the bytes are swapped for the other program's. The command must
            // then see that the file changed since its load, and refuse.
            if (op == MemoryFile::Op::Read && ++reads == 2) {
                if (c.fault == Fault::OtherValue || c.fault == Fault::OtherName) file->bytes = other;
            }
            // The first read after a flush is the read back; flushed is reset so that only that
            // one read is affected.
            if (op == MemoryFile::Op::Read && flushed) {
                flushed = false;
                if (c.fault == Fault::ReadBackFails) return MemoryFile::Fault::Fail;
                // Flips the top bit of Might's low byte just before the read back, so the file no
                // longer holds what was written.
                if (c.fault == Fault::ChangedAfter) file->bytes[static_cast<size_t>(might)] ^= 0x80;
            }
            if (op == MemoryFile::Op::Write && c.fault == Fault::WriteFails) return MemoryFile::Fault::Fail;
            if (op == MemoryFile::Op::Sync && c.fault == Fault::FlushFails) return MemoryFile::Fault::Fail;
            return MemoryFile::Fault::None;
        };
        if (c.fault == Fault::NoBackupFolder) files->folderFault = [](const std::string&) { return IoError::NoPermission; };
        // The current Might + 1 within 16 bits, so set always has a change to make.
        const uint32_t want = (DecodeLittleEndian(&original[static_cast<size_t>(might)], 2) + 1) & 0xFFFF;
        std::vector<std::string> args = {"zarnok-save", "set", "editme.dod", "3.might=" + std::to_string(want)};
        if (c.noBackup) args.push_back("--no-backup");
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(RunZarnokSave(args, in, out, err, *files), c.status) << err.str();
        EXPECT_EQ(err.str().substr(0, c.err.size()), c.err);
        if (c.err.empty()) {
            EXPECT_EQ(err.str(), "");
        }

        // The new value, and no other byte: the file as another program left
        // it, with the command's one value where it wrote.
        auto expected = c.fault == Fault::OtherValue || c.fault == Fault::OtherName ? other : original;
        if (c.written) {
            expected[static_cast<size_t>(might)] = static_cast<uint8_t>(want);
            expected[static_cast<size_t>(might) + 1] = static_cast<uint8_t>(want >> 8);
        }
        if (c.fault == Fault::ChangedAfter) expected[static_cast<size_t>(might)] ^= 0x80;
        EXPECT_TRUE(file->bytes == expected);
        // A write counts only if a Write operation succeeded. That is false for WriteFails, and
        // for the refusals, which fail before any write.
        const bool wrote = std::any_of(file->log.begin(), file->log.end(),
                                       [](const MemoryFile::Record& r) { return r.op == MemoryFile::Op::Write && r.ok; });
        EXPECT_EQ(wrote, c.written);
        int backups = 0;
        std::string backup;
        // Backups are stored under "backups/" and must hold the original bytes, even where the
        // write failed afterwards.
        for (const auto& [path, f] : files->files)
            if (path.rfind("backups/", 0) == 0) {
                ++backups;
                backup = path;
                EXPECT_TRUE(f->bytes == original);
            }
        // A backup exists only when one was asked for and the command got as far as writing:
        // status 0 or 1. Every status-2 case stops before the backup.
        const bool backedUp = !c.noBackup && (c.status == 0 || c.status == 1);
        EXPECT_EQ(backups, backedUp ? 1 : 0);
        // backup.substr(15) drops "backups/editme-", which is added back with the system's
        // separator in backupsShown.
        if (c.status == 0)
            EXPECT_EQ(out.str(), "character 3 " + Windows1252ToUtf8(name) + ": Might " +
                                     std::to_string(DecodeLittleEndian(&original[static_cast<size_t>(might)], 2)) +
                                     " -> " + std::to_string(want) + "\n" +
                                     (backedUp ? "backup: " + backupsShown + backup.substr(15) + "\n" : ""));
        else
            EXPECT_EQ(out.str(), "");
    }
}

// The program's commands come from one table: each one it lists has its
// help, with its usage and an example of its own, and is in the main help;
// a command it does not know is named with the list, and runs no other.
TEST(ZarnokSaveCommands, EveryListedCommandHasHelpAndAnExampleAndAnUnknownOneRunsNone) {
    // --commands prints one command name per line; the loop below checks each of them.
    const Ran list = RunTool({"--commands"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> names;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    ASSERT_FALSE(names.empty());
    for (const char* known : {"info", "dump", "diff", "check", "set", "apply", "export", "import"})
        EXPECT_NE(std::find(names.begin(), names.end(), known), names.end()) << known;
    const Ran top = RunTool({"--help"});
    EXPECT_EQ(top.status, 0);
    // --commands works but must not appear in the main help.
    EXPECT_EQ(top.out.find("--commands"), std::string::npos) << "a hidden option";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Ran help = RunTool({name, "--help"});
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_NE(help.out.find("Usage: zarnok-save " + name + " "), std::string::npos) << help.out;
        // The example must come after a line starting "Example", and must run the same command.
        const size_t example = help.out.find("\nExample");
        ASSERT_NE(example, std::string::npos) << help.out;
        EXPECT_NE(help.out.find("\n  zarnok-save " + name + " ", example), std::string::npos) << help.out;
        // Each command appears in the main help on a line of its own, indented by two spaces.
        EXPECT_NE(top.out.find("\n  " + name + " "), std::string::npos) << top.out;
    }

    Folder folder;
    const std::string missing = folder.Path("missing.dod");
    // A case difference and an extra letter are both unknown: names match exactly, with no prefix
    // or case-blind matching.
    for (const std::string unknown : {"frobnicate", "Check", "checks"}) {
        const Ran r = RunTool({unknown, missing});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("zarnok-save: unknown command " + unknown + " (", 0), 0u) << r.err;
        for (const std::string& name : names) EXPECT_NE(r.err.find(" " + name), std::string::npos) << name;
        // No command may run in place of the unknown one: it would fail to open the missing file
        // and say so.
        EXPECT_EQ(r.err.find("Unable to open"), std::string::npos) << "no command ran: " << r.err;
    }
}

#ifndef _WIN32
// The program itself, as a shell runs it.
TEST(ZarnokSaveProgram, ExitStatusesAndAFifoThatDoesNotHang) {
    Folder folder;
    const std::string plain = folder.Put("plain.dod", MakeSavegame({4, 0, false}));
    const std::string awkward = folder.Put("awkward.dod", MakeSavegame({4, 0, true}));
    const std::string fifo = folder.Path("fifo.dod");
    // Opening a FIFO for reading blocks until a writer comes, so a command that opened it the
    // plain way would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"--version", 0},
        {"diff --help", 0},
        {"check '" + plain + "'", 0},
        {"check '" + awkward + "'", 1},
        {"diff '" + plain + "' '" + plain + "'", 0},
        {"diff '" + plain + "' '" + awkward + "'", 1},
        {"info '" + fifo + "'", 2},
        {"diff '" + plain + "' '" + fifo + "'", 2},
        {"info", 2},
        {"check '" + plain + "' '" + plain + "'", 0},
        {"check '" + plain + "' '" + awkward + "' '" + plain + "'", 1},
        {"check '" + awkward + "' '" + fifo + "'", 2},
        {"set '" + fifo + "' gold=1", 2},
        {"apply '" + plain + "' '" + fifo + "'", 2},
        {"export '" + plain + "' 3", 0},
        // Last: its message is looked at below.
        {"frobnicate '" + plain + "'", 2},
    };
    const std::string err = folder.Path("err.txt");
    for (const auto& c : cases) {
        // timeout: a program that waits for a writer to the FIFO fails with 124.
        const std::string command =
            "timeout 30 '" ZARNOK_SAVE_PROGRAM "' " + c.args + " >/dev/null 2>'" + err + "' </dev/null";
        const int raw = std::system(command.c_str());
        // A run killed by a signal does not count as an exit, so the status check below would be
        // meaningless.
        ASSERT_TRUE(WIFEXITED(raw)) << c.args;
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.args;
    }
    std::ifstream text(err);
    // The error file is rewritten on every run, so after the loop it holds only the last case's
    // error output.
    const std::string last((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_NE(last.find("frobnicate"), std::string::npos) << last;
}

// What a shell user meets besides the commands' own work: output that cannot
// be written, the parser's messages, each command's help.
TEST(ZarnokSaveProgram, FullOutputParserErrorsAndHelp) {
    Folder folder;
    const std::string plain = folder.Put("plain.dod", MakeSavegame({4, 0, false}));
    const std::string out = folder.Path("out.txt");
    // Runs the program through the shell, with its error output in a file. The exit status is -1
    // if the program did not exit normally.
    auto run = [&](const std::string& args) {
        const std::string command = "timeout 30 '" ZARNOK_SAVE_PROGRAM "' " + args + " 2>'" + out + "' </dev/null";
        const int raw = std::system(command.c_str());
        std::ifstream text(out);
        return std::make_pair(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                              std::string((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>()));
    };
    for (const std::string command : {"dump", "info"}) {
        // Every write to /dev/full fails, so dump and info must notice the failed output and exit
        // with 2.
        const auto [status, err] = run(command + " '" + plain + "' >/dev/full");
        EXPECT_EQ(status, 2) << command;
        EXPECT_EQ(err, "zarnok-save: Unable to write to the standard output\n") << command;
    }
    // After a write: exit status 1 (2 would say nothing was written), the
    // news on the standard error with the backup to restore, and the file
    // holding the new value.
    {
        // The file is written before the change list fails to print, so the status is 1 and the
        // error output names the backup.
        auto [status, err] = run("set '" + plain + "' gold=11 >/dev/full");
        EXPECT_EQ(status, 1);
        const std::string start = "zarnok-save: " + plain + " was written, but the list of changes could not be "
                                  "written to the standard output; backup: " + folder.Path("backups/plain-");
        EXPECT_EQ(err.substr(0, start.size()), start) << err;
        EXPECT_EQ(Decoded(plain).Values.Gold, 11u);
        std::tie(status, err) = run("set --no-backup '" + plain + "' gold=12 >/dev/full");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err, "zarnok-save: " + plain + " was written, but the list of changes could not be written to the "
                       "standard output; no backup was made\n");
        EXPECT_EQ(Decoded(plain).Values.Gold, 12u);
        // A dry run writes no file, so failed output gives 2, as with the read-only commands.
        std::tie(status, err) = run("set --dry-run '" + plain + "' gold=13 >/dev/full");
        EXPECT_EQ(status, 2) << "nothing written: still 2";
        EXPECT_EQ(err, "zarnok-save: Unable to write to the standard output\n");
    }
    const struct {
        std::string args;
        std::string err;
    } parse[] = {
        {"set '" + plain + "' >/dev/null", "zarnok-save: NAME=VALUE is required\nRun 'zarnok-save set --help' for more information.\n"},
        {"diff --frob a b >/dev/null",
         "zarnok-save: The following argument was not expected: --frob\nRun 'zarnok-save diff --help' for more information.\n"},
        {">/dev/null", "zarnok-save: A subcommand is required\nRun 'zarnok-save --help' for more information.\n"},
    };
    for (const auto& c : parse) {
        const auto [status, err] = run(c.args);
        EXPECT_EQ(status, 2) << c.args;
        EXPECT_EQ(err, c.err) << c.args;
    }
    for (const char* command : {"info", "dump", "diff", "check", "set", "apply", "export", "import"}) {
        // The help goes to the standard output, which the lambda's own redirect sends to the file
        // it reads back.
        const auto [status, help] = run(std::string(command) + " --help 2>&1 >'" + out + "'");
        EXPECT_EQ(status, 0) << command;
        EXPECT_NE(help.find("Usage: zarnok-save " + std::string(command) + " "), std::string::npos) << help;
        EXPECT_NE(help.find("\n  zarnok-save " + std::string(command) + " "), std::string::npos) << help;
    }
}
#endif

#ifdef _WIN32
namespace {

// Runs zarnok-save.exe with `arguments`, its output and errors to one file;
// returns its exit status and what it printed.
std::pair<DWORD, std::string> RunExe(const Folder& folder, const std::wstring& arguments) {
    // The path of this test program; the tool is looked for two folders up from it.
    wchar_t self[MAX_PATH];
    EXPECT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const fs::path program = fs::path(self).parent_path().parent_path() / "tools" / "zarnok-save" / "zarnok-save.exe";
    EXPECT_TRUE(fs::exists(program));
    const std::string output = folder.Path("out.txt");
    // The handle must be inheritable, or the child could not write to it.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE out = ::CreateFileW(fs::u8path(output).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(out, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Only standard output and error are set; both go to one file.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    // CreateProcessW may modify the command line, so it is given a writable buffer from a
    // non-const string.
    std::wstring command = L"zarnok-save " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &startup, &process);
    ::CloseHandle(out);
    EXPECT_TRUE(started);
    if (!started) return {99, ""};
    ::WaitForSingleObject(process.hProcess, 60000);
    // Stays 99 if GetExitCodeProcess fails.
    DWORD status = 99;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    // Read in binary mode, so the tool's CRLF line endings come through for the checks.
    std::ifstream text(fs::u8path(output), std::ios::binary);
    return {status, std::string((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>())};
}

}  // namespace

// The program itself: its arguments taken as UTF-16, its output to a file in
// UTF-8, as on Linux; a set writes beside a file of any name, with its
// backup in backups/ there.
TEST(ZarnokSaveProgram, TakesUnicodePathsAndWritesUtf8ToAFile) {
    Folder folder;
    auto bytes = MakeSavegame({6, 0, false});
    // 0xC9 is É in Windows-1252. The copy includes the NUL that ends the name.
    const char name[] = "\xC9mile";
    std::copy(std::begin(name), std::end(name), bytes.begin() + BlockPosition(static_cast<int64_t>(bytes.size()), 0));
    // A file name with characters outside the ANSI code page and a space, which reach the tool
    // only through UTF-16 arguments.
    const std::string save = folder.Put("s\u00E4ve \u03A9.dod", bytes);
    // Quoted, because the path contains a space.
    const std::wstring quoted = L"\"" + fs::u8path(save).wstring() + L"\"";

    auto [status, shown] = RunExe(folder, L"info " + quoted);
    EXPECT_EQ(status, 0u) << shown;
    EXPECT_NE(shown.find("file:   " + save), std::string::npos) << shown;
    EXPECT_NE(shown.find("  1  \u00C9mile "), std::string::npos) << shown;

    std::tie(status, shown) = RunExe(folder, L"set " + quoted + L" 1.name=\u00C9lo\u20AC 2.luck=200");
    EXPECT_EQ(status, 0u) << shown;
    // Console output on Windows ends lines with CRLF, even when it goes to a file.
    EXPECT_EQ(shown.rfind("character 1 \u00C9mile: Name \"\u00C9mile\" -> \"\u00C9lo\u20AC\"\r\n", 0), 0u) << shown;
    const fs::path backups = fs::u8path(folder.Path("backups"));
    ASSERT_TRUE(fs::is_directory(backups));
    const std::vector<fs::path> made{fs::directory_iterator(backups), fs::directory_iterator()};
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Utf8(made[0].filename()).rfind("s\u00E4ve \u03A9-", 0), 0u);
    EXPECT_EQ(Bytes(Utf8(made[0])), bytes);
    // The name is stored in Windows-1252: É as 0xC9 and the euro sign as 0x80.
    EXPECT_EQ(Decoded(save).Characters[0].Name, "\xC9lo\x80");
    EXPECT_EQ(Decoded(save).Characters[1].Luck, 200u);

    // A refusal writes nothing.
    const auto now = Bytes(save);
    std::tie(status, shown) = RunExe(folder, L"set " + quoted + L" 2.luck=70000");
    EXPECT_EQ(status, 2u) << shown;
    // The refusal text is the same as on Linux, apart from the CRLF.
    EXPECT_EQ(shown, "zarnok-save: 2.luck=70000: out of range; 0 to 65535 allowed; nothing was written\r\n");
    EXPECT_EQ(Bytes(save), now);
}
#endif
