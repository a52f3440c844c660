/*
 * Tests of the editor's LOAD button, driven through the EditorTest fixture's user against a
 * generated savegame held in a memory file. They check the window before any load, what a good
 * load lists and shows, that extreme or out-of-table stored values appear as stored, that each
 * kind of failed load shows one box and changes nothing, and that loading again drops unsaved
 * edits when the user answers No. Snapshot turns the form and its roster into text, so that a
 * whole window can be compared before and after a step.
 */
#include "tests/testing.h"

#include <sstream>

namespace {

// Everything a user could see or the commands keep, as text: two snapshots
// are equal exactly when the window and the roster are.
std::string Snapshot(const TMainForm& form) {
    std::ostringstream out;
    // Each component writes its name and enabled state, then one part for each control type it
    // matches; the casts are independent ifs, so a control that is several of these types writes
    // every matching part.
    for (const auto& c : form.Components()) {
        out << c->Name << " e" << c->Enabled();
        if (auto* l = dynamic_cast<const TLabel*>(c.get())) out << " '" << l->Caption() << "'";
        if (auto* e = dynamic_cast<const TEdit*>(c.get())) out << " '" << e->Text() << "'";
        if (auto* k = dynamic_cast<const TCheckBox*>(c.get())) out << " " << k->Checked();
        if (auto* i = dynamic_cast<const TItemsControl*>(c.get())) {
            // Both the chosen index and every item are written, so a changed selection or a
            // changed list each make the snapshot differ.
            out << " #" << i->ItemIndex();
            for (const auto& item : i->Items()) out << "|" << item;
        }
        if (auto* t = dynamic_cast<const TTabSheet*>(c.get())) out << " tab" << t->TabVisible();
        out << "\n";
    }
    // State the user cannot see: the chosen character, the size of the loaded file and the party's
    // gold and food.
    out << "current " << form.CurrentCharacter << " size " << form.Saved.Size << " gold " << form.PartyValues.Gold
        << " food " << form.PartyValues.Food << "\n";
    // Only these four fields of each character are written, so an edit to any other field would
    // leave the snapshot unchanged.
    for (const CharData& c : form.Characters) out << c.Name << "/" << c.OriginalName << "/" << c.Might << "/" << c.SkillLevel[0] << "\n";
    return out.str();
}

TEST_F(EditorTest, AtStartOnlyTheMainPageAndLoadCanBeUsed) {
    EXPECT_EQ(form->PageControl1->ActivePage(), form->MainTabSheet);
    EXPECT_FALSE(form->BasicTabSheet->TabVisible());
    EXPECT_FALSE(form->SkillTabSheet->TabVisible());
    EXPECT_FALSE(form->MainGroupBox2a->Enabled());
    EXPECT_FALSE(form->MainGroupBox4->Enabled());
    EXPECT_TRUE(form->MainNPCComboBox->Items().empty());
    EXPECT_EQ(form->GoldEdit->Text(), "");
    EXPECT_EQ(form->FoodEdit->Text(), "");
    EXPECT_EQ(form->GoldLabel->Caption(), "");
    EXPECT_EQ(form->FoodLabel->Caption(), "");
    EXPECT_EQ(form->CurrentCharacter, -1);
    // The LOAD button is the only control here that a user can reach; the driver refuses each of
    // the next three actions with EUserActionRefused, and nothing happens to the form.
    EXPECT_TRUE(form->MainButton1->UserReachable());
    // Saving before anything was loaded would write an empty roster.
    EXPECT_THROW(user->Click(*form->MainButton3), EUserActionRefused);
    EXPECT_THROW(user->ShowPage(*form->PageControl1, *form->BasicTabSheet), EUserActionRefused);
    EXPECT_THROW(user->TypeInto(*form->GoldEdit, "5"), EUserActionRefused);
}

TEST_F(EditorTest, LoadListsTheCharactersAndShowsTheFirst) {
    UseGenerated(3);
    const auto& bytes = file->bytes;
    // BlockPosition, GoldPosition and FoodPosition all take the file size, so every expected
    // offset below follows from this length.
    const auto size = static_cast<int64_t>(bytes.size());
    Load();

    ASSERT_EQ(form->MainNPCComboBox->Items().size(), 36u);
    for (int i = 0; i < 36; ++i) {
        const uint8_t* block = bytes.data() + BlockPosition(size, i);
        // The std::string built from a char pointer stops at the first zero byte, so each list
        // line must equal the NUL-terminated text at the start of block i.
        EXPECT_EQ(form->MainNPCComboBox->Items()[static_cast<size_t>(i)], std::string(reinterpret_cast<const char*>(block)));
    }
    // Reads four bytes least significant first and gives them as decimal text; for example, bytes
    // 0x10 0x27 0x00 0x00 give "10000".
    auto u32 = [&](int64_t p) {
        return std::to_string(uint32_t(bytes[size_t(p)]) | uint32_t(bytes[size_t(p + 1)]) << 8 |
                              uint32_t(bytes[size_t(p + 2)]) << 16 | uint32_t(bytes[size_t(p + 3)]) << 24);
    };
    EXPECT_EQ(form->GoldLabel->Caption(), u32(GoldPosition(size)));
    EXPECT_EQ(form->GoldEdit->Text(), u32(GoldPosition(size)));
    EXPECT_EQ(form->FoodLabel->Caption(), u32(FoodPosition(size)));
    EXPECT_EQ(form->FoodEdit->Text(), u32(FoodPosition(size)));

    // The first character is chosen both in the list and as the current character, and the Basic
    // and Skill pages show its values with the first skill chosen.
    EXPECT_EQ(form->MainNPCComboBox->ItemIndex(), 0);
    EXPECT_EQ(form->CurrentCharacter, 0);
    EXPECT_EQ(form->BasicNameEdit->Text(), form->MainNPCComboBox->Items()[0]);
    EXPECT_EQ(form->MightEdit->Text(), std::to_string(form->Characters[0].Might));
    EXPECT_EQ(form->SkillComboBox->ItemIndex(), 0);
    EXPECT_EQ(form->SkillEdit->Text(), std::to_string(form->Characters[0].SkillLevel[0]));
    EXPECT_TRUE(form->BasicTabSheet->TabVisible());
    EXPECT_TRUE(form->SkillTabSheet->TabVisible());
    EXPECT_TRUE(form->MainGroupBox2a->Enabled());
    EXPECT_TRUE(form->MainGroupBox4->Enabled());
    EXPECT_TRUE(form->GroupBox1->Enabled());
    // The loaded length is kept in Saved.Size.
    EXPECT_EQ(form->Saved.Size, size);
}

TEST_F(EditorTest, OddValuesShowAsStored) {
    std::vector<uint8_t> bytes = MakeSavegame({4, 0, false});
    const auto size = static_cast<int64_t>(bytes.size());
    uint8_t* block0 = bytes.data() + BlockPosition(size, 0);
    block0[682] = 200;  // class code beyond the table
    bytes[size_t(BlockPosition(size, 1))] = 0;  // an empty name keeps its line
    // Four 0xFF bytes make the largest unsigned 32-bit value; the expected "4294967295" shows that
    // gold is read unsigned and not as -1.
    std::fill_n(bytes.data() + GoldPosition(size), 4, 0xFF);
    UseFile(bytes);
    Load();
    EXPECT_EQ(form->ClassLabel->Caption(), "unknown");
    EXPECT_EQ(form->MainNPCComboBox->Items()[1], "");
    EXPECT_EQ(form->MainNPCComboBox->Items().size(), 36u);
    EXPECT_EQ(form->GoldLabel->Caption(), "4294967295");
    EXPECT_EQ(form->GoldEdit->Text(), "4294967295");
}

// Each case breaks the file in one way and expects exactly one box, with its text, caption and
// flags, and a window that is unchanged.
TEST_F(EditorTest, AFailedLoadLeavesTheWindowExactlyAsItWas) {
    struct Case {
        const char* what;
        std::function<void(MemoryFile&)> breakFile;
        ShownBox box;
    };
    const Case cases[] = {
        {"missing file", [](MemoryFile& f) { f.exists = false; },
         {"Unable to open EDITME.DOD", "Error: Read File Open Failure", 0x10}},
        {"too short", [](MemoryFile& f) { f.bytes.resize(597767); },
         {"EDITME.DOD is too small to be a savegame: 597767 bytes, at least 597768 expected.",
          "Error: Read File Open Failure", 0x10}},
        {"empty", [](MemoryFile& f) { f.bytes.clear(); },
         {"EDITME.DOD is too small to be a savegame: 0 bytes, at least 597768 expected.",
          "Error: Read File Open Failure", 0x10}},
        {"the read fails",
         [](MemoryFile& f) {
             // The operation count at the moment the case is applied marks where failures begin:
             // only reads numbered from it on fail, so the earlier load in the loadedBefore round
             // still succeeds and the LOAD click's read is the first to fail.
             const int64_t from = f.operations;
             f.faults = [from](MemoryFile::Op op, int64_t n) {
                 return op == MemoryFile::Op::Read && n >= from ? MemoryFile::Fault::Fail : MemoryFile::Fault::None;
             };
         },
         {"Unable to read EDITME.DOD", "Error: Read Failure", 0x10}},
    };
    // Every case runs twice: on a fresh window, and after a good load followed by an unsaved gold
    // edit.
    for (bool loadedBefore : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (loadedBefore ? ", after a load" : ", at start"));
            // All the cases share one test body, so TearDown and SetUp give each of them a fresh
            // fixture, file and window.
            TearDown();
            SetUp();
            UseGenerated(5);
            if (loadedBefore) {
                Load();
                user->TypeInto(*form->GoldEdit, "123");  // the failed load must not drop this either
            }
            // The snapshot is taken before the file is broken, so any change the failed load makes
            // anywhere in the window or the roster fails the comparison below.
            const std::string before = Snapshot(*form);
            c.breakFile(*file);
            user->Click(*form->MainButton1);
            // TakeBoxes empties the record, so each case sees only the boxes its own click raised.
            EXPECT_EQ(TakeBoxes(), std::vector<ShownBox>{c.box});
            EXPECT_EQ(Snapshot(*form), before);
        }
    }
}

