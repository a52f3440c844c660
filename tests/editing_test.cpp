/*
 * Drives the main form through its user driver to check how edits reach the form's character data.
 * A character's page values are committed into form->Characters when another character is chosen
 * or focus leaves a control, and they are shown again on return. Old-value labels show the roster
 * as it stood when the character was shown. Text the number parser rejects leaves the stored value
 * alone. Party values such as gold and food are held in their edits until a save. Spell boxes, the
 * skill editor and each edit's typing limit are checked against the form's tables.
 */
#include "tests/testing.h"

#include "app/form_description.h"
#include "app/value_rows.h"

namespace {

// Each test starts from a loaded generated savegame, with character 0 shown on the main page.
class EditingTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        UseGenerated(21);
        Load();
    }
    void ShowBasic() { user->ShowPage(*form->PageControl1, *form->BasicTabSheet); }
    void ShowSkills() { user->ShowPage(*form->PageControl1, *form->SkillTabSheet); }
    void ShowMain() { user->ShowPage(*form->PageControl1, *form->MainTabSheet); }
    // The character list is chosen on the main page, so that page is shown first. Choosing another
    // character is also what commits the current one's edits.
    void ChooseCharacter(int i) {
        ShowMain();
        user->Choose(*form->MainNPCComboBox, i);
    }
    // Puts a known skill state into character `c`, then shows it.
    void SetSkill(int c, int s, uint32_t level, int rank) {
        // Writes straight into the form's data without touching the page. Callers choose another
        // character and come back so that the page shows the new state.
        CharData& e = form->Characters[size_t(c)];
        e.SkillLevel[size_t(s)] = level;
        // Ranks 0 to 3 set exactly one of the four flags. Any other rank clears all four.
        e.SkillNormal[size_t(s)] = rank == 0;
        e.SkillExpert[size_t(s)] = rank == 1;
        e.SkillMaster[size_t(s)] = rank == 2;
        e.SkillGrandmaster[size_t(s)] = rank == 3;
    }
};

// Each edit is committed on leaving character 0. Coming back shows the committed values in
// normalised form: "+40" is shown as 40, "$1F" as 31 and "0x10" as 16. The labels now show those
// committed values too.
TEST_F(EditingTest, EditsSurviveChoosingAnotherCharacterAndComingBack) {
    ShowBasic();
    user->TypeInto(*form->BasicNameEdit, "Renamed");
    user->TypeInto(*form->MightEdit, "123");
    user->TypeInto(*form->AgeEdit, "+40");
    user->TypeInto(*form->BirthEdit, "$1F");
    user->Choose(*form->PortraitRadioGroup, 4);
    ShowSkills();
    user->TypeInto(*form->SkillPointEdit, "0x10");
    ChooseCharacter(1);
    EXPECT_EQ(form->Characters[0].Name, "Renamed");
    EXPECT_EQ(form->MainNPCComboBox->Items()[0], form->Characters[0].OriginalName) << "the list changes only on a load";
    ChooseCharacter(0);
    EXPECT_EQ(form->BasicNameEdit->Text(), "Renamed");
    EXPECT_EQ(form->MightEdit->Text(), "123");
    EXPECT_EQ(form->MightLabel->Caption(), "123") << "old value is the roster's at the time of showing";
    EXPECT_EQ(form->AgeEdit->Text(), "40");
    EXPECT_EQ(form->BirthLabel->Caption(), "31");
    EXPECT_EQ(form->SkillPointLabel->Caption(), "16");
    EXPECT_EQ(form->PortraitLabel->Caption(), "4");
    EXPECT_EQ(form->PortraitRadioGroup->ItemIndex(), 4);
}

