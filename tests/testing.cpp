/*
 * Provides the shared test support. A static initialiser applies the same file-size-signal setting
 * the programs use. The file also defines the boxes the tests expect, the table of edit limits, a
 * WorkingFolder that makes a fresh temporary folder the current directory and undoes that
 * afterwards, a fixed backup moment, and the EditorTest fixture. The fixture and HeadlessHarness
 * both set the globals Application and MainForm before creating the form and clear them when done,
 * so only one editor is live at a time.
 */
#include "tests/testing.h"

#include "savegame/core/chardata.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace {
// Tests that write files run under a file-size limit like the programs do.
const bool g_fileSizeSignalIgnored = (IgnoreFileSizeSignal(), true);
}  // namespace

const ShownBox FileOpenedBox{"File opened", "Success", 0x40};
const ShownBox ConfirmBox{"Are you sure you want to save to file?", "Confirmation", 0x21};

// Each entry holds a member pointer to the edit, its tab sheet and its typing limit. The name's 31
// matches the name field's 31 characters.
const std::vector<EditLimit> EditLimits = {
    {&TMainForm::BasicNameEdit, &TMainForm::BasicTabSheet, 31}, {&TMainForm::BirthEdit, &TMainForm::BasicTabSheet, 4},
    {&TMainForm::AgeEdit, &TMainForm::BasicTabSheet, 5},        {&TMainForm::MightEdit, &TMainForm::BasicTabSheet, 5},
    {&TMainForm::IntellectEdit, &TMainForm::BasicTabSheet, 5},  {&TMainForm::PersonalityEdit, &TMainForm::BasicTabSheet, 5},
    {&TMainForm::EnduranceEdit, &TMainForm::BasicTabSheet, 5},  {&TMainForm::AccuracyEdit, &TMainForm::BasicTabSheet, 5},
    {&TMainForm::SpeedEdit, &TMainForm::BasicTabSheet, 5},      {&TMainForm::LuckEdit, &TMainForm::BasicTabSheet, 5},
    {&TMainForm::SkillPointEdit, &TMainForm::SkillTabSheet, 10}, {&TMainForm::SkillEdit, &TMainForm::SkillTabSheet, 2},
    {&TMainForm::GoldEdit, &TMainForm::MainTabSheet, 10},       {&TMainForm::FoodEdit, &TMainForm::MainTabSheet, 10},
};

// The steady-clock stamp keeps folders from separate runs apart. Any leftover folder of that name
// is removed before it is created, and the directory is changed last.
WorkingFolder::WorkingFolder(const std::string& tag) {
    namespace fs = std::filesystem;
    previous_ = fs::current_path().string();
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = (fs::temp_directory_path() / ("zarnok-" + tag + "-" + std::to_string(stamp))).string();
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
}

// Restores the previous directory first, so the folder being removed is not the current one.
WorkingFolder::~WorkingFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
}

