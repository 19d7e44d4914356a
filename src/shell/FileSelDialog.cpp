/*
 * A modal dialog for choosing a battle file. The user picks New, Old by name or Old by date, and
 * one of five play modes; each change sets m_new or m_mode and then calls FillList. FillList asks
 * Pattern for a folder and extension, lists the matching files through ListFiles, and ends in
 * ShowInfo. ShowInfo reads the highlighted file's battle head into the read-only Title, Turns,
 * Designer and Description fields and keeps the file's name as the choice. Delete removes a saved
 * battle and refills the list.
 */
#include "shell/FileSelDialog.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/BattleHead.h"
#include "platform/PdfHelp.h"
#include "panels/DialogUnits.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

constexpr const char* kScenarioExtension = ".scn";

// Gives the saved-battle extension of a play mode. Any other mode, such as the caller's mode 2,
// gets nullptr, and FillList then lists nothing for Old.
const char* SavedExtension(int mode)
{
    switch (mode) {
    case 0:
        return ".btl";
    case 1:
        return ".btx";
    case 3:
        return ".bte";
    case 5:
        return ".btt";
    default:
        return nullptr;
    }
}

// Maps each mode radio button, by position, to its mode. The fifth button, hot-seat, is mode 5, so
// no button yields mode 4.
constexpr int kModeOfButton[5] = {0, 1, 2, 3, 5};

// A case-insensitive suffix test that also needs at least one character before the ending: "x.SCN"
// matches ".scn", but a bare ".scn" does not.
bool EndsWithNoCase(const std::string& name, const char* ending)
{
    const size_t n = std::char_traits<char>::length(ending);
    if (name.size() <= n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) !=
            std::tolower(static_cast<unsigned char>(ending[i])))
            return false;
    return true;
}

// Below zero, zero or above zero as `a` sorts before, with or after `b`, ASCII case ignored.
int CompareNoCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
    }
    // When one name is a prefix of the other, the shorter sorts first, so "ab" comes before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

QRadioButton* Radio(const char* text, int id, QWidget* parent)
{
    // The object name is the decimal control id, so each control can be found by its id.
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QString::number(id));
    return button;
}

QPushButton* Push(const char* text, int id, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    // Not auto-default, so Enter presses only OK, the one default button.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* Field(int id, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::number(id));
    // A read-only field for showing a battle head value.
    field->setReadOnly(true);
    return field;
}
} // namespace

FileSelDialog::FileSelDialog(const char* template_name, QWidget* parent) : QDialog(parent)
{
    setObjectName(template_name);
    setWindowTitle("File Selection Dialog");
    setModal(true);
    // Every Place, X and Y call below works in dialog units, which DialogUnits converts to pixels
    // for this dialog.
    const DialogUnits units(*this);

    auto* status = new QGroupBox("Status", this);
    units.Place(status, 7, 6, 77, 60);
    const char* status_texts[3] = {"New", "Old (by Name)", "Old (by Date)"};
    for (int i = 0; i < 3; ++i) {
        m_status[i] = Radio(status_texts[i], kNew + i, this);
        units.Place(m_status[i], 15, 19 + 15 * i, 65, 10);
        connect(m_status[i], &QRadioButton::clicked, this, &FileSelDialog::OnStatus);
    }
    auto* mode = new QGroupBox("Mode", this);
    units.Place(mode, 90, 6, 118, 93);
    const char* mode_texts[5] = {"Normal", "Direct-Play Host", "Direct-Play Caller", "Play-By-E-Mail",
                                 "Two-Player Hot-Seat"};
    for (int i = 0; i < 5; ++i) {
        m_modes[i] = Radio(mode_texts[i], kNormal + i, this);
        units.Place(m_modes[i], 98, 19 + 15 * i, 100, 10);
        connect(m_modes[i], &QRadioButton::clicked, this, &FileSelDialog::OnMode);
    }
    // The two groups are separate choices, though both are children of the dialog.
    auto* status_group = new QButtonGroup(this);
    for (QRadioButton* button : m_status)
        status_group->addButton(button);
    auto* mode_group = new QButtonGroup(this);
    for (QRadioButton* button : m_modes)
        mode_group->addButton(button);

    auto* files_label = new QLabel("Files", this);
    files_label->move(units.X(215), units.Y(11));
    m_files = new QListWidget(this);
    m_files->setObjectName(QString::number(kFiles));
    m_files->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    units.Place(m_files, 213, 23, 146, 75);
    // Every move of the current row reloads the info fields, and a double click accepts the row
    // just as OK does.
    connect(m_files, &QListWidget::currentRowChanged, this, [this] { ShowInfo(); });
    connect(m_files, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

    auto* turns_label = new QLabel("Turns", this);
    turns_label->move(units.X(9), units.Y(88));
    m_turns = Field(kTurns, this);
    units.Place(m_turns, 40, 85, 33, 14);
    auto* title_label = new QLabel("Title", this);
    title_label->move(units.X(9), units.Y(112));
    m_title = Field(kTitle, this);
    units.Place(m_title, 32, 110, 188, 14);
    auto* designer_label = new QLabel("Designer", this);
    designer_label->move(units.X(225), units.Y(112));
    m_designer = Field(kDesigner, this);
    units.Place(m_designer, 263, 110, 96, 14);
    auto* description_label = new QLabel("Description", this);
    description_label->move(units.X(9), units.Y(129));
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QString::number(kDescription));
    m_description->setReadOnly(true);
    units.Place(m_description, 7, 141, 352, 160);

    auto* ok = Push("OK", kOk, this);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    m_ok = ok;
    m_cancel = Push("Cancel", kCancel, this);
    m_delete = Push("Delete", kDelete, this);
    m_help = Push("Help", kHelp, this);
    units.Place(m_ok, 59, 308, 50, 14);
    units.Place(m_cancel, 125, 308, 50, 14);
    units.Place(m_delete, 191, 308, 50, 14);
    units.Place(m_help, 257, 308, 50, 14);
    connect(m_ok, &QAbstractButton::clicked, this, &FileSelDialog::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &FileSelDialog::reject);
    connect(m_delete, &QAbstractButton::clicked, this, &FileSelDialog::OnDelete);
    connect(m_help, &QAbstractButton::clicked, this, &FileSelDialog::OnHelp);
    setFixedSize(units.X(366), units.Y(329));

    // The opening state: a new scenario in normal play.
    m_status[0]->setChecked(true);
    m_modes[0]->setChecked(true);
    // setChecked sends no clicked signal, so OnStatus and OnMode do not run here and the list is
    // filled directly.
    FillList();
    ok->setFocus();
}

