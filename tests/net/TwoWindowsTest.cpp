// The network game between two real game windows on 127.0.0.1, each a "T" run of
// kdx following its test-run script, and the headless peer as a second player of
// side 0: the demo with fog of war off and both sides Manual, three turns on a
// one-minute turn timer (a shortened minute), an assignment and chat lines. The
// peer forges a move of a unit it does not command: both windows refuse it. At
// the end each window writes the engine's plain battle; the two are equal byte
// for byte. The windows run on an X server of their own (Xvfb) where one is
// installed, else offscreen. Registered on its own with a time-out; elsewhere it
// skips itself.
#include "TwoWindows.h"

using namespace peertest;
using namespace twowindows;

namespace
{
// The unity build shares this unnamed namespace with other tests that have a Said of
// their own, which would hide the harness's.
using twowindows::Said;

// The host: side 0's Commander. It gives Brigade 1.6 to the peer, sets the
// one-minute timer, chats, moves in its first phase, and after three turns
// cancels the timer. Its last chat line and the caller's answer order the ends:
// the caller writes once every message of the host has come, the host once the
// caller's last one has.
std::string HostScript()
{
    return Opening() + "listen 127.0.0.1 0\n"
                       "dialog PlayerDialog OK 101=Union\n"
                       "command 1001\n"
                       "portfile host.port\n"
                       "wait e\n"
                       "wait e\n"
                       "assign Second 1.6\n"
                       "dialog TimerDialog OK 101=1\n"
                       "command 1012\n"
                       "chat hello from the host\n"
                       "phase 1 0 0\n"
                       "move 11 10 11 9\n"
                       "phase 4 1 0\n"
                       "dialog TimerDialog OK 101=0\n"
                       "command 1012\n"
                       "chat final from the host\n"
                       "wait c rebel done\n"
                       "write plain.btl\n";
}

// The caller: side 1's Commander, asked for the key of the network save.
std::string CallerScript(const std::string& port)
{
    return Opening() + "dialog PlayerDialog OK 101=Rebel 102=0\n"
                       "dialog IPAddressDialog OK 1001=127.0.0.1:" +
           port +
           "\n"
           "dialog KeyDialog OK 101=vicksburg\n"
           "command 1002\n"
           "wait A\n"
           "phase 1 1 0\n"
           "move 8 11 8 10\n"
           "chat private hello to my side\n"
           "phase 2 1 0\n"
           "move 8 10 8 9\n"
           "wait c final from the host\n"
           "write plain.btl\n"
           "chat rebel done\n";
}

TEST_F(TwoWindows, ASharedCommandGamePlaysThreeTurnsAndBothWindowsWriteTheSameBattle)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", HostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();

    std::unique_ptr<LineProcess> caller = StartWindow("rebel", CallerScript(port));
    ASSERT_FALSE(host->WaitFor("script: took e 2 ok", kStartMs).empty());

    // The peer: a second player of side 0, which the host's Commander gives a
    // brigade.
    PeerProcess peer;
    peer.Tell(std::string("home ") + KDX_GAME_DIR);
    peer.Tell("gamecall 127.0.0.1:" + port + " Second 1");
    ASSERT_FALSE(peer.WaitFor("connected 3 ", kStartMs).empty());
    ASSERT_FALSE(host->WaitFor("script: took e 3 ok", kStartMs).empty());

    // Once the peer holds its brigade, in a phase of side 0, it moves a unit
    // outside the brigade.
    auto peer_state = [&] {
        peer.Tell("state");
        std::istringstream state(peer.WaitFor("state "));
        std::string word, players;
        int local = -1, mover = -1;
        state >> word >> local >> mover >> word >> word >> word >> players;
        return std::make_pair(mover, players);
    };
    const auto holds_brigade = [](const std::pair<int, std::string>& state) {
        return state.first == 0 && state.second.find(":Second:1:") != std::string::npos;
    };
    ASSERT_TRUE(holds_brigade(AskUntil(peer, peer_state, holds_brigade, kGameMs / 2)))
        << "the peer never held its brigade in a phase of side 0";
    peer.Tell("forge");
    ASSERT_FALSE(peer.WaitFor("forged ").empty());

    // Both windows play to the end of their scripts.
    const int host_code = host->Finish(kGameMs);
    const int caller_code = caller->Finish(kGameMs);
    EXPECT_EQ(host_code, 0) << host->StandardError();
    EXPECT_EQ(caller_code, 0) << caller->StandardError();
    // The forged move is refused by the host, once, and reaches no other machine.
    EXPECT_EQ(host->Lines("script: took x 3 dropped").size(), 1u);
    EXPECT_TRUE(caller->Lines("script: took x 3").empty());
    for (LineProcess* window : {host.get(), caller.get()}) {
        SCOPED_TRACE(window == host.get() ? "host" : "caller");
        EXPECT_FALSE(window->Lines("script: took p ").empty());
        EXPECT_FALSE(window->Lines("script: done").empty());
    }
    // The chat lines: the host's reached the caller; the caller's line for its own
    // side never reached side 0.
    EXPECT_FALSE(caller->Lines("script: took c 1 ok").empty());
    EXPECT_FALSE(peer.WaitFor("took c 2 ").empty());
    EXPECT_EQ(peer.Lines("took c 2 ").size(), 1u) << "only the caller's last, public line";
    EXPECT_FALSE(caller->Lines("script: box Timer Message: Timer has been set to 1 minute").empty());

