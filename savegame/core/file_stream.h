// TFileStream: the stream over a random-access file. Opened for reading and
// writing it gathers the writes it is handed and carries them to the file at
// Flush as one positioned write per touched range, so a save of thousands of
// small fields costs a few dozen system calls. Reads see the gathered writes.
#pragma once

#include "savegame/core/stream.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

// The operating system's side: positioned reads and writes of a file that
// already exists, each reporting failure.
class RandomAccessFile {
public:
    virtual ~RandomAccessFile() = default;
    virtual int64_t Size() = 0;  // -1 on failure
    virtual bool ReadAt(int64_t position, void* buffer, size_t count) = 0;
    virtual bool WriteAt(int64_t position, const void* buffer, size_t count) = 0;
    virtual bool Sync() = 0;
};

// The platform's files: POSIX or Win32. Refuses what is not a regular file.
std::unique_ptr<RandomAccessFile> OpenPlatformFile(const std::string& path, OpenMode mode);

class TFileStream final : public TStream {
public:
    // Written ranges closer than this are carried in one write together with
    // the file's own bytes between them. A character block's fields lie in two
    // clusters (bytes 0-986 and 6972-7001, 5985 bytes apart), and from one
    // block's second cluster to the next block's first is 462 bytes, so a save
    // becomes one write of the whole roster with gold and food. On the disks
    // measured, one write of 263 KiB and its flush cost less than 37 writes of
    // 1.5 KiB with their 37 reads of the bytes between: the disk is handed one
    // request instead of dozens.
    static constexpr int64_t DefaultMergeGap = 8192;

    // nullptr when the file cannot be opened or its size cannot be read.
    static std::unique_ptr<TFileStream> Open(std::unique_ptr<RandomAccessFile> file, OpenMode mode,
                                             int64_t mergeGap = DefaultMergeGap);

    int64_t Size() const override { return size_; }
    bool Seek(int64_t position) override;
    int64_t Position() const override { return position_; }
    bool Read(void* buffer, size_t count) override;
    bool Write(const void* buffer, size_t count) override;
    bool Flush() override;

private:
    TFileStream(std::unique_ptr<RandomAccessFile> file, OpenMode mode, int64_t size, int64_t mergeGap);
    bool InsideFile(size_t count) const;

    // Gathered writes live in pages: the bytes written and which ones were.
    static constexpr int64_t PageSize = 4096;
    struct Page {
        std::array<uint8_t, PageSize> bytes;
        std::array<uint64_t, PageSize / 64> written{};
        bool Written(int64_t i) const { return (written[size_t(i) / 64] >> (i % 64)) & 1; }
        void MarkWritten(int64_t from, int64_t count) {
            if (from % 64 + count <= 64) {  // a field: one word
                written[size_t(from / 64)] |= (count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1) << (from % 64);
                return;
            }
            MarkWrittenWords(from, count);
        }
        void MarkWrittenWords(int64_t from, int64_t count);
        // The end of the run of written bytes that starts at i.
        int64_t RunEnd(int64_t i) const;
    };
    Page& PageAt(int64_t index) {
        auto& recent = recent_[size_t(index) % recent_.size()];
        return recent.first == index ? *recent.second : NewPageAt(index);
    }
    Page& NewPageAt(int64_t index);
    // The written ranges, in order, adjacent ones joined.
    std::vector<std::pair<int64_t, int64_t>> WrittenRanges() const;

    std::unique_ptr<RandomAccessFile> file_;
    OpenMode mode_;
    int64_t size_;
    int64_t mergeGap_;
    int64_t position_ = 0;
    std::map<int64_t, std::unique_ptr<Page>> pages_;
    // The pages last used, by the low bits of their index: a character's
    // fields lie in neighbouring pages, so most writes find theirs here.
    std::array<std::pair<int64_t, Page*>, 8> recent_;
};
