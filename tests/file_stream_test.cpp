/*
 * Checks the byte streams that saves and loads go through. OpenFileStream opens real files and
 * refuses anything that is not a regular file without creating or waiting. MemoryFileSystem
 * streams log each operation and inject faults, which shows that each write lands at once with
 * exactly its bytes and that every failure is reported. Platform call tables are swapped per test
 * to feed short, interrupted or failing system calls and a faked file size. The stream must
 * continue where a call stopped and map the errors it reports.
 */
#include "tests/testing.h"

#include "savegame/core/file_stream.h"
#include "savegame/core/memory_file.h"
#include "savegame/core/savegame.h"
#ifdef _WIN32
#include "savegame/core/win32_calls.h"
#else
#include "savegame/core/posix_calls.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder under the system temp directory, named with the run's random seed
// and the test name. The folder is removed before creation, in case an earlier run left it, and
// again on destruction.
class TempDir {
public:
    TempDir() {
        path_ = fs::temp_directory_path() / ("zarnok-stream-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    // An empty name gives the folder itself with a trailing separator, which the folder sync
    // relies on.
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
    // Reads up to end of file. A file that cannot be opened yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Neither mode may create the file it was asked to open.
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

// The byte pattern is i * 7 truncated to a byte. The write at 4997 ends exactly at the size of
// 5000, so one more byte from there must fail. Seeking past the size or before 0 also fails. After
// closing, the file has the same size with only the six bytes changed.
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

// Reading 6 bytes from position 5 needs 11 bytes of a 10-byte file, so the whole read fails rather
// than returning a part.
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

// Fills each byte with its index modulo 256, so misplaced bytes show.
std::shared_ptr<MemoryFile> Memory(size_t size) {
    auto f = std::make_shared<MemoryFile>();
    f->bytes.resize(size);
    for (size_t i = 0; i < size; ++i) f->bytes[i] = static_cast<uint8_t>(i);
    return f;
}

// Wraps the file in a file system under the savegame's name and opens a stream on it.
std::unique_ptr<TStream> OpenMemory(std::shared_ptr<MemoryFile> file, OpenMode mode = OpenMode::ReadWrite) {
    return MemoryFileSystem::Around(std::move(file))->OpenStream("editme.dod", mode);
}

// Keeps the position and count of each Write in the file's log, in order.
std::vector<std::pair<int64_t, size_t>> Writes(const MemoryFile& file) {
    std::vector<std::pair<int64_t, size_t>> writes;
    for (const auto& r : file.log)
        if (r.op == MemoryFile::Op::Write) writes.push_back({r.position, r.count});
    return writes;
}

// Another program may change the bytes between two fields while we save: a
// write carries exactly the bytes it was handed, at once, and reads nothing.
TEST(FileStream, EachWriteReachesTheFileAtOnceWithExactlyItsBytes) {
    auto file = Memory(10000);
    auto expected = file->bytes;
    auto s = OpenMemory(file);
    file->log.clear();
    const uint8_t v[3] = {0xAA, 0xBB, 0xCC};
    for (int64_t p : {5000, 100, 103, 2000}) {
        ASSERT_TRUE(s->Seek(p) && s->Write(v, 3));
        std::copy(v, v + 3, expected.begin() + p);
        file->bytes[102] = 0x55;  // someone else's byte, between two of ours
        expected[102] = 0x55;
    }
    EXPECT_EQ(Writes(*file), (std::vector<std::pair<int64_t, size_t>>{{5000, 3}, {100, 3}, {103, 3}, {2000, 3}}));
    ASSERT_TRUE(s->Flush());
    EXPECT_EQ(file->bytes, expected);
    EXPECT_EQ(file->log.back().op, MemoryFile::Op::Sync);
    EXPECT_EQ(std::count_if(file->log.begin(), file->log.end(), [](auto& r) { return r.op == MemoryFile::Op::Read; }), 0);
}

TEST(FileStream, ReportsEveryFailureOfTheFileBelow) {
    struct Case {
        const char* what;
        MemoryFile::Op op;
        MemoryFile::Fault fault;
    };
    const Case cases[] = {
        {"failed write", MemoryFile::Op::Write, MemoryFile::Fault::Fail},
        {"short write", MemoryFile::Op::Write, MemoryFile::Fault::ShortWrite},
        {"failed read", MemoryFile::Op::Read, MemoryFile::Fault::Fail},
        {"failed sync", MemoryFile::Op::Sync, MemoryFile::Fault::Fail},
        {"file vanished", MemoryFile::Op::Write, MemoryFile::Fault::Vanish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = Memory(1000);
        auto s = OpenMemory(file);
        // Only the chosen operation gets the fault. The chain short-circuits, so ok is false
        // whichever step fails first.
        file->faults = [&](MemoryFile::Op op, int64_t) { return op == c.op ? c.fault : MemoryFile::Fault::None; };
        uint8_t v[2] = {9, 9};
        const bool ok = s->Seek(10) && s->Write(v, 2) && s->Seek(20) && s->Read(v, 2) && s->Flush();
        EXPECT_FALSE(ok);
    }
}

#ifndef _WIN32
// The real file's system calls, put in place for one test and restored.
class SystemCalls : public ::testing::Test {
protected:
    // The call table is process-wide and outlives the stream, so it is saved here and restored in
    // TearDown to keep replaced calls out of later tests.
    void SetUp() override { saved_ = CurrentPosixCalls(); }
    void TearDown() override { CurrentPosixCalls() = saved_; }
    PosixCalls& Calls() { return CurrentPosixCalls(); }

private:
    PosixCalls saved_;
};

// Writing 1000 bytes in pieces of at most 100 takes 10 partial writes, and reading 4096 bytes
// takes 41 partial reads. Each piece is preceded by an EINTR. The data matches only if the stream
// retries interrupted calls and advances its position by what each call did.
TEST_F(SystemCalls, ShortAndInterruptedReadsAndWritesAreContinuedWhereTheyStopped) {
    TempDir dir;
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
    WriteFile(dir.File("f"), bytes);
    int interrupted = 0;
    // Every call is first interrupted, then does at most 100 bytes.
    Calls().pwrite = [&](int fd, const void* b, size_t n, off_t at) -> ssize_t {
        // The counter is shared by both hooks, so odd calls fail with EINTR and even calls do a
        // capped transfer. The comma expression sets errno and then returns -1.
        if (++interrupted % 2) return errno = EINTR, -1;
        return ::pwrite(fd, b, std::min<size_t>(n, 100), at);
    };
    Calls().pread = [&](int fd, void* b, size_t n, off_t at) -> ssize_t {
        if (++interrupted % 2) return errno = EINTR, -1;
        return ::pread(fd, b, std::min<size_t>(n, 100), at);
    };
    auto s = OpenFileStream(dir.File("f"), OpenMode::ReadWrite);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> ours(1000, 0x5A);
    ASSERT_TRUE(s->Seek(1000) && s->Write(ours.data(), ours.size()));
    std::copy(ours.begin(), ours.end(), bytes.begin() + 1000);
    std::vector<uint8_t> back(bytes.size());
    ASSERT_TRUE(s->Seek(0) && s->Read(back.data(), back.size()));
    EXPECT_EQ(back, bytes);
    s.reset();
    EXPECT_EQ(ReadFile(dir.File("f")), bytes);
}

TEST_F(SystemCalls, AnInterruptedFlushIsTriedAgain) {
    TempDir dir;
    WriteFile(dir.File("f"), std::vector<uint8_t>(100, 1));
    int calls = 0;
    // Only the first fsync after calls is reset fails with EINTR, so a retrying caller makes
    // exactly two calls.
    Calls().fsync = [&](int fd) { return ++calls == 1 ? (errno = EINTR, -1) : ::fsync(fd); };
    auto s = OpenFileStream(dir.File("f"), OpenMode::ReadWrite);
    const uint8_t v = 2;
    EXPECT_TRUE(s->Write(&v, 1));
    EXPECT_TRUE(s->Flush());
    EXPECT_EQ(calls, 2);
    calls = 0;
    // The folder sync goes through the same fsync hook. With calls reset to 0, it must retry once
    // as well.
    EXPECT_EQ(PlatformFileSystem()->SyncFolder(dir.File("")), IoError::None);
    EXPECT_EQ(calls, 2);
}

// The hooks set in one block stay in place for the blocks after it, so later blocks restore what
// they need, as pwrite is restored before the flush check.
TEST_F(SystemCalls, FailuresOfWriteSyncAndReadAreReported) {
    TempDir dir;
    WriteFile(dir.File("f"), std::vector<uint8_t>(100, 1));
    const uint8_t v = 2;
    uint8_t back[10];
    {
        Calls().pwrite = [](int, const void*, size_t, off_t) -> ssize_t { return errno = ENOSPC, -1; };
        auto s = OpenFileStream(dir.File("f"), OpenMode::ReadWrite);
        EXPECT_FALSE(s->Write(&v, 1));
    }
    {
        // A write that puts nothing is no progress: the disk is full, even
        // if the next call would give another error.
        int calls = 0;
        // The first two calls put nothing, and the third would report EIO. A zero-byte write must
        // be taken as a full disk, so LastError is NoSpace.
        Calls().pwrite = [&](int, const void*, size_t, off_t) -> ssize_t { return ++calls < 3 ? 0 : (errno = EIO, -1); };
        auto s = OpenFileStream(dir.File("f"), OpenMode::ReadWrite);
        EXPECT_FALSE(s->Write(&v, 1));
        EXPECT_EQ(static_cast<TFileStream&>(*s).LastError(), IoError::NoSpace);
    }
    {
        Calls().pwrite = PosixCalls::System().pwrite;
        Calls().fsync = [](int) { return errno = EIO, -1; };
        auto s = OpenFileStream(dir.File("f"), OpenMode::ReadWrite);
        EXPECT_TRUE(s->Write(&v, 1));
        EXPECT_FALSE(s->Flush());
    }
    {
        Calls().pread = [](int, void*, size_t, off_t) -> ssize_t { return errno = EIO, -1; };
        auto s = OpenFileStream(dir.File("f"), OpenMode::Read);
        EXPECT_FALSE(s->Read(back, 10));
    }
    {
        // A file cut short under us: the read ends early and must not pass.
        Calls().pread = [](int fd, void* b, size_t n, off_t at) { return at >= 50 ? 0 : ::pread(fd, b, std::min<size_t>(n, 50 - size_t(at)), at); };
        auto s = OpenFileStream(dir.File("f"), OpenMode::Read);
        EXPECT_TRUE(s->Seek(45));
        EXPECT_FALSE(s->Read(back, 10));
    }
}

// The fstat hook replaces only the reported size. 0x80000000 (2 GiB) is refused as TooLarge.
// 0x7FFFFFFF passes the size check, but the file holds only 16 bytes, so the read that follows
// fails.
TEST_F(SystemCalls, TwoGibibytesAreRefusedAndOneByteLessIsNot) {
    TempDir dir;
    WriteFile(dir.File("editme.dod"), std::vector<uint8_t>(16, 0));
    for (const auto& [size, expected] : {std::pair{INT64_C(0x80000000), ReadStatus::TooLarge},
                                         std::pair{INT64_C(0x7FFFFFFF), ReadStatus::ReadFailed}}) {
        SCOPED_TRACE(size);
        // A structured binding cannot be captured in C++17, so size is copied into the lambda
        // under its own name.
        Calls().fstat = [size = size](int fd, struct stat* st) {
            const int r = ::fstat(fd, st);
            st->st_size = static_cast<off_t>(size);
            return r;
        };
        Savegame save;
        EXPECT_EQ(ReadSavegameFile(*PlatformFileSystem(), dir.File("editme.dod"), save), expected);
    }
}

// A FIFO opened without a writer would block forever, so both modes must refuse it at once.
TEST(FileStream, AFifoInTheFilesPlaceIsRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("editme.dod").c_str(), 0600), 0);
    // Without a writer, a blocking open would never return.
    for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite})
        EXPECT_EQ(OpenFileStream(dir.File("editme.dod"), mode), nullptr);
}
#endif

