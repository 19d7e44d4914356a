// Play by e-mail between two cores, each with its own engine and game folder:
// A plays a turn and writes; B reads, watches the replay, plays and writes; A
// reads. Passwords, the mid-turn file, hot-seat and the files refused.

#include "ProtocolSupport.h"

#include "model/Misc.h"
#include "multiplayer/Bids.h"
#include "multiplayer/EmailPlay.h"
#include "multiplayer/HeadlessWindow.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace
{

namespace fs = std::filesystem;

struct ScriptedHost : EmailHost {
    Control* engine = nullptr;
    ModeState* state = nullptr;
    bool encrypt = false;
    std::vector<std::string> passwords; // answers to the password dialog, in turn
    int asked = 0;
    char replay_answer = 'y';
    std::string replay_path;
    std::vector<std::string> boxes;
    int questions = 0;

    std::optional<std::string> AskPassword(int) override
    {
        ++asked;
        if (passwords.empty())
            return std::nullopt;
        std::string answer = passwords.front();
        passwords.erase(passwords.begin());
        return answer;
    }
    void Box(const std::string& text, const std::string&) override { boxes.push_back(text); }
    char ReplayQuestion(const std::string& text) override
    {
        ++questions;
        boxes.push_back(text);
        return replay_answer;
    }
    void StartReplay(const std::string& path) override { replay_path = path; }
    // The window's start (a turn resumed) and the showing of a new turn.
    int startups = 0;
    std::vector<bool> shown_turns; // each with its reset-view flag
    int new_phases = 0;
    bool Startup() override
    {
        ++startups;
        return true;
    }
    void ShowTurn(bool reset_view) override { shown_turns.push_back(reset_view); }
    // The commander's between-phase work, as the Turn menu runs it.
    void NewPhase() override
    {
        ++new_phases;
        if (!IsLocalControl(*state, *engine))
            return;
        TextString report;
        List<HexCoor> hexes, rout;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        engine->NewPhase(report, hexes, rout, arrivals, released);
    }
    bool EncryptSetting() override { return encrypt; }
};

// One player's machine.
struct Core {
    explicit Core(const fs::path& folder, int mode) : saves(folder)
    {
        fs::create_directories(saves);
        state.mode = mode;
        host.engine = &engine;
        host.state = &state;
    }
    fs::path saves;
    Control engine;
    ModeState state;
    MessageLogFile log;
    MessageSender sender{state, engine, log};
    ScriptedHost host;
    EmailPlay email{state, engine, sender, log, host, saves.string()};

    // A unit of the side to move takes one step, and the turn ends as the Turn
    // menu ends it: the phase message, then the engine's advance.
    void PlayTurn()
    {
        const int side = engine.SideToMove();
        for (int c = 0; c < engine.Width(); ++c)
            for (int r = 0; r < engine.Height(); ++r) {
                if (engine.TopUnitSide(c, r) != side)
                    continue;
                for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                    HexCoor to;
                    if (engine.Adjacent(d, c, r, to) && engine.Stack(to.column, to.row).IsEmpty()) {
                        int selection[1] = {1};
                        engine.MoveTo(c, r, to.column, to.row, selection, 1);
                        sender.ModemMove({c, r}, to);
                        do
                            sender.ModemPhase();
                        while (engine.NextPhase() && engine.SideToMove() == side);
                        return;
                    }
                }
            }
    }
    std::string Write()
    {
        std::ostringstream out;
        EXPECT_TRUE(email.Write(out)) << email.Failure();
        return out.str();
    }
    bool Read(const std::string& file)
    {
        std::istringstream in(file);
        return email.Read(in);
    }
    // The replay the window would run from its timer, then the own turn.
    void WatchReplay()
    {
        ASSERT_FALSE(host.replay_path.empty());
        HeadlessWindow window(engine);
        MessageReader reader(state, engine, window);
        ReplayStepper replay(state, reader);
        replay.Start(std::make_unique<std::ifstream>(host.replay_path, std::ios::binary));
        for (;;) {
            const ReplayStepper::Step step = replay.Next();
            ASSERT_FALSE(step.error) << step.reason;
            if (step.ended)
                break;
        }
        host.replay_path.clear();
    }
    std::string TurnLog() const
    {
        std::ifstream in(saves / "pbemail.yyy", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

std::string Masked(Control& e)
{
    std::string text = e.Phase::Title(false).Text();
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r)
            text += HexState(e, {c, r}, false) + "\n";
    return text;
}

// The first line where two masked battles differ, "" when none.
std::string Difference(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    std::string p, q;
    for (int line = 1;; ++line) {
        p.clear();
        q.clear();
        const bool more = static_cast<bool>(std::getline(x, p));
        const bool more2 = static_cast<bool>(std::getline(y, q));
        if (!more && !more2)
            return "";
        if (p != q)
            return std::to_string(line) + ": " + p + " / " + q;
    }
}

class EmailGame : public DemoTest
{
  protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        root = fs::temp_directory_path() / ("kdx_email_" + std::to_string(::getpid()));
        fs::remove_all(root);
    }
    void TearDown() override
    {
        fs::remove_all(root);
        DemoTest::TearDown();
    }

    // A starts the demo as the side that moves first and plays its turn (or
    // only starts it).
    std::unique_ptr<Core> FirstTurn(int mode, bool encrypt, bool play = true)
    {
        auto a = std::make_unique<Core>(root / "a", mode);
        std::istringstream in(DemoScenarioText());
        TextString report;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        List<HexCoor> hexes;
        EXPECT_TRUE(a->engine.New(in, report, arrivals, released, hexes));
        a->state.local_side = a->engine.SideToMove();
        a->host.encrypt = encrypt;
        EXPECT_TRUE(a->email.RestartLog());
        a->sender.SendAll();
        if (play)
            a->PlayTurn();
        return a;
    }

    fs::path root;
};

TEST_F(EmailGame, TwoPlayersTakeTurnsPlainAndEnciphered)
{
    for (bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "enciphered" : "plain");
        auto a = FirstTurn(kModeEmail, encrypt);
        a->host.passwords = {"alpha"};
        const std::string first = a->Write();
        EXPECT_EQ(first.rfind(encrypt ? "----- PEMX Header -----" : "----- PEM Header -----", 0), 0u);
        EXPECT_EQ(a->host.asked, encrypt ? 1 : 0);

        Core b(root / "b", kModeEmail);
        b.host.encrypt = encrypt;
        b.host.replay_answer = 'y';
        const std::string mail = "From: the other player\nSubject: my turn\n\n" + first;
        ASSERT_TRUE(b.Read(mail)) << b.email.Failure();
        EXPECT_EQ(b.state.local_side, OtherSide(a->state.local_side));
        EXPECT_EQ(b.host.questions, 1);
        b.WatchReplay();
        EXPECT_EQ(Difference(Masked(b.engine), Masked(a->engine)), "");
        ASSERT_TRUE(b.email.BattleStart(true, false));
        // A new turn starts through its phase start alone, not the window's start.
        EXPECT_EQ(b.host.startups, 0);
        EXPECT_EQ(b.host.shown_turns, std::vector<bool>{false});
        EXPECT_EQ(b.host.new_phases, 1);
        EXPECT_TRUE(IsLocalControl(b.state, b.engine));
        // the new turn log starts with the whole battle
        EXPECT_EQ(b.TurnLog().rfind("s", 0), 0u);
        b.host.passwords = {"bravo"};
        b.PlayTurn();
        const std::string second = b.Write();
        const int a_side = a->state.local_side;
        EXPECT_EQ(b.email.Password(a_side), encrypt ? "alpha" : "");
        EXPECT_EQ(b.email.Password(OtherSide(a_side)), encrypt ? "bravo" : "");

        a->host.replay_answer = 'n';
        a->host.passwords = {"alpha"};
        a->host.asked = 0;
        a->host.startups = 0;
        a->host.shown_turns.clear();
        ASSERT_TRUE(a->Read(second)) << a->email.Failure();
        EXPECT_EQ(a->host.startups, 0);
        EXPECT_EQ(a->host.shown_turns, std::vector<bool>{true})
            << "the replay declined: the view starts again";
        EXPECT_EQ(a->host.asked, encrypt ? 1 : 0);
        EXPECT_TRUE(IsLocalControl(a->state, a->engine));
        EXPECT_GE(a->engine.Turn(), b.engine.Turn());
        fs::remove_all(root);
    }
}

