// Play by e-mail and two-player hot-seat: entering and leaving the modes, the
// battle file of a turn read and written, the turn started after the opponent's
// replay, and the termination bids.
#include "shell/ModemTurns.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "model/Phase.h"
#include "multiplayer/Bids.h"
#include "platform/Prompt.h"
#include "platform/Xc.h"
#include "shell/Application.h"
#include "shell/BattleCaption.h"
#include "shell/ModemDialogs.h"
#include "shell/ModemMenu.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QTimer>

#include <array>
#include <filesystem>
#include <sstream>
#include <utility>

namespace
{
// The disk path a battle file name stands for, for telling whether two names are
// the same file.
std::string SameFileKey(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::weakly_canonical(std::filesystem::path(ResolveGamePath(name.c_str())), error);
    return error ? ResolveGamePath(name.c_str()) : path.string();
}

// The battle as the engine writes it.
std::string BattleText(const GameEngine& engine)
{
    std::ostringstream battle;
    engine.Write(battle);
    return std::move(battle).str();
}
} // namespace

// What a play-by-e-mail turn asks of the window.
class ModemTurns::Host : public EmailHost
{
  public:
    Host(ModemMenu& window, ModemTurns& turns) : m_w(window), m_turns(turns) {}

    std::optional<std::string> AskPassword(int side) override { return m_w.AskKey(side); }
    void Box(const std::string& text, const std::string& title) override
    {
        MessageBoxX(text.c_str(), title.c_str(), MB_OK);
        m_w.update();
    }
    char ReplayQuestion(const std::string& text) override
    {
        const int answer = MessageBoxX(text.c_str(), "Replay Message", MB_YESNOCANCEL);
        m_w.update();
        return answer == IDYES ? 'y' : answer == IDNO ? 'n' : 'c';
    }
    // At one screen the next player must not see the last one's view; a player
    // at his own machine sees his own, only the status line would be stale.
    void HideBattle() override
    {
        if (m_w.Mode() == kModeHotSeat)
            m_w.CoverBattle(true);
        else
            m_w.SetStatusLine(QString());
    }
    void ShowBattle() override
    {
        m_w.CoverBattle(false);
        m_w.ModemStatus();
    }
    void StartReplay(const std::string& path) override { m_w.ModemReplay(path.c_str()); }
    void Reset() override { m_w.Reset(); }
    bool Startup() override { return m_w.Startup(); }
    void ShowTurn(bool reset_view) override { m_turns.ShowStartedTurn(reset_view); }
    void NewPhase() override { m_w.NewPhase(); }
    void StartMusic() override { m_w.StartMusic(); }
    bool IsCampaign() override { return m_w.IsCampaign(); }
    void CloseWindow() override
    {
        QTimer::singleShot(0, &m_w, [this] { m_w.close(); });
    }
    bool EncryptSetting() override { return OptionRegistry::GetBool("encrypt"); }
    void Beep() override
    {
        if (OptionRegistry::GetBool("beep"))
            QApplication::beep();
    }

  private:
    ModemMenu& m_w;
    ModemTurns& m_turns;
};

ModemTurns::ModemTurns(ModemMenu& window, ModeState& state, ModemHooks& hooks, MessageLogFile& log,
                       std::string saves_folder)
    : m_window(window), m_state(state), m_host(std::make_unique<Host>(window, *this)),
      m_email(state, window.Engine(), hooks, log, *m_host, std::move(saves_folder))
{
}

ModemTurns::~ModemTurns() = default;

// Play by e-mail or hot-seat, from its menu item: off after the save question when
// it is on, else on once any other mode is off (`ask`: the save question is asked).
// True when the mode was started.
bool ModemTurns::ToggleFileMode(int mode, bool ask)
{
    if (m_window.IsCampaign()) {
        m_window.ErrorMessage(ModemMenu::kCampaignRefusal);
        return false;
    }
    if (m_state.mode == mode) {
        if (!ask || m_window.CanClose()) {
            m_window.StopMode();
            GiveBackFogIfUnplayed();
            m_window.Reset();
            if (mode == kModeHotSeat && m_window.HasBattle())
                TellHotSeatOff();
        }
        m_window.ModemStatus();
        return false;
    }
    if (!m_window.LeaveMode(ask)) {
        m_window.ErrorMessage(
            mode == kModeEmail ? "Play by E-Mail was not started: the battle on screen was not saved"
                               : "Two-Player Hot-Seat was not started: the battle on screen was not saved");
        return false;
    }
    if (mode == kModeEmail) {
        m_window.ModemEmailStart();
        return m_state.mode == mode;
    }
    return StartFileMode(mode);
}

