/*
 * Converts between 32-bit numbers and text: unsigned decimal out, and in, a parser for signed
 * decimal or prefixed hexadecimal that returns the caller's fallback for any malformed or
 * out-of-range text.
 */
#include "ui/convert.h"

#include <cstdint>

std::string UnsignedDecimal(uint32_t value) { return std::to_string(value); }

namespace {

// Gives one hexadecimal digit's value in either case, or -1 so the caller rejects the whole text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

uint32_t NumberWithDefault(const std::string& text, uint32_t fallback) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return fallback;

    size_t hexStart = std::string::npos;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') hexStart = i + 1;
    else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) hexStart = i + 2;

    if (hexStart != std::string::npos) {
        if (hexStart == text.size()) return fallback;
        uint64_t value = 0;
        for (size_t k = hexStart; k < text.size(); ++k) {
            const int d = HexDigit(text[k]);
            if (d < 0) return fallback;
            value = value * 16 + static_cast<uint64_t>(d);
            // Checked after each digit, so overflow stops the loop at once, while leading zeros
            // pass: "$000000001" gives 1.
            if (value > UINT32_MAX) return fallback;
        }
        return static_cast<uint32_t>(value);
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return fallback;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return fallback;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Allows 2147483648 so "-2147483648" parses; "2147483648" then fails the INT32_MAX check.
        if (magnitude > INT64_C(2147483648)) return fallback;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return fallback;
    // Negative values wrap modulo 2^32: "-1" gives 4294967295.
    return static_cast<uint32_t>(value);
}
