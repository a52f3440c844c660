#include "tests/testing.h"

#include "savegame/core/chardata.h"

#include <algorithm>

const ShownBox FileOpenedBox{"File opened", "Success", 0x40};
const ShownBox ConfirmBox{"Are you sure you want to save to file?", "Confirmation", 0x21};

std::vector<bool> OwnedBytes(int64_t size) {
    std::vector<bool> owned(static_cast<size_t>(size), false);
    for (int i = 0; i < CharacterCount; ++i)
        for (const BlockField& f : WrittenFields)
            for (int b = 0; b < f.width; ++b) owned[static_cast<size_t>(BlockPosition(size, i) + f.offset + b)] = true;
    for (int b = 0; b < 4; ++b) {
        owned[static_cast<size_t>(GoldPosition(size) + b)] = true;
        owned[static_cast<size_t>(FoodPosition(size) + b)] = true;
    }
    return owned;
}

std::vector<uint8_t> NormalisedSave(const std::vector<uint8_t>& original) {
    // Written from the layout's rules, apart from the editor's own encoder.
    std::vector<uint8_t> out = original;
    const auto size = static_cast<int64_t>(original.size());
    for (int i = 0; i < CharacterCount; ++i) {
        uint8_t* block = out.data() + BlockPosition(size, i);
        // Name: the bytes up to the first NUL, at most 31, then zeros.
        const size_t length = static_cast<size_t>(std::find(block, block + CharacterBlockSize, 0) - block);
        for (size_t b = std::min<size_t>(length, 31); b < 32; ++b) block[b] = 0;
        for (int s = 0; s < SkillCount; ++s) {
            uint8_t* w = block + 720 + 2 * SkillSlot[static_cast<size_t>(s)];
            const bool gm = w[1] & 1;
            const bool master = !gm && (w[0] & 0x80);
            const bool expert = !gm && !master && (w[0] & 0x40);
            w[0] = static_cast<uint8_t>((w[0] & 0x3F) | (master ? 0x80 : 0) | (expert ? 0x40 : 0));
            w[1] = gm ? 1 : 0;
        }
        for (int b = 862; b < 862 + 99; ++b) block[b] = block[b] ? 1 : 0;
        for (int base : {961, 972, 983})
            for (int j = 0; j < 4; ++j) block[base + j] = block[base + j] ? 1 : 0;
    }
    return out;
}

int64_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<int64_t>(i);
    return a.size() == b.size() ? -1 : static_cast<int64_t>(n);
}

void EditorTest::SetUp() {
    file = std::make_shared<MemoryFile>();
    backend.boxes.clear();
    backend.answers.clear();
    Characters = {};
    app = std::make_unique<TApplication>(backend);
    Application = app.get();
    app->CreateForm(form);
    MainForm = form;
    form->OpenStream = MemoryFile::Opener(file);
    user = std::make_unique<HeadlessDriver>(*form);
}

void EditorTest::TearDown() {
    MainForm = nullptr;
    Application = nullptr;
    user.reset();
    app.reset();
    Characters = {};
}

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

void EditorTest::Save(int answer) {
    if (form->PageControl1->ActivePage() != form->MainTabSheet)
        user->ShowPage(*form->PageControl1, *form->MainTabSheet);
    backend.answers.push_back(answer);
    user->Click(*form->MainButton3);
}

std::vector<ShownBox> EditorTest::TakeBoxes() {
    std::vector<ShownBox> boxes;
    boxes.swap(backend.boxes);
    return boxes;
}

#include "tests/flows.h"

namespace {

class HeadlessHarness final : public FlowHarness {
public:
    explicit HeadlessHarness(std::shared_ptr<MemoryFile> file) : app_(backend_) {
        Application = &app_;
        app_.CreateForm(form_);
        MainForm = form_;
        form_->OpenStream = MemoryFile::Opener(std::move(file));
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

private:
    HeadlessBackend backend_;
    TApplication app_;
    TMainForm* form_ = nullptr;
    std::unique_ptr<HeadlessDriver> user_;
};

}  // namespace

std::unique_ptr<FlowHarness> MakeHeadlessHarness(std::shared_ptr<MemoryFile> file) {
    return std::make_unique<HeadlessHarness>(std::move(file));
}
