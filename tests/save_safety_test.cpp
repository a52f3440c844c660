// A save that cannot lose work: it asks before overwriting a file that
// changed since the load, makes a verified backup before its first write,
// keeps the edits whenever nothing was written, and says plainly what
// happened.
#include "tests/flows.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const std::string kBackup = "backups/editme-20261212-153007.dod";
const ShownBox FileChangedBox{"EDITME.DOD has changed since it was loaded.\nSave anyway and overwrite those changes?",
                              "Warning: File Changed", 0x131};
const ShownBox ReadFailedBox{"Unable to read EDITME.DOD", "Error: Read Failure", 0x10};
const ShownBox WriteFailedBox{"Unable to write EDITME.DOD.\nThe savegame may be damaged: restore your backup.",
                              "Error: Write Failure", 0x10};
ShownBox NoBackupBox(const std::string& reason) {
    return {"No backup of EDITME.DOD could be made: " + reason + ".\nSave without a backup?", "Warning: No Backup", 0x131};
}

class SaveSafety : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        UseGenerated(53, 0, true);
        original = file->bytes;
        size = static_cast<int64_t>(original.size());
        Load();
        // An edit on a page that only lives in its edit until the save commits it.
        user->Choose(*form->MainNPCComboBox, 5);
        user->ShowPage(*form->PageControl1, *form->BasicTabSheet);
        user->TypeInto(*form->MightEdit, "321");
    }
    // Presses SAVE with these answers for the confirmation and what follows.
    std::vector<ShownBox> SaveAnswering(std::initializer_list<int> answers) {
        user->ShowPage(*form->PageControl1, *form->MainTabSheet);
        backend.answers = answers;
        user->Click(*form->MainButton3);
        return TakeBoxes();
    }
    bool EditsKept() const { return form->CurrentCharacter == 5 && form->MightEdit->Text() == "321"; }
    int64_t Block(int i) const { return BlockPosition(size, i); }
    uint32_t MightIn(const std::vector<uint8_t>& bytes, int i) const {
        return bytes[size_t(Block(i) + 684)] | bytes[size_t(Block(i) + 685)] << 8;
    }

    std::vector<uint8_t> original;
    int64_t size = 0;
};

