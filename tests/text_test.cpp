// The one reading of UTF-8 text and the code page's two directions, which
// the window's controls, the core and the command line all go through.
#include "savegame/core/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, ACharacterIsReadOnlyInItsShortestValidForm) {
    const struct {
        const char* what;
        std::string text;
        char32_t code;   // 0 with length 0: no character starts there
        size_t length;
    } cases[] = {
        {"ASCII", "A", U'A', 1},
        {"NUL", std::string(1, '\0'), 0, 1},
        {"two bytes", "\xC3\xA9", 0xE9, 2},
        {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
        {"the last one", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"a stray continuation byte", "\x80", 0, 0},
        {"a byte never in UTF-8", "\xFF", 0, 0},
        {"a lead without its continuation", "\xC3(", 0, 0},
        {"cut short", "\xE2\x82", 0, 0},
        {"an overlong NUL", "\xC0\x80", 0, 0},
        {"an overlong three-byte form", "\xE0\x80\xAF", 0, 0},
        {"a surrogate", "\xED\xA0\x80", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Utf8Char> got = DecodeUtf8(c.text, 0);
        if (c.length == 0) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->code, c.code);
        EXPECT_EQ(got->length, c.length);
    }
    // Read from the middle of a text, and not past its end.
    const std::string text = "x\xC3\xA9y";
    EXPECT_EQ(DecodeUtf8(text, 1)->code, 0xE9u);
    EXPECT_FALSE(DecodeUtf8(std::string_view(text).substr(0, 2), 1).has_value());
}

// Every byte, shown as its text and read back, is the byte again.
TEST(Windows1252, EveryByteComesBackThroughItsText) {
    for (int b = 0; b < 256; ++b) {
        const std::string text = Windows1252ToUtf8(std::string(1, static_cast<char>(b)));
        const std::optional<Utf8Char> c = DecodeUtf8(text, 0);
        ASSERT_TRUE(c.has_value()) << b;
        EXPECT_EQ(c->length, text.size()) << b;
        EXPECT_EQ(ToWindows1252(c->code), b) << b;
    }
    EXPECT_EQ(ToWindows1252(0x4E2D), -1);
    EXPECT_EQ(ToWindows1252(0x20AC), 0x80);
}

}  // namespace
