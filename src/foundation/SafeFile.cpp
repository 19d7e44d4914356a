#include "foundation/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sstream>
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
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return Fail(why, failure, SaveFailure::Complete, "could not save " + path, error);
    }
    SyncFolder(FolderOf(path));
    return true;
}
