// The editor's command line, and a window working on a savegame it names.
#include "app/arguments.h"
#include "app/form_description.h"
#include "tests/flows.h"

namespace {

using Action = EditorArguments::Action;

// Each case gives the arguments, whether toolkit options are accepted, and the expected action,
// file and options passed to Qt. Without toolkit options, "-platform offscreen" is an error, while
// "party.dod -h" still asks for help.
TEST(EditorArguments, OneFileHelpVersionAndClearErrors) {
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        bool toolkit;
        Action action;
        std::string file;
        // Defaults to empty, so only cases that pass options on to Qt list them.
        Args forQt = {};
    };
    // "--" turns what follows into the file even when it looks like an option, so "-reverse"
    // before it goes to Qt and after it is the file. "-platform" consumes the next argument, so on
    // its own it is an error. A lone "-" counts as a file, and a second file is an error.
    const Case cases[] = {
        {{}, true, Action::Run, ""},
        {{"party.dod"}, true, Action::Run, "party.dod"},
        {{"C:\\Games\\Saves\\Part\xC3\xBF.dod"}, false, Action::Run, "C:\\Games\\Saves\\Part\xC3\xBF.dod"},
        {{"--", "-odd-name.dod"}, true, Action::Run, "-odd-name.dod"},
        // "--" ends Qt's options as well as the editor's.
        {{"--", "-reverse"}, true, Action::Run, "-reverse"},
        {{"-reverse", "--", "-reverse"}, true, Action::Run, "-reverse", {"-reverse"}},
        {{"-platform", "offscreen", "party.dod"}, true, Action::Run, "party.dod", {"-platform", "offscreen"}},
        {{"--style=Fusion", "party.dod", "-reverse"}, true, Action::Run, "party.dod", {"--style=Fusion", "-reverse"}},
        {{"-"}, true, Action::Run, "-"},
        {{"--help"}, true, Action::Help, ""},
        {{"party.dod", "-h"}, false, Action::Help, ""},
        {{"--version"}, false, Action::Version, ""},
        {{"--bogus"}, true, Action::Error, ""},
        {{"-platform", "offscreen"}, false, Action::Error, ""},  // Windows knows no toolkit options
        {{"-platform"}, true, Action::Error, ""},
        {{"a.dod", "b.dod"}, true, Action::Error, ""},
        {{"--", "-platform", "offscreen"}, true, Action::Error, ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        // The joined arguments label any failure with its case.
        SCOPED_TRACE(joined);
        const EditorArguments parsed = ParseEditorArguments(c.args, c.toolkit);
        EXPECT_EQ(parsed.action, c.action);
        EXPECT_EQ(parsed.file, c.file);
        // An error text is set exactly when the action is Error, and never otherwise.
        EXPECT_EQ(parsed.error.empty(), c.action != Action::Error);
        // Only a run goes on to start the toolkit, so only then is the handed-over command line
        // checked.
        if (c.action != Action::Run) continue;
        EXPECT_EQ(parsed.toolkit, c.forQt);
        ToolkitCommandLine line("zarnok-editor", parsed);
        Args handed(line.Values(), line.Values() + line.Count());
        // The values end in a null pointer just past Count(), as an argv does.
        EXPECT_EQ(line.Values()[line.Count()], nullptr);
        Args expected = {"zarnok-editor"};
        expected.insert(expected.end(), c.forQt.begin(), c.forQt.end());
        EXPECT_EQ(handed, expected) << "Qt is handed its options and nothing else";
    }
    EXPECT_EQ(ParseEditorArguments({"a", "b", "c"}, true).error, "one savegame at a time, not 3");
    EXPECT_EQ(ParseEditorArguments({"--bogus"}, true).error, "unknown option --bogus");
}

// Every message that names the savegame names the one given, by its own
// name as given; the backup goes beside it.
class NamedSavegame : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The savegame lives only in memory under a path with a folder and mixed case, so every
        // message and the backup path must keep both.
        files = MemoryFileSystem::Around(file, "saves/Party.Dod");
        form->Files = files;
        UseWorkingFile(*form, "saves/Party.Dod");
        UseGenerated(71, 0, false);
    }
};