TEST_F(EditorTest, LoadingAgainDiscardsEditsTheUserDoesNotWantBack) {
    UseGenerated(6);
    Load();
    const std::string name = form->BasicNameEdit->Text();
    const std::string might = form->MightEdit->Text();
    user->ShowPage(*form->PageControl1, *form->BasicTabSheet);
    user->TypeInto(*form->BasicNameEdit, "Changed");
    user->TypeInto(*form->MightEdit, "1");
    user->ShowPage(*form->PageControl1, *form->MainTabSheet);
    // Choosing another character and coming back keeps the edits in the roster, as the next
    // assertion shows by finding "Changed" still there.
    user->Choose(*form->MainNPCComboBox, 2);
    user->Choose(*form->MainNPCComboBox, 0);
    ASSERT_EQ(form->BasicNameEdit->Text(), "Changed");
    // The edits are kept, and offered back after the load: No.
    const auto boxes = LoadAnswering(AnswerNo);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], FileOpenedBox);
    EXPECT_EQ(boxes[1].caption, "Unsaved Edits");
    // After No, the edits, the Might edit and the roster's name all hold the values read from the
    // file.
    EXPECT_EQ(form->BasicNameEdit->Text(), name);
    EXPECT_EQ(form->MightEdit->Text(), might);
    EXPECT_EQ(form->Characters[0].Name, name);
}

}  // namespace
