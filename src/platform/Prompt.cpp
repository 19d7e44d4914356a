#include "platform/Prompt.h"

#include "foundation/Logging.h"
#include "platform/Xc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace
{
std::atomic<PromptService*> g_service{nullptr};

// The see-through dialog that is up: closed once it has finished or been hidden,
// whichever comes first (its loop may end later, when a box asked for under it
// has been answered); the boxes waiting for that go on then.
class SeeThroughWatch : public QObject
{
  public:
    explicit SeeThroughWatch(QDialog& dialog) : m_dialog(dialog)
    {
        dialog.installEventFilter(this);
        connect(&dialog, &QDialog::finished, this, [this] { Close(); });
    }
    ~SeeThroughWatch() override
    {
        m_dialog.removeEventFilter(this);
        Close();
    }
    SeeThroughWatch(const SeeThroughWatch&) = delete;
    SeeThroughWatch& operator=(const SeeThroughWatch&) = delete;

    bool IsOpen() const { return m_open; }
    // Handles events until the dialog has closed.
    void WaitForClose()
    {
        if (!m_open)
            return;
        QEventLoop loop;
        m_waiting.push_back(&loop);
        loop.exec();
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            Close();
        return false;
    }

  private:
    void Close()
    {
        m_open = false;
        for (QEventLoop* loop : std::exchange(m_waiting, {}))
            loop->quit();
    }

    QDialog& m_dialog;
    bool m_open = true;
    std::vector<QEventLoop*> m_waiting;
};

// User-interface thread only.
SeeThroughWatch* g_see_through = nullptr;

// A box or dialog asked for while a see-through dialog was up, not yet shown.
struct AskedUnder {
    const std::function<void()>* ask;
    bool asked = false;
};
// In the order asked. User-interface thread only.
std::deque<AskedUnder*> g_asked_under;

// Asks (shows a box or runs a dialog through `ask`) at once, or, while a
// see-through dialog is up, once it has closed; the battle's own play holds
// meanwhile, as under any box. Those asked meanwhile each wait in a loop of
// their own, one inside the other, and the last one asked is the first to wake:
// the one that wakes shows every one asked before it, in turn, and then its own,
// so that they come in the order they were asked. Each one shown so gives its
// answer to its asker when that one wakes.
void AskInTurn(const std::function<void()>& ask)
{
    if (g_see_through == nullptr || !g_see_through->IsOpen()) {
        ask();
        return;
    }
    AskedUnder mine{&ask};
    g_asked_under.push_back(&mine);
    {
        XcNestedRun nested(XcNestedRun::kAnswer);
        g_see_through->WaitForClose();
    }
    while (!mine.asked && !g_asked_under.empty()) {
        AskedUnder* first = g_asked_under.front();
        g_asked_under.pop_front();
        first->asked = true;
        (*first->ask)();
    }
}

bool OnGuiThread()
{
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The foundation's box hook. A box asked for on another thread (the sound worker's
// errors) is shown later on the window thread, and the caller goes on with OK at once.
int RoutedBox(const char* text, const char* caption, unsigned type)
{
    QString box_text = QString::fromUtf8(text ? text : "");
    QString box_caption = QString::fromUtf8(caption ? caption : "");
    if (!OnGuiThread()) {
        if (QCoreApplication::instance() != nullptr)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [box_text, box_caption, type] {
                    if (PromptService* service = g_service.load())
                        service->MessageBox(box_text, box_caption, type);
                },
                Qt::QueuedConnection);
        return IDOK;
    }
    int answer = IDOK;
    AskInTurn([&] {
        PromptService* service = g_service.load();
        XcNestedRun nested(XcNestedRun::kAnswer);
        answer = service ? service->MessageBox(box_text, box_caption, type) : FirstButton(type);
    });
    return answer;
}

QMessageBox::Icon BoxIcon(unsigned type)
{
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons BoxButtons(unsigned type)
{
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
        return QMessageBox::Yes | QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

// Once a dialog is shown at its final size, puts its centre on its parent window's centre.
class CentreOnShow : public QObject
{
  public:
    explicit CentreOnShow(QWidget* parent) : m_parent(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget != nullptr && m_parent != nullptr) {
            QRect placed = widget->frameGeometry();
            placed.moveCenter(m_parent->window()->frameGeometry().center());
            widget->move(placed.topLeft());
        }
        return false;
    }

  private:
    QWidget* m_parent;
};

// Qt's dialog with the asker's check of a name to save under, made before Qt's
// own question whether to replace the file of that name: a name refused anyway
// is not first offered for replacing.
class CheckedFileDialog : public QFileDialog
{
  public:
    explicit CheckedFileDialog(const FileDialogRequest& request)
        : QFileDialog(request.parent, QString(), request.directory, request.filter), m_refuses(request.refuses)
    {
    }

  protected:
    void accept() override
    {
        if (m_refuses && acceptMode() == AcceptSave) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty() && !QFileInfo(files.first()).isDir() && m_refuses(files.first()))
                return;
        }
        QFileDialog::accept();
    }

  private:
    std::function<bool(const QString&)> m_refuses;
};

