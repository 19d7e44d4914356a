// The game's executable. For now it knows only its version switch; the
// windowed game grows around it.
#include <cstdio>
#include <cstring>

namespace {

// The command line's switches follow a "-"; "V" asks for the version line.
bool AsksForVersion(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && std::strchr(argv[i] + 1, 'V') != nullptr)
            return true;
    return false;
}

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
    if (AsksForVersion(argc, argv)) {
        PrintVersion();
        return 0;
    }
    std::fputs("kdx: the windowed game is not built yet; try -V\n", stderr);
    return 0;
}
