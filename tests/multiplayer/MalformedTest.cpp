// Damaged or hostile messages change nothing: from the network they are dropped
// with one log line, in a replay they end the replay.

#include "ProtocolSupport.h"

namespace
{

class Malformed : public TwoEngines
{
  protected:
    std::vector<std::pair<const char*, std::string>> Cases()
    {
        HexCoor hex;
        for (int c = 0; c < b->Width() && hex.IsNone(); ++c)
            for (int r = 0; r < b->Height() && hex.IsNone(); ++r)
                if (!b->Stack(c, r).IsEmpty())
                    hex = HexCoor(c, r);
        const std::string at = std::to_string(hex.column) + " " + std::to_string(hex.row);
        std::ostringstream state;
        b->WriteHex(state, hex.column, hex.row);
        const std::string path = b->Ob().ItemPath(b->Stack(hex.column, hex.row).Head()->data.item).Text();
        const std::string off = std::to_string(b->Width()) + " 0";
        // The demo's supply train, which may leave the map from its hex on the edge.
        const std::string train = b->Ob().ItemPath(b->Stack(9, 0).Head()->data.item).Text();
        // A hex on the map that does not hold the unit.
        const std::string off_unit = std::to_string(hex.column) + " " + std::to_string(hex.row + 1);
        return {
            {"cut hex state", "g" + at + " 3"},
            {"hex off the grids", "g" + off + " " + state.str()},
            {"negative hex", "h-1 -1 " + state.str()},
            {"bad direction", "f" + path + " 3 1 " + at + " 1 " + at},
            {"unknown path", "f9.9.9.9 1 1 " + at + " 1 " + at},
            {"organisation path", "f1 1 1 " + at + " 1 " + at},
            {"cut fire", "f" + path + " 1 1 " + at},
            {"arrival past its list", "i999 " + at},
            {"release past its list", "w999"},
            {"reinforcement past its list", "r999"},
            {"weather past its list", "C999"},
            {"objective off the grids", "b" + off + " -3"},
            {"x with a bad second hex", "x" + at + " " + state.str() + " " + off + " " + state.str()},
            {"x with a cut second state", "x" + at + " " + state.str() + " " + at + " 2"},
            {"s with a broken battle", "s0\nthis is no battle"},
            {"s with a battle number that is no number", "s0 12x\n" + Written(*b)},
            {"s with the battle number 0", "s0 0\n" + Written(*b)},
            {"cut ammunition", "v1"},
            {"phase end with a bad flag", "p2"},
            {"phase end of turn 0", "p0 0 0 0"},
            {"phase end of a third side", "p0 1 2 0"},
            {"phase end of a fifth phase", "p0 1 0 4"},
            {"phase end without its phase", "p0 1 0"},
            {"phase end with more after its phase", "p0 1 0 0 0"},
            {"cut fallen list", "l2"},
            {"removal off the grids", "X" + off + " 1 " + path},
            {"removal of no unit", "X" + at + " 0"},
            {"removal of more units than a selection holds", "X" + at + " 129 " + path},
            {"removal cut before its last path", "X" + at + " 2 " + path},
            {"removal with more after its paths", "X" + at + " 1 " + path + " " + path},
            {"removal naming a unit twice", "X" + at + " 2 " + path + " " + path},
            {"removal naming a unit twice in two spellings", "X9 0 2 " + train + " 0" + train},
            {"removal naming an organisation", "X" + at + " 1 1"},
            {"removal of a unit from another hex", "X" + off_unit + " 1 " + path},
            {"removal the rules refuse", "X" + at + " 1 " + path},
            {"over-long message", "g" + std::string(kMaxMessageBytes + 1, '1')},
        };
    }
};

TEST_F(Malformed, ANetworkMessageIsDroppedWithOneLogLine)
{
    uint32_t peer = 5;
    // The session's own kinds come only from the network.
    std::vector<std::pair<const char*, std::string>> cases = Cases();
    cases.insert(cases.end(), {{"auto fire levels of a third side", "F2 1 1"},
                               {"auto fire level past Max", "F0 3 1"},
                               {"negative auto fire level", "F0 1 -1"},
                               {"auto fire without the guns' level", "F0 1"},
                               {"auto fire with a word for a level", "F0 Max 1"},
                               {"auto fire with more after its levels", "F0 1 1 1"},
                               {"a copy of the battle without its number",
                                "s" + std::to_string(b->SideToMove()) + "\n" + Written(*b)}});
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const std::string before = Written(*b);
        const int lines = LogLines(_engine_log_path);
        // each from a peer of its own, to a reader of its own: one peer, and all
        // together, get only a few lines
        MessageReader reader(b_state, *b, b_window);
        const MessageOutcome outcome = reader.ProcessMessage(MessageSource::Peer(peer++), text);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(Written(*b), before);
        EXPECT_EQ(LogLines(_engine_log_path), lines + 1);
        EXPECT_TRUE(RecordedBoxes().empty());
    }
}

