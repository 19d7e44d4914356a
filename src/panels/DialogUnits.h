#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QWidget>

// Dialog template units in pixels for a dialog's font: a unit across is a quarter of
// the font's average character width (over "A".."Z" and "a".."z"), a unit down an
// eighth of its height. Every dialog laid out from a template measures through it.
class DialogUnits
{
  public:
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        m_base_x = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
        m_base_y = metrics.height();
    }

    explicit DialogUnits(const QWidget& dialog) : DialogUnits(dialog.font()) {}

    int X(int units) const { return units * m_base_x / 4; }
    int Y(int units) const { return units * m_base_y / 8; }
    QRect Rect(int x, int y, int width, int height) const { return QRect(X(x), Y(y), X(width), Y(height)); }
    // Places `widget` at the rectangle given in dialog units.
    void Place(QWidget* widget, int x, int y, int width, int height) const
    {
        widget->setGeometry(Rect(x, y, width, height));
    }

  private:
    int m_base_x = 8;
    int m_base_y = 16;
};
