// Recording a battle and replaying a recording or an opponent's turn log, record
// by record on the replay timer.
#include "shell/ModemMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "platform/Prompt.h"
#include "platform/Xc.h"
#include "shell/Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <fstream>

// Any message log already open is closed before the chosen file is opened anew rather than
// appended to, so records go only to that file; false means Cancel, or that it could not be
// opened, in which case the error box has already been shown.
bool ModemMenu::OpenLogFile()
{
    AutoScrollPause pause("ModemMenu::OpenLogFile");
    SetFolder(_saves_folder.Text());
    FileDialogRequest request;
    request.save = true;
    request.directory = QString::fromStdString(ResolveGamePath(_saves_folder.Text()));
    request.file_name = QString::fromStdString(ResolveGamePath("Saves\\battle.btr"));
    request.filter = "Replay Files (*.btr)";
    request.default_suffix = "btr";
    request.parent = this;
    const std::optional<QString> name = AskFileName(request);
    if (!name)
        return false;
    update();
    CloseMessageLog();
    if (!OpenMessageLog(name->toStdString(), false)) {
        MessageBoxX("Error opening replay file", "Replay Error", MB_OK);
        return false;
    }
    return true;
}

// Record Battle toggles: a campaign is refused, a running recording is stopped, and any other
// special mode must be turned off first.
void ModemMenu::OnModemRecord()
{
    if (IsCampaign()) {
        ErrorMessage(kCampaignRefusal);
        return;
    }
    if (m_state.mode == kModeRecord) {
        StopMode();
        return;
    }
    if (m_state.mode != kModeOff) {
        MessageBoxX("Must toggle special modes off before starting Record", "Modem State Error", MB_OK);
        return;
    }
    if (!OpenLogFile())
        return;
    m_state.mode = kModeRecord;
    // The recording's local side is 1 when side 0 is hidden by fog of war, otherwise 0.
    m_state.local_side = Engine().IsFOW(0) ? 1 : 0;
    m_state.same_side_as_host = false;
    // SendAll runs at once only when the engine's title is not empty.
    if (Engine().Title().Length() != 0)
        SendAll();
}

// Each replay shows its reports again from the start, and any replay still open is closed before
// the new stream is tried.
void ModemMenu::ModemReplay(const char* path)
{
    m_show_replay_reports = true;
    m_report_delay_cleared = false;
    m_replay.Close();
    auto in = std::make_unique<std::ifstream>(path ? path : "", std::ios::binary);
    if (!path || !IsRegularFile(path) || !*in) {
        // A hot-seat turn waiting for this replay shows its battle with the error.
        CoverBattle(false);
        MessageBoxX("Error opening replay file", "Replay Error", MB_OK);
        return;
    }
    // Report may later set this delay to 0 when Cancel is pressed; EndReplay and StopReplayByKey
    // restore it only in that case.
    SetReportDelay(static_cast<int>(Delay(-1)));
    View().ShowObjectives(false);
    m_replay.Start(std::move(in), path);
    // A zero delay runs the first record on the next turn of the event loop rather than inside
    // this call.
    m_replay_timer->start(0);
}

void ModemMenu::ArmReplayTimer(uint32_t ms)
{
    if (IsNetworkPlay() || !m_replay.IsOpen())
        return;
    // The wait cursor is pushed only for a real pause; ReplayTimeout pops every pushed cursor
    // before the next step.
    if (ms != 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_replay_timer->start(static_cast<int>(ms));
}

void ModemMenu::ReplayTimeout()
{
    // Override cursors stack, so every level is popped, however many pauses pushed one.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    const ReplayStepper::Step step = m_replay.Next();
    if (step.ended) {
        EndReplay();
        return;
    }
    if (step.error) {
        // The stream is closed: the next tick ends the replay.
        m_replay_timer->start(0);
        return;
    }
    ArmReplayTimer(step.delay_ms);
}

void ModemMenu::EndReplay()
{
    MessageBoxX("End of Battle Replay", "Replay Message", MB_OK);
    update();
    if (m_report_delay_cleared)
        RestoreReportDelay();
    m_report_delay_cleared = false;
    m_replay.Close();
    if (IsEmailGame())
        StartTurnAfterReplay();
    AfterReplay();
}

// A replay whose battle never showed leaves the cover up; a turn that cannot
// start shows what is there with its error.
void ModemMenu::StartTurnAfterReplay()
{
    View().ShowObjectives(true);
    EmailBattleStart(true, false);
    CoverBattle(false);
}

// Outside the e-mail modes the replay stays open with its timer stopped, so Restart Replay can
// resume it from the next record through ArmReplayTimer(0).
void ModemMenu::StopReplayByKey()
{
    if (!m_replay.IsOpen())
        return;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_replay_timer->stop();
    if (m_report_delay_cleared)
        RestoreReportDelay();
    m_report_delay_cleared = false;
    if (IsEmailGame()) {
        m_replay.Close();
        StartTurnAfterReplay();
        AfterReplay();
    }
}

void ModemMenu::keyPressEvent(QKeyEvent* event)
{
    // The base handler sees the key first; held Escape repeats are ignored, so one press stops the
    // replay only once.
    OptionsMenu::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() && m_replay.IsOpen())
        StopReplayByKey();
}

// Restart works only with every special mode off and a replay still open, and resumes it without
// delay.
void ModemMenu::OnModemRestart()
{
    if (m_state.mode != kModeOff) {
        ErrorMessage("Restart cannot be used when special mode is on");
        return;
    }
    if (!m_replay.IsOpen()) {
        ErrorMessage("No replay file is currently open");
        return;
    }
    ArmReplayTimer(0);
}

MessageOutcome ModemMenu::ProcessMessage(MessageSource source, std::string_view text)
{
    // A bad network message is dropped (the reader logged it); a replay's records
    // come through the replay's own steps.
    const MessageOutcome outcome = m_reader.ProcessMessage(source, text);
    // Spotting is remembered after every message, whether it was taken or dropped.
    m_sender.RememberSpotting();
    return outcome;
}
