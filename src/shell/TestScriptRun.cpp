/*
 * Runs a read test script against the main window, one statement at a time. Begin runs the leading
 * statements that need no window, and Prepare hands an early listen address to the window. After
 * that, Attach starts a timer whose Tick runs the rest in order. ScriptPrompts stands in for
 * boxes, file dialogs and modal dialogs, using the answers that Box, File, Dialog and Leave
 * statements queued ahead. The window's message observer keeps received messages for later Wait
 * statements and counts them for held boxes. m_next, the wait clock and the first dialog failure
 * are shared between the tick, the prompts and the observer.
 */
#include "shell/TestScriptRun.h"

#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/SafeFile.h"
#include "model/Item.h"
#include "model/Phase.h"
#include "platform/Xc.h"
#include "platform/XCPeerDP.h"
#include "shell/CommDialog.h"
#include "shell/MainWindow.h"
#include "shell/MultiDialog.h"
#include "shell/PhaseDialog.h"
#include "shell/SharedCommand.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>

namespace
{
using Kind = ScriptStatement::Kind;

// The default sink for what the run says: each line is flushed at once, so a process reading
// stdout sees it while the run goes on.
void PrintLine(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Sets one control of a dialog from its text; the reason when it cannot.
std::string SetControl(QDialog& dialog, int id, const std::string& value)
{
    // Controls are found by object name, which is the decimal id: id 1012 looks for a child named
    // "1012".
    QWidget* control = dialog.findChild<QWidget*>(QString::number(id));
    if (control == nullptr)
        return "has no control " + std::to_string(id);
    const QString text = QString::fromStdString(value);
    // The text is parsed as a number once, up front, so for combo boxes and lists a value like "3"
    // is always an index; an entry whose text is a number can only be chosen by its index.
    bool number_ok = false;
    const int number = text.toInt(&number_ok);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
        return {};
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A numeric value is the index; any other text is looked up, and a miss gives -1, which
        // the range check below turns into an error.
        const int index = number_ok ? number : combo->findText(text);
        if (index < 0 || index >= combo->count())
            return "control " + std::to_string(id) + " has no entry \"" + value + "\"";
        combo->setCurrentIndex(index);
        return {};
    }
    // A list's row is chosen as a click would choose it: the dialog shows what it
    // shows for that row (the File Selection Dialog the file's head).
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        int row = number;
        if (!number_ok) {
            const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
            // The first row whose text matches exactly is chosen.
            row = found.isEmpty() ? -1 : list->row(found.front());
        }
        if (row < 0 || row >= list->count())
            return "control " + std::to_string(id) + " has no entry \"" + value + "\"";
        list->setCurrentRow(row);
        return {};
    }
    // Every control type below takes only numbers, so a text value fails here before its type is
    // looked at.
    if (!number_ok)
        return "control " + std::to_string(id) + " takes a number, not \"" + value + "\"";
    // A radio button is clicked as a player would, so that a dialog that follows
    // its clicks (the File Selection Dialog's modes) sees the choice.
    if (auto* radio = qobject_cast<QRadioButton*>(control); radio != nullptr && number != 0) {
        if (!radio->isChecked())
            radio->click();
        return {};
    }
    // Check boxes, and radio buttons given 0, are set directly: any nonzero value checks, 0
    // unchecks.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (!button->isCheckable())
            return "control " + std::to_string(id) + " cannot be checked";
        button->setChecked(number != 0);
        return {};
    }
    // The value goes to the spin box as it is; a QSpinBox keeps it within its own range.
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(number);
        return {};
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        slider->setValue(number);
        return {};
    }
    return "control " + std::to_string(id) + " takes no value";
}
} // namespace

// Each box takes the front answer queued for its exact caption, so two Box statements with one
// title answer two boxes in turn. A box with no queued answer goes to the base class.
int ScriptPrompts::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    const std::string title = caption.toStdString();
    int answer = 0;
    auto found = m_titled.find(title);
    if (found != m_titled.end() && !found->second.empty()) {
        const Answer queued = found->second.front();
        found->second.erase(found->second.begin());
        // An answer with a phase to wait for or a message letter is not given at once; the box is
        // shown and held.
        if (!queued.until.empty() || queued.after != 0)
            return HeldBox(text, caption, type, queued);
        answer = queued.answer;
    } else {
        answer = AnsweringPrompts::MessageBox(text, caption, type);
    }
    // Held boxes return above, so this line is said only for boxes answered at once.
    m_say("script: box " + title + ": " + text.simplified().toStdString() + " -> " + BoxAnswerName(answer));
    return answer;
}

