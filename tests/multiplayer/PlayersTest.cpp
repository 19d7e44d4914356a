// The players of each side and the receipt check of a network peer's messages.

#include "ProtocolSupport.h"

#include "model/OB.h"
#include "model/Phase.h"
#include "multiplayer/NetSession.h"
#include "multiplayer/Players.h"
#include "multiplayer/SessionMessage.h"
#include "multiplayer/TurnTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace
{
std::vector<uint32_t> Ids(const PlayerLists& lists, int side)
{
    std::vector<uint32_t> ids;
    for (const MultiPlayer& player : lists.Side(side))
        ids.push_back(player.id);
    return ids;
}

class PlayersTest : public DemoTest
{
  protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        engine = NewDemo();
    }
    std::unique_ptr<Control> engine;
};

TEST_F(PlayersTest, TheFirstPlayerOfASideCommandsItWhole)
{
    PlayerLists lists;
    const OB& ob = engine->Ob();
    lists.AddPlayer("Host", 0, 1, &ob);
    lists.AddPlayer("Second", 0, 2, &ob);
    lists.AddPlayer("Rebel", 1, 3, &ob);
    List<Item*> whole;
    PlayerLists::AssignWholeSide(ob, 0, whole);
    ASSERT_GT(whole.Length(), 0);
    EXPECT_EQ(lists.At(0, 0)->organisations.Length(), whole.Length());
    EXPECT_TRUE(lists.At(0, 1)->organisations.IsEmpty());
    for (const Item* item : lists.At(1, 0)->organisations)
        EXPECT_EQ(item->Side(), 1);
    EXPECT_TRUE(lists.IsSideCommander(0, 1));
    EXPECT_FALSE(lists.IsSideCommander(0, 2));

    // entering an id again moves it; a side emptied and filled again starts whole
    lists.AddPlayer("Rebel", 0, 3, &ob);
    EXPECT_EQ(Ids(lists, 0), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(lists.Side(1).IsEmpty());
    EXPECT_FALSE(lists.IsSideCommander(1, 3));

    // promotion moves a player to the head; out-of-range places do nothing
    EXPECT_TRUE(lists.Promote(3, 0));
    EXPECT_EQ(Ids(lists, 0), (std::vector<uint32_t>{3, 1, 2}));
    EXPECT_FALSE(lists.Promote(4, 0));
    EXPECT_FALSE(lists.Promote(0, 0));
    lists.ResetPlayerOrgs(0, ob);
    EXPECT_EQ(lists.At(0, 0)->organisations.Length(), whole.Length());
    EXPECT_TRUE(lists.At(0, 1)->organisations.IsEmpty());

    // done flags
    EXPECT_TRUE(lists.MarkDone(2, 0));
    EXPECT_FALSE(lists.MarkDone(2, 1));
    EXPECT_TRUE(lists.Player(2)->Done());
    lists.ClearDone(0);
    EXPECT_FALSE(lists.Player(2)->Done());

    const PlayerLists::Place gone = lists.RemovePlayer(1);
    EXPECT_EQ(gone.side, 0);
    EXPECT_EQ(gone.position, 1);
    EXPECT_FALSE(lists.RemovePlayer(1).Found());
    lists.SwapPlayerLists();
    EXPECT_EQ(Ids(lists, 1), (std::vector<uint32_t>{3, 2}));
    EXPECT_TRUE(lists.Side(0).IsEmpty());

    // a side is emptied once its last player has gone, by leaving or by a
    // switch, until a player comes to it; one that never had a player is not
    EXPECT_TRUE(lists.EmptiedByDeparture(0)) << "its last player moved to the other side";
    lists.Clear();
    EXPECT_FALSE(lists.EmptiedByDeparture(0));
    lists.AddPlayer("Carol", 0, 4, &ob);
    lists.RemovePlayer(4);
    EXPECT_TRUE(lists.EmptiedByDeparture(0));
    EXPECT_FALSE(lists.EmptiedByDeparture(1));
    lists.AddPlayer("Carol", 0, 4, &ob);
    EXPECT_FALSE(lists.EmptiedByDeparture(0));
    lists.AddPlayer("Carol", 1, 4, &ob);
    EXPECT_TRUE(lists.EmptiedByDeparture(0));
    lists.SwapPlayerLists();
    EXPECT_TRUE(lists.EmptiedByDeparture(1));
    EXPECT_FALSE(lists.EmptiedByDeparture(0));

    // Who plays a side is the host's decision from its lists and the battle: its
    // players while it has any (or none has come yet); else the host's computer
    // when the battle hands the side to the computer; else nobody, once its last
    // player left it here or the host before said so.
    EXPECT_EQ(lists.DecideHand(1, false, SideHand::kPlayers), SideHand::kNobody) << "its last player left";
    EXPECT_EQ(lists.DecideHand(1, true, SideHand::kPlayers), SideHand::kHostComputer);
    EXPECT_EQ(lists.DecideHand(0, true, SideHand::kHostComputer), SideHand::kPlayers) << "a player came";
    lists.Clear();
    EXPECT_EQ(lists.DecideHand(0, false, SideHand::kPlayers), SideHand::kPlayers) << "none has come yet";
    EXPECT_EQ(lists.DecideHand(1, false, SideHand::kNobody), SideHand::kNobody) << "told by the host before";
    EXPECT_EQ(lists.DecideHand(1, false, SideHand::kHostComputer), SideHand::kNobody)
        << "the battle no longer hands it to the computer";
}

// One machine of a network game, headless: its link keeps what it sends, its
// window what it shows and asks.
struct Machine : ModemWindow, PeerLink {
    explicit Machine(uint32_t own) : id(own) {}
    bool SendText(uint32_t to, const std::string& text) override
    {
        sent.emplace_back(to, text);
        return true;
    }
    // A relayed message goes to every other player, as the session sends it.
    bool RelayText(uint32_t from, const std::string& text) override
    {
        relayed.emplace_back(from, text);
        sent.emplace_back(0, text);
        return true;
    }
    uint32_t LocalId() const override { return id; }
    uint32_t HostId() const override { return host; }
    bool IsHosting() const override { return id == host; }
    std::string LocalName() const override { return id == 1 ? "Host" : "Caller"; }
    void AssignmentsChanged(uint32_t player, int) override { assigned.push_back(player); }
    void Box(const std::string& text, const std::string&) override
    {
        boxes.push_back(text);
        box_modes.push_back(state ? state->mode : -1);
    }
    void ModemStatus() override { ++statuses; }
    bool HoldsSessionBattle() const override { return holds_battle; }
    std::optional<std::string> AskKey(int) override
    {
        ++asked;
        return key_answer;
    }
    void StatusMessage(const std::string& text) override { statuses_shown.push_back(text); }
    uint32_t id;
    uint32_t host = 1;
    // False: a host that waits for a key to start its battle.
    bool holds_battle = true;
    std::vector<std::pair<uint32_t, std::string>> sent;
    std::vector<std::pair<uint32_t, std::string>> relayed;
    std::vector<std::string> boxes;
    int asked = 0;
    // What the player answers in the Key Dialog (nothing: Cancel).
    std::optional<std::string> key_answer = std::string("Vicksburg");
    std::vector<std::string> statuses_shown;
    // The machine's mode as each box opened; the times the timer was restarted.
    const ModeState* state = nullptr;
    std::vector<int> box_modes;
    int statuses = 0;
    // The players whose organisations changed here, in order.
    std::vector<uint32_t> assigned;
};

ParsedMessage Parsed(const std::string& text)
{
    ParsedMessage parsed;
    std::string why;
    EXPECT_TRUE(ParseMessage(text[0], std::string_view(text).substr(1), parsed, why)) << text << ": " << why;
    return parsed;
}

// A message of player `sender` read by the host's game: S goes to the host alone,
// the others to every player, relayed once taken.
MessageOutcome HostReads(NetSession& host, MessageReader& reader, int sender, const std::string& text)
{
    const std::string relayed = text + '\0';
    NetSession::Reading reading(host, sender, text == "S" ? nullptr : &relayed);
    const MessageOutcome outcome = reader.ProcessMessage(MessageSource::Peer(sender), text);
    reading.Taken(outcome.Taken());
    return outcome;
}

// The host may read a caller's join message before its session tells it of the
// join, or after. Either way the caller hears of itself once, its lists match the
// host's, and the Commander of a side not shared with the host is asked for the
// key once, even when the host's list comes again. A host that waits for a key
// sends no copy of the battle: the caller is asked for the key whichever side it
// plays, once, and sends it.
TEST_F(PlayersTest, ACallerHearsOfItselfOnceWhicheverOfItsJoinAndItsMessageTheHostTakesFirst)
{
    for (const bool waiting : {false, true})
        for (const bool same_side : {false, true})
            for (const bool message_first : {false, true}) {
                SCOPED_TRACE(std::string(waiting ? "host waits for a key, " : "") +
                             (same_side ? "same side" : "other side") +
                             (message_first ? ", message first" : ", join first"));
                std::unique_ptr<Control> host_engine = NewDemo(), caller_engine = NewDemo();
                Machine host_machine(1), caller_machine(2);
                ModeState host_state, caller_state;
                host_state.mode = kModeHost;
                host_state.same_side_as_host = true;
                caller_state.mode = kModeCaller;
                caller_state.same_side_as_host = same_side;
                caller_state.local_side = same_side ? 0 : 1;
                PlayerLists host_players, caller_players;
                NetSession host(host_state, *host_engine, host_machine, host_players);
                NetSession caller(caller_state, *caller_engine, caller_machine, caller_players);
                host.Attach(&host_machine);
                host.StartPlayer();
                host_machine.holds_battle = !waiting;
                caller.Attach(&caller_machine);
                caller.StartPlayer();
                caller.SendJoin();
                ASSERT_EQ(caller_machine.sent.size(), 1u);
                const ParsedMessage join = Parsed(caller_machine.sent[0].second);
                std::string why;
                if (message_first)
                    host.Receive(join, 2, why);
                host.NewPlayer("Caller", 2);
                if (!message_first)
                    host.Receive(join, 2, why);

                // What reaches the caller, in order; of the copy of the battle only that
                // it came, as the caller's reader notes.
                std::vector<std::string> own;
                for (const auto& [to, text] : host_machine.sent) {
                    if ((to == 0 || to == 2) && text[0] == 's')
                        caller_state.copy_from_host = true;
                    if ((to != 0 && to != 2) || (text[0] != 'd' && text[0] != 't'))
                        continue;
                    const ParsedMessage message = Parsed(text);
                    if (text[0] == 'd' && message.id == 2)
                        own.push_back(text);
                    caller.Receive(message, 1, why);
                }
                ASSERT_EQ(own.size(), 1u);
                for (int side = 0; side < 2; ++side)
                    EXPECT_EQ(Ids(caller_players, side), Ids(host_players, side)) << side;
                EXPECT_EQ(caller_players.IsSideCommander(caller_state.local_side, 2), !same_side);
                EXPECT_EQ(caller_state.copy_from_host, !waiting);
                const int asked = same_side && !waiting ? 0 : 1;
                const int commander = same_side ? 0 : 1;
                EXPECT_EQ(caller_machine.asked, asked);
                EXPECT_EQ(std::count(caller_machine.boxes.begin(), caller_machine.boxes.end(),
                                     "You are the Commander for your side"),
                          commander);
                const auto keys = std::count_if(caller_machine.sent.begin(), caller_machine.sent.end(),
                                                [](const auto& sent) { return sent.second == "kVicksburg"; });
                EXPECT_EQ(keys, asked);
                // told of itself again, the Commander is asked nothing more
                caller.Receive(Parsed(own[0]), 1, why);
                EXPECT_EQ(caller_machine.asked, asked);
                EXPECT_EQ(caller_machine.boxes.size(), static_cast<size_t>(commander));
            }
}

// The side to move loses its only player. The host is told that nobody is left
// and how the side's phases end, and its countdown starts for it; a caller only
// hears that the player left. When the player was the host, the machine that
// takes over is host before it says so, and then tells its player about the side.
TEST_F(PlayersTest, TheHostIsToldWhenTheSideToMoveHasNoPlayerLeft)
{
    const std::unique_ptr<Control> engine = NewDemo();
    const int mover = engine->SideToMove();
    const std::string nobody = std::string("The ") + SideName(mover) + " side has no player left.";
    struct Case {
        const char* what;
        int mode;         // of machine 1 (which the session says hosts, once asked)
        uint32_t leaving; // the only player of the side to move
        bool moves_host;  // the session tells machine 1 that it now hosts
    };
    for (const Case& c : {Case{"the host sees a caller leave", kModeHost, 2, false},
                          Case{"a caller sees a caller leave", kModeCaller, 2, false},
                          Case{"the host leaves and a caller takes over", kModeCaller, 5, true}}) {
        SCOPED_TRACE(c.what);
        Machine machine(1);
        ModeState state;
        state.mode = c.mode;
        state.local_side = OtherSide(mover);
        state.timer_minutes = 1;
        machine.state = &state;
        PlayerLists players;
        NetSession session(state, *engine, machine, players);
        session.Attach(&machine);
        players.AddPlayer("Rebel", OtherSide(mover), 1, &engine->Ob());
        players.AddPlayer("Union", mover, c.leaving, &engine->Ob());
        const int statuses = machine.statuses;
        session.LostPlayer("Union", c.leaving);
        if (c.moves_host)
            session.NewHost();
        std::vector<std::string> expected = {"Player 'Union' has left the game"};
        // Alone: no other player is in the game.
        if (c.moves_host)
            expected.push_back("You are now the host computer, and no other player is in the game: the others "
                               "have left or lost touch with the host. A player who comes back, or calls this "
                               "computer, plays on with you.");
        ASSERT_EQ(machine.boxes.size(), expected.size() + (state.mode == kModeHost ? 1 : 0));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(machine.boxes[i], expected[i]);
        EXPECT_EQ(state.mode, c.mode == kModeHost || c.moves_host ? kModeHost : kModeCaller);
        if (state.mode != kModeHost) {
            EXPECT_EQ(machine.statuses, statuses) << "a caller runs no countdown for the side";
            continue;
        }
        EXPECT_EQ(machine.boxes.back().rfind(nobody, 0), 0u) << machine.boxes.back();
        EXPECT_NE(machine.boxes.back().find("turn timer ends each of them"), std::string::npos);
        EXPECT_GT(machine.statuses, statuses) << "the host's countdown starts for the side";
        // every box after the session moved here opened on the host
        for (size_t i = c.moves_host ? 1 : 0; i < machine.box_modes.size(); ++i)
            EXPECT_EQ(machine.box_modes[i], kModeHost) << machine.boxes[i];
    }
}

// Which side nobody plays is the host's word (E, side 0's flag first), decided
// again at every departure, join and host change and told to every machine, a
// joiner after the players; a caller's own sight of a departure does not count.
// Each change for the side to move hands its phases over at once (the host's
// countdown starts or stops, the side's Commander's starts).
TEST_F(PlayersTest, EveryMachineHoldsTheHostsWordOnWhichSideNobodyPlays)
{
    const std::unique_ptr<Control> engine = NewDemo();
    const int mover = engine->SideToMove();
    const int other = OtherSide(mover);
    const auto word = [&](bool mover_empty) {
        return session_text::Hands(mover == 0 && mover_empty, mover == 1 && mover_empty, 1);
    };
    struct Peer {
        Peer(uint32_t id, int mode, int side, Control& engine)
            : machine(id), session(state, engine, machine, players)
        {
            state.mode = mode;
            state.local_side = side;
            state.timer_minutes = 1;
            machine.state = &state;
            session.Attach(&machine);
        }
        // What the host sent this peer since `from`, taken as the session would.
        void Take(const Machine& host, size_t from)
        {
            std::string why;
            for (size_t i = from; i < host.sent.size(); ++i) {
                const auto& [to, text] = host.sent[i];
                if ((to == 0 || to == machine.id) && std::string("dtE").find(text[0]) != std::string::npos)
                    session.Receive(Parsed(text), host.id, why);
            }
        }
        Machine machine;
        ModeState state;
        PlayerLists players;
        NetSession session;
    };
    Peer host(1, kModeHost, other, *engine), joiner(3, kModeCaller, other, *engine),
        newcomer(4, kModeCaller, mover, *engine);
    host.session.StartPlayer();
    host.session.AddPlayer("Mover", mover, 2);
    EXPECT_TRUE(host.machine.sent.back().second.rfind("d", 0) == 0) << "no word while nothing changed";

    // the side to move loses its last player: told to all, the host's countdown runs
    int statuses = host.machine.statuses;
    host.session.LostPlayer("Mover", 2);
    EXPECT_EQ(host.machine.sent.back(), std::make_pair(0u, word(true)));
    EXPECT_GT(host.machine.statuses, statuses);
    EXPECT_TRUE(HostEndsPhasesOf(host.state, mover));

    // a joiner gets the word first, before its copy of the battle and the players
    size_t from = host.machine.sent.size();
    host.session.NewPlayer("Joiner", 3);
    std::vector<std::string> to_joiner;
    for (size_t i = from; i < host.machine.sent.size(); ++i)
        if (host.machine.sent[i].first == 3)
            to_joiner.push_back(host.machine.sent[i].second);
    ASSERT_GE(to_joiner.size(), 2u);
    EXPECT_EQ(to_joiner.front(), word(true));
    EXPECT_EQ(to_joiner[1][0], 's');
    EXPECT_EQ(to_joiner.back()[0], 't');
    host.session.AddPlayer("Joiner", other, 3);
    joiner.state.timer_minutes = 0;
    joiner.Take(host.machine, from);
    EXPECT_EQ(joiner.state.hands[mover], SideHand::kNobody);
    EXPECT_EQ(joiner.state.hands[other], SideHand::kPlayers);
    EXPECT_EQ(joiner.state.timer_minutes, 1) << "the joiner learns the host's timer";
    EXPECT_TRUE(joiner.machine.boxes.empty()) << "without a box: it is not news";

    // a player comes to the side to move: the host's countdown stops, the word
    // reaches everyone, and the newcomer's countdown starts
    from = host.machine.sent.size();
    statuses = host.machine.statuses;
    const int joiner_statuses = joiner.machine.statuses;
    host.session.AddPlayer("Newcomer", mover, 4);
    EXPECT_EQ(host.machine.sent.back(), std::make_pair(0u, word(false)));
    EXPECT_GT(host.machine.statuses, statuses);
    EXPECT_FALSE(HostEndsPhasesOf(host.state, mover));
    joiner.Take(host.machine, from);
    EXPECT_EQ(joiner.state.hands[mover], SideHand::kPlayers);
    EXPECT_GT(joiner.machine.statuses, joiner_statuses);
    newcomer.Take(host.machine, 0);
    EXPECT_EQ(newcomer.players.Find(4).side, mover);
    EXPECT_FALSE(newcomer.state.same_side_as_host);
    EXPECT_TRUE(joiner.state.same_side_as_host);

    // a caller that sees the newcomer leave waits for the host's word; once it
    // becomes host it decides itself and tells everyone
    joiner.session.LostPlayer("Newcomer", 4);
    EXPECT_EQ(joiner.state.hands[mover], SideHand::kPlayers);
    joiner.session.LostPlayer("Host", 1);
    joiner.machine.host = 3;
    from = joiner.machine.sent.size();
    joiner.session.NewHost();
    EXPECT_EQ(joiner.state.hands[mover], SideHand::kNobody);
    EXPECT_TRUE(HostEndsPhasesOf(joiner.state, mover));
    EXPECT_TRUE(joiner.state.same_side_as_host);
    ASSERT_GT(joiner.machine.sent.size(), from);
    EXPECT_EQ(joiner.machine.sent.back(), std::make_pair(0u, word(true)));
}

// The host's Switch tells every machine the player's new place and the switch
// before the sides nobody plays: one word (E), on the lists as they stand, and
// one restart of the host's countdown.
TEST_F(PlayersTest, ASwitchTellsTheSidesNobodyPlaysOnceItHasSettled)
{
    const std::unique_ptr<Control> engine = NewDemo();
    const int mover = engine->SideToMove();
    const int other = OtherSide(mover);
    Machine machine(1);
    ModeState state;
    state.mode = kModeHost;
    state.local_side = other;
    machine.state = &state;
    PlayerLists players;
    NetSession host(state, *engine, machine, players);
    host.Attach(&machine);
    host.StartPlayer();
    host.AddPlayer("Mover", mover, 2);
    machine.sent.clear();
    const int statuses = machine.statuses;
    host.SwitchPlayer(2, other);
    std::string kinds;
    for (const auto& [to, text] : machine.sent)
        kinds += text[0];
    EXPECT_EQ(kinds, "duE");
    EXPECT_EQ(machine.sent.back().second, session_text::Hands(mover == 0, mover == 1, 0));
    EXPECT_EQ(machine.statuses, statuses + 1);
    EXPECT_EQ(players.Find(2).side, other);
}

// The host alone sends a copy of its battle, only of a battle of the session (not
// one its engine still holds while it waits for a key), only to a player of the
// game, and at most five copies in ten seconds a player, its first on joining
// counted.
TEST_F(PlayersTest, TheHostSendsCopiesOfTheSessionsBattleOnlyToItsPlayersFiveInTenSeconds)
{
    const std::unique_ptr<Control> engine = NewDemo();
    Machine machine(1);
    ModeState state;
    state.mode = kModeHost;
    PlayerLists players;
    NetSession host(state, *engine, machine, players);
    host.Attach(&machine);
    host.StartPlayer();
    const auto copies_to = [&](uint32_t id) {
        return std::count_if(machine.sent.begin(), machine.sent.end(),
                             [&](const auto& sent) { return sent.first == id && sent.second[0] == 's'; });
    };
    machine.holds_battle = false;
    host.NewPlayer("Caller", 2);
    EXPECT_EQ(copies_to(2), 0);
    EXPECT_EQ(host.SendCopy(2), "the host has no battle of the session yet");
    EXPECT_EQ(copies_to(2), 0);

    machine.holds_battle = true;
    for (int copy = 1; copy <= 5; ++copy)
        EXPECT_EQ(host.SendCopy(2), "") << copy;
    EXPECT_NE(host.SendCopy(2), "");
    EXPECT_EQ(copies_to(2), 5);
    for (const uint32_t id : {0u, 1u, 3u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(host.SendCopy(id), "not a player of the game");
        EXPECT_EQ(copies_to(id), 0);
    }
    // The limit is each player's own: a joiner gets its copy.
    host.NewPlayer("Third", 3);
    EXPECT_EQ(copies_to(3), 1);

    state.mode = kModeCaller;
    EXPECT_NE(host.SendCopy(3), "");
    EXPECT_EQ(copies_to(3), 1);
}

// The key belongs to its session's battle. An empty key (a Key Dialog cancelled)
// changes no key, not even its sender's, and the host announces nothing for it; a
// joiner learns the battle's key with its copy, none included; the key goes with
// the session.
TEST_F(PlayersTest, TheKeyIsTheBattlesEmptyOnesChangeNothingAndItEndsWithTheSession)
{
    const std::unique_ptr<Control> engine = NewDemo();
    struct Peer {
        Peer(uint32_t id, int mode, Control& engine)
            : machine(id), keys(state, engine, machine), session(state, engine, machine, players)
        {
            state.mode = mode;
            session.SetKeyHolder(&keys);
            session.Attach(&machine);
            session.StartPlayer();
            keys.SetModemKey("Vicksburg");
            machine.sent.clear();
        }
        Machine machine;
        ModeState state;
        PlayerLists players;
        MessageReader keys;
        NetSession session;
    };
    Peer host(1, kModeHost, *engine), caller(2, kModeCaller, *engine);
    std::string why;
    caller.session.SendKey("");
    EXPECT_EQ(caller.machine.sent, (std::vector<std::pair<uint32_t, std::string>>{{0, "k"}}));
    EXPECT_EQ(caller.keys.ModemKey(), "Vicksburg") << "the sender's key is unchanged";
    host.session.Receive(Parsed("k"), 2, why);
    EXPECT_TRUE(host.machine.sent.empty()) << "an empty key is not announced";
    host.session.Receive(Parsed("kGettysburg"), 2, why);
    EXPECT_EQ(host.machine.sent, (std::vector<std::pair<uint32_t, std::string>>{{0, "kVicksburg"}}));

    host.keys.SetModemKey("");
    host.machine.sent.clear();
    host.session.NewPlayer("Joiner", 3);
    const std::pair<uint32_t, std::string> told{3, "k"};
    EXPECT_NE(std::find(host.machine.sent.begin(), host.machine.sent.end(), told), host.machine.sent.end())
        << "the joiner learns that the battle has no key";

    for (Peer* peer : {&host, &caller}) {
        peer->keys.SetModemKey("Vicksburg");
        peer->session.Attach(nullptr);
        EXPECT_EQ(peer->keys.ModemKey(), "");
    }
}

// A caller (id 2) whose copy of the host's battle came with the battle's key `key`.
struct CopiedCaller {
    CopiedCaller(Control& engine, const std::string& key)
        : keys(state, engine, machine), caller(state, engine, machine, players)
    {
        state.mode = kModeCaller;
        caller.SetKeyHolder(&keys);
        caller.Attach(&machine);
        caller.StartPlayer();
        state.copy_from_host = true;
        keys.SetModemKey(key);
    }
    ModeState state;
    Machine machine{2};
    PlayerLists players;
    MessageReader keys;
    NetSession caller;
};

// The host switches a caller into the side nobody plays: it becomes that side's
// Commander, and is asked for the key of the network saves only when the battle
// has none yet. The key of a keyed battle is on every machine already: asked
// again, the player could only give it back or, cancelling, nothing.
TEST_F(PlayersTest, ACallerSwitchedIntoTheEmptySideIsAskedNoKeyThatTheBattleHas)
{
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "a keyed battle" : "a battle without a key");
        CopiedCaller copied(*engine, keyed ? "Gettysburg" : "");
        auto& [state, machine, players, keys, caller] = copied;
        std::string why;
        for (const std::string& text :
             {session_text::Player(0, 1, "Host"), session_text::Player(0, 2, "Caller")})
            caller.Receive(Parsed(text), 1, why);
        ASSERT_EQ(machine.asked, 0) << "on the host's side";
        machine.sent.clear();
        for (const std::string& text :
             {session_text::Player(1, 2, "Caller"), session_text::Switch(1, 2, "Caller")})
            caller.Receive(Parsed(text), 1, why);
        EXPECT_EQ(state.local_side, 1);
        EXPECT_TRUE(players.IsSideCommander(1, 2));
        EXPECT_EQ(machine.boxes, std::vector<std::string>{"You are the Commander for your side"});
        EXPECT_EQ(machine.asked, keyed ? 0 : 1);
        EXPECT_EQ(machine.sent.size(), keyed ? 0u : 1u);
        EXPECT_EQ(keys.ModemKey(), keyed ? "Gettysburg" : "Vicksburg");
    }
}