// Play by E-Mail and Two-Player Hot-Seat chosen from the Modes menu: a battle on
// screen goes on in the mode entered, or, leaving the mode, in normal play. A
// battle that nothing was done to since its file was read loses nothing by the
// change, so the save question is not asked. Either way the battle stays as
// changed as it was unless it was saved there: No at the question lets nothing
// go, as the battle is still on screen (and a turn the read started is still
// asked about on closing).
void ModemTurns::FileModeChosen(int mode)
{
    const bool unasked = UnchangedSinceFile();
    const bool changed = m_window.IsChanged();
    const int written = m_window.FilesWritten();
    if (ToggleFileMode(mode, !unasked) && m_window.HasBattle())
        TakeBattleIntoFileMode();
    if (m_window.FilesWritten() == written)
        m_window.SetChanged(changed);
}

// The battle on screen goes on in the mode chosen from the Modes menu as a new
// battle of the mode starts: the player of the side to move plays it, his own
// units in sight. Hot-seat greets him at the covered map and hides the other
// side's units, as its start does; play by e-mail keeps the other side's fog as
// the battle had it. The turn log begins with the battle as the mode took it, so
// that the next player's replay starts from it.
void ModemTurns::TakeBattleIntoFileMode()
{
    GameEngine& engine = m_window.Engine();
    const int side = engine.SideToMove();
    const std::array<bool, 2> fog = {engine.IsFOW(0), engine.IsFOW(1)};
    if (m_state.mode == kModeHotSeat) {
        if (OptionRegistry::GetBool("beep"))
            QApplication::beep();
        m_window.CoverBattle(true);
        MessageBoxX(side == 0 ? "Ready for Union player" : "Ready for Confederate player", "Hot-Seat Play",
                    MB_OK | MB_ICONINFORMATION);
        engine.SetFOW(OtherSide(side), true);
    }
    m_state.local_side = side;
    engine.SetFOW(side, false);
    m_fog_before_mode = {fog, BattleText(engine)};
    m_window.SendAll();
    m_window.View().Redraw();
    m_window.CoverBattle(false);
    m_window.ModemStatus();
    m_window.ShowStatus();
}

// The fog of war a file mode set when it took the battle over is the mode's own:
// left with nothing played, the battle is again as it was before (and is written
// so). Once anything was played, the fog stays as the play left it.
void ModemTurns::GiveBackFogIfUnplayed()
{
    FogBeforeMode before = std::exchange(m_fog_before_mode, {});
    if (before.taken.empty() || !m_window.HasBattle() || BattleText(m_window.Engine()) != before.taken)
        return;
    m_window.Engine().SetFOW(0, before.fog[0]);
    m_window.Engine().SetFOW(1, before.fog[1]);
}

// Hot-seat is off: the players learn that the map is not covered between turns
// any more, and who plays each side now, in normal play at this computer.
void ModemTurns::TellHotSeatOff()
{
    const GameEngine& engine = m_window.Engine();
    auto who = [&](int side) {
        std::string text = std::string("the ") + SideName(side) + " side ";
        switch (engine.AIMode(side)) {
        case AI::kManual:
            text += "by hand";
            break;
        case AI::kCommanderControl:
            text += "by the computer under the leaders you command";
            break;
        default:
            text += "by the computer";
            break;
        }
        if (engine.IsFOW(side))
            text += std::string(" (its units hidden from view)");
        return text;
    };
    const std::string text = "Two-Player Hot-Seat is off: the map is no longer covered between turns, and no "
                             "turn is handed over.\n\nBoth sides are played at this computer now: " +
                             who(0) + ", " + who(1) + ".";
    MessageBoxX(text.c_str(), "Hot-Seat Play", MB_OK | MB_ICONINFORMATION);
}

// A file mode on, with a new empty turn log, the local side the first.
bool ModemTurns::StartFileMode(int mode)
{
    if (!(std::exchange(m_keep_turn_log, false) ? m_email.ReopenLog() : m_email.RestartLog()))
        return false;
    // The battle on screen keeps its agreed ending in the mode that takes it over;
    // a battle read or begun afterwards brings its own.
    m_state.mode = mode;
    m_state.local_side = 0;
    m_state.same_side_as_host = false;
    m_window.Reset();
    return true;
}

