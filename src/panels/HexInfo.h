#pragma once

#include <QWidget>

// The hex information panel's window: it stands at the side of the map that the
// setting "info" names, 188 pixels wide at the left or right, 125 high at the top
// or bottom. Its content (the hex's units and terrain) is drawn into it later; the
// window already takes its place so that the main window has its final shape.
class HexInfo : public QWidget
{
    Q_OBJECT

  public:
    static constexpr int kSideWidth = 188;
    static constexpr int kBandHeight = 125;

    enum Position { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    explicit HexInfo(QWidget* parent = nullptr);

    // The side the panel stands at; any other value reads as the left.
    void SetPosition(int position);
    Position GetPosition() const { return m_position; }
    bool IsBand() const { return m_position == Top || m_position == Bottom; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Position m_position = Left;
};
