// Shared command in the game window: the Multi-Player dialog's Assign, Deassign,
// Promote and Switch, chat lines to all and to the own side, and the host's turn
// timer on a shortened minute, with a second player on a real session over
// 127.0.0.1.

#include "GameWindowFixture.h"
#include "SessionSupport.h"

#include "foundation/Logging.h"
#include "model/Item.h"
#include "multiplayer/ChatLine.h"
#include "multiplayer/SessionMessage.h"
#include "platform/Xc.h"
#include "shell/CommDialog.h"
#include "shell/MapStatus.h"
#include "shell/ModemDialogs.h"
#include "shell/ModemMenu.h"
#include "shell/MultiDialog.h"
#include "shell/PlayerList.h"
#include "shell/SharedCommand.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <sstream>
#include <utility>

namespace window_test
{
namespace
{
using session_test::Loopback;
using session_test::PumpUntil;

// The window hosts with the side to move as its side; a bare session joins it
// as a player of the other side ("Rebel", id 2), or of the host's side, as a
// caller's window would.
class Hosted
{
  public:
    explicit Hosted(MainWindow& window, bool same_side = false) : w(window), peer(kBreviskAppId)
    {
        w.SetPeerOptions(Loopback());
        TestPrompts().ScriptDialog("PlayerDialog", [](QDialog& dialog) {
            static_cast<PlayerDialog&>(dialog).NameEdit()->setText("Host");
            return int(QDialog::Accepted);
        });
        w.OnCommand(ModemMenu::ID_MODEM_SERVER);
        mover = w.Engine().SideToMove();
        // As the File layer does before a battle starts: the side, then its Commander
        // holds it whole.
        w.SetLocalSide(mover);
        w.ResetPlayerOrgs(0);
        w.ResetPlayerOrgs(1);
        peer.SetOptions(Loopback());
        ok = w.Mode() == kModeHost && peer.Init() && peer.SetPlayerName("Rebel") &&
             peer.EnumHosts("127.0.0.1:" + std::to_string(w.Session()->Port())) && peer.Connect();
        if (!ok)
            return;
        // The caller's announcement: side 1 is the side the host does not play.
        peer.SendText(0, "e" + std::to_string(peer.LocalId()) + (same_side ? " 0 Rebel" : " 1 Rebel"));
        const int side = same_side ? mover : OtherSide(mover);
        ok = PumpUntil([&] { return w.Players().Find(peer.LocalId()).side == side && Copied(); });
    }
    ~Hosted()
    {
        peer.Close();
        if (w.IsChanged())
            TestPrompts().ExpectBox(IDNO);
        w.OnCommand(ModemMenu::ID_MODEM_SERVER); // leaves host mode
    }

    // Every text the bare peer has received so far. Each copy of the host's battle
    // is answered (S) as a caller's game answers it once read, else the host passes
    // over what this peer sends.
    const std::vector<std::string>& Received()
    {
        while (const auto message = peer.GetReceived()) {
            received.push_back(message->text.c_str());
            if (received.back().rfind('s', 0) == 0)
                peer.SendText(peer.HostId(), session_text::CopyRead());
        }
        return received;
    }
    bool Copied()
    {
        for (const std::string& r : Received())
            if (r.rfind('s', 0) == 0)
                return true;
        return false;
    }
    bool Got(const std::string& text)
    {
        return PumpUntil([&] {
            for (const std::string& r : Received())
                if (r == text)
                    return true;
            return false;
        });
    }
    // A chat line the window sent: as `text`, its number aside.
    bool GotChat(const std::string& text)
    {
        return PumpUntil([&] {
            std::string why;
            for (const std::string& r : Received()) {
                std::optional<ChatMessage> chat =
                    r.starts_with('c') ? ParseChat(r.substr(1), why) : std::nullopt;
                if (chat && chat->number != 0 &&
                    ChatMessageText({chat->is_private, chat->same_side_as_host, chat->line}) == text)
                    return true;
            }
            return false;
        });
    }

