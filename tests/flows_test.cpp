#include "tests/flows.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace {

class Flows : public ::testing::Test {
protected:
    void SetUp() override {
        file->bytes = MakeSavegame({41, 0, true});
        original = file->bytes;
        h = MakeFlowHarness(file);
    }
    void TearDown() override {
        h.reset();
    }
    TMainForm& form() { return h->Form(); }
    UserDriver& user() { return h->User(); }
    void Page(TTabSheet* page) { user().ShowPage(*form().PageControl1, *page); }
    int64_t Block(int i) const { return BlockPosition(static_cast<int64_t>(original.size()), i); }

    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    std::vector<uint8_t> original;
    std::unique_ptr<FlowHarness> h;
};

TEST_F(Flows, LoadEditEverythingAndSave) {
    EXPECT_FALSE(form().BasicTabSheet->TabVisible());
    user().Click(*form().MainButton1);
    EXPECT_EQ(h->TakeBoxes(), std::vector<ShownBox>{FileOpenedBox});
    EXPECT_TRUE(form().BasicTabSheet->TabVisible());
    EXPECT_TRUE(form().SkillTabSheet->TabVisible());
    ASSERT_EQ(form().MainNPCComboBox->Items().size(), 36u);

    std::vector<uint8_t> expected = original;

    user().Choose(*form().MainNPCComboBox, 3);
    EXPECT_EQ(form().CurrentCharacter, 3);
    Page(form().BasicTabSheet);
    user().TypeInto(*form().BasicNameEdit, "Quill");
    user().TypeInto(*form().MightEdit, "321");
    user().Tab();
    EXPECT_EQ(form().ActiveControl(), form().IntellectEdit) << "Tab follows the tab order";
    user().TypeInto(*form().LuckEdit, "-1");
    user().Choose(*form().VoiceRadioGroup, 12);
    ExpectName(expected, Block(3), "Quill");
    ExpectNumber(expected, Block(3) + 684, 2, 321);
    ExpectNumber(expected, Block(3) + 708, 2, 0xFFFFFFFF);
    ExpectNumber(expected, Block(3) + 6972, 1, 12);

    Page(form().SkillTabSheet);
    user().Tick(*form().SpellCheckBoxes[0][0], true);    // Fire 1
    user().Tick(*form().SpellCheckBoxes[11][3], false);  // Dragon 4
    ExpectSpell(expected, Block(3) + 862, true);
    ExpectSpell(expected, Block(3) + 986, false);
    user().Choose(*form().SkillComboBox, 2);  // Dagger
    user().TypeInto(*form().SkillEdit, "12");
    user().Choose(*form().SkillRadioGroup, 1);
    user().TypeInto(*form().SkillPointEdit, "7");  // leaving the radio group stores Dagger
    ExpectSkill(expected, Block(3) + 724, 12, 1);
    ExpectNumber(expected, Block(3) + 6988, 4, 7);

    // Character 0: an edit still on the page when SAVE is pressed.
    Page(form().MainTabSheet);
    user().Choose(*form().MainNPCComboBox, 0);
    Page(form().BasicTabSheet);
    user().TypeInto(*form().AgeEdit, "50");
    ExpectNumber(expected, Block(0) + 718, 2, 50);
    Page(form().MainTabSheet);
    user().TypeInto(*form().GoldEdit, "1000");
    user().Tab();
    EXPECT_EQ(form().ActiveControl(), form().FoodEdit);
    const int64_t gold = GoldPosition(static_cast<int64_t>(original.size()));
    ExpectNumber(expected, gold, 4, 1000);

    h->Answer(AnswerOk);
    user().Click(*form().MainButton3);
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(FirstDifference(file->bytes, expected), -1);
    EXPECT_EQ(form().MainNPCComboBox->Items()[3], "Quill");
    EXPECT_EQ(form().CurrentCharacter, 0);
    EXPECT_EQ(form().GoldLabel->Caption(), "1000");
}

TEST_F(Flows, CancelKeepsFileAndPages) {
    user().Click(*form().MainButton1);
    h->TakeBoxes();
    Page(form().BasicTabSheet);
    user().TypeInto(*form().MightEdit, "9");
    Page(form().MainTabSheet);
    h->Answer(AnswerCancel);
    user().Click(*form().MainButton3);
    EXPECT_EQ(h->TakeBoxes(), std::vector<ShownBox>{ConfirmBox});
    EXPECT_EQ(file->bytes, original);
    EXPECT_EQ(form().MightEdit->Text(), "9");
}