#ifdef _WIN32
// The real file's Windows calls, put in place for one test and restored.
class SystemCalls : public ::testing::Test {
protected:
    // Saves the process-wide Windows call table and restores it after each test, as on POSIX.
    void SetUp() override { saved_ = CurrentWin32Calls(); }
    void TearDown() override { CurrentWin32Calls() = saved_; }
    Win32Calls& Calls() { return CurrentWin32Calls(); }

private:
    Win32Calls saved_;
};

// Each ReadFile and WriteFile call is capped at 100 bytes, so the 1000-byte write and the
// 4096-byte read only match if the stream continues where each call stopped.
TEST_F(SystemCalls, ShortReadsAndWritesAreContinuedWhereTheyStopped) {
    TempDir dir;
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
    WriteFile(dir.File("f"), bytes);
    Calls().writeFile = [](HANDLE h, const void* b, DWORD n, DWORD* put, OVERLAPPED* at) {
        return ::WriteFile(h, b, std::min<DWORD>(n, 100), put, at);
    };
    Calls().readFile = [](HANDLE h, void* b, DWORD n, DWORD* got, OVERLAPPED* at) {
        return ::ReadFile(h, b, std::min<DWORD>(n, 100), got, at);
    };
    auto s = OpenFileStream(dir.File("f"), OpenMode::ReadWrite);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> ours(1000, 0x5A);
    ASSERT_TRUE(s->Seek(1000) && s->Write(ours.data(), ours.size()));
    std::copy(ours.begin(), ours.end(), bytes.begin() + 1000);
    std::vector<uint8_t> back(bytes.size());
    ASSERT_TRUE(s->Seek(0) && s->Read(back.data(), back.size()));
    EXPECT_EQ(back, bytes);
    s.reset();
    EXPECT_EQ(ReadFile(dir.File("f")), bytes);
}

