// zarnok-save: its commands on generated savegames and on files that are no
// savegames, through the library and, for the exit statuses, the program.
#include "tools/savegen/savegen.h"
#include "tools/zarnok-save/zarnok_save.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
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

std::string Utf8(const fs::path& p) {
    const auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

// A folder of the test's own, gone afterwards.
class Folder {
public:
    Folder() {
        std::random_device random;
        path_ = fs::temp_directory_path() /
                ("zarnok-save-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream f(path_ / fs::u8path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }
    std::string Path(const std::string& name) const { return Utf8(path_ / fs::u8path(name)); }

private:
    fs::path path_;
};

struct Ran {
    int status = -1;
    std::string out, err;
};
Ran RunTool(std::vector<std::string> args) {
    args.insert(args.begin(), "zarnok-save");
    std::ostringstream out, err;
    Ran r;
    r.status = RunZarnokSave(args, out, err, *PlatformFileSystem());
    r.out = out.str();
    r.err = err.str();
    return r;
}

std::span<const uint8_t, CharacterBlockSize> Block(const std::vector<uint8_t>& file, int index) {
    const auto at = static_cast<size_t>(BlockPosition(static_cast<int64_t>(file.size()), index));
    return std::span<const uint8_t, CharacterBlockSize>(file.data() + at, CharacterBlockSize);
}

// Where the spell bytes of a block are, in no particular order.
std::vector<int> SpellOffsets() {
    std::vector<int> offsets;
    for (int k = 0; k < SchoolCount; ++k)
        for (int j = 0; j < SchoolSpellCount; ++j) offsets.push_back(SpellGridOffset + SpellGroupStride * k + j);
    for (int j = 0; j < MinorSpellCount; ++j)
        for (int group : {DarkElfSpellOffset, VampireSpellOffset, DragonSpellOffset}) offsets.push_back(group + j);
    return offsets;
}

bool OddSkillWord(const uint8_t* p) {
    const unsigned word = p[0] | (p[1] << 8);
    return (word & 0xFE00u) != 0 || std::popcount(word & 0x1C0u) > 1;
}

}  // namespace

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
    std::set<std::string> seen;
    for (int b = 1; b < 256; ++b) seen.insert(Windows1252ToUtf8(std::string(1, static_cast<char>(b))));
    EXPECT_EQ(seen.size(), 255u);
}

TEST(ZarnokSaveDump, JsonAgreesWithTheDecodingFieldByField) {
    const struct {
        uint64_t seed;
        bool awkward;
    } cases[] = {{3, false}, {5, true}, {11, true}};
    const std::pair<const char*, uint32_t CharData::*> numbers[] = {
        {"might", &CharData::Might},         {"intellect", &CharData::Intellect}, {"personality", &CharData::Personality},
        {"endurance", &CharData::Endurance}, {"accuracy", &CharData::Accuracy},   {"speed", &CharData::Speed},
        {"luck", &CharData::Luck},           {"birth_year", &CharData::BirthYear}, {"age", &CharData::Age},
        {"skill_points", &CharData::SkillPoints}, {"voice", &CharData::Voice},    {"portrait", &CharData::Portrait},
    };
    const char* schools[] = {"fire", "air", "water", "earth", "spirit", "mind", "body", "light", "dark"};
    Folder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + (c.awkward ? ", awkward" : ""));
        auto bytes = MakeSavegame({c.seed, 0, c.awkward});
        const auto size = static_cast<int64_t>(bytes.size());
        // A name with bytes above 0x7F, two of them undefined in the code page.
        const char name[] = "\xC9l\x81\x9D";
        std::copy(std::begin(name), std::end(name), bytes.begin() + BlockPosition(size, 1));
        const Ran r = RunTool({"dump", "--json", folder.Put("save.dod", bytes)});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["schema"], 1);
        EXPECT_EQ(doc["size"], size);
        EXPECT_EQ(doc["party"]["gold"], DecodeLittleEndian(&bytes[static_cast<size_t>(GoldPosition(size))], 4));
        EXPECT_EQ(doc["party"]["food"], DecodeLittleEndian(&bytes[static_cast<size_t>(FoodPosition(size))], 4));
        EXPECT_EQ(doc["characters"][1]["name"], "\u00C9l\u0081\u009D");
        ASSERT_EQ(doc["characters"].size(), size_t{CharacterCount});
        for (int i = 0; i < CharacterCount; ++i) {
            SCOPED_TRACE("character " + std::to_string(i));
            CharData want;
            DecodeCharData(want, Block(bytes, i));
            const auto& got = doc["characters"][static_cast<size_t>(i)];
            EXPECT_EQ(got["number"], i + 1);
            EXPECT_EQ(got["offset"], BlockPosition(size, i));
            EXPECT_EQ(got["name"], Windows1252ToUtf8(want.Name));
            EXPECT_EQ(got["class"], want.ClassTitle);
            EXPECT_EQ(got["class_code"], Block(bytes, i)[ClassCodeOffset]);
            for (const auto& [key, member] : numbers) EXPECT_EQ(got[key], want.*member) << key;
            ASSERT_EQ(got["skills"].size(), size_t{SkillCount});
            for (size_t k = 0; k < SkillCount; ++k) {
                const auto& skill = got["skills"][k];
                EXPECT_EQ(skill["level"], want.SkillLevel[k]) << k;
                const char* rank = want.SkillGrandmaster[k] ? "Grandmaster"
                                   : want.SkillMaster[k]    ? "Master"
                                   : want.SkillExpert[k]    ? "Expert"
                                                            : "Normal";
                EXPECT_EQ(skill["rank"], rank) << k;
            }
            for (size_t k = 0; k < SchoolCount; ++k)
                EXPECT_EQ(got["spells"][schools[k]].get<std::vector<bool>>(),
                          std::vector<bool>(want.SchoolSpells[k].begin(), want.SchoolSpells[k].end()))
                    << schools[k];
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
    Savegame s = saved;
    CharData& third = s.Characters[2];
    const uint32_t oldMight = third.Might;
    third.Might = (third.Might + 84) & 0xFFFF;
    s.Characters[0].SkillLevel[5] = (s.Characters[0].SkillLevel[5] + 3) % 64;  // Bow
    s.Characters[4].VampireSpells[1] = !s.Characters[4].VampireSpells[1];
    const uint32_t oldGold = s.Values.Gold;
    s.Values.Gold += 1000;
    ASSERT_EQ(SaveEdited(*files, after, saved, s).status, SaveStatus::Written);

    const std::set<int64_t> values = {
        BlockPosition(size, 2) + 684,
        BlockPosition(size, 0) + SkillWordOffset(5),
        BlockPosition(size, 4) + VampireSpellOffset + 1,
        GoldPosition(size),
    };
    const std::set<int64_t> rawOnly;

    LoadedSave a, b;
    ASSERT_EQ(LoadSave(*files, before, a).status, ReadStatus::Ok);
    ASSERT_EQ(LoadSave(*files, after, b).status, ReadStatus::Ok);
    const DiffResult d = DiffSaves(a, b);
    std::set<int64_t> gotValues, gotRawOnly;
    for (const FieldDifference& f : d.fields) (f.rawOnly ? gotRawOnly : gotValues).insert(f.position);
    EXPECT_EQ(gotValues, values);
    EXPECT_EQ(gotRawOnly, rawOnly);
    EXPECT_EQ(d.outsideRanges, 0);
    EXPECT_FALSE(d.readFailed);

    const Ran r = RunTool({"diff", before, after});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string might = "character 3 " + third.Name + ": Might " + std::to_string(oldMight) + " -> " +
                              std::to_string(third.Might) + "\n";
    EXPECT_NE(r.out.find(might), std::string::npos) << r.out;
    const std::string gold = "party: Gold " + std::to_string(oldGold) + " -> " + std::to_string(oldGold + 1000) + "\n";
    EXPECT_NE(r.out.find(gold), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("raw only"), std::string::npos) << r.out;

    const Ran same = RunTool({"diff", before, before});
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_EQ(same.out, "");
}

