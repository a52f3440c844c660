/*
 * Reads one UTF-8 character with full validation, and turns Windows-1252 name bytes into UTF-8 one
 * byte at a time through FromWindows1252.
 */
#include "savegame/core/windows1252.h"

std::optional<Utf8Char> DecodeUtf8(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int more = lead < 0x80              ? 0
                     : (lead & 0xE0) == 0xC0 ? 1
                     : (lead & 0xF0) == 0xE0 ? 2
                     : (lead & 0xF8) == 0xF0 ? 3
                                             : -1;
    // `at` must lie inside `text`. The lead byte needs `more` bytes after it, so a three-byte lead
    // second to last (two bytes left) is refused.
    if (more < 0 || text.size() - at <= static_cast<size_t>(more)) return std::nullopt;
    char32_t c = more == 0 ? lead : more == 1 ? (lead & 0x1Fu) : more == 2 ? (lead & 0x0Fu) : (lead & 0x07u);
    for (int k = 1; k <= more; ++k) {
        const auto b = static_cast<unsigned char>(text[at + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3Fu);
    }
    // Refuses overlong forms: 0xC0 0x80 decodes to 0, below 0x80, the smallest value a two-byte
    // form may hold.
    constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kShortest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return Utf8Char{c, static_cast<size_t>(more) + 1};
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const char32_t u = FromWindows1252(static_cast<uint8_t>(c));
        if (u < 0x80) {
            text += static_cast<char>(u);
        } else if (u < 0x800) {
            text += static_cast<char>(0xC0 | (u >> 6));
            text += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (u >> 12));
            text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return text;
}
