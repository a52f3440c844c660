// The backup a save makes first: never a backup's name on a copy that is not
// whole and verified, never a file replaced or written through a link.
#include "tests/testing.h"

#include "savegame/core/backup.h"
#include "savegame/core/file_stream.h"
#ifndef _WIN32
#include "savegame/core/posix_calls.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <map>
#include <optional>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::string kFirst = "backups/editme-20261212-153007.dod";

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    return bytes;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A backup of editme.dod in the current folder, as a save makes it.
BackupResult BackUpTheSavegame() {
    auto stream = OpenFileStream(SaveFileName, OpenMode::Read);
    if (!stream) return {BackupStatus::ReadFailed, {}};
    return MakeBackup(*PlatformFileSystem(), SaveFileName, *stream, BackupTime());
}

TEST(Backup, IsWrittenFlushedAndVerifiedUnderANameOfItsOwnThenNamedAndTheFolderFlushed) {
    auto working = std::make_shared<MemoryFile>();
    working->bytes = Pattern(5000);
    auto files = MemoryFileSystem::Around(working);
    const std::string partial = kFirst + ".partial";
    bool named = false;
    files->nameFault = [&](const std::string& to) {
        EXPECT_EQ(to, kFirst);
        const MemoryFile& copy = *files->files.at(partial);
        EXPECT_EQ(copy.bytes, working->bytes);
        const auto sync = std::find_if(copy.log.begin(), copy.log.end(), [](auto& r) { return r.op == MemoryFile::Op::Sync; });
        const auto lastWrite = std::find_if(copy.log.rbegin(), copy.log.rend(), [](auto& r) { return r.op == MemoryFile::Op::Write; });
        EXPECT_TRUE(sync != copy.log.end() && sync->ok && lastWrite != copy.log.rend() && lastWrite.base() <= sync)
            << "flushed after its last write, before it is named";
        named = true;
        return IoError::None;
    };
    auto stream = files->OpenStream("editme.dod", OpenMode::Read);
    const BackupResult result = MakeBackup(*files, "editme.dod", *stream, BackupTime());
    EXPECT_EQ(result.status, BackupStatus::Made);
    EXPECT_EQ(result.path, kFirst);
    EXPECT_TRUE(named);
    EXPECT_EQ(files->events, (std::vector<std::string>{"create " + partial, "name " + partial + " " + kFirst, "sync folder backups"}));
    ASSERT_EQ(files->files.count(kFirst), 1u);
    EXPECT_EQ(files->files[kFirst]->bytes, working->bytes);
    EXPECT_EQ(files->files.count(partial), 0u);
}

// Whatever the savegame's size, the copy moves through buffers of a chunk:
// no read or write of the savegame or of its copy is larger.
TEST(Backup, CopiesAndComparesAChunkAtATime) {
    auto working = std::make_shared<MemoryFile>();
    working->bytes = Pattern(2 * BackupChunk + 12345);
    auto files = MemoryFileSystem::Around(working);
    auto stream = files->OpenStream("editme.dod", OpenMode::Read);
    const BackupResult result = MakeBackup(*files, "editme.dod", *stream, BackupTime());
    ASSERT_EQ(result.status, BackupStatus::Made);
    const MemoryFile& copy = *files->files.at(kFirst);
    EXPECT_TRUE(copy.bytes == working->bytes);
    for (const MemoryFile* file : {static_cast<const MemoryFile*>(working.get()), &copy}) {
        int64_t read = 0;
        for (const MemoryFile::Record& r : file->log) {
            EXPECT_LE(r.count, BackupChunk);
            if (r.op == MemoryFile::Op::Read) read += static_cast<int64_t>(r.count);
        }
        EXPECT_EQ(read, static_cast<int64_t>(working->bytes.size()) * (file == working.get() ? 2 : 1))
            << "the savegame is read to copy it and to compare the copy with it, the copy once";
    }

    // A byte that comes back otherwise in the last chunk still fails it.
    files->onCreate = [](const std::string&, MemoryFile& made) {
        made.faults = [&made](MemoryFile::Op op, int64_t) {
            if (op == MemoryFile::Op::Read && made.bytes.size() > 2 * BackupChunk) made.bytes.back() ^= 1;
            return MemoryFile::Fault::None;
        };
    };
    EXPECT_EQ(MakeBackup(*files, "editme.dod", *stream, BackupTime()).status, BackupStatus::Differs);
}

