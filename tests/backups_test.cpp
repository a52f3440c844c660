// zarnok-save backups and restore, on real files as a player's folder holds
// them: the listing, restoring byte for byte, pruning; apply of kept edits;
// diff and check as JSON.
#include "tests/zarnok_save_testing.h"

#include "savegame/core/kept.h"
#include "savegame/core/memory_file.h"
#include "savegame/core/sha256.h"
#include "tools/savegen/savegen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace {

// A path this program made, as it prints it.
std::string Shown(std::string path) {
#ifdef _WIN32
    // On Windows every forward slash becomes a backslash, so expected text matches paths the tool
    // builds itself; elsewhere the path is returned as it is.
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// Full lowercase-or-upper hex as HexOf gives it; the listing shows only the first 12 characters of
// it, hence the substr(0, 12) in the cases.
std::string Sha(const std::vector<uint8_t>& bytes) { return HexOf(Sha256Of(bytes)); }

// Gives bare file names, not paths, of every entry in backups/, including kept edits, partial
// copies, other savegames' backups and unrelated files. The set is empty when the folder does not
// exist, so callers can take set differences either way.
std::set<std::string> BackupsIn(const Folder& folder) {
    std::set<std::string> names;
    const fs::path backups = fs::u8path(folder.Path("backups"));
    if (fs::is_directory(backups))
        for (const auto& e : fs::directory_iterator(backups)) names.insert(Utf8(e.path().filename()));
    return names;
}

// Character 3's Might, one more: a value that differs.
std::vector<uint8_t> OneValue(std::vector<uint8_t> bytes) {
    // BlockPosition is given the file's size and block 2, and 684 is added within that block. Only
    // this one byte changes. It wraps in uint8_t, so 0xFF becomes 0x00, which is why the apply
    // test compares only the low byte of Might.
    const auto at = static_cast<size_t>(BlockPosition(static_cast<int64_t>(bytes.size()), 2) + 684);
    bytes[at] = static_cast<uint8_t>(bytes[at] + 1);
    return bytes;
}
// The same, and three bytes in no field.
std::vector<uint8_t> Elsewhere(std::vector<uint8_t> bytes) {
    // XOR with 0x5A always changes a byte, so all three bytes differ. A restore reports them as
    // "bytes 10-12 (3)" and the listing as "(3 bytes elsewhere)".
    bytes = OneValue(std::move(bytes));
    for (size_t at : {10, 11, 12}) bytes[at] ^= 0x5A;
    return bytes;
}

const std::string kParty = "party.dod";

// The backups and kept edits laid in backups/ beside party.dod (and other.dod),
// a command on party.dod, and what it says and leaves.
TEST(ZarnokSaveBackups, ListedRestoredAndPruned) {
    // Built once and reused by every case; each case lays it into a fresh folder, so no case sees
    // another's files.
    const std::vector<uint8_t> party = MakeSavegame({3, 0, false});
    using Make = std::function<std::vector<uint8_t>()>;
    const Make same = [&] { return party; };
    const Make one = [&] { return OneValue(party); };
    const Make elsewhere = [&] { return Elsewhere(party); };
    // A savegame of another size: the refusal it triggers names 700000 bytes.
    const Make shorter = [] { return MakeSavegame({3, 700000, false}); };
    // Three bytes are too few for a savegame, and serve both as a partial copy and as a file that
    // is no savegame.
    const Make cut = [] { return std::vector<uint8_t>{1, 2, 3}; };
    struct Laid {
        std::string name;
        Make bytes;
    };
    // Three backups share a second and differ only by the suffixes -2 and -10; one is a second
    // older. The expected listing puts -10 before -2 before no suffix, so the suffix is compared
    // as a number: as text "-10" would sort below "-2".
    const std::vector<Laid> inOneSecond = {{"party-20260101-100000.dod", one},
                                           {"party-20260101-100000-2.dod", elsewhere},
                                           {"party-20260101-100000-10.dod", same},
                                           {"party-20260101-095959.dod", one}};
    // Each case lays its files, runs one command on party.dod and checks output, error prefix,
    // party.dod's bytes and the backups folder.
    const struct {
        const char* what;
        std::vector<Laid> laid;
        std::vector<std::string> args;  // after the command, party.dod's path first
        int status;
        std::vector<std::string> said;  // on the standard output, in this order
        std::string err;                // how the error starts
        std::string becomes;            // the laid file whose bytes party.dod then has; "" for its own
        bool backedUp;                  // a backup of party.dod's own bytes was made
    } cases[] = {
        {"only this savegame's backups are listed",
         {{"party-20260101-100000.dod", one}, {"other-20260101-100001.dod", same}},
         {"backups"}, 0, {"  1  2026-01-01 10:00:00  " + std::to_string(party.size()) + " bytes  " +
                              Sha(OneValue(party)).substr(0, 12) + "  clean  1 value  " +
                              "{made}party-20260101-100000.dod\n"}, "", "", false},
        {"newest first, then by the number of the second",
         inOneSecond, {"backups"}, 0,
         {"  1  2026-01-01 10:00:00", "identical  {made}party-20260101-100000-10.dod",
          "  2  2026-01-01 10:00:00", "1 value (3 bytes elsewhere)  {made}party-20260101-100000-2.dod",
          "  3  ", "{made}party-20260101-100000.dod", "  4  2026-01-01 09:59:59"},
         "", "", false},
        {"a copy cut short is listed", {{"party-20260101-100000.dod.partial", cut}}, {"backups"}, 0,
         {"  1  2026-01-01 10:00:00  3 bytes  " + Sha({1, 2, 3}).substr(0, 12) + "  incomplete  -  "}, "", "", false},
        {"a copy cut short is no backup to restore", {{"party-20260101-100000.dod.partial", cut}}, {"restore", "1"}, 2,
         {}, "zarnok-save: {made}party-20260101-100000.dod.partial is a copy cut short", "", false},
        {"nor by its path", {{"party-20260101-100000.dod.partial", cut}},
         {"restore", "backups/party-20260101-100000.dod.partial"}, 2, {},
         "zarnok-save: {typed}party-20260101-100000.dod.partial is a copy cut short", "", false},
        {"a backup of another size is refused", {{"party-20260101-100000.dod", shorter}}, {"restore", "1"}, 2, {},
         "zarnok-save: {made}party-20260101-100000.dod has 700000 bytes", "", false},
        {"no savegame is refused", {{"party-20260101-100000.dod", cut}}, {"restore", "1"}, 2, {},
         "zarnok-save: {made}party-20260101-100000.dod is too small to be a savegame", "", false},
        {"bytes outside the values are restored too", {{"party-20260101-100000.dod", elsewhere}},
         {"restore", "backups/party-20260101-100000.dod"}, 0,
         {": Might ", "outside the fields: bytes 10-12 (3)\n",
          "differences: 1 in values, 0 in raw bytes only, 3 bytes outside the fields\nbackup: {made}party-"},
         "", "party-20260101-100000.dod", true},
        {"--latest takes the newest backup, not a copy cut short", {{"party-20260101-100001.dod.partial", cut},
                                                                    {"party-20260101-100000-2.dod", elsewhere},
                                                                    {"party-20260101-100000.dod", one}},
         {"restore", "--latest", "--no-backup"}, 0, {"outside the fields: bytes 10-12 (3)\n"}, "",
         "party-20260101-100000-2.dod", false},
        {"a number of the list", inOneSecond, {"restore", "4"}, 0, {": Might "}, "", "party-20260101-095959.dod", true},
        {"no such number", inOneSecond, {"restore", "5"}, 2, {}, "zarnok-save: no backup 5 of ", "", false},
        {"a dry run writes nothing and makes no backup", {{"party-20260101-100000.dod", elsewhere}},
         {"restore", "--dry-run", "1"}, 0, {": Might ", "outside the fields: bytes 10-12 (3)\n"}, "", "", false},
        {"a backup that is the file changes nothing", {{"party-20260101-100000.dod", same}}, {"restore", "--latest"}, 0,
         {"nothing to change\n"}, "", "", false},
        {"kept edits are apply's", {{"party-unsaved-20260101-100000.dod.json", cut}}, {"restore", "1"}, 2, {},
         "zarnok-save: {made}party-unsaved-20260101-100000.dod.json holds kept edits", "", false},
        {"BACKUP or --latest", {{"party-20260101-100000.dod", one}}, {"restore", "--latest", "1"}, 2, {},
         "zarnok-save: give BACKUP or --latest", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const std::string path = folder.Put(kParty, party);
        // other.dod and its backup "other-..." are newer than party's, so the listing case shows
        // that another savegame's backups are left out rather than merely sorted later.
        folder.Put("other.dod", MakeSavegame({4, 0, false}));
        fs::create_directory(fs::u8path(folder.Path("backups")));
        std::map<std::string, std::vector<uint8_t>> laid;
        // The map keys the names and holds the bytes as read back after writing. Later every laid
        // file is checked unchanged and the set of new names is derived from it.
        for (const Laid& l : c.laid) laid[l.name] = Bytes(folder.Put("backups/" + l.name, l.bytes()));
        // The tool gets the command, party.dod's path, then the rest. An argument starting with
        // backups/ is made a path inside this case's folder; others, such as "1" or "--latest",
        // pass as given.
        std::vector<std::string> args = {c.args[0], path};
        for (size_t i = 1; i < c.args.size(); ++i)
            args.push_back(c.args[i].rfind("backups/", 0) == 0 ? folder.Path(c.args[i]) : c.args[i]);
        const Ran r = RunTool(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Paths the command makes, with the system's separators; a path it
        // was given, as given.
        auto fill = [&](std::string text) {
            // {made} becomes the backups folder in the system's separators, because the tool
            // prints paths it composes that way. {typed} stays as Folder gives it, because a path
            // the user typed is echoed unchanged.
            for (const auto& [token, value] : {std::pair<std::string, std::string>{"{made}", Shown(folder.Path("") + "backups/")},
                                               {"{typed}", folder.Path("backups/")}})
                for (size_t p; (p = text.find(token)) != std::string::npos;) text.replace(p, token.size(), value);
            return text;
        };
        // Each fragment is searched from the end of the previous match, so the fragments must
        // appear in the listed order. A missing fragment leaves the position unchanged.
        size_t at = 0;
        for (const std::string& said : c.said) {
            const size_t found = r.out.find(fill(said), at);
            EXPECT_NE(found, std::string::npos) << "\"" << fill(said) << "\" in\n" << r.out;
            if (found != std::string::npos) at = found + fill(said).size();
        }
        // Any mention of "other-" in a listing means another savegame's backup leaked in.
        if (c.args[0] == "backups") {
            EXPECT_EQ(r.out.find("other-"), std::string::npos) << r.out;
        }
        // rfind(prefix, 0) == 0 means the error starts with the prefix. An empty prefix matches
        // any error, so successful cases do not require an empty standard error.
        EXPECT_EQ(r.err.rfind(fill(c.err), 0), 0u) << r.err;
        // An empty becomes means party.dod still holds its own bytes. Otherwise it must equal the
        // laid backup's bytes byte for byte, including bytes outside the fields.
        EXPECT_TRUE(Bytes(path) == (c.becomes.empty() ? party : laid.at(c.becomes)));
        std::set<std::string> expected;
        for (const auto& [name, bytes] : laid) expected.insert(name);
        std::set<std::string> now = BackupsIn(folder);
        for (const auto& [name, bytes] : laid) EXPECT_TRUE(Bytes(folder.Path("backups/" + name)) == bytes) << name;
        std::vector<std::string> made;
        // Names present now but not laid are the backups the command itself made. Both sets are
        // sorted, as set_difference requires.
        std::set_difference(now.begin(), now.end(), expected.begin(), expected.end(), std::back_inserter(made));
        // ASSERT rather than EXPECT, so made[0] is only read when exactly one backup was made.
        ASSERT_EQ(made.size(), c.backedUp ? 1u : 0u);
        if (c.backedUp) {
            // The backup a restore makes holds the file as it was before, and the output names it
            // on its own "backup: " line.
            EXPECT_TRUE(Bytes(folder.Path("backups/" + made[0])) == party) << "the file's bytes before the restore";
            EXPECT_NE(r.out.find("backup: " + Shown(folder.Path("backups/" + made[0])) + "\n"), std::string::npos)
                << r.out;
        }
    }
}

// A restore is a change like another: restored back from the backup it made,
// the file is what it was, and the other backup is untouched.
TEST(ZarnokSaveBackups, ARestoreRestoredBackGivesBothFilesAgain) {
    Folder folder;
    const std::vector<uint8_t> party = MakeSavegame({3, 0, false});
    const std::vector<uint8_t> older = Elsewhere(party);
    const std::string path = folder.Put(kParty, party);
    fs::create_directory(fs::u8path(folder.Path("backups")));
    const std::string backup = folder.Put("backups/party-20260101-100000.dod", older);

    // Restore by an explicit backup path; this writes older's bytes and makes a backup of party's.
    const Ran first = RunTool({"restore", path, backup});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Sha(Bytes(path)), Sha(older));
    // The last "backup: " line holds the path of the backup just made. The 8 skips "backup: " and
    // pop_back drops the trailing newline, leaving the path as printed.
    const size_t at = first.out.rfind("backup: ");
    ASSERT_NE(at, std::string::npos);
    std::string made = first.out.substr(at + 8);
    made.pop_back();

    const Ran back = RunTool({"restore", path, made});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(Sha(Bytes(path)), Sha(party));
    EXPECT_EQ(Sha(Bytes(backup)), Sha(older));
    // Three backups remain: the one laid here and one from each of the two restores.
    EXPECT_EQ(BackupsIn(folder).size(), 3u) << "each restore backed up what it replaced";
    // The listing now finds the file as the newest backup but one left it.
    const Ran list = RunTool({"backups", path});
    // The laid backup is now third, behind the two the restores made. "identical" marks the one
    // holding party's bytes, which the file holds again.
    EXPECT_NE(list.out.find("  3  2026-01-01 10:00:00"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("identical"), std::string::npos) << list.out;
}

// Pruning keeps the newest N backups; kept edits, copies cut short and other
// savegames' backups stay unless kept edits are asked for.
TEST(ZarnokSaveBackups, PruneKeepsTheNewestN) {
    const std::vector<uint8_t> party = MakeSavegame({3, 0, false});
    // Listed in the order the listing sorts them, newest first with suffixes numeric, so keeping N
    // removes backups[N] onward.
    const std::vector<std::string> backups = {"party-20260101-100002.dod", "party-20260101-100001-10.dod",
                                              "party-20260101-100001-2.dod", "party-20260101-100001.dod"};
    // With --keep 1 --include-kept, kept[1] goes but kept[0] and backups[0] both stay. Kept edits
    // are therefore counted apart from backups, each keeping its newest N.
    const std::vector<std::string> kept = {"party-unsaved-20260101-100003.dod.json",
                                           "party-unsaved-20260101-100000.dod-declined.json"};
    // A partial copy, another savegame's backup and an unrelated file; no case removes any of
    // them.
    const std::vector<std::string> others = {"party-20260101-100004.dod.partial", "other-20260101-100000.dod",
                                             "notes.txt"};
    const struct {
        std::vector<std::string> flags;
        int status;
        std::set<std::string> gone;
        const char* said;
    } cases[] = {
        {{"--keep", "2"}, 0, {backups[2], backups[3]}, "removed "},
        {{"--keep", "2", "--dry-run"}, 0, {}, "would remove "},
        {{"--keep", "1", "--include-kept"}, 0, {backups[1], backups[2], backups[3], kept[1]}, "removed "},
        {{"--keep", "9"}, 0, {}, ""},
        {{"--keep", "0"}, 2, {}, ""},
        {{}, 2, {}, ""},
    };
    for (const auto& c : cases) {
        // Names the case by its count, plus the next flag when there is one.
        SCOPED_TRACE(c.flags.empty() ? "no --keep" : c.flags[1] + (c.flags.size() > 2 ? " " + c.flags[2] : ""));
        Folder folder;
        const std::string path = folder.Put(kParty, party);
        fs::create_directory(fs::u8path(folder.Path("backups")));
        std::set<std::string> all;
        for (const auto* names : {&backups, &kept, &others})
            for (const std::string& name : *names) {
                // Savegame-named files, "other-...dod" included, get party's bytes; kept edits,
                // the partial copy and notes.txt get the two bytes "{}".
                folder.Put("backups/" + name, name.find(".dod") != std::string::npos && name.find("json") == std::string::npos &&
                                                      name.find("partial") == std::string::npos
                                                  ? party
                                                  : std::vector<uint8_t>{'{', '}'});
                all.insert(name);
            }
        std::vector<std::string> args = {"backups", path, "--prune"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const Ran r = RunTool(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::set<std::string> left;
        std::set_difference(all.begin(), all.end(), c.gone.begin(), c.gone.end(), std::inserter(left, left.end()));
        EXPECT_EQ(BackupsIn(folder), left);
        // Each removed file is reported as the case's prefix, the path in system separators and a
        // newline. A dry run reports "would remove" and removes nothing.
        for (const std::string& name : c.gone)
            EXPECT_NE(r.out.find(c.said + Shown(folder.Path("backups/" + name)) + "\n"), std::string::npos) << r.out;
        // --keep 9 with four backups removes nothing and prints nothing. The two status-2 cases,
        // --keep 0 and no --keep, also remove nothing.
        if (c.status == 0 && c.gone.empty() && std::string(c.said).empty()) {
            EXPECT_EQ(r.out, "");
        }
    }
}

// A restore on a file that can be read but not written, or that another
// writer holds, writes nothing and makes no backup; nor does a write that
// fails leave it unnamed.
TEST(ZarnokSaveBackups, ARestoreThatCannotWriteSaysSo) {
    const std::vector<uint8_t> party = MakeSavegame({3, 0, false});
    const std::vector<uint8_t> older = Elsewhere(party);
    enum class Fault { ReadOnly, Held, WriteFails, ReadBackDiffers };
    const struct {
        const char* what;
        Fault fault;
        int status;
        std::string err;
        bool backedUp;
    } cases[] = {
        {"read only", Fault::ReadOnly, 2, "zarnok-save: Unable to open party.dod for writing; nothing was written\n", false},
        {"held by another writer", Fault::Held, 2,
         "zarnok-save: party.dod is being written by another program; nothing was written\n", false},
        {"a write fails", Fault::WriteFails, 1,
         "zarnok-save: writing party.dod failed, and it may hold part of the backup: restore the backup " +
             Shown("backups/party-"),
         true},
        {"another program writes meanwhile", Fault::ReadBackDiffers, 1,
         "zarnok-save: party.dod was written but does not hold the bytes of " +
             Shown("backups/party-20260101-100000.dod") + ": restore the backup " + Shown("backups/party-"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = std::make_shared<MemoryFile>();
        file->bytes = party;
        // An in-memory file system with party.dod as file; all reads and writes of the run go
        // through it and the faults hook below.
        auto files = MemoryFileSystem::Around(file, kParty);
        files->folders.insert("backups");
        files->files["backups/party-20260101-100000.dod"] = std::make_shared<MemoryFile>();
        files->files["backups/party-20260101-100000.dod"]->bytes = older;
        // Lives to the end of the iteration, so in the Held case party.dod is open for writing
        // when the tool tries to open it.
        std::unique_ptr<RandomAccessFile> holder;
        if (c.fault == Fault::ReadOnly) file->readOnly = true;
        if (c.fault == Fault::Held) holder = files->Open(kParty, OpenMode::ReadWrite);
        bool flushed = false;
        // Called for each operation on party.dod. WriteFails fails every write. In
        // ReadBackDiffers, once a Sync has been seen, each read flips bit 0 of byte 5, so reading
        // back after the write finds bytes other than the backup's.
        file->faults = [&](MemoryFile::Op op, int64_t) {
            if (op == MemoryFile::Op::Write && c.fault == Fault::WriteFails) return MemoryFile::Fault::Fail;
            if (op == MemoryFile::Op::Sync) flushed = true;
            if (op == MemoryFile::Op::Read && flushed && c.fault == Fault::ReadBackDiffers) file->bytes[5] ^= 1;
            return MemoryFile::Fault::None;
        };
        std::istringstream in;
        std::ostringstream out, err;
        // Runs the tool in-process with string streams and the in-memory file system, with
        // "zarnok-save" as the program name. --latest picks the one laid backup.
        const int status = RunZarnokSave({"zarnok-save", "restore", kParty, "--latest"}, in, out, err, *files);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(err.str().rfind(c.err, 0), 0u) << err.str();
        // The faults are reported only on standard error.
        EXPECT_EQ(out.str(), "");
        int made = 0;
        // Any file under backups/ but the laid one was made by this run and must hold party's
        // bytes from before the restore.
        for (const auto& [name, f] : files->files)
            if (name.rfind("backups/", 0) == 0 && name != "backups/party-20260101-100000.dod") {
                ++made;
                EXPECT_TRUE(f->bytes == party);
            }
        // Status 2 means the tool refused before backing up. Status 1 means the backup was made
        // first, and the error names it for the user to restore.
        EXPECT_EQ(made, c.backedUp ? 1 : 0);
        // Only a refusal promises the file is untouched; after a failed write its bytes are not
        // checked.
        if (c.status == 2) {
            EXPECT_TRUE(file->bytes == party) << "nothing was written";
        }
    }
}

// Kept edits: the patch diff --patch prints, with the size of the file and
// the SHA-256 of its field bytes. apply takes them on that file, refuses
// them on a file whose values changed since, and takes them then with --force.
TEST(ZarnokSaveApply, KeptEditsApplyOnlyToTheFileTheyWereKeptFor) {
    const std::vector<uint8_t> party = MakeSavegame({3, 0, false});
    const struct {
        const char* what;
        bool changedSince;
        bool force;
        int status;
        std::string err;
    } cases[] = {
        {"the same file", false, false, 0, ""},
        {"a value changed since", true, false, 2, "zarnok-save: fields_sha256=\""},
        {"a value changed since, forced", true, true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const std::string path = folder.Put(kParty, party);
        const std::string edited = folder.Put("edited.dod", OneValue(party));
        // The patch from diff --patch between the file and a copy with one Might value raised.
        nlohmann::json patch = nlohmann::json::parse(RunTool({"diff", "--patch", path, edited}).out);
        Savegame s;
        ASSERT_EQ(ReadSavegameFile(*PlatformFileSystem(), path, s), ReadStatus::Ok);
        // The size and field hash are taken from the file as read, tying the kept edits to this
        // exact file.
        patch["size"] = s.Size;
        patch["fields_sha256"] = FieldsSha256(s);
        fs::create_directory(fs::u8path(folder.Path("backups")));
        // Zero-initialised, so the time of day is zero; tm_year counts years from 1900.
        std::tm time{};
        time.tm_year = 126;
        time.tm_mday = 1;
        const std::string kept = KeptEditsPath(path, time, false);
        EXPECT_EQ(FileNameOf(kept), "party-unsaved-20260101-000000.dod.json");
        const std::string text = patch.dump();
        folder.Put("backups/" + FileNameOf(kept), std::vector<uint8_t>(text.begin(), text.end()));
        if (c.changedSince) {
            // Changing gold makes the file's field hash differ from the one stored in the patch.
            // --no-backup keeps the backups folder to the kept edits alone.
            ASSERT_EQ(RunTool({"set", path, "gold=17", "--no-backup"}).status, 0);
        }
        const std::vector<uint8_t> before = Bytes(path);

        const Ran list = RunTool({"backups", path});
        // The listing shows kept edits with their count of values and whether their hash matches
        // the current file.
        EXPECT_NE(list.out.find(std::string("kept: 1 value  ") + (c.changedSince ? "made on another" : "matches")),
                  std::string::npos)
            << list.out;
        std::vector<std::string> args = {"apply", path, kept, "--no-backup"};
        if (c.force) args.push_back("--force");
        const Ran r = RunTool(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        if (c.status == 0) {
            Savegame now;
            ASSERT_EQ(ReadSavegameFile(*PlatformFileSystem(), path, now), ReadStatus::Ok);
            // Only the low byte of Might was raised, wrapping within it, while the high byte is
            // kept; for example 0x01FF becomes 0x0100.
            EXPECT_EQ(now.Characters[2].Might, ((s.Characters[2].Might + 1) & 0xFF) | (s.Characters[2].Might & 0xFF00));
            // A forced apply keeps gold=17, since the patch holds only the Might change.
            EXPECT_EQ(now.Values.Gold, c.changedSince ? 17u : s.Values.Gold);
        } else {
            // A refused apply leaves the file byte for byte as it was.
            EXPECT_TRUE(Bytes(path) == before);
        }
    }
}

// diff --json and check --json say what the text says.
TEST(ZarnokSaveJson, DiffAndCheckFindingsAsJson) {
    Folder folder;
    const std::vector<uint8_t> party = MakeSavegame({5, 0, true});
    const std::string a = folder.Put("a.dod", party);
    const std::string b = folder.Put("b.dod", Elsewhere(party));
    // diff exits 1 when the files differ, 0 when they are identical, and 2 when --json and --patch
    // are given together.
    const Ran diff = RunTool({"diff", "--json", a, b});
    EXPECT_EQ(diff.status, 1);
    const nlohmann::json d = nlohmann::json::parse(diff.out);
    EXPECT_EQ(d["identical"], false);
    // The one differing field is character 3 (Characters[2] in the apply test), at the same offset
    // OneValue changes.
    ASSERT_EQ(d["fields"].size(), 1u);
    EXPECT_EQ(d["fields"][0]["character"], 3);
    EXPECT_EQ(d["fields"][0]["field"], "Might");
    EXPECT_EQ(d["fields"][0]["offset"], BlockPosition(static_cast<int64_t>(party.size()), 2) + 684);
    // Ranges are inclusive pairs: [10, 12] covers the three XORed bytes, matching the "bytes"
    // count.
    EXPECT_EQ(d["outside"]["ranges"], nlohmann::json::parse("[[10, 12]]"));
    EXPECT_EQ(d["outside"]["bytes"], 3);
    EXPECT_EQ(d["values"], 1);
    const Ran same = RunTool({"diff", "--json", a, a});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(nlohmann::json::parse(same.out)["identical"], true);
    EXPECT_EQ(RunTool({"diff", "--json", "--patch", a, b}).status, 2);

    const std::string missing = folder.Path("missing.dod");
    // Status 2 because one file cannot be opened, yet the JSON array still holds an entry for each
    // file, in argument order.
    const Ran check = RunTool({"check", "--json", a, missing});
    EXPECT_EQ(check.status, 2);
    const nlohmann::json c = nlohmann::json::parse(check.out);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0]["file"], a);
    // The text form of check must report the same number of findings and characters as the JSON,
    // and each finding's "what" on a line of its own.
    const Ran text = RunTool({"check", a});
    EXPECT_NE(text.out.find(": " + std::to_string(c[0]["findings"].size()) + " findings in " +
                            std::to_string(c[0]["characters"].get<int>()) + " characters\n"),
              std::string::npos)
        << text.out;
    for (const auto& f : c[0]["findings"])
        EXPECT_NE(text.out.find(": " + f["what"].get<std::string>() + "\n"), std::string::npos) << f.dump();
    EXPECT_EQ(c[1]["file"], missing);
    // A file that cannot be opened gets an "error" with the message instead of findings.
    EXPECT_EQ(c[1]["error"], "Unable to open " + missing);
}

}  // namespace
