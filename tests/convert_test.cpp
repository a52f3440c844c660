/*
 * Checks the two text conversions behind the editor's number fields. UnsignedDecimal prints a
 * 32-bit value as plain decimal digits. NumberWithDefault accepts decimal, with optional leading
 * spaces and a sign, or hex after $, x, X or 0x, and returns the given fallback for anything else.
 */
#include "ui/convert.h"

#include <gtest/gtest.h>

namespace {

TEST(UnsignedDecimal, PlainDigits) {
    EXPECT_EQ(UnsignedDecimal(0), "0");
    EXPECT_EQ(UnsignedDecimal(1234567), "1234567");
    EXPECT_EQ(UnsignedDecimal(0xFFFFFFFFu), "4294967295");
}

TEST(NumberWithDefault, AcceptsTheClassicFormsAndNothingElse) {
    // No row parses to 777, so a row that expects keep proves the fallback was returned rather
    // than some parsed number.
    constexpr uint32_t keep = 777;
    const struct {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"42", 42},
        {"   42", 42},          // leading spaces
        {"+42", 42},
        {"-1", 4294967295u},    // two's complement
        {"-2147483648", 0x80000000u},
        {"2147483647", 2147483647u},
        {"2147483648", keep},   // above the signed range
        {"4294967295", keep},
        {"007", 7},
        {"$1F", 31},
        {"$f", 15},
        {"x1f", 31},
        {"X1F", 31},
        {"0x1F", 31},
        {"0XfF", 255},
        {"$FFFFFFFF", 0xFFFFFFFFu},
        {"$100000000", keep},   // more than 32 bits
        {"$000000001", 1},
        {"0x", keep},
        {"$", keep},
        {"+", keep},
        {"-", keep},
        {"", keep},
        {"   ", keep},
        {"42 ", keep},          // nothing may follow
        {"12abc", keep},
        {"abc", keep},
        {"-$1F", keep},         // no sign before hex
        {"+0x1", keep},
        {"1e3", keep},
        {"\t42", keep},
    };
    // Quoting the text in the message makes leading spaces, a tab or empty input visible in a
    // failure.
    for (const auto& c : cases) EXPECT_EQ(NumberWithDefault(c.text, keep), c.expected) << '"' << c.text << '"';
}

}  // namespace
