#include "platform/PdfHelp.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"

#include <QDesktopServices>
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

// A box that names the manual and says why it did not open.
void ReportNotOpened(const char* path, const char* why)
{
    logit(LOG_ENGINE, true, LOG_WARNING, 100, __FILE__, __LINE__, "PdfHelp", "%s could not be opened: %s", path, why);
}

// Hands the file to the desktop. Where xdg-open is installed it is run and its
// answer waited for without blocking: it fails when the desktop has no program
// for PDF files. Elsewhere the desktop services answer at once.
bool OpenWithDesktop(const QUrl& url, const std::string& path)
{
    const QString launcher = QStandardPaths::findExecutable("xdg-open");
    if (launcher.isEmpty())
        return QDesktopServices::openUrl(url);
    auto* process = new QProcess();
    QObject::connect(process, &QProcess::finished, process, [process, path](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            ReportNotOpened(path.c_str(), "this computer has no program that shows PDF files");
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        ReportNotOpened(path.c_str(), "the desktop's opener (xdg-open) could not be started");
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
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(OpenablePath(name.Text())));
    const DocumentOpener& opener = Opener();
    const bool handed = opener ? opener(url) : OpenWithDesktop(url, name.Text());
    if (!handed)
        ReportNotOpened(name.Text(), "this computer has no program that shows PDF files");
}