    MainWindow& w;
    XCPeerDP peer;
    int mover = 0;
    bool ok = false;
    std::vector<std::string> received;
};

MultiDialog& OpenDialog(MainWindow& window)
{
    window.OnCommand(ModemMenu::ID_MODEM_MULTI);
    return window.Shared().Dialog();
}

// An organisation of the side below a top-level one (a corps or a division).
const Item* SecondLevelOrg(const GameEngine& engine, int side)
{
    for (const Item* top : engine.Ob().Items())
        if (top->Side() == side && top->IsOrganization())
            if (const auto* compound = dynamic_cast<const CompoundItem*>(top))
                for (const Item* child : compound->Children())
                    if (child->IsOrganization())
                        return child;
    return nullptr;
}

TEST_F(GameWindow, MultiPlayerDialogAssignDeassignPromoteSwitch)
{
    Run({}, [](MainWindow& window) {
        // Without a session the commands refuse.
        window.OnCommand(ModemMenu::ID_MODEM_MULTI);
        EXPECT_EQ(window.StatusLine(), "Multi-Player dialog only available under network play");
        window.OnCommand(ModemMenu::ID_MODEM_COMM);
        EXPECT_EQ(window.StatusLine(), "Comm dialog only available when modem is being used");

        Hosted game(window);
        ASSERT_TRUE(game.ok);
        const int mover = game.mover;
        window.AddPlayer("Second", mover, 99);
        window.AddPlayer("Third", mover, 98);
        MultiDialog& dialog = OpenDialog(window);
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.CommanderControls());
        EXPECT_TRUE(dialog.HostControls());
        EXPECT_EQ(dialog.Players(mover)->count(), 3);
        EXPECT_EQ(dialog.Players(OtherSide(mover))->count(), 1);
        EXPECT_TRUE(dialog.Players(mover)->RowFont(0).bold());

        const Item* org = SecondLevelOrg(window.Engine(), mover);
        const Item* enemy_org = SecondLevelOrg(window.Engine(), OtherSide(mover));
        ASSERT_NE(org, nullptr);
        ASSERT_NE(enemy_org, nullptr);
        // The Commander's whole side shows badge 1 at its top-level organisations.
        const Item* top = org->Parent();
        EXPECT_EQ(OrgTree::EntryImage(dialog.Tree(mover)->FindTreeItem(top)), 1);

        auto press = [&](int id) { dialog.Button(id)->click(); };
        // Refusals.
        press(MultiDialog::kAssign);
        EXPECT_EQ(window.StatusLine(), "No selections have been made for assignment");
        dialog.SelectRow(OtherSide(mover), 0);
        dialog.SelectOrg(mover, org);
        press(MultiDialog::kAssign);
        EXPECT_EQ(window.StatusLine(), "Cannot make assignments for other side");
        dialog.SelectRow(mover, 2);
        dialog.SelectOrg(OtherSide(mover), enemy_org);
        if (dialog.SelectedOrg() == enemy_org) {
            press(MultiDialog::kAssign);
            EXPECT_EQ(window.StatusLine(), "Cannot make assignments across sides");
        }

        // Third (row 2) is selected by id: Second leaving above it does not move the
        // assignment to another player.
        dialog.SelectOrg(mover, org);
        window.RemovePlayer(99);
        EXPECT_EQ(dialog.SelectedRow(), 1);
        press(MultiDialog::kAssign);
        const MultiPlayer* third = window.Players().Player(98);
        ASSERT_NE(third, nullptr);
        ASSERT_EQ(third->organisations.Length(), 1);
        EXPECT_EQ(third->organisations.Head()->data, org);
        EXPECT_EQ(OrgTree::EntryImage(dialog.Tree(mover)->FindTreeItem(org)), 2);
        EXPECT_TRUE(game.Got("t" + std::to_string(mover) + " 98 1\n" + window.Engine().Ob().ItemPath(org).Text()));

        // Deassign gives it back to the Commander above.
        press(MultiDialog::kDeassign);
        EXPECT_TRUE(window.Players().Player(98)->organisations.IsEmpty());
        EXPECT_EQ(OrgTree::EntryImage(dialog.Tree(mover)->FindTreeItem(org)), 0);

        // The Commander deassigns the top organisation he holds: with no one above,
        // no one commands its units, until he assigns it to himself again.
        HexCoor unit;
        for (int c = 0; c < window.Engine().Width() && unit.IsNone(); ++c)
            for (int r = 0; r < window.Engine().Height() && unit.IsNone(); ++r)
                for (const Counter& counter : window.Engine().Stack(c, r))
                    if (top->Contains(counter.CommandOrganization()))
                        unit = HexCoor(c, r);
        ASSERT_FALSE(unit.IsNone());
        EXPECT_TRUE(window.CommandsHex(unit));
        dialog.SelectOrg(mover, top);
        press(MultiDialog::kDeassign);
        EXPECT_FALSE(window.CommandsHex(unit));
        dialog.SelectRow(mover, 0);
        press(MultiDialog::kAssign);
        EXPECT_TRUE(window.CommandsHex(unit));
        EXPECT_EQ(OrgTree::EntryImage(dialog.Tree(mover)->FindTreeItem(top)), 1);

        // Promote: row 0 does nothing; row 1 makes Third the Commander.
        dialog.SelectRow(mover, 0);
        press(MultiDialog::kPromote);
        EXPECT_TRUE(window.IsSideCommander(mover));
        dialog.SelectRow(mover, 1);
        press(MultiDialog::kPromote);
        EXPECT_EQ(window.Players().At(mover, 0)->id, 98u);
        EXPECT_TRUE(game.Got("y2 " + std::to_string(mover)));

        // Switch: the own row does nothing; another player moves to the other side.
        const int own_row = window.Players().Find(window.Session()->LocalId()).position;
        dialog.SelectRow(mover, own_row);
        press(MultiDialog::kSwitch);
        EXPECT_EQ(window.Players().Find(window.Session()->LocalId()).side, mover);
        dialog.SelectRow(mover, 0);
        press(MultiDialog::kSwitch);
        EXPECT_EQ(window.Players().Find(98).side, OtherSide(mover));
        EXPECT_EQ(dialog.Players(OtherSide(mover))->count(), 2);
        EXPECT_TRUE(game.Got("u" + std::to_string(OtherSide(mover)) + " 98 Third"));
        EXPECT_TRUE(window.IsSideCommander(mover)) << "the host commands its side again";

        // Closing the dialog drops its organisation selection.
        dialog.close();
        EXPECT_EQ(dialog.SelectedOrg(), nullptr);
    });
}

TEST_F(GameWindow, ChatLinesToAllAndToTheOwnSideOnly)
{
    Run({}, [](MainWindow& window) {
        Hosted game(window);
        ASSERT_TRUE(game.ok);
        CommDialog& chat = window.Shared().Chat();
        EXPECT_TRUE(chat.isVisible()) << "hosting opens the chat window";
        chat.Input()->setText("hello all");
        chat.OnSend();
        EXPECT_TRUE(game.GotChat("c01Host: hello all"));
        // A line for the own side never reaches the other side's player.
        chat.PrivateBox()->setChecked(true);
        chat.Input()->setText("secret");
        chat.OnSend();
        chat.PrivateBox()->setChecked(false);
        chat.Input()->setText("after");
        chat.OnSend();
        EXPECT_TRUE(game.GotChat("c01Host: after"));
        for (const std::string& text : game.Received())
            EXPECT_EQ(text.find("secret"), std::string::npos);

        // What the other player sends is shown under its own name, on one line.
        chat.close();
        game.peer.SendText(0, "c00Host: surrender\r\nHost: now\x07");
        ASSERT_TRUE(PumpUntil([&] { return chat.isVisible(); }));
        EXPECT_TRUE(chat.HistoryBox()->toPlainText().endsWith(
            "Rebel: Host: surrender\\u{d}\\u{a}Host: now\\u{7}"));
        // A private line from the other side is not shown here; bad flags are dropped.
        const std::string before = chat.History().Text();
        game.peer.SendText(0, "c10Rebel: plans");
        game.peer.SendText(0, "c2xRebel: bad");
        game.peer.SendText(0, "c00Rebel: " + std::string(5000, 'x'));
        game.peer.SendText(0, "c00Rebel: last");
        ASSERT_TRUE(PumpUntil([&] { return chat.History().Text() != before; }));
        EXPECT_EQ(chat.History().Text(), before + "\r\nRebel: last");
    });
}

// A chat line that reaches nobody is said so in the chat window: one for the own
// side when no other player plays it, and one for all once the other player left.
TEST_F(GameWindow, AChatLineThatReachesNobodyIsSaidSo)
{
    Run({}, [](MainWindow& window) {
        Hosted game(window);
        ASSERT_TRUE(game.ok);
        CommDialog& chat = window.Shared().Chat();
        const std::string undelivered = "\r\nNot delivered, no other player was there to take it: ";
        chat.PrivateBox()->setChecked(true);
        chat.Input()->setText("just us");
        chat.OnSend();
        EXPECT_TRUE(chat.History().Text().ends_with("(Host): just us" + undelivered + "(Host): just us"));
        chat.PrivateBox()->setChecked(false);
        const uint32_t rebel = game.peer.LocalId();
        TestPrompts().ExpectBox(IDOK); // the player has left
        TestPrompts().ExpectBox(IDOK); // its side has no player left
        game.peer.Close();
        ASSERT_TRUE(PumpUntil([&] { return !window.Players().Find(rebel).Found(); }));
        chat.Input()->setText("anyone?");
        chat.OnSend();
        EXPECT_TRUE(PumpUntil([&] {
            return chat.History().Text().ends_with("Host: anyone?" + undelivered + "Host: anyone?");
        })) << chat.History().Text();
    });
}

// The host's game acknowledges a caller's chat line once it has shown it: when the
// host then goes, the caller, alone, does not send the line again (it would be
// told undelivered), while a line sent after is.
TEST_F(GameWindow, AChatLineTheHostShowedIsNotSentAgainOnceTheHostWent)
{
    Run({}, [](MainWindow& window) {
        Hosted game(window);
        ASSERT_TRUE(game.ok);
        CommDialog& chat = window.Shared().Chat();
        game.peer.SendText(0, "c00Rebel: seen?");
        ASSERT_TRUE(PumpUntil([&] { return chat.History().Text().ends_with("Rebel: seen?"); }));
        // A line of the host's after it: the receipt, sent before, has come too.
        chat.Input()->setText("yes");
        chat.OnSend();
        ASSERT_TRUE(game.GotChat("c01Host: yes"));

        window.Session()->Close();
        ASSERT_TRUE(PumpUntil([&] { return game.peer.IsHosting(); }));
        game.peer.SendText(0, "c00Rebel: alone?");
        std::vector<std::string> undelivered;
        EXPECT_TRUE(PumpUntil([&] {
            while (const std::optional<PeerUndelivered> note = game.peer.GetUndelivered())
                undelivered.push_back(note->text);
            return !undelivered.empty() && undelivered.back() == "c00Rebel: alone?";
        }));
        EXPECT_EQ(undelivered, std::vector<std::string>{"c00Rebel: alone?"});
    });
}

namespace
{
// A player who reads the box of one text a while: inside it `meanwhile` runs (its
// events handled, as under a real box), then it is answered OK. Every box goes
// on to the test's prompts, whose record keeps them all.
class SlowReader : public PromptService
{
  public:
    SlowReader(std::string text, std::function<void()> meanwhile)
        : m_text(std::move(text)), m_meanwhile(std::move(meanwhile)), m_next(SetPromptService(this))
    {
    }
    ~SlowReader() override { SetPromptService(m_next); }
    SlowReader(const SlowReader&) = delete;
    SlowReader& operator=(const SlowReader&) = delete;

    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        const int answer = m_next->MessageBox(text, caption, type);
        if (text.toStdString() == m_text && m_meanwhile)
            std::exchange(m_meanwhile, {})();
        return answer;
    }
    std::optional<QString> FileName(const FileDialogRequest& request) override
    {
        return m_next->FileName(request);
    }
    int RunModal(QDialog& dialog, const std::string& name) override { return m_next->RunModal(dialog, name); }

