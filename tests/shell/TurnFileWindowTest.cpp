// Play-by-e-mail and hot-seat turn files as the game window writes and reads
// them: every file the game writes read back in a fresh game folder, and the
// files a player must not be able to play twice, play for the other side,
// overwrite or misread.

#include "../EventPoll.h"
#include "FireRecords.h"
#include "GameWindowFixture.h"
#include "SeededBattleSupport.h"

#include "foundation/Auxiliary.h"
#include "foundation/ReadError.h"
#include "model/Misc.h"
#include "multiplayer/Bids.h"
#include "multiplayer/MessageSender.h"
#include "platform/DrawnToolBar.h"
#include "platform/Splash.h"
#include "shell/Application.h"
#include "shell/FileSelDialog.h"
#include "shell/ModemDialogs.h"
#include "shell/NewBattleDialogs.h"
#include "shell/PhaseMenu.h"
#include "shell/Settings.h"
#include "shell/VictoryDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>
#include <map>

namespace window_test
{
namespace
{

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = FileBytes(entry.path());
    return files;
}

std::string BattleNow(GameEngine& e)
{
    std::ostringstream out;
    e.Write(out);
    return out.str();
}

// The boxes of a turn answered by their text: the replay question and the save
// question as the test says, every other box with its first button (OK to
// advance, OK to a greeting). File dialogs take the names the test program's
// service holds; dialogs of ours run as that service runs them.
class TurnPrompts : public PromptService
{
  public:
    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        boxes.push_back(caption.toStdString() + ": " + text.toStdString());
        if (on_box)
            on_box(text.toStdString());
        if (text.startsWith("Do you want to see the "))
            return replay_answer;
        if (text.startsWith("Do you want to save the current file?"))
            return save_answer;
        return FirstButton(type);
    }
    std::optional<QString> FileName(const FileDialogRequest& request) override
    {
        return TestPrompts().FileName(request);
    }
    int RunModal(QDialog& dialog, const std::string& template_name) override
    {
        return TestPrompts().RunModal(dialog, template_name);
    }
    int Count(const std::string& part) const
    {
        return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [&](const std::string& box) {
            return box.find(part) != std::string::npos;
        }));
    }
    // The boxes since the last call.
    std::vector<std::string> Take() { return std::exchange(boxes, {}); }

    std::vector<std::string> boxes;
    int replay_answer = IDNO;
    int save_answer = IDNO;
    // Runs while each box is up, before it is answered.
    std::function<void(const std::string&)> on_box;
};

// The New Battle dialog of an e-mail battle with the Rebel side played here.
void PlayRebel()
{
    TestPrompts().ScriptDialog("NewModemDialog", [](QDialog& dialog) {
        dynamic_cast<NewModemDialog&>(dialog).Side(NewModemDialog::kRebel)->click();
        dialog.accept();
        return int(QDialog::Accepted);
    });
}

// The next key dialog takes `key`; with none it is cancelled. Its label is kept;
// `while_asked` runs while it is up.
void TypeKey(std::optional<std::string> key, std::string* label = nullptr,
             std::function<void()> while_asked = {})
{
    TestPrompts().ScriptDialog("KeyDialog", [key, label, while_asked](QDialog& dialog) {
        auto& key_dialog = dynamic_cast<KeyDialog&>(dialog);
        if (label)
            *label = key_dialog.Label().toStdString();
        if (while_asked)
            while_asked();
        if (!key)
            return int(QDialog::Rejected);
        key_dialog.Edit()->setText(QString::fromStdString(*key));
        dialog.accept();
        return int(QDialog::Accepted);
    });
}

// A unit of the side to move steps into an empty neighbouring hex (the first
// found, or one of the `skip`+1-th stack that can) through the window's move command.
bool StepOne(MainWindow& window, int skip = 0)
{
    const std::optional<FreeStep> step = FindFreeStep(window.Engine(), skip);
    if (!step)
        return false;
    const int rows[1] = {0};
    window.SetHexRange(step->from.column, step->from.row, rows, 1);
    return window.Move(step->to.column, step->to.row);
}

// The top unit of a stack of the side to move fires at the first enemy stack it
// may fire at, through the window's fire command.
bool FireOne(MainWindow& window)
{
    GameEngine& e = window.Engine();
    const int side = e.SideToMove();
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r) {
            if (e.TopUnitSide(c, r) != side)
                continue;
            for (int tc = 0; tc < e.Width(); ++tc)
                for (int tr = 0; tr < e.Height(); ++tr) {
                    int unit[1] = {1};
                    if (e.TopUnitSide(tc, tr) != OtherSide(side) ||
                        e.CheckDirectFire(c, r, tc, tr, unit, 1).Length())
                        continue;
                    const int rows[1] = {0};
                    window.SetHexRange(c, r, rows, 1);
                    const std::string before = BattleNow(e);
                    window.FireAtDrop({tc, tr});
                    return BattleNow(e) != before;
                }
        }
    return false;
}

// Next until the other side moves (the automatic save and the end-of-turn save
// on the way).
void EndTurn(MainWindow& window)
{
    GameEngine& e = window.Engine();
    const int side = e.SideToMove();
    for (int i = 0; i < 12 && e.SideToMove() == side; ++i)
        window.OnCommand(PhaseMenu::kNextPhase);
}

// The next termination bid dialog proposes `level` and is closed with OK.
void ProposeBid(int level)
{
    TestPrompts().ScriptDialog("BidDialog", [level](QDialog& dialog) {
        dynamic_cast<BidDialog&>(dialog).Proposed()->setCurrentIndex(level + 1);
        dialog.accept();
        return int(QDialog::Accepted);
    });
}

// Modes > Place PBEM or AI Termination Bid, proposing `level`.
void PlaceBid(MainWindow& window, int level)
{
    ProposeBid(level);
    window.OnCommand(ModemMenu::ID_MODEM_BID);
}

// The next Bid Response Dialog is closed with Accept.
void AcceptNextBid()
{
    TestPrompts().ScriptDialog("RespondDialog", [](QDialog& dialog) {
        dialog.accept();
        return int(QDialog::Accepted);
    });
}

// The ending that `begin` sets off (Next in the last phase, or the read of the file
// whose replay ends the battle), with the victory picture closed once it shows: the
// Outcome of the Victory report that follows it.
std::string EndingOutcome(MainWindow& window, const std::function<void()>& begin)
{
    std::string outcome;
    bool reported = false;
    const bool leaders = window.Engine().HasRule(kRuleLeaderVictoryPoints);
    TestPrompts().ScriptDialog(leaders ? "VictoryLeader" : "VictoryDialog", [&](QDialog& dialog) {
        outcome = dynamic_cast<VictoryDialog&>(dialog).FieldText(VictoryDialog::kOutcome).toStdString();
        reported = true;
        return int(QDialog::Accepted);
    });
    begin();
    EXPECT_TRUE(PumpEventsUntil(
        [&] {
            if (XCSplashDS* picture = window.VictoryWindow(); picture != nullptr && picture->isVisible())
                picture->OnTimer(XCSplashDS::kTimer);
            return reported;
        },
        std::chrono::seconds(60)))
        << "no Victory report";
    return outcome;
}

// The battle at the start of its last phase, played here by the side to move, its
// turn log begun anew with it as a turn's start begins it.
void ToLastPhase(MainWindow& window)
{
    GameEngine& e = window.Engine();
    e.SetSideToMove(OtherSide(e.GetPdata().FirstSide() == 1 ? 1 : 0));
    e.SetPhase(MeleePhase);
    e.EndWithTurn(e.Turn());
    window.SetLocalSide(e.SideToMove());
    window.ModemNew();
    window.SendAll();
}

// The battle's end agreed at `level` (seen from the point side) as an accepted bid
// agrees it, with its last phase played here; the save of the accept cancelled.
void AgreeOnEnd(MainWindow& window, int level)
{
    const VictoryStanding standing = CurrentVictoryLevel(window.Engine());
    window.SetBids(-1, level);
    TestPrompts().QueueFileName(std::nullopt);
    window.EndByBid(standing.side);
    window.SetLocalSide(window.Engine().SideToMove());
    window.SetBattleCompleted(false);
}

// The Outcome of Info > Victory.
std::string VictoryOutcome(MainWindow& window)
{
    std::string outcome;
    const bool leaders = window.Engine().HasRule(kRuleLeaderVictoryPoints);
    TestPrompts().ScriptDialog(leaders ? "VictoryLeader" : "VictoryDialog", [&](QDialog& dialog) {
        outcome = dynamic_cast<VictoryDialog&>(dialog).FieldText(VictoryDialog::kOutcome).toStdString();
        return int(QDialog::Accepted);
    });
    window.OnVictory();
    return outcome;
}

// Where a box of that text stands among the boxes, -1 when it never came.
int BoxAt(const std::vector<std::string>& boxes, const std::string& part)
{
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].find(part) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

class TurnFiles : public GameWindow
{
  protected:
    fs::path Saves() const { return fs::path(m_home.Path()) / "Saves"; }

    // One of the game's own writes: its bytes, and the battle on the writer's
    // screen when it wrote them.
    struct Written {
        std::string mode_switch;
        std::string name;
        int replay_flag = 0;
        std::string bytes;
        std::string battle;
    };

    Written Kept(MainWindow& window, const std::string& mode_switch, const std::string& name, int replay_flag)
    {
        return {mode_switch, name, replay_flag, FileBytes(Saves() / name), BattleNow(window.Engine())};
    }
    // The Saves folder of the game folder the test stands in, and a turn file the
    // game wrote there, as the next side reads it.
    static fs::path SavesHere() { return fs::current_path() / "Saves"; }
    static void NameNextFileHere(const std::string& name)
    {
        TestPrompts().QueueFileName(QString::fromStdString((SavesHere() / name).string()));
    }
    static Written SentHere(MainWindow& window, const std::string& name)
    {
        return {"-e", name, 1, FileBytes(SavesHere() / name), BattleNow(window.Engine())};
    }
    // Save As under `name` in Saves.
    Written SaveAs(MainWindow& window, const std::string& mode_switch, const std::string& name)
    {
        TestPrompts().QueueFileName(QString::fromStdString((Saves() / name).string()));
        window.OnFileSaveAs();
        return Kept(window, mode_switch, name, 0);
    }

    // The Rebel's first turn by e-mail from the scenario: one step, a bid of `bid`
    // placed when it is a level (none for -1), the turn saved in Saves as `name`.
    // Enciphered with `rebel_key` when one is given (the setting "encrypt" on for
    // this turn only).
    Written RebelFirstTurn(int bid, const std::string& name, const char* rebel_key = nullptr)
    {
        Written turn;
        PlayRebel();
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        Run({"-e", "kessick.scn"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("sound", 0);
            OptionRegistry::SetValue("encrypt", rebel_key ? 1 : 0);
            ASSERT_TRUE(StepOne(window));
            if (bid >= 0) {
                PlaceBid(window, bid);
            }
            TestPrompts().QueueFileName(QString::fromStdString((Saves() / name).string()));
            if (rebel_key)
                TypeKey(rebel_key);
            EndTurn(window);
            ASSERT_EQ(window.Engine().SideToMove(), 0);
            turn = Kept(window, "-e", name, 1);
            OptionRegistry::SetValue("encrypt", 0);
            window.SetMode(kModeOff);
        });
        SetPromptService(old);
        return turn;
    }

    // The file opened in a fresh game folder by the start-up's read of a file named
    // on the command line; `act` runs on what the read left.
    void ReadInFreshFolder(const Written& file, TurnPrompts& prompts,
                           const std::function<void(MainWindow&, bool)>& act)
    {
        GameHome fresh;
        const fs::path saves = fs::path(fresh.Path()) / "Saves";
        fs::create_directories(saves);
        std::ofstream(saves / file.name, std::ios::binary) << file.bytes;
        QDir::setCurrent(QString::fromStdString(fresh.Path()));
        PromptService* old = SetPromptService(&prompts);
        Run({file.mode_switch.c_str()}, [&](MainWindow& window) {
            const bool read = window.OldBattle(("Saves\\" + file.name).c_str());
            act(window, read);
        });
        SetPromptService(old);
        QDir::setCurrent(QString::fromStdString(m_home.Path()));
    }

