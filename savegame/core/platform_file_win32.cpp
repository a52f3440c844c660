#include "savegame/core/file_system.h"
#include "savegame/core/win32_calls.h"

#include <string>

Win32Calls Win32Calls::System() {
    Win32Calls c;
    c.createFile = [](const wchar_t* path, DWORD access, DWORD share, DWORD disposition) {
        return ::CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    c.getFileSizeEx = [](HANDLE h, LARGE_INTEGER* size) { return ::GetFileSizeEx(h, size); };
    c.readFile = [](HANDLE h, void* b, DWORD n, DWORD* got, OVERLAPPED* at) { return ::ReadFile(h, b, n, got, at); };
    c.writeFile = [](HANDLE h, const void* b, DWORD n, DWORD* put, OVERLAPPED* at) {
        return ::WriteFile(h, b, n, put, at);
    };
    c.flushFileBuffers = [](HANDLE h) { return ::FlushFileBuffers(h); };
    c.createDirectory = [](const wchar_t* path) { return ::CreateDirectoryW(path, nullptr); };
    c.deleteFile = [](const wchar_t* path) { return ::DeleteFileW(path); };
    c.moveFile = [](const wchar_t* from, const wchar_t* to, DWORD flags) { return ::MoveFileExW(from, to, flags); };
    return c;
}

Win32Calls& CurrentWin32Calls() {
    static Win32Calls calls = Win32Calls::System();
    return calls;
}

std::wstring WidePath(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8Path(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

namespace {

IoError ErrorOf(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS: return IoError::None;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return IoError::NoSpace;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return IoError::NoPermission;
        case ERROR_FILE_NOT_FOUND: return IoError::NotFound;
        // In a folder just made or found: `backups` is not one after all.
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY: return IoError::NotAFolder;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return IoError::Exists;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW: return IoError::NameTooLong;
        case ERROR_NOT_SUPPORTED: return IoError::Unsupported;
        default: return IoError::Other;
    }
}

// What a call that failed ran into: never None, even if no error was set.
IoError FailureOf(DWORD error) {
    const IoError e = ErrorOf(error);
    return e == IoError::None ? IoError::Other : e;
}

OVERLAPPED At(int64_t position) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(position) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
    return at;
}

class Win32File final : public RandomAccessFile {
public:
    explicit Win32File(HANDLE h) : h_(h) {}
    ~Win32File() override { ::CloseHandle(h_); }

    int64_t Size() override {
        LARGE_INTEGER size;
        if (!CurrentWin32Calls().getFileSizeEx(h_, &size)) return Fail(::GetLastError()), -1;
        return size.QuadPart;
    }

    bool ReadAt(int64_t position, void* buffer, size_t count) override {
        auto* out = static_cast<char*>(buffer);
        while (count > 0) {
            const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
            OVERLAPPED at = At(position);
            DWORD got = 0;
            if (!CurrentWin32Calls().readFile(h_, out, chunk, &got, &at)) return Fail(::GetLastError());
            if (got == 0) return Fail(ERROR_HANDLE_EOF);  // the file ended early
            out += got;
            position += got;
            count -= got;
        }
        return true;
    }

    bool WriteAt(int64_t position, const void* buffer, size_t count) override {
        const auto* in = static_cast<const char*>(buffer);
        while (count > 0) {
            const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
            OVERLAPPED at = At(position);
            DWORD put = 0;
            if (!CurrentWin32Calls().writeFile(h_, in, chunk, &put, &at)) return Fail(::GetLastError());
            if (put == 0) return Fail(ERROR_DISK_FULL);
            in += put;
            position += put;
            count -= put;
        }
        return true;
    }

    bool Sync() override { return CurrentWin32Calls().flushFileBuffers(h_) != 0 || Fail(::GetLastError()); }

    IoError LastError() const override { return last_; }

private:
    bool Fail(DWORD error) {
        last_ = FailureOf(error);
        return false;
    }
    HANDLE h_;
    IoError last_ = IoError::None;
};

// Only a file on a disk: a pipe, console or device in the file's place is
// refused before anything is read from it.
HANDLE OpenDiskFile(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE h = CurrentWin32Calls().createFile(WidePath(path).c_str(), access, share, disposition);
    if (h == INVALID_HANDLE_VALUE) return h;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

// Windows (and Wine) report a name longer than a folder entry may be, or a
// path past MAX_PATH, as a path or file not found, or as an invalid name: a
// name being made is told apart by its length.
IoError CreationError(const std::wstring& path, DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) {
        const size_t slash = path.find_last_of(L"\\/");
        const size_t entry = slash == std::wstring::npos ? path.size() : path.size() - slash - 1;
        const DWORD full = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);  // counting the NUL
        if (entry > 255 || full > MAX_PATH) return IoError::NameTooLong;
    }
    return FailureOf(error);
}

class Win32FileSystem final : public FileSystem {
public:
    using FileSystem::Open;
    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode, IoError& error) override {
        // OPEN_EXISTING: never create; no truncation either. The share mode
        // is the one writer's lock: a writer lets others read but not write,
        // so a second writer's open fails with a sharing violation; a reader
        // lets everyone in, so it never makes a writer fail, nor fails
        // beside one. (A byte-range lock would fail the game's own reads.)
        const bool write = mode == OpenMode::ReadWrite;
        const DWORD access = write ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
        const DWORD share = write ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        HANDLE h = OpenDiskFile(path, access, share, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD why = ::GetLastError();
            error = write && why == ERROR_SHARING_VIOLATION ? IoError::Busy : FailureOf(why);
            return nullptr;
        }
        error = IoError::None;
        return std::make_unique<Win32File>(h);
    }

    IoError MakeFolder(const std::string& path) override {
        if (CurrentWin32Calls().createDirectory(WidePath(path).c_str())) return IoError::None;
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS) return CreationError(WidePath(path), error);
        const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return IoError::None;
        return IoError::NotAFolder;
    }

    std::unique_ptr<RandomAccessFile> CreateNew(const std::string& path, IoError& error) override {
        HANDLE h = OpenDiskFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
        if (h == INVALID_HANDLE_VALUE) {
            error = CreationError(WidePath(path), ::GetLastError());
            return nullptr;
        }
        error = IoError::None;
        return std::make_unique<Win32File>(h);
    }

    IoError NameNew(const std::string& from, const std::string& to) override {
        // Without MOVEFILE_REPLACE_EXISTING the move never replaces a file;
        // written through, it is on the disk when the call returns, which is
        // all the flush of a folder would add.
        if (CurrentWin32Calls().moveFile(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH))
            return IoError::None;
        return CreationError(WidePath(to), ::GetLastError());
    }

    IoError Replace(const std::string& from, const std::string& to) override {
        if (CurrentWin32Calls().moveFile(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
            return IoError::None;
        return CreationError(WidePath(to), ::GetLastError());
    }

    IoError SyncFolder(const std::string&) override { return IoError::None; }

    bool Remove(const std::string& path) override { return CurrentWin32Calls().deleteFile(WidePath(path).c_str()) != 0; }

    IoError ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override {
        entries.clear();
        const std::wstring pattern = WidePath(path.empty() ? std::string(".") : path) + L"\\*";
        WIN32_FIND_DATAW found;
        HANDLE h = ::FindFirstFileW(pattern.c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) {
            // No entry at all (a drive's root has no "."), or no such folder.
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND) return IoError::None;
            return error == ERROR_PATH_NOT_FOUND ? IoError::NotFound : FailureOf(error);
        }
        do {
            const std::string name = Utf8Path(found.cFileName);
            if (name == "." || name == "..") continue;
            // A link (a reparse point) is listed as what it is, not as what it points at.
            const bool file = !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
            const int64_t size = file ? static_cast<int64_t>((uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow) : 0;
            entries.push_back({name, file, size});
        } while (::FindNextFileW(h, &found));
        const DWORD error = ::GetLastError();
        ::FindClose(h);
        return error == ERROR_NO_MORE_FILES ? IoError::None : FailureOf(error);
    }
};

}  // namespace

void IgnoreFileSizeSignal() {}  // Windows has no such signal: the write just fails

std::shared_ptr<FileSystem> PlatformFileSystem() {
    static const auto files = std::make_shared<Win32FileSystem>();
    return files;
}

std::unique_ptr<RandomAccessFile> OpenPlatformFile(const std::string& path, OpenMode mode) {
    return PlatformFileSystem()->Open(path, mode);
}