TEST_F(EmailGame, AWrongOrCancelledPasswordStopsTheTurn)
{
    auto a = FirstTurn(kModeEmail, true);
    a->host.passwords = {"alpha"};
    const std::string first = a->Write();
    Core b(root / "b", kModeEmail);
    ASSERT_TRUE(b.Read(first));
    b.WatchReplay();
    ASSERT_TRUE(b.email.BattleStart(true, false));
    b.host.passwords = {"bravo"};
    b.PlayTurn();
    const std::string second = b.Write();
    for (const std::vector<std::string>& answers : {std::vector<std::string>{"Alpha"}, std::vector<std::string>{}}) {
        a->host.passwords = answers;
        EXPECT_FALSE(a->Read(second));
        EXPECT_TRUE(a->state.turn_completed);
        EXPECT_FALSE(IsLocalControl(a->state, a->engine));
    }
}

TEST_F(EmailGame, AFileSavedMidTurnResumesWithoutTheQuestion)
{
    // still A's own turn: the phase is not over
    auto a = FirstTurn(kModeEmail, false, false);
    a->sender.ModemHex(HexCoor(1, 1));
    const std::string log_before = a->TurnLog();
    const std::string file = a->Write();
    EXPECT_NE(file.find("----- PEM Header -----\n0 "), std::string::npos);
    const int phases = a->host.new_phases;
    a->host.startups = 0;
    ASSERT_TRUE(a->Read(file));
    EXPECT_EQ(a->host.questions, 0);
    EXPECT_EQ(a->host.startups, 1) << "a resumed turn goes on through the window's start";
    EXPECT_EQ(a->host.new_phases, phases);
    EXPECT_TRUE(a->host.shown_turns.empty());
    a->sender.ModemHex(HexCoor(2, 2));
    const std::string log_after = a->TurnLog();
    EXPECT_EQ(log_after.rfind(log_before, 0), 0u);
    EXPECT_GT(log_after.size(), log_before.size());
}

