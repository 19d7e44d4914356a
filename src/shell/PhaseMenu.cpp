#include "shell/PhaseMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "platform/Splash.h"
#include "platform/Xc.h"
#include "platform/DrawnToolBar.h"
#include "shell/Application.h"
#include "shell/PhaseDialog.h"
#include "shell/Settings.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <utility>

namespace
{
// Next once the battle has ended.
constexpr const char* kBattleEnded = "Battle has ended: File New starts another";
// The box at the end of a battle that an accepted termination bid ended.
constexpr const char* kAgreedEnd = "The battle ends by the players' agreement";
} // namespace

// ---- the pass file ----

bool PassFileStops(const std::optional<std::string>& first_line, int turn, int side)
{
    if (!first_line)
        return true;
    const std::string& line = *first_line;
    size_t i = 0;
    // The value is kept below a bound: a longer number matches no turn.
    long long number = 0;
    bool too_large = false;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        if (number < 1000000000LL)
            number = number * 10 + (line[i] - '0');
        else
            too_large = true;
        ++i;
    }
    if (i == 0 || too_large || (number != 0 && number != turn))
        return false;
    const char letter = side == 0 ? 'A' : 'B';
    for (; i < line.size() && std::isalpha(static_cast<unsigned char>(line[i])); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) == letter)
            return true;
    return false;
}

std::optional<std::string> ReadPassFile()
{
    if (!FileExists("pass"))
        return std::nullopt;
    std::ifstream in(OpenablePath("pass"));
    if (!in)
        return std::nullopt;
    std::string line;
    std::getline(in, line);
    if (line.size() > 1023)
        line.resize(1023);
    return line;
}

// ---- victory ----

VictoryEnding VictoryFor(int score, int point_side, const int32_t thresholds[4])
{
    static constexpr const char* kPictures[2] = {"Screens/uvictory.bmp", "Screens/cvictory.bmp"};
    static constexpr const char* kSounds[2] = {"Media/uvictory.wav", "Media/cvictory.wav"};
    const int p = point_side == 1 ? 1 : 0;
    VictoryEnding outcome;
    if (score <= thresholds[1]) {
        outcome.level = p == 0 ? 1 : 3;
        outcome.picture = kPictures[1 - p];
        outcome.sound = kSounds[1 - p];
    } else if (score >= thresholds[2]) {
        outcome.level = p == 0 ? 3 : 1;
        outcome.picture = kPictures[p];
        outcome.sound = kSounds[p];
    }
    if (score <= thresholds[0])
        outcome.level = p == 0 ? 0 : 4;
    if (score >= thresholds[3])
        outcome.level = p == 0 ? 4 : 0;
    return outcome;
}

VictoryEnding VictoryAtLevel(int level)
{
    VictoryEnding outcome;
    if (level < 0 || level > 4)
        return outcome;
    outcome.level = level;
    if (level != 2) {
        // The winner's picture and sound: side 0 above a draw, side 1 below.
        const int winner = level > 2 ? 0 : 1;
        outcome.picture = winner == 0 ? "Screens/uvictory.bmp" : "Screens/cvictory.bmp";
        outcome.sound = winner == 0 ? "Media/uvictory.wav" : "Media/cvictory.wav";
    }
    return outcome;
}

int VictoryScore(const GameEngine& engine)
{
    const int p = engine.GetPdata().FirstSide() == 1 ? 1 : 0;
    const LossPointsReport losses = engine.LossPoints();
    auto points = [&losses](int side) {
        return losses.infantry_points[side] + losses.cavalry_points[side] + losses.gun_points[side] +
               losses.gunboat_points[side] + losses.supply_points[side] + losses.leader_points[side];
    };
    return points(1 - p) - points(p) + engine.ObjectivePoints();
}

// ---- the layer ----

PhaseMenu::PhaseMenu(bool campaign, int campaign_number)
    : StatusMenu(campaign, campaign_number), m_phase_box(std::make_unique<PhaseDialog>(this, Engine()))
{
}

PhaseMenu::~PhaseMenu() = default;

int PhaseMenu::OnCreate()
{
    if (StatusMenu::OnCreate() == -1)
        return -1;
    AddKey({Qt::Key_N, Qt::ControlModifier, kNextPhase});
    return 0;
}

void PhaseMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    StatusMenu::MenuEntries(entries);
    entries.push_back({"Turn", kNextTurn, "Next"});
    // Phase play's Next takes the menu's place at Startup; Ctrl+N sends it in
    // either play mode.
    entries.push_back({nullptr, kNextPhase, "Next\tCtrl+N"});
}

