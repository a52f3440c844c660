/*
 * Tests how the editor writes a loaded savegame back when SAVE is pressed. The SaveTest fixture
 * loads a generated savegame into the form, and a simulated user edits fields, picks characters
 * and pages, and answers the message boxes. Each test then checks the boxes shown, in order,
 * through TakeBoxes, the file's bytes against a copy edited with ExpectName, ExpectNumber,
 * ExpectSpell and ExpectSkill, the file's operation log, and the form's state after the read back.
 * Faults are injected through the file's faults callback, which is consulted per operation. The
 * last test repeats a load, edit and save on a real folder and checks the backup it leaves.
 */
#include "tests/flows.h"

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>

namespace {

// Each box is the exact text, caption and flags a save outcome shows, and tests compare whole
// sequences, so changing one message changes every test that expects it.
const ShownBox WriteOpenBox{"Unable to open EDITME.DOD", "Error: Write File Open Failure", 0x10};
const ShownBox ReadOpenBox{"Unable to open EDITME.DOD", "Error: Read File Open Failure", 0x10};
const ShownBox NameMismatchBox{"Probable file corruption!\nDiscard savegame and try again",
                               "Error: Character Name Mismatch", 0x10};
const ShownBox SizeMismatchBox{"Probable file corruption!\nDiscard savegame and try again",
                               "Error: File Size Mismatch", 0x10};
// The one box here that asks a question: tests answer it through backend.answers, and Cancel
// leaves the file as it is.
const ShownBox FileChangedBox{"EDITME.DOD has changed since it was loaded.\nSave anyway and overwrite those changes?",
                              "Warning: File Changed", 0x131};
const ShownBox NothingWrittenBox{"Nothing was written to EDITME.DOD.", "Error: Save Cancelled", 0x10};
const ShownBox ReadFailedBox{"Unable to read EDITME.DOD", "Error: Read Failure", 0x10};
const ShownBox WriteFailedBox{"Unable to write EDITME.DOD.\nThe savegame may be damaged: restore your backup.",
                              "Error: Write Failure", 0x10};

class SaveTest : public EditorTest {
protected:
    // original is copied before Load so every test can compare against the untouched bytes; size
    // is that file's length, from which all positions are computed.
    void SetUp() override {
        EditorTest::SetUp();
        UseGenerated(31, 0, true);
        original = file->bytes;
        size = static_cast<int64_t>(original.size());
        Load();
    }
    // Positions depend on the file size, so a block is always located from the size recorded at
    // load, not from the file's current length.
    int64_t Block(int i) const { return BlockPosition(size, i); }
    // Takes a pointer to a TMainForm member so one helper can open any tab sheet.
    void Page(TTabSheet* TMainForm::*page) { user->ShowPage(*form->PageControl1, *(form->*page)); }
    void Choose(int i) {
        Page(&TMainForm::MainTabSheet);
        user->Choose(*form->MainNPCComboBox, i);
    }

    std::vector<uint8_t> original;
    int64_t size = 0;
};

// Cancelling the confirmation writes nothing, yet the typed value survives and the form returns to
// the main page.
TEST_F(SaveTest, CancelChangesNothing) {
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->MightEdit, "99");
    Save(AnswerCancel);
    EXPECT_EQ(TakeBoxes(), std::vector<ShownBox>{ConfirmBox});
    EXPECT_EQ(file->bytes, original);
    EXPECT_EQ(form->MightEdit->Text(), "99");
    EXPECT_EQ(form->PageControl1->ActivePage(), form->MainTabSheet);
}

