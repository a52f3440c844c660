#include "tests/testing.h"

#include "savegame/core/file_stream.h"
#include "savegame/core/memory_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        path_ = fs::temp_directory_path() / ("zarnok-stream-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(FileStream, NeverCreatesAFile) {
    TempDir dir;
    for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite}) {
        EXPECT_EQ(OpenFileStream(dir.File("editme.dod"), mode), nullptr);
        EXPECT_FALSE(fs::exists(dir.File("editme.dod")));
    }
}

TEST(FileStream, RefusesADirectory) {
    TempDir dir;
    fs::create_directory(dir.File("editme.dod"));
    EXPECT_EQ(OpenFileStream(dir.File("editme.dod"), OpenMode::Read), nullptr);
}

TEST(FileStream, ReadsAndWritesInPlaceWithoutChangingTheSize) {
    TempDir dir;
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    WriteFile(dir.File("f"), bytes);

    auto s = OpenFileStream(dir.File("f"), OpenMode::ReadWrite);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Size(), 5000);
    const uint8_t mark[3] = {1, 2, 3};
    ASSERT_TRUE(s->Seek(100));
    ASSERT_TRUE(s->Write(mark, 3));
    ASSERT_TRUE(s->Seek(4997));
    ASSERT_TRUE(s->Write(mark, 3));
    // Nothing may reach past the end, nor start before the beginning.
    EXPECT_FALSE(s->Write(mark, 1));
    EXPECT_FALSE(s->Seek(5001));
    EXPECT_FALSE(s->Seek(-1));
    // The stream's own reads see what it wrote before it reached the disk.
    uint8_t back[5] = {};
    ASSERT_TRUE(s->Seek(99));
    ASSERT_TRUE(s->Read(back, 5));
    EXPECT_EQ(back[0], bytes[99]);
    EXPECT_EQ(back[1], 1);
    EXPECT_EQ(back[3], 3);
    EXPECT_EQ(back[4], bytes[103]);
    ASSERT_TRUE(s->Flush());
    s.reset();

    bytes[100] = 1, bytes[101] = 2, bytes[102] = 3;
    bytes[4997] = 1, bytes[4998] = 2, bytes[4999] = 3;
    EXPECT_EQ(ReadFile(dir.File("f")), bytes);
}

TEST(FileStream, AShortReadFails) {
    TempDir dir;
    WriteFile(dir.File("f"), std::vector<uint8_t>(10, 1));
    auto s = OpenFileStream(dir.File("f"), OpenMode::Read);
    ASSERT_NE(s, nullptr);
    uint8_t buf[11];
    ASSERT_TRUE(s->Seek(5));
    EXPECT_FALSE(s->Read(buf, 6));
    const uint8_t one = 1;
    EXPECT_FALSE(s->Write(&one, 1)) << "opened for reading only";
}

TEST(FileStream, WritesNotFlushedAreDroppedWithTheStream) {
    TempDir dir;
    WriteFile(dir.File("f"), std::vector<uint8_t>(10, 1));
    {
        auto s = OpenFileStream(dir.File("f"), OpenMode::ReadWrite);
        const uint8_t nine = 9;
        ASSERT_TRUE(s->Write(&nine, 1));
    }
    EXPECT_EQ(ReadFile(dir.File("f")), std::vector<uint8_t>(10, 1));
}

std::shared_ptr<MemoryFile> Memory(size_t size) {
    auto f = std::make_shared<MemoryFile>();
    f->bytes.resize(size);
    for (size_t i = 0; i < size; ++i) f->bytes[i] = static_cast<uint8_t>(i);
    return f;
}

TEST(GatheringStream, CarriesNearbyWritesInOneWriteWithTheBytesBetween) {
    auto file = Memory(10000);
    auto expected = file->bytes;
    auto s = MemoryFile::Opener(file, 512)("", OpenMode::ReadWrite);
    const uint8_t v = 0xAA;
    for (int64_t p : {5000, 100, 300, 2000, 101, 700}) {  // 100..700 lie close; 2000 and 5000 do not
        ASSERT_TRUE(s->Seek(p));
        ASSERT_TRUE(s->Write(&v, 1));
        expected[static_cast<size_t>(p)] = v;
    }
    file->log.clear();
    ASSERT_TRUE(s->Flush());
    EXPECT_EQ(file->bytes, expected);
    std::vector<std::pair<int64_t, size_t>> writes;
    for (const auto& r : file->log)
        if (r.op == MemoryFile::Op::Write) writes.push_back({r.position, r.count});
    EXPECT_EQ(writes, (std::vector<std::pair<int64_t, size_t>>{{100, 601}, {2000, 1}, {5000, 1}}));
    EXPECT_EQ(file->log.back().op, MemoryFile::Op::Sync);
}

