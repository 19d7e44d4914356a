#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

// The file selection: new scenario or saved battle, the special mode to play in,
// and the file, with the title, turns, designer and description of the file under
// the cursor read from its head. Saved battles of the listed kind can be deleted.
class FileSelDialog : public QDialog
{
    Q_OBJECT

  public:
    // Control ids of the dialog, also the controls' object names.
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kHelp = 9;
    static constexpr int kNew = 101;
    static constexpr int kOldByName = 102;
    static constexpr int kOldByDate = 103;
    static constexpr int kNormal = 104;
    static constexpr int kHost = 105;
    static constexpr int kCaller = 106;
    static constexpr int kEmail = 107;
    static constexpr int kHotSeat = 108;
    static constexpr int kFiles = 109;
    static constexpr int kTitle = 110;
    static constexpr int kDesigner = 111;
    static constexpr int kDescription = 112;
    static constexpr int kDelete = 113;
    static constexpr int kTurns = 114;

    FileSelDialog(const char* template_name, QWidget* parent);

    // The results after OK.
    bool IsNew() const { return m_new; }
    int Mode() const { return m_mode; }
    // The entry under the cursor (a bare file name); empty when none.
    const std::string& ChosenName() const { return m_chosen; }

    QAbstractButton* Button(int id) const;
    QListWidget* Files() const { return m_files; }
    QLineEdit* Title() const { return m_title; }
    QLineEdit* Designer() const { return m_designer; }
    QLineEdit* Turns() const { return m_turns; }
    QPlainTextEdit* Description() const { return m_description; }
    // The listed names, top to bottom.
    std::vector<std::string> Entries() const;

    // The handlers of the controls.
    void OnStatus();
    void OnMode();
    void OnDelete();
    void ShowInfo();
    void OnHelp();

    // The files of `folder` (a game folder name such as "Saves") whose extension is
    // `extension` (".btl", any case), regular files only: by name without regard to
    // ASCII case, or by last-write time, newest first; equal keys keep name order.
    struct Listed {
        std::string name;
        long long time; // last write, in the file clock's ticks
    };
    static std::vector<Listed> ListFiles(const char* folder, const char* extension, bool by_date);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FillList();
    // The folder and extension listed now; empty extension when nothing is listed.
    void Pattern(const char*& folder, const char*& extension) const;

    bool m_new = true;
    int m_mode = 0;
    std::string m_chosen;
    QRadioButton* m_status[3] = {};
    QRadioButton* m_modes[5] = {};
    QAbstractButton* m_ok = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QAbstractButton* m_delete = nullptr;
    QAbstractButton* m_help = nullptr;
    QListWidget* m_files = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_designer = nullptr;
    QLineEdit* m_turns = nullptr;
    QPlainTextEdit* m_description = nullptr;
};
