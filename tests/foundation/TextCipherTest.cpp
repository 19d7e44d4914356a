#include "foundation/TextCipher.h"

#include <gtest/gtest.h>

#include <string>

static const char* const kKey = "Brigade_at~Dawn 18";

static std::string Encrypted(const char* key, const std::string& text)
{
    TextCipher cipher;
    cipher.SetKey(key);
    return cipher.Encrypt(text.c_str());
}

static std::string Decrypted(const char* key, std::string text)
{
    TextCipher cipher;
    cipher.SetKey(key);
    cipher.Decrypt(text.data());
    return text;
}

TEST(TextCipherTest, GoldenLineWithTabAndLineFeed)
{
    const std::string plain = "Move 3rd Brigade to (12,7)\tat dawn.\nHold!";
    const std::string enciphered = "0#!m\"8xe\"W2Niys&QMob;;:.</\tbv5$Fy'=\nhAEdc";
    EXPECT_EQ(Encrypted(kKey, plain), enciphered);
    EXPECT_EQ(Decrypted(kKey, enciphered), plain);
}

TEST(TextCipherTest, ShiftsOfSingleKeyCharacters)
{
    const struct {
        const char* key;
        const char* plain;
        const char* enciphered;
    } cases[] = {
        {"A", "abcd", "CbEd"},                     // one key character, then a shift of 0, and again
        {"_", "abc", "bbd"},                       // "_" shifts by 96: one place on
        {"\x01", "~~", " ~"},                      // 126 wraps round to the blank
        {"\x01", "  ", "! "},                      // the blank moves on, the next one stays
        {"\xE9", "a", "-"},                        // a key byte of 128 or more shifts forward by its value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Encrypted(c.key, c.plain), c.enciphered);
        EXPECT_EQ(Decrypted(c.key, c.enciphered), c.plain);
    }
}

TEST(TextCipherTest, NonPrintableBytesPassUnchangedAndUseNoKey)
{
    // Line ends, tabs, DEL and bytes of 128 or more are left alone; the printable
    // characters around them come out as if they were not there.
    const std::string enciphered = Encrypted(kKey, "ca\tf\xE9\x7f\r\n\x80\xFF ok");
    const std::string printableOnly = Encrypted(kKey, "caf ok");
    EXPECT_EQ(enciphered, printableOnly.substr(0, 2) + "\t" + printableOnly.substr(2, 1) +
                              "\xE9\x7f\r\n\x80\xFF" + printableOnly.substr(3));
    EXPECT_EQ(Decrypted(kKey, enciphered), "ca\tf\xE9\x7f\r\n\x80\xFF ok");
}

TEST(TextCipherTest, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    for (const char* key :
         {kKey, "x", "_", "\x7f\xE9\x01 ~", "a much longer key than the text would ever need"}) {
        SCOPED_TRACE(key);
        const std::string enciphered = Encrypted(key, all);
        ASSERT_EQ(enciphered.size(), all.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(TextCipher::IsEnciphered(static_cast<unsigned char>(enciphered[i])),
                      TextCipher::IsEnciphered(static_cast<unsigned char>(all[i])));
        EXPECT_EQ(Decrypted(key, enciphered), all);
    }
}

TEST(TextCipherTest, KeyPositionRunsOnAcrossCalls)
{
    TextCipher writer;
    writer.SetKey(kKey);
    std::string lines = writer.Encrypt("ab");
    lines += writer.Encrypt("cd");
    EXPECT_EQ(lines, Encrypted(kKey, "abcd"));

    // A long header line followed by a short one, read back line by line.
    TextCipher reader;
    reader.SetKey(kKey);
    TextString first(Encrypted(kKey, "Union password and more than eighteen characters").c_str());
    reader.Decrypt(first);
    EXPECT_EQ(first, "Union password and more than eighteen characters");

    // SetKey starts the key again.
    reader.SetKey(kKey);
    std::string again = "0#!m";
    EXPECT_EQ(std::string(reader.Decrypt(again.data())), "Move");
}

TEST(TextCipherTest, StartingOneKeyCharacterOffGarbles)
{
    TextCipher reader;
    reader.SetKey(kKey);
    reader.NextKeyChar();
    std::string text = Encrypted(kKey, "Hold the ridge");
    reader.Decrypt(text.data());
    EXPECT_NE(text, "Hold the ridge");
}

TEST(TextCipherTest, EmptyKeyLeavesTextAlone)
{
    TextCipher cipher;
    const char* plain = "plain header";
    EXPECT_EQ(cipher.Encrypt(plain), plain);
    std::string text = "plain header";
    EXPECT_EQ(cipher.Decrypt(text.data()), text.data());
    EXPECT_EQ(text, "plain header");

    cipher.SetKey(nullptr);
    EXPECT_STREQ(cipher.Encrypt("abc"), "abc");
    EXPECT_STREQ(cipher.Encrypt(nullptr), "");
}

TEST(TextCipherTest, EncryptsItsOwnPreviousResult)
{
    TextCipher cipher;
    cipher.SetKey("A");
    EXPECT_STREQ(cipher.Encrypt(cipher.Encrypt("aa")), "%a");
}