TEST_F(EmailGame, HotSeatIsNeverEnciphered)
{
    auto a = FirstTurn(kModeHotSeat, true);
    const std::string file = a->Write();
    EXPECT_EQ(file.rfind("----- PEM Header -----", 0), 0u);
    EXPECT_EQ(a->host.asked, 0);
}

TEST_F(EmailGame, ADamagedFileChangesNothing)
{
    auto a = FirstTurn(kModeEmail, true);
    a->host.passwords = {"alpha"};
    a->email.SetBids(3, -1);
    const std::string good = a->Write();
    Core b(root / "b", kModeEmail);
    ASSERT_TRUE(b.Read(good));
    b.WatchReplay();
    ASSERT_TRUE(b.email.BattleStart(true, false));
    EXPECT_EQ(b.email.OpponentBid(), 3);

    // A plain file of the same battle to damage line by line.
    a->host.encrypt = false;
    a->email.SetEnciphered(false);
    const std::string plain = a->Write();
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = plain;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        return text;
    };
    const std::string line = plain.substr(23, plain.find('\n', 23) - 23);
    const std::string flag_and_side = line.substr(0, 3);
    const size_t battle_start = plain.find('\n', 23) + 1;
    const std::pair<const char*, std::string> cases[] = {
        {"no header", replace("----- PEM Header -----\n", "")},
        {"side 7", replace(flag_and_side, flag_and_side.substr(0, 2) + "7")},
        {"replay flag 2", replace(flag_and_side, std::string("2").append(flag_and_side.substr(1)))},
        {"no Middle marker", replace("----- PEM Middle -----\n", "")},
        {"over-long line", plain.substr(0, battle_start) + std::string(kMaxEmailLine + 1, '1') + "\n" +
                               plain.substr(battle_start)},
        {"unreadable battle", plain.substr(0, battle_start) + "no battle\n" +
                                  plain.substr(plain.find("----- PEM Middle -----"))},
        {"cut file", plain.substr(0, plain.size() * 2 / 3)},
    };
    const std::string battle = Masked(b.engine);
    const std::string log = b.TurnLog();
    const int side = b.state.local_side;
    const std::string password0 = b.email.Password(0), password1 = b.email.Password(1);
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(b.Read(text));
        EXPECT_EQ(Difference(Masked(b.engine), battle), "");
        EXPECT_EQ(b.TurnLog(), log);
        EXPECT_EQ(b.state.local_side, side);
        EXPECT_EQ(b.email.Password(0), password0);
        EXPECT_EQ(b.email.Password(1), password1);
        EXPECT_EQ(b.email.OpponentBid(), 3);
        EXPECT_FALSE(b.state.turn_completed);
    }
    // a bid of 9 reads as no bid (read where this turn was not started yet)
    Core c(root / "c", kModeEmail);
    c.host.replay_answer = 'n';
    ASSERT_TRUE(c.Read(replace(line, flag_and_side + " 9 -1"))) << c.email.Failure();
    EXPECT_EQ(c.email.OpponentBid(), -1);
}

