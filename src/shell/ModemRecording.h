#pragma once

#include "multiplayer/EmailPlay.h"
#include "multiplayer/ReplayStepper.h"

#include <cstdint>
#include <memory>
#include <string>

class MessageReader;
class ModemMenu;
class QTimer;
struct ModeState;

// Recording a battle and replaying a recording or an opponent's turn log, record
// by record on the replay timer. It holds the message log the special modes write
// (the recording, the turn log), the replay of one and whether its reports are
// shown. It works the window through the Modes menu's own operations.
class ModemRecording
{
  public:
    ModemRecording(ModemMenu& window, ModeState& state, MessageReader& reader);
    ~ModemRecording();
    ModemRecording(const ModemRecording&) = delete;
    ModemRecording& operator=(const ModemRecording&) = delete;

    // The turn log or recording that the sender writes and play by e-mail keeps.
    MessageLogFile& LogFile() { return m_log_file; }
    // Opens the turn log or recording (a new file unless `append`); false when it
    // could not be opened.
    bool OpenMessageLog(const std::string& path, bool append) { return m_log_file.Open(path, append); }
    // Closes it; false when the log was in a failed state.
    bool CloseMessageLog() { return m_log_file.Close(); }
    // Asks for the recording file and opens it as the message log.
    bool AskLogFile();
    // Record Battle from the Modes menu: on, or off when it is on.
    void OnModemRecord();

    // Starts the replay of a recording or a turn log.
    void Start(const char* path);
    bool IsOpen() const { return m_replay.IsOpen(); }
    void Close() { m_replay.Close(); }
    // Continues a replay after a message: nothing in network play or without a
    // replay; otherwise timer 5 is set to ms.
    void ArmReplayTimer(uint32_t ms);
    // The replay timer has run out: the next step, unless a box of a command is up.
    void TimerFired();
    // One replay step (timer 5).
    void ReplayTimeout();
    // Escape during a replay: pauses it, or in the e-mail modes starts the turn.
    void StopReplayByKey();
    // Restart Replay from the Modes menu.
    void OnModemRestart();
    bool ShowReplayReports() const { return m_show_replay_reports; }
    // A report of the replay in its box; Cancel there shows no further one and
    // takes away the report delay until the replay ends.
    void Report(const std::string& text);

  private:
    void EndReplay();
    // The own turn after the opponent's replay, in play by e-mail and hot-seat.
    void StartTurnAfterReplay();

    ModemMenu& m_window;
    ModeState& m_state;
    MessageLogFile m_log_file;
    ReplayStepper m_replay;
    std::unique_ptr<QTimer> m_replay_timer;
    bool m_show_replay_reports = true;
    bool m_report_delay_cleared = false;
};
