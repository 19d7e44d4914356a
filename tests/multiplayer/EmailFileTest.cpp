// The play-by-e-mail file: its layout, the running cipher, the seed, and the
// files it refuses.

#include "multiplayer/EmailFile.h"

#include "foundation/TextCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace
{

// The two sides' passwords, written into every enciphered file and expected back on reading.
const std::string kPasswords[2] = {"north", "south"};

// The default battle line gives replay flag 1, side 1 and bids 2 and -1, the values the read test
// checks field by field.
std::string Written(bool enciphered, const EmailBattleLine& line = {1, 1, 2, -1})
{
    std::ostringstream out;
    EXPECT_TRUE(WriteEmailFile(out, enciphered, kPasswords, line, "4 battle\nline two\n", "s0\nbattle|\np|\n"));
    return out.str();
}

TEST(EmailFile, APlainFileStoresEveryLineAsWritten)
{
    // A plain file is the header marker, the battle line's numbers, the battle text, the Middle
    // marker, the turn log and the Trailer marker, each line unchanged.
    EXPECT_EQ(Written(false), "----- PEM Header -----\n"
                              "1 1 2 -1\n"
                              "4 battle\n"
                              "line two\n"
                              "----- PEM Middle -----\n"
                              "s0\n"
                              "battle|\n"
                              "p|\n"
                              "----- PEM Trailer -----\n");
}

// The marker gains an X, and two more lines stand before the Middle marker than in the plain file.
TEST(EmailFile, TheBytesOfASmallEncipheredFile)
{
    // The running key passes from the passwords through the battle line and
    // the battle into the turn log; markers take no key.
    EXPECT_EQ(Written(true), "----- PEMX Header -----\n"
                             "eq&~$\n"
                             "*t&yr\n"
                             "QvA3B3/6\n"
                             "4vdt~0#j\n"
                             "|nx&v%+ \n"
                             "----- PEM Middle -----\n"
                             "'2\n"
                             "gakv o8\n"
                             "'\"\n"
                             "----- PEM Trailer -----\n");
}

TEST(EmailFile, ReadsBackWhatItWroteWithMailTextAndCarriageReturns)
{
    // Each encoding must read back the same from the bare file, from one behind mail headers and a
    // blank line, and from a copy with every LF turned into CRLF.
    for (bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered);
        std::string file = Written(enciphered);
        std::string crlf;
        for (char c : file)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        for (const std::string& text : {file, "From: a friend\nHello!\n\n" + file, crlf}) {
            std::istringstream in(text);
            EmailFileData data;
            std::string why;
            ASSERT_TRUE(ParseEmailFile(in, data, why)) << why;
            EXPECT_EQ(data.enciphered, enciphered);
            // A plain file carries no passwords, so both read back empty.
            EXPECT_EQ(data.passwords[0], enciphered ? "north" : "");
            EXPECT_EQ(data.passwords[1], enciphered ? "south" : "");
            EXPECT_EQ(data.line.replay_flag, 1);
            EXPECT_EQ(data.line.side, 1);
            EXPECT_EQ(data.line.bid_a, 2);
            EXPECT_EQ(data.line.bid_b, -1);
            EXPECT_EQ(data.battle, "4 battle\nline two\n");
            EXPECT_EQ(data.replay, "s0\nbattle|\np|\n");
        }
    }
    // the same seed from the CRLF copy
    std::string file = Written(true);
    std::string crlf;
    for (char c : file)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EmailFileData plain, carriage;
    std::string why;
    std::istringstream a(file), b(crlf);
    ASSERT_TRUE(ParseEmailFile(a, plain, why));
    ASSERT_TRUE(ParseEmailFile(b, carriage, why));
    EXPECT_EQ(plain.seed, carriage.seed);
}

TEST(EmailFile, ALineDecipheredOutOfOrderIsGarbled)
{
    std::istringstream in(Written(true));
    std::string line;
    for (int i = 0; i < 5; ++i)
        std::getline(in, line); // the second battle line
    TextCipher cipher;
    cipher.SetKey(kEmailKeyText);
    // A cipher keyed only with kEmailKeyText lacks the running key built from the earlier lines,
    // so this line must not come out as plain text.
    cipher.Decrypt(line.data());
    EXPECT_NE(line, "line two");
}

TEST(EmailFile, TheSeedTakesBytesAsSigned)
{
    // 'A' (65) + 200 as -56 + 255 as -1 + 128 as -128 = -120
    EXPECT_EQ(EmailSeed({std::string("A\xc8"), std::string("\xff\x80")}), static_cast<uint32_t>(-120));
    // Bytes below 128 simply add up: 97 + 98 + 99 = 294.
    EXPECT_EQ(EmailSeed({"abc"}), 97u + 98u + 99u);
    // With no strings nothing is added, so the seed is 0.
    EXPECT_EQ(EmailSeed({}), 0u);
}