// A real box on the screen, closed by the script once the battle stands at the
// phase asked for or the message waited for came (or by the game, as a player's
// Escape would).
int ScriptPrompts::HeldBox(const QString& text, const QString& caption, unsigned type, const Answer& answer)
{
    // Without a where function the phase reads as empty, so a box held until a phase can then
    // close only when its bound passes.
    const auto where = [this] { return m_where ? m_where() : std::string(); };
    const std::string title = caption.toStdString();
    m_say("script: box " + title + ": " + text.simplified().toStdString() + " left open at " + where());
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // The low four bits choose the buttons, in the manner of the MB_ types; any other type gets a
    // lone OK.
    switch (type & 0xF) {
    case MB_OKCANCEL:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MB_YESNO:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MB_YESNOCANCEL:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    default:
        break;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, buttons, QApplication::activeWindow());
    int result = 0;
    QElapsedTimer clock;
    clock.start();
    // A count taken as the box opens, so only a message of the awaited letter that comes after
    // that point closes it.
    const int taken_before = m_taken[answer.after];
    const auto there = [&] {
        // Either a new message of the letter has come, or the phase text equals the awaited one,
        // for example "3 1 2".
        return answer.after != 0 ? m_taken[answer.after] > taken_before : where() == answer.until;
    };
    const std::string awaited = answer.after != 0 ? "no message " + std::string(1, answer.after)
                                                  : "the phase " + answer.until + " did not";
    QTimer poll;
    // Checked every 20 ms inside the box's own event loop; the box is the context, so the check
    // stops with it.
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        const bool came = there();
        // The box stays open until the event comes or the bound passes; with a bound of 60000 ms,
        // the first check after 60 s closes it.
        if (!came && clock.elapsed() < answer.bound_ms)
            return;
        // On time-out the failure is only recorded, and the box still closes with the queued
        // answer, so the modal call returns and the run fails at its next tick.
        if (!came && m_fail)
            m_fail("the box \"" + title + "\" was still open when " + awaited + " came within " +
                       std::to_string(answer.bound_ms / 1000) + " s (at " + where() + ")",
                   answer.line);
        result = answer.answer;
        // result is set before the box ends, so the mapping below is skipped for a box the script
        // closed.
        box.done(QMessageBox::NoButton);
    });
    poll.start(20);
    const int closed = box.exec();
    // A result of 0 means the box was closed from outside, by a button or by Escape; Yes, No and
    // Cancel map to their ids, and any other result counts as IDOK.
    if (result == 0)
        result = closed == QMessageBox::Yes ? IDYES : closed == QMessageBox::No ? IDNO
                 : closed == QMessageBox::Cancel                              ? IDCANCEL
                                                                              : IDOK;
    m_say("script: box " + title + " closed " + BoxAnswerName(result) + " at " + where());
    return result;
}

// File answers are queued in order, whatever the dialog's title. An answer with no message letter
// gives its path without showing anything.
std::optional<QString> ScriptPrompts::FileName(const FileDialogRequest& request)
{
    if (m_files.empty())
        return AnsweringPrompts::FileName(request);
    const FileAnswer answer = m_files.front();
    m_files.erase(m_files.begin());
    const QString path = QString::fromStdString(answer.path);
    if (answer.after == 0)
        return path;
    const auto where = [this] { return m_where ? m_where() : std::string(); };
    // A dialog with no title is named by its mode in the run's output.
    const std::string title =
        request.title.isEmpty() ? (request.save ? "Save As" : "Open") : request.title.toStdString();
    m_say("script: file dialog " + title + " left open at " + where());
    QFileDialog dialog(request.parent, request.title, request.directory, request.filter);
    // Qt's own dialog rather than the platform's; it is the one the poll below closes with
    // reject().
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    const int taken_before = m_taken[answer.after];
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        const bool came = m_taken[answer.after] > taken_before;
        if (!came && clock.elapsed() < answer.bound_ms)
            return;
        if (!came && m_fail)
            m_fail("the file dialog \"" + title + "\" was still open when no message " +
                       std::string(1, answer.after) + " came within " +
                       std::to_string(answer.bound_ms / 1000) + " s",
                   answer.line);
        // The dialog is always rejected, and what it held is ignored: the queued path is returned
        // once it closes.
        dialog.reject();
    });
    poll.start(20);
    dialog.exec();
    m_say("script: file dialog " + title + " closed " + answer.path + " at " + where());
    return path;
}

