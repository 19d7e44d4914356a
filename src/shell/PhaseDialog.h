#pragma once

#include "platform/Prompt.h"
#include "shell/GameEngine.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QTimer>

// The phase box shown at the start of every phase: a picture of the phase in the
// colours of the side that acts in it, and the turn line. A click or a key closes
// it; with auto-close set it closes by itself after a second. A right click
// switches auto-close: off while it is set (the box stays open), else on (the box
// closes). The main window keeps one box, so the choice lasts between showings.
class PhaseDialog : public QDialog, public ScriptedDialog
{
  public:
    static constexpr int kWidth = 266;
    static constexpr int kHeight = 137;
    static constexpr int kTimer = 2;
    static constexpr int kMilliseconds = 1000;
    static constexpr const char* kPicture = "Screens/phasebox.bmp";

    PhaseDialog(QWidget* parent, const GameEngine& engine);

    // The sheet's cell (column, row) for a phase and the side to move.
    static QPoint Cell(int phase, int side, int32_t rules);
    // The box as it is painted for the engine's phase, side and turn.
    QImage Render() const;

    bool AutoClose() const { return m_auto_close; }
    void SetAutoClose(bool on) { m_auto_close = on; }
    bool IsTimerActive() const { return m_timer.isActive(); }

    // Opening: the size, the place over the parent, the timer when auto-close is set.
    void OnInitDialog();
    // Timer 2, a left click or any key: closed with OK.
    void OnTimer(int id);
    void OnLeftButton() { done(Accepted); }
    void OnRightButton();

    void OpenForScript() override { OnInitDialog(); }
    void CloseForScript(int) override { m_timer.stop(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    const GameEngine& m_engine;
    QTimer m_timer;
    bool m_auto_close;
};
