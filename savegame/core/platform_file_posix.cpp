#include "savegame/core/file_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PosixFile final : public RandomAccessFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }

    int64_t Size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return -1;
        return static_cast<int64_t>(st.st_size);
    }

    bool ReadAt(int64_t position, void* buffer, size_t count) override {
        auto* out = static_cast<char*>(buffer);
        while (count > 0) {
            const ssize_t got = ::pread(fd_, out, count, static_cast<off_t>(position));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // an error, or the file ended early
            out += got;
            position += got;
            count -= static_cast<size_t>(got);
        }
        return true;
    }

    bool WriteAt(int64_t position, const void* buffer, size_t count) override {
        const auto* in = static_cast<const char*>(buffer);
        while (count > 0) {
            const ssize_t put = ::pwrite(fd_, in, count, static_cast<off_t>(position));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            in += put;
            position += put;
            count -= static_cast<size_t>(put);
        }
        return true;
    }

    bool Sync() override {
        while (::fsync(fd_) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<RandomAccessFile> OpenPlatformFile(const std::string& path, OpenMode mode) {
    // Never O_CREAT or O_TRUNC: the working file must already exist and keeps its size.
    const int flags = (mode == OpenMode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    int fd;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
}
