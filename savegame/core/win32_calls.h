// The Windows calls the Win32 file uses, replaceable so that tests can make
// them fail or come back short, on the real code.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <functional>
#include <string>

struct Win32Calls {
    std::function<HANDLE(const wchar_t* path, DWORD access, DWORD share, DWORD disposition)> createFile;
    std::function<BOOL(HANDLE h, LARGE_INTEGER* size)> getFileSizeEx;
    std::function<BOOL(HANDLE h, void* buffer, DWORD count, DWORD* got, OVERLAPPED* at)> readFile;
    std::function<BOOL(HANDLE h, const void* buffer, DWORD count, DWORD* put, OVERLAPPED* at)> writeFile;
    std::function<BOOL(HANDLE h)> flushFileBuffers;
    std::function<BOOL(const wchar_t* path)> createDirectory;
    std::function<BOOL(const wchar_t* path)> deleteFile;
    std::function<BOOL(const wchar_t* from, const wchar_t* to, DWORD flags)> moveFile;

    static Win32Calls System();
};

Win32Calls& CurrentWin32Calls();

// UTF-8, as the editor holds paths, to the system's UTF-16 and back.
std::wstring WidePath(const std::string& utf8);
std::string Utf8Path(const std::wstring& wide);

#endif
