/*
 * Holds one computer step at a time in a parentless window. SetText shows a report, sets the hold,
 * disables the main window and, with Run on, starts the single-shot timer. Step (button or timer)
 * hides the window, re-enables the main window, drops the hold and calls the step callback; Cancel
 * does the same but calls the cancel callback; Release drops the hold without either callback.
 */
#include "shell/AIAction.h"

#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

// A window of its own, not a child of the main window: the main window is
// disabled while this one holds a step, and a child would be disabled with it.
AIAction::AIAction(QWidget* main, bool run) : QDialog(nullptr), m_main(main), m_run(run)
{
    setObjectName("AIDialog");
    setWindowTitle("A/I Action Dialog");
    setModal(false);
    const DialogUnits units(font());
    resize(units.X(220), units.Y(120));
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QString::number(kEdit));
    m_edit->setReadOnly(true);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setGeometry(units.Rect(7, 7, 206, 84));
    auto button = [&](const char* text, int id, int x) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        b->setGeometry(units.Rect(x, 98, 45, 14));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* step = button("Step", 1, 7);
    step->setDefault(true);
    m_run_button = button(m_run ? "Pause" : "Run", kRunButton, 60);
    QPushButton* cancel = button("Cancel", 2, 114);
    QPushButton* help = button("Help", 9, 168);
    connect(step, &QPushButton::clicked, this, &AIAction::OnStep);
    connect(m_run_button, &QPushButton::clicked, this, &AIAction::OnRun);
    connect(cancel, &QPushButton::clicked, this, &AIAction::OnCancelButton);
    connect(help, &QPushButton::clicked, this, &AIAction::OnHelp);
    m_timer.setSingleShot(true);
    // A timeout the gate refuses is dropped and nothing here restarts the timer; the step stays
    // held until ArmRun or a button.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_gate && !m_gate())
            return;
        OnStep();
    });
}

QString AIAction::Text() const
{
    return m_edit->toPlainText();
}

void AIAction::ArmRun()
{
    // ArmRun restarts the timer only while Run is on and a step is held.
    if (m_run && m_holds)
        m_timer.start(static_cast<int>(m_delay ? m_delay() : 0));
}

void AIAction::SetText(int, const TextString& text)
{
    // The edit takes line feeds as they are; a report is never cut.
    m_edit->setPlainText(QString::fromUtf8(text.Text()));
    // Placed once, 20 pixels from the right and 60 from the bottom of the primary screen; later
    // reports keep wherever the user moved it.
    if (!m_positioned) {
        m_positioned = true;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.width() - width() - 20, area.height() - height() - 60);
        }
    }
    m_holds = true;
    const uint32_t delay = m_delay ? m_delay() : 0;
    if (m_run)
        m_timer.start(static_cast<int>(delay));
    if (m_main != nullptr)
        m_main->setEnabled(false);
    setEnabled(true);
    // With Run on at delay 0 the window stays hidden while the main window is still disabled until
    // the timer steps.
    if (!(m_run && delay == 0)) {
        show();
        raise();
        activateWindow();
        setFocus();
    }
}

void AIAction::HideAndEnable()
{
    hide();
    if (m_main != nullptr)
        m_main->setEnabled(true);
    m_timer.stop();
}

bool AIAction::Release()
{
    const bool held = m_holds;
    HideAndEnable();
    m_holds = false;
    return held;
}

void AIAction::OnStep()
{
    HideAndEnable();
    // The hold is cleared before the callback, so a step callback that calls SetText for the next
    // report holds again.
    if (!m_holds)
        return;
    m_holds = false;
    if (m_step)
        m_step();
}

void AIAction::OnRun()
{
    // Stopping before Run turns off keeps a pending timeout from stepping; turning Run on steps at
    // once, which does nothing when no step is held.
    if (m_run)
        m_timer.stop();
    m_run = !m_run;
    if (m_holds)
        show();
    m_run_button->setText(m_run ? "Pause" : "Run");
    if (m_run)
        OnStep();
}

void AIAction::OnCancelButton()
{
    HideAndEnable();
    m_holds = false;
    if (m_cancel)
        m_cancel();
}

void AIAction::OnHelp()
{
    // Stopping the timer keeps Run from stepping while help is open; ArmRun can set it again.
    m_timer.stop();
    PdfHelp("kdx.pdf");
}

void AIAction::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F9) {
        OnRun();
        return;
    }
    // Other keys go to QDialog, where Escape ends in reject and so in OnCancelButton.
    QDialog::keyPressEvent(event);
}
