// The system calls the POSIX file uses, replaceable so that tests can make
// them fail, come back short or be interrupted, on the real code.
#pragma once

#ifndef _WIN32

#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

struct PosixCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<int(int fd, struct stat* st)> fstat;
    std::function<ssize_t(int fd, void* buffer, size_t count, off_t position)> pread;
    std::function<ssize_t(int fd, const void* buffer, size_t count, off_t position)> pwrite;
    std::function<int(int fd)> fsync;
    std::function<int(int fd, int operation)> flock;
    std::function<int(const char* path, mode_t mode)> mkdir;
    std::function<int(const char* path)> unlink;
    std::function<int(const char* from, const char* to)> link;
    // rename(), failing with EEXIST rather than replacing what is at `to`;
    // EINVAL or ENOSYS where the system or the file system cannot do that.
    std::function<int(const char* from, const char* to)> renameNoReplace;

    // The real calls.
    static PosixCalls System();
};

// What the platform file system calls; tests put their own in place and
// restore them.
PosixCalls& CurrentPosixCalls();

#endif