// A backup of more than a chunk keeps the user waiting: the wait cursor is
// on while each of its chunks is read, for the copy and for the comparison,
// and off again once the save is over, however the backup ended. A backup of
// one chunk never shows it, and no other read of the save does.
TEST_F(Flows, ALongBackupShowsTheWaitCursorWhileItsChunksAreReadAndNoLonger) {
    const auto chunk = static_cast<int64_t>(BackupChunk);
    struct Case {
        const char* what;
        int64_t size;
        bool secondChunkFails;  // the savegame cannot be read after the backup's first chunk
        int backupReads;        // of the savegame, chunks copied and compared
    };
    const Case cases[] = {
        {"two chunks", 2 * chunk - 12345, false, 4},
        {"two chunks, the second unreadable", 2 * chunk - 12345, true, 2},
        {"one chunk", chunk, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file->faults = nullptr;
        file->bytes = MakeSavegame({41, c.size, false});
        user().Click(*form().MainButton1);  // LOAD: the next save backs the file up
        h->TakeBoxes();
        user().TypeInto(*form().GoldEdit, "4321");
        file->log.clear();
        // Whether the wait cursor shows at each read of the savegame, by the
        // read's entry in the file's log.
        std::map<size_t, bool> waiting;
        file->faults = [&](MemoryFile::Op op, int64_t) {
            if (op != MemoryFile::Op::Read) return MemoryFile::Fault::None;
            const size_t entry = file->log.size();
            waiting[entry] = h->WaitCursorShown();
            const bool afterFirstChunk = entry > 0 && file->log[entry - 1].op == MemoryFile::Op::Read &&
                                         file->log[entry - 1].position == 0;
            return c.secondChunkFails && afterFirstChunk ? MemoryFile::Fault::Fail : MemoryFile::Fault::None;
        };
        h->Answer(AnswerOk);
        user().Click(*form().MainButton3);
        file->faults = nullptr;
        const std::vector<ShownBox> boxes = h->TakeBoxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().caption, c.secondChunkFails ? "Error: Read Failure" : FileOpenedBox.caption);
        EXPECT_FALSE(h->WaitCursorShown()) << "once the save is over";

        int backupReads = 0;
        for (const auto& [entry, wait] : waiting) {
            const MemoryFile::Record& read = file->log[entry];
            const bool ofTheBackup = read.count > RegionSize;  // the other reads are of the region
            backupReads += ofTheBackup;
            EXPECT_EQ(wait, ofTheBackup && c.size > chunk) << read.count << " bytes at " << read.position;
        }
        EXPECT_EQ(backupReads, c.backupReads);
    }
}

TEST_F(Flows, SkillEditorKeepsOldValueAndStoresOnLeaving) {
    user().Click(*form().MainButton1);
    h->TakeBoxes();
    form().Characters[1].SkillLevel[4] = 5;
    form().Characters[1].SkillExpert[4] = true;
    form().Characters[1].SkillNormal[4] = form().Characters[1].SkillMaster[4] = form().Characters[1].SkillGrandmaster[4] = false;
    user().Choose(*form().MainNPCComboBox, 1);
    Page(form().SkillTabSheet);
    user().Choose(*form().SkillComboBox, 4);
    EXPECT_EQ(form().SkillLabel->Caption(), "5 Expert");
    user().TypeInto(*form().SkillEdit, "10");
    user().Choose(*form().SkillRadioGroup, 2);
    user().Choose(*form().SkillComboBox, 0);
    user().Choose(*form().SkillComboBox, 4);
    EXPECT_EQ(form().SkillLabel->Caption(), "5 Expert");
    EXPECT_EQ(form().SkillEdit->Text(), "10");
    EXPECT_EQ(form().SkillRadioGroup->ItemIndex(), 2);
    user().TypeInto(*form().SkillEdit, "20");
    Page(form().BasicTabSheet);  // leaving the page stores it
    EXPECT_EQ(form().Characters[1].SkillLevel[4], 20u);
    EXPECT_TRUE(form().Characters[1].SkillMaster[4]);
}

