#pragma once

#include "platform/SmartDialog.h"

#include <QTimer>

#include <string>

class QPlainTextEdit;
class QPushButton;

// A report box: one read-only scrolling text and OK (or OK and Cancel). With
// auto-close on it closes itself after its time as if OK were pressed; the button
// reads "Stop" meanwhile, and pressing it stops the countdown and keeps the box
// open until OK. The text is kept with carriage return and line feed pairs, at
// most kMaxText bytes, and shown without the carriage returns.
class ReportDialog : public CSmartDialog
{
    Q_OBJECT

  public:
    static constexpr int kMaxText = 10240;
    static constexpr int kAutoCloseTimer = 1;
    static constexpr int kDefaultAutoCloseTime = 1500;

    // A box on a template ("ReportOKDialog", "ReportOKCancelDialog", "CommandDialog").
    ReportDialog(const char* template_name, QWidget* parent, bool modal);
    // The modeless box without a template, refilled by SetReport.
    explicit ReportDialog(bool modal);

    // Keeps the title ("" keeps the caption) and the converted text; a modeless box
    // that is open shows them at once.
    void SetReport(const char* text, const char* title);
    void SetAutoClose(bool on, int time_ms);
    bool AutoClose() const { return m_auto_close; }
    int AutoCloseTime() const { return m_auto_close_time; }
    // The text as kept: line feeds as carriage return and line feed pairs.
    const std::string& Buffer() const { return m_buffer; }
    QString Title() const { return m_title; }
    bool IsModal() const { return m_modal; }

    bool OnInitDialog() override;
    // The button: stops a running countdown, else closes the box.
    void OnOK() override;
    // A window timer fired; timer 1 closes the box as OK does.
    void OnTimer(int id);
    bool CountdownRunning() const { return m_timer.isActive(); }

    QPlainTextEdit* Text() const { return m_text; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    // The conversion SetReport makes, on its own.
    static std::string ConvertText(const char* text);

  private:
    void MakeControls();
    void ShowText();

    bool m_modal;
    bool m_auto_close = false;
    int m_auto_close_time = kDefaultAutoCloseTime;
    std::string m_buffer;
    QString m_title;
    QString m_caption;
    QTimer m_timer;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
