// TFileStream: the stream over a random-access file. Every write goes to the
// file at once, as one positioned write of exactly the bytes handed to it:
// the stream never rewrites a byte it was not given, so a program that
// changes other bytes of the file meanwhile keeps its changes, and a save
// cut short leaves only its own bytes in flight.
#pragma once

#include "savegame/core/stream.h"

#include <memory>
#include <string>

// What a failed file operation ran into, as far as a user should be told.
enum class IoError {
    None,
    NoSpace,
    NoPermission,
    NotFound,
    Exists,
    NameTooLong,
    NotAFolder,   // a folder on the path is a file, a dangling link or a loop
    Unsupported,  // the file system cannot do this at all
    Busy,         // another program is writing the file (holds its writer's lock)
    Other,        // an input/output error and the rest
};

// The operating system's side: positioned reads and writes of a file that
// already exists, each reporting failure.
class RandomAccessFile {
public:
    virtual ~RandomAccessFile() = default;
    virtual int64_t Size() = 0;  // -1 on failure
    // The size when it was opened: an open that learnt it on the way need
    // not ask again.
    virtual int64_t SizeAtOpen() { return Size(); }
    // The whole count, continued over short counts and interruptions, or false.
    virtual bool ReadAt(int64_t position, void* buffer, size_t count) = 0;
    virtual bool WriteAt(int64_t position, const void* buffer, size_t count) = 0;
    virtual bool Sync() = 0;
    // Why the last failed call failed.
    virtual IoError LastError() const { return IoError::Other; }
};

// The platform's files: POSIX or Win32. Refuses what is not a regular file,
// and never waits for one to open (a FIFO in its place must not hang us).
std::unique_ptr<RandomAccessFile> OpenPlatformFile(const std::string& path, OpenMode mode);

class TFileStream final : public TStream {
public:
    // nullptr when the file cannot be opened or its size cannot be read.
    static std::unique_ptr<TFileStream> Open(std::unique_ptr<RandomAccessFile> file, OpenMode mode);

    int64_t Size() const override { return size_; }
    bool Seek(int64_t position) override;
    int64_t Position() const override { return position_; }
    bool Read(void* buffer, size_t count) override;
    bool Write(const void* buffer, size_t count) override;
    bool Flush() override;
    bool IsWriter() const override { return mode_ == OpenMode::ReadWrite; }
    IoError LastError() const { return file_->LastError(); }

private:
    TFileStream(std::unique_ptr<RandomAccessFile> file, OpenMode mode, int64_t size)
        : file_(std::move(file)), mode_(mode), size_(size) {}
    bool InsideFile(size_t count) const;

    std::unique_ptr<RandomAccessFile> file_;
    OpenMode mode_;
    int64_t size_;
    int64_t position_ = 0;
};
