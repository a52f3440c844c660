#include "tests/flows.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

const ShownBox WriteOpenBox{"Unable to open EDITME.DOD", "Error: Write File Open Failure", 0x10};
const ShownBox ReadOpenBox{"Unable to open EDITME.DOD", "Error: Read File Open Failure", 0x10};
const ShownBox NameMismatchBox{"Probable file corruption!\nDiscard savegame and try again",
                               "Error: Character Name Mismatch", 0x10};
const ShownBox SizeMismatchBox{"Probable file corruption!\nDiscard savegame and try again",
                               "Error: File Size Mismatch", 0x10};
const ShownBox FileChangedBox{"EDITME.DOD has changed since it was loaded.\nSave anyway and overwrite those changes?",
                              "Warning: File Changed", 0x131};
const ShownBox NothingWrittenBox{"Nothing was written to EDITME.DOD.", "Error: Save Cancelled", 0x10};
const ShownBox ReadFailedBox{"Unable to read EDITME.DOD", "Error: Read Failure", 0x10};
const ShownBox WriteFailedBox{"Unable to write EDITME.DOD.\nThe savegame may be damaged: restore your backup.",
                              "Error: Write Failure", 0x10};

void Put(std::vector<uint8_t>& bytes, int64_t at, std::initializer_list<uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes.begin() + at);
}

class SaveTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        UseGenerated(31, 0, true);
        original = file->bytes;
        size = static_cast<int64_t>(original.size());
        Load();
    }
    int64_t Block(int i) const { return BlockPosition(size, i); }
    void Page(TTabSheet* TMainForm::*page) { user->ShowPage(*form->PageControl1, *(form->*page)); }
    void Choose(int i) {
        Page(&TMainForm::MainTabSheet);
        user->Choose(*form->MainNPCComboBox, i);
    }

    std::vector<uint8_t> original;
    int64_t size = 0;
};

TEST_F(SaveTest, CancelChangesNothing) {
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->MightEdit, "99");
    Save(AnswerCancel);
    EXPECT_EQ(TakeBoxes(), std::vector<ShownBox>{ConfirmBox});
    EXPECT_EQ(file->bytes, original);
    EXPECT_EQ(form->MightEdit->Text(), "99");
    EXPECT_EQ(form->PageControl1->ActivePage(), form->MainTabSheet);
}

TEST_F(SaveTest, WithoutEditsOnlyWhatTheDecodingDropsChanges) {
    Choose(5);
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    ASSERT_EQ(file->bytes.size(), original.size());
    const std::vector<uint8_t> expected = NormalisedSave(original);
    ASSERT_NE(expected, original) << "the awkward file has bytes the decoding drops";
    EXPECT_EQ(FirstDifference(file->bytes, expected), -1);
    EXPECT_EQ(form->CurrentCharacter, 0);
    EXPECT_EQ(form->MainNPCComboBox->ItemIndex(), 0);
    // A second save leaves the bytes of the first.
    const auto first = file->bytes;
    Save();
    EXPECT_EQ(file->bytes, first);
}

TEST_F(SaveTest, EditsOnBothPagesReachTheFileExactly) {
    std::vector<uint8_t> expected = NormalisedSave(original);

    // Character 1: basic page, spells and a skill.
    Choose(1);
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->BasicNameEdit, "Ysolde");
    user->TypeInto(*form->MightEdit, "70000");  // only 16 bits fit: 4464
    user->TypeInto(*form->SpeedEdit, "300");
    user->TypeInto(*form->AccuracyEdit, "$1F");
    user->TypeInto(*form->BirthEdit, "1170");
    user->Choose(*form->PortraitRadioGroup, 26);
    user->Choose(*form->VoiceRadioGroup, 3);
    Page(&TMainForm::SkillTabSheet);
    user->TypeInto(*form->SkillPointEdit, "-1");
    user->Tick(*form->SpellCheckBoxes[8][10], true);   // Dark 11
    user->Tick(*form->SpellCheckBoxes[10][0], true);   // Dark Elf 1
    user->Tick(*form->SpellCheckBoxes[9][3], false);   // Vampire 4
    user->Choose(*form->SkillComboBox, 34);            // Learning
    user->TypeInto(*form->SkillEdit, "63");
    user->Choose(*form->SkillRadioGroup, 2);
    user->Choose(*form->SkillComboBox, 19);            // stores Learning; Dark Magic
    user->TypeInto(*form->SkillEdit, "99");            // stored modulo 64
    user->Choose(*form->SkillRadioGroup, 3);
    const int64_t b1 = Block(1);
    Put(expected, b1, {'Y', 's', 'o', 'l', 'd', 'e'});
    std::fill(expected.begin() + b1 + 6, expected.begin() + b1 + 32, 0);
    Put(expected, b1 + 684, {0x70, 0x11});
    Put(expected, b1 + 700, {0x2C, 0x01});
    Put(expected, b1 + 704, {0x1F, 0x00});
    Put(expected, b1 + 7000, {0x92, 0x04});
    Put(expected, b1 + 683, {26});
    Put(expected, b1 + 6972, {3});
    Put(expected, b1 + 6988, {0xFF, 0xFF, 0xFF, 0xFF});
    Put(expected, b1 + 950 + 10, {1});
    Put(expected, b1 + 961, {1});
    Put(expected, b1 + 972 + 3, {0});
    Put(expected, b1 + 796, {0xBF, 0x00});
    Put(expected, b1 + 760, {0x23, 0x01});

    // Character 7: still on the pages when SAVE is pressed, never committed
    // by choosing another character.
    Choose(7);
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->LuckEdit, "12");
    user->TypeInto(*form->AgeEdit, "33");
    Put(expected, Block(7) + 708, {12, 0});
    Put(expected, Block(7) + 718, {33, 0});

    Page(&TMainForm::MainTabSheet);
    user->TypeInto(*form->GoldEdit, "1234567");
    user->TypeInto(*form->FoodEdit, "0x10");
    Put(expected, GoldPosition(size), {0x87, 0xD6, 0x12, 0x00});
    Put(expected, FoodPosition(size), {0x10, 0, 0, 0});

    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(FirstDifference(file->bytes, expected), -1);
    EXPECT_EQ(form->MainNPCComboBox->Items()[1], "Ysolde") << "the list shows the new name after the read back";
    EXPECT_EQ(form->GoldLabel->Caption(), "1234567");
}

