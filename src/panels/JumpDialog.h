#pragma once

#include "platform/Prompt.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QTimer>

class JumpMap;
class QLabel;

// The modal jump dialog: the overview of the whole battlefield at a size that
// follows the map's shape, redrawn every second so that it follows the battle. A
// left click ends it with the clicked place as a whole-map pixel of the view's
// present zoom; Escape ends it with nothing chosen. A map without columns or rows
// shows "Jump map not available" and no picture.
class JumpDialog : public QDialog, public ScriptedDialog
{
    Q_OBJECT

  public:
    static constexpr int kTimer = 1;
    static constexpr int kTimerPeriod = 1000; // ms
    // The least width and height of the picture, whatever the map's shape.
    static constexpr int kMinimumSide = 32;

    JumpDialog(QWidget* parent, JumpMap& view);
    ~JumpDialog() override;

    // The picture's size for a map of columns x rows: 640 wide, or 480 high for a
    // tall map, smaller for small maps, each side at least kMinimumSide.
    static QSize PictureSize(int columns, int rows);

    // Sizes and centres the dialog and starts the timer.
    void OnInitDialog();
    // Timer 1: the picture drawn again into the dialog's buffer.
    void OnTimer();
    // A left click at a client point: the whole-map pixel under it, and OK.
    void OnLButtonDown(QPoint point);

    bool Available() const { return m_available; }
    QPoint ChosenPoint() const { return m_chosen; }
    const QImage& Buffer() const { return m_buffer; }
    bool TimerActive() const { return m_timer.isActive(); }
    QLabel* NotAvailableText() const { return m_not_available; }

    void OpenForScript() override { OnInitDialog(); }
    void CloseForScript(int) override { m_timer.stop(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void DrawIntoBuffer();

    JumpMap& m_view;
    QPoint m_chosen{0, 0};
    QImage m_buffer;
    QTimer m_timer;
    QLabel* m_not_available = nullptr;
    bool m_available = false;
    bool m_initialised = false;
};
