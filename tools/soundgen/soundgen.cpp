// The sound generator: writes the unit-sound table "Data/sounds.dat", every sound
// it names, the cover and victory sounds and the music into a game folder.
//
//   soundgen <game folder>     writes every file (only those whose bytes changed)
//   soundgen --list            prints the files' names
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Sounds.h"

namespace fs = std::filesystem;

namespace
{

bool SameBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return old == bytes;
}

// Writes beside the target and renames, so a failed write leaves the old file.
bool Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", temporary.string().c_str());
            return false;
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "soundgen: cannot rename %s: %s\n", temporary.string().c_str(), error.message().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const std::string& name : soundgen::FileNames())
            std::puts(name.c_str());
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen <game folder> | --list\n");
        return 2;
    }
    const fs::path root = argv[1];
    int written = 0;
    for (const std::string& name : soundgen::FileNames()) {
        const soundgen::GeneratedFile file = soundgen::Make(name);
        const fs::path path = root / name;
        if (SameBytes(path, file.bytes))
            continue;
        if (!Write(path, file.bytes))
            return 1;
        ++written;
    }
    std::printf("soundgen: %d of %zu files written into %s\n", written, soundgen::FileNames().size(),
                root.string().c_str());
    return 0;
}
