#pragma once

#include <QUrl>

#include <functional>

// Opens one of the game's PDF manuals ("user.pdf") from the "Manuals" folder with
// the viewer the desktop associates with PDF files. A name with a folder part is
// taken as it stands. A missing manual is only logged. When no program shows the
// file (the opener refuses it, or the desktop's opener fails), the log gets a line
// and the player a box, titled with the manual's title, that names the manual,
// gives its file as this system writes paths and says why it was not shown.
void PdfHelp(const char* file_name);

// What hands a local file to the desktop's viewer, false when none took it; tests
// install one that records.
using DocumentOpener = std::function<bool(const QUrl&)>;
// Installs `opener`; an empty one puts QDesktopServices back. Returns the one it replaced.
DocumentOpener SetDocumentOpener(DocumentOpener opener);