TEST_F(SaveTest, RenamedCharactersPassTheCheckAndFillTheFieldWithZeros) {
    Choose(2);
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->BasicNameEdit, "Bo");
    user->TypeInto(*form->BasicNameEdit, "Bob");
    Choose(3);
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->BasicNameEdit, std::string(31, 'W'));
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    const uint8_t* b2 = file->bytes.data() + Block(2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b2), 3), "Bob");
    EXPECT_TRUE(std::all_of(b2 + 3, b2 + 32, [](uint8_t b) { return b == 0; }));
    const uint8_t* b3 = file->bytes.data() + Block(3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b3), 31), std::string(31, 'W'));
    EXPECT_EQ(b3[31], 0);
    EXPECT_EQ(form->MainNPCComboBox->Items()[2], "Bob");
    // And the next save checks against the new names.
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
}

TEST_F(SaveTest, GoldMinusOneAndGoldThatIsNoNumber) {
    user->TypeInto(*form->GoldEdit, "-1");
    user->TypeInto(*form->FoodEdit, "12abc");
    Save();
    EXPECT_EQ(std::vector<uint8_t>(file->bytes.begin() + GoldPosition(size), file->bytes.begin() + GoldPosition(size) + 4),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(file->bytes.begin() + FoodPosition(size), file->bytes.begin() + FoodPosition(size) + 4),
              std::vector<uint8_t>(original.begin() + FoodPosition(size), original.begin() + FoodPosition(size) + 4));
    EXPECT_EQ(form->GoldLabel->Caption(), "4294967295");
    EXPECT_EQ(form->GoldEdit->Text(), "4294967295");
}

TEST_F(SaveTest, FileRemovedAfterTheLoadKeepsEverything) {
    Choose(4);
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->MightEdit, "55");
    file->exists = false;
    Save();
    // Nothing was written, so nothing is read back: the edits stay.
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, WriteOpenBox}));
    EXPECT_EQ(form->CurrentCharacter, 4);
    EXPECT_EQ(form->MightEdit->Text(), "55");
    EXPECT_EQ(file->bytes, original);
}

TEST_F(SaveTest, ReadOnlyFileKeepsTheEditsForALaterSave) {
    Choose(4);
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->MightEdit, "55");
    file->readOnly = true;
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, WriteOpenBox}));
    EXPECT_EQ(file->bytes, original);
    EXPECT_EQ(form->CurrentCharacter, 4);
    EXPECT_EQ(form->MightEdit->Text(), "55");

    // Writable again: the same edits are saved.
    file->readOnly = false;
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(Characters[4].Might, 55u);
    EXPECT_EQ(file->bytes[size_t(Block(4) + 684)], 55);
}

TEST_F(SaveTest, AFileThatGrewSinceTheLoadIsAChangedFile) {
    file->bytes.insert(file->bytes.begin(), 10, 0x33);  // every position moves with the end
    const auto grown = file->bytes;
    backend.answers = {AnswerOk, AnswerCancel};
    user->Click(*form->MainButton3);
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileChangedBox}));
    EXPECT_EQ(file->bytes, grown);
    backend.answers = {AnswerOk, AnswerOk};
    user->Click(*form->MainButton3);
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileChangedBox, FileOpenedBox}));
    EXPECT_EQ(file->bytes.size(), grown.size());
}

