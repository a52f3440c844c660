// Files held in memory, with faults to order: for tests, fuzzers and
// benchmarks that must see what a failing disk does to a command.
#pragma once

#include "savegame/core/file_system.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct MemoryFile {
    enum class Op { Open, Read, Write, Sync };
    enum class Fault {
        None,
        Fail,        // the call fails, nothing happens
        ShortWrite,  // half the bytes reach the file, then the call fails
        Vanish,      // the file is gone from here on: this and every later call fails
    };

    std::vector<uint8_t> bytes;
    bool exists = true;
    bool readOnly = false;  // opening for writing is refused
    bool growable = false;  // writes may extend it (a new file, not a savegame)
    // Handles open for writing: the first holds the one writer's lock, so
    // another open for writing is refused (IoError::Busy) until it closes.
    int writers = 0;
    // What a failing write or sync reports.
    IoError error = IoError::NoSpace;

    // Asked before every operation with the operation and its running number
    // (counted from 0 over all operations on this file).
    std::function<Fault(Op op, int64_t number)> faults;
    int64_t operations = 0;
    // Every operation that reached the file, for tests that count or order them.
    struct Record {
        Op op;
        int64_t position;
        size_t count;
        bool ok;
    };
    std::vector<Record> log;
};

std::unique_ptr<RandomAccessFile> OpenMemoryFile(std::shared_ptr<MemoryFile> file, OpenMode mode, IoError& error);

class MemoryFileSystem final : public FileSystem {
public:
    // A file system holding `working` as the savegame at `path`.
    static std::shared_ptr<MemoryFileSystem> Around(std::shared_ptr<MemoryFile> working,
                                                    const std::string& path = "editme.dod");

    using FileSystem::Open;
    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode, IoError& error) override;
    IoError MakeFolder(const std::string& path) override;
    std::unique_ptr<RandomAccessFile> CreateNew(const std::string& path, IoError& error) override;
    IoError NameNew(const std::string& from, const std::string& to) override;
    IoError Replace(const std::string& from, const std::string& to) override;
    IoError SyncFolder(const std::string& path) override;
    bool Remove(const std::string& path) override;
    IoError ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override;

    std::map<std::string, std::shared_ptr<MemoryFile>> files;
    std::set<std::string> folders;
    // What happened to names and folders, in order: "create P", "name A B",
    // "replace A B", "sync folder F", "remove P"; failed calls are not recorded.
    std::vector<std::string> events;
    // Faults of making a folder, a new file, a name or a folder's flush, by
    // path (the new name's, for a name); None lets it happen.
    std::function<IoError(const std::string& path)> folderFault;
    std::function<IoError(const std::string& path)> createFault;
    std::function<IoError(const std::string& path)> nameFault;
    std::function<IoError(const std::string& path)> syncFolderFault;
    // Asked for every new file made, so a test can set its faults.
    std::function<void(const std::string& path, MemoryFile& file)> onCreate;
};
