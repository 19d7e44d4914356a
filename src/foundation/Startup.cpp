#include "foundation/Startup.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

TextString _GameHomeDirectory;
bool _unattended_test = false;
TextString _battle_base_name;

const TextString _data_folder("Data");
const TextString _info_folder("Info");
const TextString _manuals_folder("Manuals");
const TextString _maps_folder("Maps");
const TextString _oobs_folder("OOBs");
const TextString _saves_folder("Saves");
const TextString _scenarios_folder("Scenarios");
const TextString _screens_folder("Screens");

std::atomic<int> _pause_auto_scrollX{0};
std::atomic<int> _scrolling_type{SCROLL_BARS};

AutoScrollPause::AutoScrollPause() : m_saved(_pause_auto_scrollX.load())
{
    if (_scrolling_type.load() == SCROLL_WINDOW_EDGE)
        _pause_auto_scrollX = 1;
}

AutoScrollPause::~AutoScrollPause()
{
    _pause_auto_scrollX = m_saved;
}

namespace
{
std::string WithoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

std::string HomeFolder(const FoundationOptions& options)
{
    if (!options.home.empty())
        return WithoutTrailingSeparator(options.home);
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string(".") : WithoutTrailingSeparator(current.string());
}

// With switch "R" the logs go to the system's temporary folder, whose "Logs" folder
// may not exist yet; the home folder's "Logs" ships with the game.
std::string LogRoot(const FoundationOptions& options, const std::string& home)
{
    if (!options.temporary_logs)
        return home;
    std::error_code error;
    std::string root = WithoutTrailingSeparator(std::filesystem::temp_directory_path(error).string());
    if (error || root.empty())
        root = "/tmp";
    std::filesystem::create_directories(root + "/Logs", error);
    return root;
}

int LevelInRange(int level)
{
    return std::clamp(level, 0, 9);
}

void RemoveFile(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
}
} // namespace

TextString BattleBaseName(const char* file_name)
{
    std::string name = file_name ? file_name : "";
    if (name.size() > kMaxBattleBaseName)
        name.resize(kMaxBattleBaseName);
    size_t scn = name.find(".scn");
    if (scn == std::string::npos)
        return TextString(name);
    name.resize(scn);
    size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos)
        name.erase(0, separator + 1);
    return TextString(name);
}

void InitFoundation(const FoundationOptions& options)
{
    InitProgramName();
    std::string home = HomeFolder(options);
    _GameHomeDirectory = home.c_str();
    _loglevel = LevelInRange(options.loglevel);
    _ai_loglevel = LevelInRange(options.ai_loglevel);
    SetLogPaths(LogRoot(options, home));
    RemoveFile(_engine_log_path);
    RemoveFile(_ai_log_path);
    RemoveFile(_path_log_path);
    _unattended_test = options.unattended_test;
    _battle_base_name = BattleBaseName(options.file_name.c_str());
}