// Pointers to members let one loop pair each edit with its old-value label and its field. A row
// naming the wrong field fails the whole-record comparison.
TEST_F(EditingTest, EveryNumberEditCommitsToItsOwnMember) {
    // Written out apart from the value rows, so that a row pairing an edit
    // with another value shows.
    const struct {
        TEdit* TMainForm::*edit;
        TLabel* TMainForm::*old;
        uint32_t CharData::*number;
    } numbers[] = {
        {&TMainForm::MightEdit, &TMainForm::MightLabel, &CharData::Might},
        {&TMainForm::IntellectEdit, &TMainForm::IntellectLabel, &CharData::Intellect},
        {&TMainForm::PersonalityEdit, &TMainForm::PersonalityLabel, &CharData::Personality},
        {&TMainForm::EnduranceEdit, &TMainForm::EnduranceLabel, &CharData::Endurance},
        {&TMainForm::AccuracyEdit, &TMainForm::AccuracyLabel, &CharData::Accuracy},
        {&TMainForm::SpeedEdit, &TMainForm::SpeedLabel, &CharData::Speed},
        {&TMainForm::LuckEdit, &TMainForm::LuckLabel, &CharData::Luck},
        {&TMainForm::BirthEdit, &TMainForm::BirthLabel, &CharData::BirthYear},
        {&TMainForm::AgeEdit, &TMainForm::AgeLabel, &CharData::Age},
        {&TMainForm::SkillPointEdit, &TMainForm::SkillPointLabel, &CharData::SkillPoints},
    };
    for (const auto& n : numbers) {
        TEdit& edit = *(form->*n.edit);
        SCOPED_TRACE(edit.Name);
        ChooseCharacter(1);
        // Set while character 1 is shown, so that choosing 0 shows 4321 in both the label and the
        // edit.
        form->Characters[0].*n.number = 4321;
        ChooseCharacter(0);
        EXPECT_EQ((form->*n.old)->Caption(), "4321");
        EXPECT_EQ(edit.Text(), "4321");
        const CharData before = form->Characters[0];
        user->ShowPage(*form->PageControl1, *edit.Sheet());
        user->TypeInto(edit, "99");
        ChooseCharacter(1);
        CharData expected = before;
        expected.*n.number = 99;
        // Comparing the whole record also catches an edit that writes a second member besides its
        // own.
        EXPECT_EQ(form->Characters[0], expected);
    }
}

// Gold and food belong to the party, so switching characters neither clears their edits nor
// updates PartyValues or the gold label.
TEST_F(EditingTest, GoldAndFoodAreNoCharactersValues) {
    const uint32_t gold = form->PartyValues.Gold;
    const uint32_t food = form->PartyValues.Food;
    const std::string goldShown = form->GoldLabel->Caption();
    ShowMain();
    user->TypeInto(*form->GoldEdit, "77");
    user->TypeInto(*form->FoodEdit, "88");
    ChooseCharacter(1);
    ChooseCharacter(0);
    EXPECT_EQ(form->GoldEdit->Text(), "77");
    EXPECT_EQ(form->FoodEdit->Text(), "88");
    EXPECT_EQ(form->GoldLabel->Caption(), goldShown);
    EXPECT_EQ(form->PartyValues.Gold, gold) << "only a save reads the edits";
    EXPECT_EQ(form->PartyValues.Food, food);
}

// "12 " has trailing text, "" is empty and 2147483648 is above the signed range. The parser
// rejects all three, so each field keeps its value and is shown with it on return.
TEST_F(EditingTest, TextThatIsNoNumberLeavesTheFieldAlone) {
    const uint32_t might = form->Characters[0].Might;
    const uint32_t points = form->Characters[0].SkillPoints;
    ShowBasic();
    user->TypeInto(*form->MightEdit, "12 ");
    user->TypeInto(*form->LuckEdit, "");
    ShowSkills();
    user->TypeInto(*form->SkillPointEdit, "2147483648");
    ChooseCharacter(1);
    EXPECT_EQ(form->Characters[0].Might, might);
    EXPECT_EQ(form->Characters[0].SkillPoints, points);
    ChooseCharacter(0);
    EXPECT_EQ(form->MightEdit->Text(), std::to_string(might));
}

// "-1" commits as the bit pattern 0xFFFFFFFF and is shown as the ten digits 4294967295.
TEST_F(EditingTest, MinusOneIsStoredAsItsBitPatternAndShownWhole) {
    ShowBasic();
    user->TypeInto(*form->MightEdit, "-1");
    ChooseCharacter(1);
    ChooseCharacter(0);
    EXPECT_EQ(form->MightLabel->Caption(), "4294967295");
    EXPECT_EQ(form->MightEdit->Text(), "4294967295") << "longer than the edit's limit, shown whole";
    ChooseCharacter(1);
    // The shown 4294967295 lies above the signed range and is rejected on the next commit. The
    // stored 0xFFFFFFFF is therefore kept rather than re-parsed.
    EXPECT_EQ(form->Characters[0].Might, 0xFFFFFFFFu) << "committing the shown text again changes nothing";
}

