// The command rights of received messages: a player of the side to move may move,
// fire with, give commands to and melee with only the units it commands.

#include "ProtocolSupport.h"

#include "model/Counter.h"
#include "model/Item.h"
#include "multiplayer/NetSession.h"
#include "multiplayer/Players.h"

namespace
{

// Machine B watches: the host (1) is the Commander of the side to move and holds
// it whole, player 2 of that side holds the organisation of `own`, player 3 is the
// other side's Commander. A makes the changes the messages carry.
class RightsOnReceipt : public TwoEngines
{
  protected:
    static constexpr uint32_t kHost = 1, kSecond = 2, kRebel = 3;

    void SetUp() override
    {
        TwoEngines::SetUp();
        mover = b->SideToMove();
        b_state.mode = kModeCaller;
        b_state.session_open = true;
        b_state.local_player = kRebel;
        b_state.host_player = kHost;
        FindUnits();
        players.AddPlayer("Host", mover, kHost, &b->Ob());
        players.AddPlayer("Second", mover, kSecond, &b->Ob()).organisations.Add(own_org);
        players.AddPlayer("Rebel", OtherSide(mover), kRebel, &b->Ob());
        b_reader->SetPlayers(&players);
    }

    // Two hexes each holding one counter of the side to move, under organisations
    // neither of which holds the other, each with a free neighbour.
    void FindUnits()
    {
        for (int c = 0; c < a->Width(); ++c)
            for (int r = 0; r < a->Height(); ++r) {
                const List<Counter>& stack = a->Stack(c, r);
                if (stack.Length() != 1 || a->TopUnitSide(c, r) != mover || Free(HexCoor(c, r)).IsNone())
                    continue;
                Item* organisation = stack.Head()->data.CommandOrganization();
                if (own.IsNone()) {
                    own = HexCoor(c, r);
                    own_org = b->Ob().FindItem(a->Ob().ItemPath(organisation).Text());
                } else if (other.IsNone() && !own_org->Contains(b->Ob().FindItem(a->Ob().ItemPath(organisation).Text())) &&
                           Free(HexCoor(c, r)) != Free(own) && HexDistance(c, r, own.column, own.row) > 2) {
                    other = HexCoor(c, r);
                }
            }
        ASSERT_FALSE(own.IsNone());
        ASSERT_FALSE(other.IsNone());
    }

    HexCoor Free(HexCoor hex) const
    {
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            HexCoor n;
            if (a->Adjacent(d, hex.column, hex.row, n) && a->Stack(n.column, n.row).IsEmpty())
                return n;
        }
        return {};
    }

    // A moves the hex's counters to its free neighbour (kept in `to`) and sends the move.
    std::string Move(HexCoor from, HexCoor* moved_to = nullptr)
    {
        const HexCoor to = Free(from);
        if (moved_to)
            *moved_to = to;
        a->Stack(to.column, to.row) = a->Stack(from.column, from.row);
        a->Stack(from.column, from.row).Clear();
        a_sender->ModemMove(from, to);
        return ActionMessage();
    }

    std::string TurnAbout(HexCoor hex)
    {
        a->Stack(hex.column, hex.row).Head()->data.AboutFace();
        a_sender->ModemUnitCommand(hex);
        return ActionMessage();
    }

    // The action's own message, the first the hook wrote (the spotting of the
    // hexes may follow it).
    std::string ActionMessage()
    {
        const std::vector<std::string> records = Records(transport.log.str());
        transport.log.str("");
        return records.empty() ? std::string() : records.front();
    }

    std::string FireFrom(HexCoor hex)
    {
        const Counter& firer = b->Stack(hex.column, hex.row).Head()->data;
        return std::string("f") + b->Ob().ItemPath(firer.item).Text() + " 1 1 " + std::to_string(hex.column) + " " +
               std::to_string(hex.row) + " 1 " + std::to_string(hex.column) + " " + std::to_string(hex.row);
    }

    static std::string At(char kind, HexCoor hex)
    {
        return std::string(1, kind).append(std::to_string(hex.column)).append(" ").append(std::to_string(hex.row));
    }

    bool Taken(uint32_t sender, const std::string& text, std::string* why = nullptr)
    {
        const MessageOutcome outcome = b_reader->ProcessMessage(MessageSource::Peer(sender), text);
        if (why)
            *why = outcome.reason;
        return outcome.ok;
    }

    int mover = 0;
    HexCoor own, other;
    Item* own_org = nullptr;
    PlayerLists players;
};