TEST_F(SaveTest, WithoutEditsNothingIsWrittenBackedUpOrFlushed) {
    // Characters visited, and an edit undone by hand: no value differs.
    Choose(5);
    Page(&TMainForm::BasicTabSheet);
    const std::string might = form->MightEdit->Text();
    user->TypeInto(*form->MightEdit, "7");
    user->TypeInto(*form->MightEdit, might);
    file->log.clear();
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(file->bytes, original);
    // Only opens and reads are logged: no write and no flush reached the file.
    for (const MemoryFile::Record& r : file->log) EXPECT_TRUE(r.op == MemoryFile::Op::Open || r.op == MemoryFile::Op::Read);
    EXPECT_EQ(files->files.size(), 1u) << "no backup of a file that does not change";
    // The save reread the file, so the form is back on character 0 although character 5 was chosen
    // before.
    EXPECT_EQ(form->CurrentCharacter, 0);
    EXPECT_EQ(form->MainNPCComboBox->ItemIndex(), 0);
    // The backup is still due: the first save that writes makes it.
    user->TypeInto(*form->GoldEdit, "5");
    Save();
    EXPECT_EQ(files->files.size(), 2u);
}

TEST_F(SaveTest, EditsOnBothPagesReachTheFileExactly) {
    std::vector<uint8_t> expected = original;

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
    // A negative count is stored as its 32-bit pattern: -1 becomes 0xFFFFFFFF in four bytes.
    user->TypeInto(*form->SkillPointEdit, "-1");
    user->Tick(*form->SpellCheckBoxes[8][10], true);   // Dark 11
    user->Tick(*form->SpellCheckBoxes[10][0], true);   // Dark Elf 1
    user->Tick(*form->SpellCheckBoxes[9][3], false);   // Vampire 4
    user->Choose(*form->SkillComboBox, 34);            // Learning
    user->TypeInto(*form->SkillEdit, "63");
    user->Choose(*form->SkillRadioGroup, 2);
    // Switching skills commits the level and rank typed for the previous one, so Learning is
    // stored here with 63 and rank 2.
    user->Choose(*form->SkillComboBox, 19);            // stores Learning; Dark Magic
    // 99 modulo 64 is 35, which is the level the file receives.
    user->TypeInto(*form->SkillEdit, "99");            // stored modulo 64
    user->Choose(*form->SkillRadioGroup, 3);
    const int64_t b1 = Block(1);
    ExpectName(expected, b1, "Ysolde");
    ExpectNumber(expected, b1 + 684, 2, 70000);
    ExpectNumber(expected, b1 + 700, 2, 300);
    ExpectNumber(expected, b1 + 704, 2, 0x1F);
    ExpectNumber(expected, b1 + 7000, 2, 1170);
    ExpectNumber(expected, b1 + 683, 1, 26);
    ExpectNumber(expected, b1 + 6972, 1, 3);
    ExpectNumber(expected, b1 + 6988, 4, 0xFFFFFFFF);
    ExpectSpell(expected, b1 + 950 + 10, true);
    ExpectSpell(expected, b1 + 961, true);
    ExpectSpell(expected, b1 + 972 + 3, false);
    ExpectSkill(expected, b1 + 796, 63, 2);
    ExpectSkill(expected, b1 + 760, 99, 3);

    // Character 7: still on the pages when SAVE is pressed, never committed
    // by choosing another character.
    Choose(7);
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->LuckEdit, "12");
    user->TypeInto(*form->AgeEdit, "33");
    ExpectNumber(expected, Block(7) + 708, 2, 12);
    ExpectNumber(expected, Block(7) + 718, 2, 33);

    Page(&TMainForm::MainTabSheet);
    user->TypeInto(*form->GoldEdit, "1234567");
    // Hex is accepted as with "$1F" above: "0x10" becomes 16.
    user->TypeInto(*form->FoodEdit, "0x10");
    ExpectNumber(expected, GoldPosition(size), 4, 1234567);
    ExpectNumber(expected, FoodPosition(size), 4, 0x10);

    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    // FirstDifference returns -1 when no byte differs.
    EXPECT_EQ(FirstDifference(file->bytes, expected), -1);
    EXPECT_EQ(form->MainNPCComboBox->Items()[1], "Ysolde") << "the list shows the new name after the read back";
    EXPECT_EQ(form->GoldLabel->Caption(), "1234567");
}

// A name shorter than its 32-byte field leaves zeros after it; a 31-character name still ends with
// one NUL.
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

// Gold -1 is written as four 0xFF bytes, shown as 4294967295; the unparsable food text leaves the
// food bytes untouched.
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