// A caller who joins (or calls again into) a running battle as the Commander of
// a side of its own gets the battle's key from the host with its copy: a keyed
// battle asks him nothing. A battle without a key asks him for one; Cancel sends
// the empty key, as on joining, and says that the battle stays without one.
TEST_F(PlayersTest, ACommanderJoiningARunningBattleIsAskedOnlyForAKeyItHasNot)
{
    struct Case {
        const char* name;
        const char* battle_key;
        std::optional<std::string> answer;
        int asked;
        size_t sent;
        bool told_none;
    };
    for (const Case& c : {Case{"a keyed battle", "Gettysburg", std::string("Shiloh"), 0, 0, false},
                          Case{"no key, one given", "", std::string("Shiloh"), 1, 1, false},
                          Case{"no key, Cancel", "", std::nullopt, 1, 1, true}}) {
        SCOPED_TRACE(c.name);
        CopiedCaller copied(*engine, c.battle_key);
        auto& [state, machine, players, keys, caller] = copied;
        machine.key_answer = c.answer;
        state.local_side = 1;
        machine.sent.clear();
        std::string why;
        for (const std::string& text :
             {session_text::Player(0, 1, "Host"), session_text::Player(1, 2, "Caller")})
            caller.Receive(Parsed(text), 1, why);
        EXPECT_TRUE(players.IsSideCommander(1, 2));
        EXPECT_EQ(machine.asked, c.asked);
        EXPECT_EQ(machine.sent.size(), c.sent);
        const bool told = std::find_if(machine.statuses_shown.begin(), machine.statuses_shown.end(),
                                       [](const std::string& s) {
                                           return s.rfind("No encryption key given", 0) == 0;
                                       }) != machine.statuses_shown.end();
        EXPECT_EQ(told, c.told_none);
    }
}

