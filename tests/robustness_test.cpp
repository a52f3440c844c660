// Failing disks and hostile files: never a crash, never a byte changed that
// the editor does not own, always a box that says what happened.
#include "tests/flows.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace {

bool OnlyOwnedBytesDiffer(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
    if (before.size() != after.size()) return false;
    const std::vector<bool> owned = OwnedBytes(static_cast<int64_t>(before.size()));
    for (size_t i = 0; i < before.size(); ++i)
        if (!owned[i] && before[i] != after[i]) return false;
    return true;
}

// The values a load finds in `bytes`.
Savegame ValuesIn(const std::vector<uint8_t>& bytes) {
    auto file = std::make_shared<MemoryFile>();
    file->bytes = bytes;
    Savegame save;
    EXPECT_EQ(ReadSavegameFile(*MemoryFileSystem::Around(file), "editme.dod", save), ReadStatus::Ok);
    return save;
}

bool HasErrorBox(const std::vector<ShownBox>& boxes) {
    return std::any_of(boxes.begin(), boxes.end(), [](const ShownBox& b) { return b.flags == 0x10; });
}

// ---- The fault sweep ----------------------------------------------------------

class FaultSweep : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        original = MakeSavegame({17, 0, true});
        // The result a fault-free save of the edits gives.
        UseFile(original);
        Load();
        Edit();
        Save();
        expected = file->bytes;
        ASSERT_NE(expected, original);
    }
    void Edit() {
        user->Choose(*form->MainNPCComboBox, 2);
        user->ShowPage(*form->PageControl1, *form->BasicTabSheet);
        user->TypeInto(*form->BasicNameEdit, "Faultline");
        user->TypeInto(*form->MightEdit, "250");
        user->ShowPage(*form->PageControl1, *form->MainTabSheet);
        user->TypeInto(*form->GoldEdit, "999");
    }
    // One save with `faults` in place; then, the fault gone, the same edits
    // saved again must give the fault-free result.
    void SaveThrough(const std::function<MemoryFile::Fault(MemoryFile::Op, int64_t)>& faults, const std::string& what,
                     bool expectErrorBox) {
        SCOPED_TRACE(what);
        TearDown();
        SetUp_NoSave();
        Edit();
        const int64_t start = file->operations;
        file->faults = [&, start](MemoryFile::Op op, int64_t n) { return faults(op, n - start); };
        Save();
        const auto boxes = TakeBoxes();
        file->faults = nullptr;
        file->exists = true;
        EXPECT_EQ(file->bytes.size(), original.size());
        EXPECT_TRUE(OnlyOwnedBytesDiffer(original, file->bytes)) << "a byte the editor does not own changed";
        if (expectErrorBox) {
            EXPECT_TRUE(HasErrorBox(boxes));
        }

        // The window goes on, and the next save gives the file every value
        // of the fault-free save. (Bytes after a name's NUL that a short
        // write left are no value's, and stay.) Edits the failed save
        // dropped are offered back: not wanted here.
        const auto loaded = LoadAnswering(AnswerNo);
        ASSERT_FALSE(loaded.empty());
        EXPECT_EQ(loaded[0], FileOpenedBox);
        Edit();
        Save();
        EXPECT_EQ(TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, FileOpenedBox}));
        const Savegame now = ValuesIn(file->bytes), want = ValuesIn(expected);
        EXPECT_TRUE(now.Characters == want.Characters);
        EXPECT_EQ(now.Values, want.Values);
        EXPECT_TRUE(OnlyOwnedBytesDiffer(expected, file->bytes));
    }
    void SetUp_NoSave() {
        EditorTest::SetUp();
        UseFile(original);
        Load();
    }

    std::vector<uint8_t> original, expected;
};

