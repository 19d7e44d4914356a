/*
 * Turns names from data files, written with either slash, into disk paths under the home folder,
 * matching case where needed. It also checks that such names stay under that folder and puts a
 * folder in front of bare names. The program's own name is read once, on first use, from the
 * command line. Every wait goes through an installable clock, so time and sleep can be replaced.
 * Message boxes pause edge scrolling while shown, and small helpers check integers and folder
 * prefixes and turn backslashes into line breaks.
 */
#include "foundation/Auxiliary.h"
#include "foundation/WaitClock.h"

#include <cctype>
#include <strings.h>

#include "foundation/Logging.h"
#include "foundation/Startup.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

std::string LastComponent(const std::string& path)
{
    // Example: "Maps\demo.map" gives "demo.map", and a name ending in a separator gives an empty
    // string.
    size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

namespace
{
const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The name the program was started by: the first argument of its command line.
// A link to the program keeps its own name here (the editor's name is a link to
// the game), where /proc/self/exe would name the file it points to.
std::string ReadExecutableName()
{
    std::FILE* command_line = std::fopen("/proc/self/cmdline", "rb");
    if (command_line != nullptr) {
        std::string first;
        // The file holds the arguments separated by NUL bytes, so reading stops at the first NUL
        // to take only the program's own argument.
        for (int c; (c = std::fgetc(command_line)) != EOF && c != '\0';)
            first += static_cast<char>(c);
        std::fclose(command_line);
        const std::string name = LastComponent(first);
        if (!name.empty())
            return name;
    }
    std::vector<char> buffer(16385);
    // readlink does not terminate its result, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return "kdx";
    return LastComponent(std::string(buffer.data(), static_cast<size_t>(length)));
}

struct ProgramNames {
    std::string executable;
    std::string program;
};

// Filled once, on first use, so that log lines written before start-up still name
// the program.
const ProgramNames& Names()
{
    // A function-local static is initialised once, on the first call from any of the functions
    // here. Example: "kdx.exe" gives program "kdx", "a.b.c" gives "a.b", and a name without a dot
    // is kept whole.
    static const ProgramNames names = [] {
        ProgramNames n;
        n.executable = ReadExecutableName();
        size_t dot = n.executable.rfind('.');
        n.program = dot == std::string::npos ? n.executable : n.executable.substr(0, dot);
        return n;
    }();
    return names;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char LowerAscii(char c)
{
    // Only ASCII letters fold; all other bytes compare as they are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// The entry of `folder` that matches `component`: the exact name when it exists,
// else the first in byte order that matches without regard to case, else the
// component as written.
std::string MatchComponent(const fs::path& folder, const std::string& component)
{
    std::error_code error;
    // The exact name wins even when several case variants exist, which matters on case-sensitive
    // file systems.
    if (fs::exists(folder / component, error))
        return component;
    std::string best;
    // An unreadable folder sets error and ends the loop, so the component comes back as written.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string entry = it->path().filename().string();
        if (EqualIgnoringCase(entry, component) && (best.empty() || entry < best))
            best = entry;
    }
    return best.empty() ? component : best;
}

std::string HomeFolder()
{
    // Without a home folder, relative names resolve against the working directory.
    return _GameHomeDirectory.Length() > 0 ? std::string(_GameHomeDirectory) : std::string(".");
}

void LogPauseFlag()
{
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "MessageBoxX",
              "in %s(), _pause_auto_scrollX %d", "MessageBoxX", _pause_auto_scrollX.load());
}
} // namespace

void InitProgramName()
{
    // Calling this early fixes the names before anything else asks for them; later calls find them
    // ready.
    Names();
}

const char* ExecutableName()
{
    return Names().executable.c_str();
}

const char* ProgramName()
{
    return Names().program.c_str();
}

bool RunsAsEditor()
{
    // ProgramName has already dropped the extension, so a link named "Dedoza.exe" gives "Dedoza"
    // and matches.
    return strcasecmp(ProgramName(), "dedoza") == 0;
}

// A name with a drive or a folder of its own is already a full game name; only a
// bare file name gets the folder in front.
TextString GameFile(TextString folder, const char* name)
{
    if (!name || !*name) {
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "GameFile",
              "in %s(), file is empty string", "GameFile");
        return TextString();
    }
    // Any colon, slash or backslash counts, wherever it stands in the name.
    bool carries_folder = std::strpbrk(name, ":\\/") != nullptr;
    if (carries_folder || folder.Length() == 0)
        return TextString(name);
    // A folder that already ends with a separator gets no second one.
    const char last = folder.Text()[folder.Length() - 1];
    if (last == '\\' || last == '/')
        return folder + name;
    // The two are joined with a backslash, the separator data files use; ResolveGamePath treats it
    // as a separator.
    return folder + "\\" + name;
}