TEST_F(Flows, LongTextFromCodeShowsWholeAndTypingStopsAtTheLimit) {
    user().Click(*form().MainButton1);
    h->TakeBoxes();
    user().Choose(*form().MainNPCComboBox, 1);
    form().Characters[0].Might = 0xFFFFFFFF;
    user().Choose(*form().MainNPCComboBox, 0);
    EXPECT_EQ(form().MightEdit->Text(), "4294967295");
    Page(form().SkillTabSheet);
    user().TypeInto(*form().SkillEdit, "12");
    EXPECT_EQ(form().SkillEdit->Text(), "12");
}

// A level typed, the page left and shown again, another level typed over it:
// leaving stores the second one, whichever control the platform put focus on
// when the pages changed.
TEST_F(Flows, ASkillLevelTypedAfterLeavingThePageAndComingBackIsSaved) {
    user().Click(*form().MainButton1);
    h->TakeBoxes();
    Page(form().SkillTabSheet);
    const auto skill = static_cast<size_t>(form().SkillComboBox->ItemIndex());
    user().TypeInto(*form().SkillEdit, "12");
    Page(form().BasicTabSheet);
    Page(form().SkillTabSheet);
    user().TypeInto(*form().SkillEdit, "33");
    Page(form().MainTabSheet);
    h->Answer(AnswerOk);
    user().Click(*form().MainButton3);
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    // The save reads the file back into the roster.
    EXPECT_EQ(form().Characters[0].SkillLevel[skill], 33u);
}

// Ctrl+S is SAVE from any page: a level typed just before it is stored
// first, as leaving the edit for the button would store it.
TEST_F(Flows, CtrlSSavesFromTheSkillsPageWithTheLevelJustTyped) {
    user().CtrlKey('S');
    EXPECT_TRUE(h->TakeBoxes().empty()) << "nothing to save before a load";
    user().Click(*form().MainButton1);
    h->TakeBoxes();
    Page(form().SkillTabSheet);
    const auto skill = static_cast<size_t>(form().SkillComboBox->ItemIndex());
    const int64_t level = Block(0) + SkillWordOffset(static_cast<int>(skill));  // the level in its low six bits
    user().TypeInto(*form().SkillEdit, "33");
    h->Answer(AnswerOk);
    user().CtrlKey('S');
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(file->bytes[static_cast<size_t>(level)] & 0x3F, 33);
    EXPECT_EQ(form().PageControl1->ActivePage(), form().SkillTabSheet) << "the save leaves the page shown";
    EXPECT_EQ(h->ShownPage(), form().SkillTabSheet) << "natively too";
    user().TypeInto(*form().SkillEdit, "44");
    h->Answer(AnswerOk);
    user().CtrlKey('S');
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(file->bytes[static_cast<size_t>(level)] & 0x3F, 44);
}

