#pragma once

// Self-play: the computer plays a battle for both sides through the step
// machine of the A/I menu, headless, as unattended test play drives it. Each
// side is Manual (a passive player: in each phase it is to move it activates
// the computer for one fire pass, then advances), Commander Control of named
// leaders (their orders confirmed unchanged), Automatic, or Automatic with
// Fog-of-War. After every step the battle's invariants can be checked, and after
// every phase (and inside phases) the battle written, read into a fresh engine
// and written again must give the same bytes. A step cap per phase, derived
// from the number of counters, ends every run.
//
// Used by the self-play program and by the computer opponent's tests.

#include "ai/AIStep.h"
#include "foundation/Auxiliary.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/ReadError.h"
#include "foundation/SafeFile.h"
#include "foundation/Startup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/rules/HeadlessGame.h"

enum class SideControl { Manual, Commander, Automatic, AutomaticFOW };
enum class PlayMode { AsShipped, Turns, Phases };

struct SelfPlayOptions {
    uint32_t seed = 1;
    SideControl control[2] = {SideControl::Automatic, SideControl::Automatic};
    // The leaders (by name) a side under Commander Control commands.
    std::vector<std::string> commanders[2];
    PlayMode playMode = PlayMode::AsShipped;
    // The game's path time limits; off, paths are searched to the end.
    bool pathLimits = false;
    bool checks = true;
    // Write, read and write again after every phase, some steps into every
    // movement phase, and while Commander Control waits.
    bool roundTrips = false;
    int roundTripStep = 5;
    // Steps per counter that a phase may take before the run fails.
    int stepsPerCounter = 40;
    // Stop after this turn (0 plays to the end).
    int lastTurn = 0;
    // Save after every phase to this path ("" none).
    std::string savePath;
    // In this turn's first movement phase, at the round trip inside it, play
    // goes on with the engine that read the battle back (0 never).
    int playOnTurn = 0;
};

class SelfPlay : public AIStepHooks
{
  public:
    SelfPlay(Control& engine, const SelfPlayOptions& options)
        : _e(&engine), _o(options), _step(std::make_unique<AIStep>(engine, this))
    {
    }

    // Starts the scenario as a new battle with the sides' controls and the
    // play mode; false when it cannot be read.
    bool Start(std::istream& scenario)
    {
        const HeadlessSeeds seeds = SeedsFrom(_o.seed);
        SetRandomSeed(seeds.rules);
        SetRandomSeed(seeds.weather, true);
        SetClockSeedForTesting(seeds.clock);
        SetDeviceSeedForTesting(seeds.device);
        std::array<int, 2> modes{};
        std::array<bool, 2> fow{};
        for (int side = 0; side < 2; ++side) {
            modes[side] = Mode(_o.control[side]);
            fow[side] = _o.control[side] == SideControl::AutomaticFOW;
        }
        TextString report;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        List<HexCoor> hexes;
        if (!_e->New(scenario, report, arrivals, released, hexes, modes, fow))
            return Fail("the scenario could not be read");
        if (_o.playMode == PlayMode::Phases)
            _e->SetOptions(_e->Rules() | kRuleManualDefensiveFire);
        else if (_o.playMode == PlayMode::Turns)
            _e->SetOptions(_e->Rules() & ~kRuleManualDefensiveFire);
        ApplyPathLimits(*_e);
        for (int side = 0; side < 2; ++side)
            if (_o.control[side] == SideControl::Commander && !SetCommanders(side))
                return false;
        Check("start");
        return _failure.empty();
    }

    // Plays to the end of the battle (or the options' last turn); false when a
    // check failed, a round trip differed or a phase reached the step cap.
    bool Play()
    {
        for (;;) {
            if (!PlayPhase())
                return false;
            if (_o.roundTrips && !RoundTrip("after the phase"))
                return false;
            if (!_o.savePath.empty())
                Save(_o.savePath);
            if (_afterPhase)
                _afterPhase();
            if (_o.lastTurn > 0 && _e->Turn() >= _o.lastTurn && IsLastPhaseOfTurn())
                return true;
            TextString report;
            if (!_step->AdvanceNext(report))
                return true;
            Check("new phase");
            if (!_failure.empty())
                return false;
        }
    }