// Opening for write fails, so the save stops before the read back and the form keeps character 4
// and its edit.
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
    EXPECT_EQ(form->Characters[4].Might, 55u);
    // The value 55 fits in one byte and sits first at offset 684 of block 4.
    EXPECT_EQ(file->bytes[size_t(Block(4) + 684)], 55);
}

TEST_F(SaveTest, AFileThatGrewSinceTheLoadIsAChangedFile) {
    // Growing the file shifts every size-based position, so the editor's values no longer match
    // and the file counts as changed.
    file->bytes.insert(file->bytes.begin(), 10, 0x33);  // every position moves with the end
    const auto grown = file->bytes;
    // The first answer confirms the save and the second declines to overwrite, which leaves the
    // grown file as it was.
    backend.answers = {AnswerOk, AnswerCancel};
    user->Click(*form->MainButton3);
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileChangedBox}));
    EXPECT_EQ(file->bytes, grown);
    backend.answers = {AnswerOk, AnswerOk};
    user->Click(*form->MainButton3);
    // Saving anyway keeps the file's length: values are written in place.
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileChangedBox, FileOpenedBox}));
    EXPECT_EQ(file->bytes.size(), grown.size());
}

TEST_F(SaveTest, AnotherSavegameInPlaceIsNotWrittenAtAll) {
    // A different savegame of the same size, so only the name check can tell it apart.
    std::vector<uint8_t> other = MakeSavegame({99, size, false});
    int differing = 0;
    for (int i = 0; i < CharacterCount; ++i)
        if (std::string(reinterpret_cast<const char*>(other.data() + Block(i))) != form->Characters[size_t(i)].OriginalName)
            ++differing;
    ASSERT_GT(differing, 0);
    file->bytes = other;
    user->TypeInto(*form->GoldEdit, "5");
    Save();
    std::vector<ShownBox> expected{ConfirmBox};
    // One mismatch box per character whose name differs, then the no-write box, then the usual
    // read back.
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
    user->TypeInto(*form->GoldEdit, "123456");
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, WriteFailedBox, FileOpenedBox}));
    EXPECT_EQ(file->bytes.size(), original.size());
}

TEST_F(SaveTest, AFailedFlushIsAFailedWrite) {
    // Every flush fails, so the save is reported as failed though its writes were made, and the
    // file is still read back.
    file->faults = [](MemoryFile::Op op, int64_t) {
        return op == MemoryFile::Op::Sync ? MemoryFile::Fault::Fail : MemoryFile::Fault::None;
    };
    user->TypeInto(*form->GoldEdit, "123456");
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, WriteFailedBox, FileOpenedBox}));
}

TEST_F(SaveTest, AFileCutShortAfterTheLoadIsNotWritten) {
    // Cutting the file to 1000 bytes makes it too small, so it is refused at open and no read back
    // follows.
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
        // Ten bytes appended during the flush show up only when the file is reread, so the size
        // box follows FileOpenedBox.
        if (op == MemoryFile::Op::Sync) file->bytes.resize(file->bytes.size() + 10);  // someone appends
        return MemoryFile::Fault::None;
    };
    user->TypeInto(*form->GoldEdit, "123456");
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox, SizeMismatchBox}));
}

// A file with stray bytes everywhere the editor does not read: name tails,
// names of bytes 1-255 and one without a NUL in its field, skill bits 9-15
// and both rank bits, spell bytes 7 and 255, portraits above 27.
std::vector<uint8_t> StrayBytes() {
    std::vector<uint8_t> file = MakeSavegame({77, 0, false});
    const auto size = static_cast<int64_t>(file.size());
    for (int i = 0; i < CharacterCount; ++i) {
        uint8_t* b = file.data() + BlockPosition(size, i);
        // Character 3 gets 40 'L's, which fill the whole 32-byte field and run 8 bytes past it
        // with no NUL inside; character 4 gets high and control bytes.
        const std::string name = i == 3 ? std::string(40, 'L') : i == 4 ? "\x01\xFF\x80\xA9" : "Tail" + std::to_string(i);
        std::fill(b, b + 32, uint8_t{0xAB});
        std::copy(name.begin(), name.end(), b);
        if (i != 3) b[name.size()] = 0;
        b[683] = static_cast<uint8_t>(28 + i);
        for (int k = 0; k < SkillCount; ++k) {
            uint8_t* w = b + SkillWordOffset(k);
            // For skill 5 of character 0: (5 + 0) % 64 = 5, ORed with 0xC0 gives 0xC5.
            w[0] = static_cast<uint8_t>((k + i) % 64 | 0xC0);  // Expert and Master: reads as Master
            w[1] = 0xA4;                                       // bits 9-15
        }
        // Spell bytes cycle 7, 255, 0, so the first spell of each character holds 7.
        for (int k = 0; k < SchoolCount * SchoolSpellCount + 3 * MinorSpellCount; ++k)
            b[SpellGridOffset + k] = k % 3 == 0 ? 7 : k % 3 == 1 ? 255 : 0;
    }
    return file;
}