// Undo and redo on the keyboard's keys, through the native window: a step
// goes back to its own character, never to the one shown (whose edit may
// show the same text), from an edit, a radio group and the skills page; a
// save after it writes nothing of the other's.
TEST_F(Flows, UndoAndRedoKeysGiveEachCharacterItsOwnValues) {
    user().Click(*form().MainButton1);
    h->TakeBoxes();
    const CharData a = form().Characters[2], b = form().Characters[4];
    user().Choose(*form().MainNPCComboBox, 2);
    Page(form().BasicTabSheet);
    user().TypeInto(*form().MightEdit, std::to_string(b.Might));  // A's Might becomes B's
    user().Choose(*form().VoiceRadioGroup, (static_cast<int>(a.Voice) + 3) % 28);
    Page(form().MainTabSheet);
    user().Choose(*form().MainNPCComboBox, 4);
    Page(form().BasicTabSheet);
    user().Focus(*form().MightEdit);

    user().Press(ShortCut('Z', scCtrl));  // the voice
    EXPECT_EQ(form().CurrentCharacter, 2);
    EXPECT_EQ(form().ActiveControl(), form().VoiceRadioGroup);
    EXPECT_EQ(form().VoiceRadioGroup->ItemIndex(), static_cast<int>(a.Voice));
    user().Press(ShortCut('Z', scCtrl));  // the Might, in the edit that has focus now
    EXPECT_EQ(form().ActiveControl(), form().MightEdit);
    EXPECT_EQ(user().Shown(*form().MightEdit), UnicodeFromAnsi(std::to_string(a.Might)));
    EXPECT_EQ(form().Characters[4].Might, b.Might);
    user().Press(ShortCut('Z', scCtrl | scShift));
    EXPECT_EQ(user().Shown(*form().MightEdit), UnicodeFromAnsi(std::to_string(b.Might)));
    user().Press(ShortCut('Y', scCtrl));
    EXPECT_EQ(form().VoiceRadioGroup->ItemIndex(), (static_cast<int>(a.Voice) + 3) % 28);
    EXPECT_EQ(h->ShownPage(), form().BasicTabSheet);

    // A skill's level, undone from the skills page after choosing another.
    Page(form().SkillTabSheet);
    user().Choose(*form().SkillComboBox, 1);
    user().TypeInto(*form().SkillEdit, std::to_string((a.SkillLevel[1] + 7) % 60));
    user().Choose(*form().SkillComboBox, 2);
    user().Focus(*form().SkillEdit);
    user().Press(ShortCut('Z', scCtrl));
    EXPECT_EQ(form().SkillComboBox->ItemIndex(), 1);
    EXPECT_EQ(user().Shown(*form().SkillEdit), UnicodeFromAnsi(std::to_string(a.SkillLevel[1])));
    EXPECT_EQ(form().Characters[2].SkillLevel[2], a.SkillLevel[2]);
#ifdef _WIN32
    // Windows' own key for it, too.
    user().Press(ShortCut(vkBack, scAlt));
    EXPECT_EQ(form().VoiceRadioGroup->ItemIndex(), static_cast<int>(a.Voice));
    user().Press(ShortCut('Y', scCtrl));
#endif

    // What is saved: A's Might and voice as redone, not its skill (undone),
    // nothing of B.
    Page(form().MainTabSheet);
    h->Answer(AnswerOk);
    user().Click(*form().MainButton3);
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    std::vector<uint8_t> expected = original;
    ExpectNumber(expected, Block(2) + 684, 2, b.Might);
    ExpectNumber(expected, Block(2) + 6972, 1, (a.Voice + 3) % 28);
    EXPECT_TRUE(file->bytes == expected) << "first difference at " << FirstDifference(file->bytes, expected);
}

TEST_F(Flows, TypingStopsAtEachLimitWhileTextFromCodeShowsWhole) {
    user().Click(*form().MainButton1);
    h->TakeBoxes();
    for (const EditLimit& c : EditLimits) {
        TEdit& edit = *(form().*c.edit);
        SCOPED_TRACE(edit.Name);
        Page(form().*c.page);
        user().TypeInto(edit, std::string(c.limit + 3, '4'));
        EXPECT_EQ(edit.Text(), std::string(c.limit, '4'));
        EXPECT_EQ(user().Shown(edit), UnicodeFromAnsi(edit.Text()));
        edit.SetText("4294967295123456789012345678901234");
        EXPECT_EQ(user().Shown(edit), u"4294967295123456789012345678901234");
        user().Keys(edit, u"5");
        EXPECT_EQ(edit.Text(), "4294967295123456789012345678901234") << "no growing past the limit";
        user().Keys(edit, u"\b");
        EXPECT_EQ(edit.Text(), "429496729512345678901234567890123") << "but deleting is fine";
    }
}

// Bytes that Windows-1252 leaves undefined, and others that need mapping,
// stay as they are when another part of the name is edited and saved.
TEST_F(Flows, ANamesOtherBytesSurviveAnEditOfItAndTheSave) {
    const std::string name = "Gr\x81\x8D\x8F\x90\x9D\x80\xA0\xFFnwald";
    std::copy(name.begin(), name.end(), file->bytes.begin() + Block(1));
    std::fill(file->bytes.begin() + Block(1) + static_cast<int64_t>(name.size()), file->bytes.begin() + Block(1) + 32, 0);
    original = file->bytes;
    user().Click(*form().MainButton1);
    h->TakeBoxes();
    user().Choose(*form().MainNPCComboBox, 1);
    Page(form().BasicTabSheet);
    EXPECT_EQ(user().Shown(*form().BasicNameEdit), UnicodeFromAnsi(name));
    user().Keys(*form().BasicNameEdit, u"\bt");
    Page(form().MainTabSheet);
    h->Answer(AnswerOk);
    user().Click(*form().MainButton3);
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    std::vector<uint8_t> expected = original;
    expected[static_cast<size_t>(Block(1)) + name.size() - 1] = 't';
    EXPECT_EQ(FirstDifference(file->bytes, expected), -1);
}

