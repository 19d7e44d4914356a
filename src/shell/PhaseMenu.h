#pragma once

#include "shell/StatusMenu.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class PhaseDialog;
class XCSplashDS;

// Whether the test-run pass file stops the computer opponent at the start of a
// phase of `side` in `turn`: the file's first line, or nothing when there is no
// file. It stops without a file, and when the line begins with a decimal turn
// number that is 0 or the turn, directly followed by letters among which is the
// side's letter ("A" for side 0, "B" for side 1, either case).
bool PassFileStops(const std::optional<std::string>& first_line, int turn, int side);
// The first line of the file "pass" in the game folder; nothing when it is missing.
std::optional<std::string> ReadPassFile();

// The end of a battle for the scenario's point side.
struct VictoryEnding {
    const char* picture = "Screens/nvictory.bmp";
    const char* sound = "Media/nvictory.wav";
    // 4 a major and 3 a minor victory of side 0, 2 a draw, 1 a minor and 0 a
    // major victory of side 1.
    int level = 2;
};
// The outcome of `score` (for the point side) against its thresholds: major
// defeat, minor defeat, minor victory, major victory.
VictoryEnding VictoryFor(int score, int point_side, const int32_t thresholds[4]);
// The end of a battle at a result level seen from side 0 (an agreed one): the
// winner's picture and sound, or the draw's.
VictoryEnding VictoryAtLevel(int level);
// The score of the engine's battle for the point side: the other side's loss
// points minus the point side's, plus the objective points.
int VictoryScore(const GameEngine& engine);

// The Turn menu's layer: Next ends the phase (automatic save, clean-up), hands
// the engine its phase advance and between-phase work with its command report,
// shows the phase box and restarts the computer; after the last turn the
// victory screen closes the battle.
class PhaseMenu : public StatusMenu
{
  public:
    static constexpr int kNextPhase = 201;
    static constexpr int kNextTurn = 202;
    // The title of the question before advancing.
    static constexpr const char* kAskTitle = "Ask Before Advancing";

    PhaseMenu(bool campaign, int campaign_number);
    ~PhaseMenu() override;

    bool Startup() override;
    bool AdvanceNext(bool tell) override;
    bool NewPhase() override;
    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;

    // Next (201 and 202).
    void OnPhaseNext();
    // True without asking when `ask` is off or in a test run; else the question.
    bool ConfirmAdvance(bool ask);
    void EndOfPhase();
    // The start of a phase: the phase box, then the computer resumes (`resume`);
    // false when the box was closed other than by OK.
    bool StartOfPhase(bool resume);
    // The battle has no phase left: it ends, with its box, the victory screen and
    // report, and the last play-by-e-mail save; at the end of a replay that ended it.
    void EndGame();
    // Ends a local play-by-e-mail turn once control has passed to the other side.
    virtual void EmailSave();
    // A save writes the battle under its current name, without asking for one.
    virtual bool SavesUnderItsName() { return FileName()[0] != '\0'; }
    void VictoryScreen();

    // A test run that answers the question before advancing itself has it asked
    // as a player's window does (else a test run never asks).
    void SetAsksInTestRun(bool on) { m_asks_in_test_run = on; }

    PhaseDialog& PhaseBox() { return *m_phase_box; }
    XCSplashDS* VictoryWindow() const { return m_victory.get(); }

  protected:
    int OnCreate() override;
    // The phase box first, as a new phase's start closes it.
    void CloseBoxesOfPhase() override;
    // The ending of a battle that its replay, or the opponent's turn not watched,
    // ended, or of one that had ended when its file was written.
    void AfterReplay() override;

  private:
    // Names the Turn menu and its Next item for the battle's play mode.
    void NameTurnMenu();
    // The phase box, modally; true when it was closed with OK.
    bool ShowPhaseBox();
    // The phase box of a phase that a received message began, shown once the
    // message has been read; `after` is told whether it closed with OK, unless a
    // later phase has begun meanwhile.
    void ShowPhaseBoxAfterMessage(std::function<void(bool ok)> after);
    void ShowPhaseBoxOfPhase(uint64_t phase, const std::function<void(bool ok)>& after);
    // The phase's play after its box: the computer resumes, arrivals are offered.
    void PlayPhase(bool resume);
    // Move mode in the Movement and Melee Phases, Fire mode otherwise.
    void SetPhaseMoveMode();
    // The automatic save of a phase that another player ended, for a battle that
    // has no name yet: asked for once the phase has moved on.
    void SaveAfterMessage();
    // The arrived dialog when the side to move is played here and has groups waiting.
    void OfferArrivals();
    // The battle over: no phase is ended again, both sides are played by hand
    // without fog of war.
    void MarkEnded();
    // The box that says why the battle ended, the victory screen, then the report
    // and, with `save_turn`, the last play-by-e-mail save.
    void ShowEnding(bool save_turn);

    std::unique_ptr<PhaseDialog> m_phase_box;
    std::unique_ptr<XCSplashDS> m_victory;
    bool m_save_waiting = false;
    // Counts phase starts and ends (and battle starts): a box shown later belongs
    // to the count it was asked at.
    uint64_t m_phase_start = 0;
    // Where the battle stood when its phase (or the battle) began here.
    std::optional<PhasePlace> m_phase_place;
    bool m_phase_box_running = false;
    bool m_asks_in_test_run = false;
    // A replay ended the battle: its ending is shown when the replay is over.
    bool m_ending_after_replay = false;
};