// The record that stops the replay is logged with its number, its line in the
// file, the reason and its text (escaped, cut when long); the player's box says
// only that the file could not be read.
TEST_F(Malformed, ABadRecordEndsTheReplay)
{
    for (const auto& [name, text] : Cases()) {
        SCOPED_TRACE(name);
        RecordedBoxes().clear();
        const std::string before = Written(*b);
        // Two records first, the first of two lines.
        std::string file = "B0 0 a report\nof two lines|\nm one line|\n";
        file += text;
        file += "|\nC0|\n";
        ReplayStepper replay(b_state, *b_reader);
        replay.Start(std::make_unique<std::istringstream>(file), "Saves/bad.btr");
        EXPECT_TRUE(b_state.replaying);
        EXPECT_FALSE(replay.Next().error);
        EXPECT_FALSE(replay.Next().error);
        std::ofstream(_error_log_path, std::ios::trunc).flush();
        const ReplayStepper::Step step = replay.Next();
        EXPECT_TRUE(step.error);
        EXPECT_EQ(Written(*b), before);
        ASSERT_EQ(RecordedBoxes().size(), 1u);
        EXPECT_NE(RecordedBoxes()[0].find("Error reading from replay file"), std::string::npos);
        const std::string log = LogText(_error_log_path);
        EXPECT_EQ(LogLines(_error_log_path), 2);
        const std::string told = "replay of Saves/bad.btr stopped at record 3 (line 4): " + step.reason +
                                 ": " + EscapeControlBytes(text.substr(0, 40), false);
        EXPECT_NE(log.find(told), std::string::npos) << log.substr(log.size() > 400 ? log.size() - 400 : 0);
        EXPECT_LT(log.size(), 1000u) << "the record is cut";
        EXPECT_FALSE(step.reason.empty());
        EXPECT_FALSE(b_state.replaying);
        EXPECT_TRUE(replay.Next().ended);
    }
}

TEST_F(Malformed, AnSFromAFileMayNotChangeTheLocalSide)
{
    b_state.mode = kModeEmail;
    b_state.local_side = 0; // the battle line's; A's s record would make it 1
    a_sender->SendAll();
    std::string why;
    EXPECT_FALSE(FeedLog(MessageSource::File(), &why));
    EXPECT_EQ(b_state.local_side, 0);
}

TEST(ReplayRecords, RecordsAndTheirEnds)
{
    std::istringstream in("g1 2|rest ignored\np|\nlast|");
    std::string text;
    EXPECT_EQ(ReadRecord(in, text), RecordRead::Record);
    EXPECT_EQ(text, "g1 2");
    EXPECT_EQ(ReadRecord(in, text), RecordRead::Record);
    EXPECT_EQ(text, "p");
    // the last record lacks its line feed: it is lost
    EXPECT_EQ(ReadRecord(in, text), RecordRead::End);
}

} // namespace