// Written out apart from the value rows and the form description.
TEST_F(Flows, ScreenReadersHearWhatEachControlIsAndTheOldValuesOfTheCharacterShown) {
    if (const std::string why = h->AccessibleTextsUnreadable(); !why.empty()) GTEST_SKIP() << why;
    const struct {
        const char* control;
        const char* name;
        uint32_t CharData::*old;  // null: no old value, no description
    } cases[] = {
        {"BasicNameEdit", "Name", nullptr},
        {"MightEdit", "Might, new value", &CharData::Might},
        {"IntellectEdit", "Intellect, new value", &CharData::Intellect},
        {"PersonalityEdit", "Personality, new value", &CharData::Personality},
        {"EnduranceEdit", "Endurance, new value", &CharData::Endurance},
        {"AccuracyEdit", "Accuracy, new value", &CharData::Accuracy},
        {"SpeedEdit", "Speed, new value", &CharData::Speed},
        {"LuckEdit", "Luck, new value", &CharData::Luck},
        {"BirthEdit", "Birth year, new value", &CharData::BirthYear},
        {"AgeEdit", "Temp age, new value", &CharData::Age},
        {"SkillPointEdit", "Skill points, new value", &CharData::SkillPoints},
        {"VoiceRadioGroup", "Voice", &CharData::Voice},
        {"PortraitRadioGroup", "Portrait", &CharData::Portrait},
        {"FireCheckBox1", "Fire spell 1", nullptr},
        {"FireCheckBox3", "Fire spell 3", nullptr},
        {"DarkCheckBox11", "Dark spell 11", nullptr},
        {"VampireCheckBox1", "Vampire spell 1", nullptr},
        {"ElfCheckBox2", "Dark Elf spell 2", nullptr},
        {"DragonCheckBox4", "Dragon spell 4", nullptr},
    };
    auto description = [](uint32_t value) { return "Old value " + std::to_string(value); };
    auto expectCharacter = [&](const CharData& shown) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.control);
            const TControl* control = form().FindComponent(c.control);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(h->AccessibleName(*control), c.name);
            EXPECT_EQ(h->AccessibleDescription(*control), c.old ? description(shown.*c.old) : "");
        }
    };
    auto expectSkill = [&](const char* old) {
        EXPECT_EQ(h->AccessibleName(*form().SkillEdit), "Skill level, new value");
        EXPECT_EQ(h->AccessibleName(*form().SkillRadioGroup), "Skill rank");
        EXPECT_EQ(h->AccessibleDescription(*form().SkillEdit), old);
        EXPECT_EQ(h->AccessibleDescription(*form().SkillRadioGroup), old);
    };
    // A list: its current item, and its caption label's text.
    auto expectList = [&](const TComboBox& list, const std::string& item, const char* caption) {
        SCOPED_TRACE(list.Name);
        EXPECT_EQ(h->ListCurrent(list), item);
        EXPECT_EQ(h->ListCaption(list), caption);
    };
    auto le32 = [&](int64_t at) {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = v << 8 | original[static_cast<size_t>(at + k)];
        return v;
    };

    user().Click(*form().MainButton1);
    h->TakeBoxes();
    const auto size = static_cast<int64_t>(original.size());
    EXPECT_EQ(h->AccessibleName(*form().GoldEdit), "Party gold, new value");
    EXPECT_EQ(h->AccessibleName(*form().FoodEdit), "Party food, new value");
    EXPECT_EQ(h->AccessibleDescription(*form().GoldEdit), description(le32(GoldPosition(size))));
    EXPECT_EQ(h->AccessibleDescription(*form().FoodEdit), description(le32(FoodPosition(size))));
    expectCharacter(form().Characters[0]);
    const char* characterCaption = "Select the character you wish to edit below:";
    expectList(*form().MainNPCComboBox, form().Characters[0].Name, characterCaption);
    expectList(*form().SkillComboBox, "Staff", "Skill Name:");

    // Another character, with old values of its own, beyond the figures too.
    CharData& other = form().Characters[1];
    uint32_t value = 1000;
    for (const auto& c : cases)
        if (c.old) other.*c.old = ++value;
    other.Voice = 3;
    other.SkillLevel[0] = 5;
    other.SkillNormal[0] = other.SkillMaster[0] = other.SkillGrandmaster[0] = false;
    other.SkillExpert[0] = true;
    other.SkillLevel[2] = 12;
    other.SkillNormal[2] = other.SkillExpert[2] = other.SkillMaster[2] = false;
    other.SkillGrandmaster[2] = true;
    user().Choose(*form().MainNPCComboBox, 1);
    expectCharacter(other);
    expectList(*form().MainNPCComboBox, other.Name, characterCaption);
    EXPECT_EQ(h->AccessibleDescription(*form().MightEdit), "Old value 1001");
    EXPECT_EQ(h->AccessibleDescription(*form().VoiceRadioGroup), "Old value 3");
    EXPECT_EQ(h->AccessibleDescription(*form().PortraitRadioGroup), "Old value 1012");
    expectSkill("Old value 5 Expert");
    Page(form().SkillTabSheet);
    user().Choose(*form().SkillComboBox, 2);
    expectSkill("Old value 12 Grandmaster");
    expectList(*form().SkillComboBox, "Dagger", "Skill Name:");
    // The party's values are the load's, whoever is shown.
    EXPECT_EQ(h->AccessibleDescription(*form().GoldEdit), description(le32(GoldPosition(size))));
}