    const std::string union_battle = FileText(root_ / "union" / "plain.btl");
    const std::string rebel_battle = FileText(root_ / "rebel" / "plain.btl");
    ASSERT_FALSE(union_battle.empty());
    EXPECT_TRUE(union_battle == rebel_battle) << "the two windows' battles differ";
}
// Resync in the caller's turn, then phase by phase into the next turn. The battle
// opens in the Confederate turn: the caller (side 1's Commander) moves one of its
// units, resends the battle with "Resync with Remote" and ends its phases with
// Next; the host ends its own. After each phase the machine in control says so by
// a chat line once its battle is complete and the other answers once it has
// written what it sees; both write their battles: the pairs are equal byte for
// byte.
std::string ResyncHostScript()
{
    return "dialog ChooseDialog OK\n"
           "timeout " + std::to_string(kScriptWait) + "\n"
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Alice\n"
           "command 1001\n"
           "portfile host.port\n"
           "wait e\n"
           "wait c resent\n"
           // Under remote control after the caller's resync: Next is refused.
           "command 201\n"
           "write resync.btl\n"
           "chat checked\n"
           "wait c rebel melee\n"
           "write phase1.btl\n"
           "chat seen melee\n"
           "phase 1 0 0\n"
           "write phase2.btl\n"
           "chat union turn\n"
           "wait c seen union turn\n"
           "command 201\n"
           "phase 1 0 3\n"
           "write phase3.btl\n"
           "chat union melee\n"
           "wait c seen union melee\n"
           "command 201\n"
           "wait c bye\n"
           "write phase4.btl\n";
}

std::string ResyncCallerScript(const std::string& port)
{
    return "dialog ChooseDialog OK\n"
           "timeout " + std::to_string(kScriptWait) + "\n"
           "dialog PlayerDialog OK 101=Bob 102=0\n"
           "dialog IPAddressDialog OK 1001=127.0.0.1:" + port + "\n"
           "dialog KeyDialog OK 101=vicksburg\n"
           "command 1002\n"
           "wait s\n"
           "wait d Bob\n"
           "phase 1 1 0\n"
           "move 8 11 8 10\n"
           "command 1007\n"
           "write resync.btl\n"
           "chat resent\n"
           "wait c checked\n"
           "command 201\n"
           "phase 1 1 3\n"
           "write phase1.btl\n"
           "chat rebel melee\n"
           "wait c seen melee\n"
           "command 201\n"
           "wait c union turn\n"
           "write phase2.btl\n"
           "chat seen union turn\n"
           "wait c union melee\n"
           "write phase3.btl\n"
           "chat seen union melee\n"
           "phase 2 1 0\n"
           "write phase4.btl\n"
           "chat bye\n";
}

TEST_F(TwoWindows, ResyncInTheCallersTurnLeavesOneMachineInControlAndOneBattlePhaseByPhase)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", ResyncHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> caller = StartWindow("rebel", ResyncCallerScript(port));

    const int host_code = host->Finish(kGameMs);
    const int caller_code = caller->Finish(kGameMs);
    EXPECT_EQ(host_code, 0) << host->StandardError() << Said(*host);
    EXPECT_EQ(caller_code, 0) << caller->StandardError() << Said(*caller);
    // The Commander moved his own unit; nothing either sent was refused.
    EXPECT_FALSE(caller->Lines("script: move 8 11 8 10").empty());
    for (LineProcess* window : {host.get(), caller.get()}) {
        SCOPED_TRACE(window == host.get() ? "host" : "caller");
        for (const std::string& line : window->Lines("script: took "))
            EXPECT_EQ(line.find(" dropped"), std::string::npos) << line;
        EXPECT_FALSE(window->Lines("script: done").empty());
    }
    EXPECT_FALSE(host->Lines("script: status Cannot advance phase while under Remote Control").empty())
        << "the host took control of the caller's turn";
    for (const char* name : {"resync.btl", "phase1.btl", "phase2.btl", "phase3.btl", "phase4.btl"}) {
        SCOPED_TRACE(name);
        const std::string union_battle = FileText(root_ / "union" / name);
        ASSERT_FALSE(union_battle.empty());
        EXPECT_TRUE(union_battle == FileText(root_ / "rebel" / name)) << "the two windows' battles differ";
    }
}

// One battle on every machine under fog of war. The host (Alice, the Union's
// Commander) starts a new battle with fog of war; Bob calls for the Rebels and
// Carol as a second Union player, who is given Brigade 1.6. After each action
// the one who made it says so, and every window writes its battle once it has
// seen it. Each machine keeps its own side's fog flag clear and the other's
// set, so the Rebel's battle is compared with its two flags turned the host's
// way; the host's and Carol's are compared as they stand. Before play the host
// sets the turn timer and cancels it: each caller gets one box for each.
std::string FogOpening(const std::string& name)
{
    return "dialog ChooseDialog OK\n"
           "timeout " + std::to_string(kScriptWait) + "\n"
           "dialog PlayerDialog OK 101=" + name + "\n";
}