TEST_F(FaultSweep, EveryOperationOfASaveFailingAloneOrFromThereOn) {
    // The operations a fault-free save performs, in order.
    SetUp_NoSave();
    Edit();
    const int64_t start = file->operations;
    file->log.clear();
    Save();
    const std::vector<MemoryFile::Record> ops = file->log;
    // One read of the values before the writes, two of the whole file (a
    // chunk, at this size) for the backup, its copy and the comparison with
    // the copy read back, a write per changed value (name, Might, gold), one
    // flush, and the read back's open and one read.
    using Op = MemoryFile::Op;
    std::vector<Op> sequence;
    for (const MemoryFile::Record& r : ops) sequence.push_back(r.op);
    ASSERT_EQ(sequence, (std::vector<Op>{Op::Open, Op::Read, Op::Read, Op::Read, Op::Write, Op::Write, Op::Write, Op::Sync,
                                       Op::Open, Op::Read}));
    ASSERT_EQ(file->operations - start, static_cast<int64_t>(ops.size()));

    struct Kind {
        const char* name;
        MemoryFile::Op op;
        MemoryFile::Fault fault;
    };
    const Kind kinds[] = {
        {"cannot open", MemoryFile::Op::Open, MemoryFile::Fault::Fail},
        {"failed read", MemoryFile::Op::Read, MemoryFile::Fault::Fail},
        {"short write", MemoryFile::Op::Write, MemoryFile::Fault::ShortWrite},
        {"disk full", MemoryFile::Op::Write, MemoryFile::Fault::Fail},
        {"failed flush", MemoryFile::Op::Sync, MemoryFile::Fault::Fail},
    };
    int cases = 0;
    // Every operation near either end, and a sample of any between, with
    // every kind met at least once.
    std::set<MemoryFile::Op> met;
    for (size_t n = 0; n < ops.size(); ++n) {
        const bool sampled = n < 45 || n + 45 > ops.size() || n % 23 == 0 || !met.count(ops[n].op);
        if (!sampled) continue;
        met.insert(ops[n].op);
        for (bool onwards : {false, true}) {
            const auto at = static_cast<int64_t>(n);
            for (const Kind& k : kinds) {
                if (ops[n].op != k.op) continue;
                SaveThrough([&](MemoryFile::Op op, int64_t i) {
                    return (onwards ? i >= at : i == at) && op == k.op ? k.fault : MemoryFile::Fault::None;
                }, std::string(k.name) + " at operation " + std::to_string(n) + (onwards ? " and on" : ""), true);
                ++cases;
            }
            // The file vanishes at this operation: every later one fails too.
            SaveThrough([&](MemoryFile::Op, int64_t i) { return i == at ? MemoryFile::Fault::Vanish : MemoryFile::Fault::None; },
                        "file vanished at operation " + std::to_string(n), true);
            ++cases;
            if (HasFailure()) return;
        }
    }
    // A save now makes a few dozen operations: every one was failed, of every kind.
    EXPECT_EQ(met, (std::set<MemoryFile::Op>{MemoryFile::Op::Open, MemoryFile::Op::Read, MemoryFile::Op::Write,
                                             MemoryFile::Op::Sync}));
    EXPECT_GE(cases, static_cast<int>(ops.size()));
}

// A stream that fails the Nth seek or write it is handed, or every one from
// the Nth on: the save must stop and report. Before its first write it leaves
// the file as it was and the edits on the pages; after, only fields it wrote.
class FaultyStream final : public TStream {
public:
    FaultyStream(std::unique_ptr<TStream> inner, int failAt, bool onwards, bool seeks)
        : inner_(std::move(inner)), failAt_(failAt), onwards_(onwards), seeks_(seeks) {}
    int64_t Size() const override { return inner_->Size(); }
    bool Seek(int64_t p) override { return (seeks_ && Hit()) ? false : inner_->Seek(p); }
    int64_t Position() const override { return inner_->Position(); }
    bool Read(void* b, size_t n) override { return inner_->Read(b, n); }
    bool Write(const void* b, size_t n) override { return (!seeks_ && Hit()) ? false : inner_->Write(b, n); }
    bool Flush() override { return inner_->Flush(); }

private:
    bool Hit() {
        const int n = count_++;
        return onwards_ ? n >= failAt_ : n == failAt_;
    }
    std::unique_ptr<TStream> inner_;
    int failAt_;
    bool onwards_;
    bool seeks_;
    int count_ = 0;
};

