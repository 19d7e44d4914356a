#pragma once

#include "platform/Prompt.h"

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>

// One file kind as the file dialogs show it: the filter in the classic form
// ("Battle Files (*.btl)|*.btl|"), the default extension without the dot, the
// default file name, the data folder and whether the kind is read and written in
// binary mode.
class XCData
{
  public:
    XCData(std::uint32_t flags = 0, const char* filter = "", const char* first_spare = "",
           const char* second_spare = "", const char* extension = "", bool encrypted = false);

    void SetFilter(const char* filter) { m_filter = filter ? filter : ""; }
    void SetFirstSpare(const char* text) { m_first_spare = text ? text : ""; }
    void SetSecondSpare(const char* text) { m_second_spare = text ? text : ""; }
    void SetExtension(const char* extension) { m_extension = extension ? extension : ""; }
    void SetFileName(const char* name) { m_file_name = name ? name : ""; }
    void SetFolder(const char* folder) { m_folder = folder ? folder : ""; }
    void SetEncrypted(bool encrypted) { m_encrypted = encrypted; }

    std::uint32_t Flags() const { return m_flags; }
    const char* Filter() const { return m_filter.c_str(); }
    const char* FirstSpare() const { return m_first_spare.c_str(); }
    const char* SecondSpare() const { return m_second_spare.c_str(); }
    const char* Extension() const { return m_extension.c_str(); }
    const char* FileName() const { return m_file_name.c_str(); }
    const char* Folder() const { return m_folder.c_str(); }
    bool Encrypted() const { return m_encrypted; }

  private:
    std::uint32_t m_flags;
    std::string m_filter;
    std::string m_first_spare;
    std::string m_second_spare;
    std::string m_extension;
    std::string m_file_name;
    std::string m_folder;
    bool m_encrypted;
};

// Turns a classic filter ("Battle Files (*.btl)|*.btl|All Files (*.*)|*.*|") into
// Qt's ("Battle Files (*.btl);;All Files (*)"): each description shows the patterns
// that really apply.
QString QtFileFilter(const char* filter);

// The file dialogs, shown through the prompt service (Prompt.h) and centred on
// their parent. The initial name is built from the game's home folder, the dialog
// folder and the file name's last component; an empty name shows "*.<extension>".
class XCFileDialog
{
  public:
    // With a dialog folder and a parent.
    XCFileDialog(bool save, const char* folder, const char* extension, const char* file_name,
                 std::uint32_t flags, const char* filter, QWidget* parent);
    // Without: the dialog starts in the home folder with the file name under it.
    XCFileDialog(bool save, const char* extension, const char* file_name, std::uint32_t flags,
                 const char* filter);

    // True when a name was chosen.
    bool DoModal();
    const QString& PathName() const { return m_chosen; }
    const FileDialogRequest& Request() const { return m_request; }
    // The dialog's title; without one the dialog is titled for opening or saving.
    void SetTitle(const QString& title) { m_request.title = title; }
    // The asker's check of a name to save under (see FileDialogRequest::refuses).
    void SetRefusal(std::function<bool(const QString&)> refuses) { m_request.refuses = std::move(refuses); }

  private:
    FileDialogRequest m_request;
    QString m_chosen;
};

class XCFileOpenDialog : public XCFileDialog
{
  public:
    XCFileOpenDialog(const char* folder, const char* extension, const char* file_name, std::uint32_t flags,
                     const char* filter, QWidget* parent)
        : XCFileDialog(false, folder, extension, file_name, flags, filter, parent)
    {
    }
};

class XCFileSaveDialog : public XCFileDialog
{
  public:
    XCFileSaveDialog(const char* folder, const char* extension, const char* file_name, std::uint32_t flags,
                     const char* filter, QWidget* parent)
        : XCFileDialog(true, folder, extension, file_name, flags, filter, parent)
    {
    }
};

// The document frame window: the current file's name, whether it changed, the
// folder the file dialogs start in and whether the kind is binary, with the New,
// Open, Save, Save As and Exit flows. The content of a file is left to the five
// pure operations that the menu layers implement.
class XCWindow : public QMainWindow
{
    Q_OBJECT

  public:
    explicit XCWindow(const char* file_name = nullptr, QWidget* parent = nullptr);
    ~XCWindow() override;

    // Whether the window may close; asks to save a changed file.
    virtual bool CanClose();
    // Saves under the current name, or asks for one when there is none.
    virtual void OnFileSave();
    // Asks for a name and saves.
    virtual void OnFileSaveAs();
    // Resets the document to a new, empty one.
    virtual void NewData() = 0;
    // Reads the document; false on a data error.
    virtual bool ReadData(std::istream& in, const char* file_name) = 0;
    // Writes the document; false on failure.
    virtual bool WriteData(std::ostream& out) = 0;
    // Describe the file kind for the Open and the Save dialogs.
    virtual void OpenData(XCData& data) = 0;
    virtual void SaveData(XCData& data) = 0;
    // The name the Open dialog starts with, for the kind `data` describes: the
    // kind's default name unless a layer knows a file that is there.
    virtual std::string OpenName(const XCData& data) { return data.FileName(); }
    // True when the document must not be written under `name`; the refusal has
    // been told to the player. Nothing is refused here.
    virtual bool RefusesSaveName(const std::string&) { return false; }

    void OnFileNew();
    void OnFileOpen();
    // Asks the window to close, once the current event is done.
    void OnFileExit();
    // Reads or writes the current file; errors are reported and leave the document as it is.
    virtual void ReadFile();
    void WriteFile();

    void SetFileName(const char* name) { m_file_name = name ? name : ""; }
    void SetFolder(const char* folder) { m_folder = folder ? folder : ""; }
    void SetChanged(bool changed) { m_changed = changed; }
    bool IsChanged() const { return m_changed; }
    const char* FileName() const { return m_file_name.c_str(); }
    const char* Folder() const { return m_folder.c_str(); }
    bool IsBinary() const { return m_binary; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    // A write of the current file has ended: `saved` when the new file stands whole
    // under its name, false when the last good file was kept. What tells the player
    // that the file is ready waits for this, since the writer runs before the new
    // file replaces the old one.
    virtual void FileWritten(bool /*saved*/) {}

  private:
    void PauseScrolling(const char* function);
    void ResumeScrolling(const char* function);

    bool m_changed = false;
    std::string m_file_name;
    std::string m_folder;
    bool m_binary = false;
};
