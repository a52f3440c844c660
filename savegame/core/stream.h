// The file stream the load and save commands work through: an existing file
// opened for reading, or for reading and writing, never created, truncated or
// extended. Every call reports failure; none is ignored inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum class OpenMode { Read, ReadWrite };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Size of the file when it was opened.
    virtual int64_t Size() const = 0;
    // Position from the start of the file. A position outside 0..Size() is
    // refused: the editor never seeks outside its file.
    virtual bool Seek(int64_t position) = 0;
    virtual int64_t Position() const = 0;
    // The full count or failure; a short read is a failure.
    virtual bool Read(void* buffer, size_t count) = 0;
    // Refused when it would reach past the end of the file, which the editor
    // never extends.
    virtual bool Write(const void* buffer, size_t count) = 0;
    // Carries every write so far to the disk. A stream may hold writes back
    // until then, so a command that wrote must flush and look at the result;
    // writes not flushed when the stream is released are dropped.
    virtual bool Flush() = 0;
    // Opened for writing: as the savegame's one writer, holding its writer's
    // lock (FileSystem::Open) until it is released.
    virtual bool IsWriter() const { return false; }
};

// Opens the file named `path` as it stands; nullptr when it cannot be opened.
using StreamOpener = std::function<std::unique_ptr<TStream>(const std::string& path, OpenMode mode)>;

// The real file system.
std::unique_ptr<TStream> OpenFileStream(const std::string& path, OpenMode mode);
