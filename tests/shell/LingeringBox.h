#pragma once

#include "../EventPoll.h"
#include "platform/Prompt.h"
#include "platform/Xc.h"

#include <QCoreApplication>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

// A box the player leaves up a while: the box of one caption runs its own event
// loop for at least a number of rounds and at least a few of the window's
// look-agains at held work (a count of rounds alone passes in no time on a fast
// machine, before any timer could come), as a real box's does while it is read,
// and is then answered (OK unless told). What asked for a box or a modal dialog meanwhile is kept; every
// other prompt goes to the service installed before, which comes back when this
// one goes.
class LingeringBox : public PromptService
{
  public:
    LingeringBox(QString caption, int rounds) : m_caption(std::move(caption)), m_rounds(rounds)
    {
        m_next = SetPromptService(this);
    }
    ~LingeringBox() override { SetPromptService(m_next); }
    LingeringBox(const LingeringBox&) = delete;
    LingeringBox& operator=(const LingeringBox&) = delete;

    // Run as the box comes up and as it goes.
    std::function<void()> on_open;
    std::function<void()> on_close;
    // What the player answers (IDYES for a Yes/No box).
    int answer = IDOK;
    int shown = 0;
    // The captions of the boxes and the names of the modal dialogs asked for while it was up.
    std::vector<std::string> over_it;

    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        if (m_inside)
            over_it.push_back(caption.toStdString());
        if (m_inside || caption != m_caption)
            return m_next->MessageBox(text, caption, type);
        ++shown;
        m_inside = true;
        if (on_open)
            on_open();
        for (int i = 0; i < m_rounds; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        PumpEventsFor(std::chrono::milliseconds(4 * XcNestedRun::kRecheckMs));
        if (on_close)
            on_close();
        m_inside = false;
        return answer;
    }
    std::optional<QString> FileName(const FileDialogRequest& request) override
    {
        return m_next->FileName(request);
    }
    int RunModal(QDialog& dialog, const std::string& name) override
    {
        if (m_inside)
            over_it.push_back(name);
        return m_next->RunModal(dialog, name);
    }

  private:
    QString m_caption;
    int m_rounds;
    PromptService* m_next = nullptr;
    bool m_inside = false;
};