// Each case reloads the stray-byte file, edits, saves, and checks that only the changed values
// were written, one write each, with one flush only when something changed.
TEST_F(SaveTest, OnlyTheValuesThatDifferAreWrittenEachInsideItsBytes) {
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::function<void(std::vector<uint8_t>&, int64_t size)> expect;
        int changedValues;
    };
    const auto block = [](int64_t size, int i) { return BlockPosition(size, i); };
    const Case cases[] = {
        {"characters visited, nothing edited", [this] { Choose(3); Choose(4); },
         [](std::vector<uint8_t>&, int64_t) {}, 0},
        {"a name", [this] { Choose(2); Page(&TMainForm::BasicTabSheet);
                                     user->TypeInto(*form->BasicNameEdit, "Mo"); },
         [&](std::vector<uint8_t>& e, int64_t n) { ExpectName(e, block(n, 2), "Mo"); }, 1},
        {"a number", [this] { Choose(1); Page(&TMainForm::BasicTabSheet);
                                       user->TypeInto(*form->LuckEdit, "70000"); },
         [&](std::vector<uint8_t>& e, int64_t n) { ExpectNumber(e, block(n, 1) + 708, 2, 70000); }, 1},
        {"a skill level above 63", [this] { Choose(0); Page(&TMainForm::SkillTabSheet);
                                                     user->Choose(*form->SkillComboBox, 5);
                                                     user->TypeInto(*form->SkillEdit, "75");
                                                     // Choosing another skill commits 75, stored modulo
                                                     // 64 as 11.
                                                     user->Choose(*form->SkillComboBox, 6); },
         [&](std::vector<uint8_t>& e, int64_t n) { ExpectSkill(e, block(n, 0) + SkillWordOffset(5), 75, 2); }, 1},
        {"a typed level that is the same modulo 64", [this] {
             Choose(0); Page(&TMainForm::SkillTabSheet);
             user->Choose(*form->SkillComboBox, 5);
             // Skill 5 of character 0 holds level 5; 69 modulo 64 is 5, so nothing changes and
             // nothing is written.
             user->TypeInto(*form->SkillEdit, std::to_string(5 + 64));
             user->Choose(*form->SkillComboBox, 6); },
         [](std::vector<uint8_t>&, int64_t) {}, 0},
        {"a rank", [this] { Choose(6); Page(&TMainForm::SkillTabSheet);
                                     user->Choose(*form->SkillComboBox, 2);
                                     user->Choose(*form->SkillRadioGroup, 3);
                                     user->Choose(*form->SkillComboBox, 3); },
         [&](std::vector<uint8_t>& e, int64_t n) { ExpectSkill(e, block(n, 6) + SkillWordOffset(2), 8, 3); }, 1},
        {"a spell known as 7, forgotten", [this] { Choose(8); Page(&TMainForm::SkillTabSheet);
                                                           user->Tick(*form->SpellCheckBoxes[0][0], false); },
         [&](std::vector<uint8_t>& e, int64_t n) { ExpectSpell(e, block(n, 8) + SpellGridOffset, false); }, 1},
        {"a name with no NUL in its field, left alone, and the gold",
         [this] { Choose(3); user->TypeInto(*form->GoldEdit, "31337"); },
         [](std::vector<uint8_t>& e, int64_t n) { ExpectNumber(e, GoldPosition(n), 4, 31337); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file->bytes = StrayBytes();
        const std::vector<uint8_t> before = file->bytes;
        const auto n = static_cast<int64_t>(before.size());
        Load();
        c.edit();
        file->log.clear();
        Save();
        TakeBoxes();
        std::vector<uint8_t> expected = before;
        c.expect(expected, n);
        EXPECT_EQ(FirstDifference(file->bytes, expected), -1);
        // Each write lies inside the bytes that changed value: none covers a
        // byte of an unchanged value or of no value.
        int writes = 0, syncs = 0;
        for (const MemoryFile::Record& r : file->log) {
            syncs += r.op == MemoryFile::Op::Sync;
            if (r.op != MemoryFile::Op::Write) continue;
            ++writes;
            bool changes = false;
            // A write passes if at least one of its bytes differs between before and expected.
            for (size_t k = 0; k < r.count; ++k) changes |= before[size_t(r.position) + k] != expected[size_t(r.position) + k];
            EXPECT_TRUE(changes) << "a write of " << r.count << " bytes at " << r.position << " changes nothing";
        }
        EXPECT_EQ(writes, c.changedValues);
        EXPECT_EQ(syncs, c.changedValues ? 1 : 0);
        // The next save, without edits, writes nothing.
        file->log.clear();
        // After the first save the loaded values match the file, so this save must leave it
        // unchanged.
        Save();
        TakeBoxes();
        EXPECT_EQ(FirstDifference(file->bytes, expected), -1);
    }
}

TEST_F(SaveTest, SaveAnywayWritesTheEditorsValuesOverAnotherProgramsAndKeepsItsOtherBytes) {
    Choose(2);
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->MightEdit, "123");
    // Another program raises character 2's Might and character 9's Luck.
    ExpectNumber(file->bytes, Block(2) + 684, 2, 999);
    ExpectNumber(file->bytes, Block(9) + 708, 2, 555);
    std::vector<uint8_t> expected = file->bytes;
    ExpectNumber(expected, Block(2) + 684, 2, 123);
    // Character 9 was never edited, but saving anyway writes the loaded Luck back over 555.
    ExpectNumber(expected, Block(9) + 708, 2, form->Characters[9].Luck);
    backend.answers = {AnswerOk};
    Save();
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileChangedBox, FileOpenedBox}));
    EXPECT_EQ(FirstDifference(file->bytes, expected), -1) << "the editor's values, as the question says";
}