TEST_F(RightsOnReceipt, APlayerMovesAndCommandsOnlyItsOwnUnits)
{
    HexCoor other_to, own_to;
    const std::string rogue_move = Move(other, &other_to);
    const std::string rogue_turn = TurnAbout(other_to);
    const std::string before = Written(*b);
    std::string why;
    EXPECT_FALSE(Taken(kSecond, rogue_move, &why));
    EXPECT_EQ(why, "changes a unit the sender does not command");
    EXPECT_FALSE(Taken(kSecond, rogue_turn, &why));
    EXPECT_EQ(Written(*b), before) << "a refused message changes nothing";

    // The same move from the host, whose side holds the unit, and player 2's own.
    EXPECT_TRUE(Taken(kHost, rogue_move));
    EXPECT_TRUE(Taken(kHost, rogue_turn));
    EXPECT_TRUE(Taken(kSecond, Move(own, &own_to), &why)) << why;
    EXPECT_TRUE(Taken(kSecond, TurnAbout(own_to), &why)) << why;
    for (HexCoor hex : {other, other_to, own, own_to})
        EXPECT_EQ(HexState(*a, hex, false), HexState(*b, hex, false));
}

// A chat line its sender sends again to the next host after a host change may have
// come here from the last: a numbered line is shown once, refused the second time
// (so a host does not relay it again); lines without a number, and another sender's
// line of the same number, are shown each time.
TEST_F(RightsOnReceipt, AChatLineSentAgainAfterAHostChangeIsShownOnce)
{
    struct Line {
        uint32_t sender;
        const char* text;
        bool shown;
    };
    for (const Line& line :
         {Line{kSecond, "c01#7 Second: hi", true}, Line{kSecond, "c01#7 Second: hi", false},
          Line{kSecond, "c01#8 Second: again", true}, Line{kRebel, "c00#7 Rebel: hi", true},
          Line{kSecond, "c01Second: plain", true}, Line{kSecond, "c01Second: plain", true}}) {
        SCOPED_TRACE(line.text);
        const size_t before = b_window.chats.size();
        const MessageOutcome outcome = b_reader->ProcessMessage(MessageSource::Peer(line.sender), line.text);
        EXPECT_EQ(outcome.ok, line.shown) << outcome.reason;
        EXPECT_EQ(b_window.chats.size(), before + (line.shown ? 1 : 0));
    }
    EXPECT_EQ(b_window.chats.front(), "Second: hi");
}

TEST_F(RightsOnReceipt, FireAndMeleeNeedTheSendersUnits)
{
    EXPECT_FALSE(Taken(kSecond, FireFrom(other)));
    EXPECT_TRUE(Taken(kSecond, FireFrom(own)));
    // Reaction fire of the side not to move is worked out on the mover's machine.
    for (int c = 0; c < b->Width(); ++c)
        for (int r = 0; r < b->Height(); ++r)
            if (b->TopUnitSide(c, r) == OtherSide(mover)) {
                EXPECT_TRUE(Taken(kSecond, FireFrom(HexCoor(c, r))));
                c = b->Width();
                break;
            }
    EXPECT_TRUE(Taken(kSecond, At('a', Free(own))));
    EXPECT_FALSE(Taken(kSecond, At('a', Free(other))));
    EXPECT_TRUE(Taken(kHost, At('a', Free(other))));
}

TEST_F(RightsOnReceipt, PhaseWorkComesFromTheCommanderOrTheHost)
{
    const std::string weather = std::string("C").append(std::to_string(b->Weather()));
    EXPECT_FALSE(Taken(kSecond, weather));
    EXPECT_TRUE(Taken(kHost, weather));
    // A hex sent whole: from another player only the marks its reaction fire
    // clears around its move.
    Counter& counter = b->Stack(other.column, other.row).Head()->data;
    counter.SetFlags(kReactionFired);
    const std::string marked = At('h', other) + " " + HexState(*b, other, true);
    counter.ClearFlags(kReactionFired);
    const std::string cleared = At('h', other) + " " + HexState(*b, other, true);
    counter.AboutFace();
    const std::string turned = At('h', other) + " " + HexState(*b, other, true);
    counter.AboutFace();
    counter.SetFlags(kReactionFired);
    EXPECT_FALSE(Taken(kSecond, turned));
    EXPECT_FALSE(Taken(kSecond, marked.substr(0, marked.size() - 1) + "9")) << "a hex-wide field";
    EXPECT_TRUE(Taken(kSecond, cleared));
    EXPECT_FALSE(b->Stack(other.column, other.row).Head()->data.HasFlags(kReactionFired));
    EXPECT_TRUE(Taken(kHost, turned));
    EXPECT_FALSE(Taken(kSecond, "w1"));
    EXPECT_FALSE(Taken(kSecond, "r1"));
    EXPECT_FALSE(Taken(kSecond, "n0 report"));
    // Other battle messages stay under the role table.
    EXPECT_TRUE(Taken(kSecond, At('g', own) + " " + HexState(*b, own, false)));
}