class FaultyFiles final : public FileSystem {
public:
    FaultyFiles(std::shared_ptr<MemoryFileSystem> inner, int failAt, bool onwards, bool seeks)
        : inner_(std::move(inner)), failAt_(failAt), onwards_(onwards), seeks_(seeks) {}
    using FileSystem::Open;
    using FileSystem::OpenStream;
    std::unique_ptr<RandomAccessFile> Open(const std::string& p, OpenMode m, IoError& e) override {
        return inner_->Open(p, m, e);
    }
    IoError MakeFolder(const std::string& p) override { return inner_->MakeFolder(p); }
    std::unique_ptr<RandomAccessFile> CreateNew(const std::string& p, IoError& e) override { return inner_->CreateNew(p, e); }
    IoError NameNew(const std::string& from, const std::string& to) override { return inner_->NameNew(from, to); }
    IoError Replace(const std::string& from, const std::string& to) override { return inner_->Replace(from, to); }
    IoError SyncFolder(const std::string& p) override { return inner_->SyncFolder(p); }
    bool Remove(const std::string& p) override { return inner_->Remove(p); }
    std::unique_ptr<TStream> OpenStream(const std::string& path, OpenMode mode, IoError& error) override {
        auto s = inner_->OpenStream(path, mode, error);
        if (!s || mode == OpenMode::Read) return s;
        return std::make_unique<FaultyStream>(std::move(s), failAt_, onwards_, seeks_);
    }

private:
    std::shared_ptr<MemoryFileSystem> inner_;
    int failAt_;
    bool onwards_;
    bool seeks_;
};

TEST_F(FaultSweep, FailedSeeksAndWritesOfTheStreamStopTheSave) {
    // Seeks: the one read of the blocks, gold and food, the backup's two
    // reads of its one chunk (the copy, and the comparison with the copy read
    // back); then the writes of the three values the edit changed: a name, a
    // Might and the gold.
    const int reads = 1 + 2, writes = 3;
    const std::vector<bool> owned = OwnedBytes(static_cast<int64_t>(original.size()));
    for (bool seeks : {true, false}) {
        const int total = seeks ? reads + writes : writes;
        for (int at = 0; at < total; at += (at < 40 || at > total - 4 || (seeks && at >= reads - 2 && at < reads + 2)) ? 1 : 97) {
            for (bool onwards : {false, true}) {
                SCOPED_TRACE(std::string(seeks ? "seek " : "write ") + std::to_string(at) + (onwards ? " and on" : ""));
                TearDown();
                SetUp_NoSave();
                Edit();
                form->Files = std::make_shared<FaultyFiles>(MemoryFileSystem::Around(file), at, onwards, seeks);
                Save();
                const auto boxes = TakeBoxes();
                if (seeks && at < reads) {
                    EXPECT_EQ(boxes, (std::vector<ShownBox>{ConfirmBox, {"Unable to read EDITME.DOD", "Error: Read Failure", 0x10}}));
                    EXPECT_EQ(file->bytes, original) << "nothing written before the checks pass";
                    EXPECT_EQ(form->MightEdit->Text(), "250") << "the edits stay on the pages";
                } else {
                    const ShownBox failure{"Unable to write EDITME.DOD.\nThe savegame may be damaged: restore your backup.",
                                           "Error: Write Failure", 0x10};
                    EXPECT_EQ(boxes, (std::vector<ShownBox>{ConfirmBox, failure, FileOpenedBox}));
                    for (size_t i = 0; i < original.size(); ++i)
                        if (file->bytes[i] != original[i] && (!owned[i] || file->bytes[i] != expected[i])) {
                            ADD_FAILURE() << "byte " << i << " is neither the file's nor the save's";
                            break;
                        }
                }
                if (HasFailure()) return;
            }
        }
    }
}

// ---- Hostile files --------------------------------------------------------------

class HostileFiles : public EditorTest {};