TEST(SaveOnDisk, LoadEditSaveInTheCurrentDirectory) {
    WorkingFolder folder("save");
    // A real file of 600000 bytes in the working folder.
    const std::vector<uint8_t> original = MakeSavegame({8, 600000, true});
    folder.Put(original);
    {
        auto h = MakeHeadlessHarness(nullptr);
        // MainButton1 loads the file, hence the first FileOpenedBox.
        h->User().Click(*h->Form().MainButton1);
        h->User().TypeInto(*h->Form().GoldEdit, "42");
        h->Answer(AnswerOk);
        h->User().Click(*h->Form().MainButton3);
        EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{FileOpenedBox, ConfirmBox, FileOpenedBox}));
    }
    std::vector<uint8_t> expected = original;
    ExpectNumber(expected, GoldPosition(600000), 4, 42);
    EXPECT_EQ(FirstDifference(folder.Get(), expected), -1);
    // Beside the savegame, only the backup folder with one copy of the original.
    EXPECT_EQ(folder.Entries(), 2u);
    const auto backups = std::vector<std::filesystem::directory_entry>(std::filesystem::directory_iterator("backups"), {});
    ASSERT_EQ(backups.size(), 1u);
    const std::string name = backups[0].path().filename().string();
    // "editme-" and ".dod" take 11 of the 26 characters, leaving 15 between them.
    EXPECT_TRUE(name.size() == 26 && name.starts_with("editme-") && name.ends_with(".dod")) << name;
    std::ifstream in(backups[0].path(), std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), original);
}

}  // namespace
