// Recording a battle and replaying a recording or an opponent's turn log, record
// by record on the replay timer.
#include "shell/ModemRecording.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "platform/Prompt.h"
#include "platform/Xc.h"
#include "shell/Application.h"
#include "shell/ModemMenu.h"
#include "shell/ReportDialog.h"

#include <QApplication>
#include <QTimer>

#include <fstream>

ModemRecording::ModemRecording(ModemMenu& window, ModeState& state, MessageReader& reader)
    : m_window(window), m_state(state), m_replay(state, reader), m_replay_timer(std::make_unique<QTimer>())
{
    m_replay_timer->setSingleShot(true);
    QObject::connect(m_replay_timer.get(), &QTimer::timeout, &window,
                     [w = &window] { w->OnTimer(ModemMenu::kReplayTimer); });
}

ModemRecording::~ModemRecording() = default;

bool ModemRecording::AskLogFile()
{
    AutoScrollPause pause("ModemMenu::OpenLogFile");
    m_window.SetFolder(_saves_folder.Text());
    FileDialogRequest request;
    request.save = true;
    request.directory = QString::fromStdString(ResolveGamePath(_saves_folder.Text()));
    request.file_name = QString::fromStdString(ResolveGamePath("Saves\\battle.btr"));
    request.filter = "Replay Files (*.btr)";
    request.default_suffix = "btr";
    request.parent = &m_window;
    const std::optional<QString> name = AskFileName(request);
    if (!name)
        return false;
    m_window.update();
    CloseMessageLog();
    if (!OpenMessageLog(name->toStdString(), false)) {
        MessageBoxX("Error opening replay file", "Replay Error", MB_OK);
        return false;
    }
    return true;
}

void ModemRecording::OnModemRecord()
{
    if (m_window.IsCampaign()) {
        m_window.ErrorMessage(ModemMenu::kCampaignRefusal);
        return;
    }
    if (m_state.mode == kModeRecord) {
        m_window.StopMode();
        return;
    }
    if (m_state.mode != kModeOff) {
        MessageBoxX("Must toggle special modes off before starting Record", "Modem State Error", MB_OK);
        return;
    }
    if (!m_window.OpenLogFile())
        return;
    m_state.mode = kModeRecord;
    m_state.local_side = m_window.Engine().IsFOW(0) ? 1 : 0;
    m_state.same_side_as_host = false;
    if (m_window.Engine().Title().Length() != 0)
        m_window.SendAll();
}

void ModemRecording::Start(const char* path)
{
    m_show_replay_reports = true;
    m_report_delay_cleared = false;
    m_replay.Close();
    auto in = std::make_unique<std::ifstream>(path ? path : "", std::ios::binary);
    if (!path || !IsRegularFile(path) || !*in) {
        // A hot-seat turn waiting for this replay shows its battle with the error.
        m_window.CoverBattle(false);
        MessageBoxX("Error opening replay file", "Replay Error", MB_OK);
        return;
    }
    m_window.SetReportDelay(static_cast<int>(Delay(-1)));
    m_window.View().ShowObjectives(false);
    m_replay.Start(std::move(in), path);
    m_replay_timer->start(0);
}

void ModemRecording::ArmReplayTimer(uint32_t ms)
{
    if (m_window.IsNetworkPlay() || !m_replay.IsOpen())
        return;
    if (ms != 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_replay_timer->start(static_cast<int>(ms));
}

void ModemRecording::TimerFired()
{
    m_replay_timer->stop();
    // A box or dialog of a command is up (the Action Speed box of a replay
    // speed key): the replay waits until it is closed, as the computer's
    // steps do, so that no report or phase box comes over it. Under the jump
    // dialog it goes on; its boxes wait for that to close.
    if (XcNestedRun::HoldsPlay()) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        m_replay_timer->start(XcNestedRun::kRecheckMs);
        return;
    }
    ReplayTimeout();
}

void ModemRecording::ReplayTimeout()
{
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

void ModemRecording::EndReplay()
{
    MessageBoxX("End of Battle Replay", "Replay Message", MB_OK);
    m_window.update();
    if (m_report_delay_cleared)
        m_window.RestoreReportDelay();
    m_report_delay_cleared = false;
    m_replay.Close();
    if (m_window.IsEmailGame())
        StartTurnAfterReplay();
    m_window.AfterReplay();
}

// A replay whose battle never showed leaves the cover up; a turn that cannot
// start shows what is there with its error.
void ModemRecording::StartTurnAfterReplay()
{
    m_window.View().ShowObjectives(true);
    m_window.EmailBattleStart(true, false);
    m_window.CoverBattle(false);
}

void ModemRecording::StopReplayByKey()
{
    if (!m_replay.IsOpen())
        return;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_replay_timer->stop();
    if (m_report_delay_cleared)
        m_window.RestoreReportDelay();
    m_report_delay_cleared = false;
    if (m_window.IsEmailGame()) {
        m_replay.Close();
        StartTurnAfterReplay();
        m_window.AfterReplay();
    }
}

void ModemRecording::OnModemRestart()
{
    if (m_state.mode != kModeOff) {
        m_window.ErrorMessage("Restart cannot be used when special mode is on");
        return;
    }
    if (!m_replay.IsOpen()) {
        m_window.ErrorMessage("No replay file is currently open");
        return;
    }
    ArmReplayTimer(0);
}

void ModemRecording::Report(const std::string& text)
{
    if (!m_show_replay_reports)
        return;
    ReportDialog box("ReportOKCancelDialog", &m_window, true);
    box.SetReport(text.c_str(), "Report");
    if (RunModalDialog(box, "ReportOKCancelDialog") != QDialog::Accepted) {
        m_show_replay_reports = false;
        m_report_delay_cleared = true;
        m_window.SetReportDelay(0);
    }
}
