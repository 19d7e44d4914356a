#include "foundation/Startup.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/SafeFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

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

namespace
{
// The thread whose map view the pause flag belongs to: the one that started the
// program (static initialisation runs there) until InitFoundation names it again.
std::atomic<std::thread::id> g_window_thread{std::this_thread::get_id()};
} // namespace

void SetWindowThread()
{
    g_window_thread = std::this_thread::get_id();
}

bool OnWindowThread()
{
    return std::this_thread::get_id() == g_window_thread.load();
}

// The flag is saved, set and put back by the window's thread only: a box that the
// sound worker shows at the same moment would otherwise put back a value saved
// before the window's own box set it, and leave the map paused or scrolling.
namespace
{
void LogPause(const char* function)
{
    if (function != nullptr && _loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, function, "in %s(), _pause_auto_scrollX %d",
              function, _pause_auto_scrollX.load());
}
} // namespace

AutoScrollPause::AutoScrollPause(const char* function)
    : m_function(function), m_active(OnWindowThread()), m_saved(m_active ? _pause_auto_scrollX.load() : 0)
{
    if (m_active && _scrolling_type.load() == SCROLL_WINDOW_EDGE) {
        _pause_auto_scrollX = 1;
        LogPause(m_function);
    }
}

AutoScrollPause::~AutoScrollPause()
{
    if (!m_active)
        return;
    _pause_auto_scrollX = m_saved;
    LogPause(m_function);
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

// A real folder (not a link) owned by this user; private when also closed to
// everyone else.
bool IsOwnFolder(const std::string& path, bool closed)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (!closed || (info.st_mode & 077) == 0);
}

// With switch "R" the logs go under the system's temporary folder, which everyone
// may write to: into a folder "kdx-<user id>" that only this user can enter, made
// with mode 0700. When that name is taken by anything else (another user's folder,
// a link, a folder others can open) a fresh private folder is made instead.
std::string LogRoot(const FoundationOptions& options, const std::string& home)
{
    if (!options.temporary_logs)
        return home;
    std::error_code error;
    std::string temp = WithoutTrailingSeparator(std::filesystem::temp_directory_path(error).string());
    if (error || temp.empty())
        temp = "/tmp";
    std::string root = temp + "/kdx-" + std::to_string(::geteuid());
    ::mkdir(root.c_str(), 0700);
    if (!IsOwnFolder(root, true)) {
        std::string pattern = root + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return home;
        root = pattern;
    }
    std::string logs = root + "/Logs";
    ::mkdir(logs.c_str(), 0700);
    return IsOwnFolder(logs, false) ? root : home;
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
    SetWindowThread();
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
    // Saves killed half-way leave their temporary files behind.
    RemoveStaleTemporaries(home + "/" + _saves_folder.Text(), "btl");
}
