// The save operation of the core on its own, as any program uses it: its
// steps, its two questions and what it leaves for the next save.
#include "tests/testing.h"

#include "savegame/core/memory_file.h"
#include "savegame/core/savegame.h"

#include <cctype>

namespace {

struct CoreSave : ::testing::Test {
    void SetUp() override {
        file->bytes = MakeSavegame({91, 0, true});
        original = file->bytes;
        ASSERT_EQ(ReadSavegameFile(*files, "editme.dod", saved), ReadStatus::Ok);
        roster = saved.Characters;
        values = saved.Values;
    }
    SaveResult Save() {
        SaveRequest r;
        r.path = "editme.dod";
        r.saved = &saved;
        r.roster = &roster;
        r.values = values;
        r.backup = backup;
        r.fileChanged = [this] { questions.push_back("changed"); return saveAnyway; };
        r.noBackup = [this](const BackupResult&) { questions.push_back("no backup"); return withoutBackup; };
        r.readBack = true;
        return SaveSavegame(*files, r);
    }
    int64_t Size() const { return static_cast<int64_t>(original.size()); }

    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    std::shared_ptr<MemoryFileSystem> files = MemoryFileSystem::Around(file);
    std::vector<uint8_t> original;
    Savegame saved;
    Roster roster;
    Party values;
    bool backup = false, saveAnyway = false, withoutBackup = false;
    std::vector<std::string> questions;
};

TEST_F(CoreSave, StepsQuestionsAndWhatTheNextSaveComparesWith) {
    // Nothing differs: nothing written, no backup, no question, no read back.
    backup = true;
    SaveResult r = Save();
    EXPECT_EQ(r.status, SaveStatus::NothingToWrite);
    EXPECT_FALSE(r.backupTried);
    EXPECT_FALSE(r.readBackDone);
    EXPECT_TRUE(questions.empty());

    // Two edits that touch (portrait 683, Might 684) share one write.
    roster[4].Portrait = (roster[4].Portrait + 1) & 0xFF;
    roster[4].Might = (roster[4].Might + 1) & 0xFFFF;
    values.Food += 3;
    r = Save();
    ASSERT_EQ(r.status, SaveStatus::Written);
    EXPECT_TRUE(r.backupTried);
    EXPECT_EQ(r.backup.status, BackupStatus::Made);
    EXPECT_EQ(files->files.at(r.backup.path)->bytes, original);
    ASSERT_EQ(r.plan.changed.size(), 3u);
    EXPECT_EQ(ValueLabel(r.plan.changed[0]), "Portrait");
    EXPECT_EQ(ValueLabel(r.plan.changed[1]), "Might");
    EXPECT_EQ(ValueLabel(r.plan.changed[2]), "Food");
    ASSERT_EQ(r.plan.writes.size(), 2u);
    EXPECT_EQ(r.plan.writes[0].position, BlockPosition(Size(), 4) + 683);
    EXPECT_EQ(r.plan.writes[0].bytes.size(), 3u);
    EXPECT_EQ(r.writesDone, 2);
    EXPECT_TRUE(r.everyWriteDone);
    ASSERT_TRUE(r.readBackDone);
    EXPECT_EQ(r.readBackStatus, ReadStatus::Ok);
    EXPECT_EQ(r.readBackSave.Owned, saved.Owned) << "what the save says the file holds, it holds";
    EXPECT_EQ(r.readBackSave.Values, values);

    // Another program changes a value: asked, and "no" writes nothing.
    file->bytes[size_t(BlockPosition(Size(), 9) + 708)] ^= 0x10;
    const auto changed = file->bytes;
    roster[0].Age = (roster[0].Age + 1) & 0xFFFF;
    r = Save();
    EXPECT_EQ(r.status, SaveStatus::Cancelled);
    EXPECT_EQ(questions, std::vector<std::string>{"changed"});
    EXPECT_EQ(file->bytes, changed);
    // "Yes": the editor's values replace the other program's.
    saveAnyway = true;
    r = Save();
    EXPECT_EQ(r.status, SaveStatus::Written);
    EXPECT_EQ(file->bytes[size_t(BlockPosition(Size(), 9) + 708)], original[size_t(BlockPosition(Size(), 9) + 708)]);
    EXPECT_EQ(r.plan.changed.size(), 2u);

    // A backup that cannot be made asks; "no" writes nothing.
    files->folderFault = [](const std::string&) { return IoError::NoPermission; };
    roster[0].Age = (roster[0].Age + 1) & 0xFFFF;
    questions.clear();
    const auto before = file->bytes;
    r = Save();
    EXPECT_EQ(r.status, SaveStatus::Cancelled);
    EXPECT_EQ(questions, std::vector<std::string>{"no backup"});
    EXPECT_EQ(file->bytes, before);
}

TEST_F(CoreSave, AfterAWriteThatFailedTheNextSaveComparesWithWhatWasWritten) {
    // Every write lands, the flush fails, the read back fails: the next save
    // compares with the bytes read plus those written, asks nothing, and
    // finds nothing left to write.
    roster[2].Name = "Renamed";
    file->faults = [this](MemoryFile::Op op, int64_t) {
        if (op == MemoryFile::Op::Sync) file->exists = false;
        return op == MemoryFile::Op::Sync ? MemoryFile::Fault::Fail : MemoryFile::Fault::None;
    };
    SaveResult r = Save();
    EXPECT_EQ(r.status, SaveStatus::WriteFailed);
    EXPECT_TRUE(r.everyWriteDone);
    EXPECT_EQ(r.readBackStatus, ReadStatus::ReadFailed) << "read back through the same open, which the file left";
    EXPECT_EQ(roster[2].OriginalName, "Renamed");
    file->faults = nullptr;
    file->exists = true;
    r = Save();
    EXPECT_EQ(r.status, SaveStatus::NothingToWrite);
    EXPECT_TRUE(questions.empty());
}

// Another program changed nothing but the case of the first letter of the
// first name: the name check passes (it ignores case), and the guard, which
// compares every owned byte from the very first, still asks.
TEST_F(CoreSave, AFirstLetterChangedInCaseOnlyIsAChangedFile) {
    uint8_t& first = file->bytes[size_t(BlockPosition(Size(), 0))];
    ASSERT_TRUE(std::isalpha(first));
    first ^= 0x20;
    values.Gold ^= 1;
    const SaveResult r = Save();
    EXPECT_TRUE(r.mismatches.empty());
    EXPECT_TRUE(r.fileChanged);
    EXPECT_EQ(questions, std::vector<std::string>{"changed"});
    EXPECT_EQ(r.status, SaveStatus::Cancelled);
}

// A block with no NUL at all is one long name to a load; a save checks it
// the same way, and writes into the file beside it.
TEST_F(CoreSave, ABlockThatIsAllNameIsStillItsOwnName) {
    const int64_t block = BlockPosition(Size(), 7);
    std::fill(file->bytes.begin() + block, file->bytes.begin() + block + CharacterBlockSize, uint8_t{'z'});
    ASSERT_EQ(ReadSavegameFile(*files, "editme.dod", saved), ReadStatus::Ok);
    roster = saved.Characters;
    values = saved.Values;
    ASSERT_EQ(roster[7].Name.size(), static_cast<size_t>(CharacterBlockSize));
    values.Gold ^= 1;
    const SaveResult r = Save();
    EXPECT_EQ(r.status, SaveStatus::Written);
    EXPECT_TRUE(r.mismatches.empty());
}

}  // namespace
