// Edits not saved are kept beside the savegame while they differ from it,
// survive the window's close, and come back at the next LOAD when the file
// is still the one they were made on.
#include "tests/testing.h"

#include "savegame/core/kept.h"
#include "tools/zarnok-save/zarnok_save.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace {

const TShortCut Undo = ShortCut('Z', scCtrl);
const std::string kKept = "backups/editme-unsaved-20261212-153007.dod.json";
const std::string kDeclined = "backups/editme-unsaved-20261212-153007.dod-declined.json";

class KeptEditsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        UseGenerated(41);
        original = file->bytes;
        Load();
    }
    // The window closed, and another started on the same files.
    void Reopen() {
        user->Close();
        auto keptFile = file;
        auto keptFiles = files;
        EditorTest::TearDown();
        EditorTest::SetUp();
        file = keptFile;
        files = keptFiles;
        form->Files = files;
    }
    void Page(TTabSheet* TMainForm::*page) { user->ShowPage(*form->PageControl1, *(form->*page)); }
    void Choose(int character) {
        Page(&TMainForm::MainTabSheet);
        user->Choose(*form->MainNPCComboBox, character);
    }
    // Might of character 4 and the gold changed; a spell of character 2 ticked.
    void Edit() {
        Choose(1);
        Page(&TMainForm::SkillTabSheet);
        spell = !form->SpellCheckBoxes[0][3]->Checked();
        user->Tick(*form->SpellCheckBoxes[0][3], spell);
        Choose(3);
        Page(&TMainForm::BasicTabSheet);
        user->TypeInto(*form->MightEdit, "99999");  // a save writes its low 16 bits: 34463
        Page(&TMainForm::MainTabSheet);
        user->TypeInto(*form->GoldEdit, "4321");
    }
    std::vector<std::string> KeptFiles() const {
        std::vector<std::string> kept;
        for (const auto& [path, f] : files->files)
            if (f->exists && path.find("-unsaved-") != std::string::npos) kept.push_back(path);
        return kept;
    }
    nlohmann::json KeptJson(const std::string& path) const {
        const auto& bytes = files->files.at(path)->bytes;
        return nlohmann::json::parse(std::string(bytes.begin(), bytes.end()));
    }
    ShownBox Offer(int values) const {
        return {"Edits not saved when the editor last closed (" + std::to_string(values) +
                    " values, 2026-12-12 15:30) can be put back.\nPut them back?",
                "Unsaved Edits", 0x24};
    }
    Savegame Read() const {
        Savegame s;
        EXPECT_EQ(ReadSavegameFile(*files, "editme.dod", s), ReadStatus::Ok);
        return s;
    }
    std::vector<uint8_t> original;
    bool spell = false;
};

TEST_F(KeptEditsTest, ClosingKeepsTheEditsAsASaveWouldWriteThemAndTheNextLoadPutsThemBack) {
    Edit();
    ASSERT_EQ(KeptFiles(), std::vector<std::string>{kKept}) << "kept while the window runs, before any close";
    Reopen();
    EXPECT_EQ(file->bytes, original) << "closing never writes the savegame";
    ASSERT_EQ(KeptFiles(), std::vector<std::string>{kKept});
    EXPECT_TRUE(std::any_of(files->files.at(kKept)->log.begin(), files->files.at(kKept)->log.end(),
                            [](const MemoryFile::Record& r) { return r.op == MemoryFile::Op::Sync && r.ok; }))
        << "flushed at the close";

    const nlohmann::json kept = KeptJson(kKept);
    EXPECT_EQ(kept["size"], original.size());
    EXPECT_EQ(kept["fields_sha256"], FieldsSha256(Read()));
    EXPECT_EQ(kept["party"], (nlohmann::json{{"gold", 4321}}));
    ASSERT_EQ(kept["characters"].size(), 2u);
    EXPECT_EQ(kept["characters"][0]["number"], 2);
    EXPECT_EQ(kept["characters"][1], (nlohmann::json{{"number", 4}, {"might", 34463}}));

    // Gold, Might and one spell box: three values, back as one step.
    EXPECT_EQ(LoadAnswering(AnswerYes), (std::vector<ShownBox>{FileOpenedBox, Offer(3)}));
    EXPECT_EQ(form->CurrentCharacter, 1) << "shown where the first value is";
    EXPECT_EQ(form->PageControl1->ActivePage(), form->SkillTabSheet);
    EXPECT_EQ(form->ActiveControl(), form->SpellCheckBoxes[0][3]);
    EXPECT_EQ(form->SpellCheckBoxes[0][3]->Checked(), spell);
    EXPECT_EQ(form->GoldEdit->Text(), "4321");
    EXPECT_EQ(form->Characters[3].Might, 34463u);
    EXPECT_EQ(form->Edited.Steps.Undoable(), 1u);

    // Undone, nothing differs from the file: nothing is kept.
    user->Press(Undo);
    EXPECT_EQ(form->GoldEdit->Text(), std::to_string(form->PartyValues.Gold));
    EXPECT_EQ(form->Characters[3].Might, form->Saved.Characters[3].Might);
    EXPECT_TRUE(KeptFiles().empty());
    user->Press(ShortCut('Y', scCtrl));
    ASSERT_EQ(KeptFiles(), std::vector<std::string>{kKept});

    // Saved, they are the file's: the kept file goes, and the file holds
    // exactly the values kept.
    Save();
    TakeBoxes();
    EXPECT_TRUE(KeptFiles().empty());
    const Savegame now = Read();
    EXPECT_EQ(now.Values.Gold, 4321u);
    EXPECT_EQ(now.Characters[3].Might, 34463u);
    EXPECT_EQ(SpellFlag(now.Characters[1], 0, 3), spell);
}