std::string ResolveGamePath(const char* name)
{
    std::string text = OrEmpty(name);
    if (text.empty())
        return text;
    // Only a leading slash makes the name absolute; a leading backslash is taken under the home
    // folder. Trace: "maps\demo.MAP" under home "/g", where "Maps" holds "demo.map", builds "/g",
    // then "/g/Maps", then "/g/Maps/demo.map".
    fs::path path = text[0] == '/' ? fs::path("/") : fs::path(HomeFolder());
    size_t start = 0;
    // The bound is inclusive so that the text after the last separator is handled. A trailing
    // separator then gives an empty component, which is skipped like those from doubled
    // separators.
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        std::string component = text.substr(start, end - start);
        // ".." is appended as written, without matching, so the file system takes the step to the
        // parent.
        if (component == "..")
            path /= component;
        else if (!component.empty() && component != ".")
            path /= MatchComponent(path, component);
        start = end + 1;
    }
    return path.string();
}

bool IsHomeRelativeName(const char* name)
{
    std::string text = OrEmpty(name);
    if (!text.empty() && IsSeparator(text[0]))
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        // Only a component of exactly two dots rejects the name, so "..x" and "x.." pass, and so
        // does an empty name.
        if (text.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    // Any error, a missing file included, gives false.
    return fs::is_regular_file(path, error);
}

TextString GameFolder()
{
    std::string folder = LastComponent(std::string(_GameHomeDirectory));
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "GameFolder",
              "in %s, _GameHomeDirectory %s, gamefolder %s", "GameFolder", _GameHomeDirectory.Text(),
              folder.c_str());
    return TextString(folder);
}

bool FileExists(const char* path)
{
    if (!path || !*path)
        return false;
    std::error_code error;
    if (fs::exists(path, error))
        return true;
    // The name is tried relative to the working directory first, then as a game name.
    return fs::exists(ResolveGamePath(path), error);
}

std::string OpenablePath(const char* name)
{
    std::error_code error;
    // A null name skips the first test and resolves to an empty path.
    if (name != nullptr && fs::exists(name, error))
        return name;
    return ResolveGamePath(name);
}

int WaitForFile(const char* path)
{
    std::string resolved = ResolveGamePath(path);
    std::FILE* file;
    while ((file = std::fopen(resolved.c_str(), "r")) == nullptr)
        SleepSeconds(1);
    // Returns fclose's result, which is zero when the file closed normally.
    return std::fclose(file);
}

void SleepSeconds(unsigned seconds)
{
    // Goes through the installed clock, so a replaced sleep hook covers these waits as well.
    WaitClockSleep(std::chrono::seconds(seconds));
}

namespace
{
WaitClock& InstalledWaitClock()
{
    // Default-constructed, so the real clock and sleep apply until SetWaitClock installs hooks.
    static WaitClock clock;
    return clock;
}
} // namespace

WaitClock SetWaitClock(WaitClock clock)
{
    // Returns the clock installed before, so a caller can put it back.
    return std::exchange(InstalledWaitClock(), std::move(clock));
}

std::chrono::steady_clock::time_point WaitClockNow()
{
    const WaitClock& clock = InstalledWaitClock();
    return clock.now ? clock.now() : std::chrono::steady_clock::now();
}

void WaitClockSleep(std::chrono::steady_clock::duration span)
{
    const WaitClock& clock = InstalledWaitClock();
    if (clock.sleep)
        clock.sleep(span);
    else
        std::this_thread::sleep_for(span);
}

int MessageBoxX(const char* text, const char* caption, unsigned type)
{
    TraceScope trace(2, "MessageBoxX");
    int answer;
    {
        // The pause covers only the box. Its scope ends before the second log line, so the two
        // lines show the flag during the pause and after it.
        AutoScrollPause pause;
        LogPauseFlag();
        answer = ShowMessageBox(text, caption, type);
    }
    LogPauseFlag();
    return answer;
}

bool IsInteger(const char* text)
{
    if (!text)
        return false;
    bool minus = false;
    bool digits = false;
    bool digits_ended = false;
    // Examples: " -12 " and "- 5" pass; "1 2", "5-", "-" and "" fail, the last two because they
    // have no digit.
    for (const char* p = text; *p; ++p) {
        if (TextString::IsWhiteSpace(static_cast<unsigned char>(*p))) {
            // White space after digits marks them as ended, so a later digit is refused; white
            // space before any digit does not.
            digits_ended = digits;
        } else if (*p == '-') {
            if (minus || digits)
                return false;
            minus = true;
        } else if (IsDigit(*p)) {
            if (digits_ended)
                return false;
            digits = true;
        } else {
            return false;
        }
    }
    return digits;
}

bool StartsWithFolder(const char* name, const char* folder)
{
    name = OrEmpty(name);
    folder = OrEmpty(folder);
    size_t i = 0;
    for (; folder[i] != '\0'; ++i)
        if (name[i] == '\0' || std::tolower(static_cast<unsigned char>(name[i])) !=
                                   std::tolower(static_cast<unsigned char>(folder[i])))
            return false;
    // An empty folder never matches. Otherwise a separator must follow, so a name that is just
    // "Saves" does not start with the folder "Saves".
    return i > 0 && IsSeparator(name[i]);
}

const char* BackslashToCRLF(const char* text)
{
    // The buffer is per thread and reused, which is why the returned text lasts only until the
    // next call on that thread.
    thread_local std::string result;
    result.clear();
    for (const char* p = OrEmpty(text); *p; ++p) {
        if (*p != '\\') {
            result += *p;
            continue;
        }
        result += "\r\n";
        if (p[1] == ' ')
            ++p;
    }
    return result.c_str();
}