// Templates not left open are answered by the base class. Left-open ones run for real through
// PromptService, skipping the answering layer.
int ScriptPrompts::RunModal(QDialog& dialog, const std::string& template_name)
{
    if (!LeavesOpen(template_name))
        return AnsweringPrompts::RunModal(dialog, template_name);
    // The phase box's own closing is turned off, so it stays until someone closes it.
    if (auto* box = dynamic_cast<PhaseDialog*>(&dialog))
        box->SetAutoClose(false);
    const auto where = [this] { return m_where ? " at " + m_where() : std::string(); };
    m_say("script: dialog " + template_name + " left open" + where());
    const int result = PromptService::RunModal(dialog, template_name);
    m_say("script: dialog " + template_name + " closed " + std::to_string(result) + where());
    return result;
}

// With no sink given, lines go to stdout; m_prompts is handed the sink chosen here.
TestScriptRun::TestScriptRun(TestScript script, std::function<void(const std::string&)> say)
    : m_script(std::move(script)), m_say(say ? std::move(say) : PrintLine), m_prompts(m_say)
{
    // Only the first failure a prompt reports is kept; Tick reports it before it runs anything
    // else.
    m_prompts.SetFailure([this](const std::string& why, int line) {
        if (!m_dialog_failure.empty())
            return;
        m_dialog_failure = why;
        m_dialog_failure_line = line;
    });
}

TestScriptRun::~TestScriptRun() = default;

// Stops both timers and removes the message observer, so nothing calls into this run through the
// window afterwards; with m_window null, SayPhase and the where function return nothing.
void TestScriptRun::Detach()
{
    if (m_tick != nullptr)
        m_tick->stop();
    if (m_phase_tick != nullptr)
        m_phase_tick->stop();
    if (m_window != nullptr)
        m_window->SetMessageObserver({});
    m_window = nullptr;
}

// Runs statements up to the first one that needs the window, remembering Listen addresses for
// Prepare. A bad address stops the loop without advancing, so that Listen runs again from Tick and
// fails there.
void TestScriptRun::Begin()
{
    while (m_next < m_script.statements.size()) {
        const ScriptStatement& s = m_script.statements[m_next];
        if (s.kind == Kind::Listen) {
            // Where a host started by the start-up listens; a bad address fails in
            // its turn, once the window is there.
            std::optional<PeerOptions> options = ListenOptions(s);
            if (!options)
                break;
            m_early_listen = std::move(options);
        } else if (NeedsWindow(s)) {
            break;
        } else {
            Execute(s);
        }
        ++m_next;
    }
}

// Has an effect only after Begin, which sets m_early_listen.
void TestScriptRun::Prepare(MainWindow& window)
{
    if (m_early_listen)
        window.SetPeerOptions(*m_early_listen);
}

// A null QHostAddress means the text did not parse as an address; the port is taken from the
// statement as it was read.
std::optional<PeerOptions> TestScriptRun::ListenOptions(const ScriptStatement& s)
{
    PeerOptions options;
    const QHostAddress address(QString::fromStdString(s.name));
    if (address.isNull())
        return std::nullopt;
    options.listen_address = address;
    options.port = static_cast<uint16_t>(s.numbers[0]);
    return options;
}