TEST_F(KeptEditsTest, NoDeclinesThemForGoodAndLoadDoesWhatItAlwaysDid) {
    Edit();
    // A LOAD over unsaved edits: they are kept, and offered after it.
    EXPECT_EQ(LoadAnswering(AnswerNo), (std::vector<ShownBox>{FileOpenedBox, Offer(3)}));
    EXPECT_EQ(form->GoldEdit->Text(), std::to_string(form->Saved.Values.Gold));
    EXPECT_EQ(KeptFiles(), std::vector<std::string>{kDeclined});
    EXPECT_EQ(LoadAnswering(AnswerYes), std::vector<ShownBox>{FileOpenedBox}) << "not asked again";
    Reopen();
    EXPECT_EQ(LoadAnswering(AnswerYes), std::vector<ShownBox>{FileOpenedBox});
}

TEST_F(KeptEditsTest, EditsMadeOnAnotherStateOfTheFileAreToldOnceAndNeverPutBack) {
    Edit();
    Reopen();
    file->bytes[static_cast<size_t>(GoldPosition(static_cast<int64_t>(file->bytes.size())))] ^= 0x10;  // another program's write
    const std::vector<ShownBox> boxes = LoadAnswering(AnswerYes);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], FileOpenedBox);
    EXPECT_EQ(boxes[1].caption, "Unsaved Edits");
    EXPECT_EQ(boxes[1].flags, 0x40u);
    EXPECT_NE(boxes[1].text.find(kDeclined), std::string::npos) << boxes[1].text;
    EXPECT_NE(boxes[1].text.find("zarnok-save apply"), std::string::npos);
    EXPECT_EQ(form->Characters[3].Might, form->Saved.Characters[3].Might);
    EXPECT_EQ(LoadAnswering(AnswerYes), std::vector<ShownBox>{FileOpenedBox}) << "told once";

    // zarnok-save applies them all the same when told to.
    std::ostringstream out, err;
    EXPECT_EQ(RunZarnokSave({"zarnok-save", "apply", "--no-backup", "--force", "editme.dod", kDeclined}, out, err, *files),
              0)
        << err.str();
    EXPECT_EQ(Read().Characters[3].Might, 34463u);
}

TEST_F(KeptEditsTest, ARefusedSavesDroppedEditsAreOfferedAtTheNextLoad) {
    Edit();
    // Another party in the file: the save writes nothing and reads it back.
    auto changed = file->bytes;
    changed[static_cast<size_t>(BlockPosition(static_cast<int64_t>(changed.size()), 9))] ^= 0x55;
    file->bytes = changed;
    Save();
    TakeBoxes();
    EXPECT_EQ(form->GoldEdit->Text(), std::to_string(form->Saved.Values.Gold)) << "dropped from the window";
    ASSERT_EQ(KeptFiles(), std::vector<std::string>{kKept}) << "but not from the kept file";
    // Put back as the file was, the next LOAD offers them.
    file->bytes = original;
    EXPECT_EQ(LoadAnswering(AnswerYes), (std::vector<ShownBox>{FileOpenedBox, Offer(3)}));
    EXPECT_EQ(form->GoldEdit->Text(), "4321");
}

TEST_F(KeptEditsTest, EditsAnotherRunningEditorKeepsAreNotOffered) {
    Edit();
    // This window goes on running: its kept file is held. A second window,
    // on the same files, does not take them.
    auto first = files;
    const auto held = files->Open(kKept, OpenMode::ReadWrite);
    EXPECT_EQ(held, nullptr) << "the first window holds it";
    EditorTest::TearDown();
    EditorTest::SetUp();
    form->Files = first;
    files = first;
    file = files->files.at("editme.dod");
    IoError error = IoError::None;
    auto holder = files->Open(kKept, OpenMode::ReadWrite, error);
    ASSERT_NE(holder, nullptr);  // the first window is gone with TearDown: hold it as it did
    EXPECT_EQ(LoadAnswering(AnswerYes), std::vector<ShownBox>{FileOpenedBox});
    holder.reset();
    EXPECT_EQ(LoadAnswering(AnswerYes), (std::vector<ShownBox>{FileOpenedBox, Offer(3)}));
}

TEST_F(KeptEditsTest, AFailureToKeepShowsNothingAndLeavesNoPartOfAFile) {
    const std::vector<std::pair<const char*, std::function<void()>>> faults = {
        {"no backups folder can be made", [&] { files->folderFault = [](const std::string&) { return IoError::NoPermission; }; }},
        {"no new file", [&] { files->createFault = [](const std::string&) { return IoError::NoSpace; }; }},
        {"the disk is full", [&] {
             files->onCreate = [](const std::string&, MemoryFile& f) {
                 f.faults = [](MemoryFile::Op op, int64_t) {
                     return op == MemoryFile::Op::Write ? MemoryFile::Fault::ShortWrite : MemoryFile::Fault::None;
                 };
             };
         }},
        {"the name cannot be given", [&] { files->nameFault = [](const std::string&) { return IoError::NoPermission; }; }},
    };
    for (const auto& [what, fault] : faults) {
        SCOPED_TRACE(what);
        TearDown();
        SetUp();
        fault();
        Edit();
        user->Close();
        EXPECT_TRUE(TakeBoxes().empty());
        EXPECT_TRUE(KeptFiles().empty());
        for (const auto& [path, f] : files->files) EXPECT_TRUE(path == "editme.dod" || !f->exists) << path;
        EXPECT_EQ(file->bytes, original);
    }
}

}  // namespace
