#pragma once

#include "foundation/TextString.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QPlainTextEdit;
class QPushButton;

// The modeless A/I action window: the computer's announcements and results one
// at a time. Step carries on; Run carries on by itself after the side's delay
// (F9 inside the window switches it); Cancel stops the computer until it is
// started again. While it holds a step the main window is disabled. Reports are
// shown whole.
class AIAction : public QDialog
{
  public:
    static constexpr int kRunButton = 1402;
    static constexpr int kEdit = 1401;
    static constexpr int kTimer = 1;

    // `main` is disabled while the window holds a step (the window is not its
    // child, its owner deletes it); `run` is the Run flag's first value (on in
    // the unattended test run).
    AIAction(QWidget* main, bool run);

    // What Step (and the Run timer) and Cancel call.
    void SetStepCallback(std::function<void()> step) { m_step = std::move(step); }
    void SetCancelCallback(std::function<void()> cancel) { m_cancel = std::move(cancel); }
    // The delay the Run timer waits.
    void SetDelayProvider(std::function<uint32_t()> delay) { m_delay = std::move(delay); }
    // Whether the Run timer may fire now (not while the game is paused).
    void SetRunGate(std::function<bool()> gate) { m_gate = std::move(gate); }

    // Shows the text (line feeds as line breaks): the window placed at the bottom
    // right on the first call, the Run timer set, the main window disabled, and
    // the window shown and focused unless Run is on at delay 0.
    void SetText(int side, const TextString& text);
    QString Text() const;
    // Whether the window holds a step (shown, or running unseen at delay 0).
    bool HoldsStep() const { return m_holds; }
    bool IsRunning() const { return m_run; }
    bool IsTimerActive() const { return m_timer.isActive(); }
    // Sets the Run timer again to the delay (after a pause).
    void ArmRun();
    void KillTimer() { m_timer.stop(); }

    // Step (OK, also the Run timer): hidden, the main window enabled, the step taken.
    void OnStep();
    // Run (and F9 inside the window): Run flips; switching it on steps at once.
    void OnRun();
    // Cancel (and Escape): hidden, the main window enabled, the cancel callback.
    void OnCancelButton();
    void OnHelp();
    // Hidden and the main window enabled, the held step dropped without the
    // cancel callback (a stop, a close): false when it held none.
    bool Release();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override { OnCancelButton(); }

  private:
    void HideAndEnable();

    QWidget* m_main;
    QPlainTextEdit* m_edit = nullptr;
    QPushButton* m_run_button = nullptr;
    QTimer m_timer;
    std::function<void()> m_step;
    std::function<void()> m_cancel;
    std::function<uint32_t()> m_delay;
    std::function<bool()> m_gate;
    bool m_run;
    bool m_positioned = false;
    bool m_holds = false;
};