// A waiting host answers a key that did not open its battle with K, to that
// caller alone. The caller is told and asked again; Cancel sends no key, as on
// joining, unless no key was what the host refused: then nothing is sent. Once the
// host's battle has come, a late K asks nothing; nor does one at the host. A K
// with a reason (no key could start the battle now, or another key started it)
// is told as it stands, before or after the battle came, and asks nothing.
TEST_F(PlayersTest, ACallerWhoseKeyTheHostRefusedIsToldAndAskedAgainWithoutEndlessQuestions)
{
    const char* kSendAgain =
        "\n\nSend your key again with Modes > New Encryption Key when the host is ready.";
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        bool refused_empty;
        bool copy_came;
        // the key sent again, or nothing
        std::optional<std::string> sent;
        // what the host gave as the reason, and the box it makes when not the reason itself
        std::string reason = {};
        std::string shown = {};
    };
    for (const Case& c :
         {Case{"a key typed", "Vicksburg", false, false, "kVicksburg"},
          Case{"Cancel after a key", std::nullopt, false, false, "k"},
          Case{"Cancel after no key", std::nullopt, true, false, std::nullopt},
          Case{"a key typed after no key", "Vicksburg", true, false, "kVicksburg"},
          Case{"the battle came first", "Vicksburg", false, true, std::nullopt},
          Case{"a reason", "Vicksburg", false, false, std::nullopt, "No file."},
          Case{"a reason after the battle came", "Vicksburg", false, true, std::nullopt,
               "Another key started it."},
          Case{"a coded reason", "Vicksburg", false, false, std::nullopt, "2 t3.btx",
               std::string("The host could not start the battle: its battle file t3.btx was not "
                           "found.") +
                   kSendAgain},
          Case{"an unknown code", "Vicksburg", false, false, std::nullopt, "77",
               std::string("The host did not take the encryption key you sent.") + kSendAgain},
          // The host put the battle away for a save of its own: the key is asked
          // for though a copy had come, and the next copy is a new battle.
          Case{"the host opens another save", "Vicksburg", false, true, "kVicksburg", "6 t4.btx",
               "The host is opening its network save t4.btx, which opens only with the encryption key it was "
               "saved with.\n\nEnter that key in the next box."},
          Case{"Cancel when the host opens another save", std::nullopt, false, true, "k", "6 t4.btx",
               "The host is opening its network save t4.btx, which opens only with the encryption key it was "
               "saved with.\n\nEnter that key in the next box."}}) {
        SCOPED_TRACE(c.name);
        ModeState state;
        state.mode = kModeCaller;
        state.local_side = 1;
        PlayerLists players;
        struct Caller : Machine {
            using Machine::Machine;
            std::optional<std::string> AskKey(int) override
            {
                ++asked;
                return answer;
            }
            std::optional<std::string> answer;
        } machine(2);
        machine.answer = c.answer;
        NetSession caller(state, *engine, machine, players);
        caller.Attach(&machine);
        caller.StartPlayer();
        caller.SendKey(c.refused_empty ? "" : "wrong");
        state.copy_from_host = c.copy_came;
        machine.sent.clear();
        std::string why;
        caller.Receive(Parsed("K" + c.reason), 1, why);
        const bool told = !c.reason.empty() || !c.copy_came;
        ASSERT_EQ(machine.boxes.size(), told ? 1u : 0u);
        if (!c.reason.empty()) {
            EXPECT_EQ(machine.boxes[0], c.shown.empty() ? c.reason : c.shown);
        }
        const bool opens_save = c.reason.rfind("6 ", 0) == 0;
        EXPECT_EQ(machine.asked, (c.reason.empty() && !c.copy_came) || opens_save ? 1 : 0);
        if (opens_save) {
            EXPECT_FALSE(state.copy_from_host);
        }
        if (c.sent) {
            ASSERT_EQ(machine.sent.size(), 1u);
            EXPECT_EQ(machine.sent[0], std::make_pair(uint32_t{0}, *c.sent));
        } else {
            EXPECT_TRUE(machine.sent.empty());
        }
    }

    // The host sends K only to the key's sender, and a K at the host asks nothing.
    ModeState host_state;
    host_state.mode = kModeHost;
    PlayerLists host_players;
    Machine host_machine(1);
    NetSession host(host_state, *engine, host_machine, host_players);
    host.Attach(&host_machine);
    host.StartPlayer();
    host_machine.sent.clear();
    host.SendKeyRefused(2);
    EXPECT_EQ(host_machine.sent, (std::vector<std::pair<uint32_t, std::string>>{{2, "K"}}));
    std::string why;
    host.Receive(Parsed("K"), 2, why);
    EXPECT_EQ(host_machine.asked, 0);
    EXPECT_TRUE(host_machine.boxes.empty());
}

