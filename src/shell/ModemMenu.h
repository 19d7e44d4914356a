#pragma once

#include "foundation/List.h"
#include "model/Direction.h"
#include "shell/OptionsMenu.h"

#include <cstdint>
#include <iosfwd>

// The layer of the special modes: who holds the battle, which side plays at this
// machine and whether the local player may act now. The network, e-mail and replay
// operations are declared here with neutral bodies until those modes are built:
// the mode starts leave the mode at 0 and the special-mode readers and writers
// refuse.
class ModemMenu : public OptionsMenu
{
  public:
    ModemMenu(bool campaign, int campaign_number) : OptionsMenu(campaign, campaign_number) {}

    // The special mode: 0 off, 1 network host, 2 network caller, 3 play by e-mail,
    // 4 record battle, 5 two-player hot-seat.
    int Mode() const { return m_mode; }
    bool IsNetworkPlay() const { return m_mode == 1 || m_mode == 2; }
    // The modes in which this machine holds the battle.
    bool IsHostSide() const { return m_mode == 1 || m_mode == 3 || m_mode == 4 || m_mode == 5; }
    // Battles are read and written as plain battle files.
    bool IsNormalMode() const { return m_mode == 0 || m_mode == 4; }
    // Battles are read and written in the play-by-e-mail form.
    bool IsEmailGame() const { return m_mode == 3 || m_mode == 5; }
    bool IsReplaying() const { return false; }
    bool IsLocalControl() override;

    int LocalSide() const { return m_local_side; }
    void SetLocalSide(int side) { m_local_side = side; }
    bool WaitingForKey() const { return m_waiting_for_key; }
    void SetWaitingForKey(bool waiting) { m_waiting_for_key = waiting; }
    bool BattleCompleted() const { return m_battle_completed; }
    void SetBattleCompleted(bool completed) { m_battle_completed = completed; }
    bool EncipheredHeader() const { return m_enciphered_header; }
    void SetEncipheredHeader(bool enciphered) { m_enciphered_header = enciphered; }
    // The changed flag, which a network caller never sets.
    void SetChanged(bool changed)
    {
        if (m_mode != 2)
            XCWindow::SetChanged(changed);
    }

    // Starting and leaving the special modes.
    virtual void OnModemServer() {}
    virtual void OnModemClient() {}
    virtual void ModemEmailStart() {}
    virtual void OnModemHotSeat() {}
    virtual void StartModeSix() {}
    // Whether the current mode may be left; leaves it.
    virtual bool ModemOff() { return m_mode == 0 ? CanClose() : true; }
    // A new key from the caller has arrived.
    virtual void SignalKey() {}

    // What a new or read battle passes to the other players.
    virtual void ModemNew() {}
    virtual void SendAll() {}
    virtual void ModemRelease(const List<int32_t>&) {}
    virtual void ModemHexes(const List<HexCoor>&) {}
    virtual void ModemReplay(const char*) {}

    // Whether the local player commands a unit at the hex; every hex until the
    // multi-player assignments exist.
    virtual bool CommandsHex(HexCoor) { return true; }
    // The Commanded Units highlight (mode 15) on.
    virtual void DisplayCommanded();
    // The readers and writers of the special modes' battle files.
    virtual bool EmailRead(std::istream& in);
    virtual bool EmailWrite(std::ostream& out);
    virtual bool ModemRead(std::istream& in);
    virtual bool ModemWrite(std::ostream& out);

  protected:
    int m_mode = 0;
    int m_local_side = 0;
    bool m_waiting_for_key = false;
    bool m_battle_completed = false;
    bool m_enciphered_header = false;
};
