/*
 * Turns classic "description|patterns|" filters into Qt filters, builds the open and save dialogs,
 * and runs a document window's New, Open, Save, Save As and Exit flows. The window keeps the
 * current file name, the changed flag, the dialog folder and the binary flag, while subclasses
 * supply the content through NewData, ReadData, WriteData, OpenData and SaveData. Open and Save As
 * ask the subclass for an XCData that describes the file kind, show a dialog built from it, store
 * the chosen name and then call ReadFile or WriteFile. CanClose guards New, Open and the close
 * event, and edge scrolling is paused around each dialog and resumed on every way out.
 */
#include "platform/Window.h"

#include "foundation/Auxiliary.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/SafeFile.h"
#include "foundation/Startup.h"
#include "platform/Xc.h"

#include <QCloseEvent>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Each null text becomes an empty string, so the getters never hand out a null pointer; the file
// name and folder start empty.
XCData::XCData(std::uint32_t flags, const char* filter, const char* first_spare, const char* second_spare,
               const char* extension, bool encrypted)
    : m_flags(flags), m_filter(filter ? filter : ""), m_first_spare(first_spare ? first_spare : ""),
      m_second_spare(second_spare ? second_spare : ""), m_extension(extension ? extension : ""),
      m_encrypted(encrypted)
{
}

namespace
{
// A description's own trailing "(...)" is replaced by the patterns that really apply.
QString Described(QString description, const QString& patterns)
{
    // The old patterns are stripped only when the text ends with ')': "Battle Files (*.btl)" with
    // "*.btl" gives "Battle Files (*.btl)", and "All Files (*.*)" with "*.*" gives "All Files
    // (*)".
    description = description.trimmed();
    int open = description.lastIndexOf('(');
    if (open >= 0 && description.endsWith(')'))
        description = description.left(open).trimmed();
    QStringList list;
    // Patterns "*.a;*.b" become "(*.a *.b)", and empty pieces between semicolons are dropped.
    for (const QString& pattern : patterns.split(';', Qt::SkipEmptyParts))
        list << (pattern.trimmed() == "*.*" ? QString("*") : pattern.trimmed());
    return description + " (" + list.join(' ') + ")";
}

QString HomeFolder()
{
    QString home = QString::fromUtf8(_GameHomeDirectory.Text());
    // With no game home directory set, dialogs start in the process's current directory.
    return home.isEmpty() ? QString::fromStdString(fs::current_path().string()) : home;
}

QString GamePath(const std::string& name)
{
    return QString::fromStdString(ResolveGamePath(name.c_str()));
}

QString Pattern(const char* extension)
{
    return HomeFolder() + "/*." + QString::fromUtf8(extension ? extension : "");
}

// The path a current-file name stands for: as given when it exists, else a game file name.
std::string DiskPath(const std::string& name)
{
    // The error_code overload makes a failed existence check count as absent instead of throwing,
    // so such a name falls through to ResolveGamePath.
    std::error_code error;
    if (fs::exists(name, error))
        return name;
    return ResolveGamePath(name.c_str());
}
} // namespace

QString QtFileFilter(const char* filter)
{
    // A null filter gives an empty list, and so an empty Qt filter.
    QStringList parts = QString::fromUtf8(filter ? filter : "").split('|');
    QStringList filters;
    // The parts are taken in pairs. "A (*.a)|*.a|B (*.b)|*.b|" splits into five parts, and the
    // trailing empty fifth part has no partner, so the i + 1 bound skips it.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // A pair that is empty on both sides, as from "||", adds no filter.
        if (parts[i].trimmed().isEmpty() && parts[i + 1].trimmed().isEmpty())
            continue;
        filters << Described(parts[i], parts[i + 1]);
    }
    return filters.join(";;");
}

XCFileDialog::XCFileDialog(bool save, const char* folder, const char* extension, const char* file_name,
                           std::uint32_t /*flags*/, const char* filter, QWidget* parent)
{
    std::string name = file_name ? file_name : "";
    std::string dialog_folder = folder ? folder : "";
    m_request.save = save;
    m_request.parent = parent;
    // An empty dialog folder means the home folder; otherwise the folder is resolved as a game
    // path.
    m_request.directory = dialog_folder.empty() ? HomeFolder() : GamePath(dialog_folder);
    // Only the file name's last component is kept, joined to the dialog folder with a backslash
    // before resolving.
    m_request.file_name = name.empty() ? Pattern(extension) : GamePath(dialog_folder + "\\" + LastComponent(name));
    m_request.filter = QtFileFilter(filter);
    m_request.default_suffix = QString::fromUtf8(extension ? extension : "");
}

