#include "foundation/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kNameAttempts = 100;

std::string RandomTemporaryName(const std::string& path, int)
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = path + ".";
    for (int i = 0; i < 12; ++i)
        name += kDigits[generator() % 36];
    return name + ".tmp";
}

std::atomic<TemporaryNamer> g_namer{&RandomTemporaryName};

bool Fail(std::string* why, SaveFailure* failure, SaveFailure kind, const std::string& what, int error)
{
    if (why)
        *why = what + ": " + std::strerror(error);
    if (failure)
        *failure = kind;
    return false;
}

constexpr time_t kEmptyTemporaryAge = 5;

// What follows the last dot of the file's own name ("" when none).
std::string ExtensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return path.substr(dot + 1);
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a temporary file that did not exist before: O_EXCL refuses any name
// already taken, a link included, so nothing is written through a link.
int CreateTemporary(const std::string& path, std::string& temporary)
{
    TemporaryNamer namer = g_namer.load();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary = namer(path, attempt);
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Locked until the save is over: a temporary that nobody holds locked
        // was left by a save that never finished.
        if (fd >= 0)
            ::flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, p, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// A rename is durable only once the folder that holds the new entry is synced.
void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

TemporaryNamer SetTemporaryNamer(TemporaryNamer namer)
{
    return g_namer.exchange(namer ? namer : &RandomTemporaryName);
}

bool SaveFileSafely(const std::string& path, const std::function<bool(std::ostream&)>& write, std::string* why,
                    SaveFailure* failure)
{
    if (failure)
        *failure = SaveFailure::None;
    std::ostringstream text;
    if (!write(text) || !text)
        return Fail(why, failure, SaveFailure::Data, "the data could not be formed", EIO);

    // The old file's permissions are kept; a new file gets the usual ones.
    struct stat old {};
    const bool replaces = ::stat(path.c_str(), &old) == 0;
    if (replaces && !S_ISREG(old.st_mode))
        return Fail(why, failure, SaveFailure::Create, path + " is not a regular file", EINVAL);

    std::string temporary;
    int fd = CreateTemporary(path, temporary);
    if (fd < 0)
        return Fail(why, failure, SaveFailure::Create, "no temporary file beside " + path, errno);
    bool ok = WriteAll(fd, text.str());
    int error = ok ? 0 : errno;
    if (ok && replaces && ::fchmod(fd, old.st_mode & 07777) != 0) {
        ok = false;
        error = errno;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    // Renamed while still open and locked, so that no other save's tidying
    // takes it for a stale one; once synced, its closing loses nothing.
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok)
        ::unlink(temporary.c_str());
    ::close(fd);
    if (!ok)
        return Fail(why, failure, SaveFailure::Complete, "could not save " + path, error);
    SyncFolder(FolderOf(path));
    RemoveStaleTemporaries(FolderOf(path), ExtensionOf(path));
    return true;
}

// "<name>.<extension>.<12 of 0-9 and a-z>.tmp", as the random names are made.
bool IsSaveTemporary(const std::string& name, const std::string& extension)
{
    constexpr size_t kRandom = 12;
    const std::string before = "." + extension + ".";
    const std::string after = ".tmp";
    if (extension.empty() || name.size() < 1 + before.size() + kRandom + after.size() ||
        name.compare(name.size() - after.size(), after.size(), after) != 0)
        return false;
    const size_t random = name.size() - after.size() - kRandom;
    for (size_t i = random; i < random + kRandom; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'z')))
            return false;
    return name.compare(random - before.size(), before.size(), before) == 0;
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& extension)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return;
    const time_t now = ::time(nullptr);
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string path = entry.path().string();
        if (!IsSaveTemporary(entry.path().filename().string(), extension))
            continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // Only our own plain files that no save holds. An empty one may be a
        // save between making its file and locking it: it goes once it is
        // a few seconds old.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            (info.st_size > 0 || now - info.st_mtime > kEmptyTemporaryAge) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
}
