// The network save: the local side and the battle, XORed with the modem key; a
// wrong key, a damaged or an oversized file changes nothing.

#include "ProtocolSupport.h"

#include "multiplayer/NetworkSave.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a fresh demo engine. Save writes it with ModemWrite, side 1 unless given, and
// fails the test if the write fails.
class NetworkSave : public DemoTest
{
  protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        engine = NewDemo();
    }
    std::string Save(const std::string& key, int side = 1)
    {
        std::ostringstream out;
        EXPECT_TRUE(ModemWrite(out, *engine, side, key));
        return out.str();
    }
    std::unique_ptr<Control> engine;
};

TEST_F(NetworkSave, PlainWithoutAKeyAndReadBackOnlyWithItsKey)
{
    const std::string battle = ::Written(*engine);
    // With an empty key, the output is the side digit, a newline and the battle text, unchanged.
    EXPECT_EQ(Save(""), "1\n" + battle);

    const std::string enciphered = Save("Shiloh");
    EXPECT_NE(enciphered, "1\n" + battle);
    // The cipher keeps every byte in place, so only the two bytes of "1\n" are added to the
    // battle's length.
    ASSERT_EQ(enciphered.size(), battle.size() + 2);

    Control reader;
    int side = -1;
    std::string why;
    std::istringstream wrong(enciphered);
    // A key one letter short, and no key at all, both refuse the file and leave side at -1.
    EXPECT_FALSE(ModemRead(wrong, reader, "Shilo", side, why));
    EXPECT_FALSE(why.empty());
    std::istringstream none(enciphered);
    EXPECT_FALSE(ModemRead(none, reader, "", side, why));
    EXPECT_EQ(side, -1);

    std::istringstream right(enciphered);
    ASSERT_TRUE(ModemRead(right, reader, "Shiloh", side, why)) << why;
    EXPECT_EQ(side, 1);
    EXPECT_EQ(::Written(reader), battle);
}

TEST_F(NetworkSave, ABadFileLeavesTheBattleAsItWas)
{
    const std::string battle = ::Written(*engine);
    const std::string plain = Save("");
    // Each case must be refused with a reason and leave the engine's battle text as it was. The
    // cases are a side of 2, a missing side line, unreadable battle text, a control byte, a zero
    // byte inside the text, and "0\n" followed by kMaxNetworkSave spaces.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"side 2", std::string("2").append(plain, 1)},
        {"no side", plain.substr(2)},
        {"no battle", "0\nthis is no battle"},
        {"a control byte", std::string("0\n\x01").append(plain, 2)},
        {"a zero byte inside", std::string("0\n", 2).append(1, '\0').append(plain, 2)},
        {"over 64 MiB", std::string("0\n").append(kMaxNetworkSave, ' ')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        int side = -1;
        std::string why;
        std::istringstream in(bytes);
        EXPECT_FALSE(ModemRead(in, *engine, "", side, why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(::Written(*engine), battle);
    }
}

TEST(ModemCipher, XorWithTheKeyAndThePrintableCheck)
{
    std::string bytes = "ab\n";
    ModemEncrypt(bytes, "");
    EXPECT_EQ(bytes, "ab\n");
    ModemEncrypt(bytes, "\x03\x01");
    // The key repeats byte by byte. 'a' (0x61) XOR 3 gives 'b' (0x62), 'b' (0x62) XOR 1 gives 'c'
    // (0x63), and '\n' (0x0A) wraps back to the key's 3 to give 0x09.
    EXPECT_EQ(bytes, std::string("b") + "c" + "\x09");
    EXPECT_TRUE(ModemDecrypt(bytes, "\x03\x01"));
    EXPECT_EQ(bytes, "ab\n");
    // Decrypting with an empty key accepts a trailing zero byte but refuses one inside the text.
    std::string last_zero("ab", 3);
    EXPECT_TRUE(ModemDecrypt(last_zero, ""));
    std::string inner_zero("a\0b", 3);
    EXPECT_FALSE(ModemDecrypt(inner_zero, ""));
}
} // namespace