TEST_F(NamedSavegame, TitleMessagesAndBackupNameTheFile) {
    EXPECT_EQ(form->Caption(), std::string(MainFormCaption) + " - Party.Dod");
    const auto original = file->bytes;
    Load();
    user->TypeInto(*form->GoldEdit, "1");
    backend.answers = {AnswerOk};
    user->Click(*form->MainButton3);
    // A successful save shows only the confirmation and then the box from its own reload, because
    // the save calls the load command afterwards.
    EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
    ASSERT_EQ(files->files.count("saves/backups/Party-20261212-153007.Dod"), 1u);
    // The backup holds the bytes from before the save, beside the savegame in a backups folder.
    EXPECT_EQ(files->files["saves/backups/Party-20261212-153007.Dod"]->bytes, original);

    std::vector<std::string> texts;
    // Keeps every text except the confirmation and success boxes, so the list below holds only the
    // warnings and errors.
    auto collect = [&] {
        for (const ShownBox& b : TakeBoxes())
            if (b.caption != "Confirmation" && b.caption != "Success") texts.push_back(b.text);
    };
    // The flip before Load and the flip back after it make the file differ from what was loaded,
    // so the next save reports a change.
    file->bytes[size_t(GoldPosition(static_cast<int64_t>(file->bytes.size())))] ^= 1;  // changed
    Load();
    file->bytes[size_t(GoldPosition(static_cast<int64_t>(file->bytes.size())))] ^= 1;
    files->folderFault = [](const std::string&) { return IoError::NoPermission; };
    // Confirm, accept the change warning, then refuse to save without a backup, so nothing is
    // written.
    backend.answers = {AnswerOk, AnswerOk, AnswerCancel};  // File Changed: OK; No Backup: Cancel
    user->Click(*form->MainButton3);
    collect();
    // With every sync failing, the write failure message says no backup was made instead of
    // offering one to restore.
    file->faults = [](MemoryFile::Op op, int64_t) { return op == MemoryFile::Op::Sync ? MemoryFile::Fault::Fail : MemoryFile::Fault::None; };
    backend.answers = {AnswerOk, AnswerOk, AnswerOk};  // and again, saving without a backup
    user->Click(*form->MainButton3);
    collect();
    // Reads past the second fail, so the load reports a read error rather than an open error.
    file->faults = [](MemoryFile::Op op, int64_t n) { return op == MemoryFile::Op::Read && n > 2 ? MemoryFile::Fault::Fail : MemoryFile::Fault::None; };
    user->Click(*form->MainButton1);
    collect();
    file->faults = nullptr;
    // Ten bytes is below the minimum, and the message quotes both the size and the minimum.
    file->bytes.resize(10);
    user->Click(*form->MainButton1);
    collect();
    file->exists = false;
    user->Click(*form->MainButton1);
    collect();
    const std::vector<std::string> expected = {
        "Party.Dod has changed since it was loaded.\nSave anyway and overwrite those changes?",
        "No backup of Party.Dod could be made: no permission.\nSave without a backup?",
        "Party.Dod has changed since it was loaded.\nSave anyway and overwrite those changes?",
        "No backup of Party.Dod could be made: no permission.\nSave without a backup?",
        // Saved without a backup: none to restore.
        "Unable to write Party.Dod.\nThe savegame may be damaged, and no backup of it was made.",
        "Unable to read Party.Dod",
        "Party.Dod is too small to be a savegame: 10 bytes, at least 597768 expected.",
        "Unable to open Party.Dod",
    };
    // The expected texts follow the order of the clicks above, with two messages for each of the
    // two saves.
    EXPECT_EQ(texts, expected);
}

// The working file's name in any case is EDITME.DOD in the boxes, as they
// have always said; any other name is the file's own, as given.
TEST(WorkingName, EditmeInAnyCaseAndEveryOtherAsGiven) {
    HeadlessBackend backend;
    TApplication app(backend);
    // WorkingName goes through the global Application, and it is cleared afterwards so no pointer
    // to the local app outlives it.
    Application = &app;
    {
        TMainForm form;
        // Only the working file's name, in any case and under any folder, is shown as EDITME.DOD;
        // other names keep their own case.
        for (const auto& [file, shown] : std::vector<std::pair<std::string, std::string>>{
                 {"editme.dod", "EDITME.DOD"}, {"saves/EditMe.DOD", "EDITME.DOD"}, {"saves/PARTY.DOD", "PARTY.DOD"},
                 {"party.dod", "party.dod"}, {"Party.Dod", "Party.Dod"}}) {
            form.WorkingFile = file;
            EXPECT_EQ(form.WorkingName(), shown) << file;
        }
    }
    Application = nullptr;
}

// Outside Windows, UTF-8 is converted to the Windows-1252 code page, characters it lacks become
// '?', and a byte that is not valid UTF-8 is passed through unchanged. On Windows only a plain
// name is checked.
TEST(DisplayText, ShowsAPathInTheWindowsCodePage) {
#ifndef _WIN32
    EXPECT_EQ(DisplayText("Gr\xC3\xBCn \xE2\x82\xAC.dod"), "Gr\xFCn \x80.dod");
    EXPECT_EQ(DisplayText("\xE6\x97\xA5.dod"), "?.dod") << "outside Windows-1252";
    EXPECT_EQ(DisplayText("raw\xFC.dod"), "raw\xFC.dod") << "a byte that is no UTF-8 stays";
#else
    EXPECT_EQ(DisplayText("plain.dod"), "plain.dod");
#endif
}

}  // namespace
