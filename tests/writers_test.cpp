// The write side under attack: two writers at once, a writer beside a
// reader, hostile patches, and output that cannot be written after a write.
// On real files, as a script and a second script (or the window) meet them.
#include "tests/zarnok_save_testing.h"

#include "savegame/core/savegame.h"
#include "tools/savegen/savegen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

#ifndef _WIN32
#include "savegame/core/posix_calls.h"

#include <sys/file.h>
#endif


namespace {

using namespace std::chrono_literals;

Savegame Read(const std::string& path) {
    Savegame s;
    EXPECT_EQ(ReadSavegameFile(*PlatformFileSystem(), path, s), ReadStatus::Ok) << path;
    return s;
}

// Two commands on one savegame at the same moment, each in a thread of its
// own with its own open of the file: each waits for the other, then works on
// what the other wrote. Neither value is lost, neither command fails, and no
// read back takes the other's value for damage.
TEST(TwoWriters, NeitherLosesAValueNorTakesTheOthersForDamage) {
    Folder folder;
    const std::string path = folder.Put("party.dod", MakeSavegame({7, 0, false}));
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const bool sameValue = round % 2 == 0;
        const uint32_t a = 1000 + round, b = 5000 + round;
        const std::string other = (sameValue ? "gold=" : "food=") + std::to_string(b);
        Ran first, second;
        std::thread one([&] { first = RunTool({"set", path, "gold=" + std::to_string(a), "--no-backup"}); });
        std::thread two([&] { second = RunTool({"set", path, other, "--no-backup"}); });
        one.join();
        two.join();
        EXPECT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(second.status, 0) << second.err;
        const Savegame now = Read(path);
        if (sameValue) {
            EXPECT_TRUE(now.Values.Gold == a || now.Values.Gold == b) << now.Values.Gold;
        } else {
            EXPECT_EQ(now.Values.Gold, a);
            EXPECT_EQ(now.Values.Food, b);
        }
    }
}

#ifndef _WIN32
// The savegame replaced under its name just as a command opens it (a save by
// replacement, a restore): the command writes the file the name leads to
// now, not the one it first opened, which no name leads to any more.
TEST(TwoWriters, AFileReplacedAsTheCommandOpensItIsNotTheOneWritten) {
    Folder folder;
    const std::string path = folder.Put("party.dod", MakeSavegame({7, 0, false}));
    const std::string other = folder.Put("other.dod", MakeSavegame({9, 0, false}));
    const PosixCalls saved = CurrentPosixCalls();
    bool replaced = false;
    CurrentPosixCalls().flock = [&](int fd, int operation) {
        if (!replaced && (operation & LOCK_EX)) {
            replaced = true;
            EXPECT_EQ(std::rename(other.c_str(), path.c_str()), 0);
        }
        return saved.flock(fd, operation);
    };
    const Ran ran = RunTool({"set", path, "gold=4242", "--no-backup"});
    CurrentPosixCalls() = saved;
    ASSERT_TRUE(replaced);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(Read(path).Values.Gold, 4242u);
}

// A path that is no UTF-8 (Linux names are bytes) comes out of every JSON
// listing with its odd bytes replaced, as valid JSON, never as a crash.
TEST(HostilePaths, ThatAreNoUtf8ComeOutAsValidJson) {
    Folder folder;
    const std::string path = folder.Put("p\xe9.dod", MakeSavegame({7, 0, false}));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"check", "--json", path}, {"backups", "--json", path}, {"check", "--json", path + "\xff-missing"}}) {
        SCOPED_TRACE(args[0]);
        const Ran ran = RunTool(args);
        EXPECT_TRUE(nlohmann::json::accept(ran.out)) << ran.out << ran.err;
    }
}
#endif