// Every file of a folder with its bytes, to see that a refused read changed none.
std::map<std::string, std::string> FolderBytes(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().filename().string()] = bytes.str();
    }
    return files;
}

// The line (counted from 1) on which `at` lies.
int LineOf(const std::string& text, size_t at)
{
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

TEST_F(EmailGame, EmailDamagedCutAndPlayedTurnFilesAreRefusedWithTheirLine)
{
    auto a = FirstTurn(kModeEmail, false);
    const std::string good = a->Write();
    Core b(root / "b", kModeEmail);
    b.host.replay_answer = 'n';
    ASSERT_TRUE(b.Read(good)) << b.email.Failure();
    EXPECT_TRUE(b.email.ReadReceivedTurn());
    b.PlayTurn();
    b.Write();

    // A unit line of the battle section, and one of the battle the turn log starts with.
    const size_t middle = good.find("----- PEM Middle -----");
    const size_t in_battle = good.find("\n1 3.4.1 ") + 1;
    const size_t in_replay = good.find("\n1 3.4.1 ", middle) + 1;
    ASSERT_LT(in_battle, middle);
    ASSERT_NE(in_replay, std::string::npos + 1);
    auto damaged = [&](size_t at) {
        std::string text = good;
        text.replace(at, text.find('\n', at) - at, "1 3.4.1 2 2 zz9 0 0 @@@ 0 999 -7");
        return text;
    };
    const std::string cut = good.substr(0, 3000);
    std::string after_battle = good;
    const size_t off_map = good.find("|\n", middle) + 2;
    after_battle.insert(off_map, "B 999 999 a report|\n");
    struct Case {
        const char* name;
        std::string file;
        int line;
    };
    const Case cases[] = {
        {"a damaged unit in the battle", damaged(in_battle), LineOf(good, in_battle)},
        {"a damaged unit in the turn log's battle", damaged(in_replay), LineOf(good, in_replay)},
        {"the first 3,000 bytes", cut, LineOf(cut, cut.size() - 1)},
        {"a report on a hex off the map after the battle", after_battle, LineOf(after_battle, off_map)},
    };
    const std::map<std::string, std::string> before = FolderBytes(b.saves);
    const std::string battle = Masked(b.engine);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_FALSE(b.Read(each.file));
        EXPECT_FALSE(b.email.RefusedAsPlayed());
        EXPECT_EQ(b.email.FailureLine(), each.line) << b.email.Failure();
        EXPECT_TRUE(FolderBytes(b.saves) == before);
        EXPECT_EQ(Difference(Masked(b.engine), battle), "");
    }
    // The good file again: its turn was played here already.
    const int questions = b.host.questions;
    EXPECT_FALSE(b.Read(good));
    EXPECT_TRUE(b.email.RefusedAsPlayed());
    EXPECT_EQ(b.host.questions, questions);
    EXPECT_TRUE(FolderBytes(b.saves) == before);
    EXPECT_EQ(Difference(Masked(b.engine), battle), "");

    // Read but not started (Cancel at the replay question): it may be read again.
    Core c(root / "c", kModeEmail);
    c.host.replay_answer = 'c';
    ASSERT_TRUE(c.Read(good));
    c.host.replay_answer = 'n';
    EXPECT_TRUE(c.Read(good)) << c.email.Failure();
}

// The battle line of a file: the line after its header.
std::string BattleLineOf(const std::string& file)
{
    const size_t start = file.find('\n') + 1;
    return file.substr(start, file.find('\n', start) - start);
}

std::string WithBattleLine(std::string file, const std::string& line)
{
    const size_t start = file.find('\n') + 1;
    return file.replace(start, file.find('\n', start) - start, line);
}

// The battle has ended (the Turn menu's flag) while it is in scope.
struct BattleOver {
    BattleOver() { _game_over = true; }
    ~BattleOver() { _game_over = false; }
    BattleOver(const BattleOver&) = delete;
    BattleOver& operator=(const BattleOver&) = delete;
};