TEST_F(SaveTest, AnotherSavegameInPlaceIsNotWrittenAtAll) {
    std::vector<uint8_t> other = MakeSavegame({99, size, false});
    int differing = 0;
    for (int i = 0; i < CharacterCount; ++i)
        if (std::string(reinterpret_cast<const char*>(other.data() + Block(i))) != Characters[size_t(i)].OriginalName)
            ++differing;
    ASSERT_GT(differing, 0);
    file->bytes = other;
    user->TypeInto(*form->GoldEdit, "5");
    Save();
    std::vector<ShownBox> expected{ConfirmBox};
    expected.insert(expected.end(), size_t(differing), NameMismatchBox);
    expected.push_back(NothingWrittenBox);  // and not "Success" alone, which reads as saved
    expected.push_back(FileOpenedBox);
    EXPECT_EQ(TakeBoxes(), expected);
    EXPECT_EQ(file->bytes, other) << "not one byte written";
}

TEST_F(SaveTest, AWriteThatFailsMidwayIsReportedAndTheFileReadBack) {
    // A save reaches the file in one write or a few: half of the first arrives.
    auto writes = std::make_shared<int>(0);
    file->faults = [writes](MemoryFile::Op op, int64_t) {
        return op == MemoryFile::Op::Write && ++*writes == 1 ? MemoryFile::Fault::ShortWrite : MemoryFile::Fault::None;
    };
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, WriteFailedBox, FileOpenedBox}));
    EXPECT_EQ(file->bytes.size(), original.size());
}

TEST_F(SaveTest, AFailedFlushIsAFailedWrite) {
    file->faults = [](MemoryFile::Op op, int64_t) {
        return op == MemoryFile::Op::Sync ? MemoryFile::Fault::Fail : MemoryFile::Fault::None;
    };
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, WriteFailedBox, FileOpenedBox}));
}

TEST_F(SaveTest, AFileCutShortAfterTheLoadIsNotWritten) {
    file->bytes.resize(1000);
    const auto cut = file->bytes;
    Save();
    const ShownBox tooSmallWrite{"EDITME.DOD is too small to be a savegame: 1000 bytes, at least 597768 expected.",
                                 "Error: Write File Open Failure", 0x10};
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, tooSmallWrite}));
    EXPECT_EQ(file->bytes, cut);
}

TEST_F(SaveTest, AFileThatChangesSizeDuringTheSaveIsReportedAfterTheReadBack) {
    file->faults = [this](MemoryFile::Op op, int64_t) {
        if (op == MemoryFile::Op::Sync) file->bytes.resize(file->bytes.size() + 10);  // someone appends
        return MemoryFile::Fault::None;
    };
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox, SizeMismatchBox}));
}

TEST_F(SaveTest, EachOwnedRunIsWrittenOnceInBlockOrderThenGoldThenFood) {
    Save();  // the first save after a load makes the backup; the second is the plain one
    TakeBoxes();
    file->log.clear();
    Save();
    std::vector<std::pair<int64_t, size_t>> writes;
    int syncs = 0;
    for (const auto& r : file->log) {
        if (r.op == MemoryFile::Op::Write) writes.push_back({r.position, r.count});
        syncs += r.op == MemoryFile::Op::Sync;
    }
    std::vector<std::pair<int64_t, size_t>> expected;
    for (int i = 0; i < CharacterCount; ++i)
        for (const auto& [from, to] : std::vector<std::pair<int, int>>{
                 {0, 31}, {683, 685}, {688, 689}, {692, 693}, {696, 697}, {700, 701}, {704, 705}, {708, 709},
                 {718, 733}, {736, 783}, {788, 791}, {794, 797}, {862, 964}, {972, 975}, {983, 986}, {6972, 6972},
                 {6988, 6991}, {7000, 7001}})
            expected.push_back({Block(i) + from, size_t(to - from + 1)});
    expected.push_back({GoldPosition(size), 4});
    expected.push_back({FoodPosition(size), 4});
    EXPECT_EQ(writes.size(), 650u);
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(syncs, 1);
}

TEST(SaveOnDisk, LoadEditSaveInTheCurrentDirectory) {
    WorkingFolder folder("save");
    const std::vector<uint8_t> original = MakeSavegame({8, 600000, true});
    folder.Put(original);
    {
        auto h = MakeHeadlessHarness(nullptr);
        h->User().Click(*h->Form().MainButton1);
        h->User().TypeInto(*h->Form().GoldEdit, "42");
        h->Answer(AnswerOk);
        h->User().Click(*h->Form().MainButton3);
        EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{FileOpenedBox, ConfirmBox, FileOpenedBox}));
    }
    std::vector<uint8_t> expected = NormalisedSave(original);
    Put(expected, GoldPosition(600000), {42, 0, 0, 0});
    EXPECT_EQ(FirstDifference(folder.Get(), expected), -1);
    // Beside the savegame, only the backup folder with one copy of the original.
    EXPECT_EQ(folder.Entries(), 2u);
    const auto backups = std::vector<std::filesystem::directory_entry>(std::filesystem::directory_iterator("backups"), {});
    ASSERT_EQ(backups.size(), 1u);
    const std::string name = backups[0].path().filename().string();
    EXPECT_TRUE(name.size() == 26 && name.starts_with("editme-") && name.ends_with(".dod")) << name;
    std::ifstream in(backups[0].path(), std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), original);
}

}  // namespace
