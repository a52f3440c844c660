// Shared by the tests: generated savegames, and the headless editor on a file.
#pragma once

#include "app/Main.h"
#include "savegame/core/memory_file.h"
#include "tools/savegen/oracle.h"
#include "tools/savegen/savegen.h"
#include "ui/headless/headless.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>


// A folder of its own as the current directory, so that the editor's real
// file stream finds editme.dod there; gone again afterwards.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& tag);
    ~WorkingFolder();
    void Put(const std::vector<uint8_t>& bytes) const;  // as editme.dod
    std::vector<uint8_t> Get() const;
    size_t Entries() const;  // files in the folder

private:
    std::string previous_;
    std::string path_;
};

// A box as a failing expectation shows it.
void PrintTo(const ShownBox& box, std::ostream* out);

// Index of the first differing byte, or -1.
int64_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// The headless editor, working on a file in memory.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts `bytes` in place as the working file.
    void UseFile(std::vector<uint8_t> bytes);
    void UseGenerated(uint64_t seed = 7, int64_t size = 0, bool awkward = false);
    // Presses LOAD and expects "File opened"; clears the box log.
    void Load();
    // Presses LOAD, answering an offer of kept edits with `answer`; the boxes shown.
    std::vector<ShownBox> LoadAnswering(int answer);
    // Presses SAVE and answers the confirmation with `answer`.
    void Save(int answer = AnswerOk);

    std::vector<ShownBox> TakeBoxes();
    // The files there are but the edits kept unsaved: the savegame and its backups.
    size_t FilesButKeptEdits() const;

    HeadlessBackend backend;
    std::unique_ptr<TApplication> app;
    TMainForm* form = nullptr;
    std::unique_ptr<HeadlessDriver> user;
    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    // The file system the window works on: `file` as editme.dod, and the
    // backups it makes.
    std::shared_ptr<MemoryFileSystem> files;
};

// The moment the tests' backups are made at: 2026-12-12 15:30:07.
std::tm BackupTime();

// Every edit of the window with the page it lies on and its typing limit,
// written out apart from the form description.
struct EditLimit {
    TEdit* TMainForm::*edit;
    TTabSheet* TMainForm::*page;
    size_t limit;
};
extern const std::vector<EditLimit> EditLimits;

extern const ShownBox FileOpenedBox;
extern const ShownBox ConfirmBox;