// A second Attach is ignored. Continuous mode is turned off here as well as in Leave, because the
// Leave may have run in Begin, before there was a window.
void TestScriptRun::Attach(MainWindow& window)
{
    if (m_window != nullptr)
        return;
    m_window = &window;
    // A test run plays in continuous mode, which shows no phase box at a phase's
    // start; a script that leaves the phase boxes open wants to see every one.
    if (m_prompts.LeavesOpen("BlankDialog"))
        window.SetContinuous(false);
    window.SetAsksInTestRun(m_asks_before_advancing);
    // Builds the "turn side phase" text, for example "3 1 2", in the same form that Box holds and
    // SayPhase use.
    m_prompts.SetWhere([this] {
        if (m_window == nullptr)
            return std::string();
        const GameEngine& e = m_window->Engine();
        return std::to_string(e.Turn()) + " " + std::to_string(e.SideToMove()) + " " +
               std::to_string(e.CurrentPhase());
    });
    // The first character of a message is its kind letter. Each message is kept for waits, counted
    // for held boxes, reported, and followed by the phase; an empty message is skipped.
    window.SetMessageObserver([this](uint32_t sender, std::string_view text, const MessageOutcome& outcome) {
        if (text.empty())
            return;
        Keep(text[0], sender, text);
        m_prompts.NoteTaken(text[0]);
        SayTaken(text[0], sender,
                 outcome.stale ? "stale " + outcome.reason
                 : outcome.ok  ? "ok"
                               : "dropped " + outcome.reason);
        SayPhase();
    });
    // Both timers are children of this run, so they are freed with it.
    m_tick = new QTimer(this);
    connect(m_tick, &QTimer::timeout, this, &TestScriptRun::Tick);
    m_tick->start(kTickMs);
    // A box that a statement opened runs inside the tick, whose timer does not
    // fire again until it returns: the phase is told by a timer of its own.
    m_phase_tick = new QTimer(this);
    connect(m_phase_tick, &QTimer::timeout, this, &TestScriptRun::SayPhase);
    m_phase_tick->start(kTickMs);
}

void TestScriptRun::SayPhase()
{
    if (m_window == nullptr || !m_window->HasBattle())
        return;
    const GameEngine& e = m_window->Engine();
    const std::string phase = std::to_string(e.Turn()) + " " + std::to_string(e.SideToMove()) + " " +
                              std::to_string(e.CurrentPhase());
    if (phase == m_said_phase)
        return;
    m_said_phase = phase;
    m_say("script: at " + phase + (m_window->IsLocalControl() ? " local" : " remote"));
}

// m_running guards against a second tick starting inside a statement. One tick runs as many
// statements as finish at once and stops at the first that waits or fails.
void TestScriptRun::Tick()
{
    SayPhase();
    // Never inside a running command, box or dialog: the statements run between actions.
    if (m_running || m_finished || XcNestedRun::Active())
        return;
    m_running = true;
    while (!m_finished) {
        // A failure set while the last statement's dialog ran is reported first, against the line
        // that queued that dialog.
        if (!m_dialog_failure.empty()) {
            Fail(m_dialog_failure, m_dialog_failure_line);
            break;
        }
        if (m_next >= m_script.statements.size()) {
            m_say("script: done");
            End(0);
            break;
        }
        const Step step = Execute(m_script.statements[m_next]);
        // A phase the statement began is told before the next can end it.
        SayPhase();
        if (step == Step::Wait)
            break;
        if (step == Step::Fail)
            break;
        // Cleared on every advance, so the next waiting statement starts a fresh clock in Expired.
        m_waiting = false;
        ++m_next;
    }
    m_running = false;
}

// A line of 0 means the current statement. The message goes to stderr, to the sink and to the log,
// and the run then ends with kScriptFailed.
TestScriptRun::Step TestScriptRun::Fail(const std::string& why, int line)
{
    if (line == 0 && m_next < m_script.statements.size())
        line = m_script.statements[m_next].line;
    const std::string text = m_script.file + ":" + std::to_string(line) + ": " + why;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    m_say("script: failed: " + text);
    logit(LOG_ERRORS, false, LOG_ERROR, 0, __FILE__, __LINE__, "TestScriptRun::Fail", "%s", text.c_str());
    m_failed = true;
    End(kScriptFailed);
    return Step::Fail;
}

// Marks the run finished and stops both timers. Without a window nothing else happens; otherwise a
// nonzero code becomes the exit code and the window exits as File Exit would.
void TestScriptRun::End(int code)
{
    m_finished = true;
    if (m_tick != nullptr)
        m_tick->stop();
    if (m_phase_tick != nullptr)
        m_phase_tick->stop();
    if (m_window == nullptr)
        return;
    if (code != 0)
        m_window->SetExitCode(code);
    m_window->OnFileExit();
}

// A wait's first look starts its clock; true once the script's time-out has passed.
bool TestScriptRun::Expired()
{
    // The first look starts the clock and never expires. With a time-out of 60, a later look
    // expires once more than 60000 ms have passed; with 0, the second look expires once any time
    // has passed.
    if (!m_waiting) {
        m_waiting = true;
        m_wait_clock.start();
        return false;
    }
    return m_wait_clock.elapsed() > static_cast<qint64>(m_timeout_s) * 1000;
}