// The table has 12 rows of up to 11 slots, and a null slot has no box. For each box, every spell
// flag is cleared, that one box is ticked, and the whole record is compared, so a box bound to a
// different flag fails.
TEST_F(EditingTest, EverySpellBoxIsBoundToItsOwnFlag) {
    // Page rows: Fire .. Dark, Vampire, Dark Elf, Dragon.
    auto flagOf = [](CharData& e, size_t row, size_t k) -> bool& {
        // Rows 0 to 8 are the nine school rows; rows 9, 10 and 11 map to the three race arrays.
        if (row < 9) return e.SchoolSpells[row][k];
        if (row == 9) return e.VampireSpells[k];
        if (row == 10) return e.DarkElfSpells[k];
        return e.DragonSpells[k];
    };
    int boxes = 0;
    for (size_t row = 0; row < 12; ++row) {
        for (size_t k = 0; k < 11; ++k) {
            TCheckBox* box = form->SpellCheckBoxes[row][k];
            if (!box) continue;
            ++boxes;
            SCOPED_TRACE(box->Name);
            // Box names are the row's prefix followed by the 1-based slot number.
            EXPECT_EQ(box->Name, std::string(SpellRows[row].boxPrefix) + std::to_string(k + 1));
            ChooseCharacter(1);
            CharData cleared = form->Characters[0];
            cleared.SchoolSpells = {};
            cleared.VampireSpells = cleared.DarkElfSpells = cleared.DragonSpells = {};
            form->Characters[0] = cleared;
            ChooseCharacter(0);
            ShowSkills();
            user->Tick(*box);
            ChooseCharacter(1);
            CharData expected = cleared;
            flagOf(expected, row, k) = true;
            EXPECT_EQ(form->Characters[0], expected);
        }
    }
    // The total guards against a box that is missing from the table, which the null check alone
    // would skip silently.
    EXPECT_EQ(boxes, 111);
}

// A portrait of 45 or a voice of 200 has no radio item, so the groups show index -1 while the
// labels still show the numbers. Leaving the character must not overwrite these values, and
// choosing a voice changes only the voice.
TEST_F(EditingTest, PortraitAndVoiceBeyondTheListAreKeptUnlessChanged) {
    form->Characters[2].Portrait = 45;
    form->Characters[2].Voice = 200;
    ChooseCharacter(2);
    EXPECT_EQ(form->PortraitLabel->Caption(), "45");
    EXPECT_EQ(form->VoiceLabel->Caption(), "200");
    EXPECT_EQ(form->PortraitRadioGroup->ItemIndex(), -1);
    EXPECT_EQ(form->VoiceRadioGroup->ItemIndex(), -1);
    ChooseCharacter(3);
    EXPECT_EQ(form->Characters[2].Portrait, 45u);
    EXPECT_EQ(form->Characters[2].Voice, 200u);
    ChooseCharacter(2);
    ShowBasic();
    user->Choose(*form->VoiceRadioGroup, 27);
    ChooseCharacter(3);
    EXPECT_EQ(form->Characters[2].Voice, 27u);
    EXPECT_EQ(form->Characters[2].Portrait, 45u);
}

// The skill list starts at Staff (index 0) for every character. Leaving the skill group stores the
// edit and rank. The label keeps showing the value from when the character was shown ("5 Expert")
// until the character is shown again ("10 Master").
TEST_F(EditingTest, SkillEditorShowsOldValueAndStoresOnLeaving) {
    SetSkill(0, 4, 5, 1);  // Spear: level 5, Expert
    ChooseCharacter(1);
    ChooseCharacter(0);
    ShowSkills();
    EXPECT_EQ(form->SkillComboBox->ItemIndex(), 0);
    user->Choose(*form->SkillComboBox, 4);
    EXPECT_EQ(form->SkillLabel->Caption(), "5 Expert");
    EXPECT_EQ(form->SkillEdit->Text(), "5");
    EXPECT_EQ(form->SkillRadioGroup->ItemIndex(), 1);

    user->TypeInto(*form->SkillEdit, "10");
    user->Choose(*form->SkillRadioGroup, 2);
    user->Choose(*form->SkillComboBox, 0);  // focus leaves the group: stored
    user->Choose(*form->SkillComboBox, 4);
    EXPECT_EQ(form->SkillLabel->Caption(), "5 Expert");
    EXPECT_EQ(form->SkillEdit->Text(), "10");
    EXPECT_EQ(form->SkillRadioGroup->ItemIndex(), 2);

    ChooseCharacter(1);
    EXPECT_EQ(form->SkillComboBox->ItemIndex(), 0) << "every character starts at Staff";
    ChooseCharacter(0);
    ShowSkills();
    user->Choose(*form->SkillComboBox, 4);
    EXPECT_EQ(form->SkillLabel->Caption(), "10 Master");
}