TEST_F(HostileFiles, LoadOrARefusalAndASaveWritesOnlyTheEditorsFields) {
    std::mt19937 rng(5);
    auto flipped = [&] {
        auto bytes = MakeSavegame({23, 0, false});
        const auto size = static_cast<int64_t>(bytes.size());
        std::uniform_int_distribution<int64_t> at(BlockPosition(size, 0), BlockPosition(size, 36) - 1);
        for (int i = 0; i < 3000; ++i) bytes[static_cast<size_t>(at(rng))] ^= static_cast<uint8_t>(1 + rng() % 255);
        return bytes;
    };
    auto classes = [] {
        auto bytes = MakeSavegame({24, 597768, false});
        for (int i = 0; i < 36; ++i) bytes[static_cast<size_t>(BlockPosition(597768, i) + 682)] = static_cast<uint8_t>(220 + i);
        return bytes;
    };
    auto noNulInNames = [] {
        auto bytes = MakeSavegame({25, 0, false});
        const auto size = static_cast<int64_t>(bytes.size());
        for (int i = 0; i < 36; ++i)
            std::fill_n(bytes.begin() + BlockPosition(size, i), 32, static_cast<uint8_t>('a' + i % 26));
        return bytes;
    };
    const std::string tooSmall = "is too small to be a savegame";
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"0 bytes", {}, false},
        {"1 byte", {0x42}, false},
        {"597767 bytes", std::vector<uint8_t>(597767, 0x11), false},
        {"597768 bytes", MakeSavegame({20, 597768, true}), true},
        {"597769 bytes", MakeSavegame({21, 597769, true}), true},
        {"all zero", std::vector<uint8_t>(597768, 0x00), true},
        {"all 0xFF", std::vector<uint8_t>(600000, 0xFF), true},
        {"names without NUL", noNulInNames(), true},
        {"class codes 220-255", classes(), true},
        {"3000 bytes flipped in the roster", flipped(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        UseFile(c.bytes);
        user->Click(*form->MainButton1);
        const auto boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        if (!c.loads) {
            EXPECT_EQ(boxes[0].caption, "Error: Read File Open Failure");
            EXPECT_NE(boxes[0].text.find(tooSmall), std::string::npos);
            EXPECT_EQ(form->CurrentCharacter, -1);
            EXPECT_FALSE(form->GroupBox1->Enabled());
            continue;
        }
        ASSERT_EQ(boxes[0], FileOpenedBox);
        EXPECT_EQ(form->MainNPCComboBox->Items().size(), 36u);
        user->TypeInto(*form->GoldEdit, "4242");
        Save();
        const auto saved = TakeBoxes();
        EXPECT_EQ(saved.front(), ConfirmBox);
        EXPECT_EQ(saved.back(), FileOpenedBox);
        EXPECT_TRUE(OnlyOwnedBytesDiffer(c.bytes, file->bytes));
        // Either every name check passed and the gold alone was written, or
        // a check failed and not one byte was.
        const bool mismatch = std::any_of(saved.begin(), saved.end(),
                                          [](const ShownBox& b) { return b.caption == "Error: Character Name Mismatch"; });
        std::vector<uint8_t> expected = c.bytes;
        if (!mismatch) ExpectNumber(expected, GoldPosition(static_cast<int64_t>(expected.size())), 4, 4242);
        EXPECT_EQ(file->bytes, expected);
    }
}

TEST_F(HostileFiles, EveryClassCodeShowsATitle) {
    for (int first = 0; first < 256; first += 36) {
        auto bytes = MakeSavegame({26, 597768, false});
        for (int i = 0; i < 36; ++i)
            bytes[static_cast<size_t>(BlockPosition(597768, i) + 682)] = static_cast<uint8_t>((first + i) % 256);
        UseFile(bytes);
        Load();
        for (int i = 0; i < 36; ++i) {
            const int code = (first + i) % 256;
            EXPECT_EQ(form->Characters[static_cast<size_t>(i)].ClassTitle, ClassTitle(static_cast<uint8_t>(code))) << code;
            EXPECT_EQ(form->Characters[static_cast<size_t>(i)].ClassTitle == "unknown", code >= 16) << code;
        }
    }
}

// A sparse file of 3 GB on the real file system, through the editor's own stream.
TEST(HugeFile, OfTwoGibibytesOrMoreIsRefusedByLoadAndSave) {
    WorkingFolder folder("huge");
    const auto normal = MakeSavegame({27, 0, false});
    folder.Put(normal);
    const uintmax_t huge = 3ull << 30;
    {
        auto h = MakeHeadlessHarness(nullptr);
        h->User().Click(*h->Form().MainButton1);
        ASSERT_EQ(h->TakeBoxes(), std::vector<ShownBox>{FileOpenedBox});

        std::filesystem::resize_file(SaveFileName, huge);  // sparse: no 3 GB written
        const ShownBox tooLargeWrite{"EDITME.DOD is too large to be a savegame: 3221225472 bytes.",
                                     "Error: Write File Open Failure", 0x10};
        h->Answer(AnswerOk);
        h->User().Click(*h->Form().MainButton3);
        EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, tooLargeWrite}));
        EXPECT_EQ(h->Form().CurrentCharacter, 0) << "the window keeps what it had";
        EXPECT_EQ(h->Form().MainNPCComboBox->Items().size(), 36u);
    }
    EXPECT_EQ(std::filesystem::file_size(SaveFileName), huge);
    std::ifstream in(SaveFileName, std::ios::binary);
    std::vector<uint8_t> head(normal.size());
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, normal) << "nothing written";
}

}  // namespace
