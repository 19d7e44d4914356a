/*
 * Drives the computer's play for the side to move as a state machine of an action kind (fire
 * before move, move, fire, melee, manual fire) and a sub-step (announce, carry out, none left).
 * Start runs planning, pausing whenever the hooks must confirm orders, then CheckAI seeks the next
 * action of the current kind and falls through to the next kind when one yields no report.
 * AICallback is ticked repeatedly: at announce it tests reaction fire and seeks the next action,
 * at carry out it settles the action through AIOk, and otherwise it ends the pass or phase.
 * Reaction fire is resolved in chains by ShowFireReport, which is also the engine's fire report
 * callback; phase end, game end and test-run seeding follow.
 */
#include "ai/AIStep.h"

#include "foundation/Logging.h"
#include "foundation/ProfileSink.h"
#include "foundation/Random.h"
#include "model/Misc.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

// With no hooks given, _hooks points at _noHooks, so every later _hooks call can skip a null
// check.
AIStep::AIStep(Control& engine, AIStepHooks* hooks)
    : _e(engine), _hooks(hooks ? hooks : &_noHooks), _callback(this, &AIStep::OnFireReportCallback)
{
    _e.SetFireReportCallback(&_callback);
}

AIStep::~AIStep()
{
    // The engine's callback is cleared only while it is still this one, so a callback registered
    // later by another object is left alone.
    if (_e.FireReportCallback() == &_callback)
        _e.SetFireReportCallback(nullptr);
}

void AIStep::OnFireReportCallback(int, bool)
{
    ShowFireReport();
}

// ---- Starting ----

void AIStep::ActivateAI()
{
    // A manual side gets its enemy distances and goals built here, and kManualFire, which
    // SetAIPhase then leaves unchanged.
    if (_e.AIMode(_e.SideToMove()) == AI::kManual) {
        _e.MakeEnemyDistance();
        _e.MakeGoals();
        _kind = kManualFire;
    }
    Start();
}

void AIStep::ResumeAI()
{
    if (_e.AIMode(_e.SideToMove()) != AI::kManual)
        Start();
}

// Every organisation the player commands is confirmed through PlaceGoals, and
// planning goes on as "Activate A/I" would start it again.
void AIStep::Start()
{
    TraceScope trace(1, "AIStep::Start");
    // NextAction returns true when planning halts for confirmation; if the hooks decline, Start
    // returns with _waiting still true and CheckAI is not reached.
    for (;;) {
        SetAIPhase();
        Order order;
        List<Order> subOrders;
        bool stopped = false;
        {
            ProfileScope profile(_e.Profiling(), ProfileEntry::Planning);
            stopped = _e.NextAction(order, subOrders);
        }
        if (!stopped)
            break;
        _waiting = true;
        if (!_hooks->ConfirmOrders(order, subOrders))
            return;
        _waiting = false;
        ProfileScope profile(_e.Profiling(), ProfileEntry::Planning);
        _e.PlaceGoals(order, subOrders);
    }
    _waiting = false;
    CheckAI();
}

void AIStep::StopAI()
{
    if (_kind == kManualFire)
        _kind = kMove;
    ClearFireRecord();
}

void AIStep::ClearFireRecord()
{
    _e.firingHex = HexCoor();
    _e.triggerHex = HexCoor();
}

void AIStep::DropAnnounced()
{
    // The melee is cleared only while one is being carried out and its defending hex is on the
    // map.
    if (_subStep == kCarryOut && _kind == kMelee && _e.OnMap(_e.defendingHex.column, _e.defendingHex.row))
        _e.ClearMelee();
    if (_subStep == kCarryOut && _kind != kMove) {
        _e.fireFromHex = HexCoor();
        _e.fireAtHex = HexCoor();
    }
    ClearFireRecord();
    _subStep = kAnnounce;
    _actionHex = HexCoor();
}

// ---- Kinds ----