// Rank 0 shows the bare level, and other ranks append their name. Level 0 is still printed as a
// number.
TEST_F(EditingTest, SkillLabelSuffixes) {
    const struct {
        uint32_t level;
        int rank;
        const char* shown;
    } cases[] = {{7, 0, "7"}, {0, 0, "0"}, {63, 3, "63 Grandmaster"}, {1, 2, "1 Master"}, {0, 3, "0 Grandmaster"}};
    for (const auto& c : cases) {
        SetSkill(0, 0, c.level, c.rank);
        ChooseCharacter(1);
        ChooseCharacter(0);
        EXPECT_EQ(form->SkillLabel->Caption(), c.shown);
    }
}

// The level and rank are stored when focus moves to another page or control. Rejected text keeps
// the old level, but the chosen rank is still stored. Showing -1 gives 4294967295, which fails to
// parse on the next focus change, so 0xFFFFFFFF is kept. "$F" stores 15.
TEST_F(EditingTest, SkillChangesAreStoredWhenFocusGoesToAnotherPage) {
    SetSkill(0, 0, 3, 0);
    ChooseCharacter(1);
    ChooseCharacter(0);
    ShowSkills();
    user->TypeInto(*form->SkillEdit, "10");
    ShowBasic();
    EXPECT_EQ(form->Characters[0].SkillLevel[0], 10u);
    EXPECT_TRUE(form->Characters[0].SkillNormal[0]);

    ShowSkills();
    user->Choose(*form->SkillRadioGroup, 3);
    user->TypeInto(*form->SkillEdit, "");  // rejected text: level kept, rank stored
    user->Focus(*form->SkillPointEdit);
    EXPECT_EQ(form->Characters[0].SkillLevel[0], 10u);
    EXPECT_TRUE(form->Characters[0].SkillGrandmaster[0]);
    EXPECT_FALSE(form->Characters[0].SkillNormal[0]);
    EXPECT_EQ(form->SkillEdit->Text(), "") << "the page is not refreshed";

    user->TypeInto(*form->SkillEdit, "-1");
    user->Focus(*form->SkillPointEdit);
    EXPECT_EQ(form->Characters[0].SkillLevel[0], 0xFFFFFFFFu);
    user->Choose(*form->SkillComboBox, 1);
    user->Choose(*form->SkillComboBox, 0);
    EXPECT_EQ(form->SkillEdit->Text(), "4294967295");
    user->Focus(*form->SkillEdit);
    user->Focus(*form->SkillPointEdit);
    EXPECT_EQ(form->Characters[0].SkillLevel[0], 0xFFFFFFFFu);

    user->TypeInto(*form->SkillEdit, "$F");
    user->Focus(*form->SkillPointEdit);
    EXPECT_EQ(form->Characters[0].SkillLevel[0], 15u);
}

// Typing up to an edit's limit fills it, and one more keystroke is refused with
// EUserActionRefused. SetText sets text programmatically and bypasses the limit, which lets longer
// stored values be shown whole.
TEST_F(EditingTest, TypingStopsAtEachEditsLimit) {
    for (const EditLimit& c : EditLimits) {
        TEdit& edit = *(form->*c.edit);
        SCOPED_TRACE(edit.Name);
        user->ShowPage(*form->PageControl1, *(form->*c.page));
        const std::string full(c.limit, '7');
        user->TypeInto(edit, full);
        EXPECT_THROW(edit.UserType('7'), EUserActionRefused);
        EXPECT_EQ(edit.Text(), full);
        edit.SetText(std::string(c.limit + 9, '8'));
        EXPECT_EQ(edit.Text().size(), c.limit + 9);
    }
}

}  // namespace