// Every window writes its battle when it has seen an action; the waits order
// the writes and the next action behind them. In the Confederate turn Bob moves
// his supply train two hexes, brings an infantry regiment up and fires at the
// Union cavalry, goes on into his Melee Phase, attacks the cavalry and goes on
// into the Union turn; there Carol moves her cavalry, and Alice ends the turn.
std::string FogHostScript()
{
    return FogOpening("Alice") + "listen 127.0.0.1 0\n"
                                 "command 1001\n"
                                 "file Scenarios/kessick.scn\n"
                                 "dialog NewModemDialog OK 103=1\n"
                                 "command 101\n"
                                 "portfile host.port\n"
                                 "wait e Bob\n"
                                 "wait e Carol\n"
                                 "assign Carol 1.6\n"
                                 "dialog TimerDialog OK 101=1\n"
                                 "command 1012\n"
                                 "dialog TimerDialog OK 101=0\n"
                                 "command 1012\n"
                                 "chat ready\n"
                                 "wait c rebel moved\n"
                                 "write move.btl\n"
                                 "chat alice seen moved\n"
                                 "wait c rebel fired\n"
                                 "write fire.btl\n"
                                 "chat alice seen fired\n"
                                 "wait c rebel melee\n"
                                 "write melee.btl\n"
                                 "chat alice seen melee\n"
                                 "wait c rebel fought\n"
                                 "write fight.btl\n"
                                 "chat alice seen fought\n"
                                 "wait c rebel next\n"
                                 "write next.btl\n"
                                 "chat alice seen next\n"
                                 "wait c carol moved\n"
                                 "write carol.btl\n"
                                 "chat alice seen carol\n"
                                 "wait c rebel seen carol\n"
                                 "command 201\n"
                                 "command 201\n"
                                 "phase 2 1 0\n"
                                 "chat alice next turn\n"
                                 "wait c rebel turn two\n"
                                 "write turn.btl\n"
                                 "chat alice seen turn\n"
                                 "wait c carol done\n";
}

// Bob's action: done, written, told; the others have written before he goes on.
std::string RebelAction(const std::string& file, const std::string& told)
{
    return "write " + file + "\nchat rebel " + told + "\nwait c alice seen " + told + "\nwait c carol seen " +
           told + "\n";
}

std::string FogRebelScript(const std::string& port)
{
    return FogOpening("Bob 102=0") + "dialog IPAddressDialog OK 1001=127.0.0.1:" + port + "\n"
           "dialog KeyDialog OK 101=vicksburg\n"
           "command 1002\n"
           "wait c ready\n"
           "phase 1 1 0\n"
           "move 9 0 9 1\n"
           "move 9 1 9 2\n" +
           RebelAction("move.btl", "moved") +
           "move 13 2 13 3\n"
           "move 13 3 13 4\n"
           "move 13 4 12 4\n"
           "move 11 3 11 4\n"
           "move 11 4 11 5\n"
           "move 11 5 11 6\n"
           "move 17 1 17 2\n"
           "move 17 2 17 3\n"
           "move 17 3 16 3\n"
           "move 16 3 16 4\n"
           "command 1627\n"
           "drop 12 4 12 6\n"
           "command 1627\n" +
           RebelAction("fire.btl", "fired") +
           "command 201\n"
           "phase 1 1 3\n" +
           RebelAction("melee.btl", "melee") +
           "drop 16 4 15 5\n"
           "command 404\n" +
           RebelAction("fight.btl", "fought") +
           "command 201\n"
           "phase 1 0 0\n"
           "chat rebel next\n"
           "wait c alice seen next\n"
           "write next.btl\n"
           "chat rebel seen next\n"
           "wait c carol moved\n"
           "write carol.btl\n"
           "chat rebel seen carol\n"
           "wait c alice next turn\n"
           "phase 2 1 0\n"
           "write turn.btl\n"
           "chat rebel turn two\n"
           "wait c alice seen turn\n"
           "wait c carol seen turn\n"
           "chat rebel done\n";
}

// Carol writes once she has seen each of Bob's actions.
std::string SecondSees(const std::string& file, const std::string& told)
{
    return "wait c rebel " + told + "\nwrite " + file + "\nchat carol seen " + told + "\n";
}

std::string FogSecondScript(const std::string& port)
{
    return FogOpening("Carol 102=1") + "dialog IPAddressDialog OK 1001=127.0.0.1:" + port +
           "\n"
           "command 1002\n"
           "wait c ready\n" +
           SecondSees("move.btl", "moved") + SecondSees("fire.btl", "fired") +
           SecondSees("melee.btl", "melee") + SecondSees("fight.btl", "fought") +
           "wait c rebel next\n"
           "wait c alice seen next\n"
           "write next.btl\n"
           "wait c rebel seen next\n"
           "move 12 6 13 6\n"
           "write carol.btl\n"
           "chat carol moved\n"
           "wait c rebel turn two\n"
           "write turn.btl\n"
           "chat carol seen turn\n"
           "wait c rebel done\n"
           "chat carol done\n";
}