// Made through the savegame's writer, a backup first removes the copies of
// this savegame that were cut short: only its own, and never a backup, kept
// edits or another savegame's. Made through a reader, it leaves them.
TEST(Backup, ItsWriterRemovesTheSavegamesCopiesCutShort) {
    const std::set<std::string> ours = {"backups/editme-20260101-101010.dod.partial",
                                        "backups/editme-20260101-101010-3.dod.partial"};
    const std::set<std::string> others = {
        "backups/other-20260101-101010.dod.partial",   "backups/editme-20260101-101010.dod",
        "backups/editme-unsaved-20260101-101010.dod.json", "backups/editme-20260101-101010.dod.partial.old",
        "backups/editme-2026-01-01.dod.partial",         "editme-20260101-101010.dod.partial",
    };
    for (const bool writer : {false, true}) {
        SCOPED_TRACE(writer ? "the writer" : "a reader");
        auto working = std::make_shared<MemoryFile>();
        working->bytes = Pattern(3000);
        auto files = MemoryFileSystem::Around(working);
        for (const std::set<std::string>* names : {&ours, &others})
            for (const std::string& name : *names) {
                files->files[name] = std::make_shared<MemoryFile>();
                files->files[name]->bytes = {1, 2, 3};
            }
        auto stream = files->OpenStream("editme.dod", writer ? OpenMode::ReadWrite : OpenMode::Read);
        const BackupResult result = MakeBackup(*files, "editme.dod", *stream, BackupTime());
        EXPECT_EQ(result.status, BackupStatus::Made);
        for (const std::string& name : others) EXPECT_EQ(files->files.count(name), 1u) << name;
        for (const std::string& name : ours) EXPECT_EQ(files->files.count(name), writer ? 0u : 1u) << name;
    }
}

TEST(BackupNames, WhatAFileInTheFolderIsToOneSavegame) {
    const struct {
        const char* file;
        BackupKind kind;
        int number;
        bool declined;
    } cases[] = {
        {"party-20261212-153007.dod", BackupKind::Backup, 1, false},
        {"party-20261212-153007-2.dod", BackupKind::Backup, 2, false},
        {"party-20261212-153007-10.dod", BackupKind::Backup, 10, false},
        {"party-20261212-153007.dod.partial", BackupKind::Incomplete, 1, false},
        {"party-20261212-153007-4.dod.partial", BackupKind::Incomplete, 4, false},
        {"party-unsaved-20261212-153007.dod.json", BackupKind::Kept, 1, false},
        {"party-unsaved-20261212-153007.dod-declined.json", BackupKind::Kept, 1, true},
#ifdef _WIN32
        {"PARTY-20261212-153007.DOD", BackupKind::Backup, 1, false},
#endif
    };
    // None of the savegame's: no -1 (the first has none), no leading zero, no
    // 13th month, a time cut short, another extension or stem, more after
    // the name, kept edits that are no JSON.
    const char* const none[] = {
        "party-20261212-153007-1.dod", "party-20261212-153007-02.dod",      "party-20261312-153007.dod",
        "party-20261212-1530.dod",     "party-20261212-153007.sav",         "party-20261212-153007.dod.old",
        "party2-20261212-153007.dod",  "partz-20261212-153007.dod",         "party.dod",
        "party-unsaved-20261212-153007.dod",
#ifndef _WIN32
        "PARTY-20261212-153007.DOD",  // letters' case counts here
#endif
    };
    for (const char* name : none) EXPECT_FALSE(ParseBackupName(name, "party.dod").has_value()) << name;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<BackupName> name = ParseBackupName(c.file, "party.dod");
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->kind, c.kind);
        EXPECT_EQ(name->number, c.number);
        EXPECT_EQ(name->declined, c.declined);
        EXPECT_EQ(name->time.tm_year, 2026 - 1900);
        EXPECT_EQ(name->time.tm_mon, 11);
        EXPECT_EQ(name->time.tm_mday, 12);
        EXPECT_EQ(name->time.tm_hour * 10000 + name->time.tm_min * 100 + name->time.tm_sec, 153007);
    }
    // A savegame without an extension, and one whose name starts with a dot.
    EXPECT_TRUE(ParseBackupName("party-20261212-153007", "party").has_value());
    EXPECT_TRUE(ParseBackupName(".hidden-20261212-153007", ".hidden").has_value());
}

