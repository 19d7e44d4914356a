// Paints the map art into a game folder: artgen <game folder>.
#include "CoverArt.h"
#include "InfoArt.h"
#include "MapArt.h"
#include "ScreenArt.h"
#include "ToolBarArt.h"
#include "UnitArt.h"
#include "FigureArt.h"

#include "foundation/Logging.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen <game folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    // The bitmap writer notes every file it opens; a build needs only the errors.
    _engine_log_path = "/dev/null";
    std::string error;
    if (!WriteMapArt(argv[1], error) || !WriteUnitArt(argv[1], error) || !WriteFigureArt(argv[1], error) ||
        !WriteInfoArt(argv[1], error) || !WriteToolBarArt(argv[1], error) || !WriteCoverArt(argv[1], error) ||
        !WriteScreenArt(argv[1], error)) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