int BoxAnswer(int button)
{
    switch (button) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    default:
        return IDOK;
    }
}
// The spacer a message box is given across its grid: a box sizes itself by its
// layout alone, each time it is shown.
constexpr const char* kCaptionSpacer = "kdxCaptionSpacer";

void FitCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    const int width = CaptionFit::Width(box.windowTitle());
    if (auto* spacer = static_cast<QSpacerItem*>(box.property(kCaptionSpacer).value<void*>())) {
        spacer->changeSize(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        grid->invalidate();
        return;
    }
    auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    box.setProperty(kCaptionSpacer, QVariant::fromValue(static_cast<void*>(spacer)));
}

// Any other dialog: its width may not go below its caption's, whether it is laid
// out by a layout, placed control by control or of a fixed size (which then stays
// fixed, at the wider width); the controls keep their places.
void FitCaption(QDialog& dialog)
{
    const int width = CaptionFit::Width(dialog.windowTitle());
    if (dialog.minimumWidth() >= width)
        return;
    dialog.setMaximumWidth(std::max(dialog.maximumWidth(), width));
    dialog.setMinimumWidth(width);
}

// A dialog in a frame of the window manager, with a caption to show.
QDialog* CaptionedDialog(QObject* object)
{
    auto* dialog = qobject_cast<QDialog*>(object);
    if (dialog == nullptr || !dialog->isWindow() || dialog->windowFlags().testFlag(Qt::FramelessWindowHint))
        return nullptr;
    return dialog;
}
} // namespace

int CaptionFit::Width(const QString& caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) + 128;
}

CaptionFit::CaptionFit()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(this);
}

CaptionFit::~CaptionFit()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

bool CaptionFit::eventFilter(QObject* watched, QEvent* event)
{
    // A dialog is fitted before it shows (the filter comes before the dialog's own
    // show handling, where a message box sizes itself), and again when a shown
    // dialog's caption changes.
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::WindowTitleChange)
        return false;
    QDialog* dialog = CaptionedDialog(watched);
    if (dialog == nullptr || (type == QEvent::WindowTitleChange && !dialog->isVisible()))
        return false;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        FitCaption(*box);
        if (type == QEvent::WindowTitleChange)
            box->setFixedWidth(std::max(box->width(), box->layout()->totalMinimumSize().width()));
    } else {
        FitCaption(*dialog);
    }
    return false;
}

PromptService* SetPromptService(PromptService* service)
{
    PromptService* old = g_service.exchange(service);
    SetMessageBoxHook(service ? &RoutedBox : nullptr);
    return old;
}

PromptService* CurrentPromptService()
{
    return g_service.load();
}

std::optional<QString> AskFileName(const FileDialogRequest& request)
{
    PromptService* service = g_service.load();
    if (service == nullptr)
        return std::nullopt;
    std::optional<QString> name;
    AskInTurn([&] {
        XcNestedRun nested(XcNestedRun::kAnswer);
        name = service->FileName(request);
    });
    return name;
}

bool FileAnswerQueued()
{
    const PromptService* service = CurrentPromptService();
    return service != nullptr && service->HasFileAnswer();
}

int PromptService::RunModal(QDialog& dialog, const std::string&)
{
    return dialog.exec();
}

namespace
{
int RunModalAs(QDialog& dialog, const std::string& template_name, XcNestedRun::Kind kind)
{
    PromptService* service = g_service.load();
    XcNestedRun nested(kind);
    XcCloseNote note(dialog);
    return service ? service->RunModal(dialog, template_name) : dialog.exec();
}
} // namespace