    // File > Open of a file in Saves.
    static void Open(MainWindow& window, const fs::path& path)
    {
        TestPrompts().QueueFileName(QString::fromStdString(path.string()));
        window.OnFileOpen();
    }
};

// The game's own writes in play by e-mail, plain and enciphered (the Rebel side
// played here, with its key), and in hot-seat: in the middle of a turn after a
// move, after a fire and after a phase change, and at the end of the turn. Each
// is opened in a fresh game folder as the opponent opens it: a turn saved in its
// middle goes on for its writer's side with the battle as written; a finished
// turn offers its replay and starts the other side's turn.
TEST_F(TurnFiles, EveryTurnFileTheGameWritesIsReadBackInAFreshFolder)
{
    std::vector<Written> files;
    for (const bool encrypt : {false, true}) {
        PlayRebel();
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        Run({"-e", "kessick.scn"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("encrypt", encrypt ? 1 : 0);
            OptionRegistry::SetValue("sound", 0);
            GameEngine& e = window.Engine();
            ASSERT_EQ(window.LocalSide(), 1);
            ASSERT_TRUE(window.IsLocalControl());
            const std::string tag = encrypt ? "x" : "p";
            ASSERT_TRUE(StepOne(window));
            if (encrypt)
                TypeKey("rebel key");
            files.push_back(SaveAs(window, "-e", tag + "move.bte"));
            ASSERT_TRUE(FireOne(window));
            files.push_back(SaveAs(window, "-e", tag + "fire.bte"));
            window.OnCommand(PhaseMenu::kNextPhase);
            ASSERT_EQ(e.SideToMove(), 1) << "the Rebel turn has a second phase";
            files.push_back(SaveAs(window, "-e", tag + "phase.bte"));
            EndTurn(window);
            ASSERT_EQ(e.SideToMove(), 0);
            EXPECT_EQ(prompts.Count("Battle file is ready to be E-Mailed to your opponent"), 1);
            files.push_back(Kept(window, "-e", tag + "phase.bte", 1));
            window.SetMode(kModeOff);
        });
        SetPromptService(old);
    }
    {
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        Run({"-t", "kessick.scn"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("sound", 0);
            ASSERT_TRUE(StepOne(window));
            files.push_back(SaveAs(window, "-t", "hmove.btt"));
            EndTurn(window);
            files.push_back(Kept(window, "-t", "hmove.btt", 1));
            window.SetMode(kModeOff);
        });
        SetPromptService(old);
    }
    ASSERT_EQ(files.size(), 10u);
    for (const Written& file : files) {
        SCOPED_TRACE(file.name + " written with replay flag " + std::to_string(file.replay_flag));
        const bool enciphered = file.name[0] == 'x';
        EXPECT_EQ(file.bytes.rfind(enciphered ? "----- PEMX Header -----\n" : "----- PEM Header -----\n", 0),
                  0u);
        // Written by the Rebel side: its own turn, or the finished turn for the Union.
        if (!enciphered) {
            EXPECT_EQ(file.bytes.substr(23, 4), file.replay_flag == 0 ? "0 1 " : "1 0 ");
        }
        // The Rebel's own turn is his to go on with, with his key.
        TestPrompts().ForgetModalDialogs();
        if (enciphered && file.replay_flag == 0)
            TypeKey("rebel key");
        TurnPrompts prompts;
        ReadInFreshFolder(file, prompts, [&](MainWindow& window, bool read) {
            EXPECT_TRUE(read);
            for (const std::string& box : prompts.boxes)
                EXPECT_EQ(box.find("rror"), std::string::npos) << box;
            EXPECT_EQ(prompts.Count("Do you want to see the Rebel battle replay?"), file.replay_flag);
            EXPECT_TRUE(window.IsLocalControl());
            EXPECT_EQ(window.Engine().SideToMove(), window.LocalSide());
            if (file.replay_flag == 0) {
                EXPECT_EQ(BattleNow(window.Engine()), file.battle);
            }
            window.SetMode(kModeOff);
        });
        const auto& modals = TestPrompts().ModalDialogs();
        EXPECT_EQ(std::count(modals.begin(), modals.end(), "KeyDialog"), enciphered && file.replay_flag == 0);
    }
}

// A Rebel e-mail turn with reaction fire (the Union's fire at a Rebel stack, as a
// move draws it), read by the Union in a fresh folder and its replay watched:
// every record is read to "End of Battle Replay", and each fire's record names
// the places the Rebel's own map joined with the fire line.
TEST_F(TurnFiles, AnEmailTurnWithReactionFireReplaysOnTheOtherSide)
{
    const uint32_t replay_delay = Global_Delay_In_Replay;
    Global_Delay_In_Replay = 0;
    Written turn;
    std::vector<ToldFire> shown;
    PlayRebel();
    TurnPrompts prompts;
    PromptService* old = SetPromptService(&prompts);
    Run({"-e", "kessick.scn"}, [&](MainWindow& window) {
        OptionRegistry::SetValue("sound", 0);
        OptionRegistry::SetValue("onmap", 1);
        GameEngine& e = window.Engine();
        ASSERT_EQ(window.LocalSide(), 1);
        FireWatch watch(e, window.Hooks());
        window.SetHooks(&watch);
        ASSERT_TRUE(StepOne(window));
        const ReactionFireAt found = FindReactionFire(BattleNow(e));
        ASSERT_FALSE(found.hex.IsNone()) << "no reaction fire found in the demo";
        Seed(found.seed);
        ASSERT_TRUE(window.CheckReactionFire(found.hex, true));
        ASSERT_FALSE(watch.shown.empty());
        TestPrompts().QueueFileName(QString::fromStdString((Saves() / "fired.bte").string()));
        EndTurn(window);
        ASSERT_EQ(e.SideToMove(), 0);
        window.SetHooks(nullptr);
        shown = watch.shown;
        turn = Kept(window, "-e", "fired.bte", 1);
        window.SetMode(kModeOff);
    });
    SetPromptService(old);
    const size_t middle = turn.bytes.find("----- PEM Middle -----\n");
    ASSERT_NE(middle, std::string::npos);
    EXPECT_EQ(FireRecords(turn.bytes.substr(middle + 23)), shown);

    TurnPrompts opponent;
    opponent.replay_answer = IDYES;
    ReadInFreshFolder(turn, opponent, [&](MainWindow& window, bool read) {
        EXPECT_TRUE(read);
        ASSERT_TRUE(PumpEventsUntil([&] { return !window.IsReplaying(); }, std::chrono::seconds(60)));
        EXPECT_EQ(opponent.Count("End of Battle Replay"), 1);
        for (const std::string& box : opponent.boxes)
            EXPECT_EQ(box.find("rror"), std::string::npos) << box;
        EXPECT_TRUE(window.IsLocalControl());
        EXPECT_EQ(window.Engine().SideToMove(), 0);
        window.SetMode(kModeOff);
    });
    Global_Delay_In_Replay = replay_delay;
}