// The closing box is decided here but shown by FileWritten: the stream is a
// temporary file, and until it replaces the old file under the battle's name a
// copy taken from there would be the old file (a turn saved in its middle, which
// asks the opponent for the writer's key).
bool ModemTurns::EmailWrite(std::ostream& out)
{
    m_written_notice = WrittenNotice::None;
    m_writing_last_turn.clear();
    // After the end of the battle the machine whose play ended it sends that last
    // turn once: the first file it writes then is the last turn's, and so is every
    // later save under that file's name, which stays the file to send. Any other
    // file written after the end (there, or on a machine that read the last turn or
    // an ended file, or once the mode was left and entered again, which begins the
    // turn log anew) holds the ended battle alone, with no turn to replay.
    const bool ended = m_state.mode == kModeEmail && _game_over;
    bool with_turn = true;
    if (ended) {
        const std::string key = SameFileKey(m_window.FileName());
        const std::string& sent = m_email.SentLastTurn();
        with_turn =
            !m_email.ReceivedTurnEndsBattle() && !m_email.LogBegunAfterEnd() && (sent.empty() || sent == key);
        if (with_turn)
            m_writing_last_turn = key;
    }
    if (!m_email.Write(out, with_turn))
        return false;
    if (ended && !with_turn)
        m_written_notice = WrittenNotice::GameEnded;
    else if (m_state.turn_completed && m_state.mode == kModeEmail &&
             m_state.local_side != m_window.Engine().SideToMove())
        m_written_notice = WrittenNotice::GameEnded;
    else if (out.good() && m_state.mode == kModeEmail && !m_window.IsLocalControl() &&
             !m_window.IsEmailAutoFire())
        m_written_notice = m_window.IsCampaign() ? WrittenNotice::CampaignReady : WrittenNotice::ReadyToMail;
    m_window.update();
    return out.good();
}

void ModemTurns::FileWritten(bool saved)
{
    const WrittenNotice notice = std::exchange(m_written_notice, WrittenNotice::None);
    const std::string last_turn = std::exchange(m_writing_last_turn, std::string());
    if (!saved)
        return;
    if (!last_turn.empty())
        m_email.SetSentLastTurn(last_turn);
    switch (notice) {
    case WrittenNotice::GameEnded:
        MessageBoxX("End of Play-by-Email game", "PBEM Message", MB_OK);
        break;
    case WrittenNotice::ReadyToMail:
        MessageBoxX("Battle file is ready to be E-Mailed to your opponent", "PBEM Message", MB_OK);
        break;
    case WrittenNotice::CampaignReady:
        _email_campaign_marker = 2;
        break;
    case WrittenNotice::None:
        break;
    }
    m_window.update();
}

bool ModemTurns::EmailRead(std::istream& in)
{
    AutoScrollPause pause("ModemMenu::EmailRead");
    m_turn_started = false;
    if (m_email.Read(in)) {
        // Taken, but the turn did not start after the greeting (its battle could
        // not be loaded, or the replay not opened): the cover comes down with the
        // error, over what the failed load left. A running replay uncovers the
        // battle when it shows it.
        if (!m_window.ReplayOpen())
            m_window.CoverBattle(false);
        // A turn started without its replay (No at the question) that ended the
        // battle ends it here too, once the read is over.
        if (!m_window.ReplayOpen() && m_email.LastRead() == EmailPlay::ReadEnd::Taken &&
            m_email.ReceivedTurnEndsBattle())
            QTimer::singleShot(0, &m_window, [w = &m_window] { w->AfterReplay(); });
        return true;
    }
    m_window.CoverBattle(false);
    logit(LOG_ERRORS, false, LOG_ERROR, 1000, __FILE__, __LINE__, "ModemMenu::EmailRead",
          "play-by-e-mail file refused: %s", m_email.Failure().c_str());
    return false;
}