    // Sees the step machine's hooks as well, before the phase advance too (a
    // recorder of the battle); not owned.
    void SetObserver(AIStepHooks* observer) { _observer = observer; }
    // Called after every phase has been played, before the next begins.
    void SetAfterPhase(std::function<void()> afterPhase) { _afterPhase = std::move(afterPhase); }
    // Called with every phase's line.
    void SetPhaseLine(std::function<void(const std::string&)> line) { _line = std::move(line); }
    Control& Engine() { return *_e; }
    AIStep& Step() { return *_step; }
    const std::string& Failure() const { return _failure; }
    int Phases() const { return _phases; }
    // The actions of each side over the phases played.
    const AIStep::Tally& Total(int side) const { return _total[side == 1 ? 1 : 0]; }
    // The battle as a saved battle's text.
    std::string Written() const { return WrittenOf(*_e); }

    // The step cap of a phase: far above what any phase needs.
    int StepCap() const { return 1000 + _o.stepsPerCounter * Counters(); }

    // The victory points from the point side's view, as the victory screen
    // counts them: the other side's loss points less the point side's, plus
    // the objective points.
    int VictoryPoints() const
    {
        const LossPointsReport losses = _e->LossPoints();
        const int p = _e->GetPdata().FirstSide();
        auto points = [&](int side) {
            return losses.infantry_points[side] + losses.cavalry_points[side] + losses.gun_points[side] +
                   losses.gunboat_points[side] + losses.supply_points[side] + losses.leader_points[side];
        };
        return points(OtherSide(p)) - points(p) + _e->ObjectivePoints();
    }

    // The end of battle summary: victory points, losses and objective holders.
    std::string Summary() const
    {
        std::ostringstream out;
        const LossPointsReport losses = _e->LossPoints();
        out << "victory points for " << SideName(_e->GetPdata().FirstSide()) << ": " << VictoryPoints() << "\n";
        for (int side = 0; side < 2; ++side)
            out << SideName(side) << " losses: infantry " << losses.infantry_losses[side] << ", cavalry "
                << losses.cavalry_losses[side] << ", guns " << losses.gun_losses[side] << ", leaders "
                << losses.leader_casualties[side] << ", supply " << losses.supply_losses[side] << "\n";
        for (int c = 0; c < _e->Width(); ++c)
            for (int r = 0; r < _e->Height(); ++r) {
                const Objective& objective = _e->ObjectiveAt(c, r);
                if (objective.holder == kNoObjective)
                    continue;
                out << "objective " << c << "," << r << ": "
                    << (objective.holder == kHeldByNeither ? "held by neither" : SideName(objective.holder)) << "\n";
            }
        return out.str();
    }

    static std::string WrittenOf(const Control& e)
    {
        std::ostringstream out;
        e.Write(out);
        return out.str();
    }

  private:
    static int Mode(SideControl control)
    {
        switch (control) {
        case SideControl::Manual:
            return AI::kManual;
        case SideControl::Commander:
            return AI::kCommanderControl;
        default:
            return AI::kFullControl;
        }
    }

    void ApplyPathLimits(Control& e) const
    {
        if (!_o.pathLimits)
            e.SetPathTimeLimit(0);
    }

    bool SetCommanders(int side)
    {
        List<Item*> leaders;
        for (const std::string& name : _o.commanders[side]) {
            List<Item*> found;
            _e->Ob().FindByName(name.c_str(), found);
            bool any = false;
            for (Item* item : found)
                if (item->Type() == kLeaderItem && item->Side() == side) {
                    leaders.Add(item);
                    any = true;
                }
            if (!any)
                return Fail("no leader named " + name);
        }
        _e->SetSemi(side, leaders);
        return true;
    }

    int Counters() const
    {
        int n = 0;
        for (int c = 0; c < _e->Width(); ++c)
            for (int r = 0; r < _e->Height(); ++r)
                n += _e->Stack(c, r).Length();
        return n;
    }

    bool IsLastPhaseOfTurn() const
    {
        const bool phases = _e->HasRule(kRuleManualDefensiveFire | kRuleOptionalMeleeResolution);
        return _e->SideToMove() != _e->GetPdata().FirstSide() &&
               _e->CurrentPhase() == (phases ? MeleePhase : MovementPhase);
    }

