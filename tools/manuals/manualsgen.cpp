// Writes the game's PDF manuals from their Markdown sources:
//   manualsgen <game folder> <source folder>
// Each "<name>.md" of the source folder becomes "Manuals/<name>.pdf" in the game folder.
#include "ManualWriter.h"

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: manualsgen <game folder> <source folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    namespace fs = std::filesystem;
    const fs::path game(argv[1]);
    const fs::path sources(argv[2]);
    std::error_code code;
    fs::create_directories(game / "Manuals", code);
    for (const manuals::ManualName& manual : manuals::Manuals()) {
        const fs::path source = sources / (std::string(manual.source) + ".md");
        std::ifstream in(source, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "manualsgen: cannot read %s\n", source.string().c_str());
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        // Written beside the manual and renamed, so a failed run leaves the old one.
        const fs::path target = game / "Manuals" / manual.pdf;
        const fs::path part = target.string() + ".part";
        std::string error;
        if (!manuals::WriteManual(text.str(), sources.string(), part.string(), error)) {
            std::fprintf(stderr, "manualsgen: %s: %s\n", source.string().c_str(), error.c_str());
            fs::remove(part, code);
            return 1;
        }
        fs::rename(part, target, code);
        if (code) {
            std::fprintf(stderr, "manualsgen: cannot write %s: %s\n", target.string().c_str(), code.message().c_str());
            return 1;
        }
    }
    return 0;
}
