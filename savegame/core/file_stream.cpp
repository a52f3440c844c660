#include "savegame/core/file_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

std::unique_ptr<TFileStream> TFileStream::Open(std::unique_ptr<RandomAccessFile> file, OpenMode mode,
                                               int64_t mergeGap) {
    if (!file) return nullptr;
    const int64_t size = file->Size();
    if (size < 0) return nullptr;
    return std::unique_ptr<TFileStream>(new TFileStream(std::move(file), mode, size, mergeGap));
}

TFileStream::TFileStream(std::unique_ptr<RandomAccessFile> file, OpenMode mode, int64_t size,
                         int64_t mergeGap)
    : file_(std::move(file)), mode_(mode), size_(size), mergeGap_(mergeGap) {
    recent_.fill({-1, nullptr});
}

bool TFileStream::Seek(int64_t position) {
    if (position < 0 || position > size_) return false;
    position_ = position;
    return true;
}

bool TFileStream::InsideFile(size_t count) const {
    return count <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) &&
           static_cast<int64_t>(count) <= size_ - position_;
}

TFileStream::Page& TFileStream::NewPageAt(int64_t index) {
    auto& recent = recent_[size_t(index) % recent_.size()];
    auto& page = pages_[index];
    if (!page) page = std::make_unique<Page>();
    recent = {index, page.get()};
    return *page;
}

bool TFileStream::Read(void* buffer, size_t count) {
    if (!InsideFile(count)) return false;
    if (count == 0) return true;
    if (!file_->ReadAt(position_, buffer, count)) return false;
    // What this stream has written but not yet flushed is what the file holds.
    auto* out = static_cast<uint8_t*>(buffer);
    const int64_t end = position_ + static_cast<int64_t>(count);
    for (auto it = pages_.lower_bound(position_ / PageSize); it != pages_.end() && it->first * PageSize < end; ++it) {
        const int64_t base = it->first * PageSize;
        const int64_t from = std::max(position_, base), to = std::min(end, base + PageSize);
        for (int64_t p = from; p < to; ++p)
            if (it->second->Written(p - base)) out[p - position_] = it->second->bytes[size_t(p - base)];
    }
    position_ = end;
    return true;
}

bool TFileStream::Write(const void* buffer, size_t count) {
    if (mode_ != OpenMode::ReadWrite || !InsideFile(count)) return false;
    if (count == 0) return true;
    if (const int64_t offset = position_ % PageSize; offset + int64_t(count) <= PageSize) {  // every field
        Page& page = PageAt(position_ / PageSize);
        std::memcpy(page.bytes.data() + offset, buffer, count);
        page.MarkWritten(offset, int64_t(count));
        position_ += int64_t(count);
        return true;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    const int64_t end = position_ + static_cast<int64_t>(count);
    for (int64_t p = position_; p < end;) {
        Page& page = PageAt(p / PageSize);
        const int64_t offset = p % PageSize;
        const int64_t n = std::min(end - p, PageSize - offset);
        std::memcpy(page.bytes.data() + offset, in + (p - position_), size_t(n));
        page.MarkWritten(offset, n);
        p += n;
    }
    position_ = end;
    return true;
}

void TFileStream::Page::MarkWrittenWords(int64_t from, int64_t count) {
    for (int64_t i = from, end = from + count; i < end;) {
        const int64_t bit = i % 64, n = std::min<int64_t>(64 - bit, end - i);
        const uint64_t ones = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
        written[size_t(i / 64)] |= ones << bit;
        i += n;
    }
}

int64_t TFileStream::Page::RunEnd(int64_t i) const {
    while (i < PageSize) {
        const int64_t bit = i % 64;
        const int64_t ones = std::countr_one(written[size_t(i / 64)] >> bit);
        if (ones < 64 - bit) return i + ones;
        i += 64 - bit;
    }
    return PageSize;
}

std::vector<std::pair<int64_t, int64_t>> TFileStream::WrittenRanges() const {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    for (const auto& [index, page] : pages_) {
        const int64_t base = index * PageSize;
        for (int64_t i = 0; i < PageSize;) {
            const uint64_t word = page->written[size_t(i / 64)] >> (i % 64);
            if (word == 0) {  // nothing written in the rest of this word
                i = (i / 64 + 1) * 64;
                continue;
            }
            const int64_t start = i + std::countr_zero(word);
            i = page->RunEnd(start);
            if (!ranges.empty() && ranges.back().second == base + start) ranges.back().second = base + i;
            else ranges.emplace_back(base + start, base + i);
        }
    }
    return ranges;
}

bool TFileStream::Flush() {
    if (mode_ != OpenMode::ReadWrite) return true;
    const auto ranges = WrittenRanges();
    const auto pages = std::move(pages_);
    pages_.clear();
    recent_.fill({-1, nullptr});
    // Copies a written range out of its pages into the run's buffer.
    auto copy = [&pages](int64_t from, int64_t to, uint8_t* out) {
        for (int64_t p = from; p < to;) {
            const int64_t offset = p % PageSize, n = std::min(to - p, PageSize - offset);
            std::memcpy(out + (p - from), pages.at(p / PageSize)->bytes.data() + offset, size_t(n));
            p += n;
        }
    };
    for (size_t r = 0; r < ranges.size();) {
        // One run: written ranges whose gaps are all small, carried in one
        // write with the file's own bytes between them.
        size_t last = r;
        while (last + 1 < ranges.size() && ranges[last + 1].first - ranges[last].second <= mergeGap_) ++last;
        const int64_t begin = ranges[r].first, end = ranges[last].second;
        const auto length = size_t(end - begin);
        // Every byte is read from the file or copied from the pages before it
        // is written, so the buffer is not cleared first.
        const auto span = std::make_unique_for_overwrite<uint8_t[]>(length);
        if (last > r && !file_->ReadAt(begin, span.get(), length)) return false;
        for (size_t k = r; k <= last; ++k)
            copy(ranges[k].first, ranges[k].second, span.get() + (ranges[k].first - begin));
        if (!file_->WriteAt(begin, span.get(), length)) return false;
        r = last + 1;
    }
    return file_->Sync();
}

std::unique_ptr<TStream> OpenFileStream(const std::string& path, OpenMode mode) {
    return TFileStream::Open(OpenPlatformFile(path, mode), mode);
}
