// The battle generator: writes a large battle folder from a seed.
//
//   battlegen [-s seed] [-n name] [-w width] [-h height] <game folder> <output folder>
//
// The game folder gives the demo's parameter data; the output folder receives
// Maps/, OOBs/, Data/ and Scenarios/ with <name>.map, .oob, .pdt and .scn (name
// "generated" unless given). The same seed always writes the same bytes.

#include "BattleGenerator.h"

#include "model/Count.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

int Usage()
{
    std::cerr << "usage: battlegen [-s seed] [-n name] [-w width] [-h height] <game folder> <output folder>\n";
    return 2;
}

bool Number(const char* text, long long low, long long high, long long& value)
{
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv)
{
    long long seed = 1, width = -1, height = -1;
    std::string name = "generated";
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-s" || arg == "-w" || arg == "-h" || arg == "-n") {
            if (i + 1 == argc)
                return Usage();
            const char* value = argv[++i];
            bool good = true;
            if (arg == "-s")
                good = Number(value, 0, 0xffffffffLL, seed);
            else if (arg == "-w")
                good = Number(value, 40, 1000, width);
            else if (arg == "-h")
                good = Number(value, 40, 1000, height);
            else if (std::strpbrk(value, "/\\.") || !*value)
                good = false;
            else
                name = value;
            if (!good) {
                std::cerr << "battlegen: bad value for " << arg << ": " << value << "\n";
                return Usage();
            }
        } else {
            folders.push_back(arg);
        }
    }
    if (folders.size() != 2)
        return Usage();
    BattleGenOptions options = BattleFolderOptions(static_cast<uint32_t>(seed));
    options.name = name;
    if (width > 0)
        options.width = static_cast<int>(width);
    if (height > 0)
        options.height = static_cast<int>(height);
    try {
        const std::string data = GeneratedParameterData(folders[0], options.maxVisibility);
        Count battle;
        const int counters = GenerateBattle(battle, options, data);
        std::string why;
        if (!WriteBattleFolder(battle, data, folders[1], name, why)) {
            std::cerr << "battlegen: " << why << "\n";
            return 1;
        }
        std::cout << folders[1] << "/Scenarios/" << name << ".scn: " << options.width << " x " << options.height
                  << ", " << counters << " counters\n";
    } catch (const std::exception& e) {
        std::cerr << "battlegen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
