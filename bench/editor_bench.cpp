// The editor's costs, each beside its floor: the least work the same file
// access could cost, measured in the same run on the same file.
#include "app/Main.h"
#include "savegame/core/file_stream.h"
#include "savegame/core/memory_file.h"
#include "savegame/core/posix_calls.h"
#include "savegame/core/savegame.h"
#include "tools/savegen/savegen.h"
#include "ui/headless/headless.h"
#include "ui/qt/qt_backend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A generated savegame in a folder of its own, as the editor's working file.
// Past 64 MB it is sparse: a generated savegame's last 8 MB at its end, where
// the values lie, and a hole before them that reads as zeros without a disk.
class WorkingFile {
public:
    static constexpr int64_t kLargestWhole = 64 * 1000 * 1000;
    explicit WorkingFile(int64_t size) : size_(size) {
        dir_ = fs::temp_directory_path() / ("zarnok-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size));
        fs::create_directories(dir_);
        tail_ = MakeSavegame({9, size > kLargestWhole ? 8 * 1000 * 1000 : size, false});
        Reset();
    }
    ~WorkingFile() { fs::remove_all(dir_); }
    void Reset() const {
        const int fd = ::open(Path().c_str(), O_WRONLY | O_CREAT, 0644);
        const bool ok = fd >= 0 && ::ftruncate(fd, size_) == 0 &&
                        ::pwrite(fd, tail_.data(), tail_.size(), size_ - static_cast<int64_t>(tail_.size())) ==
                            static_cast<ssize_t>(tail_.size());
        if (fd >= 0) ::close(fd);
        if (!ok) throw std::runtime_error("cannot write " + Path());
    }
    std::string Path() const { return (dir_ / SaveFileName).string(); }
    std::string Folder() const { return dir_.string(); }
    int64_t Size() const { return size_; }

private:
    int64_t size_;
    fs::path dir_;
    std::vector<uint8_t> tail_;
};

constexpr int64_t kSmall = 597768, kLarge = 8 * 1000 * 1000, kSparse = int64_t{1900} * 1000 * 1000;
constexpr int64_t kBackupLarge = int64_t{1000} * 1000 * 1000;

const WorkingFile& FileOf(int64_t size) {
    static std::map<int64_t, std::unique_ptr<WorkingFile>> files;
    auto& file = files[size];
    if (!file) file = std::make_unique<WorkingFile>(size);
    return *file;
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

// The floor: open, the size, one read of the region (every value's bytes),
// and one copy of it, as a load must make something of what it read.
void BM_LoadFloor(benchmark::State& state) {
    const WorkingFile& file = FileOf(state.range(0));
    std::vector<uint8_t> region(RegionSize), copy(RegionSize);
    for (auto _ : state) {
        const int fd = ::open(file.Path().c_str(), O_RDONLY);
        struct stat st {};
        ::fstat(fd, &st);
        benchmark::DoNotOptimize(::pread(fd, region.data(), region.size(), RegionPosition(st.st_size)));
        std::memcpy(copy.data(), region.data(), region.size());
        benchmark::DoNotOptimize(copy.data());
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

// ---- The core's save of one value, and the backup -------------------------------

// The floor of a save of one value: open, the size, one read of the region
// (the guard's), one write of the value, the flush, one read of the region
// (the read back) and its comparison with what was written.
void SaveOneFloor(const WorkingFile& file, uint32_t value, bool flush) {
    static std::vector<uint8_t> region(RegionSize), after(RegionSize);
    const int fd = ::open(file.Path().c_str(), O_RDWR);
    struct stat st {};
    ::fstat(fd, &st);
    benchmark::DoNotOptimize(::pread(fd, region.data(), region.size(), RegionPosition(st.st_size)));
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 24)};
    benchmark::DoNotOptimize(::pwrite(fd, bytes, 4, GoldPosition(st.st_size)));
    if (flush) ::fsync(fd);
    benchmark::DoNotOptimize(::pread(fd, after.data(), after.size(), RegionPosition(st.st_size)));
    std::memcpy(region.data() + (RegionAnchor - GoldAnchor), bytes, 4);
    benchmark::DoNotOptimize(std::memcmp(region.data(), after.data(), region.size()));
    ::close(fd);
}

// The core's save (SaveSavegame, as the window's SAVE and zarnok-save set
// make it) of one changed value, no backup, read back, beside its floor,
// taken in turn within each iteration (see BM_Save). With flush 0 the
// file's flush does nothing, for both: what the save costs beside the disk.
void BM_CoreSave(benchmark::State& state) {
    const WorkingFile& file = FileOf(state.range(0));
    const bool flush = state.range(1) != 0;
    file.Reset();
    const PosixCalls real = CurrentPosixCalls();
    if (!flush) CurrentPosixCalls().fsync = [](int) { return 0; };
    auto files = PlatformFileSystem();
    Savegame saved;
    if (ReadSavegameFile(*files, file.Path(), saved) != ReadStatus::Ok) {
        state.SkipWithError("cannot read the savegame");
        CurrentPosixCalls() = real;
        return;
    }
    Roster roster = saved.Characters;
    double floorSeconds = 0;
    uint32_t round = 0;
    bool editorFirst = false;
    for (auto _ : state) {
        ++round;
        SaveRequest request;
        request.path = file.Path();
        request.saved = &saved;
        request.roster = &roster;
        request.values = saved.Values;
        request.values.Gold = 1000 + round % 2;
        request.readBack = true;
        request.fileChanged = [] { return true; };
        request.noBackup = [](const BackupResult&) { return true; };
        SaveResult result;
        editorFirst = !editorFirst;
        double editorSeconds = 0;
        if (editorFirst) editorSeconds = SecondsOf([&] { result = SaveSavegame(*files, request); });
        // The floor writes the value the file holds: it stays as the last
        // save left it, and the save changes it.
        floorSeconds += SecondsOf([&] { SaveOneFloor(file, saved.Values.Gold, flush); });
        if (!editorFirst) editorSeconds = SecondsOf([&] { result = SaveSavegame(*files, request); });
        state.SetIterationTime(editorSeconds);
        if (result.status != SaveStatus::Written || !result.readBackDone || !result.readBackDiffers.empty()) {
            state.SkipWithError("the save did not write and read back");
            break;
        }
    }
    CurrentPosixCalls() = real;
    state.counters["floor_us"] = benchmark::Counter(floorSeconds * 1e6, benchmark::Counter::kAvgIterations);
}

// The floor of a backup: the whole file copied to a new file in backups/ a
// mebibyte at a time, the copy flushed, both read back and compared, the
// folder flushed.
void BackupFloor(const WorkingFile& file) {
    static std::vector<uint8_t> a(1 << 20), b(1 << 20);
    const std::string folder = file.Folder() + "/backups";
    const std::string copy = folder + "/floor.partial";
    const int from = ::open(file.Path().c_str(), O_RDONLY);
    const int to = ::open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    for (int64_t at = 0; at < file.Size(); at += static_cast<int64_t>(a.size())) {
        const ssize_t n = ::pread(from, a.data(), a.size(), at);
        benchmark::DoNotOptimize(::pwrite(to, a.data(), static_cast<size_t>(n), at));
    }
    ::fsync(to);
    int differs = 0;
    for (int64_t at = 0; at < file.Size(); at += static_cast<int64_t>(a.size())) {
        const ssize_t n = ::pread(from, a.data(), a.size(), at);
        benchmark::DoNotOptimize(::pread(to, b.data(), b.size(), at));
        differs |= std::memcmp(a.data(), b.data(), static_cast<size_t>(n));
    }
    benchmark::DoNotOptimize(differs);
    ::close(to);
    ::close(from);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
    ::unlink(copy.c_str());
}

// MakeBackup on the working file, beside its floor, in turn; each backup
// removed after its iteration, outside the time taken.
void BM_Backup(benchmark::State& state) {
    const WorkingFile& file = FileOf(state.range(0));
    auto files = PlatformFileSystem();
    const fs::path backups = fs::path(file.Folder()) / "backups";
    double floorSeconds = 0;
    bool editorFirst = false;
    for (auto _ : state) {
        fs::remove_all(backups);
        fs::create_directories(backups);
        BackupResult result;
        auto make = [&] {
            auto stream = files->OpenStream(file.Path(), OpenMode::Read);
            result = MakeBackup(*files, file.Path(), *stream, LocalTime());
        };
        editorFirst = !editorFirst;
        double editorSeconds = 0;
        if (editorFirst) editorSeconds = SecondsOf(make);
        floorSeconds += SecondsOf([&] { BackupFloor(file); });
        if (!editorFirst) editorSeconds = SecondsOf(make);
        state.SetIterationTime(editorSeconds);
        if (result.status != BackupStatus::Made) {
            state.SkipWithError((std::string("no backup made: ") + BackupReasonText(result.status)).c_str());
            break;
        }
    }
    fs::remove_all(backups);
    state.counters["floor_us"] = benchmark::Counter(floorSeconds * 1e6, benchmark::Counter::kAvgIterations);
}

// ---- A change of character --------------------------------------------------------

void BM_ChangeCharacterHeadless(benchmark::State& state) {
    const WorkingFile& file = FileOf(kSmall);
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
    const WorkingFile& file = FileOf(kSmall);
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

BENCHMARK(BM_Load)->Arg(kSmall)->Arg(kLarge)->Arg(kSparse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFloor)->Arg(kSmall)->Arg(kLarge)->Arg(kSparse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadCommand)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->ArgsProduct({{kSmall, kLarge}, {0, 1, 2}})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoreSave)->ArgsProduct({{kSmall, kLarge, kSparse}, {1, 0}})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Backup)->Arg(kSmall)->Arg(kLarge)->UseManualTime()->Unit(benchmark::kMicrosecond);
// A gigabyte copied, flushed and read back a second or more each time: a few
// iterations say enough.
BENCHMARK(BM_Backup)->Arg(kBackupLarge)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangeCharacterHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangeCharacterQt)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