// The folder's listing, as the platform's file system and the one in memory
// give it: files with their sizes, and what is no file.
TEST(BackupOnDisk, AFolderIsListedWithItsFilesSizes) {
    WorkingFolder folder("listing");
    fs::create_directory("backups");
    Write("backups/a.dod", {1, 2, 3});
    Write("backups/b.dod", {});
    fs::create_directory("backups/sub");
    std::map<std::string, std::pair<bool, int64_t>> expected = {
        {"a.dod", {true, 3}}, {"b.dod", {true, 0}}, {"sub", {false, 0}}};
#ifndef _WIN32
    fs::create_symlink("a.dod", "backups/link.dod");
    expected["link.dod"] = {false, 0};
#endif
    std::vector<FolderEntry> entries;
    ASSERT_EQ(PlatformFileSystem()->ListFolder("backups", entries), IoError::None);
    std::map<std::string, std::pair<bool, int64_t>> got;
    for (const FolderEntry& e : entries) got[e.name] = {e.file, e.size};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(PlatformFileSystem()->ListFolder("missing", entries), IoError::NotFound);

    MemoryFileSystem memory;
    memory.files["backups/a.dod"] = std::make_shared<MemoryFile>();
    memory.files["backups/a.dod"]->bytes = {1, 2, 3};
    memory.files["backups/sub/deeper.dod"] = std::make_shared<MemoryFile>();
    memory.files["editme.dod"] = std::make_shared<MemoryFile>();
    ASSERT_EQ(memory.ListFolder("backups", entries), IoError::None);
    got.clear();
    for (const FolderEntry& e : entries) got[e.name] = {e.file, e.size};
    EXPECT_EQ(got, (std::map<std::string, std::pair<bool, int64_t>>{{"a.dod", {true, 3}}}));
    EXPECT_EQ(memory.ListFolder("missing", entries), IoError::NotFound);
}

