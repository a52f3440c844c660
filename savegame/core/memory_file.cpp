/*
 * Stands in for the file system in tests. MemoryFileSystem maps paths to shared MemoryFile
 * objects, and OpenMemoryFile hands out MemoryHandle views over those shared bytes. The handles
 * count open writers for the Busy rule and log each operation with its outcome. Before each
 * operation they ask the file's fault callback, passing a running number, so a test can fail,
 * shorten or make vanish one chosen step. A rename moves the shared object to a new key, so open
 * handles keep reaching the renamed file, and each change of names is appended to events.
 */
#include "savegame/core/memory_file.h"

#include <cstring>

namespace {

class MemoryHandle final : public RandomAccessFile {
public:
    // The writer count lasts as long as the handle, so a second writer is refused with Busy until
    // this one is destroyed.
    MemoryHandle(std::shared_ptr<MemoryFile> file, bool writer) : file_(std::move(file)), writer_(writer) {
        if (writer_) ++file_->writers;
    }
    ~MemoryHandle() override {
        if (writer_) --file_->writers;
    }

    int64_t Size() override {
        // A vanished file reports -1, which makes TFileStream::Open give nullptr.
        if (!file_->exists) return -1;
        return static_cast<int64_t>(file_->bytes.size());
    }

    bool ReadAt(int64_t position, void* buffer, size_t count) override {
        // The fault is asked first, so every read uses up an operation number even when it is
        // refused; a failed read always reports Other.
        const MemoryFile::Fault fault = Ask(MemoryFile::Op::Read);
        bool ok = fault == MemoryFile::Fault::None && file_->exists && Inside(position, count);
        if (ok) std::memcpy(buffer, file_->bytes.data() + position, count);
        // The log keeps the requested position and count even when the read is refused.
        file_->log.push_back({MemoryFile::Op::Read, position, count, ok});
        return Result(ok, IoError::Other);
    }

    bool WriteAt(int64_t position, const void* buffer, size_t count) override {
        const MemoryFile::Fault fault = Ask(MemoryFile::Op::Write);
        // A growable file (one CreateNew made) is first extended to cover the write, so the bounds
        // test then passes; 10 bytes and a write of 4 at 8 make 12. The extension stays even when
        // a fault then fails the write.
        if (file_->growable && file_->exists && position >= 0 &&
            static_cast<uint64_t>(position) + count > file_->bytes.size())
            file_->bytes.resize(static_cast<size_t>(position) + count);
        bool ok = file_->exists && Inside(position, count);
        // A short write stores the first count / 2 bytes (3 of 7) and then fails, like a write cut
        // short.
        if (ok && fault == MemoryFile::Fault::ShortWrite)
            std::memcpy(file_->bytes.data() + position, buffer, count / 2);
        // Any fault, a short write included, fails the call.
        ok = ok && fault == MemoryFile::Fault::None;
        if (ok) std::memcpy(file_->bytes.data() + position, buffer, count);
        file_->log.push_back({MemoryFile::Op::Write, position, count, ok});
        // Failed writes and syncs report the file's own error, which a test can set.
        return Result(ok, file_->error);
    }

    bool Sync() override {
        const bool ok = Ask(MemoryFile::Op::Sync) == MemoryFile::Fault::None && file_->exists;
        file_->log.push_back({MemoryFile::Op::Sync, 0, 0, ok});
        return Result(ok, file_->error);
    }

    IoError LastError() const override { return last_; }

    // Static so that an open can ask before any handle exists; every open and every handle of the
    // file share one counter, starting at 0.
    static MemoryFile::Fault AskFault(MemoryFile& file, MemoryFile::Op op) {
        const int64_t number = file.operations++;
        const MemoryFile::Fault fault = file.faults ? file.faults(op, number) : MemoryFile::Fault::None;
        // The file counts as gone from then on: size, reads, writes and syncs through any handle
        // fail, while the path stays in the map.
        if (fault == MemoryFile::Fault::Vanish) file.exists = false;
        return fault;
    }

private:
    MemoryFile::Fault Ask(MemoryFile::Op op) { return AskFault(*file_, op); }
    bool Result(bool ok, IoError error) {
        // A success does not clear an earlier failure.
        if (!ok) last_ = error;
        return ok;
    }
    bool Inside(int64_t position, size_t count) const {
        // The count is compared in size_t only after position is known to lie inside, so nothing
        // overflows: with size 10 and position 8, up to 2 bytes fit.
        return position >= 0 && position <= static_cast<int64_t>(file_->bytes.size()) &&
               count <= file_->bytes.size() - static_cast<size_t>(position);
    }
    std::shared_ptr<MemoryFile> file_;
    bool writer_;
    IoError last_ = IoError::None;
};

}  // namespace