    // One phase of the side to move, from its first step until no action is left.
    bool PlayPhase()
    {
        ++_phases;
        _step->ClearTally();
        _steps = 0;
        _reports.clear();
        const int side = _e->SideToMove();
        const bool manual = _e->AIMode(side) == AI::kManual;
        MovementLedger ledger;
        ledger.Take(*_e);
        if (manual)
            _step->ActivateAI();
        else
            _step->ResumeAI();
        Check("phase start", &ledger);
        const int cap = StepCap();
        for (;;) {
            if (!_failure.empty())
                return false;
            ledger.Take(*_e);
            const AIStep::Tick tick = _step->AICallback();
            if (tick != AIStep::Tick::Stepped)
                break;
            Check("step", &ledger);
            if (++_steps >= cap)
                return Fail("the step cap of " + std::to_string(cap) + " was reached in " + PhaseText() +
                            "; last reports:\n" + LastReports());
            if (_o.roundTrips && _steps == _o.roundTripStep && _e->CurrentPhase() == MovementPhase) {
                if (!RoundTrip("inside the movement phase"))
                    return false;
                if (_e->Turn() == _o.playOnTurn && !_reread)
                    PlayOnReread();
            }
        }
        const AIStep::Tally& tally = _step->PhaseTally();
        AIStep::Tally& total = _total[side];
        total.moves += tally.moves;
        total.fires += tally.fires;
        total.melees += tally.melees;
        total.reactionFires += tally.reactionFires;
        if (_line) {
            std::ostringstream line;
            line << PhaseText() << ": moves " << tally.moves << ", fires " << tally.fires << ", melees "
                 << tally.melees << ", reaction fires " << tally.reactionFires;
            _line(line.str());
        }
        return _failure.empty();
    }

    std::string PhaseText() const
    {
        return "turn " + std::to_string(_e->Turn()) + ", " + SideName(_e->SideToMove()) + ", " +
               PhaseName(_e->CurrentPhase());
    }

    std::string LastReports() const
    {
        std::string text;
        for (const std::string& report : _reports)
            text += "  " + report + "\n";
        return text;
    }

    bool Fail(const std::string& why)
    {
        if (_failure.empty())
            _failure = why;
        return false;
    }

    void Check(const char* action, const MovementLedger* ledger = nullptr)
    {
        if (!_o.checks)
            return;
        auto violation = [&](const std::string& what) {
            Fail(PhaseText() + ", " + action + ": " + what + "\nlast reports:\n" + LastReports());
        };
        CheckBattleInvariants(*_e, violation);
        if (ledger)
            ledger->Check(*_e, violation);
    }

    // The battle written, read into a fresh engine and written again gives the
    // same bytes, with one exception that the reading rules make: a read
    // rebuilds the assessments of the side to move, which refresh each order's
    // copy of its leader, the leader's hex and the order's flags. Such order
    // lines may differ in those fields only (organisation, type and objective
    // stay), and a battle read once writes the very same bytes after another read.
    bool RoundTrip(const char* when)
    {
        const std::string text = Written();
        Control fresh;
        std::string again;
        if (!ReadBack(fresh, text, again, when))
            return false;
        if (again == text) {
            ++_roundTrips;
            return true;
        }
        const std::string difference = FirstDifference(text, again, &fresh.Ob());
        if (!difference.empty())
            return Fail(PhaseText() + ", " + when + ": the battle read back writes differently, from line " +
                        difference);
        Control second;
        std::string third;
        if (!ReadBack(second, again, third, when))
            return false;
        if (third != again)
            return Fail(PhaseText() + ", " + when + ": the battle read twice writes differently, from line " +
                        FirstDifference(again, third, nullptr));
        ++_roundTrips;
        return true;
    }

    bool ReadBack(Control& fresh, const std::string& text, std::string& written, const char* when)
    {
        std::istringstream source(text);
        CountingStreamBuffer counting(source.rdbuf());
        std::istream in(&counting);
        ClearReadError();
        if (!fresh.Read(in, false)) {
            const int line = static_cast<int>(counting.ReportLine());
            std::istringstream lines(text);
            std::string at;
            for (int i = 0; i < line && std::getline(lines, at); ++i) {
            }
            return Fail(PhaseText() + ", " + when + ": the written battle could not be read, at or before line " +
                        std::to_string(line) + ": " + at);
        }
        written = WrittenOf(fresh);
        return true;
    }