QAbstractButton* FileSelDialog::Button(int id) const
{
    // Maps a control id to its button. The status and mode ids are taken as consecutive runs
    // starting at kNew and kNormal; any other id gives nullptr.
    switch (id) {
    case kOk:
        return m_ok;
    case kCancel:
        return m_cancel;
    case kDelete:
        return m_delete;
    case kHelp:
        return m_help;
    default:
        if (id >= kNew && id <= kOldByDate)
            return m_status[id - kNew];
        if (id >= kNormal && id <= kHotSeat)
            return m_modes[id - kNormal];
        return nullptr;
    }
}

std::vector<std::string> FileSelDialog::Entries() const
{
    // Returns the texts of the listed files from top to bottom.
    std::vector<std::string> names;
    for (int row = 0; row < m_files->count(); ++row)
        names.push_back(m_files->item(row)->text().toStdString());
    return names;
}

void FileSelDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once shown, the dialog is centred over its parent's top-level window. Without a parent it
    // stays where Qt placed it.
    if (QWidget* owner = parentWidget()) {
        QRect placed = frameGeometry();
        placed.moveCenter(owner->window()->frameGeometry().center());
        move(placed.topLeft());
    }
}

std::vector<FileSelDialog::Listed> FileSelDialog::ListFiles(const char* folder, const char* extension, bool by_date)
{
    std::vector<Listed> found;
    std::error_code error;
    const fs::path where(ResolveGamePath(folder));
    // A folder that cannot be opened, or any error while iterating, ends the loop and keeps the
    // files found so far.
    for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // A link to a battle elsewhere is listed like the battle; anything that is
        // not a regular file (a folder, a pipe) is no battle file.
        if (!EndsWithNoCase(name, extension) || !it->is_regular_file(error))
            continue;
        // A file whose time cannot be read gets time 0, so it sorts last by date.
        const auto time = it->last_write_time(error);
        found.push_back({std::move(name), error ? 0 : static_cast<long long>(time.time_since_epoch().count())});
        error.clear();
    }
    // Taken in name order first, so files of equal time or equal names without
    // regard to case come in one fixed order.
    std::sort(found.begin(), found.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    // By date, the newest file comes first; by name, case is ignored. Example: b.btl, a.btl and
    // A.btl are first sorted into A.btl, a.btl, b.btl, and the stable case-blind sort keeps A.btl
    // ahead of its equal a.btl.
    if (by_date)
        std::stable_sort(found.begin(), found.end(), [](const Listed& a, const Listed& b) { return a.time > b.time; });
    else
        std::stable_sort(found.begin(), found.end(),
                         [](const Listed& a, const Listed& b) { return CompareNoCase(a.name, b.name) < 0; });
    return found;
}