// The organisations of each player of a side, by id, in the side's order.
std::vector<std::pair<uint32_t, std::vector<std::string>>> Holdings(const PlayerLists& lists, int side,
                                                                    const OB& ob)
{
    std::vector<std::pair<uint32_t, std::vector<std::string>>> held;
    for (const MultiPlayer& player : lists.Side(side)) {
        held.emplace_back(player.id, std::vector<std::string>());
        for (const Item* item : player.organisations)
            held.back().second.push_back(ob.ItemPath(item).Text());
    }
    return held;
}

// Three machines of one game: the host (1, the other side), the side to move's
// Commander (2) and its second player (3). Whatever a player held when he leaves
// the side, by the host's Switch or by leaving the game, passes to the side's
// Commander, the new one when he was the Commander; every machine holds the same
// and the new holder is told; the host sends the holder's list (t) as well. A
// side left with no player keeps nothing, and its next player takes it whole.
TEST_F(PlayersTest, WhatAPlayerHeldWhenHeLeavesTheSidePassesToItsCommander)
{
    const int mover = engine->SideToMove();
    const int other = OtherSide(mover);
    List<Item*> whole;
    PlayerLists::AssignWholeSide(engine->Ob(), mover, whole);
    ASSERT_GT(whole.Length(), 0);
    const std::string division = engine->Ob().ItemPath(whole.Head()->data).Text();
    std::vector<std::string> side_paths;
    for (const Item* item : whole)
        side_paths.push_back(engine->Ob().ItemPath(item).Text());
    struct Peer {
        Peer(uint32_t id, int mode, int side, Control& engine)
            : machine(id), session(state, engine, machine, players)
        {
            state.mode = mode;
            state.local_side = side;
            machine.state = &state;
            session.Attach(&machine);
        }
        Machine machine;
        ModeState state;
        PlayerLists players;
        NetSession session;
    };
    enum class Leaves { kSwitchCommander, kSwitchSecond, kCommanderLeavesGame, kLastLeaves };
    struct Case {
        const char* what;
        Leaves leaves;
        uint32_t holder; // who holds the division after; 0 nobody
    };
    for (const Case& c :
         {Case{"the Commander is switched", Leaves::kSwitchCommander, 3},
          Case{"the second player, given the division, is switched", Leaves::kSwitchSecond, 2},
          Case{"the Commander leaves the game", Leaves::kCommanderLeavesGame, 3},
          Case{"the last player of the side leaves", Leaves::kLastLeaves, 0}}) {
        SCOPED_TRACE(c.what);
        Peer host(1, kModeHost, other, *engine), commander(2, kModeCaller, mover, *engine),
            second(3, kModeCaller, mover, *engine);
        host.session.StartPlayer();
        host.session.AddPlayer("Commander", mover, 2);
        if (c.leaves != Leaves::kLastLeaves)
            host.session.AddPlayer("Second", mover, 3);
        std::string why;
        if (c.leaves == Leaves::kSwitchSecond) {
            // the Commander gives his whole division to the second player
            const ParsedMessage assign = Parsed(session_text::Assign(mover, 3, {division}));
            host.session.Receive(assign, 2, why);
            const ParsedMessage keep = Parsed(session_text::Assign(mover, 2, {}));
            host.session.Receive(keep, 2, why);
        }
        for (Peer* peer : {&commander, &second})
            for (const auto& [to, text] : host.machine.sent)
                if (to == 0 || to == peer->machine.id)
                    if (text[0] == 'd' || text[0] == 't')
                        peer->session.Receive(Parsed(text), 1, why);
        for (Peer* peer : {&commander, &second}) {
            peer->players.At(mover, 0)->organisations = host.players.At(mover, 0)->organisations;
            if (const MultiPlayer* two = host.players.At(mover, 1))
                peer->players.At(mover, 1)->organisations = two->organisations;
        }
        host.machine.sent.clear();

        switch (c.leaves) {
        case Leaves::kSwitchCommander:
            host.session.SwitchPlayer(2, other);
            break;
        case Leaves::kSwitchSecond:
            host.session.SwitchPlayer(3, other);
            break;
        case Leaves::kCommanderLeavesGame:
        case Leaves::kLastLeaves:
            host.session.LostPlayer("Commander", 2);
            second.session.LostPlayer("Commander", 2);
            break;
        }
        // the others take what the host sent, in order
        const std::vector<Peer*> others =
            c.leaves == Leaves::kCommanderLeavesGame ? std::vector<Peer*>{&second}
            : c.leaves == Leaves::kLastLeaves        ? std::vector<Peer*>{}
                                                     : std::vector<Peer*>{&commander, &second};
        for (Peer* peer : others)
            for (const auto& [to, text] : host.machine.sent)
                if (std::string("dtuy").find(text[0]) != std::string::npos)
                    peer->session.Receive(Parsed(text), 1, why);

        const auto held = Holdings(host.players, mover, engine->Ob());
        if (c.holder == 0) {
            EXPECT_TRUE(held.empty());
            EXPECT_TRUE(host.machine.assigned.empty());
            continue;
        }
        ASSERT_FALSE(held.empty());
        const std::vector<std::string> expected =
            c.leaves == Leaves::kSwitchSecond ? std::vector<std::string>{division} : side_paths;
        EXPECT_EQ(held.front().first, c.holder) << "the holder is the side's Commander";
        EXPECT_EQ(held.front().second, expected);
        bool told_all = false;
        for (const auto& [to, text] : host.machine.sent)
            told_all = told_all || (to == 0 && text == session_text::Assign(mover, c.holder, expected));
        EXPECT_TRUE(told_all) << "the host sends the holder's organisations to every machine";
        for (Peer* peer : others) {
            SCOPED_TRACE(peer->machine.id);
            EXPECT_EQ(Holdings(peer->players, mover, engine->Ob()), held);
        }
        Peer& holder = c.holder == 2 ? commander : second;
        EXPECT_EQ(std::count(holder.machine.assigned.begin(), holder.machine.assigned.end(), c.holder), 1)
            << "the new holder is told, once";
    }
}