// Next means the statement is done; Wait means it is looked at again on a later tick; Fail means
// the run has ended.
TestScriptRun::Step TestScriptRun::Execute(const ScriptStatement& s)
{
    switch (s.kind) {
    case Kind::Dialog:
        return Dialog(s);
    case Kind::Box:
        // A script that answers the question before advancing wants it asked.
        if (s.name == PhaseMenu::kAskTitle) {
            m_asks_before_advancing = true;
            if (m_window != nullptr)
                m_window->SetAsksInTestRun(true);
        }
        // The bound is the time-out as it stands when this statement runs, in ms, so a later
        // timeout statement does not change it. Numbers {IDOK, 3, 1, 2} with the flag give the
        // phase "3 1 2".
        if (s.flag || s.after != 0) {
            std::string phase;
            if (s.flag)
                phase = std::to_string(s.numbers[1]) + " " + std::to_string(s.numbers[2]) + " " +
                        std::to_string(s.numbers[3]);
            m_prompts.HoldBox(s.name, s.numbers[0], phase, s.after, m_timeout_s * 1000, s.line);
        } else {
            m_prompts.AnswerBox(s.name, s.numbers[0]);
        }
        return Step::Next;
    case Kind::Leave:
        m_prompts.LeaveOpen(s.name);
        if (m_window != nullptr && s.name == "BlankDialog")
            m_window->SetContinuous(false);
        return Step::Next;
    case Kind::File:
        // The message letter counts only when the flag is set; otherwise the path is answered at
        // once.
        m_prompts.AnswerFile(s.name, s.flag ? static_cast<char>(s.numbers[0]) : 0, m_timeout_s * 1000,
                             s.line);
        return Step::Next;
    case Kind::Timeout:
        // Applies to waits and holds queued from here on.
        m_timeout_s = s.numbers[0];
        return Step::Next;
    case Kind::Command: {
        m_say("script: command " + std::to_string(s.numbers[0]));
        // Status lines are compared before and after, so only a changed, non-empty status is said.
        const QString before = m_window->StatusLine();
        if (!m_window->OnCommand(s.numbers[0]))
            return Fail("command " + std::to_string(s.numbers[0]) + " is not a command of the window");
        const QString after = m_window->StatusLine();
        if (after != before && !after.isEmpty())
            m_say("script: status " + after.toStdString());
        return Step::Next;
    }
    case Kind::Phase:
        return Phase(s);
    case Kind::Move:
        return Move(s, true);
    case Kind::Drop:
        return Move(s, false);
    case Kind::Assign:
        return Assign(s);
    case Kind::Switch:
        return Switch(s);
    case Kind::Players:
        return SayPlayers();
    case Kind::Drift:
        // The phase ends here and nowhere else: this machine parts ways with the others.
        m_say("script: drift");
        m_window->AdvanceNext(false);
        return Step::Next;
    case Kind::Chat:
        return Chat(s);
    case Kind::Wait:
        return Wait(s);
    case Kind::WaitFile:
        return WaitFile(s);
    case Kind::Listen:
        return Listen(s);
    case Kind::PortFile: {
        const XCPeerDP* session = m_window->Session();
        if (session == nullptr)
            return Fail("no network session is open");
        const uint16_t port = session->Port();
        m_say("script: port " + std::to_string(port));
        // The writer reports success through the stream's state after the port is written.
        return SaveText(s.name, [port](std::ostream& out) { return bool(out << port << '\n'); });
    }
    case Kind::Minute:
        m_window->Shared().Timer().SetMinuteMs(s.numbers[0]);
        return Step::Next;
    case Kind::Write: {
        const GameEngine& engine = m_window->Engine();
        m_say("script: write " + s.name);
        // Writes the engine's state to the file; the result is the write's own result and the
        // stream still being good.
        return SaveText(s.name, [&engine](std::ostream& out) { return engine.Write(out) && out.good(); });
    }
    }
    return Step::Next;
}

// SaveFileSafely gives its reason in why; the run fails naming the path.
TestScriptRun::Step TestScriptRun::SaveText(const std::string& path, const std::function<bool(std::ostream&)>& write)
{
    std::string why;
    if (!SaveFileSafely(path, write, &why))
        return Fail("cannot write " + path + ": " + why);
    return Step::Next;
}

