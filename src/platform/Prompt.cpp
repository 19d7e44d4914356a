#include "platform/Prompt.h"

#include "foundation/Logging.h"
#include "platform/Xc.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<PromptService*> g_service{nullptr};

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
    PromptService* service = g_service.load();
    XcNestedRun nested;
    return service ? service->MessageBox(box_text, box_caption, type) : FirstButton(type);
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
// The width a window needs for the window manager to show its caption whole: the
// caption in the title bar's bold face, and room for the window's icon and its
// buttons.
int CaptionWidth(const QString& caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) + 128;
}

// A message box sizes itself by its text alone: a spacer across its grid keeps
// it as wide as its caption.
void FitCaption(QMessageBox& box)
{
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(CaptionWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

// A dialog laid out by its contents is made as wide as its caption; one of a
// fixed size keeps its size.
void FitCaption(QDialog& dialog)
{
    if (dialog.minimumWidth() == dialog.maximumWidth() || dialog.layout() == nullptr)
        return;
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), CaptionWidth(dialog.windowTitle())));
}
} // namespace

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
    XcNestedRun nested;
    return service->FileName(request);
}

int PromptService::RunModal(QDialog& dialog, const std::string&)
{
    return dialog.exec();
}

int RunModalDialog(QDialog& dialog, const std::string& template_name)
{
    PromptService* service = g_service.load();
    XcNestedRun nested;
    FitCaption(dialog);
    return service ? service->RunModal(dialog, template_name) : dialog.exec();
}

int WidgetPrompts::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    QMessageBox box(BoxIcon(type), caption, text, BoxButtons(type), QApplication::activeWindow());
    FitCaption(box);
    if (type & MB_DEFBUTTON2) {
        if ((type & 0xF) == MB_YESNO || (type & 0xF) == MB_YESNOCANCEL)
            box.setDefaultButton(QMessageBox::No);
        else if ((type & 0xF) == MB_OKCANCEL)
            box.setDefaultButton(QMessageBox::Cancel);
    }
    return BoxAnswer(box.exec());
}

std::optional<QString> WidgetPrompts::FileName(const FileDialogRequest& request)
{
    // Qt's own dialog, so that it opens centred on its parent like every other window.
    QFileDialog dialog(request.parent, QString(), request.directory, request.filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.default_suffix);
    if (!request.file_name.isEmpty())
        dialog.selectFile(request.file_name);
    CentreOnShow centre(request.parent);
    dialog.installEventFilter(&centre);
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
