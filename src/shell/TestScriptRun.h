#pragma once

// Runs a test-run script in the window of a "T" run: its answers go to the
// answering prompt service, the other statements run one after another from the
// window's event loop, each wait bounded by the script's time-out. A statement
// that fails, or a wait that times out, ends the run with exit code 2 and an error
// naming the script's file and line on standard error.

#include "foundation/Throttle.h"
#include "platform/Prompt.h"
#include "platform/XCPeerDP.h"
#include "shell/TestScript.h"

#include <QElapsedTimer>
#include <QObject>

#include <algorithm>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Item;
class MainWindow;
class QTimer;

// The answering service of a script: boxes are answered by title where the
// script queued an answer for that title, else as the answering service does
// (the first button). Every box is told.
class ScriptPrompts : public AnsweringPrompts
{
  public:
    explicit ScriptPrompts(std::function<void(const std::string&)> say) : m_say(std::move(say)) {}
    int MessageBox(const QString& text, const QString& caption, unsigned type) override;
    int RunModal(QDialog& dialog, const std::string& template_name) override;
    void AnswerBox(const std::string& title, int answer) { m_titled[title].push_back({answer, {}, 0, 0, 0}); }
    // The next box of that title is shown and left open, as by a player who is
    // away, until the battle stands at `phase` ("<turn> <side> <phase>"), or with a
    // kind letter `after` until a message of that kind from another player has
    // been taken while it is open; then it takes the answer. Not so within
    // `bound_ms`: it takes the answer and the failure is told, naming the script's line.
    void HoldBox(const std::string& title, int answer, const std::string& phase, char after, int bound_ms,
                 int line)
    {
        m_titled[title].push_back({answer, phase, after, bound_ms, line});
    }
    // The next file dialog takes the path. With a kind letter it is shown and left
    // open, as by a player who is choosing, until a message of that kind from
    // another player has been taken while it is open; not within `bound_ms`: it
    // takes the path and the failure is told.
    void AnswerFile(const std::string& path, char after = 0, int bound_ms = 0, int line = 0)
    {
        m_files.push_back({path, after, bound_ms, line});
    }
    // A message of the kind was taken (told by the run).
    void NoteTaken(char kind) { ++m_taken[kind]; }
    std::optional<QString> FileName(const FileDialogRequest& request) override;
    bool HasFileAnswer() const override { return !m_files.empty() || AnsweringPrompts::HasFileAnswer(); }
    void SetFailure(std::function<void(const std::string&, int)> fail) { m_fail = std::move(fail); }
    // Every later dialog of the template is shown and left open, as by a player who
    // has walked away (a phase box does not close by itself either); it closes only
    // as the game closes it. Its opening and closing are told with `where`.
    void LeaveOpen(const std::string& template_name) { m_left.push_back(template_name); }
    void SetWhere(std::function<std::string()> where) { m_where = std::move(where); }
    bool LeavesOpen(const std::string& template_name) const
    {
        return std::find(m_left.begin(), m_left.end(), template_name) != m_left.end();
    }

  private:
    struct Answer {
        int answer;
        std::string until; // "" answers at once, unless held until a message
        char after;        // 0, or the kind of the message the box waits for
        int bound_ms;
        int line;
    };
    int HeldBox(const QString& text, const QString& caption, unsigned type, const Answer& answer);
    struct FileAnswer {
        std::string path;
        char after;
        int bound_ms;
        int line;
    };
    std::vector<FileAnswer> m_files;
    std::map<char, int> m_taken;

    std::function<void(const std::string&)> m_say;
    std::function<void(const std::string&, int)> m_fail;
    std::map<std::string, std::vector<Answer>> m_titled;
    std::vector<std::string> m_left;
    std::function<std::string()> m_where;
};

class TestScriptRun : public QObject
{
  public:
    // The exit code of a run whose script failed.
    static constexpr int kScriptFailed = 2;
    // How often the statements are looked at.
    static constexpr int kTickMs = 20;

    // `say` takes the run's progress lines (standard output by default).
    explicit TestScriptRun(TestScript script, std::function<void(const std::string&)> say = {});
    ~TestScriptRun() override;

    // The service the run answers with; install it before the window exists.
    ScriptPrompts& Prompts() { return m_prompts; }
    // Queues the answers that come before the first statement that needs the
    // window (the dialogs of the start-up).
    void Begin();
    // The window exists and has not painted yet: a "listen" at the top of the
    // script holds for a host that the start-up begins.
    void Prepare(MainWindow& window);
    // The window has drawn its battle: the rest runs from its event loop. Later
    // calls do nothing.
    void Attach(MainWindow& window);
    // The window goes away: nothing more runs. Call it before the window is destroyed.
    void Detach();
    bool Failed() const { return m_failed; }
    bool Finished() const { return m_finished; }

  private:
    enum class Step { Next, Wait, Fail };
    struct Received {
        char kind;
        uint32_t sender;
        std::string text;
    };
    // A taken message is kept only while a wait still to come could take it, and
    // for each such wait no more of them than there are waits to come: a flood of
    // messages does not grow the list.
    void Keep(char kind, uint32_t sender, std::string_view text);
    static bool Matches(const ScriptStatement& wait, char kind, std::string_view text);
    // Tells a taken message: a few lines for each kind, sender and outcome, then
    // one a second with how many were left out.
    void SayTaken(char kind, uint32_t sender, const std::string& outcome);

    void Tick();
    Step Execute(const ScriptStatement& s);
    // The run ends; the error names the script's file and the line (the current
    // statement's when 0).
    Step Fail(const std::string& why, int line = 0);
    bool Expired();
    void End(int code);

    Step Dialog(const ScriptStatement& s);
    Step Phase(const ScriptStatement& s);
    // Move: the units must have left the first hex; Drop: whatever the drop did.
    Step Move(const ScriptStatement& s, bool must_move);
    Step Assign(const ScriptStatement& s);
    Step Switch(const ScriptStatement& s);
    Step PressInMultiDialog(int button, uint32_t id, const Item* organisation, const std::string& what,
                            const std::function<bool()>& done);
    // Tells the player lists, Union's first, and the status line.
    Step SayPlayers();
    Step Chat(const ScriptStatement& s);
    Step Wait(const ScriptStatement& s);
    Step WaitFile(const ScriptStatement& s);
    Step Listen(const ScriptStatement& s);
    // Tells the battle's turn, side to move and phase when they changed.
    void SayPhase();
    static std::optional<PeerOptions> ListenOptions(const ScriptStatement& s);
    Step SaveText(const std::string& path, const std::function<bool(std::ostream&)>& write);

    TestScript m_script;
    std::function<void(const std::string&)> m_say;
    ScriptPrompts m_prompts;
    MainWindow* m_window = nullptr;
    std::optional<PeerOptions> m_early_listen;
    QTimer* m_tick = nullptr;
    QTimer* m_phase_tick = nullptr;
    size_t m_next = 0;
    int m_timeout_s = kDefaultScriptTimeout;
    bool m_waiting = false;
    QElapsedTimer m_wait_clock;
    bool m_running = false;
    bool m_failed = false;
    bool m_finished = false;
    // A failure found inside a dialog's answer, reported at the next step.
    std::string m_dialog_failure;
    int m_dialog_failure_line = 0;
    std::vector<Received> m_received;
    std::string m_said_phase;
    bool m_asks_before_advancing = false;
    Throttle m_taken_lines{20, std::chrono::seconds(1), 1000, 200};
};