int RunModalDialog(QDialog& dialog, const std::string& template_name)
{
    int result = QDialog::Rejected;
    AskInTurn([&] { result = RunModalAs(dialog, template_name, XcNestedRun::kAnswer); });
    return result;
}

int RunSelfClosingDialog(QDialog& dialog, const std::string& template_name)
{
    return RunModalAs(dialog, template_name, XcNestedRun::kAnswer);
}

int RunSeeThroughDialog(QDialog& dialog, const std::string& template_name)
{
    int result = QDialog::Rejected;
    AskInTurn([&] {
        SeeThroughWatch watch(dialog);
        SeeThroughWatch* outer = std::exchange(g_see_through, &watch);
        result = RunModalAs(dialog, template_name, XcNestedRun::kSeeThrough);
        g_see_through = outer;
    });
    return result;
}

bool SeeThroughDialogOpen()
{
    return g_see_through != nullptr && g_see_through->IsOpen();
}

namespace
{
// The answer a box gives when its player is not there: the one that changes least.
QAbstractButton* AbsentAnswer(QMessageBox& box)
{
    for (const QMessageBox::StandardButton standard : {QMessageBox::Cancel, QMessageBox::No})
        if (QAbstractButton* button = box.button(standard))
            return button;
    const QList<QAbstractButton*> buttons = box.buttons();
    return buttons.size() == 1 ? buttons.front() : nullptr;
}
} // namespace

void CloseModalDialogs()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog == nullptr || !dialog->isVisible() || !dialog->isModal())
            continue;
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (QAbstractButton* answer = box != nullptr ? AbsentAnswer(*box) : nullptr)
            answer->click();
        else
            dialog->reject();
    }
}

int WidgetPrompts::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    QMessageBox box(BoxIcon(type), caption, text, BoxButtons(type), QApplication::activeWindow());
    if (type & MB_DEFBUTTON2) {
        if ((type & 0xF) == MB_YESNO || (type & 0xF) == MB_YESNOCANCEL)
            box.setDefaultButton(QMessageBox::No);
        else if ((type & 0xF) == MB_OKCANCEL)
            box.setDefaultButton(QMessageBox::Cancel);
    }
    XcCloseNote note(box);
    return BoxAnswer(box.exec());
}

std::optional<QString> WidgetPrompts::FileName(const FileDialogRequest& request)
{
    // Qt's own dialog, so that it opens centred on its parent like every other window.
    CheckedFileDialog dialog(request);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.default_suffix);
    if (!request.file_name.isEmpty())
        dialog.selectFile(request.file_name);
    CentreOnShow centre(request.parent);
    dialog.installEventFilter(&centre);
    XcCloseNote note(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

int AnsweringPrompts::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    Box box{text.toStdString(), caption.toStdString(), type};
    m_boxes.push_back(box);
    if (m_answers.empty()) {
        m_unexpected.push_back(box);
        return FirstButton(type);
    }
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<QString> AnsweringPrompts::FileName(const FileDialogRequest& request)
{
    m_dialogs.push_back(request);
    if (m_names.empty())
        return std::nullopt;
    bool cancelled = !m_names.front().has_value();
    QString name = cancelled ? QString() : *m_names.front();
    m_names.pop_front();
    if (cancelled)
        return std::nullopt;
    return name;
}

int AnsweringPrompts::RunModal(QDialog& dialog, const std::string& template_name)
{
    m_modal.push_back(template_name);
    auto* scripted = dynamic_cast<ScriptedDialog*>(&dialog);
    if (scripted != nullptr)
        scripted->OpenForScript();
    int result = 1;
    auto found = m_scripts.find(template_name);
    if (found != m_scripts.end() && !found->second.empty()) {
        DialogScript script = std::move(found->second.front());
        found->second.pop_front();
        result = script(dialog);
    } else if (m_strict && std::find(m_allowed.begin(), m_allowed.end(), template_name) == m_allowed.end()) {
        m_unexpected_modal.push_back(template_name);
        result = 0;
    }
    if (scripted != nullptr)
        scripted->CloseForScript(result);
    return result;
}

void AnsweringPrompts::Clear()
{
    m_modal.clear();
    m_scripts.clear();
    m_boxes.clear();
    m_unexpected.clear();
    m_dialogs.clear();
    m_answers.clear();
    m_names.clear();
    m_unexpected_modal.clear();
    m_allowed.clear();
    m_strict = false;
}