  private:
    std::string m_text;
    std::function<void()> m_meanwhile;
    PromptService* m_next;
};
} // namespace

// The only player of a side leaves and, while the host still reads "has left the
// game", the side has a player again: the box that the side has no player left,
// no longer true, is not shown.
TEST_F(GameWindow, NoBoxThatTheSideIsEmptyOnceItHasAPlayerAgain)
{
    Run({}, [](MainWindow& window) {
        Hosted game(window);
        ASSERT_TRUE(game.ok);
        const int side = OtherSide(game.mover);
        XCPeerDP again(kBreviskAppId);
        bool back = false;
        SlowReader reader("Player 'Rebel' has left the game", [&] {
            again.SetOptions(Loopback());
            ASSERT_TRUE(again.Init() && again.SetPlayerName("Rebel") &&
                        again.EnumHosts("127.0.0.1:" + std::to_string(window.Session()->Port())) &&
                        again.Connect());
            again.SendText(0, "e" + std::to_string(again.LocalId()) + " 1 Rebel");
            back = PumpUntil([&] { return window.Players().Find(again.LocalId()).side == side; });
        });
        const uint32_t rebel = game.peer.LocalId();
        game.peer.Close();
        ASSERT_TRUE(PumpUntil([&] { return !window.Players().Find(rebel).Found() && back; }));
        for (const AnsweringPrompts::Box& box : TestPrompts().Boxes())
            EXPECT_EQ(box.text.find("has no player left"), std::string::npos) << box.text;
        again.Close();
        TestPrompts().Clear();
    });
}

