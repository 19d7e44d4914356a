#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

// Every message box and file dialog of the program goes through one prompt service.
// The window layer installs the one that shows real windows; tests and unattended
// play install one that answers at once without showing anything.

// What a file dialog is asked to show.
struct FileDialogRequest {
    bool save = false;      // a Save dialog, else an Open dialog
    QString directory;      // the folder it starts in
    QString file_name;      // the initial name, a full path or a pattern such as "/game/*.btl"
    QString filter;         // Qt's form: "Battle Files (*.btl);;All Files (*)"
    QString default_suffix; // without the dot
    QString title;          // empty: "Open" or "Save As"
    QWidget* parent = nullptr;
    // A save dialog's check of the name chosen, before the dialog asks whether to
    // replace a file of that name: true when the name is refused (the refusal has
    // been told) and the dialog stays open for another. None takes every name. A
    // service that shows no dialog leaves the check to the asker.
    std::function<bool(const QString&)> refuses;
};

// A dialog that a test script can drive without showing it: the answering service
// runs its opening steps before the script and its closing steps after it, as a
// showing and the window's going away would.
class ScriptedDialog
{
  public:
    virtual ~ScriptedDialog() = default;
    virtual void OpenForScript() = 0;
    virtual void CloseForScript(int result) = 0;
};

class PromptService
{
  public:
    virtual ~PromptService() = default;
    // Shows a box; the type and the answer follow the message-box values of Logging.h.
    virtual int MessageBox(const QString& text, const QString& caption, unsigned type) = 0;
    // Shows a file dialog; the chosen path, or nothing when it was cancelled.
    virtual std::optional<QString> FileName(const FileDialogRequest& request) = 0;
    // An answering service holds a file dialog's answer ahead: an unattended run
    // then asks it instead of choosing a name of its own.
    virtual bool HasFileAnswer() const { return false; }
    // Runs a dialog of ours modally (its template name says which) and gives its
    // result; the base runs it on the screen.
    virtual int RunModal(QDialog& dialog, const std::string& template_name);
};

// Installs `service` (not owned; null removes it) and routes the foundation's box
// hook to it. Returns the service it replaced.
PromptService* SetPromptService(PromptService* service);
PromptService* CurrentPromptService();

// Shows a file dialog through the installed service; nothing when none is installed.
std::optional<QString> AskFileName(const FileDialogRequest& request);
// Whether the installed service holds a file dialog's answer ahead.
bool FileAnswerQueued();
// Runs a modal dialog through the installed service, or on the screen when none is.
int RunModalDialog(QDialog& dialog, const std::string& template_name);
// Runs a modal dialog that asks for nothing and closes itself after a while (a
// report box in continuous play) as RunModalDialog does, but at once even while a
// see-through dialog is up: the battle that plays on under that dialog does not
// stop at a box that nobody has to answer.
int RunSelfClosingDialog(QDialog& dialog, const std::string& template_name);
// Runs a modal dialog under which the battle plays on (the jump dialog) as
// RunModalDialog does: the computer's steps and a replay go on while it is up, and
// every box, file dialog or modal dialog asked for meanwhile (but a self-closing
// one) waits, the events handled, until it has closed, and then they come in the
// order they were asked. Such a dialog asks for none itself.
int RunSeeThroughDialog(QDialog& dialog, const std::string& template_name);
// Whether a see-through dialog is up: run, and not yet closed or hidden.
bool SeeThroughDialogOpen();
// Closes every modal box and dialog that is up, as a player's Escape would: a box
// takes its Cancel, else its No, else its only button; a file dialog and every
// other dialog are cancelled. The code that opened each goes on with that answer
// once its loop has ended. For a player who is not there to answer them.
void CloseModalDialogs();

// Keeps every dialog's caption whole in its title bar: while one lives, each dialog
// of the program with a window frame (message boxes, file dialogs and dialogs shown
// modally or not) is made at least as wide as its caption needs when it is shown and
// when its caption changes. The program's run holds one.
class CaptionFit : public QObject
{
  public:
    CaptionFit();
    ~CaptionFit() override;
    CaptionFit(const CaptionFit&) = delete;
    CaptionFit& operator=(const CaptionFit&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The width a window needs for the window manager to show its caption whole:
    // the caption in the title bar's bold face, and room for the window's icon and
    // its buttons.
    static int Width(const QString& caption);
};

// The service that shows real windows: message boxes and file dialogs centred on
// their parent.
class WidgetPrompts : public PromptService
{
  public:
    int MessageBox(const QString& text, const QString& caption, unsigned type) override;
    std::optional<QString> FileName(const FileDialogRequest& request) override;
};

// Answers without showing anything and records what it was asked. Boxes take the
// answers queued with ExpectBox in turn; a box nobody expected is answered with its
// first button and counted as unexpected. File dialogs take the queued names
// (an empty optional cancels) and are cancelled when none is queued. Modal dialogs
// run the scripts queued for their template name in turn; without one a dialog is
// not shown and ends as if accepted at once (1). A ScriptedDialog is opened before
// its script (or that answer) and closed after it.
class AnsweringPrompts : public PromptService
{
  public:
    using DialogScript = std::function<int(QDialog&)>;

    struct Box {
        std::string text;
        std::string caption;
        unsigned type;
    };

    int MessageBox(const QString& text, const QString& caption, unsigned type) override;
    std::optional<QString> FileName(const FileDialogRequest& request) override;
    bool HasFileAnswer() const override { return !m_names.empty(); }
    int RunModal(QDialog& dialog, const std::string& template_name) override;

    // The next dialog of that template runs `script`, which gives its result.
    void ScriptDialog(const std::string& template_name, DialogScript script)
    {
        m_scripts[template_name].push_back(std::move(script));
    }
    // Strict: a modal dialog that has no script queued and whose template is not
    // among `allowed` is not shown, ends at once as cancelled (0) and is counted
    // as unexpected. Clear ends the strict mode.
    void ExpectOnlyScriptedModals(std::vector<std::string> allowed = {})
    {
        m_strict = true;
        m_allowed = std::move(allowed);
    }
    // The template names of the modal dialogs that came without a script in the
    // strict mode.
    const std::vector<std::string>& UnexpectedModals() const { return m_unexpected_modal; }
    // The template names of the modal dialogs run, in order.
    const std::vector<std::string>& ModalDialogs() const { return m_modal; }
    void ForgetModalDialogs() { m_modal.clear(); }
    void ExpectBox(int answer) { m_answers.push_back(answer); }
    void QueueFileName(std::optional<QString> name) { m_names.push_back(std::move(name)); }

    const std::vector<Box>& Boxes() const { return m_boxes; }
    const std::vector<FileDialogRequest>& Dialogs() const { return m_dialogs; }
    // Boxes that came without an answer queued for them.
    const std::vector<Box>& Unexpected() const { return m_unexpected; }
    // Answers queued but never asked for.
    size_t UnusedAnswers() const { return m_answers.size(); }
    // Forgets everything recorded and queued.
    void Clear();

  private:
    std::vector<Box> m_boxes;
    std::vector<Box> m_unexpected;
    std::vector<FileDialogRequest> m_dialogs;
    std::deque<int> m_answers;
    std::deque<std::optional<QString>> m_names;
    std::vector<std::string> m_modal;
    std::vector<std::string> m_unexpected_modal;
    std::vector<std::string> m_allowed;
    bool m_strict = false;
    std::map<std::string, std::deque<DialogScript>> m_scripts;
};