// Remove From Map (X): every unit removed is the sender's, and only in the
// Movement Phase; a refused removal changes nothing, an allowed one is recorded.
TEST_F(RightsOnReceipt, OnlyThePlayerWhoCommandsAUnitRemovesIt)
{
    ASSERT_EQ(b->CurrentPhase(), 0);
    // Both units brought to the map's top edge, where they may leave it.
    const auto to_edge = [&](HexCoor from) {
        for (int c = 0; c < b->Width(); ++c)
            if (b->Stack(c, 0).IsEmpty()) {
                b->Stack(c, 0) = b->Stack(from.column, from.row);
                b->Stack(from.column, from.row).Clear();
                b->Stack(c, 0).Head()->data.ClearFlags(kFixed);
                return HexCoor(c, 0);
            }
        return HexCoor();
    };
    const HexCoor own_exit = to_edge(own);
    const HexCoor other_exit = to_edge(other);
    ASSERT_FALSE(other_exit.IsNone());
    const auto removal = [&](HexCoor hex) {
        const Item* unit = b->Stack(hex.column, hex.row).Head()->data.item;
        return session_text::Removal(hex.column, hex.row, {b->Ob().ItemPath(unit).Text()});
    };
    const std::string before = Written(*b);
    struct Case {
        uint32_t sender;
        HexCoor hex;
        int phase;
        const char* refusal;
    };
    for (const Case& c : {Case{kSecond, other_exit, 0, "removes a unit the sender does not command"},
                          Case{kRebel, own_exit, 0, "not a player of the side to move"},
                          Case{kSecond, own_exit, 1, "a removal outside the Movement Phase"}}) {
        SCOPED_TRACE(c.refusal);
        b->SetPhase(c.phase);
        std::string why;
        EXPECT_FALSE(Taken(c.sender, removal(c.hex), &why));
        EXPECT_EQ(why, c.refusal);
        b->SetPhase(0);
        EXPECT_EQ(Written(*b), before);
    }
    std::string why;
    EXPECT_TRUE(Taken(kSecond, removal(own_exit), &why)) << why;
    EXPECT_TRUE(b->Stack(own_exit.column, own_exit.row).IsEmpty());
    EXPECT_EQ(b->Exited().Length(), 1);
}

// A join (e) is a player's first word: one already in the lists that sends it
// again, naming either side, is refused and stays where it is.
TEST_F(RightsOnReceipt, AJoinComesOnlyFromAPlayerNotYetInTheGame)
{
    struct Join {
        uint32_t sender;
        int side;
        bool taken;
    };
    for (const Join& join : {Join{kSecond, OtherSide(mover), false}, Join{kRebel, OtherSide(mover), false},
                             Join{kRebel, mover, false}, Join{9, mover, true}}) {
        SCOPED_TRACE(join.sender);
        std::string why;
        std::ostringstream text;
        text << 'e' << join.sender << ' ' << join.side << " Name";
        EXPECT_EQ(Taken(join.sender, text.str(), &why), join.taken) << why;
        EXPECT_EQ(why, join.taken ? "" : "the sender is already a player of the game");
    }
    EXPECT_EQ(players.Find(kSecond).side, mover);
    EXPECT_EQ(players.Find(kRebel).side, OtherSide(mover));
}

TEST_F(RightsOnReceipt, UnderAComputerModeTheCommanderActsForTheWholeSide)
{
    const std::string move = Move(own);
    EXPECT_FALSE(Taken(kSecond + 10, move)) << "a stranger";
    // The host's Commander does not hold player 2's unit as long as the side is played by hand...
    players.At(mover, 0)->organisations.Clear();
    EXPECT_FALSE(Taken(kHost, move));
    // ... but acts for the whole side under the computer.
    b->SetAIMode(mover, 1);
    EXPECT_TRUE(Taken(kHost, move));
}

