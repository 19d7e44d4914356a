#include "foundation/Logging.h"

#include "foundation/Auxiliary.h"
#include "foundation/Startup.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

int _loglevel = 0;
int _ai_loglevel = 0;

std::string _error_log_path;
std::string _engine_log_path;
std::string _ai_log_path;
std::string _path_log_path;

namespace
{
// Serialises building and writing lines: the sound worker logs too.
std::mutex g_log_mutex;

const char* const kKindNames[] = {"DEBUG", "INFO", "NOTICE", "WARNING", "ERROR", "TRACE"};

const char* KindName(int kind)
{
    if (kind < LOG_DEBUG || kind > LOG_TRACE)
        return "UNKNOWN";
    return kKindNames[kind];
}

bool ShowsSourcePosition(int kind)
{
    return kind == LOG_DEBUG || kind == LOG_ERROR || kind == LOG_TRACE;
}

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// The source file's own name: what follows its last folder separator.
const char* BaseName(const char* path)
{
    path = OrEmpty(path);
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

int DefaultMessageBox(const char* text, const char* caption, unsigned type)
{
    std::fprintf(stderr, "%s: %s\n", OrEmpty(caption), OrEmpty(text));
    std::fflush(stderr);
    return FirstButton(type);
}

std::atomic<MessageBoxHook> g_box_hook{&DefaultMessageBox};

// The whole formatted text, however long.
std::string Formatted(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, OrEmpty(format), copy);
    va_end(copy);
    if (needed <= 0)
        return std::string();
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), OrEmpty(format), args);
    text.resize(static_cast<size_t>(needed));
    return text;
}

// Log files that failed, each noted with what failed. A file's failure is told
// on standard error when it is first noted, not for every line after it; a later
// line that reaches the file again clears the note, so that a new failure is told.
std::map<std::string, std::string> g_failed_files;

void NoteFailure(const char* what, const char* function, const std::string& path)
{
    auto [at, fresh] = g_failed_files.try_emplace(path, what);
    if (!fresh && at->second == what)
        return;
    at->second = what;
    if (function)
        std::fprintf(stderr, "in %s() (called from %s()): %s file %s error\n", "logit", function,
                     path.c_str(), what);
    else
        std::fprintf(stderr, "in %s(): %s file %s error\n", "logit", path.c_str(), what);
    std::fflush(stderr);
}

int OpenLog(const std::string& path)
{
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    // The game folder may come without its "Logs" folder: make it (only that
    // folder, never a whole missing path) and try once more.
    const size_t separator = path.find_last_of('/');
    if (separator == std::string::npos || separator == 0)
        return fd;
    ::mkdir(path.substr(0, separator).c_str(), 0700);
    return ::open(path.c_str(), flags, 0600);
}

bool WriteAll(int fd, const std::string& line)
{
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t written = ::write(fd, p, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        p += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Opens, appends and closes: a line on disk survives a crash right after it.
// The file is opened without following a link planted at its name, and a new
// one is readable by its owner only: log lines may name the player's files.
// Returns false when the line may not have reached the file; losing a log line
// never ends the program.
bool AppendToFile(const std::string& path, const std::string& line, const char* function)
{
    int fd = OpenLog(path);
    if (fd < 0) {
        NoteFailure("open", OrEmpty(function), path);
        return false;
    }
    const bool written = WriteAll(fd, line);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        NoteFailure(written ? "close" : "write", closed ? OrEmpty(function) : nullptr, path);
        return false;
    }
    g_failed_files.erase(path);
    return true;
}

void WriteToStandardError(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Before start-up has named the log files (and in tests that never do) lines go
// to standard error; so does a line that its file did not take, once, however
// many of the channel's files failed.
void WriteToFiles(std::initializer_list<const std::string*> paths, const std::string& line,
                  const char* function)
{
    bool lost = false;
    for (const std::string* path : paths)
        lost = (path->empty() || !AppendToFile(*path, line, function)) || lost;
    if (lost)
        WriteToStandardError(line);
}

void WriteToChannel(int channel, const std::string& line, const char* function)
{
    switch (channel) {
    case LOG_STDERR:
        WriteToStandardError(line);
        break;
    case LOG_ERRORS:
        if (_error_log_path.empty() && _engine_log_path.empty())
            WriteToStandardError(line);
        else
            WriteToFiles({&_error_log_path, &_engine_log_path}, line, function);
        break;
    case LOG_ENGINE:
        WriteToFiles({&_engine_log_path}, line, function);
        break;
    case LOG_AI:
        WriteToFiles({&_ai_log_path}, line, function);
        break;
    case LOG_PATH:
        WriteToFiles({&_path_log_path}, line, function);
        break;
    default:
        break;
    }
}

} // namespace

std::string EscapeControlBytes(const std::string& text, bool keepFinalLineFeed)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool last = i + 1 == text.size();
        if ((c >= 32 && c != 127) || (keepFinalLineFeed && last && c == '\n')) {
            escaped += static_cast<char>(c);
            continue;
        }
        escaped += "\\x";
        escaped += kDigits[c >> 4];
        escaped += kDigits[c & 0xF];
    }
    return escaped;
}

