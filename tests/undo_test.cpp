// Undo and redo over the whole savegame, in the headless editor: each step
// comes back where its value is (character, page, skill, focus), runs of
// typing and of radio clicks are one step each, and the history lives as
// long as the values it changed.
#include "tests/testing.h"

namespace {

const TShortCut Undo = ShortCut('Z', scCtrl);
const TShortCut Redo = ShortCut('Y', scCtrl);
const TShortCut RedoToo = ShortCut('Z', scCtrl | scShift);

class UndoTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        UseGenerated(33);
        original = file->bytes;
        Load();
    }
    void Page(TTabSheet* TMainForm::*page) { user->ShowPage(*form->PageControl1, *(form->*page)); }
    void Choose(int character) {
        Page(&TMainForm::MainTabSheet);
        user->Choose(*form->MainNPCComboBox, character);
    }
    void ChooseSkill(int skill) {
        Page(&TMainForm::SkillTabSheet);
        user->Choose(*form->SkillComboBox, skill);
    }
    std::string Number(uint32_t n) const { return std::to_string(n); }
    // Where a step came back: the character shown, the page, the focus.
    void ExpectShown(int character, TTabSheet* TMainForm::*page, TControl* focused) {
        EXPECT_EQ(form->CurrentCharacter, character);
        EXPECT_EQ(form->MainNPCComboBox->ItemIndex(), character);
        EXPECT_EQ(form->PageControl1->ActivePage(), form->*page);
        EXPECT_EQ(form->ActiveControl(), focused);
    }
    std::vector<uint8_t> original;
};

// The cases a new user met: a line edit's own undo gave one character another's
// old value, which a save then wrote.
TEST_F(UndoTest, AStepComesBackToItsOwnCharacterNeverAnothers) {
    const uint32_t mightA = form->Characters[2].Might, mightB = form->Characters[4].Might;
    Choose(2);
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->MightEdit, Number(mightB));  // A's Might becomes B's
    Choose(4);
    Page(&TMainForm::BasicTabSheet);
    user->Focus(*form->MightEdit);
    user->Press(Undo);
    ExpectShown(2, &TMainForm::BasicTabSheet, form->MightEdit);
    EXPECT_EQ(form->MightEdit->Text(), Number(mightA));
    EXPECT_EQ(form->Characters[4].Might, mightB) << "B keeps its own";
    EXPECT_EQ(form->MightLabel->Caption(), Number(mightB)) << "the old value shows what A held when it was chosen";

    // A skill: Sword changed, Dagger chosen, undo: Sword gets its level back,
    // Dagger keeps its own.
    const uint32_t sword = form->Characters[2].SkillLevel[1], dagger = form->Characters[2].SkillLevel[2];
    ChooseSkill(1);
    user->TypeInto(*form->SkillEdit, Number((sword + 5) % 60));
    ChooseSkill(2);
    user->Focus(*form->SkillEdit);
    user->Press(Undo);
    ExpectShown(2, &TMainForm::SkillTabSheet, form->SkillEdit);
    EXPECT_EQ(form->SkillComboBox->ItemIndex(), 1);
    EXPECT_EQ(form->SkillEdit->Text(), Number(sword));
    EXPECT_EQ(form->Characters[2].SkillLevel[1], sword) << "level and rank are the character's at once";
    EXPECT_EQ(form->Characters[2].SkillLevel[2], dagger);

    // Saved now, the file is as it was.
    Save();
    EXPECT_EQ(file->bytes, original);
}