std::unique_ptr<RandomAccessFile> OpenMemoryFile(std::shared_ptr<MemoryFile> file, OpenMode mode, IoError& error) {
    const MemoryFile::Fault fault = MemoryHandle::AskFault(*file, MemoryFile::Op::Open);
    const bool write = mode == OpenMode::ReadWrite;
    // Checked in this order: a fault, then a missing file, then a read-only file opened for
    // writing, then another writer; readers never meet Busy.
    error = fault != MemoryFile::Fault::None ? IoError::Other
            : !file->exists                  ? IoError::NotFound
            : write && file->readOnly        ? IoError::NoPermission
            : write && file->writers > 0     ? IoError::Busy
                                             : IoError::None;
    file->log.push_back({MemoryFile::Op::Open, 0, 0, error == IoError::None});
    if (error != IoError::None) return nullptr;
    return std::make_unique<MemoryHandle>(std::move(file), write);
}

std::shared_ptr<MemoryFileSystem> MemoryFileSystem::Around(std::shared_ptr<MemoryFile> working, const std::string& path) {
    auto files = std::make_shared<MemoryFileSystem>();
    files->files[path] = std::move(working);
    return files;
}

std::unique_ptr<RandomAccessFile> MemoryFileSystem::Open(const std::string& path, OpenMode mode, IoError& error) {
    auto it = files.find(path);
    // An unknown path fails before any fault is asked, so it uses up no operation number.
    if (it == files.end()) {
        error = IoError::NotFound;
        return nullptr;
    }
    return OpenMemoryFile(it->second, mode, error);
}

IoError MemoryFileSystem::MakeFolder(const std::string& path) {
    if (folderFault)
        if (const IoError e = folderFault(path); e != IoError::None) return e;
    folders.insert(path);
    return IoError::None;
}

std::unique_ptr<RandomAccessFile> MemoryFileSystem::CreateNew(const std::string& path, IoError& error) {
    error = IoError::None;
    if (createFault) error = createFault(path);
    // A path whose file has vanished can be created again, and the new file takes the old one's
    // entry.
    if (error == IoError::None && files.count(path) && files[path]->exists) error = IoError::Exists;
    if (error != IoError::None) return nullptr;
    auto file = std::make_shared<MemoryFile>();
    file->growable = true;
    files[path] = file;
    events.push_back("create " + path);
    // Runs before the open, so a test can set faults that even this open meets; if that open
    // fails, the new file stays in the map.
    if (onCreate) onCreate(path, *file);
    return OpenMemoryFile(file, OpenMode::ReadWrite, error);
}

IoError MemoryFileSystem::NameNew(const std::string& from, const std::string& to) {
    if (nameFault)
        if (const IoError e = nameFault(to); e != IoError::None) return e;
    auto it = files.find(from);
    if (it == files.end() || !it->second->exists) return IoError::NotFound;
    // Any entry at `to`, even a vanished file, blocks the rename, and `from` stays.
    if (files.count(to)) return IoError::Exists;
    files[to] = it->second;
    files.erase(from);
    events.push_back("name " + from + " " + to);
    return IoError::None;
}

IoError MemoryFileSystem::Replace(const std::string& from, const std::string& to) {
    if (nameFault)
        if (const IoError e = nameFault(to); e != IoError::None) return e;
    auto it = files.find(from);
    if (it == files.end() || !it->second->exists) return IoError::NotFound;
    // A file open for writing there is held: Windows refuses to replace it.
    if (auto held = files.find(to); held != files.end() && held->second->writers > 0) return IoError::Busy;
    auto moved = it->second;
    files.erase(it);
    files[to] = std::move(moved);
    events.push_back("replace " + from + " " + to);
    return IoError::None;
}

IoError MemoryFileSystem::SyncFolder(const std::string& path) {
    if (syncFolderFault)
        if (const IoError e = syncFolderFault(path); e != IoError::None) return e;
    events.push_back("sync folder " + path);
    return IoError::None;
}

bool MemoryFileSystem::Remove(const std::string& path) {
    // Only the name goes; handles still open keep the shared file alive.
    if (files.erase(path) == 0) return false;
    events.push_back("remove " + path);
    return true;
}

IoError MemoryFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    // Paths are joined with '/'; the empty path lists the root.
    const std::string prefix = path.empty() ? "" : path + "/";
    // Only what lies directly in the folder: a deeper path is a subfolder's.
    auto direct = [&](const std::string& name) {
        return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
               name.find('/', prefix.size()) == std::string::npos;
    };
    // A folder exists if it was made, or if any file's path lies inside it, however deep or
    // vanished.
    bool found = path.empty() || folders.count(path) > 0;
    for (const auto& [name, file] : files) {
        if (name.compare(0, prefix.size(), prefix) == 0) found = true;
        if (direct(name) && file->exists)
            entries.push_back({name.substr(prefix.size()), true, static_cast<int64_t>(file->bytes.size())});
    }
    for (const std::string& folder : folders)
        if (direct(folder)) entries.push_back({folder.substr(prefix.size()), false, 0});
    return found ? IoError::None : IoError::NotFound;
}