// The answer is queued for the next dialog of the template; what goes wrong in it
// is reported at the script's next step.
TestScriptRun::Step TestScriptRun::Dialog(const ScriptStatement& s)
{
    // The statement is copied into the callback, which runs only later, when a dialog of the
    // template opens.
    m_prompts.ScriptDialog(s.name, [this, s](QDialog& dialog) {
        m_say("script: dialog " + s.name + " " + s.button);
        m_dialog_failure_line = s.line;
        // Values are set in order, and the first control that fails rejects the dialog and records
        // why.
        for (const auto& [id, value] : s.values) {
            const std::string why = SetControl(dialog, id, value);
            if (!why.empty()) {
                m_dialog_failure = "dialog " + s.name + " " + why;
                return int(QDialog::Rejected);
            }
        }
        // A result no button gives: it stays when the dialog refuses to close.
        constexpr int kStillOpen = -1;
        dialog.setResult(kStillOpen);
        if (s.button == "OK") {
            dialog.accept();
        } else if (s.button == "Cancel") {
            dialog.reject();
        } else {
            auto* button = dialog.findChild<QAbstractButton*>(QString::fromStdString(s.button));
            if (button == nullptr) {
                m_dialog_failure = "dialog " + s.name + " has no button " + s.button;
                return int(QDialog::Rejected);
            }
            button->click();
        }
        if (dialog.result() == kStillOpen) {
            m_dialog_failure = "dialog " + s.name + " did not close on " + s.button;
            return int(QDialog::Rejected);
        }
        // The result of accept, reject or the clicked button goes back to whatever ran the dialog.
        return dialog.result();
    });
    return Step::Next;
}

// The exact phase passes at once. A later turn fails at once, but a later side or phase within the
// same turn waits until the time-out: waiting for "3 1 2", turn 4 fails while turn 3 side 1 phase
// 3 waits.
TestScriptRun::Step TestScriptRun::Phase(const ScriptStatement& s)
{
    const GameEngine& e = m_window->Engine();
    if (e.Turn() == s.numbers[0] && e.SideToMove() == s.numbers[1] && e.CurrentPhase() == s.numbers[2]) {
        m_say("script: phase " + std::to_string(s.numbers[0]) + " " + std::to_string(s.numbers[1]) + " " +
              std::to_string(s.numbers[2]));
        return Step::Next;
    }
    if (e.Turn() > s.numbers[0])
        return Fail("the battle is past turn " + std::to_string(s.numbers[0]) + " (turn " + std::to_string(e.Turn()) +
                    ")");
    if (Expired())
        return Fail("the phase did not come within " + std::to_string(m_timeout_s) + " s (turn " +
                    std::to_string(e.Turn()) + ", side " + std::to_string(e.SideToMove()) + ", phase " +
                    std::to_string(e.CurrentPhase()) + ")");
    return Step::Wait;
}

// Every unit in the hex is selected, rows 0 to count-1, and dropped on the target. A move must
// make the source stack shorter; a drop may be refused, and its status is then said.
TestScriptRun::Step TestScriptRun::Move(const ScriptStatement& s, bool must_move)
{
    GameEngine& e = m_window->Engine();
    const HexCoor from(s.numbers[0], s.numbers[1]);
    const HexCoor to(s.numbers[2], s.numbers[3]);
    if (!e.OnMap(from.column, from.row) || !e.OnMap(to.column, to.row))
        return Fail("the hex is not on the map");
    const int count = e.Stack(from.column, from.row).Length();
    if (count == 0)
        return Fail("no units stand in " + std::to_string(from.column) + " " + std::to_string(from.row));
    std::vector<int> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows[static_cast<size_t>(i)] = i;
    m_say(std::string("script: ") + (must_move ? "move " : "drop ") + std::to_string(from.column) + " " +
          std::to_string(from.row) + " " + std::to_string(to.column) + " " + std::to_string(to.row));
    m_window->SetHexRange(from.column, from.row, rows.data(), count);
    const QString before = m_window->StatusLine();
    m_window->Drop(to);
    const QString after = m_window->StatusLine();
    if (!must_move && after != before && !after.isEmpty())
        m_say("script: status " + after.toStdString());
    if (must_move && e.Stack(from.column, from.row).Length() == count)
        return Fail("the move was not carried out: " + m_window->StatusLine().toStdString());
    return Step::Next;
}

