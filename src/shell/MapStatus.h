#pragma once

#include <QLabel>
#include <QStatusBar>

class XCBitmap;

// The main window's status bar: pane 0 stretches and holds the messages and the
// status line, pane 1 is 50 pixels wide and holds the current hex's coordinates.
// In network play a control-state icon stands at the right end of pane 0. The
// panes are labels of our own: the bar's own message line is never used, as it
// hides them.
class MapStatus : public QStatusBar
{
    Q_OBJECT

  public:
    // Control states.
    static constexpr int kNone = 0;
    static constexpr int kLocal = 1;           // under local control
    static constexpr int kLocalLastMinute = 2; // one minute left under local control
    static constexpr int kRemoteLastMinute = 3;
    static constexpr int kRemote = 4;          // under remote control
    static constexpr int kCoordinatesWidth = 50;
    static constexpr int kIconSize = 32;

    explicit MapStatus(QWidget* parent = nullptr);

    // Stores the state and repaints the whole bar.
    void SetStatus(int state);
    int Status() const { return m_state; }
    // The sheet of 32-pixel cells, 12 a row, the icons come from (not owned).
    void SetSymbols(const XCBitmap* sheet);
    const XCBitmap* Symbols() const { return m_symbols; }

    // While the battle is covered the bar shows no control state.
    void SetCovered(bool covered);
    bool IsCovered() const { return m_covered; }

    void SetText(int pane, const QString& text);
    QString Text(int pane) const;
    QLabel* Pane(int pane) const;

    // The sheet cell of a state's icon: 114 local, 115 local with a minute left,
    // 117 remote with a minute left, 116 remote; -1 for every other state.
    static int IconCell(int state);

  private:
    class MessagePane;

    // The text of pane 0 ends where the icon begins while one shows, so that the
    // icon covers none of it.
    void MakeRoomForIcon();

    int m_state = kNone;
    bool m_covered = false;
    const XCBitmap* m_symbols = nullptr;
    MessagePane* m_message = nullptr;
    QLabel* m_coordinates = nullptr;
};
