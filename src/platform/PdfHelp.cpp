#include "platform/PdfHelp.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"

#include <QDesktopServices>
#include <QString>

namespace
{
DocumentOpener& Opener()
{
    static DocumentOpener opener;
    return opener;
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
    if (opener)
        opener(url);
    else
        QDesktopServices::openUrl(url);
}
