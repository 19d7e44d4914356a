// Chat lines as outside input: the flags, the length cap, the name from the
// player lists, UTF-8 and the characters that would change how a line shows.

#include "multiplayer/ChatLine.h"
#include "multiplayer/SessionMessage.h"

#include <gtest/gtest.h>

namespace
{

TEST(ChatLine, MessageFormAndFlags)
{
    const ChatMessage sent{true, false, "(Host): hello"};
    const std::string text = ChatMessageText(sent);
    EXPECT_EQ(text, "c10(Host): hello");

    std::string why;
    const auto read = ParseChat(std::string_view(text).substr(1), why);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->is_private);
    EXPECT_FALSE(read->same_side_as_host);
    EXPECT_EQ(read->line, "(Host): hello");

    // A numbered line: "#", the number and a blank after the flags. What is not
    // such a number belongs to the line.
    EXPECT_EQ(ChatMessageText({false, true, "Host: hi", 4294967295u}), "c01#4294967295 Host: hi");
    struct Numbered {
        const char* payload;
        uint32_t number;
        const char* line;
    };
    for (const Numbered& one :
         {Numbered{"01#12 Host: hi", 12, "Host: hi"}, Numbered{"0 1 #1 #2 x", 1, "#2 x"},
          Numbered{"01#0 Host", 0, "#0 Host"}, Numbered{"01#4294967296 x", 0, "#4294967296 x"},
          Numbered{"01#12345678901 x", 0, "#12345678901 x"}, Numbered{"01#12x", 0, "#12x"},
          Numbered{"01#12", 0, "#12"}, Numbered{"01# x", 0, "# x"}}) {
        SCOPED_TRACE(one.payload);
        const auto numbered = ParseChat(one.payload, why);
        ASSERT_TRUE(numbered);
        EXPECT_EQ(numbered->number, one.number);
        EXPECT_EQ(numbered->line, one.line);
    }

    // A writer that puts a blank between the fields is read the same.
    const auto blanks = ParseChat("0 1 Host: hi", why);
    ASSERT_TRUE(blanks);
    EXPECT_FALSE(blanks->is_private);
    EXPECT_TRUE(blanks->same_side_as_host);
    EXPECT_EQ(blanks->line, "Host: hi");

    struct Bad {
        const char* payload;
        const char* reason;
    };
    for (const Bad& bad : {Bad{"", "bad private flag"}, Bad{"1", "bad same-side flag"},
                           Bad{"21Host: x", "bad private flag"}, Bad{"1xHost: x", "bad same-side flag"},
                           Bad{"  Host: x", "bad private flag"}}) {
        SCOPED_TRACE(bad.payload);
        why.clear();
        EXPECT_FALSE(ParseChat(bad.payload, why));
        EXPECT_EQ(why, bad.reason);
    }
}

TEST(ChatLine, TheLongestLineIsTakenOneByteMoreIsDropped)
{
    const std::string name(kChatNameBytes, 'n');
    const std::string longest = ComposeChatLine(name, std::string(5000, 'x'), true);
    EXPECT_EQ(longest.size(), kChatLineBytes);
    std::string why;
    EXPECT_TRUE(ParseChat("10" + longest, why));
    EXPECT_FALSE(ParseChat("10" + longest + "x", why));
    EXPECT_EQ(why, "line too long");
    EXPECT_FALSE(ParseChat("00" + std::string(5000, 'x'), why));
}

TEST(ChatLine, TheTextIsCutAtACharacterBoundary)
{
    // 1022 bytes, then a three-byte character that would end past the cap.
    const std::string text = std::string(1022, 'a') + "\xE2\x82\xAC" + "tail";
    const std::string line = ComposeChatLine("Al", text, false);
    EXPECT_EQ(line, "Al: " + std::string(1022, 'a'));
    EXPECT_EQ(CutUtf8("\xC3\xA9\xC3\xA9", 3), "\xC3\xA9");
    EXPECT_EQ(CutUtf8("ab", 5), "ab");
    EXPECT_EQ(ComposeChatLine("Al", "hi", true), "(Al): hi");
}

