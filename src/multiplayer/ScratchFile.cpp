/*
 * Opens, writes and reads the special modes' scratch files through POSIX descriptors opened with
 * O_NOFOLLOW, so that the open fails when a symbolic link stands at the final name. Writes pass
 * through an 8192-byte buffer over the descriptor, inside an ostream that owns that buffer. The
 * buffer is written out when full, on sync and when destroyed, and the descriptor is closed after
 * that last flush. Reading takes the whole file in 65536-byte chunks until read returns zero.
 */
#include "multiplayer/ScratchFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <streambuf>
#include <vector>

namespace
{
// An output buffer over a file descriptor that it owns.
class DescriptorBuffer : public std::streambuf
{
  public:
    // The whole vector becomes the put area, so the stream fills it without a virtual call until
    // it is full.
    explicit DescriptorBuffer(int fd) : m_fd(fd), m_buffer(8192) { setp(m_buffer.data(), m_buffer.data() + m_buffer.size()); }
    ~DescriptorBuffer() override
    {
        // Pending bytes are written before the descriptor closes.
        sync();
        ::close(m_fd);
    }

  protected:
    int_type overflow(int_type c) override
    {
        // Overflow is called when the put area is full; once it is flushed, the waiting character
        // goes to the start of the empty area.
        if (!Flush())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        // not_eof keeps an eof argument, which only asks for a flush, from reading as a failure.
        return traits_type::not_eof(c);
    }
    int sync() override { return Flush() ? 0 : -1; }

  private:
    bool Flush()
    {
        const char* p = pbase();
        // write may take fewer bytes than asked, so the loop goes on from where it stopped and
        // retries after an interrupted call.
        while (p < pptr()) {
            const ssize_t n = ::write(m_fd, p, static_cast<size_t>(pptr() - p));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            p += n;
        }
        // The put area restarts at the buffer's start only after every byte is out.
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
        return true;
    }

    int m_fd;
    std::vector<char> m_buffer;
};

// A stream that owns its buffer.
class ScratchStream : public std::ostream
{
  public:
    // The base is built before m_buffer exists, so it starts with no buffer and gets one once the
    // member is constructed.
    explicit ScratchStream(int fd) : std::ostream(nullptr), m_buffer(fd) { rdbuf(&m_buffer); }

  private:
    DescriptorBuffer m_buffer;
};
} // namespace

std::unique_ptr<std::ostream> OpenScratchFile(const std::string& path, bool append)
{
    // The file is emptied unless appending; the 0644 mode applies only when the file is created.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
        return nullptr;
    return std::make_unique<ScratchStream>(fd);
}

bool WriteScratchFile(const std::string& path, const std::string& text)
{
    std::unique_ptr<std::ostream> out = OpenScratchFile(path, false);
    if (!out)
        return false;
    out->write(text.data(), static_cast<std::streamsize>(text.size()));
    out->flush();
    // A failed write makes sync return -1, which sets the stream's bad bit, so good() reports it.
    return out->good();
}

bool ReadScratchFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The text is cleared only after the open succeeds; a later read error leaves the part read so
    // far.
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; any other error closes the file and fails.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}