bool PhaseMenu::OnCommand(int id)
{
    if (id == kNextPhase || id == kNextTurn) {
        OnPhaseNext();
        return true;
    }
    return StatusMenu::OnCommand(id);
}

void PhaseMenu::NameTurnMenu()
{
    const bool phases = Engine().HasRule(kRuleManualDefensiveFire);
    const int shown = phases ? kNextPhase : kNextTurn;
    const int hidden = phases ? kNextTurn : kNextPhase;
    if (QMenu* menu = menuBar()->findChild<QMenu*>("Turn")) {
        menu->setTitle(phases ? "Phase" : "Turn");
        QAction* show = CommandAction(shown);
        QAction* hide = CommandAction(hidden);
        if (show != nullptr && hide != nullptr && menu->actions().contains(hide)) {
            menu->insertAction(hide, show);
            menu->removeAction(hide);
            show->setText("Next");
        }
    }
    if (XCDrawnToolBar* bar = ToolBar())
        bar->ChangeId(hidden, shown);
    menuBar()->update();
}

void PhaseMenu::SetPhaseMoveMode()
{
    const int phase = Engine().CurrentPhase();
    SetMoveMode(phase == MovementPhase || phase == MeleePhase);
}

bool PhaseMenu::ShowPhaseBox()
{
    m_phase_box_running = true;
    const bool ok = RunModalDialog(*m_phase_box, "BlankDialog") == QDialog::Accepted;
    m_phase_box_running = false;
    return ok;
}

// A phase begun by another player's message shows its box once the message has
// been read: a box left open inside the read would hold back every later message,
// and this machine would stay in a phase that has ended everywhere else. While the
// box is up the messages go on; the next phase's start closes it, and what was to
// follow it is then left to the new phase.
void PhaseMenu::ShowPhaseBoxAfterMessage(std::function<void(bool ok)> after)
{
    const uint64_t phase = m_phase_start;
    QTimer::singleShot(0, this,
                       [this, phase, after = std::move(after)] { ShowPhaseBoxOfPhase(phase, after); });
}

void PhaseMenu::ShowPhaseBoxOfPhase(uint64_t phase, const std::function<void(bool ok)>& after)
{
    if (phase != m_phase_start)
        return;
    // Still inside a read (a box of an earlier message is up) or in the closing
    // box of the phase before: shown once those have returned.
    if (InReceivedMessage() || m_phase_box_running) {
        QTimer::singleShot(XcNestedRun::kRecheckMs, this,
                           [this, phase, after] { ShowPhaseBoxOfPhase(phase, after); });
        return;
    }
    const bool ok = ShowPhaseBox();
    if (phase == m_phase_start && after)
        after(ok);
}

void PhaseMenu::CloseBoxesOfPhase()
{
    if (m_phase_box->isVisible())
        m_phase_box->done(QDialog::Accepted);
    StatusMenu::CloseBoxesOfPhase();
}

bool PhaseMenu::Startup()
{
    // Every battle read starts here: an ending seen before belongs to the old battle.
    _game_over = false;
    NameTurnMenu();
    if (!StatusMenu::Startup())
        return false;
    AutoScrollPause pause("PhaseMenu::Startup");
    m_victory.reset();
    StartMusic();
    // A copy of the battle that stands where its phase began here (a resync: the
    // same battle, turn, side and phase; only a peer's copy keeps the battle's
    // number) begins no phase: the player goes on with what he was doing, in the
    // mode he chose, with no phase box over it, and a box of this phase not shown
    // yet still comes. A new battle or another phase begins one.
    const PhasePlace place = PlaceNow();
    if (m_phase_place == place)
        return true;
    m_phase_place = place;
    SetPhaseMoveMode();
    ++m_phase_start;
    // A battle read ended shows its ending, not a phase.
    if (BattleReadEnded())
        return true;
    if (IsLocalControl() && InReceivedMessage()) {
        ShowPhaseBoxAfterMessage({});
        return true;
    }
    if (IsLocalControl() && !ShowPhaseBox())
        return false;
    return true;
}

