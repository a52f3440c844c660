// The one reading of UTF-8 text and the code page's two directions, which
// the window's controls, the core and the command line all go through.
#include "savegame/core/sha256.h"
#include "savegame/core/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, ACharacterIsReadOnlyInItsShortestValidForm) {
    const struct {
        std::string text;
        char32_t code;
    } characters[] = {
        {"A", U'A'}, {std::string(1, '\0'), 0}, {"\xC3\xA9", 0xE9}, {"\xE2\x82\xAC", 0x20AC},
        {"\xF0\x9F\x98\x80", 0x1F600}, {"\xF4\x8F\xBF\xBF", 0x10FFFF},
    };
    for (const auto& c : characters) {
        const std::optional<Utf8Char> got = DecodeUtf8(c.text, 0);
        ASSERT_TRUE(got.has_value()) << static_cast<unsigned>(c.code);
        EXPECT_EQ(got->code, c.code);
        EXPECT_EQ(got->length, c.text.size());
    }
    // A stray continuation byte, a byte never in UTF-8, a lead without its
    // continuation, a sequence cut short, overlong forms, a surrogate, past
    // U+10FFFF.
    const char* const none[] = {"\x80", "\xFF", "\xC3(", "\xE2\x82", "\xC0\x80", "\xE0\x80\xAF",
                                "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    for (const char* text : none) EXPECT_FALSE(DecodeUtf8(text, 0).has_value()) << text;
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

namespace {

std::string Sha(const std::string& text) {
    return HexOf(Sha256Of(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
}

// The standard's own examples, and the lengths around a block's end where
// the padding takes a block more.
TEST(Sha256Digest, TheStandardVectors) {
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sha(c.text), c.digest) << c.text.size() << " bytes";
}

// Fed in two pieces cut anywhere, it is the digest of the whole.
TEST(Sha256Digest, ChunksCutAnywhereGiveTheDigestOfTheWhole) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += static_cast<char>(i * 7 + 3);
    const std::string whole = Sha(text);
    Sha256 sha;
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        sha.Update(text.data(), cut);
        sha.Update(text.data() + cut, text.size() - cut);
        EXPECT_EQ(HexOf(sha.Finish()), whole) << cut;
    }
}

}  // namespace
