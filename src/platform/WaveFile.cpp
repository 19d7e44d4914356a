/*
 * Reads sound from RIFF WAVE files. Open measures the file, checks the RIFF and WAVE header, then
 * walks the chunks by absolute offset, keeping the first "fmt " and first "data" chunk. It then
 * checks channels, bits and rate and leaves the file positioned at the first sound byte. Read
 * streams bytes bounded by data_left_. Fail closes the file and records an error number with a
 * reason, which persists until the next Open.
 */
#include "platform/WaveFile.h"

#include <algorithm>
#include <cstring>

namespace
{

// Little-endian assembly: the bytes 0x10 0x27 0x00 0x00 give 0x2710, that is 10000.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool ReadExactly(std::FILE* file, void* destination, size_t count)
{
    // A short count counts as failure, including one that reaches the end of the file.
    return std::fread(destination, 1, count, file) == count;
}

// Rates outside these are refused: a rate of 0 would leave an empty ring, a huge
// one a huge allocation.
constexpr uint32_t kLowestRate = 8000;
constexpr uint32_t kHighestRate = 96000;

} // namespace

uint16_t WaveFormat::SampleCoding() const
{
    // For any tag other than the extensible one, the tag is its own coding.
    if (format_tag != kExtensible)
        return format_tag;
    // Valid bits (2), channel mask (4), then the sub-format's identifier, whose
    // first two bytes are the tag of the coding.
    return extra.size() >= 22 ? Le16(extra.data() + 6) : 0;
}

bool WaveFormat::Playable() const
{
    const uint16_t coding = SampleCoding();
    // Exactly three coding and bits pairs are accepted.
    return (coding == kPcm && (bits == 8 || bits == 16)) || (coding == kFloat && bits == 32);
}

WaveFile::~WaveFile() { Close(); }

// The file is closed before the error is stored, because Close leaves error_ and reason_ alone;
// the number is returned so callers can write return Fail(...).
int WaveFile::Fail(int error, std::string reason)
{
    Close();
    error_ = error;
    reason_ = std::move(reason);
    return error;
}

