// The paths of tests/BuildFolders.h, found from where the program that runs lies.

#include <cstring>
#include <filesystem>
#include <system_error>

const char* kdx_build::Beside(const char* relative)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path path = (program.parent_path() / relative).lexically_normal();
    // Kept for the program's life, as the folders named at the build were.
    return strdup(path.string().c_str());
}