// The battle with the fog-of-war flags of its two sides exchanged: the last
// lines of a battle under manual control are each side's control mode, fog flag
// and count of commanders (none), then the count of computer orders (none).
std::string FogTurnedAround(std::string battle)
{
    const auto line_start = [&](size_t end) {
        const size_t previous = battle.rfind('\n', end - 1);
        return previous == std::string::npos ? 0 : previous + 1;
    };
    if (battle.size() < 2 || battle.compare(battle.size() - 2, 2, "0\n") != 0)
        return battle;
    const size_t orders = battle.size() - 2;
    const size_t side1 = line_start(orders - 1);
    const size_t side0 = line_start(side1 - 1);
    const size_t flag0 = battle.find(' ', side0) + 1;
    const size_t flag1 = battle.find(' ', side1) + 1;
    if (flag0 == 0 || flag1 == 0 || flag0 >= side1 || flag1 >= orders)
        return battle;
    std::swap(battle[flag0], battle[flag1]);
    return battle;
}

TEST_F(TwoWindows, UnderFogOfWarEveryMachineHoldsOneBattleAfterEachAction)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", FogHostScript(), "1863");
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> rebel = StartWindow("rebel", FogRebelScript(port), "1863");
    ASSERT_FALSE(host->WaitFor("script: took e 2 ok", kStartMs).empty()) << host->StandardError();
    std::unique_ptr<LineProcess> second = StartWindow("second", FogSecondScript(port), "1863");

    FinishWindows({{"host", host.get()}, {"rebel", rebel.get()}, {"second", second.get()}});
    // The host set the timer in the new battle and cancelled it: one box each.
    for (LineProcess* caller : {rebel.get(), second.get()}) {
        EXPECT_EQ(caller->Lines("script: box Timer Message: Timer has been set to 1 minute").size(), 1u);
        EXPECT_EQ(caller->Lines("script: box Timer Message: Timer has been canceled").size(), 1u);
    }
    struct Action {
        const char* file;
        const char* what;
    };
    for (const Action& action : {Action{"move.btl", "the Rebel caller moves two hexes"},
                                 Action{"fire.btl", "the Rebel caller moves up and fires"},
                                 Action{"melee.btl", "the Rebel caller's Next into its Melee Phase"},
                                 Action{"fight.btl", "the Rebel caller's melee"},
                                 Action{"next.btl", "the Rebel caller's Next into the Union turn"},
                                 Action{"carol.btl", "the second Union player moves"},
                                 Action{"turn.btl", "the host's Next through the Union turn"}}) {
        SCOPED_TRACE(action.what);
        const std::string union_battle = FileText(root_ / "union" / action.file);
        ASSERT_FALSE(union_battle.empty());
        EXPECT_TRUE(union_battle == FileText(root_ / "second" / action.file))
            << "host and second Union player differ";
        const std::string rebel_battle = FileText(root_ / "rebel" / action.file);
        EXPECT_NE(rebel_battle, union_battle) << "each machine hides the other side";
        EXPECT_TRUE(union_battle == FogTurnedAround(rebel_battle)) << "host and Rebel caller differ";
    }
    // The fire and the melee took effect: their targets are no longer as they were.
    EXPECT_EQ(FileText(root_ / "union" / "fire.btl").find("\n1 1.6.2 1 1 180 0 0 262144 0 12 6\n"),
              std::string::npos);
    EXPECT_EQ(FileText(root_ / "union" / "fight.btl").find("\n1 1.6.3 1 1 170 0 0 262144 0 15 5\n"),
              std::string::npos);
    EXPECT_NE(FileText(root_ / "union" / "melee.btl").find("\n1 1.6.3 1 1 170 0 0 262144 0 15 5\n"),
              std::string::npos);
}

// Under the turn timer nobody plays: the host (the Union's Commander) sets one
// minute and every phase ends by it, on the machine of the side's Commander. The
// second Confederate player never touches his machine: each phase box he gets
// stays open until the next phase begins, and his machine goes through the same
// phases as the host's. The host learns that the timer ended the Confederate
// phases (p1), whose automatic save asks for no file name. Once the host has
// cancelled the timer in the second Union turn, all three write their battles.
std::string TimerHostScript()
{
    return Opening() + "listen 127.0.0.1 0\n"
                       "dialog PlayerDialog OK 101=Union\n"
                       "command 1001\n"
                       "portfile host.port\n"
                       "wait e Rebel\n"
                       "wait e Second\n"
                       "dialog TimerDialog OK 101=1\n"
                       "command 1012\n"
                       "wait p 1\n"
                       "phase 2 0 0\n"
                       "dialog TimerDialog OK 101=0\n"
                       "command 1012\n"
                       "write timer.btl\n"
                       "chat host done\n"
                       "wait c second done\n"
                       "wait c rebel done\n";
}