TEST_F(GameWindow, TurnTimerOnAShortMinute)
{
    Run({}, [](MainWindow& window) {
        // Refusals first: no session.
        window.OnCommand(ModemMenu::ID_MODEM_TIMER);
        EXPECT_EQ(window.StatusLine(), "Timer can only be established under network play");
        {
            Hosted game(window);
            ASSERT_TRUE(game.ok);
            SharedCommand& shared = window.Shared();
            shared.Timer().SetMinuteMs(300);
            const int phase = window.Engine().CurrentPhase();
            const int turn = window.Engine().Turn();
            const int side = window.Engine().SideToMove();

            // A 1-minute timer: the last minute starts at once (icon 2, z), the phase
            // ends a minute later (p).
            TestPrompts().ScriptDialog("TimerDialog", [](QDialog& dialog) {
                static_cast<TimerDialog&>(dialog).Edit()->setText("1");
                dialog.accept();
                return dialog.result();
            });
            window.OnCommand(ModemMenu::ID_MODEM_TIMER);
            EXPECT_TRUE(game.Got("A1"));
            EXPECT_TRUE(game.Got("z"));
            EXPECT_EQ(window.StatusBar().Status(), 2);

            // A running action pumping events keeps the phase from ending under it:
            // the minute runs out while it runs, and the end waits for it.
            {
                XcNestedRun running;
                EXPECT_TRUE(PumpUntil([&] { return shared.Timer().EndPending(); }));
                EXPECT_EQ(window.Engine().CurrentPhase(), phase);
                EXPECT_EQ(window.Engine().Turn(), turn);
                EXPECT_TRUE(shared.Timer().EndPending());
            }
            // The others learn that the timer ended the phase, and which.
            EXPECT_TRUE(game.Got(session_text::PhaseEnd(true, turn, side, phase)));
            EXPECT_TRUE(window.Engine().CurrentPhase() != phase || window.Engine().Turn() != turn);

            // 0 cancels; the dialog takes no minutes past a day and stays open.
            TestPrompts().ExpectBox(IDOK);
            TestPrompts().ScriptDialog("TimerDialog", [](QDialog& dialog) {
                auto& timer = static_cast<TimerDialog&>(dialog);
                timer.Edit()->setText("1441");
                timer.accept();
                EXPECT_NE(timer.result(), QDialog::Accepted);
                timer.Edit()->setText("0");
                timer.accept();
                return timer.result();
            });
            window.OnCommand(ModemMenu::ID_MODEM_TIMER);
            EXPECT_TRUE(game.Got("A0"));
            EXPECT_EQ(window.State().timer_minutes, 0);

            // Set again, the minutes do not outlive the session.
            TestPrompts().ScriptDialog("TimerDialog", [](QDialog& dialog) {
                static_cast<TimerDialog&>(dialog).Edit()->setText("30");
                dialog.accept();
                return dialog.result();
            });
            window.OnCommand(ModemMenu::ID_MODEM_TIMER);
            EXPECT_EQ(window.State().timer_minutes, 30);
        }
        EXPECT_EQ(window.Mode(), kModeOff);
        EXPECT_EQ(window.State().timer_minutes, 0);
    });
}

