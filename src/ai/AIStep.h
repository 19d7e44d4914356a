#pragma once

#include "ai/Callbackk.h"
#include "ai/Control.h"

#include <optional>

// The computer's steps for the side to move, one action at a time, without a
// window: the A/I menu runs this machine on its timer or Step button, and the
// self-play program and the tests run it in a loop. At the start of a step
// Control::NextAction plans (and in Commander Control stops at an organisation
// the player commands); then the actions of the current kind are announced and
// carried out: a move at once when announced, a fire or melee on the next step.
// Reaction fire is resolved by ShowFireReport: during moves through the
// engine's fire-report callback, after a move for what is still pending, at the
// firing hex after each fire and from every neighbour holding an attacker
// before a melee. No action left ends the phase.
//
// What a window adds (announcements, fire reports, redraws, broadcasts, the
// order dialog) comes through the hooks; every hook has a default that does
// nothing, and ConfirmOrders confirms the proposed orders unchanged.

class AIStepHooks
{
  public:
    virtual ~AIStepHooks() = default;
    // An announcement (sub-step 0) or a result (sub-step 1) for the side.
    virtual void ShowText(int /*side*/, const TextString& /*text*/) {}
    // A reaction fire resolved: its report, the detail text, firing and target hex.
    virtual void FireReport(const TextString& /*report*/, const TextString& /*detail*/, HexCoor /*firing*/,
                            HexCoor /*target*/)
    {
    }
    // A reaction fire about to be resolved: the engine's record names the firing
    // hex, the target hex and the firer's place; `first` marks the first of a
    // chain.
    virtual void ReactionFireStarts(HexCoor /*firing*/, HexCoor /*target*/, int /*firer*/, bool /*first*/) {}
    // A chain of reaction fire ended.
    virtual void ReactionFiresEnd() {}
    // A fire or melee announced at the hex (the fire from `action` at `target`).
    virtual void Announced(int /*kind*/, HexCoor /*action*/, HexCoor /*target*/) {}
    // The same with the firer's place in its stack and the announcement's text;
    // the base passes it on to Announced.
    virtual void Announce(int kind, HexCoor action, HexCoor target, int /*firer*/, const TextString& /*report*/)
    {
        Announced(kind, action, target);
    }
    // The result of an announced fire or melee: the text shown, the text told to
    // the other players (without the fire's detail), the firing or melee hex and
    // the target hex. The base passes the text on to ShowText.
    virtual void Result(int side, const TextString& text, const TextString& /*told*/, HexCoor /*action*/,
                        HexCoor /*target*/)
    {
        ShowText(side, text);
    }
    // Hexes whose contents changed and are to be redrawn and broadcast.
    virtual void HexesChanged(const List<HexCoor>& /*hexes*/) {}
    // The hexes a computer move passed through, first to last, before a hidden
    // move's trail was dropped; the base passes them on as changed.
    virtual void Moved(const List<HexCoor>& hexes) { HexesChanged(hexes); }
    // Hexes whose reaction-fire marks went; the base passes them on as changed.
    virtual void MarksCleared(const List<HexCoor>& hexes) { HexesChanged(hexes); }
    // A new phase began: the between-phase processing's report, the hexes it
    // changed, the groups that arrived and the releases it used. The base passes
    // the hexes on as changed.
    virtual void PhaseStarted(const TextString& /*report*/, const List<HexCoor>& hexes,
                              const List<Units::Arrival>& /*arrivals*/, const List<int32_t>& /*released*/)
    {
        HexesChanged(hexes);
    }
    // A computer move placed the entry-th (1-based) group of the side's arrived
    // reinforcements at the hex, which took it out of that list.
    virtual void ArrivalPlaced(int /*entry*/, HexCoor /*hex*/) {}
    // A mine or torpedo struck at the hex.
    virtual void MineReport(HexCoor /*hex*/) {}
    // The battle changed.
    virtual void Changed() {}
    // No action left for the side: "A/I processing completed".
    virtual void Completed(int /*side*/) {}
    // Commander Control stopped at an organisation the player commands: true
    // when the (possibly changed) orders are confirmed, which places them and
    // plans on; false leaves the steps waiting for the player.
    virtual bool ConfirmOrders(Order& /*order*/, List<Order>& /*subOrders*/) { return true; }
};

class AIStep
{
  public:
    // Appends a report of whole lines (the fire's ammunition report) to a result,
    // starting it on a line of its own.
    static void AppendLines(TextString& report, const TextString& lines);
    enum SubStep { kAnnounce = 0, kCarryOut = 1, kNoneLeft = 2 };
    enum Kind { kMove = 0, kFire = 1, kMelee = 2, kManualFire = 3, kFireBeforeMove = 4 };
    // What a tick leads to.
    enum class Tick { Stepped, PhaseEnds, ManualPassDone };