void AIStep::SetAIPhase()
{
    if (_kind == kManualFire)
        return;
    const int phase = _e.CurrentPhase();
    // Under manual defensive fire the kind follows the phase alone: movement gives kMove, melee
    // gives kMelee, any other gives kFire. Otherwise a melee phase with optional melee resolution
    // starts at kMelee, and every other case starts at kFireBeforeMove.
    if (_e.HasRule(kRuleManualDefensiveFire))
        _kind = phase == MovementPhase ? kMove : phase == MeleePhase ? kMelee : kFire;
    else if (phase == MeleePhase && _e.HasRule(kRuleOptionalMeleeResolution))
        _kind = kMelee;
    else
        _kind = kFireBeforeMove;
}

bool AIStep::NextActionKind()
{
    // Manual defensive fire allows one kind per phase. Otherwise the order is kFireBeforeMove,
    // kMove, kFire, kMelee, then false; from kMove, two more kinds remain.
    if (_e.HasRule(kRuleManualDefensiveFire))
        return false;
    switch (_kind) {
    case kFireBeforeMove:
        _kind = kMove;
        return true;
    case kMove:
        _kind = kFire;
        return true;
    case kFire:
        _kind = kMelee;
        return true;
    default:
        return false;
    }
}

// ---- Announcing and carrying out ----

TextString AIStep::FireStep(bool gunsOnly, HexCoor& target, int& position)
{
    TextString text;
    const TextString report = _e.FireAI(text, _actionHex, target, position, gunsOnly);
    // Only a fire that produced a report is counted.
    if (report.Length() != 0)
        ++_tally.fires;
    return report;
}

void AIStep::CheckAI()
{
    TraceScope trace(1, "AIStep::CheckAI");
    TextString report;
    HexCoor target;
    int position = 0;
    // An empty report means no action of this kind remains, so the next kind is tried; for example
    // kFireBeforeMove with no gun to fire goes on to kMove. With no kinds left the sub-step
    // becomes kNoneLeft and the hooks hear that the side is done.
    for (;;) {
        report = "";
        target = HexCoor();
        position = 0;
        TextString text;
        switch (_kind) {
        case kMove:
            report = CheckMove();
            break;
        case kFire:
        case kManualFire:
            report = FireStep(false, target, position);
            break;
        case kFireBeforeMove:
            report = FireStep(true, target, position);
            break;
        case kMelee:
            report = _e.MeleeStep(text, _actionHex);
            target = _actionHex;
            if (report.Length() != 0)
                ++_tally.melees;
            break;
        default:
            break;
        }
        if (report.Length() != 0)
            break;
        if (!NextActionKind()) {
            _subStep = kNoneLeft;
            _hooks->Completed(_e.SideToMove());
            return;
        }
    }
    // Moves are already made by MoveStep and are not announced; kCarryOut makes the next tick call
    // AIOk.
    if (_kind != kMove)
        _hooks->Announce(_kind, _actionHex, target, position, report);
    _subStep = kCarryOut;
    _hooks->ShowText(_e.SideToMove(), report);
}

TextString AIStep::CheckMove()
{
    List<HexCoor> hexes;
    TextString text;
    TextString report;
    {
        ProfileScope profile(_e.Profiling(), ProfileEntry::MoveDecision);
        report = _e.MoveStep(text, hexes);
    }
    // A move whose start or end the opponent may not see leaves no trail.
    if (hexes.Length() != 0) {
        // The head's previous node is taken as the last hex listed.
        const HexCoor first = hexes.Head()->data;
        const HexCoor last = hexes.Head()->previous->data;
        if (!_e.IsVisible(first.column, first.row) || !_e.IsVisible(last.column, last.row))
            _e.ClearOld();
    }
    _hooks->Moved(hexes);
    if (_e.PlacedArrival() != 0)
        _hooks->ArrivalPlaced(_e.PlacedArrival(), _e.PlacedArrivalHex());
    if (report.Length() != 0) {
        ++_tally.moves;
        _hooks->Changed();
    }
    // A mine struck in the move is reported once, its hex mark cleared, and _mine_hex reset so the
    // next move does not report it again.
    if (!Units::_mine_hex.IsNone()) {
        const HexCoor mine = Units::_mine_hex;
        _hooks->MineReport(mine);
        if (_e.OnMap(mine.column, mine.row))
            _e.ClearHexFlags(mine.column, mine.row, kHexMine);
        Units::_mine_hex = HexCoor();
    }
    // Fire left pending by the move is resolved before the move's report returns.
    if (_e.IsPending())
        ShowFireReport();
    return report;
}

