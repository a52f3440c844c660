/*
 * Presents a RandomAccessFile as a TStream whose cursor is bounded by the size read once at open,
 * so reads and writes must fit between the cursor and that size and a write never extends the
 * file. Each call goes straight to the file as one positioned read or write, and the cursor moves
 * only after it succeeds.
 */
#include "savegame/core/file_stream.h"

#include <limits>
#include <utility>

std::unique_ptr<TFileStream> TFileStream::Open(std::unique_ptr<RandomAccessFile> file, OpenMode mode) {
    if (!file) return nullptr;
    const int64_t size = file->SizeAtOpen();
    if (size < 0) return nullptr;
    return std::unique_ptr<TFileStream>(new TFileStream(std::move(file), mode, size));
}

bool TFileStream::Seek(int64_t position) {
    if (position < 0 || position > size_) return false;
    position_ = position;
    return true;
}

bool TFileStream::InsideFile(size_t count) const {
    // The first test keeps the cast to int64_t from turning a huge count negative; size_ -
    // position_ cannot overflow because Seek keeps 0 <= position_ <= size_. With size 100 and
    // position 90, a count of 10 fits and 11 does not.
    return count <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) &&
           static_cast<int64_t>(count) <= size_ - position_;
}

bool TFileStream::Read(void* buffer, size_t count) {
    if (!InsideFile(count)) return false;
    // A zero count skips the file call and still succeeds.
    if (count > 0 && !file_->ReadAt(position_, buffer, count)) return false;
    position_ += static_cast<int64_t>(count);
    return true;
}

bool TFileStream::Write(const void* buffer, size_t count) {
    if (mode_ != OpenMode::ReadWrite || !InsideFile(count)) return false;
    if (count > 0 && !file_->WriteAt(position_, buffer, count)) return false;
    position_ += static_cast<int64_t>(count);
    return true;
}

// A reader has nothing to put on the disk, so its flush always succeeds.
bool TFileStream::Flush() { return mode_ != OpenMode::ReadWrite || file_->Sync(); }

std::unique_ptr<TStream> OpenFileStream(const std::string& path, OpenMode mode) {
    return TFileStream::Open(OpenPlatformFile(path, mode), mode);
}