int BidBoxes(const ScriptedHost& host)
{
    return static_cast<int>(std::count(host.boxes.begin(), host.boxes.end(),
                                       std::string("Your opponent has placed a PBEM termination bid")));
}

// Once a bid is accepted the bids are over: the battle is written with none beside
// the agreement, and a file that still carries one there (as an older game wrote
// it after a second bid) announces none and leaves none to answer.
TEST_F(EmailGame, NoBidTravelsOrIsAnnouncedOnceTheEndIsAgreed)
{
    auto a = FirstTurn(kModeEmail, false);
    a->email.SetAgreedLevel(2);
    a->email.SetBids(3, 1);
    const std::string written = a->Write();
    const std::string reader = std::to_string(OtherSide(a->state.local_side));
    EXPECT_EQ(BattleLineOf(written), "1 " + reader + " -1 -1 2");
    Core b(root / "b", kModeEmail);
    b.host.replay_answer = 'n';
    ASSERT_TRUE(b.Read(WithBattleLine(written, "1 " + reader + " 3 -1 2"))) << b.email.Failure();
    EXPECT_EQ(b.email.OpponentBid(), -1);
    EXPECT_EQ(b.email.AgreedLevel(), 2);
    EXPECT_EQ(BidBoxes(b.host), 0);
    EXPECT_TRUE(IsLocalControl(b.state, b.engine)) << "the phase the agreement left is played";
}

// A bid declined stays standing: the decliner's turn carries it back to its bidder
// and the bidder's next turn out again, announced again, to be accepted a file
// later; a counter-bid of the decliner's travels beside it the same way.
TEST_F(EmailGame, ADeclinedBidStaysToBeAcceptedLater)
{
    auto a = FirstTurn(kModeEmail, false);
    a->email.SetBids(3, -1);
    Core b(root / "b", kModeEmail);
    b.host.replay_answer = 'n';
    ASSERT_TRUE(b.Read(a->Write())) << b.email.Failure();
    EXPECT_EQ(b.email.OpponentBid(), 3);
    EXPECT_EQ(BidBoxes(b.host), 1);
    // Declined (the answer changes nothing), and a bid of his own placed.
    b.email.SetBids(1, b.email.OpponentBid());
    b.PlayTurn();
    a->host.replay_answer = 'n';
    ASSERT_TRUE(a->Read(b.Write())) << a->email.Failure();
    EXPECT_EQ(a->email.OwnBid(), 3);
    EXPECT_EQ(a->email.OpponentBid(), 1);
    EXPECT_EQ(BidBoxes(a->host), 1);
    a->PlayTurn();
    ASSERT_TRUE(b.Read(a->Write())) << b.email.Failure();
    EXPECT_EQ(b.email.OpponentBid(), 3) << "the declined bid is gone";
    EXPECT_EQ(b.email.OwnBid(), 1);
    EXPECT_EQ(BidBoxes(b.host), 2);
}

// A battle written after its end, by e-mail after the writer's turn and at one
// machine in the middle of a turn: wherever it is read it opens ended at the
// writer's side, with no replay question, no turn started and no bid; it may be
// read again and again, and written again it is the same file.
TEST_F(EmailGame, ABattleWrittenAfterItsEndOpensEnded)
{
    for (const int mode : {kModeEmail, kModeHotSeat}) {
        SCOPED_TRACE(mode == kModeEmail ? "by e-mail" : "hot-seat");
        const bool played = mode == kModeEmail;
        auto a = FirstTurn(mode, false, played);
        a->email.SetAgreedLevel(1);
        a->email.SetBids(4, 0);
        std::string file;
        {
            BattleOver over;
            file = a->Write();
        }
        const int writer = a->state.local_side;
        EXPECT_EQ(BattleLineOf(file), played ? "1 " + std::to_string(OtherSide(writer)) + " -1 -1 1 1"
                                             : "0 " + std::to_string(writer) + " -1 -1 1 1");
        Core b(root / (played ? "b" : "c"), mode);
        for (int read = 0; read < 2; ++read) {
            ASSERT_TRUE(b.Read(file)) << b.email.Failure();
            EXPECT_EQ(b.host.questions, 0);
            EXPECT_EQ(b.host.new_phases, 0);
            EXPECT_EQ(b.host.startups, 0);
            EXPECT_EQ(b.host.shown_turns, std::vector<bool>(read + 1, true));
            EXPECT_TRUE(b.email.ReceivedTurnEndsBattle());
            EXPECT_TRUE(b.state.turn_completed);
            EXPECT_EQ(b.state.local_side, writer);
            EXPECT_EQ(b.email.OpponentBid(), -1);
            EXPECT_EQ(b.email.OwnBid(), -1);
            EXPECT_EQ(b.email.AgreedLevel(), 1);
            EXPECT_TRUE(b.host.boxes.empty()) << b.host.boxes.front();
            EXPECT_EQ(Difference(Masked(b.engine), Masked(a->engine)), "");
        }
        BattleOver over;
        EXPECT_TRUE(b.Write() == file) << "written again it is another file";
    }
}