// Whoever comes to command the side to move runs the turn timer's countdown from
// then on, and the one he replaced stops his: a Switch of the Commander (the
// second player learns it from the host's d) and a Promote (y).
TEST_F(PlayersTest, TheCountdownPassesWithTheCommandOfTheSideToMove)
{
    const int mover = engine->SideToMove();
    const int other = OtherSide(mover);
    struct Peer {
        Peer(uint32_t id, Control& engine) : machine(id), session(state, engine, machine, players)
        {
            state.mode = kModeCaller;
            state.timer_minutes = 2;
            session.Attach(&machine);
        }
        bool Counts(const Control& engine) const
        {
            return TurnTimer().CountdownStart(state, engine).has_value();
        }
        Machine machine;
        ModeState state;
        PlayerLists players;
        NetSession session;
    };
    for (const bool by_switch : {true, false}) {
        SCOPED_TRACE(by_switch ? "switch" : "promote");
        Peer commander(2, *engine), second(3, *engine);
        std::string why;
        for (Peer* peer : {&commander, &second}) {
            peer->state.local_side = mover;
            peer->session.Receive(Parsed(session_text::Player(other, 1, "Host")), 1, why);
            peer->session.Receive(Parsed(session_text::Player(mover, 2, "Commander")), 1, why);
            peer->session.Receive(Parsed(session_text::Player(mover, 3, "Second")), 1, why);
        }
        ASSERT_TRUE(commander.Counts(*engine));
        ASSERT_FALSE(second.Counts(*engine));
        const int statuses[2] = {commander.machine.statuses, second.machine.statuses};
        const std::vector<std::string> texts =
            by_switch ? std::vector<std::string>{session_text::Player(other, 2, "Commander"),
                                                 session_text::Switch(other, 2, "Commander")}
                      : std::vector<std::string>{session_text::Promote(2, mover)};
        for (Peer* peer : {&commander, &second})
            for (const std::string& text : texts)
                peer->session.Receive(Parsed(text), 1, why);
        EXPECT_TRUE(second.Counts(*engine));
        EXPECT_FALSE(commander.Counts(*engine));
        EXPECT_GT(second.machine.statuses, statuses[1]) << "the new Commander's countdown starts";
        EXPECT_GT(commander.machine.statuses, statuses[0]) << "the former Commander's stops";
    }
}

