/*
 * Splits and joins paths on the platform's separators, and retries an open for writing while
 * another writer holds the file, until a deadline.
 */
#include "savegame/core/file_system.h"

#include <thread>

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

}  // namespace

std::string FolderOf(const std::string& path) {
    // Scans from the end for the last separator; a root keeps its slash: "/a" gives "/", "a/b"
    // gives "a", "a" gives "".
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return path.substr(0, i == 1 ? 1 : i - 1);
    return "";
}

std::string FileNameOf(const std::string& path) {
    // "a/b" gives "b"; a path that ends in a separator gives "".
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return path.substr(i);
    return path;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // The folder's own trailing separator is used, so none is doubled.
    if (IsSeparator(folder.back())) return folder + name;
    return folder + "/" + name;
}

std::unique_ptr<TStream> OpenWriter(FileSystem& files, const std::string& path, std::chrono::milliseconds wait,
                                    IoError& error) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        // Reset for each try, so the error returned is the one from this try.
        error = IoError::None;
        auto stream = files.OpenStream(path, OpenMode::ReadWrite, error);
        // Stops on success, on any error other than Busy, or once the deadline has passed; the
        // test comes after the try, so a zero wait still makes one.
        if (stream || error != IoError::Busy || Clock::now() >= deadline) return stream;
        // A writer holds the file for a save's few milliseconds; a short
        // sleep keeps the wait cheap without making the second one slow.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
