/*
 * Converts UTF-8 text into the 8-bit code page that names are shown in, and upper-cases such text.
 * On Windows it goes through the system code page; elsewhere it uses Windows-1252.
 */
#include "savegame/core/chardata.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include "savegame/core/file_system.h"
#include "savegame/core/windows1252.h"


std::string DisplayText(const std::string& utf8) {
#ifdef _WIN32
    if (utf8.empty()) return utf8;
    // Each conversion runs twice: a call with a null buffer asks for the length, and the second
    // call converts; characters the code page lacks become '?'.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    const int m = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, "?", nullptr);
    std::string ansi(static_cast<size_t>(m), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), n, ansi.data(), m, "?", nullptr);
    return ansi;
#else
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const std::optional<Utf8Char> c = DecodeUtf8(utf8, i);
        // A byte that starts no character is a name's own 8-bit byte: kept.
        if (!c) {
            out.push_back(utf8[i++]);
            continue;
        }
        i += c->length;
        const int mapped = ToWindows1252(c->code);
        // Code points that Windows-1252 lacks become '?', as they do on Windows.
        out.push_back(mapped < 0 ? '?' : static_cast<char>(mapped));
    }
    return out;
#endif
}

std::string AnsiUpperCase(std::string text) {
#ifdef _WIN32
    // The system's own mapping, which follows its code page.
    if (!text.empty()) ::CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
#else
    // Windows-1252, the code page the game's savegames are written in.
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        unsigned char u = b;
        // Example: 0x61 becomes 0x41 and 0xE9 becomes 0xC9, while 0xF7 and bytes outside these
        // ranges stay as they are.
        if (b >= 'a' && b <= 'z') u = static_cast<unsigned char>(b - 0x20);
        else if (b >= 0xE0 && b <= 0xFE && b != 0xF7) u = static_cast<unsigned char>(b - 0x20);
        else if (b == 0x9A || b == 0x9C || b == 0x9E) u = static_cast<unsigned char>(b - 0x10);
        else if (b == 0xFF) u = 0x9F;
        c = static_cast<char>(u);
    }
#endif
    return text;
}