TEST(ZarnokSaveDiff, BytesOutsideTheFieldsAsRanges) {
    Folder folder;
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
    ASSERT_EQ(d.fields.size(), 1u);
    EXPECT_EQ(d.fields[0].field, "Class");
    EXPECT_FALSE(d.fields[0].rawOnly);

    // Many ranges: the first ones listed, the rest counted.
    auto scattered = bytes;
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
            if (std::find(block.begin(), block.begin() + NameFieldSize, 0) == block.begin() + NameFieldSize)
                expected.insert(base);
            if (block[ClassCodeOffset] >= 16) expected.insert(base + ClassCodeOffset);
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
            EXPECT_EQ(f.character, (f.position - BlockPosition(size, 0)) / CharacterBlockSize);
            got.insert(f.position);
        }
        EXPECT_EQ(got, expected);
        const Ran r = RunTool({"check", path});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("character 8 "), std::string::npos);
        EXPECT_NE(r.out.find(": class code 200 "), std::string::npos) << r.out;
    }
    // A plain file has nothing to list, though its names' fields hold bytes
    // after the NUL.
    const Ran plain = RunTool({"check", folder.Put("plain.dod", MakeSavegame({5, 0, false}))});
    EXPECT_EQ(plain.status, 0) << plain.out;
}