    // The first line where two texts differ, with both forms of it; "" when
    // none does. With an order of battle, order lines that keep their first four
    // words (organisation, type, objective hex) are taken as equal.
    static std::string FirstDifference(const std::string& a, const std::string& b, const OB* ob)
    {
        std::istringstream x(a), y(b);
        std::string p, q;
        for (int line = 1;; ++line) {
            const bool more = static_cast<bool>(std::getline(x, p));
            const bool more2 = static_cast<bool>(std::getline(y, q));
            if (!more && !more2)
                return "";
            if (more != more2 || (p != q && !(ob && RefreshedOrderLine(p, q, *ob))))
                return std::to_string(line) + ":\n  written: " + p + "\n  read back: " + q;
        }
    }

    static bool RefreshedOrderLine(const std::string& p, const std::string& q, const OB& ob)
    {
        std::istringstream x(p), y(q);
        std::string a[4], b[4];
        for (int i = 0; i < 4; ++i)
            if (!(x >> a[i]) || !(y >> b[i]) || a[i] != b[i])
                return false;
        const bool flag = _read_error;
        const Item* item = ob.FindItem(a[0].c_str());
        _read_error = flag;
        return item && item->IsOrganization();
    }

    // Play goes on with a fresh engine that read the battle as written now, as
    // after a saved battle is opened in mid-phase: the steps start again.
    void PlayOnReread()
    {
        const std::string text = Written();
        auto fresh = std::make_unique<Control>();
        fresh->SetProfiling(_e->Profiling());
        std::istringstream in(text);
        if (!fresh->Read(in, false)) {
            Fail(PhaseText() + ": the battle written in mid-phase could not be read");
            return;
        }
        ApplyPathLimits(*fresh);
        _step = std::make_unique<AIStep>(*fresh, this);
        _e = fresh.get();
        _reread = std::move(fresh);
        _step->ResumeAI();
        ++_rereads;
    }

    void Save(const std::string& path)
    {
        std::string why;
        if (!SaveFileSafely(path, [&](std::ostream& out) { return _e->Write(out); }, &why))
            Fail("cannot save " + path + ": " + why);
    }

    // ---- Hooks ----

    void ShowText(int side, const TextString& text) override
    {
        _reports.push_back(text.Text());
        if (_reports.size() > 6)
            _reports.erase(_reports.begin());
        if (_observer)
            _observer->ShowText(side, text);
    }
    void FireReport(const TextString& report, const TextString& detail, HexCoor firing, HexCoor target) override
    {
        _reports.push_back(report.Text());
        if (_reports.size() > 6)
            _reports.erase(_reports.begin());
        if (_observer)
            _observer->FireReport(report, detail, firing, target);
    }
    void Announced(int kind, HexCoor action, HexCoor target) override
    {
        if (_observer)
            _observer->Announced(kind, action, target);
    }
    void HexesChanged(const List<HexCoor>& hexes) override
    {
        if (_observer)
            _observer->HexesChanged(hexes);
    }
    void PhaseStarted(const TextString& report, const List<HexCoor>& hexes, const List<Units::Arrival>& arrivals,
                      const List<int32_t>& released) override
    {
        if (_observer)
            _observer->PhaseStarted(report, hexes, arrivals, released);
    }
    void ArrivalPlaced(int entry, HexCoor hex) override
    {
        if (_observer)
            _observer->ArrivalPlaced(entry, hex);
    }
    void MineReport(HexCoor hex) override
    {
        if (_observer)
            _observer->MineReport(hex);
    }
    void Changed() override
    {
        if (_observer)
            _observer->Changed();
    }
    bool ConfirmOrders(Order&, List<Order>&) override
    {
        return !_o.roundTrips || RoundTrip("while Commander Control waits");
    }

  public:
    int RoundTrips() const { return _roundTrips; }
    int Rereads() const { return _rereads; }

  private:
    Control* _e;
    SelfPlayOptions _o;
    AIStepHooks* _observer = nullptr;
    // The engine re-read in mid-phase, when play went on with it; it outlives
    // the step machine that refers to it.
    std::unique_ptr<Control> _reread;
    std::unique_ptr<AIStep> _step;
    std::function<void()> _afterPhase;
    std::function<void(const std::string&)> _line;
    std::string _failure;
    std::vector<std::string> _reports;
    AIStep::Tally _total[2];
    int _phases = 0;
    int _steps = 0;
    int _roundTrips = 0;
    int _rereads = 0;
};