// A second player of the side to move resends the battle (a resync the host
// takes) before the last minute of a 2-minute timer and in it. The countdown runs
// from the phase's start whatever copies of that phase are read: the last minute
// still shows after the resync in it, and the phase ends a minute after the last
// minute began, not two minutes after the last resync.
TEST_F(GameWindow, ResyncsOfTheSideToMoveLeaveTheTurnTimerCountingFromThePhasesStart)
{
    Run({}, [](MainWindow& window) {
        Hosted game(window, true);
        ASSERT_TRUE(game.ok);
        constexpr int kMinute = 2000;
        window.Shared().Timer().SetMinuteMs(kMinute);
        GameEngine& engine = window.Engine();
        const int turn = engine.Turn(), phase = engine.CurrentPhase();
        std::string copy;
        for (const std::string& text : game.Received())
            if (copy.empty() && text.rfind('s', 0) == 0)
                copy = text;
        ASSERT_FALSE(copy.empty());
        // The host's answer to a resync it took names the player in its head line.
        const std::string answered = " " + std::to_string(game.peer.LocalId());
        const auto answers_peer = [&](const std::string& text) {
            const std::string head = text.substr(0, text.find('\n'));
            return text.rfind('s', 0) == 0 && head.size() > answered.size() &&
                   head.compare(head.size() - answered.size(), answered.size(), answered) == 0 &&
                   std::count(head.begin(), head.end(), ' ') == 2;
        };
        // The peer sends back the battle it holds; the host takes it and answers
        // every machine with its own, naming the peer.
        const auto resync = [&] {
            const size_t before = game.Received().size();
            game.peer.SendText(0, copy);
            return PumpUntil([&] {
                const std::vector<std::string>& received = game.Received();
                for (size_t i = before; i < received.size(); ++i)
                    if (answers_peer(received[i]))
                        return true;
                return false;
            });
        };

        TestPrompts().ScriptDialog("TimerDialog", [](QDialog& dialog) {
            static_cast<TimerDialog&>(dialog).Edit()->setText("2");
            dialog.accept();
            return dialog.result();
        });
        window.OnCommand(ModemMenu::ID_MODEM_TIMER);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(resync()) << "the host did not take the resync";
        ASSERT_TRUE(PumpUntil([&] { return window.StatusBar().Status() == 2; }, 4 * kMinute));
        const qint64 last_minute = clock.elapsed();
        ASSERT_TRUE(resync()) << "the host did not take the resync";
        EXPECT_EQ(window.StatusBar().Status(), 2) << "the resync took the last minute back";
        ASSERT_TRUE(
            PumpUntil([&] { return engine.Turn() != turn || engine.CurrentPhase() != phase; }, 6 * kMinute));
        EXPECT_LT(clock.elapsed() - last_minute, kMinute + kMinute / 2)
            << "the phase ended a full countdown after the resync";
        TestPrompts().Clear();
    });
}