// The host's computer plays the side to move once the host says so (E), whatever
// the lists and the battle on this machine say: B (a caller on the host's side)
// takes the host's moves and phase end for it, and no one else's, not even those
// of a player who has joined the side, until the host hands the side to its
// players at a message of its own; from then on the player's acts are taken and
// the host's no more.
TEST_F(RightsOnReceipt, TheHostsComputerPlaysASideWhileTheHostSaysSo)
{
    players.Clear();
    players.AddPlayer("Host", OtherSide(mover), kHost, &b->Ob());
    players.AddPlayer("Second", OtherSide(mover), kSecond, &b->Ob());
    players.AddPlayer("Rebel", OtherSide(mover), kRebel, &b->Ob());
    const std::string move = Move(other);
    const std::string phase_end = session_text::PhaseEnd(false, b->Turn(), mover, b->CurrentPhase());
    std::string why;
    EXPECT_FALSE(Taken(kHost, move, &why)) << "the side is played by hand";
    EXPECT_EQ(why, "not a player of the side to move");
    b->SetAIMode(mover, 2);
    EXPECT_FALSE(Taken(kHost, move)) << "the host has not said that its computer plays the side";

    b_state.hands[mover] = SideHand::kHostComputer;
    EXPECT_FALSE(Taken(kSecond, move)) << "a player who is not the host";
    EXPECT_FALSE(Taken(kSecond, phase_end));
    // a player joined the side: until the host hands it over, the computer plays on
    constexpr uint32_t kYank = kSecond + 10;
    players.AddPlayer("Yank", mover, kYank, &b->Ob());
    const std::string before = Written(*b);
    EXPECT_FALSE(Taken(kYank, move, &why)) << "two hands on one side";
    EXPECT_EQ(why, "the host's computer plays the side to move");
    EXPECT_EQ(Written(*b), before);
    EXPECT_FALSE(Taken(kYank, phase_end));
    EXPECT_TRUE(Taken(kHost, move, &why)) << why;

    // the host hands the side over: the player's acts count, the host's no more
    b_state.hands[mover] = SideHand::kPlayers;
    EXPECT_FALSE(Taken(kHost, Move(own), &why)) << "the side has a player";
    int advances = b_window.advances;
    EXPECT_TRUE(Taken(kYank, phase_end, &why)) << why;
    EXPECT_EQ(b_window.advances, advances + 1) << "the phase did not end";
}

// The computer plans on the machine that plays the side to move; every other
// machine takes its plan (P) from that machine alone, so that the battles stay one.
TEST_F(RightsOnReceipt, TheComputersPlanComesFromTheMachineThatPlaysTheSide)
{
    a->SetFull(mover, false);
    const ComputerPlan plan = a->SavePlan();
    ASSERT_FALSE(b->SavePlan() == plan) << "the computer planned nothing";
    const std::string message = session_text::Plan(plan.ranks, plan.text);
    EXPECT_FALSE(Taken(kSecond, message)) << "a player who does not run the phase";
    EXPECT_FALSE(b->SavePlan() == plan);
    std::string why;
    EXPECT_TRUE(Taken(kHost, message, &why)) << why;
    EXPECT_TRUE(b->SavePlan() == plan);
}

TEST_F(RightsOnReceipt, TimerMinutesOutsideADayAreDropped)
{
    EXPECT_FALSE(Taken(kHost, "A1441"));
    EXPECT_FALSE(Taken(kHost, "A-1"));
    EXPECT_EQ(b_state.timer_minutes, 0);
    EXPECT_TRUE(Taken(kHost, "A1440"));
    EXPECT_EQ(b_state.timer_minutes, 1440);
}

// A copy of the battle from a peer hands the window every player's assignments as
// paths, to be found again in the order of battle read.
struct KeepingWindow : RecordingWindow {
    std::optional<OrgPaths> kept;
    void KeepAssignments(const OrgPaths& paths) override { kept = paths; }
};

TEST_F(RightsOnReceipt, ACopyOfTheBattleKeepsTheAssignmentsByPath)
{
    KeepingWindow window;
    MessageReader reader(b_state, *b, window);
    reader.SetPlayers(&players);
    std::ostringstream battle;
    battle << 's' << b_state.local_side << " 7\n";
    b->Write(battle);
    b_state.same_side_as_host = true;
    const OrgPaths held = SaveOrgPaths(players, b->Ob());
    const std::string own_path = b->Ob().ItemPath(own_org).Text();
    // The caller has held the host's battle since it joined.
    b_state.copy_from_host = true;
    ASSERT_TRUE(reader.ProcessMessage(MessageSource::Peer(kHost), battle.str()).ok);
    ASSERT_TRUE(window.kept);
    EXPECT_EQ(*window.kept, held);
    // The window finds them again in the order of battle just read.
    ResolveOrgPaths(players, b->Ob(), *window.kept);
    EXPECT_EQ(SaveOrgPaths(players, b->Ob()), held);
    EXPECT_EQ(held[mover][1], std::vector<std::string>{own_path});
    // From a file (a recording) the sides are handed out anew instead.
    window.kept.reset();
    ASSERT_TRUE(reader.ProcessMessage(MessageSource::File(), battle.str()).ok);
    EXPECT_FALSE(window.kept);
    // So they are by the host's first copy: a host that waited for a key has just
    // read a battle that no player held any part of.
    b_state.copy_from_host = false;
    ASSERT_TRUE(reader.ProcessMessage(MessageSource::Peer(kHost), battle.str()).ok);
    EXPECT_FALSE(window.kept);
    EXPECT_TRUE(b_state.copy_from_host);
    players.ResetPlayerOrgs(0, b->Ob());
    players.ResetPlayerOrgs(1, b->Ob());
}