TEST_F(UndoTest, StepsAcrossCharactersAndPagesUndoAndRedoInOrder) {
    const CharData c1 = form->Characters[1], c3 = form->Characters[3];
    const uint32_t gold = form->PartyValues.Gold;
    Choose(1);
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->BasicNameEdit, "Renamed");
    user->Choose(*form->PortraitRadioGroup, (static_cast<int>(c1.Portrait) + 1) % 28);
    Choose(3);
    Page(&TMainForm::SkillTabSheet);
    user->Tick(*form->SpellCheckBoxes[0][4], !c3.SchoolSpells[0][4]);
    ChooseSkill(7);
    user->Choose(*form->SkillRadioGroup, (static_cast<int>(RankOf(c3, 7)) + 1) % 4);
    Page(&TMainForm::MainTabSheet);
    user->TypeInto(*form->GoldEdit, "999");
    Choose(5);
    EXPECT_EQ(form->Edited.Steps.Undoable(), 5u);

    // Gold: the main page, the character shown stays.
    user->Press(Undo);
    ExpectShown(5, &TMainForm::MainTabSheet, form->GoldEdit);
    EXPECT_EQ(form->GoldEdit->Text(), Number(gold));
    // The rank: character 3, its skill, the radio group.
    user->Press(Undo);
    ExpectShown(3, &TMainForm::SkillTabSheet, form->SkillRadioGroup);
    EXPECT_EQ(form->SkillComboBox->ItemIndex(), 7);
    EXPECT_EQ(form->SkillRadioGroup->ItemIndex(), static_cast<int>(RankOf(c3, 7)));
    EXPECT_EQ(RankOf(form->Characters[3], 7), RankOf(c3, 7));
    // The spell box.
    user->Press(Undo);
    ExpectShown(3, &TMainForm::SkillTabSheet, form->SpellCheckBoxes[0][4]);
    EXPECT_EQ(form->SpellCheckBoxes[0][4]->Checked(), c3.SchoolSpells[0][4]);
    // The portrait, then the name, of character 1.
    user->Press(Undo);
    ExpectShown(1, &TMainForm::BasicTabSheet, form->PortraitRadioGroup);
    EXPECT_EQ(form->PortraitRadioGroup->ItemIndex(), static_cast<int>(c1.Portrait));
    user->Press(Undo);
    ExpectShown(1, &TMainForm::BasicTabSheet, form->BasicNameEdit);
    EXPECT_EQ(form->BasicNameEdit->Text(), c1.Name);
    // Nothing more: the key does nothing.
    user->Press(Undo);
    ExpectShown(1, &TMainForm::BasicTabSheet, form->BasicNameEdit);

    // And forward again, with both redo keys.
    user->Press(Redo);
    EXPECT_EQ(form->BasicNameEdit->Text(), "Renamed");
    user->Press(RedoToo);
    EXPECT_EQ(form->PortraitRadioGroup->ItemIndex(), (static_cast<int>(c1.Portrait) + 1) % 28);
    user->Press(Redo);
    ExpectShown(3, &TMainForm::SkillTabSheet, form->SpellCheckBoxes[0][4]);
    EXPECT_EQ(form->SpellCheckBoxes[0][4]->Checked(), !c3.SchoolSpells[0][4]);
    EXPECT_EQ(form->Characters[1].Name, "Renamed") << "character 1's pages were committed when 3 was chosen";
    user->Press(Redo);
    user->Press(Redo);
    EXPECT_EQ(form->GoldEdit->Text(), "999");
    user->Press(Redo);
    EXPECT_EQ(form->GoldEdit->Text(), "999");
}