void PhaseMenu::OnPhaseNext()
{
    GameEngine& engine = Engine();
    const int side = engine.SideToMove();
    // The battle has ended once: there is no phase left to go to, and the ending
    // is not played again.
    if (_game_over) {
        ErrorMessage(kBattleEnded);
        return;
    }
    // The questions below may be answered after the turn timer or another player
    // has ended this phase, or after the player lost the right he pressed Next
    // under: the answer then does nothing.
    //
    // The side to move has no player left: the host ends its phases, as the turn
    // timer does for a player who is not there, while the side still has none.
    if (HostEndsPhase()) {
        const AskedPhase asked = PhaseAsked(AskedRight::HostForAbsentSide);
        if (ConfirmAdvance(OptionRegistry::GetBool("ask")) && StillInPhase(asked))
            EndPhaseOfAbsentPlayer();
        return;
    }
    // The side's Commander ends the phase; another player of the side says he is done.
    const AskedPhase asked = PhaseAsked(IsCommander() ? AskedRight::Commander : AskedRight::LocalControl);
    if ((!IsLocalControl() && !IsEmailAutoFire()) || engine.AIMode(side) == AI::kFullControl) {
        ErrorMessage("Cannot advance phase while under Remote Control");
        return;
    }
    View().ClearOverlay();
    View().ClearHighlight();
    View().Redraw();
    if (engine.AIMode(side) == AI::kCommanderControl || IsEmailAutoFire()) {
        StartAI();
        return;
    }
    if (engine.ArrivalsWaiting() && (CheckArrived() || !StillInPhase(asked)))
        return;
    // Another player of the side says he is done; with Ask Before Advancing on he
    // is asked first, as the Commander is.
    if (IsNetworkPlay() && !IsCommander()) {
        if (ConfirmAdvance(OptionRegistry::GetBool("ask")) && StillInPhase(asked))
            ModemReady();
        return;
    }
    if (ConfirmAdvance(IsEmailGame() || OptionRegistry::GetBool("ask")) && StillInPhase(asked))
        AdvanceNext(true);
}