// "Resync with Remote" from a caller in its own turn: the host and every other
// machine keep their sides, so the mover's machine alone stays in control, and
// each takes the sender's fog of war the right way round. A copy naming a side
// the sender does not play is refused.
TEST_F(RightsOnReceipt, AResyncFromACallerLeavesEverySideWhereItIs)
{
    const int rebel = OtherSide(mover);
    // The battle as the caller of the side to move sees it: its own units open.
    const auto resync = [&](int named_side) {
        b->SetFOW(mover, false);
        b->SetFOW(rebel, true);
        std::ostringstream text;
        text << 's' << named_side << " 7\n";
        b->Write(text);
        return text.str();
    };
    struct Receiver {
        const char* who;
        int mode;
        uint32_t local_player;
        int local_side;
        bool same_side_as_host;
    };
    // The host on the other side, and a caller sharing the host's side.
    for (const Receiver& receiver :
         {Receiver{"host", kModeHost, kHost, rebel, true},
          Receiver{"caller of the host's side", kModeCaller, kRebel, rebel, true}}) {
        SCOPED_TRACE(receiver.who);
        PlayerLists lists;
        lists.AddPlayer("Host", rebel, kHost, &b->Ob());
        lists.AddPlayer("Rebel", rebel, kRebel, &b->Ob());
        lists.AddPlayer("Mover", mover, kSecond, &b->Ob());
        ModeState state;
        state.mode = receiver.mode;
        state.session_open = true;
        state.local_player = receiver.local_player;
        state.host_player = kHost;
        state.local_side = receiver.local_side;
        state.same_side_as_host = receiver.same_side_as_host;
        state.battle = 7;
        RecordingWindow window;
        MessageReader reader(state, *b, window);
        reader.SetPlayers(&lists);
        const std::string copy = resync(mover);

        b->SetFOW(mover, true);
        b->SetFOW(rebel, false);
        const MessageOutcome outcome = reader.ProcessMessage(MessageSource::Peer(kSecond), copy);
        ASSERT_TRUE(outcome.ok) << outcome.reason;
        EXPECT_EQ(state.local_side, rebel);
        EXPECT_FALSE(IsLocalControl(state, *b));
        EXPECT_TRUE(b->IsFOW(mover)) << "the mover's units stay hidden";
        EXPECT_FALSE(b->IsFOW(rebel));
        EXPECT_EQ(lists.Find(kSecond).side, mover);
        EXPECT_EQ(lists.Find(kHost).side, rebel);

        const MessageOutcome wrong = reader.ProcessMessage(MessageSource::Peer(kSecond), resync(rebel));
        EXPECT_FALSE(wrong.ok);
        EXPECT_EQ(state.local_side, rebel);
    }
    // The host's own copy still hands a caller its side from the host's.
    ModeState state;
    state.mode = kModeCaller;
    state.session_open = true;
    state.local_player = kSecond;
    state.host_player = kHost;
    state.local_side = rebel;
    RecordingWindow window;
    MessageReader reader(state, *b, window);
    std::ostringstream copy;
    copy << 's' << rebel << " 7\n";
    b->Write(copy);
    ASSERT_TRUE(reader.ProcessMessage(MessageSource::Peer(kHost), copy.str()).ok);
    EXPECT_EQ(state.local_side, mover);

    // Once the host has listed the caller, the caller plays where the lists put
    // it, whatever its same-side flag says: a host that took over after the caller
    // joined, or switched it, left that flag stale.
    PlayerLists lists;
    lists.AddPlayer("Host", rebel, kHost, &b->Ob());
    lists.AddPlayer("Second", mover, kSecond, &b->Ob());
    reader.SetPlayers(&lists);
    state.same_side_as_host = true;
    ASSERT_TRUE(reader.ProcessMessage(MessageSource::Peer(kHost), copy.str()).ok);
    EXPECT_EQ(state.local_side, mover);
    EXPECT_TRUE(IsLocalControl(state, *b));
}

} // namespace