// A turn saved in its middle, the game left and the file opened again with -o,
// the turn ended: the file as it stands while the game says it is ready to go to
// the other player (the e-mail box, or the hot-seat greeting of the next player)
// is the file the opponent plays, and nothing writes it afterwards, Exit included.
// Plain and enciphered e-mail files with the Rebel side played here, and hot-seat.
TEST_F(TurnFiles, TheTurnFileAnnouncedAsReadyIsCompleteAndStaysSo)
{
    const struct {
        const char* mode_switch;
        bool encrypt;
        const char* name;
        const char* ready;
    } cases[] = {
        {"-e", false, "p9.bte", "Battle file is ready to be E-Mailed to your opponent"},
        {"-e", true, "x9.bte", "Battle file is ready to be E-Mailed to your opponent"},
        {"-t", false, "h9.btt", "Ready for Union player"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool email = std::string(c.mode_switch) == "-e";
        const fs::path file = Saves() / c.name;
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        if (email)
            PlayRebel();
        Run({c.mode_switch, "kessick.scn"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("encrypt", c.encrypt ? 1 : 0);
            OptionRegistry::SetValue("sound", 0);
            OptionRegistry::SetValue("save", 1);
            ASSERT_EQ(window.Engine().SideToMove(), 1);
            ASSERT_TRUE(StepOne(window));
            if (c.encrypt)
                TypeKey("rebel key");
            SaveAs(window, c.mode_switch, c.name);
            window.OnFileExit();
        });
        ASSERT_TRUE(fs::exists(file));

        std::vector<std::string> at_ready;
        prompts.on_box = [&](const std::string& text) {
            if (text == c.ready)
                at_ready.push_back(FileBytes(file));
        };
        prompts.Take();
        if (c.encrypt)
            TypeKey("rebel key");
        const std::string start_name = std::string("Saves\\") + c.name;
        Run({c.mode_switch, "-o", start_name.c_str()}, [&](MainWindow& window) {
            ASSERT_TRUE(window.IsLocalControl());
            ASSERT_EQ(window.Engine().SideToMove(), 1);
            ASSERT_TRUE(StepOne(window));
            EndTurn(window);
            ASSERT_EQ(window.Engine().SideToMove(), 0);
            window.OnFileExit();
        });
        prompts.on_box = nullptr;
        ASSERT_EQ(at_ready.size(), 1u) << ::testing::PrintToString(prompts.boxes);
        EXPECT_EQ(FileBytes(file), at_ready[0]) << "the file was written after it was announced ready";
        if (email) {
            EXPECT_EQ(prompts.Count("Do you want to save the current file?"), 0);
        }
        SetPromptService(old);

        // The opponent plays the copy taken while the box was up: no key is asked
        // for (the Union has none), the replay is offered and the Union turn is his.
        TestPrompts().ForgetModalDialogs();
        TurnPrompts opponent;
        ReadInFreshFolder({c.mode_switch, c.name, 1, at_ready[0], ""}, opponent,
                          [&](MainWindow& window, bool read) {
                              EXPECT_TRUE(read);
                              for (const std::string& box : opponent.boxes)
                                  EXPECT_EQ(box.find("rror"), std::string::npos) << box;
                              EXPECT_EQ(opponent.Count("Do you want to see the Rebel battle replay?"), 1);
                              ASSERT_TRUE(window.IsLocalControl());
                              EXPECT_EQ(window.LocalSide(), 0);
                              EXPECT_EQ(window.Engine().SideToMove(), 0);
                              EXPECT_TRUE(StepOne(window));
                              window.SetMode(kModeOff);
                          });
        const auto& modals = TestPrompts().ModalDialogs();
        EXPECT_EQ(std::count(modals.begin(), modals.end(), "KeyDialog"), 0);
    }
}

// The end-of-turn file is not written: it is formed but cannot replace what stands
// at its name (a folder), and the player is told of the error; or the player
// cancels the Save As that asks for its name (with "Auto Save" on, the automatic
// save's at the end of the last phase and then the turn's own), and is told that
// the file was not written and how to write it. Never is the file said to be
// ready; File > Save then writes the finished turn and says it is ready.
TEST_F(TurnFiles, ATurnFileThatCouldNotBeSavedIsNotAnnouncedAsReady)
{
    fs::create_directories(Saves() / "taken.bte");
    const char* not_written =
        "Play by E-Mail: Your turn file was not written, so there is nothing yet to send to "
        "your opponent.\n\nTo write it, choose File > Save and give the file a name";
    const struct {
        const char* what;
        bool auto_save;
        const char* name; // the one the end of the turn's Save As takes; none cancels it
        const char* told;
        size_t save_as; // the Save As dialogs on the way to the other side's turn
    } cases[] = {
        {"a folder at the name", false, "taken.bte", "taken.bte file open error", 1},
        {"Save As cancelled", false, nullptr, not_written, 1},
        {"both Save As of the turn's end cancelled, and that of the first phase", true, nullptr, not_written,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        PlayRebel();
        Run({"-e", "kessick.scn"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("sound", 0);
            OptionRegistry::SetValue("save", c.auto_save ? 1 : 0);
            ASSERT_TRUE(StepOne(window));
            if (c.name)
                TestPrompts().QueueFileName(QString::fromStdString((Saves() / c.name).string()));
            const size_t asked = TestPrompts().Dialogs().size();
            EndTurn(window);
            ASSERT_EQ(window.Engine().SideToMove(), 0);
            EXPECT_EQ(TestPrompts().Dialogs().size() - asked, c.save_as);
            EXPECT_EQ(prompts.Count("ready to be E-Mailed"), 0) << ::testing::PrintToString(prompts.boxes);
            EXPECT_EQ(prompts.Count(c.told), 1) << ::testing::PrintToString(prompts.boxes);
            if (c.name) {
                window.SetMode(kModeOff);
                return;
            }
            for (const auto& entry : fs::directory_iterator(Saves()))
                EXPECT_FALSE(entry.is_regular_file() && entry.path().extension() == ".bte") << entry.path();

            TestPrompts().QueueFileName(QString::fromStdString((Saves() / "sent.bte").string()));
            EXPECT_TRUE(window.TriggerCommand(ID_FILE_SAVE));
            EXPECT_EQ(prompts.Count("ready to be E-Mailed"), 1) << ::testing::PrintToString(prompts.boxes);
            EXPECT_EQ(prompts.Count(not_written), 1);
            EXPECT_EQ(FileBytes(Saves() / "sent.bte").rfind("----- PEM Header -----\n1 0 ", 0), 0u)
                << "the finished turn, for the Union";
            fs::remove(Saves() / "sent.bte");
            window.SetMode(kModeOff);
        });
        SetPromptService(old);
    }
    EXPECT_TRUE(fs::is_directory(Saves() / "taken.bte"));
}

// An enciphered e-mail game, twice over: the Rebel machine sends the first turn of
// each game, the Union machine plays each and sends its own back. Then the files a
// player must not be able to misuse, each with the box it brings and the Saves
// folder as it was: the Union's own sent file without the Rebel key; the Rebel's
// own sent file cancelled at the replay question; the received file's name in Save
// As; the first game's file again after the second game's; a damaged header and a
// damaged record.
TEST_F(TurnFiles, TurnFilesThatMustNotBePlayedOverwrittenOrMisread)
{
    GameHome union_home;
    const fs::path union_saves = fs::path(union_home.Path()) / "Saves";
    fs::create_directories(union_saves);
    TurnPrompts prompts;
    PromptService* old = SetPromptService(&prompts);
    // The Rebel machine: the first turn of two games.
    PlayRebel();
    Run({"-e", "kessick.scn"}, [&](MainWindow& window) {
        OptionRegistry::SetValue("sound", 0);
        OptionRegistry::SetValue("encrypt", 1);
        ASSERT_TRUE(StepOne(window));
        TestPrompts().QueueFileName(QString::fromStdString((Saves() / "reb1.bte").string()));
        TypeKey("rebel key");
        EndTurn(window);
        PlayRebel();
        ASSERT_TRUE(window.NewScenario("kessick.scn"));
        ASSERT_TRUE(StepOne(window, 1));
        TestPrompts().QueueFileName(QString::fromStdString((Saves() / "g2reb1.bte").string()));
        TypeKey("rebel key");
        EndTurn(window);
        window.SetMode(kModeOff);
    });
    // The Union machine plays both and opens its own second file.
    QDir::setCurrent(QString::fromStdString(union_home.Path()));
    for (const char* name : {"reb1.bte", "g2reb1.bte"})
        fs::copy_file(Saves() / name, union_saves / name);
    Run({"-e"}, [&](MainWindow& window) {
        OptionRegistry::SetValue("sound", 0);
        OptionRegistry::SetValue("encrypt", 1);
        for (const std::string game : {"", "g2"}) {
            Open(window, union_saves / (game + "reb1.bte"));
            // Started without a battle, the window shows the one the file holds.
            ASSERT_TRUE(window.HasBattle());
            EXPECT_TRUE(window.View().ShowsBattle());
            ASSERT_TRUE(window.IsLocalControl());
            ASSERT_TRUE(StepOne(window));
            TestPrompts().QueueFileName(QString::fromStdString((union_saves / (game + "uni1.bte")).string()));
            TypeKey("union key");
            EndTurn(window);
        }
        const auto before = FolderFiles(union_saves);
        const std::string battle = BattleNow(window.Engine());
        // A wrong key is called incorrect; a cancelled Key Dialog gave none.
        const struct {
            std::optional<std::string> key;
            std::string box;
        } keys[] = {
            {"union key",
             "Error reading battle file: Incorrect password: g2uni1.bte was not opened.\n\nThe turn in "
             "an enciphered file is played only with the key of its side."},
            {std::nullopt,
             "Error reading battle file: g2uni1.bte was not opened.\n\nThe turn in an enciphered file "
             "is played only with the key of its side."},
        };
        for (const auto& [key, box] : keys) {
            SCOPED_TRACE(key.value_or("Cancel"));
            prompts.Take();
            std::string label;
            TypeKey(key, &label);
            Open(window, union_saves / "g2uni1.bte");
            EXPECT_EQ(label, "Rebel encryption key:");
            EXPECT_EQ(prompts.Take(), std::vector<std::string>{box});
            EXPECT_FALSE(window.IsLocalControl());
            EXPECT_EQ(BattleNow(window.Engine()), battle);
            EXPECT_TRUE(FolderFiles(union_saves) == before);
        }
        window.SetMode(kModeOff);
    });
    QDir::setCurrent(QString::fromStdString(m_home.Path()));
    for (const char* name : {"uni1.bte", "g2uni1.bte"})
        fs::copy_file(union_saves / name, Saves() / name);

    // The Rebel machine again.
    Run({"-e"}, [&](MainWindow& window) {
        OptionRegistry::SetValue("sound", 0);
        OptionRegistry::SetValue("encrypt", 1);
        GameEngine& e = window.Engine();
        // Opened as the start-up opens a file named on the command line; the others
        // through File > Open.
        TypeKey("rebel key");
        ASSERT_TRUE(window.OldBattle("Saves\\uni1.bte"));
        ASSERT_TRUE(window.IsLocalControl());
        ASSERT_TRUE(StepOne(window));
        const std::string uni1 = FileBytes(Saves() / "uni1.bte");
        // A damaged header, and a damaged line of the first record of the turn log.
        std::string header = uni1;
        header.replace(0, 23, "----- PEMX Headex -----");
        std::ofstream(Saves() / "header.bte", std::ios::binary) << header;
        const size_t middle = uni1.find("----- PEM Middle -----\n");
        const size_t record_line = uni1.find('\n', middle + 23) + 1;
        std::string record = uni1;
        for (size_t i = record_line; record[i] != '\n'; ++i)
            record[i] = record[i] == 'z' ? 'y' : 'z';
        std::ofstream(Saves() / "record.bte", std::ios::binary) << record;
        const int damaged_line =
            1 + static_cast<int>(std::count(uni1.begin(), uni1.begin() + record_line, '\n'));
        prompts.Take();

        struct Step {
            const char* name;
            std::function<void()> act;
            std::vector<std::string> boxes;
        };
        const Step steps[] = {
            {"the received name in Save As",
             [&] {
                 TestPrompts().QueueFileName(QString::fromStdString((Saves() / "uni1.bte").string()));
                 window.OnFileSaveAs();
             },
             {"Save Error: uni1.bte is the turn file you received: it is never written over.\n\nSave your "
              "turn "
              "under another name."}},
            {"the own sent file, Cancel at the replay question",
             [&] {
                 prompts.replay_answer = IDCANCEL;
                 Open(window, Saves() / "g2reb1.bte");
                 prompts.replay_answer = IDNO;
             },
             {"File Has Changed: Do you want to save the current file?",
              "Replay Message: Do you want to see the Rebel battle replay?"}},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            const auto before = FolderFiles(Saves());
            const std::string battle = BattleNow(e);
            step.act();
            EXPECT_EQ(prompts.Take(), step.boxes);
            EXPECT_TRUE(FolderFiles(Saves()) == before);
            EXPECT_EQ(BattleNow(e), battle);
            EXPECT_EQ(window.LocalSide(), 1);
            EXPECT_TRUE(window.IsLocalControl());
        }
        EXPECT_EQ(FileBytes(Saves() / "uni1.bte"), uni1);

        // The second game's file is played; then the first game's is refused, and
        // so are the damaged files.
        TypeKey("rebel key");
        Open(window, Saves() / "g2uni1.bte");
        EXPECT_TRUE(window.IsLocalControl());
        EXPECT_EQ(prompts.Count("rror"), 0);
        const struct {
            const char* name;
            std::string box;
        } refused[] = {
            {"uni1.bte",
             "Error reading battle file: uni1.bte\n\nThis turn has already been played from this file."},
            {"header.bte",
             "Error reading battle file: The turn file header.bte is damaged and cannot be read: "
             "reading stopped at line 1.\n\nThe battle on screen is as it was."},
            {"record.bte",
             "Error reading battle file: The turn file record.bte is damaged and cannot be read: "
             "reading stopped at line " +
                 std::to_string(damaged_line) + ".\n\nThe battle on screen is as it was."},
        };
        for (const auto& [name, box] : refused) {
            SCOPED_TRACE(name);
            const auto before = FolderFiles(Saves());
            const std::string battle = BattleNow(e);
            prompts.Take();
            if (std::string(name) == "uni1.bte")
                TypeKey("rebel key");
            Open(window, Saves() / name);
            const std::vector<std::string> boxes = prompts.Take();
            EXPECT_EQ(std::count(boxes.begin(), boxes.end(), box), 1) << ::testing::PrintToString(boxes);
            EXPECT_TRUE(FolderFiles(Saves()) == before);
            EXPECT_EQ(BattleNow(e), battle);
            EXPECT_TRUE(window.IsLocalControl());
        }
        window.SetMode(kModeOff);
    });
    SetPromptService(old);
}

// A turn file refused for a wrong key of its side changes nothing: the turn log of
// the turn on screen (Saves\pbemail.yyy) is as it was, also while the key is asked,
// whether the file is chosen in File > Selection in the middle of a turn or named
// on the command line at start-up.
TEST_F(TurnFiles, ATurnFileRefusedForItsKeyLeavesTheTurnLogAsItWas)
{
    const fs::path log = Saves() / "pbemail.yyy";
    std::string at_key;
    auto wrong_key = [&] { TypeKey("wrong key", nullptr, [&] { at_key = FileBytes(log); }); };
    TurnPrompts prompts;
    PromptService* old = SetPromptService(&prompts);
    PlayRebel();
    Run({"-e", "kessick.scn"}, [&](MainWindow& window) {
        OptionRegistry::SetValue("encrypt", 1);
        OptionRegistry::SetValue("sound", 0);
        ASSERT_TRUE(StepOne(window));
        TypeKey("rebel key");
        SaveAs(window, "-e", "mid.bte");
        ASSERT_TRUE(StepOne(window, 1));
        const std::string before = FileBytes(log);
        ASSERT_FALSE(before.empty());
        wrong_key();
        TestPrompts().ScriptDialog("FileSelDialog", [](QDialog& shown) {
            auto& dialog = dynamic_cast<FileSelDialog&>(shown);
            dialog.Button(FileSelDialog::kOldByName)->click();
            dialog.Button(FileSelDialog::kEmail)->click();
            const auto found = dialog.Files()->findItems("mid.bte", Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1);
            if (!found.isEmpty())
                dialog.Files()->setCurrentItem(found.front());
            EXPECT_EQ(dialog.ChosenName(), "mid.bte");
            return int(QDialog::Accepted);
        });
        window.OnCommand(ID_FILE_SELECTION);
        EXPECT_EQ(prompts.Count("Incorrect password: mid.bte was not opened"), 1)
            << ::testing::PrintToString(prompts.boxes);
        EXPECT_TRUE(at_key == before) << "the turn log was emptied before the key was asked";
        EXPECT_TRUE(FileBytes(log) == before) << "the turn log changed";
        window.SetMode(kModeOff);
    });
    const std::string before = "s the turn log of a battle played before\n|\n";
    std::ofstream(log, std::ios::binary) << before;
    at_key.clear();
    wrong_key();
    Run({"-e", "-o", "Saves\\mid.bte"}, [&](MainWindow& window) {
        EXPECT_FALSE(window.HasBattle());
        window.SetMode(kModeOff);
    });
    EXPECT_TRUE(at_key == before) << "the turn log was emptied before the key was asked at start-up";
    EXPECT_TRUE(FileBytes(log) == before) << "the turn log changed at start-up";
    SetPromptService(old);
}

// A turn file named on the command line ("kdx -e -o Saves\\r1.bte", "kdx -t -o
// Saves\\h1.btt"), read by the start-up with no battle before it: the received
// e-mail turn (plain and enciphered) and a hot-seat battle handed over to the
// Union player, each answered No, Yes and Cancel at the replay question. No and
// Yes start the Union's turn as a player can play it (Next, Save and the
// toolbar enabled, the status line filled), which ends with Next as Ctrl+N gives
// it and is saved; the received file then counts as played. Cancel in play by
// e-mail takes nothing, so the file is still unplayed and its turn is played
// from it afterwards; in hot-seat Cancel starts the turn as No does.
TEST_F(TurnFiles, EveryAnswerAtTheReplayQuestionOfAFileNamedAtStartUpLeavesAPlayableTurn)
{
    std::vector<Written> files;
    for (const bool encrypt : {false, true}) {
        PlayRebel();
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        Run({"-e", "kessick.scn"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("encrypt", encrypt ? 1 : 0);
            OptionRegistry::SetValue("sound", 0);
            const std::string name = encrypt ? "r1x.bte" : "r1p.bte";
            ASSERT_TRUE(StepOne(window));
            if (encrypt)
                TypeKey("rebel key");
            SaveAs(window, "-e", name);
            EndTurn(window);
            ASSERT_EQ(window.Engine().SideToMove(), 0);
            files.push_back(Kept(window, "-e", name, 1));
            window.SetMode(kModeOff);
        });
        SetPromptService(old);
    }
    {
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        Run({"-t", "kessick.scn"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("sound", 0);
            ASSERT_TRUE(StepOne(window));
            TestPrompts().QueueFileName(QString::fromStdString((Saves() / "h1.btt").string()));
            EndTurn(window);
            ASSERT_EQ(window.Engine().SideToMove(), 0);
            files.push_back(Kept(window, "-t", "h1.btt", 1));
            window.SetMode(kModeOff);
        });
        SetPromptService(old);
    }
    ASSERT_EQ(files.size(), 3u);

    // The turn is the Union player's to play, with every command of a battle.
    const auto expect_turn_started = [](MainWindow& window) {
        EXPECT_TRUE(window.HasBattle());
        EXPECT_TRUE(window.IsLocalControl());
        EXPECT_EQ(window.Engine().SideToMove(), 0);
        EXPECT_EQ(window.LocalSide(), 0);
        EXPECT_FALSE(window.IsBattleCovered());
        EXPECT_TRUE(window.StatusLine().endsWith(" (Local Control)")) << window.StatusLine().toStdString();
        window.UpdateCommands();
        for (const int id : {ID_NEXT_PHASE, ID_FILE_SAVE, ID_FILE_SAVE_AS}) {
            ASSERT_NE(window.CommandAction(id), nullptr) << id;
            EXPECT_TRUE(window.CommandAction(id)->isEnabled()) << id;
        }
        const XCDrawnToolBar* bar = window.ToolBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->Button(ID_FILE_SAVE), nullptr);
        EXPECT_TRUE(bar->Button(ID_FILE_SAVE)->isEnabled());
    };

    for (const Written& file : files)
        for (const int answer : {IDNO, IDYES, IDCANCEL}) {
            const bool hot_seat = file.mode_switch == "-t";
            const bool enciphered = file.name == "r1x.bte";
            SCOPED_TRACE(file.name + (answer == IDNO ? " No" : answer == IDYES ? " Yes" : " Cancel"));
            GameHome fresh;
            const fs::path saves = fs::path(fresh.Path()) / "Saves";
            fs::create_directories(saves);
            std::ofstream(saves / file.name, std::ios::binary) << file.bytes;
            const std::map<std::string, std::string> before = FolderFiles(saves);
            QDir::setCurrent(QString::fromStdString(fresh.Path()));
            TurnPrompts prompts;
            prompts.replay_answer = answer;
            PromptService* old = SetPromptService(&prompts);
            const std::string named = "Saves/" + file.name;
            Run({file.mode_switch.c_str(), "-o", named.c_str()}, [&](MainWindow& window) {
                OptionRegistry::SetValue("sound", 0);
                // The Union's file is enciphered as the Rebel's was.
                OptionRegistry::SetValue("encrypt", enciphered ? 1 : 0);
                GameEngine& e = window.Engine();
                ASSERT_TRUE(PumpEventsUntil([&] { return !window.IsReplaying(); }, std::chrono::seconds(30)));
                EXPECT_EQ(prompts.Count("Replay Message: Do you want to see the Rebel battle replay?"), 1);
                EXPECT_EQ(prompts.Count("End of Battle Replay"), answer == IDYES ? 1 : 0);
                EXPECT_EQ(prompts.Count("rror"), 0) << ::testing::PrintToString(prompts.boxes);
                if (answer == IDCANCEL && !hot_seat) {
                    EXPECT_FALSE(window.HasBattle());
                    // As the mode's start left it: an empty turn log, no scratch battle, no turn played.
                    std::map<std::string, std::string> as_started = before;
                    as_started["pbemail.yyy"] = "";
                    EXPECT_TRUE(FolderFiles(saves) == as_started);
                    prompts.replay_answer = IDNO;
                    ASSERT_TRUE(window.OldBattle(("Saves\\" + file.name).c_str()));
                }
                expect_turn_started(window);
                prompts.replay_answer = IDNO;
                prompts.Take();
                ASSERT_TRUE(StepOne(window));
                if (!hot_seat)
                    TestPrompts().QueueFileName(QString::fromStdString((saves / "u1.bte").string()));
                if (enciphered)
                    TypeKey("union key");
                for (int i = 0; i < 12 && e.SideToMove() == 0; ++i)
                    EXPECT_TRUE(window.TriggerCommand(ID_NEXT_PHASE));
                EXPECT_EQ(e.SideToMove(), 1);
                EXPECT_EQ(prompts.Count("rror"), 0) << ::testing::PrintToString(prompts.boxes);
                if (hot_seat) {
                    // Handed over: saved into the same file and read back for the Rebel player.
                    EXPECT_EQ(prompts.Count("Hot-Seat Play: Ready for Confederate player"), 1);
                    const std::string saved = FileBytes(saves / file.name);
                    EXPECT_NE(saved, file.bytes);
                    EXPECT_EQ(saved.rfind("----- PEM Header -----\n1 1 ", 0), 0u);
                    EXPECT_EQ(window.LocalSide(), 1);
                    EXPECT_TRUE(window.IsLocalControl());
                } else {
                    EXPECT_EQ(
                        prompts.Count("PBEM Message: Battle file is ready to be E-Mailed to your opponent"),
                        1);
                    const std::string sent = FileBytes(saves / "u1.bte");
                    EXPECT_EQ(
                        sent.rfind(enciphered ? "----- PEMX Header -----\n" : "----- PEM Header -----\n1 1 ",
                                   0),
                        0u);
                    EXPECT_EQ(FileBytes(saves / file.name), file.bytes);
                    // The received turn was played here: its file is refused now.
                    prompts.Take();
                    EXPECT_FALSE(window.OldBattle(("Saves\\" + file.name).c_str()));
                    EXPECT_EQ(prompts.Count("This turn has already been played from this file."), 1);
                }
                window.SetMode(kModeOff);
            });
            SetPromptService(old);
            QDir::setCurrent(QString::fromStdString(m_home.Path()));
            TestPrompts().ForgetModalDialogs();
        }
}

// Place Bid and Respond on a battle whose end is agreed (`ended` false) or reached:
// both refuse in plain words.
void ExpectBidsClosed(MainWindow& window, bool ended)
{
    const std::string why = ended ? "Battle has ended: " : "A termination bid has been accepted: ";
    window.OnCommand(ModemMenu::ID_MODEM_BID);
    EXPECT_EQ(window.StatusLine().toStdString(), why + "no further bid may be placed");
    window.OnCommand(ModemMenu::ID_MODEM_RESPOND);
    EXPECT_EQ(window.StatusLine().toStdString(), why + "there is no bid to respond to");
}

// A termination bid placed by the Rebel with his turn (a Draw, and a Confederate
// Minor Victory) and accepted by the Union: the battle then ends with the phase the
// accept leaves to play, which the Union's status line says; the file the accept
// saved is read back by the Rebel's machine in a fresh folder, where that phase is
// played and ends the battle.
TEST_F(TurnFiles, ABattleEndedByAnAcceptedBidIsReadBackAndPlayedToItsEnd)
{
    for (const int bid : {2, 3}) {
        SCOPED_TRACE("bid " + std::to_string(bid));
        const Written rebel_turn = RebelFirstTurn(bid, "bid.bte");
        Written accepted;
        TurnPrompts union_prompts;
        ReadInFreshFolder(rebel_turn, union_prompts, [&](MainWindow& window, bool read) {
            ASSERT_TRUE(read);
            EXPECT_EQ(union_prompts.Count("Your opponent has placed a PBEM termination bid"), 1);
            GameEngine& e = window.Engine();
            AcceptNextBid();
            const fs::path saves = fs::current_path() / "Saves";
            TestPrompts().QueueFileName(QString::fromStdString((saves / "end.bte").string()));
            window.OnCommand(ModemMenu::ID_MODEM_RESPOND);
            EXPECT_EQ(e.LastTurn(), e.Turn());
            EXPECT_EQ(e.CurrentPhase(), MeleePhase);
            const std::string turn = std::to_string(e.Turn());
            EXPECT_NE(
                window.StatusLine().toStdString().find("Melee Phase, Turn " + turn + " of " + turn + ","),
                std::string::npos)
                << window.StatusLine().toStdString();
            accepted = {"-e", "end.bte", 0, FileBytes(saves / "end.bte"), BattleNow(e)};
            window.SetMode(kModeOff);
        });
        ASSERT_FALSE(accepted.bytes.empty());
        TurnPrompts rebel_prompts;
        ReadInFreshFolder(accepted, rebel_prompts, [&](MainWindow& window, bool read) {
            EXPECT_TRUE(read);
            for (const std::string& box : rebel_prompts.boxes)
                EXPECT_EQ(box.find("rror"), std::string::npos) << box;
            EXPECT_TRUE(BattleNow(window.Engine()) == accepted.battle)
                << "the battle read is not the one written";
            EXPECT_TRUE(window.IsLocalControl());
            // The agreement is read back with the battle: it ends at the bid's level,
            // and no bid may be placed or answered before the end or after it.
            ExpectBidsClosed(window, false);
            _campaign_result_level = -1;
            const std::string outcome =
                EndingOutcome(window, [&] { window.OnCommand(PhaseMenu::kNextPhase); });
            EXPECT_EQ(rebel_prompts.Count("The battle ends by the players' agreement"), 1);
            EXPECT_EQ(_campaign_result_level, 4 - bid);
            EXPECT_EQ(outcome, bid == 2 ? "Draw by agreement" : "Rebel Minor Victory by agreement");
            ExpectBidsClosed(window, true);
            window.SetMode(kModeOff);
        });
    }
}

// A termination bid accepted by either side, each turn played on its own machine in
// a fresh folder from the file of the turn before: the Union bids "Confederate Minor
// Defeat" and the Rebel accepts, or the Rebel bids "Confederate Minor Victory" and
// the Union accepts. The Union plays the phase the accept leaves and ends the battle;
// the Rebel watches its replay from the last file, and the battle ends there too.
// On both machines the box before the victory screen says the players agreed, and
// the Victory report's Outcome and the level for the campaign launcher are the
// bid's, whatever the points say; the Rebel, who has no turn to play, is asked for
// no file, and the replay's last box comes before the ending.
TEST_F(TurnFiles, AnAcceptedBidEndsTheBattleAtItsLevelOnBothMachines)
{
    struct Case {
        int bidder;
        int bid;
        int result;
        const char* outcome;
    };
    for (const Case& c : {Case{0, 1, 3, "Rebel Minor Defeat by agreement"},
                          Case{1, 3, 1, "Rebel Minor Victory by agreement"}}) {
        SCOPED_TRACE("bidder " + std::to_string(c.bidder));
        const Written rebel_turn = RebelFirstTurn(c.bidder == 1 ? c.bid : -1, "rebel.bte");
        // The Union's turn: the bid placed, or the Rebel's accepted and the battle
        // played to its end.
        Written union_turn;
        TurnPrompts union_prompts;
        ReadInFreshFolder(rebel_turn, union_prompts, [&](MainWindow& window, bool read) {
            ASSERT_TRUE(read);
            NameNextFileHere("union.bte");
            if (c.bidder == 0) {
                ASSERT_TRUE(StepOne(window));
                PlaceBid(window, c.bid);
                EndTurn(window);
                ASSERT_EQ(window.Engine().SideToMove(), 1);
            } else {
                AcceptNextBid();
                window.OnCommand(ModemMenu::ID_MODEM_RESPOND);
                _campaign_result_level = -1;
                union_prompts.Take();
                const std::string outcome =
                    EndingOutcome(window, [&] { window.OnCommand(PhaseMenu::kNextPhase); });
                EXPECT_EQ(outcome, c.outcome);
                EXPECT_EQ(_campaign_result_level, c.result);
                EXPECT_NE(window.StatusLine().toStdString().find("(Completed)"), std::string::npos)
                    << window.StatusLine().toStdString();
                EXPECT_EQ(union_prompts.Count("Command Report: The battle ends by the players' agreement"),
                          1);
                EXPECT_EQ(union_prompts.Count("Time limit reached"), 0);
                // The file for the Rebel: the turn's end is saved for him.
                EXPECT_EQ(union_prompts.Count("End of Play-By-E-Mail local control"), 1);
            }
            union_turn = SentHere(window, "union.bte");
            EXPECT_FALSE(TestPrompts().HasFileAnswer());
            window.SetMode(kModeOff);
        });
        if (c.bidder == 0) {
            // The Rebel accepts the Union's bid; the Union reads the file the accept
            // wrote, watches its replay and plays the last phase.
            Written accepted;
            TurnPrompts rebel_prompts;
            ReadInFreshFolder(union_turn, rebel_prompts, [&](MainWindow& window, bool read) {
                ASSERT_TRUE(read);
                EXPECT_EQ(rebel_prompts.Count("Your opponent has placed a PBEM termination bid"), 1);
                AcceptNextBid();
                NameNextFileHere("accept.bte");
                window.OnCommand(ModemMenu::ID_MODEM_RESPOND);
                accepted = SentHere(window, "accept.bte");
                window.SetMode(kModeOff);
            });
            TurnPrompts last_prompts;
            last_prompts.replay_answer = IDYES;
            ReadInFreshFolder(accepted, last_prompts, [&](MainWindow& window, bool read) {
                ASSERT_TRUE(read);
                ASSERT_TRUE(PumpEventsUntil([&] { return !window.IsReplaying(); }, std::chrono::seconds(30)));
                EXPECT_EQ(last_prompts.Count("rror"), 0) << ::testing::PrintToString(last_prompts.boxes);
                ASSERT_TRUE(window.IsLocalControl());
                _campaign_result_level = -1;
                NameNextFileHere("union.bte");
                const std::string outcome =
                    EndingOutcome(window, [&] { window.OnCommand(PhaseMenu::kNextPhase); });
                EXPECT_EQ(outcome, c.outcome);
                EXPECT_EQ(_campaign_result_level, c.result);
                EXPECT_NE(window.StatusLine().toStdString().find("(Completed)"), std::string::npos)
                    << window.StatusLine().toStdString();
                EXPECT_EQ(last_prompts.Count("Command Report: The battle ends by the players' agreement"), 1);
                union_turn = SentHere(window, "union.bte");
                EXPECT_FALSE(TestPrompts().HasFileAnswer());
                window.SetMode(kModeOff);
            });
        }
        // The Rebel reads the Union's last turn, watches its replay or not, and the
        // battle ends there too.
        for (const int answer : {IDYES, IDNO}) {
            SCOPED_TRACE(answer == IDYES ? "replay watched" : "replay declined");
            TurnPrompts rebel_prompts;
            rebel_prompts.replay_answer = answer;
            ReadInFreshFolder(union_turn, rebel_prompts, [&](MainWindow& window, bool read) {
                ASSERT_TRUE(read);
                _campaign_result_level = -1;
                const size_t file_dialogs = TestPrompts().Dialogs().size();
                const std::string outcome = EndingOutcome(window, [] {});
                EXPECT_EQ(outcome, c.outcome);
                EXPECT_EQ(_campaign_result_level, c.result);
                EXPECT_FALSE(window.IsReplaying());
                const int replay_end = BoxAt(rebel_prompts.boxes, "End of Battle Replay");
                const int ending =
                    BoxAt(rebel_prompts.boxes, "Command Report: The battle ends by the players' agreement");
                EXPECT_EQ(replay_end != -1, answer == IDYES);
                EXPECT_GT(ending, replay_end) << ::testing::PrintToString(rebel_prompts.boxes);
                EXPECT_EQ(rebel_prompts.Count("End of Play-By-E-Mail local control"), 0);
                EXPECT_EQ(rebel_prompts.Count("rror"), 0) << ::testing::PrintToString(rebel_prompts.boxes);
                PumpEventsFor(std::chrono::milliseconds(100));
                EXPECT_EQ(TestPrompts().Dialogs().size(), file_dialogs) << "a file to send was asked for";
                EXPECT_EQ(rebel_prompts.Count("The battle ends by the players' agreement"), 1);
                window.SetMode(kModeOff);
            });
        }
    }
}

// The battle line of a turn file with its bid A set to `bid`: a bid placed after
// the accept, as an older game wrote it into the file of the last turn.
std::string WithBidAfterAccept(std::string file, int bid)
{
    const size_t start = file.find('\n') + 1;
    std::istringstream values(file.substr(start, file.find('\n', start) - start));
    std::vector<std::string> numbers;
    for (std::string each; values >> each;)
        numbers.push_back(each);
    numbers.at(2) = std::to_string(bid);
    std::string line;
    for (const std::string& each : numbers)
        line += (line.empty() ? "" : " ") + each;
    return file.replace(start, file.find('\n', start) - start, line);
}

// Closing asks nothing: the window may close without the save question.
void ExpectClosesUnasked(MainWindow& window, const TurnPrompts& prompts)
{
    const int asked = prompts.Count("Do you want to save the current file?");
    EXPECT_TRUE(window.CanClose());
    EXPECT_EQ(prompts.Count("Do you want to save the current file?"), asked);
}

// An agreed ending is final, whichever side bid: once the accept has fixed it, the
// side that plays the last phase, and the side that waits, may neither bid nor
// answer; the last turn's file, even one that still carries a bid placed after the
// accept (as an older game wrote it), announces none, and the battle ends at the
// agreed level with no save asked for. The battle that side saves after the end
// opens ended, at the same level, in a fresh folder: no replay, no phase to play,
// no bid.
TEST_F(TurnFiles, AnAgreedEndingStaysEndedOnBothMachines)
{
    struct Case {
        int bidder;
        int bid;
        const char* outcome;
    };
    for (const Case& c :
         {Case{0, 1, "Rebel Minor Defeat by agreement"}, Case{1, 3, "Rebel Minor Victory by agreement"}}) {
        SCOPED_TRACE("bidder " + std::to_string(c.bidder));
        const Written rebel_turn = RebelFirstTurn(c.bidder == 1 ? c.bid : -1, "rebel.bte");
        // The Union plays the last phase and ends the battle, after its own bid
        // accepted on the Rebel's machine or after accepting the Rebel's bid (whose
        // save named the file already); the turn's file is saved for the Rebel.
        auto play_last_phase = [&](MainWindow& window, TurnPrompts& prompts) {
            ExpectBidsClosed(window, false);
            ASSERT_TRUE(window.IsLocalControl());
            if (window.FileName()[0] == '\0')
                NameNextFileHere("last.bte");
            EXPECT_EQ(EndingOutcome(window, [&] { window.OnCommand(PhaseMenu::kNextPhase); }), c.outcome);
            EXPECT_FALSE(TestPrompts().HasFileAnswer());
            ExpectBidsClosed(window, true);
            ExpectClosesUnasked(window, prompts);
        };
        Written last_turn;
        TurnPrompts union_prompts;
        ReadInFreshFolder(rebel_turn, union_prompts, [&](MainWindow& window, bool read) {
            ASSERT_TRUE(read);
            NameNextFileHere("union.bte");
            if (c.bidder == 0) {
                ASSERT_TRUE(StepOne(window));
                PlaceBid(window, c.bid);
                EndTurn(window);
                last_turn = SentHere(window, "union.bte");
            } else {
                AcceptNextBid();
                window.OnCommand(ModemMenu::ID_MODEM_RESPOND);
                play_last_phase(window, union_prompts);
                last_turn = SentHere(window, "union.bte");
            }
            window.SetMode(kModeOff);
        });
        if (c.bidder == 0) {
            Written accepted;
            TurnPrompts rebel_prompts;
            ReadInFreshFolder(last_turn, rebel_prompts, [&](MainWindow& window, bool read) {
                ASSERT_TRUE(read);
                AcceptNextBid();
                NameNextFileHere("accept.bte");
                window.OnCommand(ModemMenu::ID_MODEM_RESPOND);
                ExpectBidsClosed(window, false);
                accepted = SentHere(window, "accept.bte");
                window.SetMode(kModeOff);
            });
            TurnPrompts last_prompts;
            ReadInFreshFolder(accepted, last_prompts, [&](MainWindow& window, bool read) {
                ASSERT_TRUE(read);
                play_last_phase(window, last_prompts);
                last_turn = SentHere(window, "last.bte");
                window.SetMode(kModeOff);
            });
        }
        // The Rebel reads the last turn, as this game writes it and as an older one
        // wrote it after a bid placed in the last phase.
        Written after_end;
        for (const bool older : {false, true}) {
            SCOPED_TRACE(older ? "a bid placed after the accept" : "as written");
            Written file = last_turn;
            if (older)
                file.bytes = WithBidAfterAccept(file.bytes, 2);
            TurnPrompts rebel_prompts;
            ReadInFreshFolder(file, rebel_prompts, [&](MainWindow& window, bool read) {
                ASSERT_TRUE(read);
                EXPECT_EQ(EndingOutcome(window, [] {}), c.outcome);
                EXPECT_EQ(rebel_prompts.Count("Your opponent has placed a PBEM termination bid"), 0);
                ExpectBidsClosed(window, true);
                ExpectClosesUnasked(window, rebel_prompts);
                if (older) {
                    NameNextFileHere("after.bte");
                    window.OnCommand(ID_FILE_SAVE);
                    after_end = SentHere(window, "after.bte");
                }
                window.SetMode(kModeOff);
            });
        }
        ASSERT_FALSE(after_end.bytes.empty());
        TurnPrompts reopened_prompts;
        ReadInFreshFolder(after_end, reopened_prompts, [&](MainWindow& window, bool read) {
            ASSERT_TRUE(read);
            EXPECT_EQ(EndingOutcome(window, [] {}), c.outcome);
            EXPECT_EQ(reopened_prompts.Count("Do you want to see the "), 0);
            EXPECT_EQ(reopened_prompts.Count("termination bid"), 0);
            EXPECT_TRUE(BattleNow(window.Engine()) == after_end.battle)
                << "the battle read is not the one written";
            window.OnCommand(PhaseMenu::kNextPhase);
            EXPECT_EQ(window.StatusLine().toStdString(), "Battle has ended: File New starts another");
            ExpectBidsClosed(window, true);
            ExpectClosesUnasked(window, reopened_prompts);
            window.SetMode(kModeOff);
        });
    }
}

// After the end of an e-mail battle the machine whose play ended it sends the last
// turn once, said to be ready to be e-mailed; a Save As there afterwards is a copy
// of the ended battle, said to be the end of the game and never ready, and the
// last turn's file saved again under its name is the same file. The copy opens
// ended in a fresh folder, with no replay offered, and its own Save As there says
// the game has ended as well.
TEST_F(TurnFiles, ABattleSavedAfterTheEndIsNoTurnToSend)
{
    const Written rebel_turn = RebelFirstTurn(3, "rebel.bte");
    const std::string ended = "PBEM Message: End of Play-by-Email game";
    const std::string ready = "PBEM Message: Battle file is ready to be E-Mailed to your opponent";
    Written copy;
    TurnPrompts union_prompts;
    ReadInFreshFolder(rebel_turn, union_prompts, [&](MainWindow& window, bool read) {
        ASSERT_TRUE(read);
        AcceptNextBid();
        NameNextFileHere("union.bte");
        window.OnCommand(ModemMenu::ID_MODEM_RESPOND);
        union_prompts.Take();
        EndingOutcome(window, [&] { window.OnCommand(PhaseMenu::kNextPhase); });
        EXPECT_EQ(union_prompts.Count(ready), 1) << ::testing::PrintToString(union_prompts.boxes);
        const std::string last_turn = FileBytes(SavesHere() / "union.bte");
        union_prompts.Take();
        NameNextFileHere("copy.bte");
        window.OnFileSaveAs();
        EXPECT_EQ(union_prompts.Take(), std::vector<std::string>{ended});
        copy = SentHere(window, "copy.bte");
        NameNextFileHere("union.bte");
        window.OnFileSaveAs();
        EXPECT_EQ(union_prompts.Take(), std::vector<std::string>{ready});
        EXPECT_TRUE(FileBytes(SavesHere() / "union.bte") == last_turn) << "the last turn's file changed";
        window.SetMode(kModeOff);
    });
    ASSERT_FALSE(copy.bytes.empty());
    TurnPrompts reopened;
    ReadInFreshFolder(copy, reopened, [&](MainWindow& window, bool read) {
        ASSERT_TRUE(read);
        EXPECT_EQ(EndingOutcome(window, [] {}), "Rebel Minor Victory by agreement");
        EXPECT_EQ(reopened.Count("Do you want to see the "), 0);
        reopened.Take();
        NameNextFileHere("again.bte");
        window.OnFileSaveAs();
        EXPECT_EQ(reopened.Take(), std::vector<std::string>{ended});
        window.SetMode(kModeOff);
    });
}

// A campaign battle accepts its bid at once: the battle stands in the phase that
// ends it at the bid's level, is saved to its campaign file in Saves, and the
// window closes; a second bid, made before it has closed, is refused. The campaign
// file, opened again, shows the ending at the agreed level with no phase to play,
// and is written again ended at that level.
TEST_F(TurnFiles, ACampaignBattleAcceptsItsBidAtOnceAndOnce)
{
    // The campaign launcher names the battle; its file carries ".btc".
    const fs::path scenarios = fs::path(m_home.Path()) / "Scenarios";
    fs::copy_file(scenarios / "kessick.scn", scenarios / "kessick.btc");
    const fs::path campaign_file = Saves() / "kessick.btc";
    TurnPrompts prompts;
    PromptService* old = SetPromptService(&prompts);
    std::string accepted;
    Run({"-k", "1", "kessick"}, [&](MainWindow& window) {
        ASSERT_TRUE(window.IsCampaign());
        GameEngine& e = window.Engine();
        ASSERT_TRUE(fs::exists(campaign_file)) << window.FileName();
        _campaign_result_level = -1;
        PlaceBid(window, 3);
        // The demo's levels are named for the Rebels: their Minor Victory is level 1
        // seen from the Union.
        EXPECT_EQ(_campaign_result_level, 1);
        EXPECT_EQ(e.CurrentPhase(), MeleePhase);
        EXPECT_EQ(e.LastTurn(), e.Turn());
        accepted = BattleNow(e);
        EXPECT_TRUE(FileBytes(campaign_file) == accepted + "ended 1\n")
            << "the campaign file is not the battle, ended by agreement";
        window.OnCommand(ModemMenu::ID_MODEM_BID);
        EXPECT_EQ(window.StatusLine().toStdString(),
                  "A termination bid has been accepted: no further bid may be placed");
        EXPECT_EQ(_campaign_result_level, 1);
        EXPECT_TRUE(PumpEventsUntil([&] { return !window.isVisible(); }, std::chrono::seconds(30)))
            << "the campaign battle stays open";
    });
    EXPECT_FALSE(fs::exists(fs::path(m_home.Path()) / "kessick.btc")) << "a campaign file outside Saves";
    // A reader of the battle alone takes it as it stood.
    {
        GameEngine plain;
        std::istringstream in(FileBytes(campaign_file));
        ClearReadError();
        EXPECT_TRUE(plain.Read(in, true));
        EXPECT_TRUE(BattleNow(plain) == accepted);
    }
    prompts.Take();
    Run({"-k", "1", "-o", "kessick"}, [&](MainWindow& window) {
        _campaign_result_level = -1;
        EXPECT_EQ(EndingOutcome(window, [] {}), "Rebel Minor Victory by agreement");
        EXPECT_EQ(_campaign_result_level, 1);
        const auto& modals = TestPrompts().ModalDialogs();
        EXPECT_EQ(std::count(m_startup_dialogs.begin(), m_startup_dialogs.end(), "BlankDialog") +
                      std::count(modals.begin(), modals.end(), "BlankDialog"),
                  0)
            << "a phase box";
        EXPECT_EQ(prompts.Count("The battle ends by the players' agreement"), 1);
        window.OnCommand(PhaseMenu::kNextPhase);
        EXPECT_EQ(window.StatusLine().toStdString(), "Battle has ended: File New starts another");
        window.OnCommand(ModemMenu::ID_MODEM_BID);
        EXPECT_EQ(window.StatusLine().toStdString(), "Battle has ended: no further bid may be placed");
    });
    // Saved again on closing, ended at the same level (both sides now shown whole).
    const std::string again = FileBytes(campaign_file);
    EXPECT_EQ(again.substr(again.rfind('\n', again.size() - 2) + 1), "ended 1\n");
    SetPromptService(old);
}

// A campaign battle that ended with the computer's plan made (its orders, where its
// steps stood, the Need queue, the script entries still to come) is opened again
// and closed: it is written again with that plan.
TEST_F(TurnFiles, AnEndedCampaignBattleOpenedAgainIsWrittenWithItsComputersPlan)
{
    const fs::path scenarios = fs::path(m_home.Path()) / "Scenarios";
    fs::copy_file(scenarios / "kessick.scn", scenarios / "kessick.btc");
    const fs::path campaign_file = Saves() / "kessick.btc";
    std::string planned;
    {
        Control battle;
        std::istringstream scenario(FileBytes(scenarios / "kessick.scn"));
        TextString report;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        List<HexCoor> hexes;
        // The Union the campaign's player's, the Rebels the computer's, as a
        // campaign battle for side 0 starts.
        ASSERT_TRUE(battle.New(scenario, report, arrivals, released, hexes,
                               {Control::kManual, Control::kFullControl}, {false, true}));
        ASSERT_EQ(battle.SideToMove(), 1) << "the Rebels move first";
        Order order;
        List<Order> orders;
        battle.NextAction(order, orders);
        ASSERT_FALSE(battle.Orders().Orders(1).IsEmpty()) << "the computer has made its plan";
        planned = battle.SavePlan().text;
        std::ostringstream file;
        ASSERT_TRUE(battle.Write(file));
        file << "ended -1\n";
        fs::create_directories(Saves());
        std::ofstream(campaign_file, std::ios::binary) << file.str();
    }
    TurnPrompts prompts;
    PromptService* old = SetPromptService(&prompts);
    Run({"-k", "0", "-o", "kessick"}, [&](MainWindow& window) {
        ASSERT_TRUE(window.IsCampaign());
        EXPECT_FALSE(EndingOutcome(window, [] {}).empty()) << "the battle did not open ended";
    });
    SetPromptService(old);
    Control again;
    std::istringstream in(FileBytes(campaign_file));
    ClearReadError();
    ASSERT_TRUE(again.Read(in, true));
    EXPECT_EQ(again.SavePlan().text, planned) << "the plan was not written again";
    EXPECT_EQ(again.AIMode(1), Control::kManual) << "the ended battle is both players'";
}

// Play by E-Mail and Two-Player Hot-Seat chosen from the Modes menu on the battle
// of the player's ".btl", the Rebels to move: the Rebel player plays at once (in
// hot-seat greeted first, the Union units hidden), the first save asks for a file of
// the mode's own kind, and the ".btl" is never written over. In hot-seat the
// hand-over calls the Union player, whose replay of the Rebel turn keeps the
// hot-seat file, and who plays on.
TEST_F(TurnFiles, AModeChosenFromTheMenuHandsTheBattleToTheSideToMoveAndKeepsItsFile)
{
    Run({}, [&](MainWindow& window) {
        ASSERT_EQ(window.Engine().SideToMove(), 1);
        SaveAs(window, "", "mine.btl");
    });
    const std::string mine = FileBytes(Saves() / "mine.btl");
    ASSERT_FALSE(mine.empty());
    const struct {
        int command;
        const char* kind;
        const char* file;
    } cases[] = {
        {ModemMenu::ID_MODEM_HOTSEAT, "btt", "hs.btt"},
        {ModemMenu::ID_MODEM_EMAIL, "bte", "em.bte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const bool hot_seat = c.command == ModemMenu::ID_MODEM_HOTSEAT;
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        Run({"-o", "mine.btl"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("sound", 0);
            GameEngine& e = window.Engine();
            window.OnCommand(c.command);
            EXPECT_EQ(prompts.Take(),
                      hot_seat ? std::vector<std::string>{"Hot-Seat Play: Ready for Confederate player"}
                               : std::vector<std::string>{});
            EXPECT_EQ(window.LocalSide(), 1);
            ASSERT_TRUE(window.IsLocalControl());
            EXPECT_NE(window.StatusLine().toStdString().find(" (Local Control)"), std::string::npos);
            EXPECT_FALSE(e.IsFOW(1));
            EXPECT_EQ(e.IsFOW(0), hot_seat);
            // Nor is the battle saved as a ".btl" when the player names one.
            SaveAs(window, "", "mine.btl");
            EXPECT_EQ(prompts.Count("Save Error: mine.btl names a battle file"), 1);
            ASSERT_TRUE(StepOne(window));
            const size_t dialogs = TestPrompts().Dialogs().size();
            TestPrompts().QueueFileName(QString::fromStdString((Saves() / c.file).string()));
            if (hot_seat) {
                prompts.replay_answer = IDYES;
                EndTurn(window);
                EXPECT_TRUE(PumpEventsUntil([&] { return !window.IsReplaying(); }, std::chrono::seconds(20)));
            } else {
                window.OnCommand(ID_FILE_SAVE);
            }
            // One Save As, for the mode's kind; the written file is in the mode's form.
            ASSERT_EQ(TestPrompts().Dialogs().size(), dialogs + 1);
            EXPECT_TRUE(TestPrompts().Dialogs().back().save);
            EXPECT_EQ(TestPrompts().Dialogs().back().default_suffix.toStdString(), c.kind);
            EXPECT_EQ(FileBytes(Saves() / c.file).rfind("----- PEM Header -----\n", 0), 0u);
            EXPECT_TRUE(FileBytes(Saves() / "mine.btl") == mine) << "mine.btl was written over";
            if (hot_seat) {
                const std::vector<std::string> boxes = prompts.Take();
                const int greeting = BoxAt(boxes, "Ready for Union player");
                EXPECT_GE(greeting, 0);
                EXPECT_GT(BoxAt(boxes, "End of Battle Replay"), greeting);
                EXPECT_EQ(e.SideToMove(), 0);
                EXPECT_EQ(window.LocalSide(), 0);
                ASSERT_TRUE(window.IsLocalControl());
                EXPECT_TRUE(e.IsFOW(1)) << "the Rebel units are hidden from the Union player";
                ASSERT_TRUE(StepOne(window));
                // The battle the turn log's replay played onto is still the hot-seat
                // file's: Save writes it without asking.
                window.OnCommand(ID_FILE_SAVE);
                EXPECT_EQ(TestPrompts().Dialogs().size(), dialogs + 1);
                EXPECT_EQ(LastComponent(window.FileName()), c.file);
                const std::string saved = FileBytes(Saves() / c.file);
                EXPECT_EQ(saved.substr(saved.find('\n') + 1, 4), "0 0 ")
                    << "the Union's turn, saved in its middle";
                EXPECT_TRUE(FileBytes(Saves() / "mine.btl") == mine) << "mine.btl was written over";
            }
            window.SetMode(kModeOff);
        });
        SetPromptService(old);
    }
}

// An e-mail turn opened (the opponent's enciphered file, PBEM Encryption off here),
// looked at and switched to hot-seat from the Modes menu, with nothing changed:
// no save question and no key; the battle goes on in hot-seat, and closing still
// asks to save it. Hot-seat chosen on a battle not yet saved, Yes at the save
// question and Cancel at the name: the player is told that hot-seat did not start.
TEST_F(TurnFiles, ASwitchToHotSeatAsksOnlyWhatItMustAndSaysWhenItDidNotStart)
{
    const Written rebel_turn = RebelFirstTurn(-1, "reb.bte", "rebel key");
    ASSERT_EQ(rebel_turn.bytes.rfind("----- PEMX Header -----", 0), 0u);
    TurnPrompts prompts;
    ReadInFreshFolder(rebel_turn, prompts, [&](MainWindow& window, bool read) {
        ASSERT_TRUE(read);
        ASSERT_TRUE(window.IsLocalControl());
        const std::optional<FreeStep> step = FindFreeStep(window.Engine());
        ASSERT_TRUE(step);
        window.FocusHex(step->from.column, step->from.row);
        prompts.Take();
        TestPrompts().ForgetModalDialogs();
        window.OnCommand(ModemMenu::ID_MODEM_HOTSEAT);
        EXPECT_EQ(window.Mode(), kModeHotSeat);
        EXPECT_EQ(prompts.Take(), std::vector<std::string>{"Hot-Seat Play: Ready for Union player"});
        const auto& modals = TestPrompts().ModalDialogs();
        EXPECT_EQ(std::count(modals.begin(), modals.end(), "KeyDialog"), 0) << "a key was asked";
        window.CanClose();
        EXPECT_EQ(prompts.Count("Do you want to save the current file?"), 1)
            << "the hot-seat battle, never saved, closes unasked";
        window.SetMode(kModeOff);
    });

    TurnPrompts unsaved;
    PromptService* old = SetPromptService(&unsaved);
    Run({}, [&](MainWindow& window) {
        ASSERT_TRUE(window.IsChanged());
        unsaved.save_answer = IDYES;
        TestPrompts().QueueFileName(std::nullopt);
        window.OnCommand(ModemMenu::ID_MODEM_HOTSEAT);
        EXPECT_EQ(unsaved.Count("Do you want to save the current file?"), 1);
        EXPECT_EQ(window.Mode(), kModeOff);
        EXPECT_EQ(window.StatusLine().toStdString(),
                  "Two-Player Hot-Seat was not started: the battle on screen was not saved");
        window.XCWindow::SetChanged(false);
    });
    SetPromptService(old);
}

// A hot-seat battle played to its end and saved opens ended wherever it is opened:
// the ending is shown again, with no greeting, no replay and no phase to play.
TEST_F(TurnFiles, AHotSeatBattleSavedAfterItsEndOpensEnded)
{
    Written ended;
    std::string outcome;
    TurnPrompts prompts;
    PromptService* old = SetPromptService(&prompts);
    Run({"-t", "kessick.scn"}, [&](MainWindow& window) {
        OptionRegistry::SetValue("sound", 0);
        ToLastPhase(window);
        outcome = EndingOutcome(window, [&] { window.OnCommand(PhaseMenu::kNextPhase); });
        ASSERT_FALSE(outcome.empty());
        TestPrompts().QueueFileName(QString::fromStdString((Saves() / "ended.btt").string()));
        window.OnCommand(ID_FILE_SAVE);
        ended = Kept(window, "-t", "ended.btt", 0);
        window.SetMode(kModeOff);
    });
    SetPromptService(old);
    // The battle line carries the end mark.
    const size_t line = ended.bytes.find('\n') + 1;
    const std::string battle_line = ended.bytes.substr(line, ended.bytes.find('\n', line) - line);
    ASSERT_EQ(battle_line.substr(battle_line.size() - 2), " 1") << battle_line;
    TurnPrompts reopened;
    ReadInFreshFolder(ended, reopened, [&](MainWindow& window, bool read) {
        ASSERT_TRUE(read) << ::testing::PrintToString(reopened.boxes);
        EXPECT_EQ(EndingOutcome(window, [] {}), outcome);
        EXPECT_EQ(reopened.Count("Do you want to see the "), 0);
        EXPECT_EQ(reopened.Count("Ready for "), 0);
        EXPECT_TRUE(BattleNow(window.Engine()) == ended.battle) << "the battle read is not the one written";
        window.OnCommand(PhaseMenu::kNextPhase);
        EXPECT_EQ(window.StatusLine().toStdString(), "Battle has ended: File New starts another");
        ExpectClosesUnasked(window, reopened);
        window.SetMode(kModeOff);
    });
}

// A battle saved after its end opens ended, with the ending it had, whatever mode
// held it and whatever kind it is saved as: a hot-seat battle played to its end,
// and an e-mail battle ended at an agreed level, left from the Modes menu and saved
// as a ".btl", or taken over by the other file mode (hot-seat chosen in play by
// e-mail, or Play by E-Mail off and on again) and saved in its kind. Through every
// mode change Info > Victory says the ending the battle had.
TEST_F(TurnFiles, AnEndedBattleOpensEndedWhateverModeHeldIt)
{
    const struct {
        const char* what;
        const char* start;
        std::vector<int> commands;
        const char* file;
        const char* reopen;
    } cases[] = {
        {"hot-seat, left", "-t", {ModemMenu::ID_MODEM_HOTSEAT}, "hs.btl", nullptr},
        {"agreed by e-mail, left", "-e", {ModemMenu::ID_MODEM_EMAIL}, "em.btl", nullptr},
        {"agreed by e-mail, then hot-seat", "-e", {ModemMenu::ID_MODEM_HOTSEAT}, "em.btt", "-t"},
        {"agreed by e-mail, off and on", "-e", {ModemMenu::ID_MODEM_EMAIL, ModemMenu::ID_MODEM_EMAIL}, "em.bte",
         "-e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool agreed = std::string(c.start) == "-e";
        std::string outcome;
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        if (agreed)
            PlayRebel();
        Run({c.start, "kessick.scn"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("sound", 0);
            OptionRegistry::SetValue("save", 0);
            if (agreed)
                AgreeOnEnd(window, 0);
            else
                ToLastPhase(window);
            ASSERT_TRUE(window.IsLocalControl());
            outcome = EndingOutcome(window, [&] { window.OnCommand(PhaseMenu::kNextPhase); });
            ASSERT_FALSE(outcome.empty());
            EXPECT_EQ(outcome.find("by agreement") != std::string::npos, agreed) << outcome;
            for (const int command : c.commands)
                window.OnCommand(command);
            EXPECT_EQ(VictoryOutcome(window), outcome) << "the ending changed with the mode";
            TestPrompts().QueueFileName(QString::fromStdString((Saves() / c.file).string()));
            window.OnCommand(ID_FILE_SAVE);
            ASSERT_TRUE(fs::exists(Saves() / c.file));
            window.SetMode(kModeOff);
        });
        prompts.Take();
        const std::string name = std::string("Saves\\") + c.file;
        std::vector<const char*> arguments = {"-o", name.c_str()};
        if (c.reopen)
            arguments.insert(arguments.begin(), c.reopen);
        Run(arguments, [&](MainWindow& window) {
            ASSERT_EQ(EndingOutcome(window, [] {}), outcome);
            EXPECT_EQ(prompts.Count("Do you want to see the "), 0);
            window.OnCommand(PhaseMenu::kNextPhase);
            EXPECT_EQ(window.StatusLine().toStdString(), "Battle has ended: File New starts another");
            EXPECT_EQ(VictoryOutcome(window), outcome);
            window.SetMode(kModeOff);
        });
        SetPromptService(old);
    }
}

// A hot-seat battle whose window is closed right after its end asks to save it: the
// automatic save at the end of the last phase holds the battle from before the end.
// Saved, it opens ended.
TEST_F(TurnFiles, AHotSeatBattleClosedRightAfterItsEndAsksToSaveIt)
{
    TurnPrompts prompts;
    PromptService* old = SetPromptService(&prompts);
    std::string outcome;
    Run({"-t", "kessick.scn"}, [&](MainWindow& window) {
        OptionRegistry::SetValue("sound", 0);
        OptionRegistry::SetValue("save", 1);
        ToLastPhase(window);
        TestPrompts().QueueFileName(QString::fromStdString((Saves() / "end.btt").string()));
        outcome = EndingOutcome(window, [&] { window.OnCommand(PhaseMenu::kNextPhase); });
        ASSERT_TRUE(fs::exists(Saves() / "end.btt")) << "the automatic save wrote no file";
        const int asked = prompts.Count("Do you want to save the current file?");
        EXPECT_FALSE(window.CanClose() && prompts.Count("Do you want to save the current file?") == asked)
            << "closing the ended battle asked nothing";
        EXPECT_EQ(prompts.Count("Do you want to save the current file?"), asked + 1);
        window.OnCommand(ID_FILE_SAVE);
        EXPECT_FALSE(window.IsChanged());
        window.SetMode(kModeOff);
    });
    prompts.Take();
    Run({"-t", "-o", "Saves\\end.btt"}, [&](MainWindow& window) {
        ASSERT_EQ(EndingOutcome(window, [] {}), outcome);
        window.SetMode(kModeOff);
    });
    SetPromptService(old);
}

// A hot-seat battle never saved, Next to the end of the Rebel turn with every file
// name cancelled (the Auto Save's and the hand-over's), with Auto Save on and off:
// the turn goes to the Union player without a file, as one would have brought it.
// The players are told so while the map is covered; the Union player is greeted,
// sees his own view (the Rebels under fog) and plays on, his Next going on; the
// battle stays marked changed, and closing asks to save it.
TEST_F(TurnFiles, ACancelledHandOverSaveHandsTheTurnOverWithoutAFile)
{
    for (const int auto_save : {1, 0}) {
        SCOPED_TRACE(auto_save);
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        Run({"-t", "kessick.scn"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("sound", 0);
            OptionRegistry::SetValue("save", auto_save);
            GameEngine& e = window.Engine();
            ASSERT_EQ(e.SideToMove(), 1);
            ASSERT_TRUE(StepOne(window));
            prompts.Take();
            bool covered_at_word = false;
            prompts.on_box = [&](const std::string& text) {
                if (text.find("handed over without") != std::string::npos)
                    covered_at_word = window.IsBattleCovered();
            };
            EndTurn(window);
            prompts.on_box = nullptr;
            const std::vector<std::string> boxes = prompts.Take();
            const int word =
                BoxAt(boxes, "Hot-Seat Play: The hot-seat file was not saved: the turn is handed over");
            ASSERT_GE(word, 0) << ::testing::PrintToString(boxes);
            EXPECT_TRUE(covered_at_word) << "the Rebel view showed while the players were told";
            EXPECT_GT(BoxAt(boxes, "Ready for Union player"), word);
            EXPECT_EQ(BoxAt(boxes, "Do you want to save the current file?"), -1);
            EXPECT_EQ(e.SideToMove(), 0);
            EXPECT_EQ(window.LocalSide(), 0);
            ASSERT_TRUE(window.IsLocalControl());
            EXPECT_FALSE(window.IsBattleCovered());
            EXPECT_NE(window.StatusLine().toStdString().find("(Local Control)"), std::string::npos)
                << window.StatusLine().toStdString();
            EXPECT_TRUE(e.IsFOW(1)) << "the Rebel units are not hidden from the Union player";
            EXPECT_FALSE(e.IsFOW(0));
            EXPECT_TRUE(window.IsChanged());
            // The Union player plays on, and his Next ends his phase.
            ASSERT_TRUE(StepOne(window));
            const int phase = e.CurrentPhase();
            window.OnCommand(PhaseMenu::kNextPhase);
            EXPECT_NE(e.CurrentPhase(), phase) << window.StatusLine().toStdString();
            const int asked = prompts.Count("Do you want to save the current file?");
            prompts.save_answer = IDCANCEL;
            EXPECT_FALSE(window.CanClose());
            EXPECT_EQ(prompts.Count("Do you want to save the current file?"), asked + 1);
            for (const auto& entry : fs::directory_iterator(Saves()))
                EXPECT_NE(entry.path().extension(), ".btt") << entry.path();
            window.SetMode(kModeOff);
        });
        SetPromptService(old);
    }
}

// A battle opened from its ".btl", Two-Player Hot-Seat or Play by E-Mail chosen
// from the Modes menu and left again with nothing played: nothing of the battle
// changed, and Save writes the file as it was read. Leaving hot-seat tells the
// players that the cover and the hand-overs have stopped and who plays each side.
TEST_F(TurnFiles, AModeOnAndOffWithNothingPlayedWritesTheBattleAsItWasRead)
{
    // Both sides played by hand, neither under fog.
    Run({}, [&](MainWindow& window) {
        window.Engine().SetFOW(0, false);
        window.Engine().SetFOW(1, false);
        SaveAs(window, "", "mine.btl");
    });
    const std::string mine = FileBytes(Saves() / "mine.btl");
    ASSERT_FALSE(mine.empty());
    for (const int command : {ModemMenu::ID_MODEM_HOTSEAT, ModemMenu::ID_MODEM_EMAIL}) {
        SCOPED_TRACE(command);
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        Run({"-o", "mine.btl"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("sound", 0);
            window.OnCommand(command);
            prompts.Take();
            window.OnCommand(command);
            ASSERT_EQ(window.Mode(), kModeOff);
            const std::vector<std::string> boxes = prompts.Take();
            if (command == ModemMenu::ID_MODEM_HOTSEAT) {
                EXPECT_EQ(::testing::PrintToString(boxes),
                          ::testing::PrintToString(std::vector<std::string>{
                              "Hot-Seat Play: Two-Player Hot-Seat is off: the map is no longer covered "
                              "between turns, and no turn is handed over.\n\nBoth sides are played "
                              "at this computer now: the Union side by hand, the Rebel side by hand."}));
            } else {
                EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
            }
            const size_t dialogs = TestPrompts().Dialogs().size();
            window.OnCommand(ID_FILE_SAVE);
            EXPECT_EQ(TestPrompts().Dialogs().size(), dialogs) << "Save asked for a name";
            EXPECT_TRUE(FileBytes(Saves() / "mine.btl") == mine) << "the battle nobody played changed";
        });
        std::ofstream(Saves() / "mine.btl", std::ios::binary | std::ios::trunc) << mine;
        SetPromptService(old);
    }
}

// On the machine that played the last phase of an e-mail battle ended by
// agreement, Play by E-Mail off and on again begins the turn log anew: no file
// written afterwards holds the last turn, and none is called ready to be
// e-mailed. Each is a copy of the ended battle, and opens ended.
TEST_F(TurnFiles, ACopyOfAnEndedBattleAfterTheModeWasLeftIsNeverReadyToBeMailed)
{
    TurnPrompts prompts;
    PromptService* old = SetPromptService(&prompts);
    PlayRebel();
    Run({"-e", "kessick.scn"}, [&](MainWindow& window) {
        OptionRegistry::SetValue("sound", 0);
        OptionRegistry::SetValue("save", 0);
        AgreeOnEnd(window, 0);
        ASSERT_FALSE(EndingOutcome(window, [&] { window.OnCommand(PhaseMenu::kNextPhase); }).empty());
        window.OnCommand(ModemMenu::ID_MODEM_EMAIL);
        window.OnCommand(ModemMenu::ID_MODEM_EMAIL);
        ASSERT_EQ(window.Mode(), kModeEmail);
        for (const char* name : {"copy.bte", "copy2.bte"}) {
            prompts.Take();
            SaveAs(window, "-e", name);
            ASSERT_TRUE(fs::exists(Saves() / name)) << name;
            EXPECT_EQ(prompts.Take(), std::vector<std::string>{"PBEM Message: End of Play-by-Email game"})
                << name;
        }
        window.SetMode(kModeOff);
    });
    SetPromptService(old);
}

// A hot-seat or play-by-e-mail file named on the command line without its mode
// ("kdx -o mine.btt"), or opened with File > Open in normal play, opens in its
// mode, the turn saved in its middle going on as written; it is no damaged file.
TEST_F(TurnFiles, ATurnFileOpenedInNormalPlayOpensInItsMode)
{
    Written files[2];
    {
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        Run({"-t", "kessick.scn"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("sound", 0);
            ASSERT_TRUE(StepOne(window));
            files[0] = SaveAs(window, "-t", "mine.btt");
            window.SetMode(kModeOff);
        });
        PlayRebel();
        Run({"-e", "kessick.scn"}, [&](MainWindow& window) {
            OptionRegistry::SetValue("sound", 0);
            ASSERT_TRUE(StepOne(window));
            files[1] = SaveAs(window, "-e", "mine.bte");
            window.SetMode(kModeOff);
        });
        SetPromptService(old);
    }
    const int modes[2] = {kModeHotSeat, kModeEmail};
    for (int i = 0; i < 2; ++i) {
        const Written& file = files[i];
        SCOPED_TRACE(file.name);
        ASSERT_FALSE(file.bytes.empty());
        TurnPrompts prompts;
        PromptService* old = SetPromptService(&prompts);
        auto expect_opened = [&](MainWindow& window, const char* how) {
            EXPECT_EQ(window.Mode(), modes[i]) << how;
            EXPECT_TRUE(BattleNow(window.Engine()) == file.battle)
                << how << ": the battle read is not the one written";
            EXPECT_TRUE(window.IsLocalControl()) << how;
            EXPECT_EQ(prompts.Count("file data error"), 0)
                << how << ": " << ::testing::PrintToString(prompts.boxes);
            EXPECT_EQ(prompts.Count("Ready for Confederate player"), i == 0 ? 1 : 0) << how;
            EXPECT_EQ(prompts.Count("Do you want to see the "), 0) << how;
        };
        const std::string named = "Saves\\" + file.name;
        Run({"-o", named.c_str()}, [&](MainWindow& window) {
            expect_opened(window, "-o");
            window.SetMode(kModeOff);
        });
        prompts.Take();
        Run({"kessick.scn"}, [&](MainWindow& window) {
            window.XCWindow::SetChanged(false);
            prompts.Take();
            Open(window, Saves() / file.name);
            expect_opened(window, "File > Open");
            window.SetMode(kModeOff);
        });
        SetPromptService(old);
    }
}

} // namespace
// A network battle that has ended opens ended from its network save (.btx), as
// from every file kind, on the host that opens it; and every copy of an ended
// battle carries its ending, so a caller's copy shows the ending there too.
TEST_F(TurnFiles, AnEndedNetworkBattleOpensEndedAndItsCopiesShowTheEnding)
{
    std::string outcome;
    std::string copy;
    TurnPrompts prompts;
    PromptService* old = SetPromptService(&prompts);
    Run({"kessick.scn"}, [&](MainWindow& window) {
        OptionRegistry::SetValue("sound", 0);
        OptionRegistry::SetValue("save", 0);
        ToLastPhase(window);
        outcome = EndingOutcome(window, [&] { window.OnCommand(PhaseMenu::kNextPhase); });
        ASSERT_FALSE(outcome.empty());
        window.SetMode(kModeHost);
        TestPrompts().QueueFileName(QString::fromStdString((Saves() / "end.btx").string()));
        window.OnCommand(ID_FILE_SAVE_AS);
        ASSERT_TRUE(fs::exists(Saves() / "end.btx"));
        copy = message_text::Battle(window.Engine(), 0, 4242, 0, BattleEnd(window.State()));
        window.SetMode(kModeOff);
    });
    Run({}, [&](MainWindow& window) {
        OptionRegistry::SetValue("sound", 0);
        window.SetMode(kModeHost);
        TestPrompts().QueueFileName(QString::fromStdString((Saves() / "end.btx").string()));
        window.SetLocalSide(window.Engine().SideToMove());
        window.XCWindow::SetChanged(false);
        ASSERT_EQ(EndingOutcome(window, [&] { window.OnCommand(ID_FILE_OPEN); }), outcome) << "the host's .btx";
        window.OnCommand(PhaseMenu::kNextPhase);
        EXPECT_EQ(window.StatusLine().toStdString(), "Battle has ended: File New starts another");
        window.SetMode(kModeOff);
    });
    Run({}, [&](MainWindow& window) {
        OptionRegistry::SetValue("sound", 0);
        constexpr uint32_t kHost = 7;
        window.SetMode(kModeCaller);
        window.SetHostPlayer(kHost);
        ASSERT_EQ(EndingOutcome(window,
                                [&] {
                                    EXPECT_TRUE(
                                        window.ProcessMessage(MessageSource::Peer(kHost), copy).ok);
                                }),
                  outcome)
            << "the caller's copy";
        window.OnCommand(PhaseMenu::kNextPhase);
        EXPECT_EQ(window.StatusLine().toStdString(), "Battle has ended: File New starts another");
        window.SetMode(kModeOff);
    });
    prompts.Take();
    SetPromptService(old);
}

} // namespace window_test