// Each block sets the hooks it needs. writeFile is restored to the system call before the flush
// check, because earlier blocks replaced it.
TEST_F(SystemCalls, DiskFullEndOfFileAndAFailedFlushAreReported) {
    TempDir dir;
    WriteFile(dir.File("f"), std::vector<uint8_t>(100, 1));
    const uint8_t v = 2;
    uint8_t back[10];
    {
        Calls().writeFile = [](HANDLE, const void*, DWORD, DWORD* put, OVERLAPPED*) {
            *put = 0;
            ::SetLastError(ERROR_DISK_FULL);
            return FALSE;
        };
        auto s = OpenFileStream(dir.File("f"), OpenMode::ReadWrite);
        EXPECT_FALSE(s->Write(&v, 1));
    }
    {
        // A write that puts nothing is no progress: the disk is full, even
        // if the next call would give another error.
        int calls = 0;
        // The first two calls succeed but put nothing. That must be taken as a full disk, even
        // though the third call reports a device error.
        Calls().writeFile = [&](HANDLE, const void*, DWORD, DWORD* put, OVERLAPPED*) {
            *put = 0;
            if (++calls < 3) return TRUE;
            ::SetLastError(ERROR_IO_DEVICE);
            return FALSE;
        };
        auto s = OpenFileStream(dir.File("f"), OpenMode::ReadWrite);
        EXPECT_FALSE(s->Write(&v, 1));
        EXPECT_EQ(static_cast<TFileStream&>(*s).LastError(), IoError::NoSpace);
    }
    {
        Calls().writeFile = Win32Calls::System().writeFile;
        Calls().flushFileBuffers = [](HANDLE) {
            ::SetLastError(ERROR_IO_DEVICE);
            return FALSE;
        };
        auto s = OpenFileStream(dir.File("f"), OpenMode::ReadWrite);
        EXPECT_TRUE(s->Write(&v, 1));
        EXPECT_FALSE(s->Flush());
    }
    {
        // A read that reports end of file with nothing transferred must fail rather than pass as a
        // short read.
        Calls().readFile = [](HANDLE, void*, DWORD, DWORD* got, OVERLAPPED*) {
            *got = 0;
            ::SetLastError(ERROR_HANDLE_EOF);
            return FALSE;
        };
        auto s = OpenFileStream(dir.File("f"), OpenMode::Read);
        EXPECT_FALSE(s->Read(back, 10));
    }
    {
        // A file cut short under us: the read comes back with nothing.
        Calls().readFile = [](HANDLE, void*, DWORD, DWORD* got, OVERLAPPED*) {
            *got = 0;
            return TRUE;
        };
        auto s = OpenFileStream(dir.File("f"), OpenMode::Read);
        EXPECT_FALSE(s->Read(back, 10));
    }
}