// The organisation is looked up by its path in the order of battle, and the read-error state is
// cleared after the lookup whatever it found.
TestScriptRun::Step TestScriptRun::Assign(const ScriptStatement& s)
{
    if (m_window->Session() == nullptr)
        return Fail("no network session is open");
    const Item* organisation = m_window->Engine().Ob().FindItem(s.button.c_str());
    ClearReadError();
    if (organisation == nullptr || !organisation->IsOrganization())
        return Fail("\"" + s.button + "\" names no organisation");
    const int side = organisation->Side();
    const MultiPlayer* player = nullptr;
    // The first player with the name on the organisation's own side is taken.
    for (const MultiPlayer& one : m_window->Players().Side(side))
        if (player == nullptr && one.name == s.name)
            player = &one;
    if (player == nullptr)
        return Fail("no player \"" + s.name + "\" on side " + std::to_string(side));
    const uint32_t id = player->id;
    m_say("script: assign " + s.name + " " + s.button);
    return PressInMultiDialog(MultiDialog::kAssign, id, organisation, "the assignment",
                              [this, id, organisation] {
                                  const MultiPlayer* assigned = m_window->Players().Player(id);
                                  if (assigned != nullptr)
                                      for (const Item* held : assigned->organisations)
                                          if (held == organisation)
                                              return true;
                                  return false;
                              });
}

// Both sides are searched and the first player with the name is taken; the switch is done once
// that player stands on the other side.
TestScriptRun::Step TestScriptRun::Switch(const ScriptStatement& s)
{
    if (m_window->Session() == nullptr)
        return Fail("no network session is open");
    for (int side = 0; side < 2; ++side)
        for (const MultiPlayer& one : m_window->Players().Side(side)) {
            if (one.name != s.name)
                continue;
            const uint32_t id = one.id;
            m_say("script: switch " + s.name);
            return PressInMultiDialog(MultiDialog::kSwitch, id, nullptr, "the switch", [this, id, side] {
                return m_window->Players().Find(id).side == OtherSide(side);
            });
        }
    return Fail("no player \"" + s.name + "\"");
}

// The player (and the organisation) are selected in the Multi-Player dialog as the
// lists stand once it is open, and the button is pressed as a player would. The run
// fails when it is not done, with the refusal the press showed in the status line,
// or, when it showed none, with what the dialog held: a refusal is never made up
// from a line that something else (a player joining) had left there.
TestScriptRun::Step TestScriptRun::PressInMultiDialog(int button, uint32_t id, const Item* organisation,
                                                      const std::string& what,
                                                      const std::function<bool()>& done)
{
    // Opens the Multi-Player dialog through the window's command, so its lists show the session as
    // it stands now.
    m_window->OnCommand(ModemMenu::ID_MODEM_MULTI);
    MultiDialog& dialog = m_window->Shared().Dialog();
    QPushButton* press = dialog.Button(button);
    if (!press->isEnabled())
        return Fail(what + " cannot be made: the dialog's " + press->text().toStdString() +
                    " is not enabled on this machine");
    const PlayerLists::Place place = m_window->Players().Find(id);
    if (!place.Found())
        return Fail(what + " cannot be made: the player has left the game");
    dialog.SelectRow(place.side, place.position);
    if (organisation != nullptr)
        dialog.SelectOrg(organisation->Side(), organisation);
    if (dialog.SelectedPlayer() != id || (organisation != nullptr && dialog.SelectedOrg() != organisation))
        return Fail(what + " cannot be made: the dialog does not select the player and organisation named");
    const QString before = m_window->StatusLine();
    // The status is cleared before the press, so any text after it comes from the press; the old
    // line is put back when the press left none.
    m_window->SetStatusLine("");
    press->click();
    const QString refusal = m_window->StatusLine();
    if (refusal.isEmpty())
        m_window->SetStatusLine(before);
    // Success is checked first, so a press that worked and also left a status line still passes.
    if (done())
        return Step::Next;
    if (!refusal.isEmpty())
        return Fail(what + " was refused: " + refusal.toStdString());
    return Fail(what + " was not made, and the dialog said nothing");
}