// Another program changed the file between LOAD and SAVE, leaving the names
// alone: the user is asked, and Cancel writes nothing and keeps the edits.
TEST_F(SaveSafety, AChangedFileIsOnlyOverwrittenWhenTheUserSaysSo) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    const Case cases[] = {
        {"another character's Might", [&](auto& b) { b[size_t(Block(9) + 684)] ^= 0x40; }},
        {"a name's tail after its NUL", [&](auto& b) {
             const auto* name = b.data() + Block(2);
             b[size_t(Block(2)) + std::char_traits<char>::length(reinterpret_cast<const char*>(name)) + 1] ^= 1;
         }},
        {"the gold", [&](auto& b) { b[size_t(GoldPosition(size))] ^= 0xFF; }},
        {"a skill's unused bits", [&](auto& b) { b[size_t(Block(30) + 721)] ^= 0x80; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.change(file->bytes);
        const auto newer = file->bytes;
        EXPECT_EQ(SaveAnswering({AnswerOk, AnswerCancel}), (std::vector<ShownBox>{ConfirmBox, FileChangedBox}));
        EXPECT_EQ(file->bytes, newer) << "Cancel writes nothing";
        EXPECT_TRUE(EditsKept());
        EXPECT_EQ(FilesButKeptEdits(), 1u) << "and makes no backup";

        EXPECT_EQ(SaveAnswering({AnswerOk, AnswerOk}), (std::vector<ShownBox>{ConfirmBox, FileChangedBox, FileOpenedBox}));
        EXPECT_EQ(MightIn(file->bytes, 5), 321u);
        ASSERT_EQ(files->files.count(kBackup), 1u);
        EXPECT_EQ(files->files[kBackup]->bytes, newer) << "the backup is of the file as it was before this save";
    }
}

TEST_F(SaveSafety, TheFirstSaveAfterEachLoadMakesAVerifiedBackupAndNeverOverwritesOne) {
    files->files["backups/editme-20261212-153007.dod"] = std::make_shared<MemoryFile>();
    files->files["backups/editme-20261212-153007.dod"]->bytes = {1, 2, 3};
    EXPECT_EQ(SaveAnswering({AnswerOk}), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    const std::string second = "backups/editme-20261212-153007-2.dod";
    ASSERT_EQ(files->files.count(second), 1u);
    EXPECT_EQ(files->files[second]->bytes, original);
    EXPECT_EQ(files->files[kBackup]->bytes, (std::vector<uint8_t>{1, 2, 3})) << "an existing backup is left alone";
    EXPECT_EQ(files->folders, std::set<std::string>{"backups"});
    const auto flushed = std::count_if(files->files[second]->log.begin(), files->files[second]->log.end(),
                                       [](const auto& r) { return r.op == MemoryFile::Op::Sync; });
    EXPECT_EQ(flushed, 1);

    // The next save has its backup already; the read back is no LOAD.
    user->TypeInto(*form->GoldEdit, "777");
    EXPECT_EQ(SaveAnswering({AnswerOk}), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(files->files.size(), 3u);
    // A press of LOAD: the next save that writes backs up again.
    const auto afterSecond = file->bytes;
    user->Click(*form->MainButton1);
    TakeBoxes();
    user->TypeInto(*form->GoldEdit, "778");
    EXPECT_EQ(SaveAnswering({AnswerOk}), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    ASSERT_EQ(files->files.count("backups/editme-20261212-153007-3.dod"), 1u);
    EXPECT_EQ(files->files["backups/editme-20261212-153007-3.dod"]->bytes, afterSecond);
}

// Another savegame copied over the file after a save: the save refuses it
// and reads it back, and the first save that writes into it backs it up, as
// the first save after a LOAD would.
TEST_F(SaveSafety, AReadBackThatFindsAnotherPartyBacksItUpBeforeItsFirstWrite) {
    EXPECT_EQ(SaveAnswering({AnswerOk}), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    ASSERT_EQ(files->files.count(kBackup), 1u);
    const std::vector<uint8_t> other = MakeSavegame({54, size, false});
    file->bytes = other;
    const std::vector<ShownBox> refused = SaveAnswering({AnswerOk});
    ASSERT_GE(refused.size(), 3u);
    EXPECT_EQ(refused[refused.size() - 2].caption, "Error: Save Cancelled");
    EXPECT_EQ(file->bytes, other);
    user->TypeInto(*form->GoldEdit, "4321");
    EXPECT_EQ(SaveAnswering({AnswerOk}), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    const std::string second = "backups/editme-20261212-153007-2.dod";
    ASSERT_EQ(files->files.count(second), 1u) << "the other party was backed up";
    EXPECT_EQ(files->files[second]->bytes, other);
}

TEST_F(SaveSafety, WhenNoBackupCanBeMadeTheUserDecides) {
    struct Case {
        const char* reason;
        std::function<void()> fault;
    };
    // An input/output error in one operation of the copy.
    auto failCopy = [&](MemoryFile::Op which) {
        files->onCreate = [which](const std::string&, MemoryFile& copy) {
            copy.error = IoError::Other;
            copy.faults = [which](MemoryFile::Op op, int64_t) {
                return op == which ? MemoryFile::Fault::Fail : MemoryFile::Fault::None;
            };
        };
    };
    const Case cases[] = {
        {"no permission", [&] { files->folderFault = [](const std::string&) { return IoError::NoPermission; }; }},
        {"not enough space", [&] {
             files->onCreate = [](const std::string&, MemoryFile& copy) {
                 copy.faults = [](MemoryFile::Op op, int64_t) {
                     return op == MemoryFile::Op::Write ? MemoryFile::Fault::ShortWrite : MemoryFile::Fault::None;
                 };
             };
         }},
        {"the copy differs from the file", [&] {
             files->onCreate = [](const std::string&, MemoryFile& copy) {
                 copy.faults = [&copy](MemoryFile::Op op, int64_t) {
                     if (op == MemoryFile::Op::Read) copy.bytes[1000] ^= 1;  // the disk gives back another byte
                     return MemoryFile::Fault::None;
                 };
             };
         }},
        {"a write error", [&] { failCopy(MemoryFile::Op::Write); }},
        {"a write error", [&] { failCopy(MemoryFile::Op::Sync); }},  // the copy's flush
        {"a read error", [&] { failCopy(MemoryFile::Op::Read); }},
        {"the name is too long", [&] { files->createFault = [](const std::string&) { return IoError::NameTooLong; }; }},
        {"backups is not a folder", [&] { files->folderFault = [](const std::string&) { return IoError::NotAFolder; }; }},
        {"every name for this second is taken", [&] { files->nameFault = [](const std::string&) { return IoError::Exists; }; }},
        {"the file system cannot name it safely", [&] {
             files->nameFault = [](const std::string&) { return IoError::Unsupported; };
         }},
        {"a write error", [&] { files->syncFolderFault = [](const std::string&) { return IoError::Other; }; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        TearDown();
        SetUp();
        c.fault();
        EXPECT_EQ(SaveAnswering({AnswerOk, AnswerCancel}), (std::vector<ShownBox>{ConfirmBox, NoBackupBox(c.reason)}));
        EXPECT_EQ(file->bytes, original);
        EXPECT_TRUE(EditsKept());
        EXPECT_EQ(FilesButKeptEdits(), 1u) << "a failed copy is deleted";

        EXPECT_EQ(SaveAnswering({AnswerOk, AnswerOk}),
                  (std::vector<ShownBox>{ConfirmBox, NoBackupBox(c.reason), FileOpenedBox}));
        EXPECT_EQ(MightIn(file->bytes, 5), 321u);
        EXPECT_EQ(files->files.size(), 1u);
    }
}

// A long backup that fails halfway: its question is asked with the usual
// cursor, the wait cursor comes back for the save the user goes on with,
// and none is left once the save is over, whatever the answer.
TEST_F(SaveSafety, TheQuestionAfterALongBackupFailedIsAskedWithoutTheWaitCursor) {
    for (const int answer : {AnswerCancel, AnswerOk}) {
        SCOPED_TRACE(answer == AnswerOk ? "saved without a backup" : "not saved");
        file->bytes = MakeSavegame({53, 3 * static_cast<int64_t>(BackupChunk), true});
        user->ShowPage(*form->PageControl1, *form->MainTabSheet);
        // The edits the first round kept are of another file: told, not offered.
        ASSERT_EQ(LoadAnswering(AnswerOk).at(0), FileOpenedBox);
        user->TypeInto(*form->GoldEdit, "4321");
        std::vector<TCursor> atCopyWrites, atSavegameWrites, underBoxes;
        files->onCreate = [&](const std::string& path, MemoryFile& copy) {
            if (path.find("-unsaved-") != std::string::npos) return;  // the edits kept, not the backup
            copy.error = IoError::Other;
            copy.faults = [&](MemoryFile::Op op, int64_t) {
                if (op != MemoryFile::Op::Write) return MemoryFile::Fault::None;
                atCopyWrites.push_back(backend.cursor);
                return atCopyWrites.size() == 2 ? MemoryFile::Fault::Fail : MemoryFile::Fault::None;
            };
        };
        file->faults = [&](MemoryFile::Op op, int64_t) {
            if (op == MemoryFile::Op::Write) atSavegameWrites.push_back(backend.cursor);
            return MemoryFile::Fault::None;
        };
        backend.onBox = [&](const ShownBox&) { underBoxes.push_back(backend.cursor); };
        const std::vector<ShownBox> boxes = SaveAnswering({AnswerOk, answer});
        ASSERT_GE(boxes.size(), 2u);
        EXPECT_EQ(boxes[1], NoBackupBox("a write error"));
        EXPECT_EQ(atCopyWrites, (std::vector<TCursor>(2, TCursor::crHourGlass)));
        EXPECT_EQ(atSavegameWrites, (std::vector<TCursor>(answer == AnswerOk ? 1 : 0, TCursor::crHourGlass)));
        EXPECT_EQ(underBoxes, std::vector<TCursor>(boxes.size(), TCursor::crDefault));
        EXPECT_EQ(backend.cursor, TCursor::crDefault);
        file->faults = nullptr;
        files->onCreate = nullptr;
        backend.onBox = nullptr;
    }
}

// Every way a save can end, with what it shows, whether it reads the file
// back, and what becomes of the edits on the pages.
TEST_F(SaveSafety, EachOutcomeShowsItsBoxesAndKeepsOrReplacesTheEdits) {
    using Op = MemoryFile::Op;
    auto failNth = [&](Op which, int nth) {
        auto seen = std::make_shared<int>(0);
        file->faults = [=](Op op, int64_t) { return op == which && (*seen)++ == nth ? MemoryFile::Fault::Fail : MemoryFile::Fault::None; };
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::initializer_list<int> answers;
        std::vector<ShownBox> boxes;
        bool kept;
    };
    const Case cases[] = {
        {"cancel in the confirmation", [] {}, {AnswerCancel}, {ConfirmBox}, true},
        {"cannot open", [&] { file->readOnly = true; }, {AnswerOk},
         {ConfirmBox, {"Unable to open EDITME.DOD", "Error: Write File Open Failure", 0x10}}, true},
        // The blocks, gold and food are read in one go, then the backup's copy.
        {"the read of the blocks and the party's values fails", [&] { failNth(Op::Read, 0); }, {AnswerOk},
         {ConfirmBox, ReadFailedBox}, true},
        {"a read fails in the backup's copy", [&] { failNth(Op::Read, 1); }, {AnswerOk}, {ConfirmBox, ReadFailedBox}, true},
        {"cancel in File Changed", [&] { file->bytes[size_t(Block(0) + 700)] ^= 1; }, {AnswerOk, AnswerCancel},
         {ConfirmBox, FileChangedBox}, true},
        {"a write fails", [&] { failNth(Op::Write, 0); }, {AnswerOk}, {ConfirmBox, WriteFailedBox, FileOpenedBox}, false},
        {"the flush fails", [&] { failNth(Op::Sync, 0); }, {AnswerOk}, {ConfirmBox, WriteFailedBox, FileOpenedBox}, false},
        {"success", [] {}, {AnswerOk}, {ConfirmBox, FileOpenedBox}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.arrange();
        const int64_t opensBefore = std::count_if(file->log.begin(), file->log.end(), [](auto& r) { return r.op == Op::Open; });
        EXPECT_EQ(SaveAnswering(c.answers), c.boxes);
        file->faults = nullptr;
        const int64_t opens = std::count_if(file->log.begin(), file->log.end(), [](auto& r) { return r.op == Op::Open; }) - opensBefore;
        EXPECT_EQ(EditsKept(), c.kept);
        EXPECT_EQ(opens, c.kept ? (c.answers.size() > 0 && *c.answers.begin() == AnswerCancel ? 0 : 1) : 2)
            << "read back exactly when something may have been written";
    }
}

// Another program writing the file holds its writer's lock: SAVE does not
// wait for it, says it cannot open the file, writes nothing and keeps the
// edits for another try; once the other lets go, the save goes through.
TEST_F(SaveSafety, AFileHeldByAnotherWriterCannotBeOpenedAndKeepsTheEdits) {
    auto other = files->Open("editme.dod", OpenMode::ReadWrite);
    ASSERT_TRUE(other);
    EXPECT_EQ(SaveAnswering({AnswerOk}),
              (std::vector<ShownBox>{ConfirmBox, {"Unable to open EDITME.DOD", "Error: Write File Open Failure", 0x10}}));
    EXPECT_EQ(file->bytes, original);
    EXPECT_TRUE(EditsKept());
    other.reset();
    EXPECT_EQ(SaveAnswering({AnswerOk}), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(MightIn(file->bytes, 5), 321u);
}

// A save that wrote every field but could not read the file back: the next
// save checks the names it wrote, not those of the load before.
TEST_F(SaveSafety, AfterACompleteSaveWhoseReadBackFailedTheNextSaveChecksTheNewNames) {
    user->TypeInto(*form->BasicNameEdit, "Renamed");
    auto opens = std::make_shared<int>(0);
    file->faults = [opens](MemoryFile::Op op, int64_t) {
        return op == MemoryFile::Op::Open && ++*opens == 2 ? MemoryFile::Fault::Fail : MemoryFile::Fault::None;
    };
    // The load's own box, then that the save itself went through.
    EXPECT_EQ(SaveAnswering({AnswerOk}),
              (std::vector<ShownBox>{ConfirmBox,
                                     {"Unable to open EDITME.DOD", "Error: Read File Open Failure", 0x10},
                                     {"Your changes were written to EDITME.DOD, but it could not be read back to check "
                                      "them.",
                                      "Error: Read Back Failure", 0x10}}));
    file->faults = nullptr;
    const auto written = file->bytes;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(written.data() + Block(5))), "Renamed");
    EXPECT_EQ(SaveAnswering({AnswerOk}), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(file->bytes, written);
}

// A save whose first write failed, and whose read back failed too: nothing
// was written, so the next save checks the names and values the file still
// holds, not those this save meant to write.
TEST_F(SaveSafety, AfterASaveThatWroteNothingTheNextSaveChecksTheFileAsItWas) {
    user->ShowPage(*form->PageControl1, *form->MainTabSheet);
    user->Choose(*form->MainNPCComboBox, 30);
    user->ShowPage(*form->PageControl1, *form->BasicTabSheet);
    user->TypeInto(*form->BasicNameEdit, "Renamed");
    auto opens = std::make_shared<int>(0);
    auto writes = std::make_shared<int>(0);
    file->faults = [opens, writes](MemoryFile::Op op, int64_t) {
        if (op == MemoryFile::Op::Write && ++*writes == 1) return MemoryFile::Fault::Fail;
        return op == MemoryFile::Op::Open && ++*opens == 2 ? MemoryFile::Fault::Fail : MemoryFile::Fault::None;
    };
    EXPECT_EQ(SaveAnswering({AnswerOk}),
              (std::vector<ShownBox>{ConfirmBox, WriteFailedBox,
                                     {"Unable to open EDITME.DOD", "Error: Read File Open Failure", 0x10}}));
    file->faults = nullptr;
    EXPECT_EQ(file->bytes, original);
    EXPECT_EQ(SaveAnswering({AnswerOk}), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->bytes.data() + Block(30))), "Renamed");
    EXPECT_EQ(MightIn(file->bytes, 5), 321u);
}

#ifndef _WIN32
// On the real file system, in a child process with a file-size limit that
// falls inside the roster: no signal kills the editor, the backup cannot be
// made, the write comes back short, and the user is told.
TEST(SaveOnDiskSafety, AFileSizeLimitInsideTheWrittenSpanGivesTheFailureBoxAndNoForeignByte) {
    WorkingFolder folder("fsize");
    const std::vector<uint8_t> original = MakeSavegame({61, 0, false});
    folder.Put(original);
    const int64_t size = static_cast<int64_t>(original.size());
    const int64_t speed = BlockPosition(size, 10) + 700;
    const int64_t limit = speed + 1;  // inside character 10's speed
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        rlimit l{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        ::setrlimit(RLIMIT_FSIZE, &l);
        auto h = MakeHeadlessHarness(nullptr);
        h->User().Click(*h->Form().MainButton1);
        h->TakeBoxes();
        h->User().Choose(*h->Form().MainNPCComboBox, 10);
        h->User().ShowPage(*h->Form().PageControl1, *h->Form().BasicTabSheet);
        h->User().TypeInto(*h->Form().SpeedEdit, std::to_string((h->Form().Characters[10].Speed + 0x101) & 0xFFFF));
        h->User().ShowPage(*h->Form().PageControl1, *h->Form().MainTabSheet);
        h->Answer(AnswerOk);  // the confirmation
        h->Answer(AnswerOk);  // save without a backup
        h->User().Click(*h->Form().MainButton3);
        std::string log;
        for (const ShownBox& b : h->TakeBoxes()) log += b.caption + "\n";
        (void)!::write(pipe[1], log.data(), log.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string log;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) log.append(buffer, size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(log, "Confirmation\nWarning: No Backup\nError: Write Failure\nSuccess\n");
    const auto after = folder.Get();
    ASSERT_EQ(after.size(), original.size());
    // At most the speed's first byte, below the limit, reached the file.
    for (size_t i = 0; i < after.size(); ++i)
        if (static_cast<int64_t>(i) != speed) {
            ASSERT_EQ(after[i], original[i]) << "byte " << i;
        }
}

// Sparse files at the boundary of what a savegame can be: the largest is
// backed up, a chunk at a time, into a copy as sparse as the file.
TEST(SaveOnDiskSafety, OneByteShortOfTwoGibibytesLoadsAndSavesWithABackup) {
    WorkingFolder folder("limit");
    const std::vector<uint8_t> tail = MakeSavegame({62, 0, false});
    {
        std::ofstream out(SaveFileName, std::ios::binary);
    }
    const int64_t size = INT64_C(0x7FFFFFFF);
    std::filesystem::resize_file(SaveFileName, static_cast<uintmax_t>(size));
    {
        std::fstream io(SaveFileName, std::ios::binary | std::ios::in | std::ios::out);
        io.seekp(size - static_cast<int64_t>(tail.size()));
        io.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    }
    auto h = MakeHeadlessHarness(nullptr);
    h->User().Click(*h->Form().MainButton1);
    EXPECT_EQ(h->TakeBoxes(), std::vector<ShownBox>{FileOpenedBox});
    h->User().TypeInto(*h->Form().FoodEdit, "12345");
    h->Answer(AnswerOk);
    h->User().Click(*h->Form().MainButton3);
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(h->Form().FoodLabel->Caption(), "12345");
    EXPECT_EQ(std::filesystem::file_size(SaveFileName), static_cast<uintmax_t>(size));

    std::vector<std::filesystem::path> backups;
    for (const auto& e : std::filesystem::directory_iterator("backups")) backups.push_back(e.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(backups[0]), static_cast<uintmax_t>(size));
    {
        std::ifstream copy(backups[0], std::ios::binary);
        copy.seekg(size - static_cast<int64_t>(tail.size()));
        std::vector<uint8_t> copied(tail.size());
        copy.read(reinterpret_cast<char*>(copied.data()), static_cast<std::streamsize>(copied.size()));
        EXPECT_TRUE(copied == tail) << "the copy ends as the savegame did before the save";
        copy.seekg(size / 2);
        char middle[4096];
        copy.read(middle, sizeof middle);
        EXPECT_TRUE(std::all_of(std::begin(middle), std::end(middle), [](char c) { return c == 0; }));
    }
    struct stat st {};
    ASSERT_EQ(::stat(backups[0].c_str(), &st), 0);
    EXPECT_LT(static_cast<int64_t>(st.st_blocks) * 512, int64_t{64} << 20) << "the copy is sparse";

    std::filesystem::resize_file(SaveFileName, static_cast<uintmax_t>(size) + 1);
    h->User().Click(*h->Form().MainButton1);
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{{"EDITME.DOD is too large to be a savegame: 2147483648 bytes.",
                                                      "Error: Read File Open Failure", 0x10}}));
}

TEST(SaveOnDiskSafety, AFifoInPlaceOfTheSavegameIsRefusedAndNothingHangs) {
    WorkingFolder folder("fifo");
    ASSERT_EQ(::mkfifo(SaveFileName, 0600), 0);
    auto h = MakeHeadlessHarness(nullptr);
    h->User().Click(*h->Form().MainButton1);
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{{"Unable to open EDITME.DOD", "Error: Read File Open Failure", 0x10}}));
}
#endif

}  // namespace
