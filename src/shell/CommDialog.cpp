#include "shell/CommDialog.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "multiplayer/TurnTimer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

void PlaceAtThreeQuarters(QWidget& dialog)
{
    QWidget* owner = dialog.parentWidget();
    if (owner == nullptr)
        return;
    const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    const QSize size = dialog.frameGeometry().size();
    dialog.move(area.left() + area.width() * 3 / 4 - size.width() / 2,
                area.top() + area.height() * 3 / 4 - size.height() / 2);
}

CommDialog::CommDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("CommDialog");
    setWindowTitle("Comm Dialog");
    setModal(false);

    m_history_box = new QPlainTextEdit(this);
    m_history_box->setObjectName(QString::number(kHistory));
    m_history_box->setReadOnly(true);
    m_history_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_history_box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QString::number(kInput));
    m_input->setMaxLength(static_cast<int>(kChatTextChars));
    m_private_box = new QCheckBox("Send to my side only", this);
    m_private_box->setObjectName(QString::number(kPrivate));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName("1");
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CommDialog::OnSend);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_history_box, 1);
    layout->addWidget(m_input);
    layout->addWidget(m_private_box);
    layout->addWidget(buttons);
    resize(360, 240);
    m_flash = new QTimer(this);
    m_flash->setSingleShot(true);
    connect(m_flash, &QTimer::timeout, this, [this] { m_flashing = false; });
}

CommDialog::~CommDialog() = default;

void CommDialog::showEvent(QShowEvent* event)
{
    // The window belongs to the game's window only as a member of the program's
    // windows, not as a dialog of that window: a window manager minimizes a dialog
    // together with the window it belongs to, and one without a task bar would
    // then leave no way to get the game back. So minimized, it goes alone, and
    // Modes > Communication Dialog or the next line shows it again. This is set
    // before the window is mapped.
    if (QWindow* window = windowHandle())
        window->setTransientParent(nullptr);
    QDialog::showEvent(event);
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        PlaceAtThreeQuarters(*this);
    }
}

void CommDialog::OnSend()
{
    // A line with nothing in it (empty, or blanks only) would show every player
    // the sender's name alone: Enter sends nothing and leaves the input as it is.
    if (!m_session_open || m_input->text().trimmed().isEmpty())
        return;
    const std::string text = m_input->text().toStdString();
    m_private = m_private_box->isChecked();
    m_line = ComposeChatLine(m_player_name, text, m_private);
    m_input->clear();
    // The sender sees its line as every receiver shows it.
    AddText(ShownChatLine(std::string(CutUtf8(m_player_name, kChatNameBytes)), m_private, m_line));
    if (m_send)
        m_send();
}

void CommDialog::EndSession()
{
    if (!m_session_open)
        return;
    m_session_open = false;
    m_input->clear();
    for (QWidget* control :
         {static_cast<QWidget*>(m_input), static_cast<QWidget*>(m_private_box), static_cast<QWidget*>(m_ok)})
        control->setEnabled(false);
    // A window the player closed stays closed; it shows the line when opened.
    if (isVisible())
        AddText(kEndedLine);
    else
        AppendLine(kEndedLine);
}

void CommDialog::StartSession()
{
    // Play has started again: the history no longer says that it ended. The
    // lines before it stay.
    if (!m_session_open) {
        std::string text = m_history.Text();
        const size_t at = text.rfind(kEndedLine);
        if (at != std::string::npos) {
            size_t from = at;
            if (from >= 2 && text.compare(from - 2, 2, "\r\n") == 0)
                from -= 2;
            size_t to = at + std::string_view(kEndedLine).size();
            if (from == at && text.compare(to, 2, "\r\n") == 0)
                to += 2;
            text.erase(from, to - from);
            m_history.Clear();
            if (!text.empty())
                m_history.Append(text);
            ShowHistory();
        }
    }
    m_session_open = true;
    for (QWidget* control :
         {static_cast<QWidget*>(m_input), static_cast<QWidget*>(m_private_box), static_cast<QWidget*>(m_ok)})
        control->setEnabled(true);
}

void CommDialog::Reveal()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
}

void CommDialog::AddText(const std::string& line)
{
    Reveal();
    AppendLine(line);
    m_flashing = true;
    QApplication::alert(this, kFlashMs);
    m_flash->start(kFlashMs);
}

void CommDialog::AppendLine(const std::string& line)
{
    m_history.Append(line);
    ShowHistory();
}

void CommDialog::ShowHistory()
{
    // The history holds only escaped lines, so its one kind of line break is ours.
    QString shown = QString::fromUtf8(m_history.Text().data(), static_cast<qsizetype>(m_history.Text().size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_history_box->setPlainText(shown);
    m_history_box->moveCursor(QTextCursor::End);
    m_history_box->verticalScrollBar()->setValue(m_history_box->verticalScrollBar()->maximum());
}

TimerDialog::TimerDialog(int minutes, QWidget* parent) : QDialog(parent), m_minutes(minutes)
{
    setObjectName("TimerDialog");
    setWindowTitle("Timer Dialog");
    auto* label = new QLabel("Enter timeout value in minutes", this);
    m_edit = new QLineEdit(QString::number(minutes), this);
    m_edit->setObjectName(QString::number(kEdit));
    m_edit->setMaxLength(255);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TimerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

void TimerDialog::accept()
{
    const std::optional<int> minutes = ParseTimerMinutes(m_edit->text().toStdString());
    if (!minutes) {
        MessageBoxX("Timeout must be from 0 to 1440 minutes", "Timer Dialog", MB_OK);
        return;
    }
    m_minutes = *minutes;
    QDialog::accept();
}
