#pragma once

// Shared pieces of the fuzz targets: a check that stops the run with a finding,
// a quiet process (no message boxes, logs to /dev/null, hexside complaints
// dropped) and a small game folder made from the test fixtures, so that
// scenarios and sub-maps find the files they name.

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>

#define FUZZ_CHECK(condition)                                                                          \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            std::fprintf(stderr, "fuzz check failed: %s (%s, line %d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                              \
        }                                                                                              \
    } while (0)

namespace fuzz
{
inline std::string_view Text(const uint8_t* data, size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

inline int QuietBox(const char*, const char*, unsigned)
{
    return IDOK;
}

// A game folder with Maps, OOBs and Data from the battle fixtures, removed when
// the process ends.
class GameFolder
{
  public:
    GameFolder()
    {
        namespace fs = std::filesystem;
        m_home = fs::temp_directory_path() / ("kdx-fuzz-" + std::to_string(getpid()));
        fs::remove_all(m_home);
        const fs::path fixtures = fs::path(KDX_TEST_DATA) / "battle";
        for (const char* folder : {"Maps", "OOBs", "Data"}) {
            fs::create_directories(m_home / folder);
            for (const auto& entry : fs::directory_iterator(fixtures / folder))
                fs::copy_file(entry.path(), m_home / folder / entry.path().filename());
        }
        _GameHomeDirectory = m_home.string().c_str();
    }
    ~GameFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_home, error);
    }

  private:
    std::filesystem::path m_home;
};

// Call once from LLVMFuzzerInitialize.
inline void QuietProcess()
{
    _unattended_test = true;
    SetMessageBoxHook(&QuietBox);
    _error_log_path = _engine_log_path = _ai_log_path = _path_log_path = "/dev/null";
    std::cerr.rdbuf(nullptr);
}
} // namespace fuzz