namespace
{
// What a reader asks of the window to bring a machine back to the host's battle.
struct CopyWindow : RecordingWindow {
    std::vector<uint32_t> copies;
    int asks = 0;
    // Why the session sends no copy; empty: it sends one.
    std::string refusal;
    std::string ResendBattle(uint32_t id) override
    {
        if (refusal.empty())
            copies.push_back(id);
        return refusal;
    }
    void AskForCopy(int wait_ms) override
    {
        EXPECT_EQ(wait_ms, MessageReader::kCopyWaitMs);
        ++asks;
    }
    void WaitForCopy(int wait_ms) override
    {
        EXPECT_EQ(wait_ms, MessageReader::kCopyWaitMs);
        ++waits;
    }
    void EndCopyWait() override { ++waits_ended; }
    int waits = 0;
    int waits_ended = 0;
};

// The reader of machine B, in the mode given, with the fixture's players.
class BringingBack : public RightsOnReceipt
{
  protected:
    void Become(int mode, uint32_t local)
    {
        b_state.mode = mode;
        b_state.local_player = local;
        reader = std::make_unique<MessageReader>(b_state, *b, window);
        reader->SetPlayers(&players);
    }

    MessageOutcome Read(uint32_t sender, const std::string& text)
    {
        return reader->ProcessMessage(MessageSource::Peer(sender), text);
    }

    std::string PhaseEnd(int turn_ahead, int phase_ahead) const
    {
        return session_text::PhaseEnd(false, b->Turn() + turn_ahead, b->SideToMove(),
                                      (b->CurrentPhase() + phase_ahead) % 4);
    }

