// The editor's costs, each beside its floor: the least work the same file
// access could cost, measured in the same run on the same file.
#include "app/Main.h"
#include "savegame/core/file_stream.h"
#include "savegame/core/memory_file.h"
#include "savegame/core/savegame.h"
#include "tools/savegen/savegen.h"
#include "ui/headless/headless.h"
#include "ui/qt/qt_backend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A generated savegame in a folder of its own, as the editor's working file.
class WorkingFile {
public:
    explicit WorkingFile(int64_t size) {
        dir_ = fs::temp_directory_path() / ("zarnok-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size));
        fs::create_directories(dir_);
        bytes_ = MakeSavegame({9, size, false});
        Reset();
    }
    ~WorkingFile() { fs::remove_all(dir_); }
    void Reset() const {
        std::ofstream out(Path(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    }
    std::string Path() const { return (dir_ / SaveFileName).string(); }
    int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    fs::path dir_;
    std::vector<uint8_t> bytes_;
};

const WorkingFile& FileOf(int64_t size) {
    static WorkingFile small(597768), large(8 * 1000 * 1000);
    return size == 597768 ? small : large;
}

// The headless window, its file stream opening the working file by path.
struct HeadlessEditor {
    explicit HeadlessEditor(const std::string& path) : app(backend) {
        Application = &app;
        app.CreateForm(form);
        MainForm = form;
        form->WorkingFile = path;
    }
    ~HeadlessEditor() {
        MainForm = nullptr;
        Application = nullptr;
    }
    HeadlessBackend backend;
    TApplication app;
    TMainForm* form = nullptr;
};

// ---- Load ---------------------------------------------------------------------

void BM_Load(benchmark::State& state) {
    const WorkingFile& file = FileOf(state.range(0));
    Savegame save;
    for (auto _ : state) {
        auto stream = OpenFileStream(file.Path(), OpenMode::Read);
        benchmark::DoNotOptimize(ReadSavegame(*stream, save));
    }
}

// The floor: open, and one positioned read per block and party value.
void BM_LoadFloor(benchmark::State& state) {
    const WorkingFile& file = FileOf(state.range(0));
    std::array<uint8_t, CharacterBlockSize> block{};
    for (auto _ : state) {
        const int fd = ::open(file.Path().c_str(), O_RDONLY);
        const int64_t size = file.Size();
        for (int i = 0; i < CharacterCount; ++i)
            benchmark::DoNotOptimize(::pread(fd, block.data(), block.size(), BlockPosition(size, i)));
        uint32_t party[2];
        benchmark::DoNotOptimize(::pread(fd, &party[0], 4, GoldPosition(size)));
        benchmark::DoNotOptimize(::pread(fd, &party[1], 4, FoodPosition(size)));
        ::close(fd);
    }
}

void BM_LoadCommand(benchmark::State& state) {
    const WorkingFile& file = FileOf(state.range(0));
    HeadlessEditor editor(file.Path());
    for (auto _ : state) {
        editor.backend.boxes.clear();
        editor.form->MainButton1Click(editor.form->MainButton1);
    }
}

// ---- Save ---------------------------------------------------------------------

// The floor of a save: what the guard and the name checks read (the 36
// blocks in one read, gold, food), the positioned writes of the values that
// changed (one for a single value; one per run of touching fields when every
// value changed), one flush, and the read back a load makes.
class SaveFloor {
public:
    SaveFloor(const WorkingFile& file, bool everyValue) : file_(file) {
        const int64_t size = file.Size();
        if (everyValue) {
            for (int i = 0; i < CharacterCount; ++i)
                for (const ByteRun& run : OwnedRuns) writes_.push_back({BlockPosition(size, i) + run.offset, run.length});
            for (const PartyField& field : PartyFields) writes_.push_back({field.Position(size), field.width});
        } else {
            writes_.push_back({GoldPosition(size), 4});
        }
        blocks_.resize(size_t{CharacterCount} * CharacterBlockSize);
    }
    void Run() {
        const int64_t size = file_.Size();
        uint32_t party[2] = {};
        const int fd = ::open(file_.Path().c_str(), O_RDWR);
        benchmark::DoNotOptimize(::pread(fd, blocks_.data(), blocks_.size(), BlockPosition(size, 0)));
        benchmark::DoNotOptimize(::pread(fd, &party[0], 4, GoldPosition(size)));
        benchmark::DoNotOptimize(::pread(fd, &party[1], 4, FoodPosition(size)));
        // The bytes just read, written back: the floor leaves the file as the
        // editor's save left it, so the editor's next save finds it unchanged.
        for (const Write& w : writes_) {
            const int64_t inBlocks = w.position - BlockPosition(size, 0);
            const void* from = w.position == GoldPosition(size)   ? static_cast<const void*>(&party[0])
                               : w.position == FoodPosition(size) ? static_cast<const void*>(&party[1])
                                                                  : blocks_.data() + inBlocks;
            benchmark::DoNotOptimize(::pwrite(fd, from, w.length, w.position));
        }
        ::fsync(fd);
        ::close(fd);
        const int rd = ::open(file_.Path().c_str(), O_RDONLY);
        for (int i = 0; i < CharacterCount; ++i)
            benchmark::DoNotOptimize(::pread(rd, block_.data(), block_.size(), BlockPosition(size, i)));
        benchmark::DoNotOptimize(::pread(rd, &party[0], 4, GoldPosition(size)));
        benchmark::DoNotOptimize(::pread(rd, &party[1], 4, FoodPosition(size)));
        ::close(rd);
    }

private:
    struct Write {
        int64_t position;
        size_t length;
    };
    const WorkingFile& file_;
    std::vector<Write> writes_;
    std::vector<uint8_t> blocks_;
    std::array<uint8_t, CharacterBlockSize> block_{};
};

template <class F>
double SecondsOf(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every value of the roster and the party changed, within each value's range.
Roster EveryValueChanged(const Roster& roster, int round) {
    Roster changed = roster;
    for (CharData& c : changed) {
        c.Name = (round % 2 ? "Odd " : "Even ") + c.Name.substr(0, 20);
        for (const NumberField& f : NumberFields) c.*f.value = (c.*f.value + 1) % (f.width == 1 ? 28 : 60000);
        for (size_t k = 0; k < SkillCount; ++k) {
            c.SkillLevel[k] = (c.SkillLevel[k] + 1) % 64;
            SetRank(c, k, static_cast<SkillRank>((static_cast<int>(RankOf(c, k)) + 1) % 4));
        }
        for (int r = 0; r < SpellRowCount; ++r)
            for (int k = 0; k < SpellRowLength(r); ++k) SpellFlag(c, r, k) ^= true;
    }
    return changed;
}

// The save command beside its floor, taken in turn within each iteration: a
// flush to the disk costs anything from a third of a millisecond to several
// on this shared machine from one moment to the next, and only saves taken
// side by side meet the same disk. The time reported is the editor's; the
// floor's is the counter "floor_us".
//   kind 0: one value changed (the gold), no backup (the second and later
//           saves after a press of LOAD);
//   kind 1: every value of the 36 characters and the party changed, no backup;
//   kind 2: one value changed, in the first save after a press of LOAD, which
//           copies the whole file to backups/ and reads the copy back. For
//           the record.
void BM_Save(benchmark::State& state) {
    const WorkingFile& file = FileOf(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    file.Reset();
    HeadlessEditor editor(file.Path());
    SaveFloor floor(file, kind == 1);
    const fs::path backups = fs::path(file.Path()).parent_path() / "backups";
    TMainForm& form = *editor.form;
    int round = 0;
    auto save = [&] {
        editor.backend.boxes.clear();
        editor.backend.answers = {AnswerOk};
        form.MainButton3Click(form.MainButton3);
    };
    // Changes what the next save writes, outside the time taken.
    auto edit = [&] {
        ++round;
        form.GoldEdit->SetText(std::to_string(1000 + round % 2));
        if (kind == 1) {
            form.CurrentCharacter = -1;  // nothing on the pages to commit over the roster
            form.Characters = EveryValueChanged(form.Saved.Characters, round);
            form.FoodEdit->SetText(std::to_string(2000 + round % 2));
        }
    };
    form.MainButton1Click(nullptr);
    if (kind != 2) {
        edit();
        save();  // the save that makes the backup, not timed
    }
    double floorSeconds = 0;
    bool editorFirst = false;
    for (auto _ : state) {
        if (kind == 2) {
            // A copy a second would otherwise pile up, and each new name be
            // looked for among them.
            fs::remove_all(backups);
            form.MainButton1Click(nullptr);
        }
        edit();
        editorFirst = !editorFirst;
        double editorSeconds = 0;
        if (editorFirst) editorSeconds = SecondsOf(save);
        floorSeconds += SecondsOf([&] { floor.Run(); });
        if (!editorFirst) editorSeconds = SecondsOf(save);
        state.SetIterationTime(editorSeconds);
        if (form.BackupDue || editor.backend.boxes.back().caption != "Success" || editor.backend.boxes.size() != 2) {
            state.SkipWithError("the save did not complete");
            break;
        }
    }
    state.counters["floor_us"] = benchmark::Counter(floorSeconds * 1e6, benchmark::Counter::kAvgIterations);
    fs::remove_all(backups);
}

// ---- A change of character --------------------------------------------------------

void BM_ChangeCharacterHeadless(benchmark::State& state) {
    const WorkingFile& file = FileOf(597768);
    HeadlessEditor editor(file.Path());
    editor.form->MainButton1Click(nullptr);
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % CharacterCount;
        editor.form->MainNPCComboBox->UserSelect(i);
    }
}

void BM_ChangeCharacterQt(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "editor_bench";
    static char* argv[] = {name, nullptr};
    static QtBackend backend(argc, argv);
    const WorkingFile& file = FileOf(597768);
    {
        TApplication app(backend);
        Application = &app;
        app.CreateForm(MainForm);
        MainForm->WorkingFile = file.Path();
        backend.Show(*MainForm);
        // The load's box would wait for a user: fill the window without it.
        TMainForm& form = *MainForm;
        form.MainNPCComboBox->Clear();
        Savegame save;
        if (ReadSavegameFile(*PlatformFileSystem(), file.Path(), save) != ReadStatus::Ok) {
            state.SkipWithError("cannot read the savegame");
            MainForm = nullptr;
            Application = nullptr;
            return;
        }
        form.Characters = save.Characters;
        for (const CharData& c : form.Characters) form.MainNPCComboBox->AddItem(c.Name);
        form.MainNPCComboBox->SetItemIndex(0);
        form.MainNPCComboBoxChange(nullptr);
        int i = 0;
        for (auto _ : state) {
            i = (i + 1) % CharacterCount;
            form.MainNPCComboBox->UserSelect(i);
            QCoreApplication::processEvents();
        }
        MainForm = nullptr;
        Application = nullptr;
    }
}

}  // namespace

BENCHMARK(BM_Load)->Arg(597768)->Arg(8000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFloor)->Arg(597768)->Arg(8000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadCommand)->Arg(597768)->Arg(8000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->ArgsProduct({{597768, 8000000}, {0, 1, 2}})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangeCharacterHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangeCharacterQt)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