XCFileDialog::XCFileDialog(bool save, const char* extension, const char* file_name, std::uint32_t /*flags*/,
                           const char* filter)
{
    std::string name = file_name ? file_name : "";
    m_request.save = save;
    m_request.directory = HomeFolder();
    // Unlike the folder constructor, the whole file name is resolved, with no dialog folder in
    // front.
    m_request.file_name = name.empty() ? Pattern(extension) : GamePath(name);
    m_request.filter = QtFileFilter(filter);
    m_request.default_suffix = QString::fromUtf8(extension ? extension : "");
}

bool XCFileDialog::DoModal()
{
    std::optional<QString> chosen = AskFileName(m_request);
    // An empty answer counts as a cancel, and PathName keeps its earlier value.
    if (!chosen || chosen->isEmpty())
        return false;
    m_chosen = *chosen;
    return true;
}

XCWindow::XCWindow(const char* file_name, QWidget* parent)
    : QMainWindow(parent), m_file_name(file_name ? file_name : "")
{
}

XCWindow::~XCWindow() = default;

void XCWindow::PauseScrolling(const char* function)
{
    // Only edge scrolling is paused, yet ResumeScrolling clears the flag whatever the scrolling
    // type.
    if (_scrolling_type.load() == SCROLL_WINDOW_EDGE)
        _pause_auto_scrollX = 1;
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, function, "in %s(), _pause_auto_scrollX %d",
              function, _pause_auto_scrollX.load());
}

void XCWindow::ResumeScrolling(const char* function)
{
    _pause_auto_scrollX = 0;
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, function, "in %s(), _pause_auto_scrollX %d",
              function, _pause_auto_scrollX.load());
}

bool XCWindow::CanClose()
{
    // Unattended tests never stop on a question: the document is marked unchanged and the window
    // may close.
    if (_unattended_test) {
        m_changed = false;
        return true;
    }
    // A game run from a write-protected place could not save anyway.
    if (XcIsReadOnly(HomeFolder().toLocal8Bit().constData()))
        return true;
    if (!m_changed)
        return true;
    int answer = MessageBoxX("Do you want to save the current file?", "File Has Changed",
                             MB_YESNOCANCEL | MB_ICONQUESTION);
    update();
    switch (answer) {
    case IDCANCEL:
        return false;
    case IDYES:
        // The return value reflects the save: a cancelled Save As dialog, a refused name or a
        // failed write leaves m_changed set, so the close is refused.
        SetFolder(_scenarios_folder.Text());
        OnFileSave();
        return !m_changed;
    // No, and any other answer, discards the changes.
    default:
        m_changed = false;
        return true;
    }
}

void XCWindow::OnFileNew()
{
    if (!CanClose())
        return;
    m_file_name.clear();
    m_changed = false;
    NewData();
}

void XCWindow::OnFileOpen()
{
    PauseScrolling("XCWindow::OnFileOpen");
    if (CanClose()) {
        XCData data;
        OpenData(data);
        // ReadFile opens the stream in binary mode by this flag, so it has to be set from the kind
        // before the read.
        m_binary = data.Encrypted();
        // The window's folder goes into the data before OpenName sees it, so a layer can use it to
        // choose the start name.
        data.SetSecondSpare(m_folder.c_str());
        const std::string name = OpenName(data);
        XCFileOpenDialog dialog(m_folder.c_str(), data.Extension(), name.c_str(), data.Flags(), data.Filter(),
                                this);
        update();
        if (dialog.DoModal()) {
            update();
            std::string chosen = dialog.PathName().toStdString();
            // ReadFile reads m_file_name, so the name has to be stored first.
            SetFileName(chosen.c_str());
            _battle_base_name = BattleBaseName(chosen.c_str());
            ReadFile();
        }
    }
    ResumeScrolling("XCWindow::OnFileOpen");
}

void XCWindow::OnFileSave()
{
    if (m_file_name.empty()) {
        OnFileSaveAs();
        return;
    }
    // A refused name writes nothing and leaves the document marked changed.
    if (RefusesSaveName(m_file_name))
        return;
    XCData data;
    SaveData(data);
    m_binary = data.Encrypted();
    WriteFile();
}