std::string TimerRebelScript(const std::string& port)
{
    return Opening() + "dialog PlayerDialog OK 101=Rebel 102=0\n"
                       "dialog IPAddressDialog OK 1001=127.0.0.1:" + port + "\n"
                       "dialog KeyDialog OK 101=vicksburg\n"
                       "command 1002\n"
                       "wait c host done\n"
                       "write timer.btl\n"
                       "chat rebel done\n";
}

// Every phase box is left open; the script's statements run only while none is.
std::string TimerSecondScript(const std::string& port)
{
    return Opening() + "leave BlankDialog\n"
                       "dialog PlayerDialog OK 101=Second 102=0\n"
                       "dialog IPAddressDialog OK 1001=127.0.0.1:" + port + "\n"
                       "command 1002\n"
                       "wait c host done\n"
                       "write timer.btl\n"
                       "chat second done\n";
}

TEST_F(TwoWindows, UnderTheTimerAnUntouchedThirdMachineFollowsEveryPhaseWithItsPhaseBoxesLeftOpen)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", TimerHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> rebel = StartWindow("rebel", TimerRebelScript(port));
    ASSERT_FALSE(host->WaitFor("script: took e 2 ok", kStartMs).empty()) << host->StandardError();
    std::unique_ptr<LineProcess> second = StartWindow("second", TimerSecondScript(port));

    FinishWindows({{"host", host.get()}, {"rebel", rebel.get()}, {"second", second.get()}});

    // Every machine went through the host's phases, in its order, and stands in
    // the same one.
    const std::vector<std::string> phases = PhasesSeen(*host);
    ASSERT_GE(phases.size(), 5u) << Said(*host);
    EXPECT_EQ(phases.back(), "2 0 0");
    EXPECT_EQ(PhasesSeen(*rebel), phases) << Said(*rebel);
    EXPECT_EQ(PhasesSeen(*second), phases) << Said(*second);

    // Each box the second player left open closed when the next phase began, and
    // the last one with the Union turn.
    const std::vector<std::string> boxes = second->Lines("script: dialog BlankDialog ");
    ASSERT_GE(boxes.size(), 2u) << Said(*second);
    int opened = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].find(" left open at ") == std::string::npos)
            continue;
        ++opened;
        const std::string at = boxes[i].substr(boxes[i].find(" at ") + 4);
        const auto shown = std::find(phases.begin(), phases.end(), at);
        ASSERT_NE(shown, phases.end()) << boxes[i];
        ASSERT_NE(shown + 1, phases.end()) << boxes[i];
        ASSERT_LT(i + 1, boxes.size()) << "the box of " << at << " stayed open";
        EXPECT_EQ(boxes[i + 1], "script: dialog BlankDialog closed 1 at " + *(shown + 1)) << boxes[i];
    }
    EXPECT_GE(opened, 2) << "a box of each Confederate phase\n" << Said(*second);

    const std::string union_battle = FileText(root_ / "union" / "timer.btl");
    ASSERT_FALSE(union_battle.empty());
    EXPECT_TRUE(union_battle == FileText(root_ / "rebel" / "timer.btl")) << "host and Rebel caller differ";
    EXPECT_TRUE(union_battle == FileText(root_ / "second" / "timer.btl")) << "host and second caller differ";
}

// A host started as such waits for a caller's key before it reads its battle:
// from the start-up's File Selection Dialog (Direct-Play Host, the demo) or from
// "-h kessick.scn". The caller is asked for the key when it joins, its answer
// starts the host's battle and the copy reaches the caller. The caller moves and
// ends its turn, the host moves and ends its own; after each the battles of the
// two windows are equal byte for byte.
// Under the turn timer the host, the Union's only player, leaves in the Union
// turn. The Confederate Commander becomes host: it is told so, and that the Union
// has nobody left and how its phases end; its countdown ends the Union's phases
// and its own the Confederates'. The second Confederate player never touches his
// machine: the box telling him the host has left stays open until the next Union
// turn, and meanwhile his machine goes through the same phases as the new host's.
// There the new host cancels the timer, both write their battles, and the new
// host's Next ends the Union phase, which nobody plays.
std::string LeavingHostScript()
{
    return Opening() + "listen 127.0.0.1 0\n"
                       "dialog PlayerDialog OK 101=Union\n"
                       "command 1001\n"
                       "portfile host.port\n"
                       "wait e Rebel\n"
                       "wait e Second\n"
                       "dialog TimerDialog OK 101=1\n"
                       "command 1012\n"
                       "phase 1 0 0\n"
                       "command 1001\n";
}