// The host relays a caller's message for every player once its game took it, and
// what its game sends while it reads the message follows it (a key answered with
// the battle's key). One it refused reaches nobody; the copy for its sender still
// goes. A read that waits for the player is settled: its relay and what waited go
// out at once, and nothing after is held. A read inside another settles that one.
TEST_F(PlayersTest, TheHostRelaysWhatItsGameTookAndWhatItSentMeanwhileFollows)
{
    Machine machine(1);
    ModeState state;
    state.mode = kModeHost;
    state.same_side_as_host = true;
    PlayerLists players;
    NetSession host(state, *engine, machine, players);
    host.Attach(&machine);
    host.StartPlayer();
    using Sent = std::vector<std::pair<uint32_t, std::string>>;
    const std::string key("kNorth\0", 7), move("x1 1\0", 5), end("p0 1 0 0\0", 9);

    std::optional<NetSession::Reading> read, inner;
    machine.sent.clear();
    read.emplace(host, 2, &key);
    host.PutData("kSouth", 0);
    EXPECT_TRUE(machine.sent.empty()) << "held while the host reads";
    read->Taken(true);
    read.reset();
    EXPECT_EQ(machine.sent, (Sent{{0, key}, {0, "kSouth"}}));
    EXPECT_EQ(machine.relayed, (Sent{{2, key}}));

    machine.sent.clear();
    machine.relayed.clear();
    read.emplace(host, 3, &move);
    host.PutData("s0", 3);
    read.reset();
    EXPECT_EQ(machine.sent, (Sent{{3, "s0"}}));
    EXPECT_TRUE(machine.relayed.empty()) << "a read left without its outcome was refused";

    machine.sent.clear();
    read.emplace(host, 2, &end);
    host.PutData("i1 2 3", 0);
    host.SettleRead();
    host.PutData("A5", 0);
    read->Taken(true);
    read.reset();
    EXPECT_EQ(machine.sent, (Sent{{0, end}, {0, "i1 2 3"}, {0, "A5"}}));
    EXPECT_EQ(machine.relayed, (Sent{{2, end}}));

    machine.sent.clear();
    machine.relayed.clear();
    read.emplace(host, 2, &end);
    host.PutData("v1", 0);
    inner.emplace(host, 3, &move);
    host.PutData("s0", 3);
    inner->Taken(false);
    inner.reset();
    read->Taken(true);
    read.reset();
    EXPECT_EQ(machine.sent, (Sent{{0, end}, {0, "v1"}, {3, "s0"}}));
    EXPECT_EQ(machine.relayed, (Sent{{2, end}}));

    // A message no one relays (for the host alone, or on a caller) holds nothing.
    machine.sent.clear();
    machine.relayed.clear();
    read.emplace(host, 2, nullptr);
    host.PutData("s0", 2);
    EXPECT_EQ(machine.sent, (Sent{{2, "s0"}}));
    read->Taken(true);
    read.reset();
    EXPECT_TRUE(machine.relayed.empty());

    // A caller's whole battle is not relayed, taken or settled: what the host sends
    // while it reads it (its copy to all) waits for the read's end.
    const std::string battle("s0 7\nbattle\0", 12);
    for (const bool settled : {false, true}) {
        machine.sent.clear();
        read.emplace(host, 2, &battle);
        host.PutData("s0 7", 0);
        if (settled)
            host.SettleRead();
        else
            EXPECT_TRUE(machine.sent.empty());
        read->Taken(true);
        read.reset();
        EXPECT_EQ(machine.sent, (Sent{{0, "s0 7"}}));
        EXPECT_TRUE(machine.relayed.empty());
    }
}

// A machine whose reader hands the session its messages and asks it about the
// host's copies.
struct SessionMachine : Machine {
    using Machine::Machine;
    void CopyRead(uint32_t resync_of) override { session->TellCopyRead(resync_of); }
    std::string ResendBattle(uint32_t player) override { return session->SendCopy(player); }
    std::string AnswerRefusedResync(uint32_t player) override { return session->AnswerRefusedResync(player); }
    bool CopyUnread(uint32_t player) const override { return session->CopyUnread(player); }
    std::string TakesBattleOf(uint32_t player) const override { return session->TakesBattleOf(player); }
    void AnswerPlayersBattle(uint32_t player) override { session->AnswerPlayersBattle(player); }
    bool SessionMessage(const ParsedMessage& message, uint32_t sender, std::string_view) override
    {
        std::string why;
        return session->Receive(message, sender, why);
    }
    NetSession* session = nullptr;
};

// The host of battle 7 on a battle of its own: its session, the machine that
// answers for it and its reader, started. Join adds a player of a side, whose
// copy on joining is read.
struct HostRig {
    static ModeState HostState()
    {
        ModeState state;
        state.mode = kModeHost;
        state.battle = 7;
        return state;
    }
    explicit HostRig(Control& engine) : host(state, engine, machine, players), reader(state, engine, machine)
    {
        machine.session = &host;
        reader.SetPlayers(&players);
        host.Attach(&machine);
        host.StartPlayer();
    }
    MessageOutcome Reads(uint32_t sender, const std::string& text) { return HostReads(host, reader, sender, text); }
    void Join(uint32_t id, int side)
    {
        std::string why;
        host.NewPlayer("Caller", id);
        host.Receive(Parsed(session_text::Join(id, side, "Caller")), id, why);
        EXPECT_EQ(players.Find(id).side, side);
        EXPECT_TRUE(Reads(id, "S").ok) << "the copy on joining read";
    }
    SessionMachine machine{1};
    ModeState state = HostState();
    PlayerLists players;
    NetSession host;
    MessageReader reader;
};

// A caller's act that reaches the host after the host sent it a copy of its battle
// (a new battle, a resync, an answer) was made on the battle the copy replaces:
// the host passes it over, neither played nor relayed, until the caller says it
// read every copy sent (S, which its reader sends for each copy of the host's).
TEST_F(PlayersTest, TheHostPassesOverACallersActsMadeBeforeItReadTheHostsCopy)
{
    const std::unique_ptr<Control> engine = NewDemo(), caller_engine = NewDemo();
    const int mover = engine->SideToMove();
    SessionMachine machine(1), caller_machine(2);
    ModeState state, caller_state;
    state.mode = kModeHost;
    state.battle = 7;
    caller_state.mode = kModeCaller;
    caller_state.local_side = mover;
    caller_state.same_side_as_host = mover == state.local_side;
    PlayerLists players, caller_players;
    NetSession host(state, *engine, machine, players),
        caller(caller_state, *caller_engine, caller_machine, caller_players);
    machine.session = &host;
    caller_machine.session = &caller;
    MessageReader reader(state, *engine, machine),
        caller_reader(caller_state, *caller_engine, caller_machine);
    reader.SetPlayers(&players);
    caller_reader.SetPlayers(&caller_players);
    host.Attach(&machine);
    host.StartPlayer();
    caller.Attach(&caller_machine);
    caller.StartPlayer();
    caller.SendJoin();
    std::string why;
    host.NewPlayer("Caller", 2);
    host.Receive(Parsed(caller_machine.sent[0].second), 2, why);
    ASSERT_EQ(players.Find(2).side, mover);

    const std::string weather = "C" + std::to_string(engine->Weather() == 0 ? 1 : 0);
    const auto read = [&](const std::string& text) { return HostReads(host, reader, 2, text); };
    // The host's copies to the caller alone and to all; the caller reads each.
    const auto copies = [&] {
        std::vector<std::string> sent;
        for (const auto& [to, text] : machine.sent)
            if ((to == 0 || to == 2) && text[0] == 's')
                sent.push_back(text);
        machine.sent.clear();
        return sent;
    };
    const std::vector<std::string> joined = copies();
    ASSERT_EQ(joined.size(), 1u);

    const int weather_before = engine->Weather();
    MessageOutcome outcome = read(weather);
    EXPECT_TRUE(outcome.stale) << outcome.reason;
    EXPECT_EQ(engine->Weather(), weather_before);
    EXPECT_TRUE(machine.relayed.empty());
    EXPECT_TRUE(copies().empty()) << "the copy on its way answers it";

    // The caller reads the copy and says so: its acts are played from then on.
    caller_machine.sent.clear();
    EXPECT_TRUE(caller_reader.ProcessMessage(MessageSource::Peer(1), joined[0]).ok);
    ASSERT_EQ(caller_machine.sent, (std::vector<std::pair<uint32_t, std::string>>{{1, "S"}}));
    EXPECT_TRUE(read("S").ok);
    outcome = read(weather);
    EXPECT_TRUE(outcome.Taken()) << outcome.reason;
    EXPECT_NE(engine->Weather(), weather_before);
    EXPECT_EQ(machine.relayed, (std::vector<std::pair<uint32_t, std::string>>{{2, weather + '\0'}}));

    // Two copies out (a new battle to all, then an answer to the caller alone): one
    // S is not enough. A session message passes meanwhile; an S with no copy out
    // lets nothing through later.
    host.PutData(message_text::Battle(*engine, state.local_side, 7), 0);
    ASSERT_TRUE(host.SendCopy(2).empty());
    EXPECT_EQ(copies().size(), 2u);
    EXPECT_TRUE(read("S").ok);
    EXPECT_TRUE(read(weather).stale);
    EXPECT_TRUE(read("j2").Taken());
    EXPECT_TRUE(read("S").ok);
    EXPECT_TRUE(read(weather).Taken());
    EXPECT_TRUE(read("S").ok);
    host.PutData(message_text::Battle(*engine, state.local_side, 7), 0);
    EXPECT_TRUE(read(weather).stale);

    // Only a caller says it read the host's copy.
    EXPECT_FALSE(caller_reader.ProcessMessage(MessageSource::Peer(1), "S").ok);
}