    CopyWindow window;
    std::unique_ptr<MessageReader> reader;
};

TEST_F(BringingBack, TheHostAnswersAPhaseEndItCannotFollowWithItsBattle)
{
    Become(kModeHost, kHost);
    // The Second commands the side to move here.
    ASSERT_TRUE(players.Promote(2, mover));
    // Its phase end of the phase standing here: no copy.
    EXPECT_TRUE(Read(kSecond, PhaseEnd(0, 0)).ok);
    EXPECT_EQ(window.advances, 1);
    EXPECT_TRUE(window.copies.empty());
    // One that names another phase, and one from a player who may not end it,
    // change nothing: their senders stand elsewhere and get the host's battle.
    const std::string battle = Written(*b);
    EXPECT_FALSE(Read(kSecond, PhaseEnd(0, 1)).ok);
    EXPECT_FALSE(Read(kSecond, PhaseEnd(1, 0)).ok);
    EXPECT_FALSE(Read(kRebel, PhaseEnd(0, 0)).ok);
    EXPECT_EQ(window.advances, 1);
    EXPECT_EQ(Written(*b), battle);
    EXPECT_EQ(window.copies, (std::vector<uint32_t>{kSecond, kSecond, kRebel}));
}

// A caller asks for the host's battle only when it cannot follow a phase end that
// its sender had the right to send, and one request at a time: while it is out
// the copy is on its way, or the host turned it away and is asked again once its
// limit allows (the window's wait ends), a few times at most. A whole battle
// read puts the machine in step: the next phase end it cannot follow asks again.
TEST_F(BringingBack, ACallerAsksForTheHostsBattleOnceAtATimeWhenItCannotFollowAPhaseEnd)
{
    Become(kModeCaller, kRebel);
    EXPECT_TRUE(Read(kHost, PhaseEnd(0, 0)).ok);
    EXPECT_EQ(window.advances, 1);
    EXPECT_EQ(window.asks, 0);
    const std::string battle = Written(*b);
    // Phase ends no machine should have taken: from a player of the side to move
    // who is not its Commander, from the other side, from a stranger. Nothing is
    // behind here for them, whatever phase they name.
    for (const auto& [sender, text] :
         std::vector<std::pair<uint32_t, std::string>>{{kSecond, PhaseEnd(0, 0)},
                                                       {kSecond, PhaseEnd(0, 1)},
                                                       {kRebel, PhaseEnd(0, 0)},
                                                       {kRebel + 10, PhaseEnd(0, 0)}}) {
        SCOPED_TRACE(text + " from " + std::to_string(sender));
        EXPECT_FALSE(Read(sender, text).ok);
    }
    EXPECT_EQ(window.asks, 0);
    EXPECT_FALSE(reader->AwaitsCopy());

    // The host's phase end of another phase: one request, however many follow.
    EXPECT_FALSE(Read(kHost, PhaseEnd(0, 2)).ok);
    EXPECT_FALSE(Read(kHost, PhaseEnd(0, 3)).ok);
    EXPECT_EQ(window.asks, 1);
    // No copy came in the host's window: asked again, up to the bound.
    for (int ask = 2; ask <= MessageReader::kCopyAsks; ++ask) {
        reader->CopyWaitOver();
        EXPECT_EQ(window.asks, ask);
    }
    reader->CopyWaitOver();
    EXPECT_EQ(window.asks, MessageReader::kCopyAsks);
    EXPECT_FALSE(reader->AwaitsCopy());
    EXPECT_EQ(window.advances, 1);
    EXPECT_EQ(Written(*b), battle);

    // Given up, the next phase end it cannot follow asks anew; the host's copy
    // answers it, and a later one asks again.
    EXPECT_FALSE(Read(kHost, PhaseEnd(0, 2)).ok);
    EXPECT_EQ(window.asks, MessageReader::kCopyAsks + 1);
    std::ostringstream copy;
    copy << 's' << b_state.local_side << " 7\n";
    b->Write(copy);
    b_state.copy_from_host = true;
    ASSERT_TRUE(Read(kHost, copy.str()).ok);
    EXPECT_FALSE(reader->AwaitsCopy());
    reader->CopyWaitOver();
    EXPECT_EQ(window.asks, MessageReader::kCopyAsks + 1);
    EXPECT_FALSE(Read(kHost, PhaseEnd(0, 2)).ok);
    EXPECT_EQ(window.asks, MessageReader::kCopyAsks + 2);
}

// A caller's session, with its host.
struct CallerLink : PeerLink {
    CallerLink(uint32_t own, uint32_t host) : own(own), host(host) {}
    bool SendText(uint32_t, const std::string&) override { return true; }
    bool RelayText(uint32_t, const std::string&) override { return true; }
    uint32_t LocalId() const override { return own; }
    uint32_t HostId() const override { return host; }
    bool IsHosting() const override { return false; }
    std::string LocalName() const override { return "Rebel"; }
    uint32_t own, host;
};

// A request for the host's copy belongs to its session. A caller that leaves with
// one out has none out any more, and its wait for the copy ends: joining another
// host, it asks that host for nothing by itself.
TEST_F(BringingBack, ARequestForTheHostsCopyEndsWithItsSession)
{
    Become(kModeCaller, kRebel);
    NetSession session(b_state, *b, window, players);
    session.SetKeyHolder(reader.get());
    CallerLink first(kRebel, kHost), second(kSecond, kRebel);
    session.Attach(&first);
    EXPECT_FALSE(Read(kHost, PhaseEnd(0, 2)).ok);
    ASSERT_EQ(window.asks, 1);
    ASSERT_TRUE(reader->AwaitsCopy());
    const int waits_ended = window.waits_ended;

    session.Attach(nullptr);
    EXPECT_FALSE(reader->AwaitsCopy());
    EXPECT_GT(window.waits_ended, waits_ended);
    session.Attach(&second);
    for (int wait = 1; wait < MessageReader::kCopyAsks; ++wait)
        reader->CopyWaitOver();
    EXPECT_EQ(window.asks, 1) << "asked the new host by itself";
    EXPECT_FALSE(reader->AwaitsCopy());
    session.Attach(nullptr);
}

// The request R: only from a caller of the game, and answered with a copy to its
// sender when the session sends one; when it does not (a host with no battle of
// the session, the sender's five copies in ten seconds spent) the request is
// dropped with the session's reason.
TEST_F(BringingBack, OnlyCallersOfTheGameAskTheHostForItsBattle)
{
    Become(kModeHost, kHost);
    EXPECT_FALSE(Read(kSecond + 10, session_text::CopyRequest()).ok) << "a stranger";
    // Once the host has moved to the Rebel's machine, that machine asks no one.
    b_state.host_player = kRebel;
    EXPECT_FALSE(Read(kRebel, session_text::CopyRequest()).ok) << "from the host";
    b_state.host_player = kHost;
    EXPECT_TRUE(window.copies.empty());
    EXPECT_TRUE(Read(kRebel, session_text::CopyRequest()).ok);
    EXPECT_EQ(window.copies, std::vector<uint32_t>{kRebel});
    window.refusal = "the host has no battle of the session yet";
    const MessageOutcome refused = Read(kSecond, session_text::CopyRequest());
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, window.refusal);
    EXPECT_EQ(window.copies.size(), 1u);
    // From a file the request means nothing.
    window.refusal.clear();
    EXPECT_TRUE(reader->ProcessMessage(MessageSource::File(), session_text::CopyRequest()).ok);
    EXPECT_EQ(window.copies.size(), 1u);
}

