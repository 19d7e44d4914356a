// The vector decoders of hexadecimal digits against the plain one: the same bytes
// and the same verdict for every input, whichever lane a bad byte falls in.

#include "model/HexDigits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

using Decoder = bool (*)(const char* text, std::size_t count, uint8_t* out);

struct FastPath {
    const char* name;
    Decoder decode;
    bool available;
};

#if defined(__SSE2__)
bool Sse2(const char* text, std::size_t count, uint8_t* out)
{
    // Whole blocks of 16 bytes only; the test gives nothing else.
    for (std::size_t i = 0; i < count; i += 16)
        if (!DecodeHex16(text + 2 * i, out + i))
            return false;
    return true;
}
#endif

#if defined(KDX_HEX_AVX2)
bool Avx2(const char* text, std::size_t count, uint8_t* out)
{
    for (std::size_t i = 0; i < count; i += 32)
        if (!DecodeHex32(text + 2 * i, out + i))
            return false;
    return true;
}
#endif

// Each fast path with the block it works in (bytes); DecodeHexInto takes any count.
std::vector<std::pair<FastPath, std::size_t>> FastPaths()
{
    std::vector<std::pair<FastPath, std::size_t>> paths = {{{"DecodeHexInto", DecodeHexInto, true}, 1}};
#if defined(__SSE2__)
    paths.push_back({{"DecodeHex16", Sse2, true}, 16});
#endif
#if defined(KDX_HEX_AVX2)
    paths.push_back({{"DecodeHex32", Avx2, HasAvx2()}, 32});
#endif
    return paths;
}

// Decodes `text` with `decode` and the plain form; they must agree on the verdict,
// and on every byte when the digits are good.
void ExpectSameAsPlain(const FastPath& path, const std::string& text, const std::string& what)
{
    const std::size_t count = text.size() / 2;
    std::vector<uint8_t> fast(count + 1, 0xEE), plain(count + 1, 0xEE);
    const bool fastGood = path.decode(text.data(), count, fast.data());
    const bool plainGood = DecodeHexPlain(text.data(), count, plain.data());
    ASSERT_EQ(fastGood, plainGood) << path.name << ": " << what;
    if (plainGood) {
        EXPECT_EQ(fast, plain) << path.name << ": " << what;
    }
    EXPECT_EQ(fast[count], 0xEE) << path.name << " wrote past its end: " << what;
}

} // namespace

TEST(HexDigits, PlainFormDecodesBothCasesAndRefusesEveryOtherByte)
{
    uint8_t out[3] = {};
    ASSERT_TRUE(DecodeHexPlain("0aFf9B", 3, out));
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0x9B);
    for (int c = 0; c < 256; ++c) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        const char text[2] = {'0', static_cast<char>(c)};
        EXPECT_EQ(DecodeHexPlain(text, 1, out), digit) << "byte " << c;
    }
}

TEST(HexDigits, FastPathsAgreeWithThePlainFormForEachBadByteInEachLane)
{
    // The neighbours of the digit ranges, where a range test is off by one, and
    // bytes with the top bit set, where a signed comparison goes wrong.
    const std::vector<char> bad = {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\n', 'x',
                                   static_cast<char>(0x80), static_cast<char>(0xB0), static_cast<char>(0xC6),
                                   static_cast<char>(0xE1), static_cast<char>(0xFF)};
    const std::string good = "0123456789abcdefABCDEF";
    for (const auto& [path, block] : FastPaths()) {
        if (!path.available)
            continue;
        const std::size_t count = std::max<std::size_t>(block, 32) * 2; // two blocks of bytes
        std::string text(2 * count, '0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = good[i % good.size()];
        ExpectSameAsPlain(path, text, "all digits");
        for (std::size_t at = 0; at < text.size(); ++at) {
            for (char c : bad) {
                std::string broken = text;
                broken[at] = c;
                ExpectSameAsPlain(path, broken, "byte " + std::to_string(static_cast<unsigned char>(c)) +
                                                    " at " + std::to_string(at));
            }
        }
    }
}

TEST(HexDigits, FastPathsAgreeWithThePlainFormOnRandomInput)
{
    std::mt19937 random(54);
    const std::string digits = "0123456789abcdefABCDEF";
    for (const auto& [path, block] : FastPaths()) {
        if (!path.available)
            continue;
        for (int round = 0; round < 3000; ++round) {
            const std::size_t count = block * (1 + random() % 6) + (block == 1 ? random() % 40 : 0);
            std::string text(2 * count, '0');
            for (char& c : text)
                c = digits[random() % digits.size()];
            // Most inputs are good; a third carry one random byte, which may be a digit.
            if (round % 3 == 0)
                text[random() % text.size()] = static_cast<char>(random() % 256);
            ExpectSameAsPlain(path, text, "round " + std::to_string(round));
        }
    }
}

TEST(HexDigits, EncodeThenDecodeGivesTheBytesBack)
{
    std::vector<uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    std::string text;
    EncodeHex(bytes.data(), bytes.size(), text);
    EXPECT_EQ(text.substr(0, 6), "0b3055");
    ByteBuffer back = {0x42};
    ASSERT_TRUE(DecodeHex(text, back));
    ASSERT_EQ(back.size(), bytes.size() + 1);
    EXPECT_EQ(back[0], 0x42);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin() + 1));
    // An odd count of digits, or a bad one, adds nothing.
    EXPECT_FALSE(DecodeHex("abc", back));
    EXPECT_FALSE(DecodeHex("zz", back));
    EXPECT_EQ(back.size(), bytes.size() + 1);
}