void XCWindow::OnFileSaveAs()
{
    PauseScrolling("XCWindow::OnFileSaveAs");
    XCData data;
    SaveData(data);
    m_binary = data.Encrypted();
    data.SetSecondSpare(m_folder.c_str());
    XCFileSaveDialog dialog(m_folder.c_str(), data.Extension(), data.FileName(), data.Flags(), data.Filter(), this);
    // A refused name is refused in the dialog, before it asks to replace the file.
    dialog.SetRefusal([this](const QString& name) { return RefusesSaveName(name.toStdString()); });
    update();
    // An unattended run names its save itself, unless its script has answered the
    // dialog ahead, as it answers every other file dialog.
    if (_unattended_test && !FileAnswerQueued()) {
        // The name stays within 511 characters by shortening the base, never the
        // suffix: cut the other way, a base of full length would name the battle
        // that was read and write over it.
        const std::string suffix = std::string(" TEST TRIAL") + ".btl";
        std::string name = _battle_base_name.Text();
        // The suffix " TEST TRIAL.btl" is 15 characters, so the base is cut to kMaxBattleBaseName
        // minus 15. The base "Hill" becomes "Hill TEST TRIAL.btl".
        name.resize(std::min(name.size(), static_cast<size_t>(kMaxBattleBaseName) - suffix.size()));
        name += suffix;
        SetFileName(name.c_str());
        WriteFile();
    } else if (dialog.DoModal()) {
        update();
        std::string chosen = dialog.PathName().toStdString();
        // A refused name is not taken: the battle keeps its name and stays changed.
        if (RefusesSaveName(chosen)) {
            ResumeScrolling("XCWindow::OnFileSaveAs");
            return;
        }
        SetFileName(chosen.c_str());
        std::string base = LastComponent(chosen);
        // The cut is at the last dot, so "a.b.btl" keeps "a.b", and a name without a dot is kept
        // whole.
        size_t dot = base.rfind('.');
        if (dot != std::string::npos)
            base.resize(dot);
        _battle_base_name = base.substr(0, kMaxBattleBaseName).c_str();
        WriteFile();
    }
    ResumeScrolling("XCWindow::OnFileSaveAs");
}

void XCWindow::ReadFile()
{
    const char* name = m_file_name.c_str();
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "XCWindow::ReadFile", "in %s(), _filename is %s",
              "XCWindow::ReadFile", name);
    // Existence is checked on the name as stored, but the stream opens DiskPath, which is the name
    // itself when it exists or else its game path.
    if (!FileExists(name)) {
        logit(LOG_ERRORS, true, LOG_ERROR, 100, __FILE__, __LINE__, "XCWindow::ReadFile", "%s not found", name);
        return;
    }
    std::ifstream file(DiskPath(m_file_name), m_binary ? std::ios::in | std::ios::binary : std::ios::in);
    if (!file) {
        logit(LOG_ERRORS, true, LOG_ERROR, 102, __FILE__, __LINE__, "XCWindow::ReadFile", "%s file open error", name);
        return;
    }
    // The counting buffer lets a data error report the line at or before which reading stopped.
    CountingStreamBuffer counting(file.rdbuf());
    std::istream in(&counting);
    ClearReadError();
    // Only a successful read clears the changed flag; a failed one leaves it as it was.
    if (ReadData(in, name))
        m_changed = false;
    else
        logit(LOG_ERRORS, true, LOG_ERROR, 1000, __FILE__, __LINE__, "XCWindow::ReadFile",
              "%s file data error, at or before line %lld", name, static_cast<long long>(counting.ReportLine()));
}

// The old file stays as it was until the new one is complete: the document goes to a
// temporary file beside it, which replaces it only when the writer answered true
// and every byte reached the disk.
void XCWindow::WriteFile()
{
    const char* name = m_file_name.c_str();
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "XCWindow::WriteFile", "in %s(), _filename is %s",
              "XCWindow::WriteFile", name);
    // Saved through the program's one save routine: the old file stays as it was
    // until the new one is complete and on the disk, and no link is followed.
    std::string path = ResolveGamePath(name);
    // Starting at Create means an empty resolved path, where no save is tried, is logged as an
    // open error.
    SaveFailure failure = SaveFailure::Create;
    if (!path.empty() && SaveFileSafely(path, [this](std::ostream& out) { return WriteData(out); }, nullptr, &failure)) {
        // m_changed is cleared before FileWritten runs, so its override sees a saved document.
        // FileWritten is called once whichever way the write ends.
        m_changed = false;
        FileWritten(true);
        return;
    }
    if (failure == SaveFailure::Data)
        logit(LOG_ERRORS, true, LOG_ERROR, 108, __FILE__, __LINE__, "XCWindow::WriteFile", "%s file write error",
              name);
    else if (failure == SaveFailure::Complete)
        logit(LOG_ERRORS, true, LOG_ERROR, 103, __FILE__, __LINE__, "XCWindow::WriteFile", "%s file close error",
              name);
    else
        logit(LOG_ERRORS, true, LOG_ERROR, 102, __FILE__, __LINE__, "XCWindow::WriteFile", "%s file open error",
              name);
    FileWritten(false);
}

void XCWindow::OnFileExit()
{
    // The queued call lets the current handler, such as a menu slot, return before close() runs;
    // closeEvent then asks CanClose.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void XCWindow::closeEvent(QCloseEvent* event)
{
    // An ignored event keeps the window open when the player cancels or the save did not complete.
    if (CanClose())
        event->accept();
    else
        event->ignore();
}
