#include "savegame/core/file_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

std::unique_ptr<TFileStream> TFileStream::Open(std::unique_ptr<RandomAccessFile> file, OpenMode mode,
                                               int64_t mergeGap) {
    if (!file) return nullptr;
    const int64_t size = file->Size();
    if (size < 0) return nullptr;
    return std::unique_ptr<TFileStream>(new TFileStream(std::move(file), mode, size, mergeGap));
}

TFileStream::TFileStream(std::unique_ptr<RandomAccessFile> file, OpenMode mode, int64_t size,
                         int64_t mergeGap)
    : file_(std::move(file)), mode_(mode), size_(size), mergeGap_(mergeGap) {}

bool TFileStream::Seek(int64_t position) {
    if (position < 0 || position > size_) return false;
    position_ = position;
    return true;
}

bool TFileStream::InsideFile(size_t count) const {
    return count <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) &&
           static_cast<int64_t>(count) <= size_ - position_;
}

bool TFileStream::Read(void* buffer, size_t count) {
    if (!InsideFile(count)) return false;
    if (count == 0) return true;
    if (!file_->ReadAt(position_, buffer, count)) return false;
    // What this stream has written but not yet flushed is what the file holds.
    const int64_t begin = position_;
    const int64_t end = position_ + static_cast<int64_t>(count);
    auto it = pending_.upper_bound(begin);
    if (it != pending_.begin()) --it;
    auto* out = static_cast<uint8_t*>(buffer);
    for (; it != pending_.end() && it->first < end; ++it) {
        const int64_t wBegin = it->first;
        const int64_t wEnd = wBegin + static_cast<int64_t>(it->second.size());
        const int64_t from = std::max(begin, wBegin);
        const int64_t to = std::min(end, wEnd);
        if (from < to) std::memcpy(out + (from - begin), it->second.data() + (from - wBegin), size_t(to - from));
    }
    position_ = end;
    return true;
}

bool TFileStream::Write(const void* buffer, size_t count) {
    if (mode_ != OpenMode::ReadWrite || !InsideFile(count)) return false;
    if (count == 0) return true;
    int64_t begin = position_;
    int64_t end = position_ + static_cast<int64_t>(count);
    const auto* in = static_cast<const uint8_t*>(buffer);

    // Merge with every gathered write this one overlaps or touches.
    auto first = pending_.upper_bound(begin);
    if (first != pending_.begin()) {
        auto prev = std::prev(first);
        if (prev->first + static_cast<int64_t>(prev->second.size()) >= begin) first = prev;
    }
    auto last = first;
    while (last != pending_.end() && last->first <= end) ++last;
    if (first == last) {
        pending_.emplace(begin, std::vector<uint8_t>(in, in + count));
    } else {
        const int64_t mBegin = std::min(begin, first->first);
        auto back = std::prev(last);
        const int64_t mEnd = std::max(end, back->first + static_cast<int64_t>(back->second.size()));
        std::vector<uint8_t> merged(size_t(mEnd - mBegin));
        for (auto it = first; it != last; ++it)
            std::memcpy(merged.data() + (it->first - mBegin), it->second.data(), it->second.size());
        std::memcpy(merged.data() + (begin - mBegin), in, count);
        pending_.erase(first, last);
        pending_.emplace(mBegin, std::move(merged));
    }
    position_ = end;
    return true;
}

bool TFileStream::Flush() {
    if (mode_ != OpenMode::ReadWrite) return true;
    auto pending = std::move(pending_);
    pending_.clear();
    std::vector<uint8_t> span;
    for (auto it = pending.begin(); it != pending.end();) {
        // One run: gathered writes whose gaps are all small.
        auto runEnd = std::next(it);
        int64_t end = it->first + static_cast<int64_t>(it->second.size());
        while (runEnd != pending.end() && runEnd->first - end <= mergeGap_) {
            end = runEnd->first + static_cast<int64_t>(runEnd->second.size());
            ++runEnd;
        }
        const int64_t begin = it->first;
        if (std::next(it) == runEnd) {
            if (!file_->WriteAt(begin, it->second.data(), it->second.size())) return false;
        } else {
            span.resize(size_t(end - begin));
            if (!file_->ReadAt(begin, span.data(), span.size())) return false;
            for (auto w = it; w != runEnd; ++w)
                std::memcpy(span.data() + (w->first - begin), w->second.data(), w->second.size());
            if (!file_->WriteAt(begin, span.data(), span.size())) return false;
        }
        it = runEnd;
    }
    return file_->Sync();
}

std::unique_ptr<TStream> OpenFileStream(const std::string& path, OpenMode mode) {
    return TFileStream::Open(OpenPlatformFile(path, mode), mode);
}
