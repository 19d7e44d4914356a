// The network game in the game window: hosting from a recording leaves the
// recording whole, calling while hosting closes the first session, the session
// commands refuse where they do not apply, and the turn timer ends a phase whose
// boxes were left open.

#include "GameWindowFixture.h"
#include "HeldPrompts.h"
#include "SessionSupport.h"

#include "foundation/Random.h"
#include "foundation/ReadError.h"
#include "model/Misc.h"
#include "multiplayer/MessageReader.h"
#include "multiplayer/MessageSender.h"
#include "multiplayer/NetworkSave.h"
#include "multiplayer/ReplayStepper.h"
#include "multiplayer/SessionMessage.h"
#include "platform/Splash.h"
#include "shell/CommDialog.h"
#include "shell/FileSelDialog.h"
#include "shell/ModemDialogs.h"
#include "shell/ModemMenu.h"
#include "shell/PhaseMenu.h"
#include "shell/Settings.h"
#include "shell/SharedCommand.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace window_test
{
namespace
{
using session_test::Loopback;
using session_test::PumpUntil;

void AcceptPlayer(const std::string& name = "")
{
    TestPrompts().ScriptDialog("PlayerDialog", [name](QDialog& dialog) {
        if (!name.empty())
            static_cast<PlayerDialog&>(dialog).NameEdit()->setText(QString::fromStdString(name));
        return int(QDialog::Accepted);
    });
}

// The next IP Address Dialog takes the address and OK.
void AcceptAddress(const std::string& address)
{
    TestPrompts().ScriptDialog("IPAddressDialog", [address](QDialog& dialog) {
        static_cast<IPAddressDialog&>(dialog).Edit()->setText(QString::fromStdString(address));
        return int(QDialog::Accepted);
    });
}

// Modes > Direct-Play Caller to a host of the test's own on 127.0.0.1, with the
// name "Caller".
void CallHost(MainWindow& window, const XCPeerDP& host)
{
    AcceptPlayer("Caller");
    AcceptAddress("127.0.0.1:" + std::to_string(host.Port()));
    window.OnCommand(ModemMenu::ID_MODEM_CLIENT);
}

// A unit of the side to move steps to a free neighbour, and the hook tells it.
void MoveOne(MainWindow& window)
{
    GameEngine& e = window.Engine();
    const std::optional<FreeStep> step = FindFreeStep(e);
    ASSERT_TRUE(step) << "no unit can move";
    int selection[1] = {1};
    ASSERT_TRUE(e.MoveTo(step->from.column, step->from.row, step->to.column, step->to.row, selection, 1));
    window.ModemMove(step->from, step->to);
}

TEST_F(GameWindow, HostingFromARecordingLeavesItWholeAndCallingWhileHostingClosesTheFirstSession)
{
    Run({}, [&](MainWindow& window) {
        window.SetPeerOptions(Loopback());
        const std::string path = m_home.Path() + "/Saves/hosted.btr";
        TestPrompts().QueueFileName(QString::fromStdString(path));
        window.OnCommand(ModemMenu::ID_MODEM_RECORD);
        ASSERT_EQ(window.Mode(), kModeRecord);
        MoveOne(window);

        AcceptPlayer("Hoster");
        window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        ASSERT_EQ(window.Mode(), kModeHost);
        ASSERT_NE(window.Session(), nullptr);
        const uint16_t first_port = window.Session()->Port();
        EXPECT_EQ(window.Players().Count(0), 1);
        EXPECT_TRUE(window.IsSideCommander(0));

        // the recording was closed whole: every record reads back from the start
        std::ifstream file(path, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        const std::string text = bytes.str();
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "|\n");
        Control replayed;
        ModeState state;
        ModemWindow quiet;
        MessageReader reader(state, replayed, quiet);
        std::istringstream in(text);
        std::string record;
        std::vector<char> kinds;
        while (ReadRecord(in, record) == RecordRead::Record) {
            kinds.push_back(record[0]);
            EXPECT_TRUE(reader.ProcessMessage(MessageSource::File(), record).ok) << record.substr(0, 1);
        }
        // The battle, the move, and the hexes whose sighting the move changed.
        ASSERT_GE(kinds.size(), 2u);
        EXPECT_EQ(std::string(kinds.begin(), kinds.begin() + 2), "sx");
        EXPECT_EQ(std::string(kinds.begin() + 2, kinds.end()), std::string(kinds.size() - 2, 'h'));

        // calling another host leaves this session first
        XCPeerDP other(kBreviskAppId);
        other.SetOptions(Loopback());
        ASSERT_TRUE(other.Init() && other.SetPlayerName("Other") && other.Host("Brevisk"));
        if (window.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        CallHost(window, other);
        ASSERT_EQ(window.Mode(), kModeCaller);
        EXPECT_EQ(window.Session()->LocalId(), 2u);
        // The timer is the host's: a caller's item runs and refuses.
        EXPECT_TRUE(window.TriggerCommand(ModemMenu::ID_MODEM_TIMER));
        EXPECT_EQ(window.StatusLine(), "Only the modem host can establish timer");
        EXPECT_EQ(window.State().timer_minutes, 0);
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, first_port);
        EXPECT_FALSE(probe.waitForConnected(1000)) << "the first session no longer listens";
        // the caller announced itself to its host
        bool joined = false;
        PumpUntil([&] {
            while (const auto message = other.GetReceived())
                joined = joined || message->text.rfind("e2 1 Caller", 0) == 0;
            return joined;
        });
        EXPECT_TRUE(joined);
        window.OnCommand(ModemMenu::ID_MODEM_CLIENT); // leaves caller mode
        EXPECT_EQ(window.Mode(), kModeOff);
        EXPECT_EQ(window.Session(), nullptr);
        other.Close();
    });
}

TEST_F(GameWindow, SessionCommandsRefuseWhereTheyDoNotApply)
{
    Run({}, [](MainWindow& window) {
        window.OnCommand(ModemMenu::ID_MODEM_KEY);
        EXPECT_EQ(window.StatusLine(), "Encryption keys are only used with modem callers");
        window.SetMode(kModeHost);
        window.SetLocalSide(OtherSide(window.Engine().SideToMove()));
        window.OnCommand(ModemMenu::ID_MODEM_RESYNC);
        EXPECT_EQ(window.StatusLine(), "Resync can only be performed under local control");
        window.OnCommand(ModemMenu::ID_MODEM_KEY);
        EXPECT_EQ(window.StatusLine(), "Encryption keys are only used with modem callers");
        window.SetMode(kModeOff);
        // a cancelled player dialog starts nothing
        TestPrompts().ScriptDialog("PlayerDialog", [](QDialog&) { return int(QDialog::Rejected); });
        window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        EXPECT_EQ(window.Mode(), kModeOff);
        EXPECT_EQ(window.Session(), nullptr);
    });
}
// Hosting on a port that another game holds: the box says so in plain words with
// the port's number, not as the log's line; the window stays out of the network mode.
TEST_F(GameWindow, HostingOnAPortInUseSaysSoInPlainWords)
{
    Run({}, [](MainWindow& window) {
        XCPeerDP other(kBreviskAppId);
        other.SetOptions(Loopback());
        ASSERT_TRUE(other.Init() && other.SetPlayerName("Other") && other.Host("Brevisk"));
        PeerOptions options = Loopback();
        options.port = other.Port();
        window.SetPeerOptions(options);
        AcceptPlayer("Hoster");
        TestPrompts().ExpectBox(IDOK);
        window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        EXPECT_EQ(window.Mode(), kModeOff);
        EXPECT_EQ(window.Session(), nullptr);
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
        const auto& box = TestPrompts().Boxes()[0];
        EXPECT_EQ(box.caption, "Direct-Play Host");
        EXPECT_EQ(box.text,
                  "This game could not host a network battle: port " + std::to_string(other.Port()) +
                      " is already in use on this machine, most likely by another game that is hosting "
                      "one.\n\nEnd that game's network battle or close the program that holds the port, "
                      "then choose Direct-Play Host again.");
        other.Close();
    });
}

// Calling a host of another version of network battles: the host's refusal is
// shown in a box in its own words; the window stays out of the network mode.
TEST_F(GameWindow, CallingAHostOfAnotherVersionSaysSoInPlainWords)
{
    Run({}, [](MainWindow& window) {
        XCPeerDP other(kBreviskAppId);
        PeerOptions newer = Loopback();
        newer.session_version = kPeerVersion + 1;
        other.SetOptions(newer);
        ASSERT_TRUE(other.Init() && other.SetPlayerName("Newer") && other.Host("Brevisk"));
        window.SetPeerOptions(Loopback());
        AcceptPlayer("Caller");
        AcceptAddress("127.0.0.1:" + std::to_string(other.Port()));
        TestPrompts().ExpectBox(IDOK);
        window.OnCommand(ModemMenu::ID_MODEM_CLIENT);
        EXPECT_EQ(window.Mode(), kModeOff);
        EXPECT_EQ(window.Session(), nullptr);
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
        const auto& box = TestPrompts().Boxes()[0];
        EXPECT_EQ(box.caption, "Direct-Play Caller");
        EXPECT_EQ(box.text,
                  "The host did not take this caller into its network battle.\n\nThe host plays network "
                  "battles of version " +
                      std::to_string(kPeerVersion + 1) + " and this game those of version " +
                      std::to_string(kPeerVersion) + ": both must run the same version of the game.");
        other.Close();
    });
}

// A call that finds no host (the host left, or nothing hosts at the address), or
// an address that cannot be read, is said so in plain words; the window stays out
// of the network mode.
TEST_F(GameWindow, ACallThatFindsNoHostSaysSoInPlainWords)
{
    Run({}, [](MainWindow& window) {
        // A port nobody hosts at: one a server held a moment ago.
        uint16_t free_port = 0;
        {
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            free_port = probe.serverPort();
        }
        struct Case {
            std::string address;
            std::string says;
        };
        const std::string nobody = "127.0.0.1:" + std::to_string(free_port);
        for (const Case& c :
             {Case{nobody,
                   "No network battle answered at '" + nobody +
                       "': no game is hosting one there now. Its host may have left it or not started it "
                       "yet, or the address or port may be wrong.\n\nCheck the address with the host and "
                       "choose Direct-Play Caller again."},
              Case{"[::1",
                   "'[::1' is not an address this game can call.\n\nGive the host's name or address, "
                   "followed by \":\" and the port when the host uses another one than 29701, and choose "
                   "Direct-Play Caller again."}}) {
            SCOPED_TRACE(c.address);
            TestPrompts().Clear();
            window.SetPeerOptions(Loopback());
            AcceptPlayer("Caller");
            AcceptAddress(c.address);
            TestPrompts().ExpectBox(IDOK);
            window.OnCommand(ModemMenu::ID_MODEM_CLIENT);
            EXPECT_EQ(window.Mode(), kModeOff);
            EXPECT_EQ(window.Session(), nullptr);
            ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
            EXPECT_EQ(TestPrompts().Boxes()[0].caption, "Direct-Play Caller");
            EXPECT_EQ(TestPrompts().Boxes()[0].text, c.says);
        }
    });
}

TEST_F(GameWindow, OnlyTheCommanderPlacesReinforcementsAndPromotionHandsItOver)
{
    Run({}, [](MainWindow& window) {
        window.SetPeerOptions(Loopback());
        AcceptPlayer("Hoster");
        window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        ASSERT_EQ(window.Mode(), kModeHost);
        const int mover = window.Engine().SideToMove();
        window.SetLocalSide(mover);
        ASSERT_TRUE(window.IsSideCommander(mover));
        ASSERT_TRUE(window.IsCommander());

        // a second player of the side is promoted: this player commands nothing now
        window.AddPlayer("Second", mover, 99);
        EXPECT_TRUE(window.Players().At(mover, 1)->organisations.IsEmpty());
        window.Promote(2, mover);
        EXPECT_EQ(window.Players().At(mover, 0)->id, 99u);
        EXPECT_FALSE(window.IsCommander());
        EXPECT_FALSE(window.CheckArrived());
        EXPECT_EQ(window.StatusLine(), "Only Commander can place reinforcements");

        // the Commander leaves: command comes back
        TestPrompts().ExpectBox(IDOK); // "Player 'Second' has left the game"
        TestPrompts().ExpectBox(IDOK);
        window.Net().LostPlayer("Second", 99);
        EXPECT_TRUE(window.IsCommander());
        bool told = false;
        for (const auto& box : TestPrompts().Boxes())
            told = told || box.text == "You are the Commander for your side";
        EXPECT_TRUE(told);
        if (window.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        window.OnCommand(ModemMenu::ID_MODEM_SERVER); // leaves host mode
        EXPECT_EQ(window.Mode(), kModeOff);
    });
}

// The bound of the waits for a peer on a busy machine.
constexpr int kPatientMs = 30000;

// A caller of its own on 127.0.0.1 that joins the window's session for a side.
struct BareCaller {
    XCPeerDP peer{kBreviskAppId};
    std::vector<std::string> received;

    bool Join(MainWindow& window, const std::string& name, int side)
    {
        peer.SetOptions(Loopback());
        if (!peer.Init() || !peer.SetPlayerName(name) ||
            !peer.EnumHosts("127.0.0.1:" + std::to_string(window.Session()->Port())) || !peer.Connect())
            return false;
        // The side is announced as against a host on side 0.
        const int announced = window.LocalSide() != 0 ? OtherSide(side) : side;
        peer.SendText(0, "e" + std::to_string(peer.LocalId()) + " " + std::to_string(announced) + " " + name);
        // Joined once the host has it in the lists and its copy of the battle came
        // (and was answered, as a caller's game answers it); a host that waits for a
        // key sends none yet.
        return PumpUntil(
            [&] {
                Take();
                return window.Players().Find(peer.LocalId()).side == side &&
                       (window.WaitingForKey() || Find("s") >= 0);
            },
            kPatientMs);
    }
    // Takes what came; each copy of the host's battle is answered (S) as a caller's
    // game answers it once read, else the host passes over what this caller sends.
    void Take()
    {
        while (const auto message = peer.GetReceived()) {
            received.emplace_back(message->text.c_str());
            if (received.back().rfind('s', 0) == 0)
                peer.SendText(peer.HostId(), session_text::CopyRead());
        }
    }
    // The place of the first message received since `from` that starts with `head`,
    // or -1.
    int Find(const std::string& head, size_t from = 0) const
    {
        for (size_t i = from; i < received.size(); ++i)
            if (received[i].rfind(head, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
};

// The host reads a new battle while a caller commands the other side: the caller
// keeps its assignments through the copy, so the host tells it the new ones, and
// the side's Commander holds the whole side on both machines.
TEST_F(GameWindow, ACallerCommanderHoldsItsWholeSideAfterTheHostReadsANewBattle)
{
    Run({}, [](MainWindow& window) {
        window.SetPeerOptions(Loopback());
        AcceptPlayer("Alice");
        window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        ASSERT_EQ(window.Mode(), kModeHost);
        BareCaller bob;
        ASSERT_TRUE(bob.Join(window, "Bob", 1));
        const uint32_t id = bob.peer.LocalId();
        // The join: the copy of the battle and Bob's own entry.
        ASSERT_TRUE(PumpUntil([&] {
            bob.Take();
            return bob.Find("s") >= 0 && bob.Find("d1 " + std::to_string(id) + " ") >= 0;
        }, kPatientMs));
        const size_t before = bob.received.size();

        ASSERT_TRUE(window.NewScenario("kessick.scn"));
        // What the host holds for Bob: his whole side.
        const int side = window.Players().Find(id).side;
        ASSERT_GE(side, 0);
        const std::string assignment = "t" + std::to_string(side) + " " + std::to_string(id) + " ";
        std::vector<std::string> whole;
        for (const Item* organisation : window.Players().Player(id)->organisations)
            whole.push_back(window.Engine().Ob().ItemPath(organisation).Text());
        ASSERT_FALSE(whole.empty());
        std::string expected = assignment + std::to_string(whole.size());
        for (const std::string& path : whole)
            expected += "\n" + path;
        ASSERT_TRUE(PumpUntil([&] {
            bob.Take();
            const int copy = bob.Find("s", before);
            return copy >= 0 && bob.Find(assignment, static_cast<size_t>(copy)) >= 0;
        }, kPatientMs)) << "no assignment followed the copy of the new battle";
        const int copy = bob.Find("s", before);
        EXPECT_EQ(bob.received[static_cast<size_t>(bob.Find(assignment, static_cast<size_t>(copy)))],
                  expected);
        bob.peer.Close();
        if (window.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        window.OnCommand(ModemMenu::ID_MODEM_SERVER);
    });
}

// The File Selection Dialog's mode chosen, the first scenario on OK.
void SelectMode(int mode_button)
{
    TestPrompts().ScriptDialog("FileSelDialog", [mode_button](QDialog& shown) {
        dynamic_cast<FileSelDialog&>(shown).Button(mode_button)->click();
        return int(QDialog::Accepted);
    });
}

// Direct-Play Host chosen in File > Selection: the host waits for a caller's key
// and says so in its status line, with no battle shown (the one before is not the
// one the key starts); New, Open and Resync are refused. A caller that
// joins gets no battle; its key starts the chosen scenario and the caller gets
// the copy. Normal chosen next leaves host mode: the chat window says so and
// takes no more lines. A host whose Player Dialog was cancelled waits for nothing.
TEST_F(GameWindow, AHostChosenInTheSelectionStartsItsBattleOnTheKeyAndLeavingEndsTheChat)
{
    Run({}, [](MainWindow& window) {
        window.SetPeerOptions(Loopback());
        SelectMode(FileSelDialog::kHost);
        AcceptPlayer("Alice");
        if (window.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        window.OnCommand(ID_FILE_SELECTION);
        ASSERT_EQ(window.Mode(), kModeHost);
        ASSERT_TRUE(window.WaitingForKey());
        EXPECT_FALSE(window.HasBattle()) << "the battle before shows while the host waits";
        EXPECT_TRUE(window.Panel().NoBattle());
        EXPECT_EQ(window.windowTitle(), "") << "the caption names no battle";
        const std::string waiting = window.StatusLine().toStdString();
        EXPECT_NE(waiting.find("Waiting for a caller's encryption key"), std::string::npos) << waiting;
        for (const int command : {int(ID_FILE_NEW), int(ID_FILE_OPEN), int(ModemMenu::ID_MODEM_RESYNC)}) {
            SCOPED_TRACE(command);
            window.OnCommand(command);
            EXPECT_EQ(window.StatusLine(), "Waiting for connection from Modem Caller");
        }

        BareCaller bob;
        ASSERT_TRUE(bob.Join(window, "Bob", 1));
        const std::string own = "d1 " + std::to_string(bob.peer.LocalId()) + " ";
        ASSERT_TRUE(PumpUntil(
            [&] {
                bob.Take();
                return bob.Find(own) >= 0;
            },
            kPatientMs));
        EXPECT_LT(bob.Find("s"), 0) << "a waiting host sends no battle";
        EXPECT_NE(window.StatusLine().toStdString().find("waiting for its encryption key"),
                  std::string::npos);

        const size_t before = bob.received.size();
        bob.peer.SendText(0, "kvicksburg");
        ASSERT_TRUE(PumpUntil(
            [&] {
                bob.Take();
                return bob.Find("s", before) >= 0;
            },
            kPatientMs));
        EXPECT_FALSE(window.WaitingForKey());
        EXPECT_TRUE(window.HasBattle());
        EXPECT_EQ(window.windowTitle(), "Kessick's Crossing");
        EXPECT_EQ(window.ModemKey(), "vicksburg");
        EXPECT_STREQ(_battle_base_name.Text(), "kessick");
        EXPECT_EQ(window.StatusLine().toStdString().find("Waiting"), std::string::npos);
        std::ostringstream battle;
        window.Engine().Write(battle);
        EXPECT_NE(bob.received[static_cast<size_t>(bob.Find("s", before))].find(battle.str()),
                  std::string::npos)
            << "the caller has the battle the host holds";

        // A Key Dialog cancelled on a caller sends an empty key: the running host
        // keeps its key (its saves stay locked) and has no news to tell. A key
        // typed replaces it, and is told.
        const size_t boxes = TestPrompts().Boxes().size();
        TestPrompts().ExpectBox(IDOK);
        bob.peer.SendText(0, "k");
        bob.peer.SendText(0, "kshiloh");
        ASSERT_TRUE(PumpUntil([&] { return window.ModemKey() != "vicksburg"; }, kPatientMs));
        EXPECT_EQ(window.ModemKey(), "shiloh");
        ASSERT_EQ(TestPrompts().Boxes().size(), boxes + 1);
        EXPECT_EQ(TestPrompts().Boxes().back().text, "New encryption key has been received");

        // Normal: host mode ends; the chat window says so and sends nothing more.
        CommDialog& chat = window.Shared().Chat();
        ASSERT_TRUE(chat.SessionOpen());
        SelectMode(FileSelDialog::kNormal);
        if (window.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        window.OnCommand(ID_FILE_SELECTION);
        EXPECT_EQ(window.Mode(), kModeOff);
        EXPECT_FALSE(chat.SessionOpen());
        EXPECT_TRUE(chat.isVisible());
        EXPECT_NE(chat.HistoryBox()->toPlainText().toStdString().find(CommDialog::kEndedLine),
                  std::string::npos);
        EXPECT_FALSE(chat.Input()->isEnabled());
        const std::string history = chat.HistoryBox()->toPlainText().toStdString();
        chat.OnSend();
        EXPECT_EQ(chat.HistoryBox()->toPlainText().toStdString(), history)
            << "nothing typed claims to be sent";

        // Hosting cancelled: nothing is waited for.
        SelectMode(FileSelDialog::kHost);
        TestPrompts().ScriptDialog("PlayerDialog", [](QDialog&) { return int(QDialog::Rejected); });
        if (window.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        window.OnCommand(ID_FILE_SELECTION);
        EXPECT_EQ(window.Mode(), kModeOff);
        EXPECT_FALSE(window.WaitingForKey());
        EXPECT_TRUE(window.HasBattle()) << "the battle on screen stays";
        // Still unsaved: Open asks about it again.
        if (window.IsChanged())
            TestPrompts().ExpectBox(IDCANCEL);
        window.OnCommand(ID_FILE_OPEN);
        EXPECT_NE(window.StatusLine(), "Waiting for connection from Modem Caller");
        bob.peer.Close();
    });
}

// A host that waits for a key leaves before any battle came (its file dialog was
// up, say): the caller that hosts now has no battle to give. It waits for a key
// as a host started without a file does, and the other caller, whose key went to
// the host that left, is told that no battle was chosen.
TEST_F(GameWindow, ACallerWhoHostsBeforeAnyBattleCameWaitsForAKeyAndTellsTheOtherCallers)
{
    Run({}, [](MainWindow& window) {
        window.SetPeerOptions(Loopback());
        XCPeerDP first(kBreviskAppId);
        first.SetOptions(Loopback());
        ASSERT_TRUE(first.Init() && first.SetPlayerName("First") && first.Host("Brevisk"));
        if (window.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        CallHost(window, first);
        ASSERT_EQ(window.Mode(), kModeCaller);
        XCPeerDP third(kBreviskAppId);
        third.SetOptions(Loopback());
        ASSERT_TRUE(third.Init() && third.SetPlayerName("Third") &&
                    third.EnumHosts("127.0.0.1:" + std::to_string(first.Port())) && third.Connect());
        // The waiting host's lists, and no battle.
        first.SendText(0, "d0 1 First");
        first.SendText(0, "d1 2 Caller");
        first.SendText(0, "d1 3 Third");
        ASSERT_TRUE(PumpUntil([&] { return window.Players().Find(3).Found(); }, kPatientMs));
        ASSERT_FALSE(window.State().copy_from_host);

        // The host's leaving, this machine's hosting, and the Union left with nobody.
        for (int box = 0; box < 3; ++box)
            TestPrompts().ExpectBox(IDOK);
        first.Close();
        ASSERT_TRUE(PumpUntil([&] { return window.Mode() == kModeHost; }, kPatientMs));
        EXPECT_TRUE(window.WaitingForKey());
        const std::string status = window.StatusLine().toStdString();
        EXPECT_NE(status.find("Waiting for a caller's encryption key"), std::string::npos) << status;
        bool told = false;
        PumpUntil([&] {
            while (const auto message = third.GetReceived())
                told = told || std::string(message->text.c_str()) == "K1";
            return told;
        }, kPatientMs);
        EXPECT_TRUE(told) << "the other caller is told that no battle was chosen";
        TestPrompts().ExpectBox(IDOK);
        third.Close();
        EXPECT_TRUE(PumpUntil([&] { return !window.Players().Find(3).Found(); }, kPatientMs));
    });
}

// A unit of the side to move steps to a free neighbour through the window's move
// command, as a player's drag moves it.
void StepOne(MainWindow& window)
{
    const std::optional<FreeStep> step = FindFreeStep(window.Engine());
    ASSERT_TRUE(step) << "no unit can move";
    const int rows[1] = {0};
    window.SetHexRange(step->from.column, step->from.row, rows, 1);
    ASSERT_TRUE(window.Move(step->to.column, step->to.row)) << window.StatusLine().toStdString();
}

// A caller started on its own battle file ("kdx -o mine.btl") takes the host's
// battle, which is no battle of that file: once it has left the game (Direct-Play
// Caller again, or, having become host when the host left, Direct-Play Host) and
// made a move, every save asks for a name (File > Save, the Auto Save at the next
// phase end, Yes at the save question of Exit), and mine.btl stays as it was.
TEST_F(GameWindow, ABattleFromTheHostIsNoBattleOfTheCallersOwnFile)
{
    const std::string mine = "Saves/mine.btl";
    Run({}, [&](MainWindow& window) {
        TestPrompts().QueueFileName(QString::fromStdString(m_home.Path() + "/" + mine));
        window.OnCommand(ID_FILE_SAVE_AS);
    });
    std::ifstream in(mine, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string kept = bytes.str();
    ASSERT_FALSE(kept.empty());
    auto unchanged = [&] {
        std::ifstream now_in(mine, std::ios::binary);
        std::ostringstream now;
        now << now_in.rdbuf();
        return now.str() == kept;
    };
    for (const bool became_host : {false, true}) {
        SCOPED_TRACE(became_host ? "the caller became host" : "the caller left");
        std::ofstream(mine, std::ios::binary) << kept;
        Run({"-o", "mine.btl"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("sound", 0);
            OptionRegistry::SetValue("save", 1);
            window.SetPeerOptions(Loopback());
            XCPeerDP host(kBreviskAppId);
            host.SetOptions(Loopback());
            ASSERT_TRUE(host.Init() && host.SetPlayerName("Host") && host.Host("Brevisk"));
            CallHost(window, host);
            ASSERT_EQ(window.Mode(), kModeCaller);
            host.SendText(0, message_text::Battle(window.Engine(), 0, 4242));
            ASSERT_TRUE(PumpUntil([&] { return window.State().copy_from_host; }, kPatientMs));
            if (became_host) {
                host.Close();
                ASSERT_TRUE(PumpUntil([&] { return window.Mode() == kModeHost; }, kPatientMs));
                TestPrompts().ExpectBox(IDNO);
                window.OnCommand(ModemMenu::ID_MODEM_SERVER);
            } else {
                window.OnCommand(ModemMenu::ID_MODEM_CLIENT);
            }
            ASSERT_EQ(window.Mode(), kModeOff);
            TestPrompts().Clear();
            StepOne(window);
            ASSERT_TRUE(window.IsChanged());
            const size_t dialogs = TestPrompts().Dialogs().size();
            window.OnCommand(ID_FILE_SAVE);
            EXPECT_EQ(TestPrompts().Dialogs().size(), dialogs + 1) << "File > Save asked no name";
            EXPECT_TRUE(unchanged()) << "File > Save wrote over mine.btl";
            window.OnCommand(PhaseMenu::kNextPhase);
            EXPECT_EQ(TestPrompts().Dialogs().size(), dialogs + 2) << "the Auto Save asked no name";
            EXPECT_TRUE(unchanged()) << "the Auto Save wrote over mine.btl";
            TestPrompts().ExpectBox(IDYES);
            EXPECT_FALSE(window.CanClose());
            EXPECT_EQ(TestPrompts().Dialogs().size(), dialogs + 3) << "Yes at Exit asked no name";
            EXPECT_TRUE(unchanged()) << "Yes at Exit wrote over mine.btl";
            window.XCWindow::SetChanged(false);
        });
    }
}

// The host's saves folder: every file with its bytes and its time of last change.
std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> SavesState()
{
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> state;
    for (const auto& entry : std::filesystem::directory_iterator("Saves")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        state[entry.path().filename().string()] = {bytes.str(), entry.last_write_time()};
    }
    return state;
}

// A host resuming a network save (Direct-Play Host and an old battle in File >
// Selection) waits for a caller's key. A key that deciphers the save but whose
// battle stops half-way (a damaged file, or a wrong key that happened to give
// printable bytes) is refused as a wrong one is: the host waits on, and the
// battle on screen, the process-wide state a read touches and the saves are as
// they were; no box is shown and no battle sent, only K to the key's sender. A
// key that opens the whole save then starts its battle, and the caller gets it.
TEST_F(GameWindow, AWaitingHostRefusesAKeyWhoseBattleStopsHalfWayAndStartsOnOneThatOpensIt)
{
    Run({}, [](MainWindow& window) {
        window.SetPeerOptions(Loopback());
        std::ostringstream plain;
        ASSERT_TRUE(window.Engine().Write(plain));
        const std::string on_screen = plain.str();
        const auto save = [&](size_t length) {
            std::string bytes = "0\n" + on_screen.substr(0, length);
            ModemEncrypt(bytes, "vicksburg");
            std::ofstream("Saves/t3.btx", std::ios::binary) << bytes;
        };
        // Past the header, the names and the map: the units' records are cut.
        save(on_screen.size() * 2 / 3);

        TestPrompts().ScriptDialog("FileSelDialog", [](QDialog& shown) {
            auto& dialog = dynamic_cast<FileSelDialog&>(shown);
            dialog.Button(FileSelDialog::kHost)->click();
            dialog.Button(FileSelDialog::kOldByName)->click();
            const QList<QListWidgetItem*> found = dialog.Files()->findItems("t3.btx", Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1);
            if (!found.isEmpty())
                dialog.Files()->setCurrentItem(found.front());
            return int(QDialog::Accepted);
        });
        AcceptPlayer("Alice");
        if (window.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        window.OnCommand(ID_FILE_SELECTION);
        ASSERT_EQ(window.Mode(), kModeHost);
        ASSERT_TRUE(window.WaitingForKey());

        BareCaller bob;
        ASSERT_TRUE(bob.Join(window, "Bob", 1));
        const auto saves_before = SavesState();
        const bool isai[2] = {_isai[0], _isai[1]};
        const uint32_t seed = GlobalRandomSC().Seed();
        const size_t boxes = TestPrompts().Boxes().size();
        // The battle on screen was played alone: a player asking for the host's
        // battle (R) gets none until the save has started.
        bob.peer.SendText(0, "R");
        bob.peer.SendText(0, "kvicksburg");
        ASSERT_TRUE(PumpUntil(
            [&] {
                bob.Take();
                return bob.Find("K") >= 0;
            },
            kPatientMs));
        EXPECT_TRUE(window.WaitingForKey());
        EXPECT_EQ(window.ModemKey(), "") << "the refused key is not kept";
        std::ostringstream after;
        ASSERT_TRUE(window.Engine().Write(after));
        EXPECT_TRUE(after.str() == on_screen) << "the battle on screen changed";
        EXPECT_EQ(_isai[0], isai[0]);
        EXPECT_EQ(_isai[1], isai[1]);
        EXPECT_EQ(GlobalRandomSC().Seed(), seed);
        EXPECT_FALSE(_read_error);
        EXPECT_TRUE(SavesState() == saves_before) << "a save was written";
        EXPECT_EQ(TestPrompts().Boxes().size(), boxes) << "the host shows no box";
        EXPECT_LT(bob.Find("s"), 0) << "no battle for the callers";
        const std::string status = window.StatusLine().toStdString();
        EXPECT_NE(status.find("The encryption key of 'Bob' did not open t3.btx"), std::string::npos)
            << status;
        EXPECT_EQ(status.find("vicksburg"), std::string::npos) << "the key is never shown";
        // The host still refuses what a waiting host refuses.
        window.OnCommand(ID_FILE_OPEN);
        EXPECT_EQ(window.StatusLine(), "Waiting for connection from Modem Caller");

        save(on_screen.size());
        const size_t before = bob.received.size();
        bob.peer.SendText(0, "kvicksburg");
        ASSERT_TRUE(PumpUntil(
            [&] {
                bob.Take();
                return bob.Find("s", before) >= 0;
            },
            kPatientMs));
        EXPECT_FALSE(window.WaitingForKey());
        EXPECT_EQ(window.ModemKey(), "vicksburg");
        EXPECT_STREQ(window.FileName(), "Saves\\t3.btx");
        EXPECT_EQ(TestPrompts().Boxes().size(), boxes);
        EXPECT_LT(bob.Find("K", before), 0);
        if (window.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        EXPECT_EQ(window.Mode(), kModeOff);
        bob.peer.Close();
    });
}

// A caller's phase end of the phase the host stands in.
std::string PhaseEndHere(const GameEngine& e, bool by_timer = false)
{
    return session_text::PhaseEnd(by_timer, e.Turn(), e.SideToMove(), e.CurrentPhase());
}

// The side that moves after the phase of the battle.
int SideAfter(const GameEngine& e)
{
    Phase next = e;
    next.Next(e.GetPdata().FirstSide(), 60, e.HasRule(kRuleManualDefensiveFire),
              e.HasRule(kRuleOptionalMeleeResolution));
    return next.SideToMove();
}

// File > Open of a network save while hosting, when the battle's key does not
// open it: the host waits for the save's key as a host started on it does. The
// battle on screen is put away, the caller who held it is told which save the
// host opens (K6), a wrong key is refused, and the right one starts the save on
// the host and the caller.
TEST_F(GameWindow, AHostOpeningANetworkSaveItsKeyDoesNotOpenWaitsForTheSavesKey)
{
    Run({}, [&](MainWindow& window) {
        window.SetPeerOptions(Loopback());
        std::ostringstream plain;
        ASSERT_TRUE(window.Engine().Write(plain));
        std::string bytes = "0\n" + plain.str();
        ModemEncrypt(bytes, "vicksburg");
        const std::string path = m_home.Path() + "/Saves/t4.btx";
        std::ofstream(path, std::ios::binary) << bytes;

        // The host plays the side to move, with a turn timer of one (short) minute.
        window.SetLocalSide(window.Engine().SideToMove());
        AcceptPlayer("Alice");
        window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        ASSERT_EQ(window.Mode(), kModeHost);
        BareCaller bob;
        ASSERT_TRUE(bob.Join(window, "Bob", OtherSide(window.LocalSide())));
        ASSERT_TRUE(PumpUntil([&] {
            bob.Take();
            return bob.Find("s") >= 0;
        }, kPatientMs));
        ASSERT_EQ(window.ModemKey(), "");
        window.Shared().Timer().SetMinuteMs(300);
        TestPrompts().ScriptDialog("TimerDialog", [](QDialog& dialog) {
            static_cast<TimerDialog&>(dialog).Edit()->setText("1");
            dialog.accept();
            return dialog.result();
        });
        window.OnCommand(ModemMenu::ID_MODEM_TIMER);
        // A new phase of the host's side: its countdown starts with it.
        OptionRegistry::SetValue("save", 0);
        GameEngine& engine = window.Engine();
        const int host_side = window.LocalSide();
        do {
            const int turn = engine.Turn(), phase = engine.CurrentPhase();
            if (engine.SideToMove() == host_side)
                window.OnCommand(PhaseMenu::kNextPhase);
            else
                bob.peer.SendText(0, PhaseEndHere(engine));
            ASSERT_TRUE(PumpUntil([&] {
                bob.Take();
                return engine.Turn() != turn || engine.CurrentPhase() != phase;
            }, kPatientMs));
        } while (engine.SideToMove() != host_side);
        const auto saves_before = SavesState();

        if (window.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        TestPrompts().QueueFileName(QString::fromStdString(path));
        TestPrompts().ExpectBox(IDOK);
        const size_t boxes = TestPrompts().Boxes().size();
        window.OnCommand(ID_FILE_OPEN);
        EXPECT_TRUE(window.WaitingForKey());
        EXPECT_FALSE(window.HasBattle());
        EXPECT_EQ(window.StatusLine().toStdString().rfind("Waiting for a caller's encryption key", 0), 0u)
            << window.StatusLine().toStdString();
        ASSERT_GT(TestPrompts().Boxes().size(), boxes);
        EXPECT_EQ(TestPrompts().Boxes().back().text.rfind("t4.btx opens only with the encryption key", 0), 0u)
            << TestPrompts().Boxes().back().text;
        size_t before = bob.received.size();
        ASSERT_TRUE(PumpUntil([&] {
            bob.Take();
            return bob.Find("K6 t4.btx", before) >= 0;
        }, kPatientMs));

        // The turn timer ends no phase of the battle put away.
        EXPECT_FALSE(PumpUntil([&] {
            bob.Take();
            return bob.Find("p", before) >= 0;
        }, 2000)) << "a phase ended while the host waited";

        // A wrong key is refused; the host waits on and sends no battle.
        before = bob.received.size();
        bob.peer.SendText(0, "kwrong");
        ASSERT_TRUE(PumpUntil([&] {
            bob.Take();
            return bob.Find("K", before) >= 0;
        }, kPatientMs));
        EXPECT_EQ(bob.received[static_cast<size_t>(bob.Find("K", before))], "K");
        EXPECT_LT(bob.Find("s", before), 0);
        EXPECT_TRUE(window.WaitingForKey());

        bob.peer.SendText(0, "kvicksburg");
        ASSERT_TRUE(PumpUntil([&] {
            bob.Take();
            return bob.Find("s", before) >= 0;
        }, kPatientMs));
        EXPECT_FALSE(window.WaitingForKey());
        EXPECT_TRUE(window.HasBattle());
        EXPECT_EQ(window.ModemKey(), "vicksburg");
        EXPECT_TRUE(SavesState() == saves_before) << "a save was written";
        bob.peer.Close();
        if (window.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        EXPECT_EQ(window.Mode(), kModeOff);
    });
}

// The caller pressed Next: its p reaches the host, whose automatic save has no
// name for the scenario yet. The host moves to the next phase with the caller
// first; the Save As comes after, and saves the battle as it now stands. When the
// caller's turn timer ended the phase (p1), no one may be there: the host's
// automatic save asks for no name, as the caller's own would not.
TEST_F(GameWindow, TimerEndOfACallersPhaseMovesTheHostOnBeforeItsSaveAsks)
{
    for (const bool by_timer : {false, true}) {
        SCOPED_TRACE(by_timer ? "p1, the caller's timer" : "p, the caller's Next");
        Run({}, [this, by_timer](MainWindow& window) {
            window.SetPeerOptions(Loopback());
            AcceptPlayer("Alice");
            window.OnCommand(ModemMenu::ID_MODEM_SERVER);
            ASSERT_EQ(window.Mode(), kModeHost);
            OptionRegistry::SetValue("save", 1);
            GameEngine& engine = window.Engine();
            const int mover = engine.SideToMove();
            window.SetLocalSide(OtherSide(mover));
            ASSERT_FALSE(window.IsLocalControl());
            ASSERT_STREQ(window.FileName(), "");
            BareCaller bob;
            ASSERT_TRUE(bob.Join(window, "Bob", mover));

            const int phase = engine.CurrentPhase();
            const size_t asked = TestPrompts().Dialogs().size();
            if (by_timer) {
                bob.peer.SendText(0, PhaseEndHere(engine, true));
                ASSERT_TRUE(PumpUntil([&] { return engine.CurrentPhase() != phase; }, kPatientMs));
                // Whatever the phase end left to do after the message has run by
                // the time a later message has been read.
                const std::string before = window.Shared().Chat().History().Text();
                bob.peer.SendText(0, "c00Bob: after");
                ASSERT_TRUE(PumpUntil([&] { return window.Shared().Chat().History().Text() != before; },
                                      kPatientMs));
                EXPECT_EQ(TestPrompts().Dialogs().size(), asked) << "a Save As for the timer's phase end";
                EXPECT_STREQ(window.FileName(), "");
            } else {
                const std::string path = m_home.Path() + "/Saves/hosted.btx";
                TestPrompts().QueueFileName(QString::fromStdString(path));
                bob.peer.SendText(0, PhaseEndHere(engine));
                ASSERT_TRUE(PumpUntil([&] { return TestPrompts().Dialogs().size() > asked; }, kPatientMs));
                EXPECT_NE(engine.CurrentPhase(), phase) << "the host lagged behind the caller";
                // The save holds the battle of the new phase.
                std::ifstream file(path, std::ios::binary);
                std::stringstream saved;
                saved << file.rdbuf();
                std::ostringstream now;
                now << window.LocalSide() << '\n';
                engine.Write(now);
                EXPECT_TRUE(saved.str() == now.str()) << "the save holds the battle of the phase that ended";
            }
            bob.peer.Close();
            if (window.IsChanged())
                TestPrompts().ExpectBox(IDNO);
            window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        });
    }
}

// The battle ends on the host by the caller's end of the last phase of its last
// turn, a message: the host's status line says that the battle has ended.
TEST_F(GameWindow, ABattleEndedByACallersPhaseEndSaysSoInTheHostsStatusLine)
{
    Run({}, [](MainWindow& window) {
        window.SetPeerOptions(Loopback());
        AcceptPlayer("Alice");
        window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        ASSERT_EQ(window.Mode(), kModeHost);
        OptionRegistry::SetValue("ask", 0);
        OptionRegistry::SetValue("save", 0);
        GameEngine& engine = window.Engine();
        const int mover = engine.SideToMove();
        window.SetLocalSide(mover);
        BareCaller bob;
        ASSERT_TRUE(bob.Join(window, "Bob", OtherSide(mover)));
        engine.SetLastTurn(engine.Turn());
        TestPrompts().ExpectBox(IDOK); // "Time limit reached in scenario"
        bool by_message = false;
        for (int guard = 0; !_game_over && guard < 12; ++guard) {
            const int turn = engine.Turn(), phase = engine.CurrentPhase(), side = engine.SideToMove();
            by_message = side != mover;
            if (by_message)
                bob.peer.SendText(0, PhaseEndHere(engine));
            else
                window.OnCommand(PhaseMenu::kNextPhase);
            ASSERT_TRUE(PumpUntil(
                [&] {
                    bob.Take();
                    return _game_over || engine.Turn() != turn || engine.CurrentPhase() != phase ||
                           engine.SideToMove() != side;
                },
                kPatientMs));
        }
        ASSERT_TRUE(_game_over);
        EXPECT_TRUE(by_message) << "the host's Next ended the battle";
        ASSERT_TRUE(PumpUntil([&] { return TestPrompts().UnusedAnswers() == 0; }, kPatientMs));
        EXPECT_NE(window.StatusLine().toStdString().find("(Completed)"), std::string::npos)
            << window.StatusLine().toStdString();
        if (window.VictoryWindow() != nullptr)
            window.VictoryWindow()->close();
        bob.peer.Close();
        window.XCWindow::SetChanged(false);
        window.OnCommand(ModemMenu::ID_MODEM_SERVER);
    });
}

// A box or dialog that a message opens waits for its player without holding back
// the messages after it: the host's box of a new key from the caller, two such
// boxes one over the other (the second opened while the first waits), and the
// host's phase box of the phase the caller's p began, shown once that p has been
// read. The caller's chat line shows while each is still open.
TEST_F(GameWindow, ABoxThatAMessageOpensHoldsBackNoLaterMessage)
{
    struct Case {
        const char* message;
        const char* held;
        int boxes;
    };
    for (const Case& c : {Case{"kvicksburg", "Modem Message", 1}, Case{"kvicksburg", "Modem Message", 2},
                          Case{"p", "BlankDialog", 1}}) {
        SCOPED_TRACE(c.boxes);
        SCOPED_TRACE(c.message);
        Run({}, [&](MainWindow& window) {
            window.SetPeerOptions(Loopback());
            AcceptPlayer("Alice");
            window.OnCommand(ModemMenu::ID_MODEM_SERVER);
            ASSERT_EQ(window.Mode(), kModeHost);
            OptionRegistry::SetValue("save", 0);
            OptionRegistry::SetValue("ask", 0);
            GameEngine& engine = window.Engine();
            const int host_side = OtherSide(engine.SideToMove());
            window.SetLocalSide(host_side);
            BareCaller bob;
            ASSERT_TRUE(bob.Join(window, "Bob", OtherSide(host_side)));
            // The caller's turn on to its last phase, whose end starts the host's.
            while (SideAfter(engine) != host_side) {
                const int turn = engine.Turn(), phase = engine.CurrentPhase();
                bob.peer.SendText(0, PhaseEndHere(engine));
                ASSERT_TRUE(PumpUntil([&] { return engine.Turn() != turn || engine.CurrentPhase() != phase; },
                                      kPatientMs));
            }

            // The test's own steps run from the event loop: the held box's loop
            // runs inside the pump that read the message.
            HeldPrompts held({c.held});
            bool chat_sent = false, shown_while_open = false, read_while_open = false;
            std::string before;
            QTimer step;
            const auto all_open = [&] {
                return held.Count(c.held) == c.boxes &&
                       std::all_of(held.held.begin(), held.held.end(), [](const auto& h) { return h.open; });
            };
            QObject::connect(&step, &QTimer::timeout, [&] {
                if (!all_open())
                    return;
                read_while_open = read_while_open || window.InReceivedMessage();
                if (!chat_sent) {
                    before = window.Shared().Chat().History().Text();
                    bob.peer.SendText(0, "c00Bob: still there?");
                    chat_sent = true;
                } else if (window.Shared().Chat().History().Text() != before) {
                    shown_while_open = true;
                    CloseModalDialogs();
                }
            });
            step.start(20);
            for (int i = 0; i < c.boxes; ++i)
                bob.peer.SendText(0, std::string(c.message) == "p" ? PhaseEndHere(engine) : c.message);
            ASSERT_TRUE(PumpUntil(
                [&] {
                    return held.Count(c.held) == c.boxes &&
                           std::none_of(held.held.begin(), held.held.end(),
                                        [](const auto& h) { return h.open; });
                },
                kPatientMs));
            step.stop();
            EXPECT_TRUE(shown_while_open) << "the chat line waited for the box";
            for (const HeldPrompts::Held& h : held.held)
                EXPECT_FALSE(h.by_bound);
            // The phase box opens once its p has been read; the key's box inside its read.
            EXPECT_EQ(read_while_open, std::string(c.message) != "p");
            EXPECT_EQ(window.IsLocalControl(), std::string(c.message) == "p");
            bob.peer.Close();
            if (window.IsChanged())
                TestPrompts().ExpectBox(IDNO);
            window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        });
    }
}


// The turn timer is for a player who has walked away. The host's phase starts
// after the caller's phase end (p), with the phase box and the automatic save's
// Save As of the unnamed battle over it, or the host presses Next and leaves that
// Save As open. When the minute has run, the boxes close and the phase ends; the
// phases the timer ends ask no Save As, so that one was asked in all.
TEST_F(GameWindow, TheTimerEndsThePhaseWithItsPhaseBoxOrItsSaveAsLeftOpen)
{
    for (const bool callers_end : {true, false}) {
        SCOPED_TRACE(callers_end ? "the caller's p" : "the host's Next");
        Run({}, [&](MainWindow& window) {
            window.SetPeerOptions(Loopback());
            AcceptPlayer("Alice");
            window.OnCommand(ModemMenu::ID_MODEM_SERVER);
            ASSERT_EQ(window.Mode(), kModeHost);
            GameEngine& engine = window.Engine();
            const int host_side = callers_end ? OtherSide(engine.SideToMove()) : engine.SideToMove();
            window.SetLocalSide(host_side);
            ASSERT_EQ(window.IsLocalControl(), !callers_end);
            ASSERT_STREQ(window.FileName(), "");
            BareCaller bob;
            ASSERT_TRUE(bob.Join(window, "Bob", OtherSide(host_side)));
            OptionRegistry::SetValue("ask", 0);
            // The caller's turn on to its last phase, whose end starts the host's.
            OptionRegistry::SetValue("save", 0);
            while (callers_end && SideAfter(engine) != host_side) {
                const int turn = engine.Turn(), phase = engine.CurrentPhase();
                bob.peer.SendText(0, PhaseEndHere(engine));
                ASSERT_TRUE(PumpUntil([&] { return engine.Turn() != turn || engine.CurrentPhase() != phase; },
                                      kPatientMs));
            }
            OptionRegistry::SetValue("save", 1);

            window.Shared().Timer().SetMinuteMs(300);
            TestPrompts().ScriptDialog("TimerDialog", [](QDialog& dialog) {
                static_cast<TimerDialog&>(dialog).Edit()->setText("1");
                dialog.accept();
                return dialog.result();
            });
            window.OnCommand(ModemMenu::ID_MODEM_TIMER);
            bob.Take();
            const size_t before = bob.received.size();
            {
                HeldPrompts held({"BlankDialog"});
                if (callers_end)
                    bob.peer.SendText(0, PhaseEndHere(engine));
                else
                    window.OnCommand(PhaseMenu::kNextPhase);
                // The host's phases end, told to the caller, until the caller's side moves.
                ASSERT_TRUE(PumpUntil([&] {
                    bob.Take();
                    return engine.SideToMove() != host_side && bob.Find("p", before) >= 0;
                }, kPatientMs));
                EXPECT_EQ(held.Count("file dialog"), 1);
                if (callers_end) {
                    EXPECT_GE(held.Count("BlankDialog"), 1);
                }
                for (const HeldPrompts::Held& h : held.held) {
                    SCOPED_TRACE(h.name);
                    EXPECT_FALSE(h.open);
                    EXPECT_FALSE(h.by_bound) << "left open until the test's bound";
                    // The phase box closes as a new phase's start closes it; the Save As is cancelled.
                    EXPECT_EQ(h.result, h.name == "BlankDialog" ? int(QDialog::Accepted) : 0);
                }
            }
            EXPECT_STREQ(window.FileName(), "");
            EXPECT_FALSE(window.Shared().Timer().EndPending());
            bob.peer.Close();
            if (window.IsChanged())
                TestPrompts().ExpectBox(IDNO);
            window.OnCommand(ModemMenu::ID_MODEM_SERVER);
        });
    }
}
} // namespace
} // namespace window_test