// The ammunition report starts on a line of its own: the short on-map result
// ("13 Men") has no line end of its own.
void AIStep::AppendLines(TextString& report, const TextString& lines)
{
    const char* text = report;
    const std::size_t length = std::strlen(text);
    // The line break goes in only when the report is not empty, does not already end in one, and
    // there are lines to add: "13 Men" and "2 rounds" become "13 Men\n2 rounds".
    if (length != 0 && text[length - 1] != '\n' && std::strlen(static_cast<const char*>(lines)) != 0)
        report += "\n";
    report += lines;
}

void AIStep::AIOk()
{
    TraceScope trace(1, "AIStep::AIOk");
    _hooks->Changed();
    TextString text;
    TextString report;
    TextString told;
    HexCoor target;
    // A move has nothing to settle and goes straight on to the next action. For fire, told keeps
    // the report before the ammunition lines, which are added only when the side is not under fog
    // of war.
    switch (_kind) {
    case kMove:
        CheckAI();
        return;
    case kMelee: {
        report = _e.MeleeOk(text, _actionHex);
        told = report;
        target = _actionHex;
        break;
    }
    default: {
        TextString ammo;
        report = _e.FireOk(text, _actionHex, target, ammo);
        told = report;
        List<HexCoor> hexes;
        if (!_actionHex.IsNone())
            hexes.Add(_actionHex);
        if (!target.IsNone())
            hexes.Add(target);
        _hooks->HexesChanged(hexes);
        if (!_e.IsFOW(_e.SideToMove()))
            AppendLines(report, ammo);
        break;
    }
    }
    // Back to announce, so the next tick seeks the next action.
    _subStep = kAnnounce;
    _hooks->Result(_e.SideToMove(), report, told, _actionHex, target);
}

AIStep::Tick AIStep::AICallback()
{
    TraceScope trace(1, "AIStep::AICallback");
    switch (_subStep) {
    case kAnnounce:
        // The hex of the last non-melee action is tested for reaction fire before the next action
        // is sought.
        if (_kind != kMelee && !_actionHex.IsNone())
            CheckReactionFire(_actionHex);
        CheckAI();
        ReportClearedMarks();
        return Tick::Stepped;
    case kCarryOut:
        // For a melee, every adjacent hex holding an attacker is tested.
        if (_kind == kMelee && !_actionHex.IsNone()) {
            const HexCoor melee = _actionHex;
            for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                HexCoor n;
                if (_e.Adjacent(d, melee.column, melee.row, n) && _e.HasAttacker(n.column, n.row))
                    CheckReactionFire(n);
            }
        }
        AIOk();
        ReportClearedMarks();
        return Tick::Stepped;
    default:
        // With neither sub-step, a manual fire pass hands back to kMove and reports
        // ManualPassDone; any other kind ends the phase.
        if (_kind == kManualFire) {
            _kind = kMove;
            return Tick::ManualPassDone;
        }
        return Tick::PhaseEnds;
    }
}

// ---- Reaction fire ----

void AIStep::ReportClearedMarks()
{
    List<HexCoor> hexes;
    _e.TakeClearedMarks(hexes);
    if (!hexes.IsEmpty())
        _hooks->MarksCleared(hexes);
}

bool AIStep::CheckReactionFire(HexCoor hex)
{
    if (!_e.TripWire(hex.column, hex.row))
        return false;
    ShowFireReport();
    return true;
}