// Lists the player names by side, then the current status line.
TestScriptRun::Step TestScriptRun::SayPlayers()
{
    std::string line = "script: players";
    for (int side = 0; side < 2; ++side) {
        line += side == 0 ? " Union:" : "; Rebel:";
        for (const MultiPlayer& one : m_window->Players().Side(side))
            line += " " + one.name;
    }
    m_say(line);
    m_say("script: statusline " + m_window->StatusLine().toStdString());
    return Step::Next;
}

TestScriptRun::Step TestScriptRun::Chat(const ScriptStatement& s)
{
    if (m_window->Session() == nullptr)
        return Fail("no network session is open");
    CommDialog& chat = m_window->Shared().Chat();
    // The private box and the text are set as a player would set them before the send.
    chat.PrivateBox()->setChecked(s.flag);
    chat.Input()->setText(QString::fromStdString(s.name));
    m_say(std::string("script: chat ") + (s.flag ? "private " : "") + s.name);
    chat.OnSend();
    return Step::Next;
}

// numbers[0] holds the awaited kind letter; an empty wait text matches any message, since every
// text contains "".
bool TestScriptRun::Matches(const ScriptStatement& wait, char kind, std::string_view text)
{
    return wait.kind == ScriptStatement::Kind::Wait && kind == wait.numbers[0] &&
           text.find(wait.name) != std::string_view::npos;
}

// A message is kept only when some wait still ahead matches it and fewer kept messages match that
// wait than there are waits left. With two waits left, the first two matching messages are kept
// and a third is dropped.
void TestScriptRun::Keep(char kind, uint32_t sender, std::string_view text)
{
    const auto& statements = m_script.statements;
    size_t waits = 0;
    for (size_t i = m_next; i < statements.size(); ++i)
        waits += statements[i].kind == ScriptStatement::Kind::Wait;
    for (size_t i = m_next; i < statements.size(); ++i) {
        if (!Matches(statements[i], kind, text))
            continue;
        size_t kept = 0;
        for (const Received& message : m_received)
            kept += Matches(statements[i], message.kind, message.text);
        if (kept < waits) {
            m_received.push_back({kind, sender, std::string(text)});
            return;
        }
    }
}

// Repeated reports are throttled by kind, sender and the first word of the outcome, as in "C 7
// ok"; when a line is allowed, it notes how many like it were left out.
void TestScriptRun::SayTaken(char kind, uint32_t sender, const std::string& outcome)
{
    const std::string key =
        std::string(1, kind) + " " + std::to_string(sender) + " " + outcome.substr(0, outcome.find(' '));
    uint64_t left_out = 0;
    if (m_taken_lines.Allow(key, left_out))
        m_say("script: took " + std::string(1, kind) + " " + std::to_string(sender) + " " + outcome +
              Throttle::LeftOutNote(left_out));
}

// The earliest kept message that matches is used up, including one that came before the wait
// began; otherwise the statement waits until the time-out.
TestScriptRun::Step TestScriptRun::Wait(const ScriptStatement& s)
{
    for (auto message = m_received.begin(); message != m_received.end(); ++message)
        if (Matches(s, message->kind, message->text)) {
            m_say("script: waited for " + std::string(1, message->kind) + " from " +
                  std::to_string(message->sender));
            m_received.erase(message);
            return Step::Next;
        }
    if (Expired())
        return Fail("no message " + std::string(1, static_cast<char>(s.numbers[0])) +
                    (s.name.empty() ? "" : " with \"" + s.name + "\"") + " came within " +
                    std::to_string(m_timeout_s) + " s");
    return Step::Wait;
}

// Whoever runs the test says "go on" by making the file, once it has looked at
// what the run has done so far.
TestScriptRun::Step TestScriptRun::WaitFile(const ScriptStatement& s)
{
    std::error_code error;
    // An error while checking counts as the file not being there, and the statement goes on
    // waiting.
    if (std::filesystem::exists(s.name, error)) {
        m_say("script: found " + s.name);
        return Step::Next;
    }
    if (Expired())
        return Fail("no file " + s.name + " came within " + std::to_string(m_timeout_s) + " s");
    return Step::Wait;
}

// The same address parse as in Begin, but here a bad address fails the run.
TestScriptRun::Step TestScriptRun::Listen(const ScriptStatement& s)
{
    const std::optional<PeerOptions> options = ListenOptions(s);
    if (!options)
        return Fail("\"" + s.name + "\" is not an address");
    m_window->SetPeerOptions(*options);
    return Step::Next;
}