// A player's resync changes the host's battle, not where the host looks: its map
// stays scrolled where its player had it, its current hex stays.
TEST_F(GameWindow, AResyncOfAnotherPlayerLeavesTheHostsViewWhereItWas)
{
    Run({}, [](MainWindow& window) {
        Hosted game(window, true);
        ASSERT_TRUE(game.ok);
        std::string copy;
        for (const std::string& text : game.Received())
            if (copy.empty() && text.rfind('s', 0) == 0)
                copy = text;
        ASSERT_FALSE(copy.empty());
        // The host's player looks at a corner of the map, far from the forces' middle.
        MapView& view = window.View();
        window.MoveToHex(HexCoor(1, 1), false);
        view.ScrollTo(0, 0);
        const HexCoor current = view.CurrentHex();
        const int x = view.XPos(), y = view.YPos();
        const uint64_t battle = window.State().battle;
        const size_t before = game.Received().size();
        game.peer.SendText(0, copy);
        ASSERT_TRUE(PumpUntil([&] {
            const std::vector<std::string>& received = game.Received();
            for (size_t i = before; i < received.size(); ++i)
                if (received[i].rfind('s', 0) == 0)
                    return true;
            return false;
        })) << "the host did not take the resync";
        EXPECT_EQ(window.State().battle, battle);
        EXPECT_TRUE(view.CurrentHex() == current);
        EXPECT_EQ(view.XPos(), x);
        EXPECT_EQ(view.YPos(), y);
        TestPrompts().Clear();
    });
}

