// The computer plays the demo battle for both sides while a recorder turns every
// step into the broadcast hooks, as the window's layers call them: the battle at
// the start, the hexes each step changed, melees, mines and reaction fire, the
// fallen leaders with ammunition and losses after each result, and at each phase
// end the phase message with the new phase's weather, hexes, arrivals, releases
// and report. Used by the multiplayer tests and the replay benchmark.
#pragma once

#include "../../tools/selfplay/SelfPlay.h"

#include "multiplayer/MessageSender.h"

#include <functional>
#include <optional>
#include <sstream>

class BattleRecorder : public AIStepHooks
{
  public:
    explicit BattleRecorder(ModemHooks& hooks) : m_hooks(hooks) {}

    // Called after the records of each new phase's start.
    void SetPhaseObserver(std::function<void()> observer) { m_on_phase = std::move(observer); }

    void HexesChanged(const List<HexCoor>& hexes) override
    {
        if (!hexes.IsEmpty())
            m_hooks.ModemHexes(hexes);
    }
    void MineReport(HexCoor hex) override { m_hooks.ModemMine(hex); }
    void ArrivalPlaced(int entry, HexCoor hex) override { m_hooks.ModemReinforce(entry, hex); }
    void Announced(int kind, HexCoor action, HexCoor) override
    {
        m_melee.reset();
        m_carrying_out = false;
        if (kind == AIStep::kMelee && !action.IsNone())
            m_melee = action;
    }
    void Changed() override
    {
        if (m_melee)
            m_carrying_out = true;
    }
    void ShowText(int, const TextString&) override
    {
        if (m_melee && m_carrying_out) {
            m_hooks.ModemMelee(*m_melee);
            m_melee.reset();
            m_carrying_out = false;
        }
        m_hooks.ModemCapture();
    }
    void FireReport(const TextString&, const TextString&, HexCoor firing, HexCoor target) override
    {
        m_hooks.ModemHexRedraw(firing);
        m_hooks.ModemHexRedraw(target);
        m_hooks.ModemCapture();
    }
    void PhaseStarted(const TextString& report, const List<HexCoor>& hexes, const List<Units::Arrival>& arrivals,
                      const List<int32_t>& released) override
    {
        m_hooks.ModemWeather();
        m_hooks.ModemHexes(hexes);
        m_hooks.ModemArrive(arrivals);
        m_hooks.ModemRelease(released);
        m_hooks.ModemCapture();
        if (report.Length() != 0)
            m_hooks.ModemCommandReport(report.Text());
        if (m_on_phase)
            m_on_phase();
    }
    // The phase ends.
    void PhaseEnds() { m_hooks.ModemPhase(); }

  private:
    ModemHooks& m_hooks;
    std::function<void()> m_on_phase;
    std::optional<HexCoor> m_melee;
    bool m_carrying_out = false;
};

// The log of a recording kept in memory.
struct MemoryLog : MessageTransport {
    std::ostringstream log;
    std::ostream* MessageLog() override { return &log; }
};

// Plays and records the demo with the seed; the log holds the recording.
class RecordedSelfPlay
{
  public:
    explicit RecordedSelfPlay(uint32_t seed)
    {
        m_state.mode = kModeRecord;
        m_options.seed = seed;
        m_options.checks = false;
    }

    void SetPhaseObserver(std::function<void()> observer) { m_recorder.SetPhaseObserver(std::move(observer)); }

    // Plays the scenario to its end; false with the failure when it could not.
    bool Play(const std::string& scenario, std::string& failure)
    {
        SelfPlay play(m_engine, m_options);
        std::istringstream in(scenario);
        if (!play.Start(in)) {
            failure = play.Failure();
            return false;
        }
        m_sender.SendAll();
        play.SetObserver(&m_recorder);
        play.SetAfterPhase([this] { m_recorder.PhaseEnds(); });
        if (!play.Play()) {
            failure = play.Failure();
            return false;
        }
        m_phases = play.Phases();
        return true;
    }

    Control& Engine() { return m_engine; }
    std::string Log() const { return m_log.log.str(); }
    // Takes the records written since the last call.
    std::string TakeLog()
    {
        std::string text = m_log.log.str();
        m_log.log.str("");
        return text;
    }
    int Phases() const { return m_phases; }

  private:
    Control m_engine;
    SelfPlayOptions m_options;
    ModeState m_state;
    MemoryLog m_log;
    MessageSender m_sender{m_state, m_engine, m_log};
    BattleRecorder m_recorder{m_sender};
    int m_phases = 0;
};
