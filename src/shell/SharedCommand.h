#pragma once

#include "multiplayer/CommandRights.h"
#include "multiplayer/TurnTimer.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CommDialog;
class ModemMenu;
class MultiDialog;
class QTimer;
struct MultiPlayer;

// The shared command of network play at this machine: the Multi-Player dialog and
// its Assign, Deassign, Promote and Switch, the chat window and the host's turn
// timer. The Modes layer owns it and hands it its commands and the session's
// refreshes.
class SharedCommand : public QObject
{
    Q_OBJECT

  public:
    explicit SharedCommand(ModemMenu& window);
    ~SharedCommand() override;

    // Commands 1011 "Communication Dialog...", 1012 "Set Multi-Player Timer" and
    // 1013 "Multi-Player Dialog...".
    void OnModemComm();
    void OnModemTimer();
    void OnModemMulti();

    // The dialog's buttons and its organisation selection.
    void OnOrgSelected();
    void OnAssign();
    void OnDeassign();
    void OnPromote();
    void OnSwitch();

    // The chat window's send callback: message c to every player, or to the
    // players of the own side only.
    void SendChat();
    // A received line, as shown.
    void ShowChat(const std::string& line);
    // One of this player's chat lines (the whole message c) did not reach the
    // players named in `missed`, or (none named) reached nobody.
    void ChatUndelivered(const std::string& message, const std::vector<std::string>& missed = {});

    // The turn timer: the countdown of the phase standing (from ModemStatus: it goes
    // on where it stood through a copy of the same phase), one expiry of timer 6,
    // the countdown stopped to begin afresh, the last minute another machine told
    // (z), and the session's end.
    void StartCountdown();
    void TurnTimerTick();
    void StopCountdown();
    void LastMinuteTold();
    void SessionClosed();
    TurnTimer& Timer() { return m_timer; }

    // The Commanded Units highlight from the local side's players.
    void DisplayCommanded();
    // Message t changed a player's organisations; message u moved a player.
    void AssignmentsChanged(uint32_t id, int side);
    void PlayerSwitched(uint32_t id, const std::string& name, bool local);

    MultiDialog& Dialog() { return *m_dialog; }
    CommDialog& Chat() { return *m_chat; }

  private:
    bool HighlightsCommanded() const;
    void EndPhaseWhenIdle();

    ModemMenu& m_w;
    std::unique_ptr<CommDialog> m_chat;
    // The number of this player's last chat line: counted on from a random start, so
    // that the lines of one program, also in another session, are told apart.
    uint32_t m_chat_number;
    std::unique_ptr<MultiDialog> m_dialog;
    TurnTimer m_timer;
    QTimer* m_idle_retry = nullptr;
};
