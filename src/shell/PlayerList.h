#pragma once

#include <QColor>
#include <QFont>
#include <QListWidget>
#include <QPixmap>

#include <cstdint>
#include <string>

class QPainter;

// The players of one side in the Multi-Player dialog: each row is a player's name
// with the badge of its place in the list ("Info/Players.bmp", badge row + 1) and
// carries the player's flags word. Row 0, the side's Commander, is bold; a player
// who is done with the phase is red.
class PlayerList : public QListWidget
{
    Q_OBJECT

  public:
    static constexpr int kRowHeight = 14;
    static constexpr int kBadgeWidth = 18, kBadgeHeight = 12;
    // The text starts this far right of the badge's left edge.
    static constexpr int kTextIndent = 20;
    static constexpr uint32_t kDoneFlag = 1;

    explicit PlayerList(QWidget* parent = nullptr);
    ~PlayerList() override;

    // Appends a row for a player.
    void AddRow(const std::string& name, uint32_t flags);
    uint32_t RowFlags(int row) const;
    void SetRowFlags(int row, uint32_t flags);

    // Draws one row into its rectangle; the list's delegate calls it for every row.
    void DrawRow(QPainter& painter, int row, const QRect& r, bool selected, bool focus) const;

    const QFont& RowFont(int row) const { return row == 0 ? m_bold : m_normal; }
    QColor RowColour(int row) const;
    // The badges' sheet, white made transparent; empty when the file is missing.
    const QPixmap& Badges() const { return m_badges; }

  private:
    QFont m_normal;
    QFont m_bold;
    QColor m_done = QColor(255, 0, 0);
    QColor m_plain = QColor(0, 0, 0);
    QPixmap m_badges;
};

// The badges sheet "Info/Players.bmp" with its white key transparent, shared by the
// lists and the trees; empty when the file is missing.
QPixmap LoadPlayerBadges();