bool PhaseMenu::ConfirmAdvance(bool ask)
{
    if (!ask || (_unattended_test && !m_asks_in_test_run))
        return true;
    return MessageBoxX("OK to advance to next turn/phase?\n\nPress Cancel to continue reviewing/moving units.",
                       kAskTitle, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

bool PhaseMenu::AdvanceNext(bool tell)
{
    // After the ending no phase is ended again, by whatever asks (a peer, a step).
    if (_game_over)
        return false;
    if (!StatusMenu::AdvanceNext(tell))
        return false;
    EndOfPhase();
    if (tell)
        ModemPhase();
    if (Engine().NextPhase())
        return NewPhase();
    EndGame();
    return false;
}

void PhaseMenu::EndOfPhase()
{
    GameEngine& engine = Engine();
    // A box of this phase not yet shown is not shown any more.
    ++m_phase_start;
    Steps().RecordTurnEnd();
    // A phase the computer played alone, or that the turn timer ended for a player
    // who walked away, is saved too, but only under a name the battle already has:
    // no one is there to answer the Save As dialog, and a battle the computer plays
    // for an hour must not live only in memory.
    const bool unanswered = engine.AIMode(engine.SideToMove()) == AI::kFullControl || TimerEndsPhase();
    // (A test run saves after every phase by itself.)
    const bool named = SavesUnderItsName() && !_unattended_test;
    if (OptionRegistry::GetBool("save") && (!unanswered || named) && Mode() != 2 && !IsReplaying()) {
        if (InReceivedMessage() && !SavesUnderItsName()) {
            SaveAfterMessage();
        } else {
            SetFolder(_saves_folder.Text());
            OnFileSave();
        }
    }
    ClearMessage();
    ClearOld();
    RefreshMeleeHex();
    // What the window's services leave of the engine's marks, as headless play
    // clears them.
    Steps().ClearPhaseMarks();
    HideDialogs();
}

// A Save As box opened while the message is read would hold this window a phase
// behind the other players, and every message after it, until it is answered.
void PhaseMenu::SaveAfterMessage()
{
    if (m_save_waiting)
        return;
    m_save_waiting = true;
    QTimer::singleShot(0, this, [this] {
        SetFolder(_saves_folder.Text());
        OnFileSave();
        m_save_waiting = false;
    });
}

bool PhaseMenu::NewPhase()
{
    GameEngine& engine = Engine();
    bool stopped = false;
    if (_unattended_test && PassFileStops(ReadPassFile(), engine.Turn(), engine.SideToMove())) {
        logit(LOG_ENGINE, true, LOG_INFO, 0, __FILE__, __LINE__, "PhaseMenu::NewPhase",
              "AI stopped; toggle AI > Activate AI to restart");
        StopAI();
        stopped = true;
    }
    ModemStatus();
    ShowStatus();
    RefreshCurrentHex();
    SetChanged(true);
    if (RunsPhase() || IsEmailAutoFire()) {
        repaint();
        if (FileExists(_error_log_path.c_str()))
            logit(LOG_ENGINE, _loglevel >= 3 || _unattended_test, LOG_ERROR, 4, __FILE__, __LINE__,
                  "PhaseMenu::NewPhase", "detected errlog %s", _error_log_path.c_str());
        TextString report;
        AIStep::NewPhaseLists lists;
        {
            XCWaitCursor wait;
            Steps().RunNewPhase(report, lists);
        }
        // The new phase's spotting is no refused fire of the player's.
        ForgetSightTest();
        const int side = engine.SideToMove();
        ShowStatus();
        if (engine.IsFOW(side)) {
            for (const HexCoor& hex : lists.fogHexes)
                if (engine.OnMap(hex.column, hex.row))
                    View().RedrawHex(hex.column, hex.row);
        } else {
            for (const HexCoor& hex : lists.trailHexes)
                if (engine.OnMap(hex.column, hex.row))
                    View().RedrawHex(hex.column, hex.row);
        }
        for (const HexCoor& hex : lists.hexes)
            if (engine.OnMap(hex.column, hex.row))
                View().RedrawHex(hex.column, hex.row);
        View().RedrawForNewPhase();
        ShowCurrentHex();
        ModemWeather();
        ModemHexes(lists.hexes);
        ModemArrive(lists.arrivals);
        ModemRelease(lists.released);
        // The rout check and the routed units' flight book losses of their own.
        ModemCapture();
        if (report.Length() != 0) {
            ModemCommandReport(report.Text());
            CommandReport(report.Text(), side);
        }
        if (IsEmailAutoFire() && engine.AIMode(side) == AI::kManual)
            OnActivateAI();
    }
    return StartOfPhase(!stopped);
}

bool PhaseMenu::StartOfPhase(bool resume)
{
    // The pause is left on on purpose for a side the computer plays: its steps
    // end it.
    if (_scrolling_type.load() == SCROLL_WINDOW_EDGE)
        _pause_auto_scrollX = 1;
    auto resume_scrolling = [] { _pause_auto_scrollX = 0; };
    // The box of the phase before closes (on a machine whose player left it open,
    // also when that phase was ended elsewhere), and no box of an older phase
    // still to come opens.
    if (m_phase_box->isVisible())
        m_phase_box->done(QDialog::Accepted);
    ++m_phase_start;
    m_phase_place = PlaceNow();
    SetPhaseMoveMode();
    if (IsEmailGame() && !IsLocalControl() && !IsEmailAutoFire()) {
        resume_scrolling();
        return true;
    }
    if (IsLocalControl() && !IsContinuous()) {
        if (InReceivedMessage()) {
            ShowPhaseBoxAfterMessage([this, resume, resume_scrolling](bool ok) {
                if (ok)
                    PlayPhase(resume);
                else
                    resume_scrolling();
            });
            return true;
        }
        const uint64_t phase = m_phase_start;
        if (!ShowPhaseBox()) {
            resume_scrolling();
            return false;
        }
        // A later phase began while the box was up: its own start has run.
        if (phase != m_phase_start)
            return true;
    }
    PlayPhase(resume);
    return true;
}

// What follows the phase box: the computer resumes, and the side's arrivals are offered.
void PhaseMenu::PlayPhase(bool resume)
{
    GameEngine& engine = Engine();
    if (resume) {
        const int side = engine.SideToMove();
        if (Delay(side) == 0 && !OptionRegistry::GetBool("onmap"))
            OnDefaultSpeedAI();
        ResumeAI();
        if (engine.AIMode(side) == AI::kManual)
            _pause_auto_scrollX = 0;
    }
    OfferArrivals();
}

// A side a person plays sees its arrived groups as its phase begins, when this
// machine may place them; Units > Arrived and Next offer them again later.
void PhaseMenu::OfferArrivals()
{
    GameEngine& engine = Engine();
    if (engine.AIMode(engine.SideToMove()) != AI::kManual || !engine.ArrivalsWaiting() || !IsLocalControl() ||
        !IsCommander())
        return;
    CheckArrived();
}

void PhaseMenu::EndGame()
{
    MarkEnded();
    // The ending is a change of the battle: a file saved before it (the automatic
    // save of the last phase) holds the battle still to be played, and closing
    // asks to save the ended one, as after any other change.
    SetChanged(true);
    if (_unattended_test) {
        OnFileExit();
        std::fputs(_battle_base_name.Text(), stdout);
        std::fputs("\n", stdout);
        std::fflush(stdout);
        return;
    }
    // A replay that ends the battle (the opponent's last turn) is watched to its
    // end first: the ending follows its last box, and, as the replaying side has
    // no turn of its own to send, without the save of a turn.
    if (IsReplaying()) {
        m_ending_after_replay = true;
        return;
    }
    ShowEnding(true);
}

void PhaseMenu::AfterReplay()
{
    // The replay reached the end of the battle, or the opponent's turn, which was
    // not watched to its end, ended it; or the battle read had ended before its
    // file was written.
    const bool replayed_end = std::exchange(m_ending_after_replay, false) && _game_over;
    if (!replayed_end && ((!ReceivedTurnEndsBattle() && !BattleReadEnded()) || _game_over))
        return;
    // The battle the replay's end read anew is the ended one.
    MarkEnded();
    // It is the file's battle as it came, with no turn of this player's in it:
    // there is nothing to save, and closing asks nothing.
    SetChanged(false);
    ModemStatus();
    ShowStatus();
    ShowEnding(false);
}

void PhaseMenu::MarkEnded()
{
    _game_over = true;
    _in_pause = false;
    SetBattleCompleted(true);
    Steps().EndGame();
    View().Redraw();
    ShowCurrentHex();
    // The status line says the battle has ended, on every machine where it ends.
    ShowStatus();
}

void PhaseMenu::ShowEnding(bool save_turn)
{
    MessageBoxX(AgreedLevel() != -1 ? kAgreedEnd : "Time limit reached in scenario", "Command Report", MB_OK);
    VictoryScreen();
    auto report = [this, save_turn] {
        OnVictory();
        if (save_turn)
            EmailSave();
    };
    // The victory picture is seen whole: the report comes when it has closed.
    if (m_victory != nullptr && m_victory->isVisible()) {
        connect(m_victory.get(), &QDialog::finished, this, report, Qt::SingleShotConnection);
        return;
    }
    report();
}

void PhaseMenu::EmailSave()
{
    if (Mode() != 3 || IsLocalControl() || IsReplaying() || IsEmailAutoFire())
        return;
    MessageBoxX("End of Play-By-E-Mail local control", "Play by E-Mail", MB_OK);
    SetFolder(_saves_folder.Text());
    OnFileSave();
    // The turn's first save asks for the file's name; a player who cancelled that
    // (or gave a name that is refused) has no file to send yet, and is told so and
    // how to write it. A save that failed has said why itself.
    if (FileName()[0] == '\0')
        MessageBoxX("Your turn file was not written, so there is nothing yet to send to your opponent.\n\n"
                    "To write it, choose File > Save and give the file a name; the game then tells you "
                    "when it is ready to be e-mailed.",
                    "Play by E-Mail", MB_OK | MB_ICONWARNING);
    if (IsCampaign())
        close();
}

void PhaseMenu::VictoryScreen()
{
    const GameEngine& engine = Engine();
    const int p = engine.GetPdata().FirstSide() == 1 ? 1 : 0;
    int32_t thresholds[4];
    for (int i = 0; i < 4; ++i)
        thresholds[i] = engine.VictoryLevel(i);
    // A battle ended by the players' agreement ends at the level they agreed on.
    const int agreed = AgreedLevel();
    const VictoryEnding outcome =
        agreed != -1 ? VictoryAtLevel(agreed) : VictoryFor(VictoryScore(engine), p, thresholds);
    _campaign_result_level = outcome.level;
    StopMusic();
    if (!FileExists(outcome.picture)) {
        logit(LOG_ERRORS, true, LOG_WARNING, 100, __FILE__, __LINE__, "VictoryScreen", "in %s(), %s not found",
              "VictoryScreen", outcome.picture);
        return;
    }
    if (!FileExists(outcome.sound))
        logit(LOG_ERRORS, true, LOG_WARNING, 100, __FILE__, __LINE__, "VictoryScreen", "in %s(), %s not found",
              "VictoryScreen", outcome.sound);
    const bool sound = OptionRegistry::GetBool("sound") || OptionRegistry::GetBool("music");
    m_victory.reset();
    m_victory = std::make_unique<XCSplashDS>(this, sound ? outcome.sound : nullptr, outcome.picture, &SoundPlayer(),
                                             2000);
    m_victory->setObjectName("BlankDialog");
    m_victory->show();
}