// The window's SAVE tries the lock once, as a user may try again: beside a
// command it either goes first, or finds the file held (its edits stay), or,
// coming after, finds the file changed and asks (here: do not overwrite).
// The command's value always lands, and the window's whenever it says so.
TEST(TwoWriters, TheWindowsSaveBesideACommand) {
    Folder folder;
    const std::string path = folder.Put("party.dod", MakeSavegame({8, 0, false}));
    int written = 0, held = 0, asked = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Savegame saved = Read(path);
        Roster roster = saved.Characters;
        const uint32_t might = (roster[0].Might + 1) & 0xFFFF;
        roster[0].Might = might;
        SaveRequest window;
        window.path = path;
        window.saved = &saved;
        window.roster = &roster;
        window.values = saved.Values;
        window.fileChanged = [&] { return ++asked, false; };
        const uint32_t gold = 2000 + round;
        SaveResult result;
        Ran command;
        // The window later and later, from before the command to after it.
        std::thread a([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
            result = SaveSavegame(*PlatformFileSystem(), window);
        });
        std::thread b([&] { command = RunTool({"set", path, "gold=" + std::to_string(gold), "--no-backup"}); });
        a.join();
        b.join();
        EXPECT_EQ(command.status, 0) << command.err;
        const Savegame now = Read(path);
        EXPECT_EQ(now.Values.Gold, gold);
        if (result.status == SaveStatus::Written) {
            ++written;
            EXPECT_EQ(now.Characters[0].Might, might);
        } else {
            EXPECT_TRUE(result.status == SaveStatus::Busy || result.status == SaveStatus::Cancelled)
                << static_cast<int>(result.status);
            held += result.status == SaveStatus::Busy;
            EXPECT_NE(now.Characters[0].Might, might);
        }
    }
    std::printf("window first %d, found it held %d, asked %d of 40\n", written, held, asked);
}

// A writer that holds the file: readers go on, a second writer waits for it,
// and gives up after five seconds without writing a byte; the window's SAVE
// does not wait at all.
TEST(TwoWriters, AHeldFileIsWaitedForThenRefused) {
    Folder folder;
    const std::string path = folder.Put("party.dod", MakeSavegame({9, 0, false}));
    IoError error = IoError::None;
    auto holder = OpenWriter(*PlatformFileSystem(), path, 0ms, error);
    ASSERT_TRUE(holder);
    EXPECT_EQ(RunTool({"info", path}).status, 0) << "a reader beside a writer";
    Savegame read;
    EXPECT_EQ(ReadSavegameFile(*PlatformFileSystem(), path, read), ReadStatus::Ok);

    // Let go while the command waits: it goes on.
    std::thread letGo([&] {
        std::this_thread::sleep_for(300ms);
        holder.reset();
    });
    const Ran waited = RunTool({"set", path, "gold=17", "--no-backup"});
    letGo.join();
    EXPECT_EQ(waited.status, 0) << waited.err;
    EXPECT_EQ(Read(path).Values.Gold, 17u);

    holder = OpenWriter(*PlatformFileSystem(), path, 0ms, error);
    ASSERT_TRUE(holder);
    const std::vector<uint8_t> before = Bytes(path);
    const auto start = std::chrono::steady_clock::now();
    const Ran refused = RunTool({"set", path, "gold=18"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4s) << "it waited for the writer";
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "zarnok-save: " + path + " is being written by another program; nothing was written\n");
    EXPECT_EQ(Bytes(path), before);
    EXPECT_FALSE(fs::exists(fs::u8path(folder.Path("backups")))) << "no backup of a file it did not write";

    Savegame saved = Read(path);
    Roster roster = saved.Characters;
    roster[3].Luck ^= 1;
    SaveRequest window;
    window.path = path;
    window.saved = &saved;
    window.roster = &roster;
    window.values = saved.Values;
    EXPECT_EQ(SaveSavegame(*PlatformFileSystem(), window).status, SaveStatus::Busy);
    EXPECT_EQ(Bytes(path), before);
}