// Chooses what the list shows: scenarios (.scn) from the scenarios folder for New, saves with the
// mode's extension for Old, and no extension at all in the caller mode.
void FileSelDialog::Pattern(const char*& folder, const char*& extension) const
{
    folder = _scenarios_folder.Text();
    extension = kScenarioExtension;
    if (m_mode == 2) {
        extension = nullptr;
        return;
    }
    if (!m_new) {
        folder = _saves_folder.Text();
        extension = SavedExtension(m_mode);
    }
}

void FileSelDialog::FillList()
{
    // Signals are blocked while the list is rebuilt, so ShowInfo runs once at the end rather than
    // for each added row.
    const QSignalBlocker quiet(m_files);
    m_files->clear();
    // Delete is offered only while saved battles are listed; scenarios cannot be deleted here.
    m_delete->setEnabled(!m_new);
    const char* folder = nullptr;
    const char* extension = nullptr;
    Pattern(folder, extension);
    if (extension != nullptr) {
        // Sorts by date only when saves are listed with the third status button checked. Each row
        // keeps its file time under Qt::UserRole.
        for (const Listed& file : ListFiles(folder, extension, !m_new && m_status[2]->isChecked())) {
            auto* item = new QListWidgetItem(QString::fromStdString(file.name), m_files);
            item->setData(Qt::UserRole, file.time);
        }
        if (m_files->count() > 0)
            m_files->setCurrentRow(0);
    }
    ShowInfo();
}

void FileSelDialog::OnStatus()
{
    // Designer and Description are enabled only for scenarios, because ShowInfo fills them only
    // then.
    m_new = m_status[0]->isChecked();
    m_designer->setEnabled(m_new);
    m_description->setEnabled(m_new);
    FillList();
}

void FileSelDialog::OnMode()
{
    const int previous = m_mode;
    for (int i = 0; i < 5; ++i)
        if (m_modes[i]->isChecked())
            m_mode = kModeOfButton[i];
    // The caller mode chooses no file, so the status buttons are disabled in it.
    for (QRadioButton* button : m_status)
        button->setEnabled(m_mode != 2);
    // The scenario list is the same in every mode but the caller's, which lists nothing.
    if (!m_new || previous == 2 || m_mode == 2)
        FillList();
}

void FileSelDialog::OnDelete()
{
    if (m_files->currentItem() == nullptr)
        return;
    // Asks for confirmation first; Cancel leaves the file in place.
    if (MessageBoxX("OK to delete selected file?", "File Selection Dialog", MB_OKCANCEL) != IDOK)
        return;
    // Builds the path from the saves folder and the row's name, joined by a backslash. Delete is
    // enabled only while saves are listed, so the row names a saved battle.
    char name[1200];
    std::snprintf(name, sizeof name, "%s\\%s", _saves_folder.Text(),
                  m_files->currentItem()->text().toStdString().c_str());
    // The entry itself goes: a link is removed, never the file it points to.
    std::error_code error;
    // A failed removal is not reported; the refilled list shows whether the file is gone.
    fs::remove(ResolveGamePath(name), error);
    FillList();
}

void FileSelDialog::ShowInfo()
{
    // Everything is cleared first. An empty list leaves no choice and no stale info; an unreadable
    // file keeps its name as the choice but shows blank fields.
    m_chosen.clear();
    m_title->clear();
    m_turns->clear();
    m_designer->clear();
    m_description->clear();
    const QListWidgetItem* item = m_files->currentItem();
    if (item == nullptr)
        return;
    // The choice is the row text cut to at most 1024 characters.
    m_chosen = item->text().toStdString().substr(0, 1024);
    // The folder depends on what kind of name this is, not on the status buttons.
    const bool saved = IsSavedBattleName(m_chosen);
    const std::string path = GameFile(saved ? _saves_folder : _scenarios_folder, m_chosen.c_str()).Text();
    const std::string disk = OpenablePath(path.c_str());
    std::ifstream in;
    // Only a regular file is opened; anything else is logged as an open error and the fields stay
    // blank.
    if (IsRegularFile(disk))
        in.open(disk);
    if (!in.is_open()) {
        logit(LOG_ERRORS, true, LOG_ERROR, 102, __FILE__, __LINE__, "FileSelDialog::ShowInfo", "%s file open error",
              path.c_str());
        return;
    }
    // The head is read according to m_new and the mode. Designer and Description are filled only
    // for scenarios, with CRLF line ends turned into LF for the text box.
    const BattleHead head = ReadBattleHead(in, m_new, m_mode);
    m_title->setText(QString::fromStdString(head.title));
    m_turns->setText(QString::fromStdString(head.turns));
    if (m_new) {
        m_designer->setText(QString::fromStdString(head.designer));
        m_description->setPlainText(QString::fromStdString(head.description).replace("\r\n", "\n"));
    }
}

void FileSelDialog::OnHelp()
{
    PdfHelp("kdx.pdf");
}
