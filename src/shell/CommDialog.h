#pragma once

#include "multiplayer/ChatLine.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// Places a modeless dialog of the network game centred on the point three quarters
// across and three quarters down its owner's window.
void PlaceAtThreeQuarters(QWidget& dialog);

// The chat window of network play: a one-line input, the history of the lines
// sent and received, and "Send to my side only". Closing it only hides it; a line
// that arrives shows it again and flashes its caption for 100 ms. It minimizes
// alone, the game's window staying where it is.
class CommDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr int kInput = 101;
    static constexpr int kHistory = 102;
    static constexpr int kPrivate = 103;
    static constexpr int kFlashMs = 100;

    explicit CommDialog(QWidget* parent = nullptr);
    ~CommDialog() override;

    // The local player's name, under which own lines are sent.
    void SetPlayerName(const std::string& name) { m_player_name = name; }
    const std::string& PlayerName() const { return m_player_name; }
    // The send callback, run after a line was composed and shown.
    void SetSendCallback(std::function<void()> send) { m_send = std::move(send); }

    // The composed outgoing line and whether it goes to the own side only.
    const std::string& Line() const { return m_line; }
    bool IsPrivate() const { return m_private; }

    // OK and the Enter key in the input: composes the line from the input, shows it
    // as every receiver shows it and runs the send callback. An input that is empty
    // or blanks only sends nothing.
    void OnSend();
    // Shows the window, minimized or closed as it may be, over the others.
    void Reveal();
    // Appends a shown line to the history and shows the window (Reveal).
    void AddText(const std::string& line);
    // The network session the window sends into has ended: the history says so,
    // and the input, the check box and OK are disabled until a session starts
    // again, so that no line seems sent that reaches no one. When one starts
    // again, they are enabled and the history's line of the end is taken out.
    void EndSession();
    void StartSession();
    bool SessionOpen() const { return m_session_open; }
    static constexpr const char* kEndedLine = "*** Network play has ended: nothing typed here is sent ***";

    const ChatHistory& History() const { return m_history; }
    bool IsFlashing() const { return m_flashing; }
    QLineEdit* Input() const { return m_input; }
    QPlainTextEdit* HistoryBox() const { return m_history_box; }
    QCheckBox* PrivateBox() const { return m_private_box; }

    // Enter in the input sends; the window stays open.
    void accept() override { OnSend(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The line at the end of the history, the window left as it is.
    void AppendLine(const std::string& line);
    // The history box shows the history, its newest line in view.
    void ShowHistory();

    std::string m_player_name;
    std::string m_line;
    bool m_private = false;
    std::function<void()> m_send;
    ChatHistory m_history;
    bool m_session_open = true;
    QPushButton* m_ok = nullptr;
    QLineEdit* m_input = nullptr;
    QPlainTextEdit* m_history_box = nullptr;
    QCheckBox* m_private_box = nullptr;
    QTimer* m_flash = nullptr;
    bool m_flashing = false;
    bool m_placed = false;
};

// The host's turn timer: "Enter timeout value in minutes". OK takes 0 to 1440 (text
// that is not a number is 0); any other number is refused with a box and the
// dialog stays open.
class TimerDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr int kEdit = 101;

    TimerDialog(int minutes, QWidget* parent = nullptr);
    int Minutes() const { return m_minutes; }
    QLineEdit* Edit() const { return m_edit; }

    void accept() override;

  private:
    int m_minutes;
    QLineEdit* m_edit = nullptr;
};
