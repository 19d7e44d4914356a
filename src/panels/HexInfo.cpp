#include "panels/HexInfo.h"

#include <QPainter>

HexInfo::HexInfo(QWidget* parent) : QWidget(parent)
{
    setObjectName("HexInfo");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HexInfo::SetPosition(int position)
{
    m_position = position >= Left && position <= Bottom ? Position(position) : Left;
    update();
}

// A plain paper ground with a rule on the edge that faces the map.
void HexInfo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, QColor(232, 224, 204));
    painter.setPen(QPen(QColor(150, 138, 112), 1));
    switch (m_position) {
    case Left:
        painter.drawLine(area.topRight(), area.bottomRight());
        break;
    case Right:
        painter.drawLine(area.topLeft(), area.bottomLeft());
        break;
    case Top:
        painter.drawLine(area.bottomLeft(), area.bottomRight());
        break;
    case Bottom:
        painter.drawLine(area.topLeft(), area.topRight());
        break;
    }
}
