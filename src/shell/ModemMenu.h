#pragma once

#include "foundation/List.h"
#include "model/Direction.h"
#include "multiplayer/ModeState.h"
#include "multiplayer/ModemHooks.h"
#include "shell/OptionsMenu.h"

#include <cstdint>
#include <iosfwd>

class QTimer;

// The layer of the special modes: who holds the battle, which side plays at this
// machine and whether the local player may act now. The state and its questions
// live in ModeState, which the message readers share; every battle-changing
// action of the layers above is handed to one of the broadcast hooks.
class ModemMenu : public OptionsMenu
{
  public:
    ModemMenu(bool campaign, int campaign_number);
    ~ModemMenu() override;

    // The window's timers of this layer: the replay's next record and the turn timer.
    static constexpr int kReplayTimer = 5;
    static constexpr int kTurnTimer = 6;

    const ModeState& State() const { return m_state; }

    // The special mode: 0 off, 1 network host, 2 network caller, 3 play by e-mail,
    // 4 record battle, 5 two-player hot-seat.
    int Mode() const { return m_state.mode; }
    bool IsNetworkPlay() const { return ::IsNetworkPlay(m_state); }
    // The modes in which this machine holds the battle.
    bool IsHostSide() const { return ::IsHostSide(m_state); }
    // Battles are read and written as plain battle files.
    bool IsNormalMode() const { return ::IsNormalMode(m_state); }
    // Battles are read and written in the play-by-e-mail form.
    bool IsEmailGame() const { return ::IsEmailGame(m_state); }
    bool IsReplaying() const { return ::IsReplaying(m_state); }
    bool IsLocalControl() override;
    bool IsCommander();
    bool IsVisibleToWatcher(HexCoor hex);
    bool ShouldScrollTo(HexCoor hex);
    bool IsEmailAutoFire();
    // Whether the local player commands the units (of the hex); every unit while
    // no network session exists.
    virtual bool CommandsUnits() { return ::CommandsUnits(m_state); }
    virtual bool CommandsHex(HexCoor hex) { return ::CommandsHex(m_state, hex); }

    // Setters of the state, for the mode starts and for tests that put the window
    // under remote control (hot-seat with the other side to move, a replay).
    void SetMode(int mode) { m_state.mode = mode; }
    int LocalSide() const { return m_state.local_side; }
    void SetLocalSide(int side) { m_state.local_side = side; }
    bool BattleCompleted() const { return m_state.turn_completed; }
    void SetBattleCompleted(bool completed) { m_state.turn_completed = completed; }
    void SetReplaying(bool replaying) { m_state.replaying = replaying; }
    bool ScrollToEnemy() const { return m_state.scroll_to_enemy; }
    void SetScrollToEnemy(bool on) { m_state.scroll_to_enemy = on; }
    bool WaitingForKey() const { return m_waiting_for_key; }
    void SetWaitingForKey(bool waiting) { m_waiting_for_key = waiting; }
    bool EncipheredHeader() const { return m_enciphered_header; }
    void SetEncipheredHeader(bool enciphered) { m_enciphered_header = enciphered; }

    // The changed flag, which a network caller never sets.
    void SetChanged(bool changed)
    {
        if (m_state.mode != kModeCaller)
            XCWindow::SetChanged(changed);
    }
    // The control-state icon, and the turn timer restarted.
    void ModemStatus();

    // The broadcast hooks. Silent while no special mode is on; tests install a
    // recorder (null puts the window's own back).
    ModemHooks& Hooks() { return *m_hooks; }
    void SetHooks(ModemHooks* hooks) { m_hooks = hooks ? hooks : &m_null_hooks; }
    void ModemFire(int position, HexCoor firing, Direction target_place, HexCoor target)
    {
        m_hooks->ModemFire(position, firing, target_place, target);
    }
    void ModemMove(HexCoor from, HexCoor to) { m_hooks->ModemMove(from, to); }
    void ModemMelee(HexCoor hex) { m_hooks->ModemMelee(hex); }
    void ModemMine(HexCoor hex) { m_hooks->ModemMine(hex); }
    void ModemHex(HexCoor hex) { m_hooks->ModemHex(hex); }
    void ModemHexes(const List<HexCoor>& hexes) { m_hooks->ModemHexes(hexes); }
    void ModemHexRedraw(HexCoor hex) { m_hooks->ModemHexRedraw(hex); }
    void ModemUnitCommand(HexCoor hex) { m_hooks->ModemUnitCommand(hex); }
    void ModemHexReport(const char* text, HexCoor hex) { m_hooks->ModemHexReport(text, hex); }
    void ModemObjective(HexCoor hex) { m_hooks->ModemObjective(hex); }
    void ModemArrive(const List<Units::Arrival>& arrivals) { m_hooks->ModemArrive(arrivals); }
    void ModemCapture() { m_hooks->ModemCapture(); }
    void ModemCommandReport(const char* text) { m_hooks->ModemCommandReport(text); }
    void ModemWeather() { m_hooks->ModemWeather(); }
    void ModemReinforce(int32_t entry, HexCoor hex) { m_hooks->ModemReinforce(entry, hex); }
    void ModemRelease(const List<int32_t>& indexes) { m_hooks->ModemRelease(indexes); }
    void ModemReady() { m_hooks->ModemReady(); }
    void ModemPhase() { m_hooks->ModemPhase(); }
    void SendAll() { m_hooks->SendAll(); }

    // Starting and leaving the special modes.
    virtual void OnModemServer() {}
    virtual void OnModemClient() {}
    virtual void ModemEmailStart() {}
    virtual void OnModemHotSeat() {}
    virtual void StartModeSix() {}
    // Whether the current mode may be left; leaves it.
    virtual bool ModemOff() { return m_state.mode == kModeOff ? CanClose() : true; }
    // A new key from the caller has arrived.
    virtual void SignalKey() {}

    // A new scenario starts.
    virtual void ModemNew() {}
    virtual void ModemReplay(const char*) {}

    // The Commanded Units highlight (mode 15) on.
    virtual void DisplayCommanded();
    // The readers and writers of the special modes' battle files.
    virtual bool EmailRead(std::istream& in);
    virtual bool EmailWrite(std::ostream& out);
    virtual bool ModemRead(std::istream& in);
    virtual bool ModemWrite(std::ostream& out);

    void OnTimer(int id) override;

  protected:
    ModeState m_state;
    bool m_waiting_for_key = false;
    bool m_enciphered_header = false;

  private:
    ModemHooks m_null_hooks;
    ModemHooks* m_hooks = &m_null_hooks;
    QTimer* m_turn_timer = nullptr;
};