// SaveFileName is a relative name, so it resolves inside this folder while the folder is current.
void WorkingFolder::Put(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(SaveFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> WorkingFolder::Get() const {
    std::ifstream in(SaveFileName, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

size_t WorkingFolder::Entries() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
}

// tm_year counts from 1900 and tm_mon from 0, so 11 is December.
std::tm BackupTime() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 12;
    t.tm_hour = 15;
    t.tm_min = 30;
    t.tm_sec = 7;
    return t;
}

// Flags are printed in hex and the stream is then set back to decimal.
void PrintTo(const ShownBox& box, std::ostream* out) {
    *out << "{\"" << box.text << "\", \"" << box.caption << "\", 0x" << std::hex << box.flags << std::dec << "}";
}

// With a shared prefix, the result is the shorter length. For example, {1,2} against {1,2,3} gives
// 2, while equal vectors give −1.
int64_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<int64_t>(i);
    return a.size() == b.size() ? -1 : static_cast<int64_t>(n);
}

// A new MemoryFile is made on each run, and the file system wraps it afterwards so that both share
// the same object. The clock is fixed to BackupTime, and the driver is made last over the finished
// form.
void EditorTest::SetUp() {
    file = std::make_shared<MemoryFile>();
    backend.boxes.clear();
    backend.answers.clear();
    app = std::make_unique<TApplication>(backend);
    Application = app.get();
    app->CreateForm(form);
    MainForm = form;
    files = MemoryFileSystem::Around(file);
    form->Files = files;
    form->Now = BackupTime;
    user = std::make_unique<HeadlessDriver>(*form);
}

// Globals are cleared before the driver and application are destroyed.
void EditorTest::TearDown() {
    MainForm = nullptr;
    Application = nullptr;
    user.reset();
    app.reset();
}

// Mutates the shared object in place, so the wrapped file system sees the new bytes.
void EditorTest::UseFile(std::vector<uint8_t> bytes) {
    file->bytes = std::move(bytes);
    file->exists = true;
}

void EditorTest::UseGenerated(uint64_t seed, int64_t size, bool awkward) {
    UseFile(MakeSavegame({seed, size, awkward}));
}

void EditorTest::Load() {
    user->Click(*form->MainButton1);
    ASSERT_EQ(TakeBoxes(), std::vector<ShownBox>{FileOpenedBox});
}

// Queues Ok for the first question and `answer` for the next. Answers left over are dropped
// afterwards.
std::vector<ShownBox> EditorTest::LoadAnswering(int answer) {
    backend.answers = {AnswerOk, answer};
    user->Click(*form->MainButton1);
    backend.answers.clear();
    return TakeBoxes();
}

// Saving is pressed from the main page, so the tab is switched first when another is shown.
void EditorTest::Save(int answer) {
    if (form->PageControl1->ActivePage() != form->MainTabSheet)
        user->ShowPage(*form->PageControl1, *form->MainTabSheet);
    backend.answers.push_back(answer);
    user->Click(*form->MainButton3);
}

size_t EditorTest::FilesButKeptEdits() const {
    size_t n = 0;
    // Each existing file whose path does not contain "-unsaved-" adds 1.
    for (const auto& [path, f] : files->files) n += f->exists && path.find("-unsaved-") == std::string::npos;
    return n;
}

std::vector<ShownBox> EditorTest::TakeBoxes() {
    std::vector<ShownBox> boxes;
    // The swap returns the log and leaves it empty.
    boxes.swap(backend.boxes);
    return boxes;
}

#include "tests/flows.h"

namespace {

class HeadlessHarness final : public FlowHarness {
public:
    // backend_ is declared before app_, so it is constructed before app_ takes it. With a null
    // file, the form keeps its own Files.
    HeadlessHarness(std::shared_ptr<MemoryFile> file, const std::string& startFile) : app_(backend_) {
        Application = &app_;
        app_.CreateForm(form_);
        MainForm = form_;
        // Without a file in memory, the real file system.
        if (file) form_->Files = MemoryFileSystem::Around(std::move(file));
        StartWith(*form_, startFile);
        backend_.Run(*form_);
        user_ = std::make_unique<HeadlessDriver>(*form_);
    }
    ~HeadlessHarness() override {
        MainForm = nullptr;
        Application = nullptr;
    }
    TMainForm& Form() override { return *form_; }
    UserDriver& User() override { return *user_; }
    void Answer(int button) override { backend_.answers.push_back(button); }
    std::vector<ShownBox> TakeBoxes() override {
        std::vector<ShownBox> boxes;
        boxes.swap(backend_.boxes);
        return boxes;
    }
    std::string AccessibleName(const TControl& control) override { return control.AccessibleName(); }
    std::string AccessibleDescription(const TControl& control) override { return control.AccessibleDescription(); }
    TTabSheet* ShownPage() override { return form_->PageControl1->ActivePage(); }
    bool WaitCursorShown() override { return backend_.cursor == TCursor::crHourGlass; }
    // Returns an empty text when no item is selected (index −1).
    std::string ListCurrent(const TComboBox& list) override {
        return list.ItemIndex() >= 0 ? list.Items()[static_cast<size_t>(list.ItemIndex())] : "";
    }
    // Falls back to the accessible name when the list has no caption label.
    std::string ListCaption(const TComboBox& list) override {
        return list.CaptionLabel() ? list.CaptionLabel()->Caption() : list.AccessibleName();
    }

private:
    HeadlessBackend backend_;
    TApplication app_;
    TMainForm* form_ = nullptr;
    std::unique_ptr<HeadlessDriver> user_;
};

}  // namespace

std::unique_ptr<FlowHarness> MakeHeadlessHarness(std::shared_ptr<MemoryFile> file, const std::string& startFile) {
    return std::make_unique<HeadlessHarness>(std::move(file), startFile);
}
