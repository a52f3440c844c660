// The file operations of the editor: the savegame opened as it stands, and
// what a backup beside it needs (a folder, a new file, its final name, the
// folder flushed, removing a failed copy, the folder's listing). The real file system and an in-memory one for tests both sit behind
// it, so every path of a save, the backup's included, runs in tests.
#pragma once

#include "savegame/core/file_stream.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An entry of a folder as a listing finds it; a link is not followed.
struct FolderEntry {
    std::string name;
    bool file = false;  // a regular file (not a folder, a link or a device)
    int64_t size = 0;   // a file's
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // An existing regular file, never created or truncated; nullptr when it
    // cannot be opened, with `error` saying why. A file opened for writing
    // holds the one writer's lock until it is closed: while another writer
    // holds it, the open fails at once with IoError::Busy (OpenWriter waits).
    // Readers never wait for a writer, nor keep one out.
    virtual std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode, IoError& error) = 0;
    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) {
        IoError error = IoError::None;
        return Open(path, mode, error);
    }
    // Makes the folder; one that exists already is fine.
    virtual IoError MakeFolder(const std::string& path) = 0;
    // A new, empty file for reading and writing; never one that exists
    // (IoError::Exists). Writes may extend it.
    virtual std::unique_ptr<RandomAccessFile> CreateNew(const std::string& path, IoError& error) = 0;
    // Gives the closed file `from` the name `to` in the same folder, in one
    // step: never replacing what is at `to` (IoError::Exists, and `from`
    // stays as it was), and never leaving `to` holding part of it.
    virtual IoError NameNew(const std::string& from, const std::string& to) = 0;
    // Gives the closed file `from` the name `to`, in one step, replacing
    // what is there: a reader of `to` finds the old file or the new one
    // whole, never a mix. Not flushed. For what the editor rewrites often
    // and may lose the last of (kept edits), never for a backup.
    virtual IoError Replace(const std::string& from, const std::string& to) = 0;
    // Puts the folder's entries on the disk, so that names made in it survive
    // a crash.
    virtual IoError SyncFolder(const std::string& path) = 0;
    virtual bool Remove(const std::string& path) = 0;
    // The entries of a folder, in no particular order, without "." and "..".
    virtual IoError ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
        (void)path;
        entries.clear();
        return IoError::Unsupported;
    }

    // The savegame as a stream; a test may hand out a stream of its own.
    virtual std::unique_ptr<TStream> OpenStream(const std::string& path, OpenMode mode, IoError& error) {
        auto stream = TFileStream::Open(Open(path, mode, error), mode);
        if (!stream && error == IoError::None) error = IoError::Other;
        return stream;
    }
    std::unique_ptr<TStream> OpenStream(const std::string& path, OpenMode mode) {
        IoError error = IoError::None;
        return OpenStream(path, mode, error);
    }
};

// How long a writing command waits for another writer to let go of the file.
inline constexpr std::chrono::milliseconds WriterWait{5000};

// Opens the savegame for writing as its one writer, waiting up to `wait` while
// another writer holds it (then IoError::Busy). With no wait, one try.
std::unique_ptr<TStream> OpenWriter(FileSystem& files, const std::string& path, std::chrono::milliseconds wait,
                                    IoError& error);

// The platform's file system (POSIX or Win32).
std::shared_ptr<FileSystem> PlatformFileSystem();

// A file-size limit (ulimit -f) makes a write past it fail with "file too
// large" instead of killing the program halfway through a save.
void IgnoreFileSizeSignal();

// A path's text, held as UTF-8, in the 8-bit code page the windows show:
// the system's ANSI code page on Windows, Windows-1252 elsewhere. What the
// code page lacks shows as '?'.
std::string DisplayText(const std::string& utf8);

// The folder part of a path ("" for a bare name), and a path in a folder.
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