TEST(GatheringStream, LaterWritesWinOverEarlierOnes) {
    auto file = Memory(100);
    auto s = MemoryFile::Opener(file, 0)("", OpenMode::ReadWrite);
    const uint8_t a[4] = {1, 1, 1, 1}, b[2] = {2, 2};
    ASSERT_TRUE(s->Seek(10) && s->Write(a, 4));
    ASSERT_TRUE(s->Seek(12) && s->Write(b, 2));
    ASSERT_TRUE(s->Seek(8) && s->Write(b, 2));  // touches the first: one range
    ASSERT_TRUE(s->Flush());
    EXPECT_EQ(std::vector<uint8_t>(file->bytes.begin() + 8, file->bytes.begin() + 14),
              (std::vector<uint8_t>{2, 2, 1, 1, 2, 2}));
}

// Writes of every length at every alignment, across 64-byte words and pages,
// against a plain copy of the file: reads before the flush see them, and with
// no gap allowed the flush writes exactly each maximal run of written bytes.
TEST(GatheringStream, AgreesWithAPlainCopyOfTheFile) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto file = Memory(20000);
        auto model = file->bytes;
        std::vector<bool> written(model.size());
        auto s = MemoryFile::Opener(file, 0)("", OpenMode::ReadWrite);
        for (int w = 0; w < 40; ++w) {
            const int64_t at = random() % 19000, count = 1 + random() % (w % 5 == 0 ? 9000 : 70);
            const int64_t n = std::min<int64_t>(count, 20000 - at);
            std::vector<uint8_t> data(static_cast<size_t>(n));
            for (auto& b : data) b = static_cast<uint8_t>(random());
            ASSERT_TRUE(s->Seek(at) && s->Write(data.data(), data.size()));
            std::copy(data.begin(), data.end(), model.begin() + at);
            std::fill(written.begin() + at, written.begin() + at + n, true);
        }
        std::vector<uint8_t> seen(model.size());
        ASSERT_TRUE(s->Seek(0) && s->Read(seen.data(), seen.size()));
        EXPECT_EQ(seen, model);

        std::vector<std::pair<int64_t, size_t>> runs;
        for (size_t i = 0; i < written.size(); ++i)
            if (written[i] && (i == 0 || !written[i - 1])) runs.push_back({static_cast<int64_t>(i), 0});
            else if (!written[i] && i > 0 && written[i - 1]) runs.back().second = i - static_cast<size_t>(runs.back().first);
        if (written.back()) runs.back().second = written.size() - static_cast<size_t>(runs.back().first);
        file->log.clear();
        ASSERT_TRUE(s->Flush());
        EXPECT_EQ(file->bytes, model);
        std::vector<std::pair<int64_t, size_t>> writes;
        for (const auto& r : file->log)
            if (r.op == MemoryFile::Op::Write) writes.push_back({r.position, r.count});
        EXPECT_EQ(writes, runs);
    }
}

TEST(GatheringStream, ReportsEveryFailureOfTheFileBelow) {
    struct Case {
        const char* what;
        MemoryFile::Op op;
        MemoryFile::Fault fault;
    };
    const Case cases[] = {
        {"failed write", MemoryFile::Op::Write, MemoryFile::Fault::Fail},
        {"short write", MemoryFile::Op::Write, MemoryFile::Fault::ShortWrite},
        {"failed gap read", MemoryFile::Op::Read, MemoryFile::Fault::Fail},
        {"failed sync", MemoryFile::Op::Sync, MemoryFile::Fault::Fail},
        {"file vanished", MemoryFile::Op::Write, MemoryFile::Fault::Vanish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = Memory(1000);
        auto s = MemoryFile::Opener(file)("", OpenMode::ReadWrite);
        const uint8_t v[2] = {9, 9};
        ASSERT_TRUE(s->Seek(10) && s->Write(v, 1) && s->Seek(20) && s->Write(v, 2));
        file->faults = [&](MemoryFile::Op op, int64_t) { return op == c.op ? c.fault : MemoryFile::Fault::None; };
        EXPECT_FALSE(s->Flush());
    }
}

}  // namespace