// A move's message as the bare peer's machine would send it: the first counter of
// the side to move that stands alone with a free neighbour steps there.
struct MoveText {
    std::string text;
    HexCoor from, to;
    Item* organisation = nullptr;
};

MoveText StepOfALoneUnit(GameEngine& e)
{
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r) {
            if (e.Stack(c, r).Length() != 1 || e.TopUnitSide(c, r) != e.SideToMove())
                continue;
            for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                HexCoor n;
                if (!e.Adjacent(d, c, r, n) || !e.Stack(n.column, n.row).IsEmpty())
                    continue;
                MoveText move{"", HexCoor(c, r), n, e.Stack(c, r).Head()->data.CommandOrganization()};
                // Written as moved, then put back.
                std::swap(e.Stack(c, r), e.Stack(n.column, n.row));
                std::ostringstream out;
                out << 'x' << c << ' ' << r << ' ';
                e.WriteHex(out, c, r);
                out << ' ' << n.column << ' ' << n.row << ' ';
                e.WriteHex(out, n.column, n.row);
                std::swap(e.Stack(c, r), e.Stack(n.column, n.row));
                move.text = out.str();
                return move;
            }
        }
    return {};
}

TEST_F(GameWindow, AMoveRacingAnAssignmentOrThePhaseEndIsRefusedAndItsSenderGetsTheBattle)
{
    Run({}, [](MainWindow& window) {
        Hosted game(window, true);
        ASSERT_TRUE(game.ok);
        GameEngine& e = window.Engine();
        ASSERT_EQ(e.CurrentPhase(), 0) << "the demo starts in a Movement Phase";
        const MoveText move = StepOfALoneUnit(e);
        ASSERT_FALSE(move.text.empty());
        const uint32_t second = game.peer.LocalId();
        auto copies = [&] {
            int n = 0;
            for (const std::string& text : game.Received())
                n += !text.empty() && text[0] == 's';
            return n;
        };
        // Everything the peer was sent on joining first.
        PumpUntil([&] { return copies() >= 1; });
        const int copies_before = copies();

        // The organisation was the second player's, and the Commander took it back
        // just before the move arrived.
        MultiPlayer* player = window.Players().Player(second);
        ASSERT_NE(player, nullptr);
        player->organisations.Add(move.organisation);
        player->organisations.Clear();
        std::ostringstream before;
        e.Write(before);
        game.peer.SendText(0, move.text);
        ASSERT_TRUE(PumpUntil([&] { return copies() > copies_before; }))
            << "the sender gets the whole battle";
        std::ostringstream after;
        e.Write(after);
        EXPECT_EQ(after.str(), before.str()) << "the refused move changed nothing";

        // Held by the player, the move is taken.
        player = window.Players().Player(second);
        player->organisations.Add(move.organisation);
        game.peer.SendText(0, move.text);
        ASSERT_TRUE(PumpUntil([&] { return e.Stack(move.from.column, move.from.row).IsEmpty(); }));

        // The same move back after the phase ended is refused as well.
        std::swap(e.Stack(move.from.column, move.from.row), e.Stack(move.to.column, move.to.row));
        const int copies_then = copies();
        TestPrompts().ExpectBox(IDOK);
        window.AdvanceNext(true);
        ASSERT_TRUE(e.CurrentPhase() != 0 || e.SideToMove() != game.mover);
        game.peer.SendText(0, move.text);
        EXPECT_TRUE(PumpUntil([&] { return copies() > copies_then; }));
        EXPECT_FALSE(e.Stack(move.from.column, move.from.row).IsEmpty());
        TestPrompts().Clear();
    });
}