// The battle was read anew: nothing shown may point into the old one. The phase
// start that follows shows the phase box, once.
void ModemTurns::ShowStartedTurn(bool reset_view)
{
    m_turn_started = true;
    // A window that showed no battle shows this one from scratch.
    const bool first_battle = !m_window.HasBattle();
    if (first_battle)
        reset_view = true;
    m_window.EndNoBattle();
    MapView& view = m_window.View();
    view.ForgetBattle();
    m_window.HideDialogs();
    if (reset_view) {
        view.ClearOverlay();
        view.ClearHighlight();
        view.Startup();
        const HexCoor centre = ForcesCentre(m_window.Engine());
        if (m_window.Engine().OnMap(centre.column, centre.row))
            m_window.MoveToHex(centre, true);
    } else {
        view.Redraw();
    }
    m_window.ShowCaption();
    m_window.CoverBattle(false);
    // A turn file read at start-up and answered No at the replay question shows
    // the first battle here, without a read's Startup: its start is announced
    // here instead, as a Startup announces it.
    if (first_battle)
        m_window.AnnounceStartup();
}

void ModemTurns::KeepFileBattle()
{
    m_file_battle = BattleText(m_window.Engine());
}

bool ModemTurns::UnchangedSinceFile()
{
    return !m_file_battle.empty() && m_window.HasBattle() && BattleText(m_window.Engine()) == m_file_battle;
}

// ---- termination bids ----

void ModemTurns::OnModemBid()
{
    AutoScrollPause pause("ModemMenu::OnModemBid");
    if (m_state.mode != kModeEmail && !m_window.IsCampaign()) {
        m_window.ErrorMessage("Termination bid may only be placed during PBEM or Campaign Game");
        return;
    }
    if (const char* closed = BidsClosed(false)) {
        m_window.ErrorMessage(closed);
        return;
    }
    const VictoryStanding standing = CurrentVictoryLevel(m_window.Engine());
    QString names[5];
    for (int level = 0; level < 5; ++level)
        names[level] = QString::fromUtf8(LevelName(standing.side, level).Text());
    BidDialog dialog(QString::fromUtf8(LevelName(standing.side, standing.level).Text()), names,
                     m_email.OwnBid(), &m_window);
    const int result = RunModalDialog(dialog, "BidDialog");
    const int bid = dialog.Bid();
    m_email.SetBids(bid, m_email.OpponentBid());
    if (result == QDialog::Accepted && bid != -1 && m_state.mode != kModeEmail) {
        m_email.SetBids(bid, bid);
        EndByBid(standing.side);
    }
}

void ModemTurns::OnModemRespond()
{
    AutoScrollPause pause("ModemMenu::OnModemRespond");
    if (m_state.mode != kModeEmail) {
        m_window.ErrorMessage("Bids may only be responded to during PBEM");
        return;
    }
    if (const char* closed = BidsClosed(true)) {
        m_window.ErrorMessage(closed);
        return;
    }
    if (m_email.OpponentBid() == -1) {
        m_window.ErrorMessage("There is no bid from your opponent to respond to");
        return;
    }
    const VictoryStanding standing = CurrentVictoryLevel(m_window.Engine());
    RespondDialog dialog(QString::fromUtf8(LevelName(standing.side, standing.level).Text()),
                         QString::fromUtf8(LevelName(standing.side, m_email.OpponentBid()).Text()),
                         &m_window);
    if (RunModalDialog(dialog, "RespondDialog") == QDialog::Accepted)
        EndByBid(standing.side);
}

const char* ModemTurns::BidsClosed(bool respond) const
{
    if (_game_over)
        return respond ? "Battle has ended: there is no bid to respond to"
                       : "Battle has ended: no further bid may be placed";
    if (m_email.AgreedLevel() != -1)
        return respond ? "A termination bid has been accepted: there is no bid to respond to"
                       : "A termination bid has been accepted: no further bid may be placed";
    return nullptr;
}

void ModemTurns::EndByBid(int side)
{
    _campaign_result_level = ::EndByBid(m_window.Engine(), side, m_email.OpponentBid());
    // The agreement replaces the bids: it goes out with every later file, and no
    // bid is offered for an answer again.
    m_email.SetAgreedLevel(_campaign_result_level);
    m_email.SetBids(-1, -1);
    // The turn log takes the battle as the accept left it, so that the opponent's
    // replay of this turn goes on from the phase that ends the battle.
    if (m_window.IsEmailGame())
        m_window.SendAll();
    m_window.ModemStatus();
    // The status line says the phase the battle now ends with, and its new last turn.
    m_window.ShowStatus();
    m_window.SetFolder(_saves_folder.Text());
    m_window.OnFileSave();
    if (m_window.IsCampaign())
        QTimer::singleShot(0, &m_window, [w = &m_window] { w->close(); });
}