// A player's resync is the host's to take: its game reads it as its own battle and
// answers every machine, the sender included, with its own copy (counted, to be
// answered with S), which names the player; the resync itself is relayed to no
// one. One the host will not answer, for it holds no battle of the session or the
// player has had five copies in ten seconds (its first on joining included), is
// refused and changes nothing; the copy its limit held back is owed, and the
// player's acts are passed over until it has gone.
TEST_F(PlayersTest, TheHostTakesAPlayersResyncAndAnswersEveryMachineWithItsBattle)
{
    const std::unique_ptr<Control> caller_engine = NewDemo();
    const int mover = engine->SideToMove();
    HostRig rig(*engine);
    SessionMachine& machine = rig.machine;
    NetSession& host = rig.host;
    const ModeState& state = rig.state;
    rig.Join(2, mover);
    const auto read = [&](const std::string& text) { return rig.Reads(2, text); };
    // The caller's battle, another weather than the host's.
    const auto resync = [&] {
        caller_engine->SetWeather(engine->Weather() == 0 ? 1 : 0);
        return message_text::Battle(*caller_engine, mover, state.battle);
    };

    // Refused: the battle is the host's as it was, nothing goes anywhere.
    const auto refused = [&](const MessageOutcome& refusal, const char* reason) {
        EXPECT_FALSE(refusal.ok);
        EXPECT_EQ(refusal.reason, reason);
        EXPECT_NE(engine->Weather(), caller_engine->Weather());
        EXPECT_TRUE(machine.sent.empty());
        EXPECT_TRUE(machine.relayed.empty());
    };
    machine.holds_battle = false;
    machine.sent.clear();
    refused(read(resync()), "the host has no battle of the session yet");
    EXPECT_FALSE(host.CopyUnread(2)) << "no copy is owed for a battle the host does not hold";
    machine.holds_battle = true;

    int answers = 0;
    MessageOutcome outcome;
    while (answers < 10) {
        machine.sent.clear();
        outcome = read(resync());
        if (!outcome.ok)
            break;
        ++answers;
        EXPECT_EQ(engine->Weather(), caller_engine->Weather()) << "the host took the caller's battle";
        EXPECT_EQ(machine.sent, (std::vector<std::pair<uint32_t, std::string>>{
                                    {0, message_text::Battle(*engine, state.local_side, state.battle, 2)}}));
        EXPECT_TRUE(machine.relayed.empty());
        EXPECT_TRUE(host.CopyUnread(2));
        ASSERT_TRUE(read("S").ok);
    }
    EXPECT_EQ(answers, 4);
    refused(outcome, "five copies of the battle in ten seconds already");
    // The copy that answers it is owed: what the caller sends until it has come
    // was made on the battle the host refused.
    EXPECT_TRUE(host.CopyUnread(2));
    EXPECT_TRUE(read("C" + std::to_string(engine->Weather() == 0 ? 1 : 0)).stale);
}

// The host takes a player's resync only where the host's own battle stands: its
// battle, turn, side to move and phase. One of another battle or phase (the
// side's Commander ended the phase before it came), one naming a side its sender
// does not play and one from the side not to move are refused, change nothing,
// and are answered with the host's battle to their sender alone, which it
// answers with S like any copy.
TEST_F(PlayersTest, TheHostTakesAResyncOnlyWhereItStandsAndAnswersARefusedOneToItsSender)
{
    const int mover = engine->SideToMove();
    HostRig rig(*engine);
    SessionMachine& machine = rig.machine;
    rig.Join(2, mover);
    rig.Join(3, OtherSide(mover));
    // The caller's battle: the host's, moved on a phase, or another weather.
    const auto battle = [&](bool phase_on) {
        std::unique_ptr<Control> caller = NewDemo();
        if (phase_on)
            EXPECT_TRUE(caller->NextPhase());
        else
            caller->SetWeather(engine->Weather() == 0 ? 1 : 0);
        return caller;
    };
    const struct {
        const char* reason;
        uint32_t sender;
        int side;
        uint64_t number;
        bool phase_on;
    } cases[] = {
        {"a resync of another battle than the host's", 2, mover, 8, false},
        {"a resync of another phase than the host's", 2, mover, 7, true},
        {"the sender does not play the side it names", 2, OtherSide(mover), 7, false},
        {"neither the host nor a player of the side to move", 3, OtherSide(mover), 7, false},
    };
    const std::string before = Written(*engine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        machine.sent.clear();
        const MessageOutcome outcome =
            rig.Reads(c.sender, message_text::Battle(*battle(c.phase_on), c.side, c.number));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_EQ(Written(*engine), before);
        EXPECT_EQ(machine.sent,
                  (std::vector<std::pair<uint32_t, std::string>>{
                      {c.sender, message_text::Battle(*engine, rig.state.local_side, rig.state.battle)}}));
        EXPECT_TRUE(machine.relayed.empty());
        EXPECT_TRUE(rig.host.CopyUnread(c.sender));
        EXPECT_TRUE(rig.Reads(c.sender, "S").ok);
    }
    // Where the host stands, it is taken.
    const std::unique_ptr<Control> same = battle(false);
    EXPECT_TRUE(rig.Reads(2, message_text::Battle(*same, mover, 7)).Taken());
    EXPECT_EQ(engine->Weather(), same->Weather());
}

