// Windows-1252, the code page of the savegame's names, losslessly both ways:
// the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) stand for U+0081 ... U+009D themselves, so no byte is lost. And the
// one reading of UTF-8 text that the window, the core and the command line
// share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t FromWindows1252(uint8_t b) { return b >= 0x80 && b < 0xA0 ? Windows1252High[b - 0x80] : b; }

// The byte of `c`, or -1 where the code page has none.
constexpr int ToWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (size_t i = 0; i < Windows1252High.size(); ++i)
        if (Windows1252High[i] == c) return static_cast<int>(0x80 + i);
    return -1;
}

// One character of UTF-8 text.
struct Utf8Char {
    char32_t code = 0;
    size_t length = 0;  // its bytes
};
// The character that starts at byte `at` of `text`; none where no character
// of UTF-8 starts there (a stray byte, a sequence cut short, a longer form
// than the shortest, a surrogate, anything past U+10FFFF).
std::optional<Utf8Char> DecodeUtf8(std::string_view text, size_t at);

// A name's bytes as Windows-1252 text, in UTF-8: every byte string maps to a
// text of its own.
std::string Windows1252ToUtf8(std::string_view bytes);