// The new host's player reads the box telling him that he hosts only in the
// Confederate turn after: the Union phases end under it meanwhile.
std::string NewHostScript(const std::string& port)
{
    return Opening() + "box \"Multi-Player Message\" OK\n"
                       "box \"Multi-Player Message\" OK\n"
                       "box \"Multi-Player Message\" OK at 2 1 0\n"
                       "dialog PlayerDialog OK 101=Rebel 102=0\n"
                       "dialog IPAddressDialog OK 1001=127.0.0.1:" + port + "\n"
                       "dialog KeyDialog OK 101=vicksburg\n"
                       "command 1002\n"
                       "phase 2 0 0\n"
                       "dialog TimerDialog OK 101=0\n"
                       "command 1012\n"
                       "write leave.btl\n"
                       "chat rebel done\n"
                       "wait c second done\n"
                       "command 201\n"
                       "write next.btl\n"
                       "chat rebel next\n"
                       "wait c second next\n";
}

std::string AwaySecondScript(const std::string& port)
{
    return Opening() + "leave BlankDialog\n"
                       "box \"Multi-Player Message\" OK at 2 0 0\n"
                       "dialog PlayerDialog OK 101=Second 102=0\n"
                       "dialog IPAddressDialog OK 1001=127.0.0.1:" + port + "\n"
                       "command 1002\n"
                       "wait c rebel done\n"
                       "write leave.btl\n"
                       "chat second done\n"
                       "wait c rebel next\n"
                       "write next.btl\n"
                       "chat second next\n";
}

TEST_F(TwoWindows, TheOnlyPlayerOfTheSideToMoveLeavesUnderTheTimerAndTheBattleGoesOn)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", LeavingHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> rebel = StartWindow("rebel", NewHostScript(port));
    ASSERT_FALSE(host->WaitFor("script: took e 2 ok", kStartMs).empty()) << host->StandardError();
    std::unique_ptr<LineProcess> second = StartWindow("second", AwaySecondScript(port));

    FinishWindows({{"host", host.get()}, {"rebel", rebel.get()}, {"second", second.get()}});

    // The host left in the Union turn; the two others went on through the same
    // phases, into the next Union turn and, by the new host's Next, past it.
    ASSERT_FALSE(PhasesSeen(*host).empty()) << Said(*host);
    EXPECT_EQ(PhasesSeen(*host).back(), "1 0 0") << Said(*host);
    const std::vector<std::string> phases = PhasesSeen(*rebel);
    const auto union_turn = std::find(phases.begin(), phases.end(), "2 0 0");
    ASSERT_NE(union_turn, phases.end()) << Said(*rebel);
    ASSERT_NE(union_turn + 1, phases.end()) << "the new host's Next ended no phase\n" << Said(*rebel);
    EXPECT_EQ(PhasesSeen(*second), phases) << Said(*second);
    EXPECT_TRUE(rebel->Lines("script: status Cannot advance phase").empty()) << Said(*rebel);

    // The new host was told that it hosts, and what to do for the Union; its box
    // stayed open while its countdown ended the Union's phases.
    EXPECT_EQ(
        rebel->Lines("script: box Multi-Player Message: You are the Commander for your side -> OK").size(),
        1u)
        << Said(*rebel);
    EXPECT_EQ(rebel->Lines("script: box Multi-Player Message: Player 'Union' has left the game -> OK").size(),
              1u)
        << Said(*rebel);
    EXPECT_EQ(
        rebel->Lines("script: box Multi-Player Message: You are now the host computer left open at 1 0 ")
            .size(),
        1u)
        << Said(*rebel);
    EXPECT_EQ(rebel->Lines("script: box Multi-Player Message closed OK at 2 1 0").size(), 1u) << Said(*rebel);
    EXPECT_EQ(rebel->Lines("script: box Multi-Player Message: The Union side has no player left.").size(), 1u)
        << Said(*rebel);

    // The second player's box stayed open from the Union turn the host left in
    // until the next one, phases later: his machine followed them behind it.
    const std::vector<std::string> opened =
        second->Lines("script: box Multi-Player Message: Player 'Union' has left the game left open at ");
    ASSERT_EQ(opened.size(), 1u) << Said(*second);
    const std::string at = opened[0].substr(opened[0].rfind(" at ") + 4);
    const auto left = std::find(phases.begin(), phases.end(), at);
    ASSERT_NE(left, phases.end()) << opened[0];
    EXPECT_GE(union_turn - left, 2) << "the box was up while the battle went through phases\n"
                                    << Said(*second);
    EXPECT_EQ(second->Lines("script: box Multi-Player Message closed OK at 2 0 0").size(), 1u)
        << Said(*second);

    for (const char* name : {"leave.btl", "next.btl"}) {
        SCOPED_TRACE(name);
        const std::string rebel_battle = FileText(root_ / "rebel" / name);
        ASSERT_FALSE(rebel_battle.empty());
        const std::string second_battle = FileText(root_ / "second" / name);
        EXPECT_TRUE(rebel_battle == second_battle)
            << "new host and second caller differ, " << FirstDifference(rebel_battle, second_battle);
    }
}

std::string WaitingHostScript(bool from_selection)
{
    return std::string(from_selection ? "dialog FileSelDialog OK 105=1\n" : "") + "timeout " +
           std::to_string(kScriptWait) +
           "\n"
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Alice\n"
           "dialog NewModemDialog OK\n"
           "portfile host.port\n"
           "wait k\n"
           "phase 1 0 0\n"
           "write rebel.btl\n"
           "chat union turn\n"
           "wait c rebel seen union turn\n"
           "move 11 10 11 9\n"
           "command 201\n"
           "phase 1 0 3\n"
           "command 201\n"
           "wait c rebel turn two\n"
           "write union.btl\n"
           "chat bye\n";
}