TEST(ChatLine, ShownUnderTheListNameWithControlsEscaped)
{
    struct Case {
        const char* name;
        bool is_private;
        std::string line;
        std::string shown;
    };
    const Case cases[] = {
        {"Host", false, "Host: hello", "Host: hello"},
        {"Host", true, "(Host): psst", "(Host): psst"},
        // a forged name: the whole line is the text, under the sender's own name
        {"Eve", false, "Host: attack now", "Eve: Host: attack now"},
        {"Eve", false, "(Host): attack now", "Eve: (Host): attack now"},
        // the sender's prefix in the other form is taken too
        {"Eve", true, "Eve: hi", "(Eve): hi"},
        {"Eve", false, "EveX: hi", "Eve: EveX: hi"},
        // control and format characters
        {"Eve", false, "Eve: ring\x07", "Eve: ring\\u{7}"},
        {"Eve", false, "Eve: a\r\nHost: surrender", "Eve: a\\u{d}\\u{a}Host: surrender"},
        {"Eve", false, "Eve: \xE2\x80\xAEgnirts", "Eve: \\u{202e}gnirts"},
        {"Eve", false, "Eve: zero\xE2\x80\x8Bwidth\xEF\xBB\xBF", "Eve: zero\\u{200b}width\\u{feff}"},
        {"Eve", false, "Eve: del\x7F c1\xC2\x85 ls\xE2\x80\xA8", "Eve: del\\u{7f} c1\\u{85} ls\\u{2028}"},
        // invalid UTF-8: a lone continuation, a cut sequence, an overlong form and
        // an encoded surrogate each show as replacement characters
        {"Eve", false, "Eve: \x80x\xE2\x82 \xC0\xAF \xED\xA0\x80",
         "Eve: \xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD "
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // letters beyond ASCII stay as they are
        {"Zo\xC3\xAB", false, "Zo\xC3\xAB: caf\xC3\xA9 \xF0\x9F\x8E\xBA", "Zo\xC3\xAB: caf\xC3\xA9 \xF0\x9F\x8E\xBA"},
        // a name holding a control character is escaped as well
        {"A\x1B[31m", false, "x", "A\\u{1b}[31m: x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ShownChatLine(c.name, c.is_private, c.line), c.shown);
    }
}

TEST(ChatLine, ShownTextIsCappedInCharacters)
{
    std::string text;
    for (int i = 0; i < 1100; ++i)
        text += "\xC3\xA9";
    const std::string shown = ShownChatLine("A", false, "A: " + text);
    EXPECT_EQ(Utf8Chars(shown), 3 + kChatTextChars);
}

TEST(ChatLine, PrivateLinesShowOnlyForTheOwnSide)
{
    const ChatMessage open{false, true, "x"};
    const ChatMessage own_side{true, true, "x"};
    EXPECT_TRUE(ShowsChat(open, false));
    EXPECT_TRUE(ShowsChat(own_side, true));
    EXPECT_FALSE(ShowsChat(own_side, false));
}

TEST(ChatLine, HistoryKeepsTheLast1023Characters)
{
    ChatHistory history;
    history.Append("first");
    history.Append("second");
    EXPECT_EQ(history.Text(), "first\r\nsecond");

    // Filled to exactly 1023 characters the history is whole; one more drops the
    // oldest character, even in the middle of a line.
    ChatHistory full;
    full.Append(std::string(1023, 'a'));
    EXPECT_EQ(full.Text().size(), 1023u);
    full.Append("bc");
    EXPECT_EQ(full.Text(), std::string(1019, 'a') + "\r\nbc");

    // Characters, not bytes, are counted, and none is cut in half.
    ChatHistory wide;
    std::string line;
    for (int i = 0; i < 600; ++i)
        line += "\xC3\xA9";
    wide.Append(line);
    wide.Append(line);
    EXPECT_EQ(Utf8Chars(wide.Text()), 1023u);
    EXPECT_EQ(static_cast<unsigned char>(wide.Text()[0]), 0xC3);
    EXPECT_EQ(wide.Text().size(), 2 * 1021u + 2u);
}

} // namespace

// A line that reached nobody is told under the sender's name, as it was shown when
// sent; a message that is no chat line is told without it.
TEST(ChatLine, AnUndeliveredLineIsToldAsItWasShown)
{
    EXPECT_EQ(UndeliveredChatLine("Host", "c01Host: anyone?"),
              "Not delivered, no other player was there to take it: Host: anyone?");
    EXPECT_EQ(UndeliveredChatLine("Host", "c11(Host): just us\x07"),
              "Not delivered, no other player was there to take it: (Host): just us\\u{7}");
    EXPECT_EQ(UndeliveredChatLine("Host", "x"), "Not delivered, no other player was there to take it");
    EXPECT_EQ(UndeliveredChatLine("Host", "c01#9 Host: numbered"),
              "Not delivered, no other player was there to take it: Host: numbered");
    // A line that others had, or that was for one player alone, names whom it missed.
    EXPECT_EQ(UndeliveredChatLine("Alpha", "c01Alpha: back?", {"Bravo"}),
              "Not delivered to 'Bravo', who was not there to take it: Alpha: back?");
    EXPECT_EQ(UndeliveredChatLine("Alpha", "c11(Alpha): us", {"Bra\nvo", "Echo", "Fox"}),
              "Not delivered to 'Bra\\u{a}vo', 'Echo' and 'Fox', who were not there to take it: (Alpha): us");
}

// The players of a game that split from another are told who hosts the other game
// and who plays in it, names shown as plain text.
TEST(ChatLine, ASplitNamesTheOtherHostAndItsPlayers)
{
    const std::string head =
        "The network game has split in two: when the host left, the players could not all "
        "reach the same new host. ";
    const std::string tail =
        ". They have left this game; you play on in it with the players the Multi-Player "
        "Dialog lists.";
    EXPECT_EQ(SessionSplitText("Bravo", {"Echo"}),
              head + "'Bravo' hosts the other game, and 'Echo' plays on with him there" + tail);
    EXPECT_EQ(
        SessionSplitText("Bravo", {"Echo", "Fox\ntrot", "Golf"}),
        head + "'Bravo' hosts the other game, and 'Echo', 'Fox\\u{a}trot' and 'Golf' play on with him there" +
            tail);
    EXPECT_EQ(SessionSplitText("Bravo", {}), head + "'Bravo' hosts the other game, alone" + tail);
}