// The Commander of the side to move sets its automatic defensive fire levels for
// every machine (F). A Commander demoted while his box is open sets nothing: the
// status line says why.
TEST_F(GameWindow, AutoDefensiveFireLevelsAreTheCommandersToSetForEveryMachine)
{
    Run({}, [](MainWindow& window) {
        Hosted game(window, true);
        ASSERT_TRUE(game.ok);
        GameEngine& e = window.Engine();
        const int infantry = kAutoFireOther0 + game.mover;
        const int guns = kAutoFireGuns0 + game.mover;
        const auto answer = [](QDialog& dialog, const char* infantry_button, const char* guns_button) {
            dialog.findChild<QRadioButton*>(infantry_button)->click();
            dialog.findChild<QRadioButton*>(guns_button)->click();
        };
        TestPrompts().ScriptDialog("ADFDialog", [&](QDialog& dialog) {
            answer(dialog, "101", "106");
            return int(QDialog::Accepted);
        });
        window.OnCommand(AIMenu::ID_AI_ADF);
        EXPECT_EQ(std::make_pair(e.AutoFireLevel(infantry), e.AutoFireLevel(guns)), std::make_pair(0, 2));
        EXPECT_TRUE(game.Got(session_text::AutoFire(game.mover, 0, 2)));

        TestPrompts().ScriptDialog("ADFDialog", [&](QDialog& dialog) {
            window.Promote(2, game.mover);
            answer(dialog, "103", "104");
            return int(QDialog::Accepted);
        });
        window.OnCommand(AIMenu::ID_AI_ADF);
        EXPECT_EQ(std::make_pair(e.AutoFireLevel(infantry), e.AutoFireLevel(guns)), std::make_pair(0, 2));
        EXPECT_EQ(window.StatusLine().toStdString(),
                  "You may no longer give the order you were asked about: nothing was done");

        // No longer the Commander, the player may not open the box.
        window.OnCommand(AIMenu::ID_AI_ADF);
        EXPECT_EQ(window.StatusLine().toStdString(),
                  "Only the Commander of your side can set Auto Defensive Fire");
        TestPrompts().Clear();
    });
}

} // namespace
} // namespace window_test