// Files a crash, another program or an attacker left where the copy goes.
TEST(BackupOnDisk, NeverReplacesAFileNorWritesThroughALinkInItsWay) {
    WorkingFolder folder("backup-planted");
    const auto original = Pattern(70000);
    folder.Put(original);
    fs::create_directory("backups");
    const std::string stale = kFirst + ".partial", older = kFirst;
    Write(stale, {1, 2, 3});  // a copy cut short before
    Write(older, {4, 5, 6});  // a backup of the same second
    std::set<std::string> expected = {"editme-20261212-153007.dod.partial", "editme-20261212-153007.dod"};
    std::string made = "backups/editme-20261212-153007-2.dod";
#ifndef _WIN32
    // Links to a file of someone else's, and one to nothing, in the way of
    // both the copy and its name.
    Write("victim", {7, 8, 9});
    for (const char* name : {"editme-20261212-153007-2.dod.partial", "editme-20261212-153007-2.dod"}) {
        fs::create_symlink("../victim", std::string("backups/") + name);
        expected.insert(name);
    }
    fs::create_symlink("../nowhere", "backups/editme-20261212-153007-3.dod.partial");
    expected.insert("editme-20261212-153007-3.dod.partial");
    made = "backups/editme-20261212-153007-3.dod";
#endif
    expected.insert(made.substr(std::string("backups/").size()));

    const BackupResult result = BackUpTheSavegame();
    EXPECT_EQ(result.status, BackupStatus::Made);
    EXPECT_EQ(result.path, made);
    EXPECT_EQ(Read(made), original);
    EXPECT_EQ(Entries("backups"), expected) << "no .partial of this copy is left";
    EXPECT_EQ(Read(stale), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Read(older), (std::vector<uint8_t>{4, 5, 6}));
#ifndef _WIN32
    EXPECT_EQ(Read("victim"), (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_TRUE(fs::is_symlink("backups/editme-20261212-153007-2.dod"));
    EXPECT_FALSE(fs::exists("nowhere")) << "nothing made through a dangling link";
#endif
}

TEST(BackupOnDisk, ANameIsGivenOnlyWhereNoFileIs) {
    WorkingFolder folder("backup-name");
    Write("a", {1});
    Write("b", {2});
    FileSystem& files = *PlatformFileSystem();
    EXPECT_EQ(files.NameNew("a", "b"), IoError::Exists);
    EXPECT_EQ(Read("a"), std::vector<uint8_t>{1});
    EXPECT_EQ(Read("b"), std::vector<uint8_t>{2});
    EXPECT_EQ(files.NameNew("a", "c"), IoError::None);
    EXPECT_FALSE(fs::exists("a"));
    EXPECT_EQ(Read("c"), std::vector<uint8_t>{1});
    EXPECT_EQ(files.SyncFolder("."), IoError::None);
}

// Why no backup was made, as the real file system tells it. Nothing is left
// under a backup's name.
TEST(BackupOnDisk, SaysWhyNoCopyCouldBeMade) {
    struct Case {
        const char* what;
        std::string savegame;
        std::function<void()> arrange;
        BackupStatus status;
    };
    const std::string longName = std::string(240, 'n') + ".dod";
    std::vector<Case> cases = {
        {"a name too long", longName, [] {}, BackupStatus::NameTooLong},
        {"backups is a file", SaveFileName, [] { Write("backups", {1}); }, BackupStatus::NotAFolder},
    };
#ifndef _WIN32
    auto failing = [](const char* call, int nth) {
        auto seen = std::make_shared<int>(0);
        auto fail = [seen, nth] { return ++*seen == nth; };
        PosixCalls& c = CurrentPosixCalls();
        const PosixCalls real = PosixCalls::System();
        if (std::string(call) == "pwrite")
            c.pwrite = [=](int fd, const void* b, size_t n, off_t at) { return fail() ? (errno = EIO, -1) : real.pwrite(fd, b, n, at); };
        if (std::string(call) == "pread")
            c.pread = [=](int fd, void* b, size_t n, off_t at) { return fail() ? (errno = EIO, -1) : real.pread(fd, b, n, at); };
        if (std::string(call) == "fsync") c.fsync = [=](int fd) { return fail() ? (errno = EIO, -1) : real.fsync(fd); };
        if (std::string(call) == "unlink")
            c.unlink = [=](const char* path) { return fail() ? (errno = EIO, -1) : real.unlink(path); };
    };
    cases.push_back({"backups a dangling link", SaveFileName, [] { fs::create_symlink("nowhere", "backups"); },
                     BackupStatus::NotAFolder});
    cases.push_back({"a write error", SaveFileName, [=] { failing("pwrite", 1); }, BackupStatus::WriteError});
    cases.push_back({"a flush error", SaveFileName, [=] { failing("fsync", 1); }, BackupStatus::WriteError});
    cases.push_back({"a folder flush error", SaveFileName, [=] { failing("fsync", 2); }, BackupStatus::WriteError});
    // The first read is the savegame's own.
    cases.push_back({"a read error", SaveFileName, [=] { failing("pread", 2); }, BackupStatus::ReadError});
    // Named, but its .partial name stays: the backup's name is taken back, so
    // no copy goes by two names and none is reported that was not made.
    cases.push_back({"the copy's first name cannot be dropped", SaveFileName, [=] { failing("unlink", 1); },
                     BackupStatus::WriteError});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkingFolder folder("backup-reasons");
        Write(c.savegame, Pattern(3000));
        auto stream = OpenFileStream(c.savegame, OpenMode::Read);
        ASSERT_NE(stream, nullptr);
#ifndef _WIN32
        const PosixCalls saved = CurrentPosixCalls();
#endif
        c.arrange();
        const BackupResult result = MakeBackup(*PlatformFileSystem(), c.savegame, *stream, BackupTime());
#ifndef _WIN32
        CurrentPosixCalls() = saved;
#endif
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.path, "");
        if (fs::is_directory("backups")) {
            EXPECT_EQ(Entries("backups"), std::set<std::string>{});
        }
    }
}

