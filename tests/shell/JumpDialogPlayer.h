#pragma once

#include "HeldPrompts.h"

#include "panels/JumpDialog.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>

// A player who opens the jump dialog and watches it a while: the dialog is shown for
// real (its own loop runs until it closes, at the latest when `bound` has passed),
// and every twenty milliseconds while it is up `look` is called with it; once
// `look` says so, the dialog takes a left click at `at` as the player's, which
// closes it. Whether its picture changed while it was up is kept.
class JumpDialogPlayer
{
  public:
    explicit JumpDialogPlayer(std::chrono::milliseconds bound) : m_held({"JumpDialog"}, bound)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }

    std::function<bool(JumpDialog&)> look;
    QPoint at{30, 30};
    // Looks taken while the dialog was up, and whether its picture was seen to
    // change after the first of them.
    int looks = 0;
    bool picture_changed = false;
    bool clicked = false;
    // Whether it was still open when the bound passed.
    bool ByBound() const { return !m_held.held.empty() && m_held.held.front().by_bound; }

  private:
    void Look()
    {
        auto* dialog = qobject_cast<JumpDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || clicked)
            return;
        if (looks++ == 0)
            m_first = dialog->Buffer().copy();
        else if (dialog->Buffer() != m_first)
            picture_changed = true;
        if (look && look(*dialog)) {
            clicked = true;
            QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, at);
        }
    }

    HeldPrompts m_held;
    QTimer m_timer;
    QImage m_first;
};
