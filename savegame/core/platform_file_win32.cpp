#include "savegame/core/file_stream.h"

#include <windows.h>

namespace {

class Win32File final : public RandomAccessFile {
public:
    explicit Win32File(HANDLE h) : h_(h) {}
    ~Win32File() override { ::CloseHandle(h_); }

    int64_t Size() override {
        LARGE_INTEGER size;
        if (!::GetFileSizeEx(h_, &size)) return -1;
        return size.QuadPart;
    }

    bool ReadAt(int64_t position, void* buffer, size_t count) override {
        auto* out = static_cast<char*>(buffer);
        while (count > 0) {
            const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
            OVERLAPPED at = Overlapped(position);
            DWORD got = 0;
            if (!::ReadFile(h_, out, chunk, &got, &at) || got == 0) return false;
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
            OVERLAPPED at = Overlapped(position);
            DWORD put = 0;
            if (!::WriteFile(h_, in, chunk, &put, &at) || put == 0) return false;
            in += put;
            position += put;
            count -= put;
        }
        return true;
    }

    bool Sync() override { return ::FlushFileBuffers(h_) != 0; }

private:
    static OVERLAPPED Overlapped(int64_t position) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<uint64_t>(position) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
        return at;
    }
    HANDLE h_;
};

}  // namespace

std::unique_ptr<RandomAccessFile> OpenPlatformFile(const std::string& path, OpenMode mode) {
    // OPEN_EXISTING: never create; no truncation either. Others may read the
    // file meanwhile, nobody else may write it.
    const DWORD access = mode == OpenMode::ReadWrite ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
    HANDLE h = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return nullptr;
    }
    return std::make_unique<Win32File>(h);
}