// A caller's resync is answered with the host's copy. When none comes within the
// host's window (the host may send no copy now: it owes one), the caller asks for
// it, as for a phase end it cannot follow; a copy read before ends the wait.
TEST_F(BringingBack, ACallerWhoseResyncGetsNoCopyAsksTheHostForOne)
{
    Become(kModeCaller, kRebel);
    reader->ResyncSent();
    EXPECT_EQ(window.waits, 1);
    EXPECT_EQ(window.asks, 0) << "the answer may be on its way";
    reader->CopyWaitOver();
    EXPECT_EQ(window.asks, 1);
    EXPECT_TRUE(reader->AwaitsCopy());

    std::ostringstream copy;
    copy << 's' << b_state.local_side << " 7\n";
    b->Write(copy);
    b_state.copy_from_host = true;
    ASSERT_TRUE(Read(kHost, copy.str()).ok);
    reader->ResyncSent();
    ASSERT_TRUE(Read(kHost, copy.str()).ok);
    reader->CopyWaitOver();
    EXPECT_EQ(window.asks, 1) << "the copy came";
    EXPECT_FALSE(reader->AwaitsCopy());
}

// A removal travels as X, then g for its hex and b for its objective. One the
// host refuses passes over the g and b behind it whether or not the host may
// send its copy: the units leave no machine unrecorded. The sender's next
// message is read as ever.
TEST_F(BringingBack, ARefusedRemovalPassesOverItsHexAndObjectiveWithOrWithoutACopy)
{
    Become(kModeHost, kHost);
    ASSERT_EQ(b->CurrentPhase(), 0);
    // The Second removes a unit it does not command; on its machine the hex is empty.
    const Item* unit = b->Stack(other.column, other.row).Head()->data.item;
    const std::string removal =
        session_text::Removal(other.column, other.row, {b->Ob().ItemPath(unit).Text()});
    a->Stack(other.column, other.row).Clear();
    a_sender->ModemHex(other);
    const std::string hex = ActionMessage();
    ASSERT_EQ(hex[0], 'g');
    const std::string objective = At('b', other) + " -2";
    const std::string before = Written(*b);
    for (const bool copy_goes : {true, false}) {
        SCOPED_TRACE(copy_goes ? "the host's copy goes" : "the host may send no copy");
        window.refusal = copy_goes ? "" : "five copies of the battle in ten seconds already";
        window.copies.clear();
        const MessageOutcome refused = Read(kSecond, removal);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.reason, "removes a unit the sender does not command");
        EXPECT_EQ(window.copies.size(), copy_goes ? 1u : 0u);
        // Another player's message between them changes nothing of it.
        EXPECT_TRUE(Read(kHost, At('g', own) + " " + HexState(*b, own, false)).Taken());
        for (const std::string& rest : {hex, objective}) {
            const MessageOutcome outcome = Read(kSecond, rest);
            EXPECT_TRUE(outcome.stale) << rest.substr(0, 1) << ": " << outcome.reason;
        }
        EXPECT_EQ(Written(*b), before);
        EXPECT_TRUE(Read(kSecond, At('g', own) + " " + HexState(*b, own, false)).Taken());
    }
}

// A caller sends the host alone only chat and its word on the host's copies (S,
// R). A message of the battle for the host alone would be played there and
// relayed to nobody: the host refuses it, changes nothing and sends no copy.
TEST_F(BringingBack, TheHostRefusesABattleMessageForItselfAlone)
{
    Become(kModeHost, kHost);
    const std::string before = Written(*b);
    const std::string alone_refusal = "for the host alone: only chat, S and R go to the host alone";
    const Item* unit = b->Stack(own.column, own.row).Head()->data.item;
    std::vector<std::string> texts = {
        session_text::Removal(own.column, own.row, {b->Ob().ItemPath(unit).Text()}),
        At('g', own) + " " + HexState(*b, own, false),
        session_text::PhaseEnd(false, b->Turn(), b->SideToMove(), b->CurrentPhase())};
    texts.push_back(TurnAbout(own));
    texts.push_back(Move(own));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 1));
        const MessageOutcome outcome = reader->ProcessMessage(MessageSource::Peer(kSecond, true), text);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.reason, alone_refusal);
    }
    EXPECT_EQ(Written(*b), before);
    EXPECT_EQ(window.advances, 0);
    EXPECT_TRUE(window.copies.empty());
    EXPECT_TRUE(reader->ProcessMessage(MessageSource::Peer(kSecond, true), session_text::CopyRequest()).ok);
    EXPECT_TRUE(reader->ProcessMessage(MessageSource::Peer(kSecond, true), "c10(Second): to the host").ok);
    // The same phase end for every player is the battle's.
    EXPECT_TRUE(players.Promote(2, mover));
    EXPECT_TRUE(
        Read(kSecond, session_text::PhaseEnd(false, b->Turn(), b->SideToMove(), b->CurrentPhase())).ok);
    EXPECT_EQ(window.advances, 1);
}
} // namespace