namespace
{
std::string TimeStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string BuildLine(int kind, int id, const char* file, int line, const char* function, const char* format,
                      va_list args)
{
    std::string text = TimeStamp();
    char header[1024];
    if (ShowsSourcePosition(kind))
        std::snprintf(header, sizeof header, " %s: [%s ID %d] (%s, line %d, %s()) ", ExecutableName(),
                      KindName(kind), id, BaseName(file), line, OrEmpty(function));
    else
        std::snprintf(header, sizeof header, " %s: [%s ID %d] ", ExecutableName(), KindName(kind), id);
    text += header;
    // The line, its line feed and a terminator must fit in kLogLineSize bytes.
    size_t room = kLogLineSize - 2 > text.size() ? kLogLineSize - 2 - text.size() : 0;
    std::string message = EscapeControlBytes(Formatted(format, args), false);
    if (message.size() > room)
        message.resize(room);
    text += message;
    text += '\n';
    return text;
}
} // namespace

void SetLogPaths(const std::string& root)
{
    std::string logs = root + "/Logs/";
    _error_log_path = logs + "error.log";
    _engine_log_path = logs + "engine.log";
    _ai_log_path = logs + "ai.log";
    _path_log_path = logs + "path.log";
}

ScopedLogPaths::ScopedLogPaths(const std::string& root)
    : saved_{_error_log_path, _engine_log_path, _ai_log_path, _path_log_path}
{
    SetLogPaths(root);
}

ScopedLogPaths::~ScopedLogPaths()
{
    _error_log_path = saved_[0];
    _engine_log_path = saved_[1];
    _ai_log_path = saved_[2];
    _path_log_path = saved_[3];
}

int FirstButton(unsigned type)
{
    switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    return g_box_hook.exchange(hook ? hook : &DefaultMessageBox);
}

int ShowMessageBox(const char* text, const char* caption, unsigned type)
{
    return g_box_hook.load()(OrEmpty(text), OrEmpty(caption), type);
}

void vlogit(int channel, bool box, int kind, int id, const char* file, int line, const char* function,
            const char* format, va_list args)
{
    AutoScrollPause pause;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_log_mutex);
        text = BuildLine(kind, id, file, line, function, format, args);
        WriteToChannel(channel, text, function);
    }
    // The box waits for the player, so it is shown outside the lock.
    if (box && !_unattended_test) {
        text.pop_back();
        ShowMessageBox(text.c_str(), KindName(kind), MB_OK);
    }
}

void logit(int channel, bool box, int kind, int id, const char* file, int line, const char* function,
           const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlogit(channel, box, kind, id, file, line, function, format, args);
    va_end(args);
}

void logit(int channel, const char* function, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = EscapeControlBytes(Formatted(format, args), true);
    va_end(args);
    // A cut trace line keeps its line feed so that the next line starts on its own.
    if (text.size() > kLogRawSize - 1) {
        bool line_end = text.back() == '\n';
        text.resize(kLogRawSize - 1);
        if (line_end)
            text.back() = '\n';
    }
    std::lock_guard<std::mutex> lock(g_log_mutex);
    WriteToChannel(channel, text, function);
}

void logfatal(int channel, bool box, int kind, int id, const char* file, int line, const char* function,
              const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlogit(channel, box, kind, id, file, line, function, format, args);
    va_end(args);
    std::exit(1);
}

void SetLogLevel(int level)
{
    if (_loglevel >= 1)
        logit(LOG_ENGINE, false, LOG_TRACE, 2011, __FILE__, __LINE__, "SetLogLevel", "entering %s()",
              "SetLogLevel");
    int old = _loglevel;
    _loglevel = level;
    logit(LOG_ENGINE, true, LOG_INFO, 1, __FILE__, __LINE__, "SetLogLevel",
          "in %s(), old log level %d, new log level %d", "SetLogLevel", old, level);
    if (level >= 1)
        logit(LOG_ENGINE, false, LOG_TRACE, 2012, __FILE__, __LINE__, "SetLogLevel", "exiting %s()",
              "SetLogLevel");
}

void TraceScope::Write(bool entering) const
{
    int id = 2000 + 10 * m_group + (entering ? 1 : 2);
    const char* file = m_where.file_name();
    int line = static_cast<int>(m_where.line());
    if (entering)
        logit(LOG_ENGINE, false, LOG_TRACE, id, file, line, m_function, "entering %s()", OrEmpty(m_function));
    else
        logit(LOG_ENGINE, false, LOG_TRACE, id, file, line, m_function, "exiting %s()", OrEmpty(m_function));
}
