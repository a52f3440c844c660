#include "savegame/core/file_system.h"
#include "savegame/core/posix_calls.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

PosixCalls PosixCalls::System() {
    PosixCalls c;
    c.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    c.fstat = [](int fd, struct stat* st) { return ::fstat(fd, st); };
    c.pread = [](int fd, void* b, size_t n, off_t at) { return ::pread(fd, b, n, at); };
    c.pwrite = [](int fd, const void* b, size_t n, off_t at) { return ::pwrite(fd, b, n, at); };
    c.fsync = [](int fd) { return ::fsync(fd); };
    c.flock = [](int fd, int operation) { return ::flock(fd, operation); };
    c.mkdir = [](const char* path, mode_t mode) { return ::mkdir(path, mode); };
    c.unlink = [](const char* path) { return ::unlink(path); };
    c.link = [](const char* from, const char* to) { return ::link(from, to); };
    c.renameNoReplace = [](const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
        return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
        (void)from, (void)to;
        errno = ENOSYS;
        return -1;
#endif
    };
    return c;
}

PosixCalls& CurrentPosixCalls() {
    static PosixCalls calls = PosixCalls::System();
    return calls;
}

namespace {

IoError ErrorOf(int error) {
    switch (error) {
        case 0: return IoError::None;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return IoError::NoSpace;
        case EACCES:
        case EPERM:
        case EROFS: return IoError::NoPermission;
        case ENOENT: return IoError::NotFound;
        case ENOTDIR:
        case ELOOP: return IoError::NotAFolder;
        case EEXIST: return IoError::Exists;
        case ENAMETOOLONG: return IoError::NameTooLong;
        default: return IoError::Other;
    }
}

// What a call that failed ran into: never None, even if errno was not set.
IoError FailureOf(int error) {
    const IoError e = ErrorOf(error);
    return e == IoError::None ? IoError::Other : e;
}

class PosixFile final : public RandomAccessFile {
public:
    PosixFile(int fd, int64_t sizeAtOpen) : fd_(fd), sizeAtOpen_(sizeAtOpen) {}
    ~PosixFile() override { ::close(fd_); }

    int64_t SizeAtOpen() override { return sizeAtOpen_; }

    int64_t Size() override {
        struct stat st {};
        if (CurrentPosixCalls().fstat(fd_, &st) != 0) return Fail(errno), -1;
        return static_cast<int64_t>(st.st_size);
    }

    bool ReadAt(int64_t position, void* buffer, size_t count) override {
        auto* out = static_cast<char*>(buffer);
        while (count > 0) {
            const ssize_t got = CurrentPosixCalls().pread(fd_, out, count, static_cast<off_t>(position));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Fail(errno);
            if (got == 0) return Fail(0);  // the file ended early: someone cut it short
            out += got;
            position += got;
            count -= static_cast<size_t>(got);
        }
        return true;
    }

    bool WriteAt(int64_t position, const void* buffer, size_t count) override {
        const auto* in = static_cast<const char*>(buffer);
        while (count > 0) {
            const ssize_t put = CurrentPosixCalls().pwrite(fd_, in, count, static_cast<off_t>(position));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return Fail(errno);
            if (put == 0) return Fail(ENOSPC);
            in += put;
            position += put;
            count -= static_cast<size_t>(put);
        }
        return true;
    }

    bool Sync() override {
        while (CurrentPosixCalls().fsync(fd_) != 0)
            if (errno != EINTR) return Fail(errno);
        return true;
    }