TEST(EmailFile, DamagedFilesAreRefused)
{
    const std::string good = Written(false);
    // Each case changes the first place where `from` occurs in the good plain file.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"no header", replace("----- PEM Header -----\n", "")},
        {"side 7", replace("1 1 2 -1", "1 7 2 -1")},
        {"replay flag 2", replace("1 1 2 -1", "2 1 2 -1")},
        {"no battle line", replace("1 1 2 -1", "one")},
        {"no Middle marker", replace("----- PEM Middle -----\n", "")},
        {"no Trailer marker", replace("----- PEM Trailer -----\n", "")},
        {"over-long line", replace("line two", std::string(kMaxEmailLine + 1, 'x'))},
        {"cut file", good.substr(0, good.size() / 2)},
        {"empty", ""},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        std::istringstream in(text);
        EmailFileData data;
        std::string why;
        EXPECT_FALSE(ParseEmailFile(in, data, why));
        // Every refusal must also give a reason.
        EXPECT_FALSE(why.empty());
    }
    // Reading stops on a changed header marker's own line; without any, at the last line.
    int stop = 0;
    EmailFileData refused;
    std::string reason;
    std::istringstream changed("From: a player\n" + replace("PEM Header", "PEM Headex"));
    EXPECT_FALSE(ParseEmailFile(changed, refused, reason, &stop));
    EXPECT_EQ(stop, 2);
    const std::string headless = replace("----- PEM Header -----\n", "");
    std::istringstream missing(headless);
    EXPECT_FALSE(ParseEmailFile(missing, refused, reason, &stop));
    // With no header at all, reading runs to the end and stops at the last line, whose number
    // equals the count of newlines.
    EXPECT_EQ(stop, std::count(headless.begin(), headless.end(), '\n'));
    // the longest line allowed still reads
    std::istringstream longest(replace("line two", std::string(kMaxEmailLine, 'x')));
    EmailFileData data;
    std::string why;
    EXPECT_TRUE(ParseEmailFile(longest, data, why)) << why;
}

TEST(EmailFile, BidsAndTheAgreedLevelOutsideTheLevelsReadAsNone)
{
    struct Case {
        std::string line;
        int a, b, agreed;
        bool ended;
    };
    // Of the values tried, bids and agreed levels 0, 2, 3 and 4 are kept, while -2, 5, 9 and a
    // non-number read as -1. Missing fields read as -1. A sixth field ends the battle only when it
    // is 1.
    for (const Case& c : {Case{"0 0 9 4", -1, 4, -1, false}, Case{"0 0 -2 0", -1, 0, -1, false},
                          Case{"0 0", -1, -1, -1, false}, Case{"0 1 3", 3, -1, -1, false},
                          Case{"1 0 -1 -1 3", -1, -1, 3, false}, Case{"0 1 2 -1 0", 2, -1, 0, false},
                          Case{"1 0 -1 -1 5", -1, -1, -1, false}, Case{"1 0 -1 -1 x", -1, -1, -1, false},
                          Case{"1 0 -1 -1 3 1", -1, -1, 3, true}, Case{"0 1 -1 -1 -1 1", -1, -1, -1, true},
                          Case{"1 0 -1 -1 3 2", -1, -1, 3, false}, Case{"1 0 -1 -1 3 x", -1, -1, 3, false}}) {
        SCOPED_TRACE(c.line);
        // The smallest readable file: header, battle line, one battle line, an empty turn log and
        // the Trailer.
        std::istringstream in("----- PEM Header -----\n" + c.line +
                              "\nbattle\n----- PEM Middle -----\n----- PEM Trailer -----\n");
        EmailFileData data;
        std::string why;
        ASSERT_TRUE(ParseEmailFile(in, data, why)) << why;
        EXPECT_EQ(data.line.bid_a, c.a);
        EXPECT_EQ(data.line.bid_b, c.b);
        EXPECT_EQ(data.line.agreed, c.agreed);
        EXPECT_EQ(data.line.ended, c.ended);
    }
}

// The agreed level is a fifth number on the battle line and the end of the battle a
// sixth, each written only when there is one: a file of a battle without an
// agreement that has not ended is written as before.
TEST(EmailFile, TheAgreedLevelAndTheEndAreWrittenOnlyWhenThereAreAny)
{
    // A plain file needs no passwords, so empty ones are passed.
    const std::string passwords[2];
    struct Case {
        int agreed;
        bool ended;
        std::string written;
    };
    for (const Case& c : {Case{-1, false, "1 0 2 -1\n"}, Case{3, false, "1 0 -1 -1 3\n"},
                          Case{3, true, "1 0 -1 -1 3 1\n"}, Case{-1, true, "1 0 -1 -1 -1 1\n"}}) {
        // Bid 2 is given only when there is neither an agreement nor an end, so that case writes
        // the four-number line "1 0 2 -1" unchanged.
        EmailBattleLine line{1, 0, c.agreed == -1 && !c.ended ? 2 : -1, -1, c.agreed, c.ended};
        std::ostringstream out;
        ASSERT_TRUE(WriteEmailFile(out, false, passwords, line, "battle\n", ""));
        // rfind at position 0 tests for a prefix: the battle line must directly follow the header.
        EXPECT_EQ(out.str().rfind("----- PEM Header -----\n" + c.written, 0), 0u) << out.str();
        std::istringstream in(out.str());
        EmailFileData data;
        std::string why;
        // Reading the written file back must give the same agreed level and end flag.
        ASSERT_TRUE(ParseEmailFile(in, data, why)) << why;
        EXPECT_EQ(data.line.agreed, c.agreed);
        EXPECT_EQ(data.line.ended, c.ended);
    }
}

} // namespace