TEST_F(UndoTest, ARunIsOneStepAndEndsWhereFocusLeaves) {
    Choose(0);
    Page(&TMainForm::BasicTabSheet);
    const std::string might = form->MightEdit->Text();
    user->TypeInto(*form->MightEdit, "123");  // cleared, then three keys: one run
    EXPECT_EQ(form->Edited.Steps.Undoable(), 1u);
    user->Keys(*form->MightEdit, u"4");
    EXPECT_EQ(form->Edited.Steps.Undoable(), 1u);
    // Ctrl+Z inside the run ends it and takes it back whole.
    user->Press(Undo);
    EXPECT_EQ(form->MightEdit->Text(), might);
    user->Press(Redo);
    EXPECT_EQ(form->MightEdit->Text(), "1234");
    // Tab away and back: a run of its own.
    user->Tab();
    user->Focus(*form->MightEdit);
    user->Keys(*form->MightEdit, u"5");
    EXPECT_EQ(form->Edited.Steps.Undoable(), 2u);
    // Typed and taken back within one run is no step.
    user->Keys(*form->MightEdit, u"\b");
    EXPECT_EQ(form->Edited.Steps.Undoable(), 1u);

    // Clicks and arrows in one radio group are one step.
    const int voice = form->VoiceRadioGroup->ItemIndex();
    user->Choose(*form->VoiceRadioGroup, 3);
    user->Arrow(ArrowKey::Down);
    user->Arrow(ArrowKey::Down);
    EXPECT_EQ(form->VoiceRadioGroup->ItemIndex(), 5);
    EXPECT_EQ(form->Edited.Steps.Undoable(), 2u);
    user->Press(Undo);
    EXPECT_EQ(form->VoiceRadioGroup->ItemIndex(), voice);

    // Choosing a character, changing page, committing: no steps.
    const size_t before = form->Edited.Steps.Undoable();
    Choose(6);
    Choose(0);
    Page(&TMainForm::SkillTabSheet);
    ChooseSkill(4);
    EXPECT_EQ(form->Edited.Steps.Undoable(), before);
}

TEST_F(UndoTest, ANewStepDropsWhatCouldBeRedone) {
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->AgeEdit, "20");
    user->TypeInto(*form->LuckEdit, "30");
    user->Press(Undo);
    user->Press(Undo);
    EXPECT_EQ(form->Edited.Steps.Redoable(), 2u);
    user->TypeInto(*form->SpeedEdit, "40");
    EXPECT_EQ(form->Edited.Steps.Redoable(), 0u);
    const std::string age = form->AgeEdit->Text();
    user->Press(Redo);
    EXPECT_EQ(form->AgeEdit->Text(), age);
}

// SAVE keeps the history: a step undone after it makes the value differ from
// the file again, and the next save writes it. LOAD starts a new history,
// and so does a save whose read back dropped the edits.
TEST_F(UndoTest, SaveKeepsTheHistoryLoadAndADroppingReadBackClearIt) {
    const size_t might = static_cast<size_t>(BlockPosition(static_cast<int64_t>(original.size()), 3) + 684);
    Choose(3);
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->MightEdit, "777");
    Save();
    EXPECT_EQ(file->bytes[might] | file->bytes[might + 1] << 8, 777);
    EXPECT_EQ(form->CurrentCharacter, 0) << "the read back shows the first character";
    user->Press(Undo);
    ExpectShown(3, &TMainForm::BasicTabSheet, form->MightEdit);
    EXPECT_EQ(form->MightEdit->Text(), std::to_string(original[might] | original[might + 1] << 8));
    Save();
    EXPECT_EQ(file->bytes, original);

    user->Press(Redo);
    TakeBoxes();
    Page(&TMainForm::MainTabSheet);
    EXPECT_EQ(LoadAnswering(AnswerNo).size(), 2u) << "the kept edits offered, and not wanted back";
    EXPECT_EQ(form->Edited.Steps.Undoable() + form->Edited.Steps.Redoable(), 0u);
    user->Press(Undo);
    EXPECT_EQ(form->CurrentCharacter, 0);

    // A refused save (another party in the file) drops the edits, and their steps.
    Page(&TMainForm::BasicTabSheet);
    user->TypeInto(*form->LuckEdit, "12");
    file->bytes[size_t(BlockPosition(static_cast<int64_t>(original.size()), 9))] ^= 0x55;
    Save();
    EXPECT_EQ(form->Edited.Steps.Undoable(), 0u);
}

TEST_F(UndoTest, AThousandStepsAndMoreAreKept) {
    Page(&TMainForm::SkillTabSheet);
    TCheckBox& box = *form->SpellCheckBoxes[2][6];
    const bool was = box.Checked();
    for (int i = 0; i < 1201; ++i) user->Tick(box, !box.Checked());
    EXPECT_EQ(box.Checked(), !was);
    for (int i = 0; i < 1201; ++i) user->Press(Undo);
    EXPECT_EQ(box.Checked(), was);
    EXPECT_EQ(form->Edited.Steps.Undoable(), 0u);
}

}  // namespace