void AIStep::ShowFireReport()
{
    int chained = 0;
    // Pending fires are resolved one after another, up to kMaxChainedFires, testing the target hex
    // again after each; the increment before break counts the last fire, so ReactionFiresEnd is
    // sent only after at least one.
    for (; _e.IsPending() && chained < kMaxChainedFires; ++chained) {
        const HexCoor firing = _e.firingHex;
        const HexCoor target = _e.triggerHex;
        _hooks->ReactionFireStarts(firing, target, _e.firingCounter, chained == 0);
        TextString detail;
        const TextString report = _e.ResolveTripFire(detail);
        ++_tally.reactionFires;
        _hooks->FireReport(report, detail, firing, target);
        // The fire line and the trail go once the report has been shown.
        _e.fireFromHex = HexCoor();
        _e.fireAtHex = HexCoor();
        _e.ClearOld();
        if (!_e.TripWire(target.column, target.row)) {
            ++chained;
            break;
        }
    }
    if (chained != 0)
        _hooks->ReactionFiresEnd();
}

// ---- Phase end ----

bool AIStep::AdvanceNext(TextString& report)
{
    TraceScope trace(1, "AIStep::AdvanceNext");
    report = "";
    // The turn end is judged against the phase that is ending, and its marks cleared, before
    // NextPhase moves on; if NextPhase fails the game ends.
    RecordTurnEnd();
    ClearPhaseMarks();
    if (!_e.NextPhase()) {
        EndGame();
        return false;
    }
    NewPhaseLists lists;
    RunNewPhase(report, lists);
    return true;
}

void AIStep::RecordTurnEnd(Control& engine)
{
    const int phase = engine.CurrentPhase();
    // The turn's last phase is melee when either of the two rules is in play, otherwise movement;
    // only there, and only when the side to move is not the first side, are the sides set again.
    const bool lastOfTurn = engine.HasRule(kRuleManualDefensiveFire | kRuleOptionalMeleeResolution)
                                ? phase == MeleePhase
                                : phase == MovementPhase;
    if (lastOfTurn && engine.SideToMove() != engine.GetPdata().FirstSide())
        engine.SetSides();
}

void AIStep::ClearPhaseMarks()
{
    _e.SetBlockingHex(HexCoor());
    // The last fire's crosshair and line belong to the phase that fired.
    _e.fireFromHex = HexCoor();
    _e.fireAtHex = HexCoor();
    _e.ClearOld();
    if (_e.OnMap(_e.defendingHex.column, _e.defendingHex.row))
        _e.ClearMelee();
}

void AIStep::RunNewPhase(TextString& report, NewPhaseLists& lists)
{
    _e.NewPhase(report, lists.hexes, lists.fogHexes, lists.arrivals, lists.released);
    // Trail hexes are gathered only when the side is not under fog of war.
    if (!_e.IsFOW(_e.SideToMove())) {
        _e.ChangedHexes(lists.trailHexes);
        _e.ClearOld();
    }
    _hooks->PhaseStarted(report, lists.hexes, lists.arrivals, lists.released);
    _subStep = kAnnounce;
}

void AIStep::EndGame()
{
    _gameOver = true;
    EndGame(_e);
}

// Both sides go to their players with nothing hidden; the computer's plan stays
// with the ended battle, which is written as it stood.
void AIStep::EndGame(Control& engine)
{
    for (int side = 0; side < 2; ++side)
        engine.HandToPlayers(side);
}

std::optional<uint32_t> TestRunSeed()
{
    const char* text = std::getenv("KDX_TEST_SEED");
    // An unset or empty variable gives no seed. The text must be a whole unsigned decimal that
    // fits in 32 bits with nothing after it: "42" gives 42, while "42x", "-1" or "99999999999"
    // give none.
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    uint32_t seed = 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, seed);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return seed;
}

void SeedTestRun(uint32_t seed)
{
    // Four seeds are derived from one by unsigned arithmetic that wraps modulo 2^32; for seed 1
    // the clock seed is (1 % 1000) << 16 = 65536, and for seed 1000 it is 0.
    SetRandomSeed(seed * 2654435761u + 1);
    SetRandomSeed(seed * 40503u + 7, true);
    SetClockSeedForTesting((seed % 1000) << 16);
    SetDeviceSeedForTesting(seed ^ 0x5bd1e995u);
}