// A pipe or a device in the savegame's place is refused before anything is
// read from it, whatever size it claims.
TEST_F(SystemCalls, APipeOrADeviceInTheFilesPlaceIsRefused) {
    // Creating the server end makes the pipe name exist, so the open reaches the pipe itself.
    const wchar_t* pipeName = L"\\\\.\\pipe\\zarnok-editme";
    HANDLE server = ::CreateNamedPipeW(pipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // The faked size is unremarkable, so the refusal must come from the kind of file and not from
    // its size.
    Calls().getFileSizeEx = [](HANDLE, LARGE_INTEGER* out) {
        out->QuadPart = 600000;
        return TRUE;
    };
    // NUL is a device name. Both it and the pipe must be refused in both modes.
    for (const std::string path : {Utf8Path(pipeName), std::string("NUL")}) {
        SCOPED_TRACE(path);
        for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite}) EXPECT_EQ(OpenFileStream(path, mode), nullptr);
    }
    ::CloseHandle(server);
}

// Only the reported size changes. 2 GiB is refused as TooLarge, while one byte less passes the
// check and then fails when the 16-byte file is read.
TEST_F(SystemCalls, TwoGibibytesAreRefusedAndOneByteLessIsNot) {
    TempDir dir;
    WriteFile(dir.File("editme.dod"), std::vector<uint8_t>(16, 0));
    for (const auto& [size, expected] : {std::pair{INT64_C(0x80000000), ReadStatus::TooLarge},
                                         std::pair{INT64_C(0x7FFFFFFF), ReadStatus::ReadFailed}}) {
        SCOPED_TRACE(size);
        Calls().getFileSizeEx = [size = size](HANDLE, LARGE_INTEGER* out) {
            out->QuadPart = size;
            return TRUE;
        };
        Savegame save;
        EXPECT_EQ(ReadSavegameFile(*PlatformFileSystem(), dir.File("editme.dod"), save), expected);
    }
}
#endif

}  // namespace
