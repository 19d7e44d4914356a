#include "platform/PdfHelp.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace
{
DocumentOpener& Opener()
{
    static DocumentOpener opener;
    return opener;
}

// The game's manuals by the titles they carry.
struct ManualTitle {
    const char* file;
    const char* title;
};
constexpr ManualTitle kManualTitles[] = {
    {"kdx.pdf", "The Game and Its Rules"}, {"user.pdf", "User Manual"},
    {"started.pdf", "Getting Started"},    {"notes.pdf", "Campaign and Scenario Notes"},
    {"changelog.pdf", "Change History"},
};

// The title a box about the manual carries: the manual's own title for one of the
// game's manuals, else the file's name.
QString TitleOf(const QString& path)
{
    const QString file = QFileInfo(path).fileName();
    for (const ManualTitle& manual : kManualTitles)
        if (file.compare(QLatin1String(manual.file), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(manual.title);
    return file;
}

// The manual did not open: the log gets its line with the name as the game writes
// it, and the player a box in plain words that names the manual, gives the file's
// place as this system writes paths, and says why.
void ReportNotOpened(const std::string& name, const std::string& path, const char* why)
{
    logit(LOG_ENGINE, false, LOG_WARNING, 100, __FILE__, __LINE__, "PdfHelp", "%s could not be opened: %s",
          name.c_str(), why);
    if (_unattended_test)
        return;
    const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    const QString title = TitleOf(file);
    const QString what = title == QFileInfo(file).fileName() ? QString("The manual %1").arg(title)
                                                             : QString("The manual \"%1\"").arg(title);
    const QString text = QString("%1 could not be shown: %2.\n\nThe manual is the file\n%3")
                             .arg(what, QString::fromUtf8(why), QDir::toNativeSeparators(file));
    MessageBoxX(text.toUtf8().constData(), title.toUtf8().constData(), MB_OK | MB_ICONWARNING);
}

// Hands the file to the desktop. Where xdg-open is installed it is run and its
// answer waited for without blocking: it fails when the desktop has no program
// for PDF files. Elsewhere the desktop services answer at once.
bool OpenWithDesktop(const QUrl& url, const std::string& name, const std::string& path)
{
    const QString launcher = QStandardPaths::findExecutable("xdg-open");
    if (launcher.isEmpty())
        return QDesktopServices::openUrl(url);
    auto* process = new QProcess();
    QObject::connect(process, &QProcess::finished, process,
                     [process, name, path](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             ReportNotOpened(name, path, "this computer has no program that shows PDF files");
                         process->deleteLater();
                     });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, name, path](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            ReportNotOpened(name, path,
                            "the desktop's program that opens files (xdg-open) could not be started");
            process->deleteLater();
        });
    process->start(launcher, {url.toString()});
    return true;
}
} // namespace

DocumentOpener SetDocumentOpener(DocumentOpener opener)
{
    DocumentOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}

void PdfHelp(const char* file_name)
{
    const TextString name = GameFile(_manuals_folder, file_name);
    if (!FileExists(name.Text())) {
        logit(LOG_ENGINE, false, LOG_WARNING, 100, __FILE__, __LINE__, "PdfHelp", "%s not found",
              name.Text());
        return;
    }
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "PdfHelp",
              "in %s(), pdf_file %s, gfnam %s", "PdfHelp", file_name ? file_name : "", name.Text());
    const std::string path = OpenablePath(name.Text());
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    const DocumentOpener& opener = Opener();
    const bool handed = opener ? opener(url) : OpenWithDesktop(url, name.Text(), path);
    if (!handed)
        ReportNotOpened(name.Text(), path, "this computer has no program that shows PDF files");
}
