// zarnok-save's entry point: arguments in, text out, in the platform's ways.
#include "tools/zarnok-save/zarnok_save.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "savegame/core/win32_calls.h"

#include <shellapi.h>
#include <windows.h>

namespace {

// A console shows UTF-16, whatever its code page; a file or a pipe gets the
// UTF-8 bytes, as on Linux. False when the text did not all get out.
bool WriteOut(DWORD which, std::FILE* file, const std::string& text) {
    if (text.empty()) return true;
    const HANDLE h = ::GetStdHandle(which);
    DWORD mode = 0;
    if (h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode)) {
        const std::wstring wide = WidePath(text);
        DWORD put = 0;
        for (size_t at = 0; at < wide.size(); at += put) {
            const auto n = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 8192));
            if (!::WriteConsoleW(h, wide.data() + at, n, &put, nullptr) || put == 0) return false;
        }
        return true;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fflush(file) == 0 && written;
}

}  // namespace

int main() {
    IgnoreFileSizeSignal();
    // The arguments as the system holds them, UTF-16, so that no path is
    // squeezed through the ANSI code page.
    std::vector<std::string> args;
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) args.push_back(Utf8Path(wide[i]));
        ::LocalFree(wide);
    }
    if (args.empty()) args.emplace_back("zarnok-save");
    std::ostringstream out, err;
    RunOutcome outcome;
    const int status = RunZarnokSave(args, std::cin, out, err, *PlatformFileSystem(), &outcome);
    // A full disk or a closed pipe must not pass for output that arrived.
    const bool written = WriteOut(STD_OUTPUT_HANDLE, stdout, out.str());
    const int exit = ExitStatus(status, written, outcome, err);
    WriteOut(STD_ERROR_HANDLE, stderr, err.str());
    return exit;
}

#else

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    const std::vector<std::string> args(argv, argv + argc);
    RunOutcome outcome;
    const int status = RunZarnokSave(args, std::cin, std::cout, std::cerr, *PlatformFileSystem(), &outcome);
    // A full disk or a closed pipe must not pass for output that arrived.
    std::cout.flush();
    return ExitStatus(status, std::cout.good(), outcome, std::cerr);
}

#endif