// The machine whose side's turn starts writes first and says so; the other
// writes once it has heard.
std::string KeyedCallerScript(const std::string& port)
{
    return "timeout " + std::to_string(kScriptWait) +
           "\n"
           "dialog PlayerDialog OK 101=Bob 102=0\n"
           "dialog IPAddressDialog OK 1001=127.0.0.1:" +
           port +
           "\n"
           "dialog KeyDialog OK 101=vicksburg\n"
           "wait s\n"
           "phase 1 1 0\n"
           "move 8 11 8 10\n"
           "command 201\n"
           "phase 1 1 3\n"
           "command 201\n"
           "wait c union turn\n"
           "write rebel.btl\n"
           "chat rebel seen union turn\n"
           "phase 2 1 0\n"
           "write union.btl\n"
           "chat rebel turn two\n"
           "wait c bye\n";
}

TEST_F(TwoWindows, AHostStartedAsSuchStartsItsBattleOnTheCallersKeyAndBothPlayIt)
{
    struct Start {
        const char* what;
        bool from_selection;
        QStringList host_arguments;
    };
    for (const Start& start : {Start{"the start-up's File Selection Dialog", true, {"-T"}},
                               Start{"-h kessick.scn", false, {"-T", "-h", "kessick.scn"}}}) {
        SCOPED_TRACE(start.what);
        for (const char* home : {"union", "rebel"}) {
            fs::remove(root_ / home / "host.port");
            fs::remove(root_ / home / "rebel.btl");
            fs::remove(root_ / home / "union.btl");
        }
        std::unique_ptr<LineProcess> host =
            StartWindow("union", WaitingHostScript(start.from_selection), nullptr, start.host_arguments);
        const std::string port = HostPort(*host, "union");
        ASSERT_FALSE(port.empty()) << host->StandardError();
        std::unique_ptr<LineProcess> caller =
            StartWindow("rebel", KeyedCallerScript(port), nullptr, {"-T", "-c"});

        FinishWindows({{"host", host.get()}, {"caller", caller.get()}});
        EXPECT_FALSE(host->Lines("script: took k ").empty()) << "the caller's key reached the host";
        EXPECT_FALSE(caller->Lines("script: move 8 11 8 10").empty());
        EXPECT_FALSE(host->Lines("script: move 11 10 11 9").empty());
        for (const char* name : {"rebel.btl", "union.btl"}) {
            SCOPED_TRACE(name);
            const std::string union_battle = FileText(root_ / "union" / name);
            ASSERT_FALSE(union_battle.empty());
            EXPECT_NE(union_battle.find("Kessick"), std::string::npos) << "the chosen battle";
            const std::string rebel_battle = FileText(root_ / "rebel" / name);
            EXPECT_TRUE(union_battle == rebel_battle)
                << "the two windows' battles differ, " << FirstDifference(union_battle, rebel_battle);
        }
    }
}

// A host resumes a network save enciphered with a key ("-h -o t3.btx"). The
// caller's first key is wrong: the host stays waiting, reads and writes nothing
// and sends no battle; the caller is told in plain words and asked again. The
// right key comes either from that question or, after the caller has cancelled
// twice (the second time nothing is sent), with Modes > New Encryption Key. It
// starts the battle on both machines: the caller moves and ends its turn, the
// host its own, and after each the two battles are equal byte for byte. Until
// the test has looked at the saves folder the caller does not play (the host's
// automatic save after a phase rewrites the battle's file).
std::string ResumingHostScript()
{
    return "timeout " + std::to_string(kScriptWait) +
           "\n"
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Alice\n"
           "portfile host.port\n"
           "wait c rebel has the battle\n"
           "phase 1 0 0\n"
           "write rebel.btl\n"
           "chat union turn\n"
           "wait c rebel seen union turn\n"
           "move 11 10 11 9\n"
           "command 201\n"
           "phase 1 0 3\n"
           "command 201\n"
           "wait c rebel turn two\n"
           "write union.btl\n"
           "chat bye\n";
}

std::string WrongKeyCallerScript(const std::string& port, const std::string& keys)
{
    return "timeout " + std::to_string(kScriptWait) +
           "\n"
           "dialog PlayerDialog OK 101=Bob 102=0\n"
           "dialog IPAddressDialog OK 1001=127.0.0.1:" +
           port + "\n" + keys +
           "wait s\n"
           "chat rebel has the battle\n"
           "waitfile checked\n"
           "phase 1 1 0\n"
           "move 8 11 8 10\n"
           "command 201\n"
           "phase 1 1 3\n"
           "command 201\n"
           "wait c union turn\n"
           "write rebel.btl\n"
           "chat rebel seen union turn\n"
           "phase 2 1 0\n"
           "write union.btl\n"
           "chat rebel turn two\n"
           "wait c bye\n";
}