// A stream of zeros that never ends, counting what was taken from it.
class Endless final : public std::streambuf {
public:
    size_t taken = 0;

protected:
    int_type underflow() override {
        setg(chunk_, chunk_, chunk_ + sizeof chunk_);
        taken += sizeof chunk_;
        return traits_type::to_int_type(chunk_[0]);
    }

private:
    char chunk_[4096] = {};
};

std::string Nested(const std::string& open, const std::string& inner, const std::string& close, size_t depth) {
    std::string text;
    text.reserve((open.size() + close.size()) * depth + inner.size());
    for (size_t i = 0; i < depth; ++i) text += open;
    text += inner;
    for (size_t i = 0; i < depth; ++i) text += close;
    return text;
}

// What a careless or hostile script feeds `apply` and `import`: each is
// refused with one line (exit status 2), and the file keeps every byte.
TEST(HostilePatches, AreRefusedInOneLineAndWriteNothing) {
    Folder folder;
    const std::vector<uint8_t> original = MakeSavegame({10, 0, false});
    const std::string path = folder.Put("party.dod", original);
    const std::string deepFile = folder.Put("deep.json", [] {
        const std::string text = Nested("[", "", "]", 100000);
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;  // the standard input
        std::string says;   // a part of the one line
    } cases[] = {
        {"lists nested 100,000 deep", {"apply", path, deepFile}, "", "nested deeper than 64 levels"},
        {"objects nested in a value", {"apply", path, "-"}, "{\"party\":{\"gold\":" + Nested("{\"a\":", "1", "}", 100000) + "}}",
         "nested deeper than 64 levels"},
        {"a character nested deep", {"import", path, "3", "-"}, Nested("{\"name\":", "\"x\"", "}", 5000),
         "nested deeper than 64 levels"},
        {"65 levels", {"apply", path, "-"}, Nested("[", "", "]", 65), "nested deeper than 64 levels"},
        {"64 levels are only of the wrong shape", {"apply", path, "-"}, Nested("[", "", "]", 64), "not an object"},
        {"a number past a double", {"apply", path, "-"}, "{\"party\":{\"gold\":1e400}}",
         "a number out of range at line 1, column 18 (1e400)"},
        {"and below", {"apply", path, "-"}, "{\"party\":\n {\"food\": -1e400}}",
         "a number out of range at line 2, column 11 (-1e400)"},
        {"a NUL after the document", {"apply", path, "-"}, std::string("{}\0{\"party\":{\"gold\":1}}", 24),
         "a NUL byte at line 1, column 3"},
        {"text after the document", {"apply", path, "-"}, "{} {\"party\":{\"gold\":1}}", "not JSON"},
        {"1e3 is no whole number here", {"apply", path, "-"}, "{\"party\":{\"gold\":1e3}}", "not a whole number"},
        {"nor is 5.0", {"apply", path, "-"}, "{\"party\":{\"gold\":5.0}}", "not a whole number"},
        {"a control character in a name", {"set", path, "2.name=Bel\tric"}, "", "U+0009 is a control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ran r = RunTool(c.args, c.input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("zarnok-save: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
        EXPECT_EQ(Bytes(path), original);
    }

    // A standard input without end is read no further than its cap.
    Endless zeros;
    std::istream in(&zeros);
    std::ostringstream out, err;
    EXPECT_EQ(RunZarnokSave({"zarnok-save", "apply", path, "-"}, in, out, err, *PlatformFileSystem()), 2);
    EXPECT_EQ(err.str(), "zarnok-save: the standard input is too large for a patch or a character (more than 1048576 "
                         "bytes); nothing was written\n");
    EXPECT_LE(zeros.taken, size_t{2} << 20);
    EXPECT_EQ(Bytes(path), original);

    // "-0" is a whole number: 0.
    const Ran zero = RunTool({"apply", path, "-", "--no-backup"}, "{\"party\":{\"gold\":-0}}");
    EXPECT_EQ(zero.status, 0) << zero.err;
    EXPECT_EQ(Read(path).Values.Gold, 0u);
}


}  // namespace
