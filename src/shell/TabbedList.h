#pragma once

#include <QListWidget>

// A list box whose lines are drawn with tab stops at every `stop` dialog units of
// the owner's font (a list box's default is 32), as the report lists lay out their
// columns with tabs.
class TabbedList : public QListWidget
{
  public:
    static constexpr int kDefaultTabStop = 32;

    explicit TabbedList(QWidget* parent, int stop = kDefaultTabStop);
    void SetTabStop(int stop);
    int TabStop() const { return m_stop; }
    // The distance between tab stops in pixels.
    qreal TabPixels() const;
    // The texts of every line in order.
    QStringList Lines() const;

  private:
    int m_stop;
};