    // Actions of the current phase by kind, and reaction fires resolved.
    struct Tally {
        int moves = 0;
        int fires = 0;
        int melees = 0;
        int reactionFires = 0;
    };

    // Installs its fire-report callback in the engine; the destructor removes it.
    explicit AIStep(Control& engine, AIStepHooks* hooks = nullptr);
    ~AIStep();
    AIStep(const AIStep&) = delete;
    AIStep& operator=(const AIStep&) = delete;

    int SubStepNow() const { return _subStep; }
    int KindNow() const { return _kind; }
    // Whether the steps wait for the player to confirm Commander Control orders.
    bool Waiting() const { return _waiting; }
    const Tally& PhaseTally() const { return _tally; }
    void ClearTally() { _tally = Tally(); }

    // "Activate A/I": for a manual side the enemy distances and goals are made
    // and one fire pass (kind 3) runs; then Start.
    void ActivateAI();
    // Start when the side to move is under the computer; nothing for a manual side.
    void ResumeAI();
    // One planning step, then the first announcement unless Commander Control
    // waits for the player.
    void Start();
    // One tick of the timer or the Step button.
    Tick AICallback();
    // Escape: a manual fire pass ends and the fire marks are cleared.
    void StopAI();
    // The engine's fire record forgets its firing and target hexes.
    void ClearFireRecord();
    // An announced fire or melee that will not be carried out is dropped with
    // its marks; the next start announces afresh.
    void DropAnnounced();

    // The kind for the phase (kind 3 is left alone).
    void SetAIPhase();
    // The next kind of a turn not played by phases: fire before movement,
    // movement, fire, melee; false when the phase has no kind left.
    bool NextActionKind();
    // Sub-step 0: finds and announces the next action of the kinds left.
    void CheckAI();
    // Sub-step 1: carries out the announced fire or melee.
    void AIOk();
    // Reaction fire at the hex; true when some was resolved.
    bool CheckReactionFire(HexCoor hex);
    // Resolves the pending reaction fire and every further one it sets off at
    // its target.
    void ShowFireReport();
    // The hexes whose reaction-fire marks were taken away, as changed hexes.
    void ReportClearedMarks();

    // What the between-phase processing of a new phase lists.
    struct NewPhaseLists {
        List<HexCoor> hexes;
        List<HexCoor> fogHexes;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        // The hexes of the trail forgotten after the processing.
        List<HexCoor> trailHexes;
    };

    // The engine side of the Turn menu's Next, in the window's order:
    // RecordTurnEnd, ClearPhaseMarks, then NextPhase and RunNewPhase (or EndGame
    // when no phase is left). AdvanceNext runs them all; false when no phase is
    // left, after EndGame.
    bool AdvanceNext(TextString& report);
    // At the side's last phase of the turn, unless it is the point side, the
    // objective holders of the turn are recorded.
    void RecordTurnEnd() { RecordTurnEnd(_e); }
    static void RecordTurnEnd(Control& engine);
    // The line-of-sight block, the last fire's marks, the last move's trail and a
    // pending melee are forgotten, as the window does when a phase ends.
    void ClearPhaseMarks();
    // The between-phase processing of the phase just begun; for a side not under
    // fog of war the trail it left is forgotten.
    void RunNewPhase(TextString& report, NewPhaseLists& lists);
    // Both sides manual and without fog of war.
    void EndGame();
    static void EndGame(Control& engine);
    bool GameOver() const { return _gameOver; }

  private:
    // A cap on one chain of reaction fire at a target, far above what the
    // growing reaction factor lets happen.
    static constexpr int kMaxChainedFires = 1000;

    TextString CheckMove();
    TextString FireStep(bool gunsOnly, HexCoor& target, int& position);
    void OnFireReportCallback(int range, bool centre);

    Control& _e;
    AIStepHooks* _hooks;
    AIStepHooks _noHooks;
    ClassCallbackk<AIStep> _callback;
    int _subStep = kAnnounce;
    int _kind = kMove;
    HexCoor _actionHex;
    bool _waiting = false;
    bool _gameOver = false;
    Tally _tally;
};

// A reproducible run: the number in the environment variable KDX_TEST_SEED, none
// when it is unset or not a number from 0 to 4294967295.
std::optional<uint32_t> TestRunSeed();
// Seeds the rules' and the weather's generators, the clock seed and the device
// seed from one number, as the self-play does.
void SeedTestRun(uint32_t seed);
