// The map writer: turns a plain map source (version 1, readable and editable as
// text) into a map file in the current form, a map file back into a plain
// source, and makes generated maps from a seed. See "Map file" in docs/formats.md.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SafeFile.h"
#include "foundation/Startup.h"
#include "model/Map.h"
#include "model/MapFile.h"
#include "model/MapGenerator.h"

namespace {

// Printed to standard error for every command line that cannot be used, always with exit code 2.
const char* const kUsage =
    "usage:\n"
    "  mapwriter build SOURCE MAP                 a plain source (or any map file) to a map file\n"
    "  mapwriter plain MAP SOURCE                 a map file to its plain source\n"
    "  mapwriter generate WIDTH HEIGHT SEED OUT   a generated map, WIDTH and HEIGHT 1 to 1024\n"
    "options:\n"
    "  --open               write the grids scrambled but not sealed\n"
    "  --plain              (generate) write the plain source form\n"
    "  --mirror             complete two-sided hexside features on both hexes\n"
    "  --normalize-levels   shift the levels to start at 0, cutting them at 26\n"
    "  --home DIR           the game folder whose Maps folder sub-map names refer to\n"
    "                       (default: the current folder)\n"
    "  --key TEXT           the scramble key text of the format\n"
    "  --password TEXT      the seal password of the format\n"
    "  --iterations N       the seal iteration count of the format\n";

// The parsed command line: the words are the non-option arguments in the order given, the first
// being the command; the flags only fill the options and switches.
struct Arguments
{
    std::vector<std::string> words;
    MapFileOptions options;
    bool plain = false;
    bool mirror = false;
    bool normalize = false;
    std::string home;
};

// The whole text must be a number: "12x" fails because the parse stops before the end, "" fails
// with no digits, a value too large for long long fails as out of range, and a number outside low
// to high fails too.
bool ParseNumber(const std::string& text, long long low, long long high, long long& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

// Options may stand anywhere among the words. An unknown "--" option, or an option that needs a
// value given as the last argument, makes the whole line fail; a lone "-" or "-x" is kept as a
// word.
bool ParseArguments(int argc, char** argv, Arguments& args)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        // Steps past the value, so that the loop does not read it again as a word.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        const char* text = nullptr;
        if (word == "--open") {
            args.options.seal = false;
        } else if (word == "--plain") {
            args.plain = true;
        } else if (word == "--mirror") {
            args.mirror = true;
        } else if (word == "--normalize-levels") {
            args.normalize = true;
        } else if (word == "--home") {
            if (!value(text))
                return false;
            args.home = text;
        } else if (word == "--key") {
            if (!value(text))
                return false;
            args.options.scramble_text = text;
        } else if (word == "--password") {
            if (!value(text))
                return false;
            args.options.seal_password = text;
        } else if (word == "--iterations") {
            long long n = 0;
            // The range 1 to 100000000 keeps the count within int for the cast below.
            if (!value(text) || !ParseNumber(text, 1, 100000000, n))
                return false;
            args.options.seal_iterations = static_cast<int>(n);
        } else if (word.starts_with("--")) {
            return false;
        } else {
            args.words.emplace_back(word);
        }
    }
    return true;
}

// The options' key, password and iterations are used to read scrambled or sealed files; an open
// error and a read refusal are reported here, so callers only return 1.
bool ReadMapFile(const std::string& path, const MapFileOptions& options, Map& map)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "mapwriter: " << path << " file open error\n";
        return false;
    }
    MapFileError error;
    if (!map.Read(in, path.c_str(), options, &error)) {
        std::cerr << "mapwriter: " << error.message.Text() << ": " << error.reason.Text() << "\n";
        return false;
    }
    return true;
}

// Saved through the program's one save routine, so that a failed write never
// destroys the last good file and a link at a temporary name is never followed.
bool WriteMapFile(const std::string& path, const Map& map, const MapFileOptions& options)
{
    MapFileError error;
    std::string why;
    // Starts true, so that when the save fails before the writer runs, the save routine's reason
    // is the one printed.
    bool formed = true;
    bool saved = SaveFileSafely(
        path,
        [&](std::ostream& out) {
            formed = map.Write(out, options, &error);
            return formed;
        },
        &why);
    if (saved)
        return true;
    // Tells a map that could not be written apart from a file that could not be saved, and prints
    // the reason of whichever failed.
    if (!formed)
        std::cerr << "mapwriter: " << path << ": " << error.reason.Text() << "\n";
    else
        std::cerr << "mapwriter: " << why << "\n";
    return false;
}

// Applied after reading or generating and before writing, mirroring first and then normalizing the
// levels.
void Prepare(Map& map, const Arguments& args)
{
    if (args.mirror)
        map.MakeSidesSymmetric();
    if (args.normalize)
        map.NormalizeLevels(false);
}

// The words are the command, the input and the output; without toPlain the version is left as the
// options have it.
int Build(const Arguments& args, bool toPlain)
{
    Map map;
    if (!ReadMapFile(args.words[1], args.options, map))
        return 1;
    Prepare(map, args);
    MapFileOptions options = args.options;
    if (toPlain)
        options.version = kMapVersionPlain;
    return WriteMapFile(args.words[2], map, options) ? 0 : 1;
}

int Generate(const Arguments& args)
{
    long long width = 0, height = 0, seed = 0;
    // Each bound is checked before any cast: a seed of 4294967296 is refused, so the uint32_t cast
    // below never wraps.
    if (!ParseNumber(args.words[1], 1, Map::kMaxSide, width) ||
        !ParseNumber(args.words[2], 1, Map::kMaxSide, height) || !ParseNumber(args.words[3], 0, 0xFFFFFFFFLL, seed)) {
        std::cerr << "mapwriter: the width and height must lie in 1 to " << Map::kMaxSide
                  << ", the seed in 0 to 4294967295\n"
                  << kUsage;
        // A bad number counts as a wrong command line, so it exits with 2 like the usage errors,
        // not with 1 like a failed read or write.
        return 2;
    }
    Map map;
    GenerateMap(map, static_cast<int>(width), static_cast<int>(height), static_cast<uint32_t>(seed));
    Prepare(map, args);
    MapFileOptions options = args.options;
    if (args.plain)
        options.version = kMapVersionPlain;
    return WriteMapFile(args.words[4], map, options) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!ParseArguments(argc, argv, args) || args.words.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::error_code ec;
    // A failed current_path is not reported; it sets ec and gives an empty path.
    const std::filesystem::path home = args.home.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(args.home);
    _GameHomeDirectory = home.string().c_str();
    // The map writer reports refusals itself; nothing goes to the game's logs.
    args.options.log = false;

    const std::string& command = args.words[0];
    // The word count must fit the command exactly, so build and plain take three words and
    // generate takes five; any other form falls through to the usage text.
    if ((command == "build" || command == "plain") && args.words.size() == 3)
        return Build(args, command == "plain");
    if (command == "generate" && args.words.size() == 5)
        return Generate(args);
    std::cerr << kUsage;
    return 2;
}
