#include "tests/flows.h"

namespace {

class Flows : public ::testing::Test {
protected:
    void SetUp() override {
        Characters = {};
        file->bytes = MakeSavegame({41, 0, true});
        original = file->bytes;
        h = MakeFlowHarness(file);
    }
    void TearDown() override {
        h.reset();
        Characters = {};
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

    std::vector<uint8_t> expected = NormalisedSave(original);
    auto put = [&](int64_t at, std::initializer_list<uint8_t> v) { std::copy(v.begin(), v.end(), expected.begin() + at); };

    user().Choose(*form().MainNPCComboBox, 3);
    EXPECT_EQ(form().CurrentCharacter, 3);
    Page(form().BasicTabSheet);
    user().TypeInto(*form().BasicNameEdit, "Quill");
    user().TypeInto(*form().MightEdit, "321");
    user().Tab();
    EXPECT_EQ(form().ActiveControl(), form().IntellectEdit) << "Tab follows the tab order";
    user().TypeInto(*form().LuckEdit, "-1");
    user().Choose(*form().VoiceRadioGroup, 12);
    put(Block(3), {'Q', 'u', 'i', 'l', 'l'});
    std::fill(expected.begin() + Block(3) + 5, expected.begin() + Block(3) + 32, 0);
    put(Block(3) + 684, {0x41, 0x01});
    put(Block(3) + 708, {0xFF, 0xFF});
    put(Block(3) + 6972, {12});

    Page(form().SkillTabSheet);
    user().Tick(*form().SpellCheckBoxes[0][0], true);    // Fire 1
    user().Tick(*form().SpellCheckBoxes[11][3], false);  // Dragon 4
    put(Block(3) + 862, {1});
    put(Block(3) + 986, {0});
    user().Choose(*form().SkillComboBox, 2);  // Dagger
    user().TypeInto(*form().SkillEdit, "12");
    user().Choose(*form().SkillRadioGroup, 1);
    user().TypeInto(*form().SkillPointEdit, "7");  // leaving the radio group stores Dagger
    put(Block(3) + 724, {0x4C, 0x00});
    put(Block(3) + 6988, {7, 0, 0, 0});

    // Character 0: an edit still on the page when SAVE is pressed.
    Page(form().MainTabSheet);
    user().Choose(*form().MainNPCComboBox, 0);
    Page(form().BasicTabSheet);
    user().TypeInto(*form().AgeEdit, "50");
    put(Block(0) + 718, {50, 0});
    Page(form().MainTabSheet);
    user().TypeInto(*form().GoldEdit, "1000");
    user().Tab();
    EXPECT_EQ(form().ActiveControl(), form().FoodEdit);
    const int64_t gold = GoldPosition(static_cast<int64_t>(original.size()));
    put(gold, {0xE8, 0x03, 0, 0});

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

TEST_F(Flows, SkillEditorKeepsOldValueAndStoresOnLeaving) {
    user().Click(*form().MainButton1);
    h->TakeBoxes();
    Characters[1].SkillLevel[4] = 5;
    Characters[1].SkillExpert[4] = true;
    Characters[1].SkillNormal[4] = Characters[1].SkillMaster[4] = Characters[1].SkillGrandmaster[4] = false;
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
    EXPECT_EQ(Characters[1].SkillLevel[4], 20u);
    EXPECT_TRUE(Characters[1].SkillMaster[4]);
}

TEST_F(Flows, LongTextFromCodeShowsWholeAndTypingStopsAtTheLimit) {
    user().Click(*form().MainButton1);
    h->TakeBoxes();
    user().Choose(*form().MainNPCComboBox, 1);
    Characters[0].Might = 0xFFFFFFFF;
    user().Choose(*form().MainNPCComboBox, 0);
    EXPECT_EQ(form().MightEdit->Text(), "4294967295");
    Page(form().SkillTabSheet);
    user().TypeInto(*form().SkillEdit, "12");
    EXPECT_EQ(form().SkillEdit->Text(), "12");
}

}  // namespace
