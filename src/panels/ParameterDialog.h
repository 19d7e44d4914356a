#pragma once

#include "platform/SmartDialog.h"

#include <string>

class Pdata;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The scenario's parameter data as one text with CR LF line ends: time, stacking,
// command, fatigue and movement parameters, movement costs, combat modifiers, loss
// values, obstacle values, weather, casualty multipliers and the weapon table.
std::string ParameterReport(const Pdata& data);
// A share of a base in whole per cent ("12%"); "Undefined" for a base of 0.
std::string ReportShare(int value, int base);
// A double as a stream writes it by default: six significant digits ("0.25", "1e+06").
std::string ReportDouble(double value);

// The modeless report of the parameter data. The main window makes it hidden when
// it is created and shows it, with the text made anew, on Parameter Data (F3); OK
// and closing hide it and keep where it was left.
class ParameterDialog : public CSmartDialog
{
    Q_OBJECT

  public:
    static constexpr int kReport = 101;
    static constexpr int kHelp = 9;

    explicit ParameterDialog(QWidget* parent = nullptr);
    ~ParameterDialog() override;

    // Makes the dialog's window with the given parent, hidden.
    static ParameterDialog* Make(QWidget* parent);
    // The report made from the data, then the dialog shown.
    void Show(const Pdata& data);
    void FillReport(const Pdata& data);
    bool OnInitDialog() override;
    void OnHelp();

    // The text of the last report, with its CR LF line ends.
    const std::string& Report() const { return m_report; }
    QPlainTextEdit* ReportControl() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }

  private:
    std::string m_report;
    QPlainTextEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_help = nullptr;
    QLabel* m_title = nullptr;
};
