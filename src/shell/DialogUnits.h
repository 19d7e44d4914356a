#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QWidget>

// Places the controls of a dialog laid out in dialog units: a horizontal unit is a
// quarter of the font's average character width, a vertical one an eighth of its
// height, so the dialog keeps its proportions with any font and screen scale.
class DialogUnits
{
  public:
    explicit DialogUnits(const QWidget& dialog)
    {
        const QFontMetrics metrics(dialog.font());
        m_x = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
        m_y = metrics.height();
    }
    int X(int units) const { return static_cast<int>(units * m_x / 4.0 + 0.5); }
    int Y(int units) const { return static_cast<int>(units * m_y / 8.0 + 0.5); }
    QRect Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }
    // Places `widget` at the rectangle given in dialog units.
    void Place(QWidget* widget, int x, int y, int width, int height) const
    {
        widget->setGeometry(Rect(x, y, width, height));
    }

  private:
    double m_x;
    double m_y;
};
