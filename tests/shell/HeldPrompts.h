#pragma once

#include "platform/Prompt.h"

#include <QDialog>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

// Dialogs a player has left open and walked away from: the modal dialogs of the
// named templates, the boxes of the named captions and every file dialog are shown for real and run their own
// loop until something closes them, at the latest when `bound` has passed (which closes every modal dialog
// up). Every other prompt goes to the service installed before, which comes back when this one goes.
class HeldPrompts : public PromptService
{
  public:
    explicit HeldPrompts(std::vector<std::string> templates,
                         std::chrono::milliseconds bound = std::chrono::seconds(20))
        : m_templates(std::move(templates)), m_bound(bound)
    {
        m_next = SetPromptService(this);
    }
    ~HeldPrompts() override { SetPromptService(m_next); }
    HeldPrompts(const HeldPrompts&) = delete;
    HeldPrompts& operator=(const HeldPrompts&) = delete;

    // One held dialog, in the order they opened.
    struct Held {
        std::string name;       // the template, or "file dialog"
        int result = -1;        // the dialog's result; for a file dialog 1 chosen, 0 cancelled
        bool by_bound = false;  // still open when the bound passed
        bool open = true;
    };
    std::vector<Held> held;

    int Count(const std::string& name) const
    {
        return static_cast<int>(
            std::count_if(held.begin(), held.end(), [&](const Held& h) { return h.name == name; }));
    }

    // A box whose caption is among the names is held too.
    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        const std::string name = caption.toStdString();
        if (std::find(m_templates.begin(), m_templates.end(), name) == m_templates.end())
            return m_next->MessageBox(text, caption, type);
        const size_t at = Open(name);
        const int answer = m_widgets.MessageBox(text, caption, type);
        Close(at, answer);
        return answer;
    }
    std::optional<QString> FileName(const FileDialogRequest& request) override
    {
        const size_t at = Open("file dialog");
        std::optional<QString> chosen = m_widgets.FileName(request);
        Close(at, chosen.has_value() ? 1 : 0);
        return chosen;
    }
    int RunModal(QDialog& dialog, const std::string& name) override
    {
        if (std::find(m_templates.begin(), m_templates.end(), name) == m_templates.end())
            return m_next->RunModal(dialog, name);
        const size_t at = Open(name);
        const int result = dialog.exec();
        Close(at, result);
        return result;
    }

  private:
    size_t Open(const std::string& name)
    {
        held.push_back({name});
        const size_t at = held.size() - 1;
        QTimer::singleShot(m_bound, &m_guard, [this, at] {
            if (!held[at].open)
                return;
            for (Held& h : held)
                h.by_bound = h.by_bound || h.open;
            CloseModalDialogs();
        });
        return at;
    }
    void Close(size_t at, int result)
    {
        held[at].result = result;
        held[at].open = false;
    }

    std::vector<std::string> m_templates;
    std::chrono::milliseconds m_bound;
    PromptService* m_next = nullptr;
    WidgetPrompts m_widgets;
    QObject m_guard;
};
