// The game's executable. The version switch is answered before any Qt object
// exists, so that it needs no display; the windowed game grows around the rest.
#include "shell/CommandLine.h"

#include <cstdio>

namespace
{
void PrintVersion()
{
    std::fputs("Brevisk ", stdout);
    std::fputs("4.05.6 ", stdout);
    std::fputs("Sep 19 2026 ", stdout);
    std::fputs(" RELEASE", stdout);
    std::fputs("\n", stdout);
}
} // namespace

int main(int argc, char** argv)
{
    CommandLine line = ParseCommandLine(CommandLineText(argc, argv));
    if (line.version) {
        PrintVersion();
        return 0;
    }
    std::fputs("kdx: the windowed game is not built yet; try -V\n", stderr);
    return 0;
}