int WaveFile::Open(const std::string& path)
{
    Close();
    error_ = 0;
    reason_.clear();
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_)
        return Fail(kWaveCannotOpen, "cannot be opened");
    // The size comes from seeking to the end; ftell gives -1 on failure, which the check below
    // catches.
    if (std::fseek(file_, 0, SEEK_END) != 0)
        return Fail(kWaveCannotOpen, "cannot be opened");
    const long size = std::ftell(file_);
    std::rewind(file_);
    if (size < 0)
        return Fail(kWaveCannotOpen, "cannot be opened");
    const uint64_t file_bytes = uint64_t(size);

    uint8_t header[12];
    if (file_bytes < 12 || !ReadExactly(file_, header, 12) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return Fail(kWaveNotUsable, "is not a RIFF WAVE file");
    // A RIFF size larger than the file, as streaming writers may leave it, is
    // taken as "up to the end of the file".
    const uint64_t end = std::min<uint64_t>(8 + uint64_t(Le32(header + 4)), file_bytes);

    // Only the first "fmt " and the first "data" chunk count; later ones are skipped like unknown
    // chunks.
    bool have_format = false, have_data = false;
    uint64_t data_at = 0;
    uint64_t at = 12;
    // A chunk header must fit wholly before end; a trailing fragment shorter than 8 bytes is
    // ignored.
    while (at + 8 <= end) {
        uint8_t chunk[8];
        if (std::fseek(file_, long(at), SEEK_SET) != 0 || !ReadExactly(file_, chunk, 8))
            return Fail(kWaveShortFormat, "cannot be read");
        const uint32_t body = Le32(chunk + 4);
        // At 64 bits, at + 8 + body cannot wrap; a chunk at 12 with a 16-byte body ends at 36.
        const uint64_t body_end = at + 8 + body;
        if (body_end > file_bytes)
            return Fail(kWaveNotUsable, "has a chunk that runs past the end of the file");
        if (!have_format && std::memcmp(chunk, "fmt ", 4) == 0) {
            // The 16 fixed bytes are read, but bytes 8 to 13 are skipped: FrameBytes and ByteRate
            // are derived rather than read.
            if (body < 16)
                return Fail(kWaveNotUsable, "has a short \"fmt \" chunk");
            uint8_t f[16];
            if (!ReadExactly(file_, f, 16))
                return Fail(kWaveShortFormat, "has a format that cannot be read");
            format_.format_tag = Le16(f);
            format_.channels = Le16(f + 2);
            format_.rate = Le32(f + 4);
            format_.bits = Le16(f + 14);
            format_.extra.clear();
            // Plain PCM has no extra-bytes count; every other tag needs at least 18 bytes in its
            // body to hold one.
            if (format_.format_tag != WaveFormat::kPcm) {
                uint8_t count[2];
                if (body < 18 || !ReadExactly(file_, count, 2))
                    return Fail(kWaveNotUsable, "has no count of extra format bytes");
                const uint16_t extra = Le16(count);
                if (18u + extra > body)
                    return Fail(kWaveNotUsable, "has extra format bytes beyond its \"fmt \" chunk");
                format_.extra.resize(extra);
                if (extra && !ReadExactly(file_, format_.extra.data(), extra))
                    return Fail(kWaveShortFormat, "has a format that cannot be read");
            }
            have_format = true;
        } else if (!have_data && std::memcmp(chunk, "data", 4) == 0) {
            data_at = at + 8;
            data_bytes_ = body;
            have_data = true;
        }
        // Odd bodies are padded to even: a 7-byte body at 12 ends at 27, and the next chunk is
        // read from 28.
        at = body_end + (body & 1);
    }
    if (!have_format)
        return Fail(kWaveNotUsable, "has no \"fmt \" chunk");
    if (format_.channels < 1 || format_.channels > 2)
        return Fail(kWaveNotUsable, "has " + std::to_string(format_.channels) + " channels (1 or 2 are played)");
    // A compressed format's bits are its codec's business; the player refuses it anyway.
    if (format_.SampleCoding() == WaveFormat::kPcm && format_.bits != 8 && format_.bits != 16)
        return Fail(kWaveNotUsable,
                    "has " + std::to_string(format_.bits) + " bits per sample (8 or 16 are played)");
    if (format_.SampleCoding() == WaveFormat::kFloat && format_.bits != 32)
        return Fail(kWaveNotUsable, "has " + std::to_string(format_.bits) +
                                        " bits per floating-point sample (32 are played)");
    if (format_.rate < kLowestRate || format_.rate > kHighestRate)
        return Fail(kWaveNotUsable,
                    "has a rate of " + std::to_string(format_.rate) + " Hz (8000 to 96000 are played)");
    if (!have_data)
        return Fail(kWaveNotUsable, "has no \"data\" chunk");
    // Playable data is cut to whole frames: 16-bit stereo has 4-byte frames, so 1003 bytes become
    // 1000. Other codings keep the size given.
    if (format_.Playable())
        data_bytes_ -= data_bytes_ % format_.FrameBytes();
    data_left_ = data_bytes_;
    // Leaves the file at the first sound byte, which is where Read starts.
    if (std::fseek(file_, long(data_at), SEEK_SET) != 0)
        return Fail(kWaveShortFormat, "cannot be read");
    return 0;
}

long WaveFile::Read(size_t count, uint8_t* destination)
{
    // Returns -1 after Close or a failed Open, without touching the stored error.
    if (!file_)
        return -1;
    // Never reads past the data chunk; once data_left_ is 0 it returns 0 without calling fread.
    const size_t wanted = std::min<size_t>(count, data_left_);
    const size_t got = wanted ? std::fread(destination, 1, wanted, file_) : 0;
    // What was read is subtracted even on a short read, so DataLeft stays accurate.
    data_left_ -= uint32_t(got);
    if (got < wanted) {
        error_ = kWaveEarlyEnd;
        reason_ = "ended inside its \"data\" chunk";
        return -1;
    }
    return long(got);
}

void WaveFile::Close()
{
    if (file_)
        std::fclose(file_);
    // The format and data_bytes_ stay as they were, while DataLeft reads 0 after Close.
    file_ = nullptr;
    data_left_ = 0;
}