// The caller learns what became of its resync from the host's copy that follows
// it: the host's answer names the player whose resync it took. Any other copy
// means the host's battle stands. What the caller did between its resync and
// that copy was passed over by the host, and it is told so.
TEST_F(PlayersTest, ACallerIsToldWhatBecameOfItsResyncAndOfWhatItDidMeanwhile)
{
    SessionMachine machine(2);
    ModeState state;
    state.mode = kModeCaller;
    state.same_side_as_host = true;
    PlayerLists players;
    NetSession caller(state, *engine, machine, players);
    machine.session = &caller;
    MessageReader reader(state, *engine, machine);
    reader.SetPlayers(&players);
    caller.SetKeyHolder(&reader);
    caller.Attach(&machine);
    caller.StartPlayer();
    const std::unique_ptr<Control> hosts = NewDemo();
    const std::string refused = "The host did not take your resync: the host's battle stands";
    const std::string crossed = "What you did while your resync was on its way was passed over";
    const std::string refused_crossed = refused + ", and what you did meanwhile was passed over";
    const struct {
        const char* name;
        uint32_t answers;
        bool acted;
        std::vector<std::string> status;
    } cases[] = {
        {"taken", 2, false, {}},
        {"taken, a move made meanwhile", 2, true, {crossed}},
        {"not taken", 0, false, {refused}},
        {"another player's taken", 3, false, {refused}},
        {"not taken, a move made meanwhile", 0, true, {refused_crossed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine.statuses_shown.clear();
        caller.PutData(message_text::Battle(*engine, state.local_side, 7), 0);
        if (c.acted)
            caller.PutData("C1", 0);
        ASSERT_TRUE(
            reader.ProcessMessage(MessageSource::Peer(1), message_text::Battle(*hosts, 0, 7, c.answers)).ok);
        EXPECT_EQ(machine.statuses_shown, c.status);
        EXPECT_EQ(machine.sent.back(), (std::pair<uint32_t, std::string>{1, "S"}));
    }
    // A copy with no resync out says nothing.
    machine.statuses_shown.clear();
    ASSERT_TRUE(reader.ProcessMessage(MessageSource::Peer(1), message_text::Battle(*hosts, 0, 7)).ok);
    EXPECT_TRUE(machine.statuses_shown.empty());
}

// Players 1 (the host, Commander of the side to move), 2 (the side to move) and 3
// (Commander of the other side) as seen at player 2's machine.
class Receipt : public TwoEngines
{
  protected:
    void SetUp() override
    {
        TwoEngines::SetUp();
        m = std::to_string(b->SideToMove());
        o = std::to_string(OtherSide(b->SideToMove()));
        b_state.mode = kModeCaller;
        b_state.session_open = true;
        b_state.local_player = 2;
        b_state.host_player = 1;
        const int mover = b->SideToMove();
        players.AddPlayer("Host", mover, 1, &b->Ob());
        players.AddPlayer("Second", mover, 2, &b->Ob());
        players.AddPlayer("Rebel", OtherSide(mover), 3, &b->Ob());
        b_reader->SetPlayers(&players);
        path_m = b->Ob().ItemPath(players.At(mover, 0)->organisations.Head()->data).Text();
        path_o = b->Ob().ItemPath(players.At(OtherSide(mover), 0)->organisations.Head()->data).Text();
    }
    std::string Check(const std::string& text, uint32_t sender)
    {
        ParsedMessage parsed;
        std::string why;
        if (!ParseMessage(text[0], std::string_view(text).substr(1), parsed, why))
            return "unparsed: " + why;
        return b_reader->CheckReceipt(text[0], sender, parsed);
    }
    PlayerLists players;
    std::string m, o;           // the side to move and the other
    std::string path_m, path_o; // an organisation of each
};

TEST_F(Receipt, RolesAndRanges)
{
    struct Case {
        const char* name;
        std::string text;
        uint32_t sender;
        bool taken;
    };
    const std::string hex = "g5 5 whatever";
    const std::string here = std::to_string(b->Turn()) + " " + m + " " + std::to_string(b->CurrentPhase());
    const std::vector<Case> cases = {
        {"d from the host", "d" + o + " 3 Rebel", 1, true},
        {"d from a caller", "d" + o + " 3 Rebel", 3, false},
        {"q from a caller", "q", 3, false},
        {"u from a caller", "u" + m + " 3 Rebel", 3, false},
        {"y from a caller", "y2 " + m, 3, false},
        {"A from a caller", "A5", 3, false},
        {"A from the host", "A5", 1, true},
        {"e with the own id", "e4 1 Newcomer", 4, true},
        {"e from a player already in the game", "e3 " + m + " Rebel", 3, false},
        {"e naming another id", "e1 1 Rebel", 3, false},
        {"e from the host", "e1 0 Host", 1, false},
        {"j with the own id", "j3", 3, true},
        {"j naming another id", "j1", 3, false},
        {"k from a caller", "ksecret", 3, true},
        {"k from the host: the battle's key", "ksecret", 1, true},
        {"K from the host", "K", 1, true},
        {"K with a reason from the host", "K2 t3.btx", 1, true},
        {"K with a reason in the host's words", "KThe host's battle file t3.btx was not found.", 1, true},
        {"K from a caller", "K", 3, false},
        {"E from the host", "E0 1 0", 1, true},
        {"E from a caller", "E0 1 0", 3, false},
        {"E with the host's computer on a side", "E0 2 0", 1, true},
        {"P from the side to move's Commander", "P1 3 -1\nplan", 1, true},
        {"P from another player of the side to move", "P1 3 -1\nplan", 2, false},
        {"P with more ranks than its payload holds", "P9 3 -1\nplan", 1, false},
        {"P without its text", "P1 3 -1", 1, false},
        {"E with one hand", "E1", 1, false},
        {"E without the minutes", "E0 1", 1, false},
        {"E with a hand out of range", "E0 3 0", 1, false},
        {"E with minutes out of range", "E0 1 1441", 1, false},
        {"E with a fourth field", "E0 1 5 1", 1, false},
        {"t from the side's Commander", "t" + o + " 3 1\n" + path_o, 3, true},
        {"t from the host for the other side", "t" + o + " 3 1\n" + path_o, 1, true},
        {"t from a player who is not the Commander", "t" + m + " 2 1\n" + path_m, 3, false},
        {"t naming the other side's organisation", "t" + o + " 3 1\n" + path_m, 3, false},
        {"t with more than the side has", "t" + o + " 3 999", 3, false},
        {"t for a player not of the side", "t" + o + " 2 0", 3, false},
        {"s from the host", "s0\n", 1, true},
        {"s from the side not to move", "s1\n", 3, false},
        {"a battle message from the side to move", hex, 2, true},
        {"a battle message from the side not to move", hex, 3, false},
        {"p from the side not to move", "p0 " + here, 3, false},
        {"p from a stranger", "p0 " + here, 9, false},
        {"p from the side to move's Commander", "p0 " + here, 1, true},
        {"p of its timer from the side to move's Commander", "p1 " + here, 1, true},
        {"p from another player of the side to move", "p0 " + here, 2, false},
        {"p of its timer from another player of the side to move", "p1 " + here, 2, false},
        {"a plain p from the side to move's Commander", "p", 1, false},
        {"a plain p1 from the side to move's Commander", "p1", 1, false},
        {"z from the side to move's Commander", "z", 1, true},
        {"z from another player of the side", "z", 2, false},
        {"c from anyone", "c00hello", 3, true},
        {"y inside the list", "y2 " + m, 1, true},
        {"y past the list", "y3 " + m, 1, false},
        {"a side out of range", "d2 3 Rebel", 1, false},
        {"an over-long name", "d" + o + " 3 " + std::string(80, 'n'), 1, false},
        {"an over-long key", "k" + std::string(30, 'k'), 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.text, c.sender).empty(), c.taken) << Check(c.text, c.sender);
    }
    // A host on the side not to move sends the hexes and the fallen leaders of a
    // battle it has just read; it acts on the battle no more than another player.
    b_state.host_player = 3;
    EXPECT_EQ(Check("h5 5 whatever", 3), "");
    EXPECT_EQ(Check("l0", 3), "");
    EXPECT_NE(Check(hex, 3), "");

    // The side to move lost its players: the host, and only the host, ends its
    // phases (the countdown's last minute, the phase end).
    const int mover = b->SideToMove();
    players.AddPlayer("Carol", OtherSide(mover), 4, &b->Ob());
    EXPECT_NE(Check("p1 " + here, 3), "") << "the side still has players";
    players.RemovePlayer(1);
    players.RemovePlayer(2);
    // a caller that saw them go waits for the host's word (E)
    EXPECT_NE(Check("p1 " + here, 3), "");
    b_state.hands[mover] = SideHand::kNobody;
    for (const std::string& text : {"p0 " + here, "p1 " + here, std::string("z")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Check(text, 3), "");
        EXPECT_NE(Check(text, 4), "");
    }
    // only a file's phase end names no phase
    EXPECT_NE(Check("p1", 3), "");
    b_state.host_player = 1;
}

TEST_F(Receipt, ADroppedMessageChangesNothingAndAPeerGetsAFewLines)
{
    const std::string before = ::Written(*b);
    const int lines = LogLines(_engine_log_path);
    b_state.host_player = 3;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 250; ++i) // a key over its length
        EXPECT_FALSE(
            b_reader->ProcessMessage(MessageSource::Peer(3), "ksecret-key-secret-key-secret-key").ok);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(::Written(*b), before);
    EXPECT_EQ(b_reader->ModemKey(), "");
    // five lines, then at most one a second
    EXPECT_GE(LogLines(_engine_log_path), lines + 5);
    EXPECT_LE(LogLines(_engine_log_path), lines + 5 + static_cast<int>(seconds.count()) + 1);
    EXPECT_EQ(LogText(_engine_log_path).find("secret-key"), std::string::npos);
    EXPECT_TRUE(RecordedBoxes().empty());
}
// A side's automatic defensive fire levels (F) come from its Commander, or from the
// host for a side with no player; a refused F changes nothing.
TEST_F(Receipt, AutoFireLevelsComeFromTheSidesCommander)
{
    const int mover = b->SideToMove();
    const auto levels = [&](int side) {
        return std::make_pair(b->AutoFireLevel(kAutoFireOther0 + side),
                              b->AutoFireLevel(kAutoFireGuns0 + side));
    };
    struct Case {
        const char* name;
        bool of_mover;
        uint32_t sender;
        bool taken;
    };
    for (const Case& c : {Case{"the Commander of the side", true, 1, true},
                          Case{"another player of the side", true, 2, false},
                          Case{"the Commander of the other side", false, 3, true},
                          Case{"the host for a side that has a Commander", false, 1, false},
                          Case{"a stranger", false, 9, false}}) {
        SCOPED_TRACE(c.name);
        const int side = c.of_mover ? mover : OtherSide(mover);
        b->SetAutoFireLevel(kAutoFireOther0 + side, 1);
        b->SetAutoFireLevel(kAutoFireGuns0 + side, 1);
        const MessageOutcome outcome =
            b_reader->ProcessMessage(MessageSource::Peer(c.sender), session_text::AutoFire(side, 0, 2));
        EXPECT_EQ(outcome.ok, c.taken) << outcome.reason;
        EXPECT_EQ(levels(side), c.taken ? std::make_pair(0, 2) : std::make_pair(1, 1));
        EXPECT_EQ(levels(OtherSide(side)), std::make_pair(1, 1));
    }
    // the other side has no player left: the host sets its levels
    players.RemovePlayer(3);
    EXPECT_TRUE(
        b_reader->ProcessMessage(MessageSource::Peer(1), session_text::AutoFire(OtherSide(mover), 2, 0)).ok);
    EXPECT_EQ(levels(OtherSide(mover)), std::make_pair(2, 0));
    EXPECT_FALSE(
        b_reader->ProcessMessage(MessageSource::Peer(2), session_text::AutoFire(OtherSide(mover), 0, 0)).ok);
    // from a file it is skipped: only a network player sends it
    b_reader->ProcessMessage(MessageSource::File(), session_text::AutoFire(mover, 2, 2));
    EXPECT_EQ(levels(mover), std::make_pair(1, 1));
}
} // namespace