// Every file of a folder with its bytes and its time of last change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> FolderState(const fs::path& folder)
{
    std::map<std::string, std::pair<std::string, fs::file_time_type>> state;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            state[fs::relative(entry.path(), folder).string()] = {FileText(entry.path()),
                                                                  entry.last_write_time()};
    return state;
}

// The place of the first of the lines that starts with `head`, or -1.
int FirstLine(const std::vector<std::string>& lines, const std::string& head)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(head, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

TEST_F(TwoWindows, AHostResumingAnEncipheredSaveWaitsThroughAWrongKeyAndStartsOnTheRightOne)
{
    struct Way {
        const char* what;
        // The caller's answers to the Key Dialog, and what it does after them.
        std::string keys;
        // The keys the host receives, and the times the caller is told.
        size_t keys_sent;
        size_t told;
    };
    const std::string told_box = "script: box Multi-Player Message: The encryption key you sent did not open "
                                 "the host's battle.";
    for (const Way& way :
         {Way{"the right key typed when asked again",
              "dialog KeyDialog OK 101=wrong\n"
              "dialog KeyDialog OK 101=vicksburg\n",
              2, 1},
          Way{"asked again and cancelled twice, then Modes > New Encryption Key",
              "dialog KeyDialog OK 101=wrong\n"
              "dialog KeyDialog Cancel\n"
              "dialog KeyDialog Cancel\n"
              "wait K\n"
              "wait K\n"
              "dialog KeyDialog OK 101=vicksburg\n"
              "command 1006\n",
              3, 2}}) {
        SCOPED_TRACE(way.what);
        for (const char* home : {"union", "rebel"}) {
            for (const char* name : {"host.port", "rebel.btl", "union.btl", "checked"})
                fs::remove(root_ / home / name);
        }
        // The network save, written with the key "vicksburg" by the headless peer.
        const fs::path saves = root_ / "union" / "Saves";
        fs::remove(saves / "t3.btx");
        ASSERT_TRUE(WriteNetworkSave(saves / "t3.btx", "vicksburg"));
        const std::string save = FileText(saves / "t3.btx");
        ASSERT_EQ(save.find("Kessick"), std::string::npos) << "the save is enciphered";
        const auto saves_before = FolderState(saves);

        std::unique_ptr<LineProcess> host =
            StartWindow("union", ResumingHostScript(), nullptr, {"-T", "-h", "-o", "t3.btx"});
        const std::string port = HostPort(*host, "union");
        ASSERT_FALSE(port.empty()) << host->StandardError();
        std::unique_ptr<LineProcess> caller =
            StartWindow("rebel", WrongKeyCallerScript(port, way.keys), nullptr, {"-T", "-c"});

        // The battle has reached the caller, and nobody has played yet: nothing of
        // the host's saves has been written or changed.
        ASSERT_FALSE(caller->WaitFor("script: took s ", kStartMs).empty()) << Said(*caller) << Said(*host);
        EXPECT_TRUE(FolderState(saves) == saves_before) << "the saves folder changed before play began";
        std::ofstream(root_ / "rebel" / "checked") << "\n";

        FinishWindows({{"host", host.get()}, {"caller", caller.get()}});
        const std::vector<std::string> host_lines = host->Lines("script: ");
        const std::vector<std::string> caller_lines = caller->Lines("script: ");
        // Every wrong key reached the host and left it waiting: it took the battle
        // only after the last key, and sent one copy, after the caller was told.
        EXPECT_EQ(host->Lines("script: took k ").size(), way.keys_sent) << Said(*host);
        int last_key = -1;
        for (size_t i = 0; i < host_lines.size(); ++i)
            if (host_lines[i].rfind("script: took k ", 0) == 0)
                last_key = static_cast<int>(i);
        EXPECT_LT(last_key, FirstLine(host_lines, "script: at ")) << "the host started before the right key";
        EXPECT_EQ(caller->Lines(told_box).size(), way.told) << Said(*caller);
        EXPECT_EQ(caller->Lines("script: took s ").size(), 1u) << "one copy of the battle, once it was read";
        EXPECT_LT(FirstLine(caller_lines, told_box), FirstLine(caller_lines, "script: took s "));
        EXPECT_TRUE(BoxesInPlay(*host).empty()) << "no box on the host: " << Said(*host);
        EXPECT_FALSE(caller->Lines("script: move 8 11 8 10").empty());
        EXPECT_FALSE(host->Lines("script: move 11 10 11 9").empty());
        for (const char* name : {"rebel.btl", "union.btl"}) {
            SCOPED_TRACE(name);
            const std::string union_battle = FileText(root_ / "union" / name);
            ASSERT_FALSE(union_battle.empty());
            EXPECT_NE(union_battle.find("Kessick"), std::string::npos) << "the saved battle";
            const std::string rebel_battle = FileText(root_ / "rebel" / name);
            EXPECT_TRUE(union_battle == rebel_battle)
                << "the two windows' battles differ, " << FirstDifference(union_battle, rebel_battle);
        }
    }
}

} // namespace