#ifndef _WIN32
// A signal that interrupts making the folder or dropping the copy's first
// name does not cost the backup: the call is made again.
TEST(BackupOnDisk, AnInterruptedCallIsMadeAgain) {
    WorkingFolder folder("backup-interrupted");
    Write(SaveFileName, Pattern(3000));
    auto stream = OpenFileStream(SaveFileName, OpenMode::Read);
    ASSERT_NE(stream, nullptr);
    const PosixCalls saved = CurrentPosixCalls();
    const PosixCalls real = PosixCalls::System();
    auto once = [](auto call) {
        auto interrupted = std::make_shared<bool>(false);
        return [=](auto... args) { return *interrupted ? call(args...) : (*interrupted = true, errno = EINTR, -1); };
    };
    CurrentPosixCalls().mkdir = once(real.mkdir);
    CurrentPosixCalls().unlink = once(real.unlink);
    const BackupResult result = MakeBackup(*PlatformFileSystem(), SaveFileName, *stream, BackupTime());
    CurrentPosixCalls() = saved;
    EXPECT_EQ(result.status, BackupStatus::Made);
    EXPECT_EQ(Entries("backups"), std::set<std::string>{"editme-20261212-153007.dod"});
}

// Killed in the middle of the copy: what is left is no backup, and the next
// backup is whole.
TEST(BackupOnDisk, ACopyKilledHalfwayLeavesNoBackupAndIsNeverTakenForOne) {
    WorkingFolder folder("backup-killed");
    const auto original = Pattern(200000);
    folder.Put(original);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CurrentPosixCalls().pwrite = [](int fd, const void* b, size_t n, off_t at) -> ssize_t {
            (void)!::pwrite(fd, b, n / 2, at);
            ::_exit(3);
        };
        BackUpTheSavegame();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the child was to die in its write";
    const std::string stale = kFirst + ".partial";
    EXPECT_EQ(Entries("backups"), std::set<std::string>{"editme-20261212-153007.dod.partial"});
    const auto half = Read(stale);
    EXPECT_EQ(half.size(), original.size() / 2);

    const BackupResult result = BackUpTheSavegame();
    EXPECT_EQ(result.status, BackupStatus::Made);
    EXPECT_EQ(result.path, kFirst);
    EXPECT_EQ(Read(kFirst), original);
    EXPECT_EQ(Read(stale), half);
}

// Where hard links are refused, a rename that cannot replace still names the
// copy; where neither is possible, nothing is renamed at all.
TEST(BackupOnDisk, WithoutHardLinksOnlyARenameThatCannotReplaceIsUsed) {
    struct Restore {
        PosixCalls saved = CurrentPosixCalls();
        ~Restore() { CurrentPosixCalls() = saved; }
    } restore;
    const PosixCalls& saved = restore.saved;
    struct Case {
        const char* what;
        int renameError;  // 0: it works
        IoError result;
    };
    const Case cases[] = {
        {"renamed without replacing", 0, IoError::None},
        {"the target appeared meanwhile", EEXIST, IoError::Exists},
        {"no such rename on this file system", EINVAL, IoError::Unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkingFolder folder("backup-nolink");
        Write("a", {1});
        CurrentPosixCalls().link = [](const char*, const char*) { return errno = EPERM, -1; };
        CurrentPosixCalls().renameNoReplace = [&](const char* from, const char* to) {
            if (c.renameError) return errno = c.renameError, -1;
            return saved.renameNoReplace(from, to);
        };
        EXPECT_EQ(PlatformFileSystem()->NameNew("a", "b"), c.result);
        CurrentPosixCalls() = saved;
        EXPECT_EQ(fs::exists("a"), c.result != IoError::None);
        EXPECT_EQ(fs::exists("b"), c.result == IoError::None);
    }
}
#endif

}  // namespace
