#include "savegame/core/memory_file.h"

#include <cstring>

namespace {

class MemoryHandle final : public RandomAccessFile {
public:
    explicit MemoryHandle(std::shared_ptr<MemoryFile> file) : file_(std::move(file)) {}

    int64_t Size() override {
        if (!file_->exists) return -1;
        return static_cast<int64_t>(file_->bytes.size());
    }

    bool ReadAt(int64_t position, void* buffer, size_t count) override {
        const MemoryFile::Fault fault = Ask(MemoryFile::Op::Read);
        bool ok = fault == MemoryFile::Fault::None && file_->exists && Inside(position, count);
        if (ok) std::memcpy(buffer, file_->bytes.data() + position, count);
        file_->log.push_back({MemoryFile::Op::Read, position, count, ok});
        return ok;
    }

    bool WriteAt(int64_t position, const void* buffer, size_t count) override {
        const MemoryFile::Fault fault = Ask(MemoryFile::Op::Write);
        bool ok = file_->exists && Inside(position, count);
        if (ok && fault == MemoryFile::Fault::ShortWrite)
            std::memcpy(file_->bytes.data() + position, buffer, count / 2);
        ok = ok && fault == MemoryFile::Fault::None;
        if (ok) std::memcpy(file_->bytes.data() + position, buffer, count);
        file_->log.push_back({MemoryFile::Op::Write, position, count, ok});
        return ok;
    }

    bool Sync() override {
        const bool ok = Ask(MemoryFile::Op::Sync) == MemoryFile::Fault::None && file_->exists;
        file_->log.push_back({MemoryFile::Op::Sync, 0, 0, ok});
        return ok;
    }

    MemoryFile::Fault Ask(MemoryFile::Op op) { return AskFault(*file_, op); }

    static MemoryFile::Fault AskFault(MemoryFile& file, MemoryFile::Op op) {
        const int64_t number = file.operations++;
        const MemoryFile::Fault fault = file.faults ? file.faults(op, number) : MemoryFile::Fault::None;
        if (fault == MemoryFile::Fault::Vanish) file.exists = false;
        return fault;
    }

private:
    bool Inside(int64_t position, size_t count) const {
        return position >= 0 && position <= static_cast<int64_t>(file_->bytes.size()) &&
               count <= file_->bytes.size() - static_cast<size_t>(position);
    }
    std::shared_ptr<MemoryFile> file_;
};

}  // namespace

std::unique_ptr<RandomAccessFile> OpenMemoryFile(std::shared_ptr<MemoryFile> file, OpenMode mode) {
    const MemoryFile::Fault fault = MemoryHandle::AskFault(*file, MemoryFile::Op::Open);
    const bool ok = fault == MemoryFile::Fault::None && file->exists &&
                    !(mode == OpenMode::ReadWrite && file->readOnly);
    file->log.push_back({MemoryFile::Op::Open, 0, 0, ok});
    if (!ok) return nullptr;
    return std::make_unique<MemoryHandle>(std::move(file));
}

StreamOpener MemoryFile::Opener(std::shared_ptr<MemoryFile> file, int64_t mergeGap) {
    return [file = std::move(file), mergeGap](const std::string&, OpenMode mode) -> std::unique_ptr<TStream> {
        return TFileStream::Open(OpenMemoryFile(file, mode), mode, mergeGap);
    };
}