// An enciphered battle written after its end opens for either player without a
// key, the writer's or the reader's, and is saved again without one: it has no
// turn left to play. Written again it is the same file, keys and all; a writer
// who set no key is not asked for one after the end either.
TEST_F(EmailGame, AnEncipheredBattleWrittenAfterItsEndAsksNoKey)
{
    for (const std::string key : {"alpha", ""}) {
        SCOPED_TRACE("the writer's key: \"" + key + "\"");
        auto a = FirstTurn(kModeEmail, true);
        if (!key.empty())
            a->email.SetPassword(a->state.local_side, key);
        a->email.SetAgreedLevel(2);
        std::string file;
        {
            BattleOver over;
            file = a->Write();
        }
        EXPECT_EQ(a->host.asked, 0);
        ASSERT_EQ(file.rfind("----- PEMX Header -----", 0), 0u);
        const int writer = a->state.local_side;
        Core b(root / "b", kModeEmail);
        b.host.encrypt = true;
        b.host.passwords = {"bravo"};
        ASSERT_TRUE(b.Read(file)) << b.email.Failure();
        EXPECT_TRUE(b.email.ReceivedTurnEndsBattle());
        EXPECT_EQ(b.state.local_side, writer);
        EXPECT_EQ(b.email.AgreedLevel(), 2);
        BattleOver over;
        EXPECT_TRUE(b.Write() == file) << "written again it is another file";
        EXPECT_EQ(b.host.asked, 0);
        fs::remove_all(root);
    }
}

// The last turn itself, whose turn log ends the battle: its replay is offered and
// the battle ends after it; its file carries no bid and, as nothing is left to
// play, it may be read again, and enciphered it opens for either player without a
// key, as every file saved after the end does.
TEST_F(EmailGame, TheLastTurnOfAnAgreedBattleMayBeReadAgain)
{
    for (const bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "enciphered" : "plain");
        auto a = FirstTurn(kModeEmail, encrypt, false);
        Control& e = a->engine;
        EndByBid(e, e.GetPdata().FirstSide() == 1 ? 1 : 0, 2);
        a->email.SetAgreedLevel(2);
        a->email.SetBids(1, -1);
        if (encrypt) {
            a->email.SetPassword(0, "alpha");
            a->email.SetPassword(1, "bravo");
        }
        // The last phase's side plays it from a turn log of its own.
        a->state.local_side = e.SideToMove();
        ASSERT_TRUE(a->email.RestartLog());
        a->sender.SendAll();
        a->sender.ModemPhase();
        ASSERT_FALSE(e.NextPhase());
        a->state.turn_completed = true;
        std::string file;
        {
            BattleOver over;
            file = a->Write();
        }
        EXPECT_EQ(file.rfind(encrypt ? "----- PEMX Header -----" : "----- PEM Header -----", 0), 0u);
        Core b(root / "b", kModeEmail);
        b.host.encrypt = encrypt;
        b.host.replay_answer = 'n';
        for (int read = 1; read <= 2; ++read) {
            SCOPED_TRACE(read);
            ASSERT_TRUE(b.Read(file)) << b.email.Failure();
            EXPECT_EQ(b.host.questions, read);
            EXPECT_TRUE(b.email.ReceivedTurnEndsBattle());
            EXPECT_EQ(b.email.OpponentBid(), -1);
            EXPECT_EQ(BidBoxes(b.host), 0);
            EXPECT_EQ(b.host.asked, 0) << "a key was asked for the last turn";
        }
        fs::remove_all(root);
    }
}

} // namespace