    IoError LastError() const override { return last_; }

private:
    bool Fail(int error) {
        last_ = FailureOf(error);
        return false;
    }
    int fd_;
    int64_t sizeAtOpen_;
    IoError last_ = IoError::None;
};

// O_NONBLOCK so that a FIFO or a device in the file's place cannot make the
// open wait for a writer. It stays set: on a regular file, the only kind let
// through, it changes nothing, and clearing it would cost two calls an open.
// The size comes from the same fstat: a stream asks for it at once.
int OpenRegular(const char* path, int flags, mode_t mode, int64_t& size, struct stat* opened = nullptr) {
    int fd;
    do {
        fd = CurrentPosixCalls().open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (CurrentPosixCalls().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    size = static_cast<int64_t>(st.st_size);
    if (opened) *opened = st;
    return fd;
}

// The one writer's lock: flock(), which belongs to this open of the file and
// so keeps out a second open in this process too, and is not dropped when
// some other descriptor of the file is closed (as fcntl's record locks are).
// Readers take none: they never wait and never keep a writer out.
IoError LockForWriting(int fd) {
    for (;;) {
        if (CurrentPosixCalls().flock(fd, LOCK_EX | LOCK_NB) == 0) return IoError::None;
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EWOULDBLOCK) return IoError::Busy;
        // A file system that keeps no locks (some network shares): writing
        // stays possible there, as it was before there was a lock.
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return IoError::None;
        return FailureOf(error);
    }
}

class PosixFileSystem final : public FileSystem {
public:
    using FileSystem::Open;
    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode, IoError& error) override {
        // Never O_CREAT or O_TRUNC: the working file must already exist and keeps its size.
        for (int tries = 1;; ++tries) {
            int64_t size = 0;
            struct stat opened {};
            const int fd = OpenRegular(path.c_str(), mode == OpenMode::ReadWrite ? O_RDWR : O_RDONLY, 0, size, &opened);
            if (fd < 0) {
                error = FailureOf(errno);
                return nullptr;
            }
            if (mode == OpenMode::ReadWrite) {
                error = LockForWriting(fd);
                if (error != IoError::None) {
                    ::close(fd);
                    return nullptr;
                }
                // The lock holds the file this open found. Another file put
                // under the name meanwhile (a save by replacement, a restore)
                // is the savegame now: writes to the one held would go to a
                // file no name leads to, and be reported written.
                struct stat named {};
                if (::stat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
                    const int why = errno;
                    ::close(fd);
                    if (tries < 5) continue;
                    error = why == ENOENT ? IoError::NotFound : IoError::Busy;
                    return nullptr;
                }
            }
            error = IoError::None;
            return std::make_unique<PosixFile>(fd, size);
        }
    }

    IoError MakeFolder(const std::string& path) override {
        int made;
        while ((made = CurrentPosixCalls().mkdir(path.c_str(), 0777)) != 0 && errno == EINTR) {
        }
        if (made == 0) return IoError::None;
        const int error = errno;
        if (error != EEXIST) return FailureOf(error);
        // A folder, or a link to one, will do; a file or a dangling link will not.
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? IoError::None : IoError::NotAFolder;
    }

    std::unique_ptr<RandomAccessFile> CreateNew(const std::string& path, IoError& error) override {
        int64_t size = 0;
        const int fd = OpenRegular(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666, size);
        if (fd < 0) {
            error = FailureOf(errno);
            return nullptr;
        }
        error = IoError::None;
        return std::make_unique<PosixFile>(fd, size);
    }

    IoError NameNew(const std::string& from, const std::string& to) override {
        // link() never replaces its target and gives the whole file its
        // second name at once; the first is then dropped. A first name that
        // cannot be dropped takes the new one back with it: a .partial that
        // stays beside a backup of the same bytes would be two names for one
        // copy, and the caller would not know which one it made.
        if (CurrentPosixCalls().link(from.c_str(), to.c_str()) == 0) {
            if (Unlink(from) == 0) return IoError::None;
            const int error = errno;
            Unlink(to);
            return FailureOf(error);
        }
        const int linkError = errno;
        if (linkError == EEXIST) return IoError::Exists;
        // File systems without hard links (FAT, some network shares) may
        // still rename without replacing.
        if (CurrentPosixCalls().renameNoReplace(from.c_str(), to.c_str()) == 0) return IoError::None;
        const int renameError = errno;
        if (renameError != EINVAL && renameError != ENOSYS && renameError != EOPNOTSUPP) return FailureOf(renameError);
        // Never a plain rename(): it would replace a backup made meanwhile.
        if (linkError == EPERM || linkError == EOPNOTSUPP || linkError == ENOSYS) return IoError::Unsupported;
        return FailureOf(linkError);
    }

    IoError Replace(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 ? IoError::None : FailureOf(errno);
    }

    IoError SyncFolder(const std::string& path) override {
        int fd;
        do {
            fd = CurrentPosixCalls().open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return FailureOf(errno);
        int result;
        while ((result = CurrentPosixCalls().fsync(fd)) != 0 && errno == EINTR) {
        }
        const int error = errno;
        ::close(fd);
        // EINVAL: a file system that keeps no folder to flush.
        return result == 0 || error == EINVAL ? IoError::None : FailureOf(error);
    }

    bool Remove(const std::string& path) override { return Unlink(path) == 0; }

    IoError ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override {
        entries.clear();
        DIR* folder = ::opendir(path.empty() ? "." : path.c_str());
        if (!folder) return FailureOf(errno);
        errno = 0;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat st {};
            FolderEntry e{name, false, 0};
            // A link is listed as what it is, not as what it points at.
            if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
                e.file = true;
                e.size = static_cast<int64_t>(st.st_size);
            }
            entries.push_back(std::move(e));
            errno = 0;
        }
        const int error = errno;
        ::closedir(folder);
        return error == 0 ? IoError::None : FailureOf(error);
    }

private:
    static int Unlink(const std::string& path) {
        int result;
        while ((result = CurrentPosixCalls().unlink(path.c_str())) != 0 && errno == EINTR) {
        }
        return result;
    }
};

}  // namespace

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

std::shared_ptr<FileSystem> PlatformFileSystem() {
    static const auto files = std::make_shared<PosixFileSystem>();
    return files;
}

std::unique_ptr<RandomAccessFile> OpenPlatformFile(const std::string& path, OpenMode mode) {
    return PlatformFileSystem()->Open(path, mode);
}