TEST(ZarnokSaveErrors, NoSavegameIsAnErrorNamingThePathAsGiven) {
    Folder folder;
    const std::string good = folder.Put("good.dod", MakeSavegame({2, 0, false}));
    const std::string shortFile = folder.Put("short.dod", std::vector<uint8_t>(1000, 7));
    const std::string huge = folder.Put("huge.dod", {});
    fs::resize_file(fs::u8path(huge), uint64_t{1} << 31);  // sparse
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
        {{"diff", good, folder.Put("other-size.dod", MakeSavegame({2, 600000, false}))},
         good + " and " + folder.Path("other-size.dod") +
             " differ in size (" + std::to_string(fs::file_size(fs::u8path(good))) +
             " and 600000 bytes): only savegames of the same size are compared"},
    };
    for (const auto& c : cases) {
        const Ran r = RunTool(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err, "zarnok-save: " + c.err + "\n");
        EXPECT_EQ(r.out, "");
    }
}

#ifndef _WIN32
// The program itself, as a shell runs it.
TEST(ZarnokSaveProgram, ExitStatusesAndAFifoThatDoesNotHang) {
    Folder folder;
    const std::string plain = folder.Put("plain.dod", MakeSavegame({4, 0, false}));
    const std::string awkward = folder.Put("awkward.dod", MakeSavegame({4, 0, true}));
    const std::string fifo = folder.Path("fifo.dod");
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
        {"frobnicate '" + plain + "'", 2},
    };
    const std::string err = folder.Path("err.txt");
    for (const auto& c : cases) {
        // timeout: a program that waits for a writer to the FIFO fails with 124.
        const std::string command =
            "timeout 30 '" ZARNOK_SAVE_PROGRAM "' " + c.args + " >/dev/null 2>'" + err + "' </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.args;
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.args;
    }
    std::ifstream text(err);
    const std::string last((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_NE(last.find("frobnicate"), std::string::npos) << last;
}
#endif

#ifdef _WIN32
// The program itself: its arguments taken as UTF-16, its output to a file in
// UTF-8, as on Linux.
TEST(ZarnokSaveProgram, TakesUnicodePathsAndWritesUtf8ToAFile) {
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const fs::path program = fs::path(self).parent_path().parent_path() / "tools" / "zarnok-save" / "zarnok-save.exe";
    ASSERT_TRUE(fs::exists(program));

    Folder folder;
    auto bytes = MakeSavegame({6, 0, false});
    const char name[] = "\xC9mile";
    std::copy(std::begin(name), std::end(name), bytes.begin() + BlockPosition(static_cast<int64_t>(bytes.size()), 0));
    const std::string save = folder.Put("s\u00E4ve \u03A9.dod", bytes);
    const std::string output = folder.Path("out.txt");

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE out = ::CreateFileW(fs::u8path(output).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    std::wstring command = L"zarnok-save info \"" + fs::u8path(save).wstring() + L"\"";
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &startup, &process);
    ::CloseHandle(out);
    ASSERT_TRUE(started);
    ::WaitForSingleObject(process.hProcess, 60000);
    DWORD status = 99;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);

    std::ifstream text(fs::u8path(output), std::ios::binary);
    const std::string shown((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0u) << shown;
    EXPECT_NE(shown.find("file:   " + save), std::string::npos) << shown;
    EXPECT_NE(shown.find("  1  \u00C9mile "), std::string::npos) << shown;
}
#endif