// The program started on a savegame, as a file manager or a drop on the exe
// starts it: in a folder whose name has a blank and letters beyond ASCII.
class StartFlows : public ::testing::Test {
protected:
    void TearDown() override { h.reset(); }
    static std::filesystem::path Path() { return std::filesystem::path(u8"Grüne Spiele/Pärty 1.dod"); }
    static std::string Argument() {
        const std::u8string path = Path().u8string();
        return std::string(path.begin(), path.end());
    }
    void Write(const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(Path().parent_path());
        std::ofstream out(Path(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    TMainForm& form() { return h->Form(); }
    void ExpectLoaded() {
        ASSERT_EQ(form().MainNPCComboBox->Items().size(), 36u);
        EXPECT_EQ(form().MainNPCComboBox->ItemIndex(), 0);
        EXPECT_EQ(form().CurrentCharacter, 0);
        EXPECT_EQ(form().BasicNameEdit->Text(), form().Characters[0].Name);
        EXPECT_TRUE(form().SkillTabSheet->TabVisible());
        EXPECT_TRUE(form().MainButton3->EnabledInTree());
    }

    WorkingFolder folder{"start"};
    std::unique_ptr<FlowHarness> h;
};

TEST_F(StartFlows, TheFileIsLoadedBeforeTheWindowShowsOnTheMainPageWithTheFirstCharacter) {
    Write(MakeSavegame({41, 0, true}));
    h = MakeFlowHarness(nullptr, Argument());
    EXPECT_TRUE(h->TakeBoxes().empty()) << "no File opened";
    EXPECT_EQ(form().PageControl1->ActivePage(), form().MainTabSheet);
    EXPECT_EQ(h->ShownPage(), form().MainTabSheet);
    ExpectLoaded();
    // As after LOAD, the first save that writes backs the file up beside it.
    h->User().TypeInto(*form().GoldEdit, "4321");
    h->Answer(AnswerOk);
    h->User().Click(*form().MainButton3);
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path().parent_path() / "backups"), {}), 1);
}

TEST_F(StartFlows, AFileThatFailsIsToldOverTheWindowWhichStaysAsBeforeAndLoadTriesItAgain) {
    h = MakeFlowHarness(nullptr, Argument());
    // Named as given, in the windows' code page.
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{{"Unable to open P\xE4rty 1.dod", "Error: Read File Open Failure", 0x10}}));
    EXPECT_TRUE(h->BoxesCameOverTheWindow());
    EXPECT_FALSE(form().BasicTabSheet->TabVisible());
    EXPECT_FALSE(form().SkillTabSheet->TabVisible());
    EXPECT_FALSE(form().MainGroupBox2a->EnabledInTree());
    EXPECT_FALSE(form().MainButton3->EnabledInTree());
    EXPECT_TRUE(form().MainNPCComboBox->Items().empty());
    EXPECT_EQ(h->ShownPage(), form().MainTabSheet);

    Write(MakeSavegame({41, 0, true}));
    h->User().Click(*form().MainButton1);
    EXPECT_EQ(h->TakeBoxes(), std::vector<ShownBox>{FileOpenedBox});
    ExpectLoaded();
}

}  // namespace
