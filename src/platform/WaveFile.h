#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Error numbers of the WAVE reader; 0 is success.
enum WaveError : int {
    kWaveOk = 0,
    kWaveNoMemory = 0xE000,
    kWaveCannotOpen = 0xE100,
    kWaveNotUsable = 0xE101,
    kWaveShortFormat = 0xE102,
    kWaveEarlyEnd = 0xE103
};

// What the "fmt " chunk says, with the frame size and byte rate derived from the
// channels, bits and rate rather than trusted from the file.
struct WaveFormat {
    uint16_t format_tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    std::vector<uint8_t> extra; // the extra bytes of a non-PCM format

    static constexpr uint16_t kPcm = 1;
    static constexpr uint16_t kFloat = 3;
    static constexpr uint16_t kExtensible = 0xFFFE;
    // The samples' coding: the format tag, or for an extensible format the tag
    // its sub-format names (0 when the extra bytes are too short to say).
    uint16_t SampleCoding() const;
    // 8- or 16-bit integer samples or 32-bit floating-point ones, which the
    // mixer plays; other codings are refused by the player.
    bool Playable() const;
    uint32_t FrameBytes() const { return uint32_t(channels) * bits / 8; }
    uint32_t ByteRate() const { return rate * FrameBytes(); }
    // The byte a padded stretch of silence is made of.
    uint8_t SilenceByte() const { return bits == 8 ? 0x80 : 0; }
};

// Reads the sound of a WAVE file a piece at a time. Open checks the whole chunk
// layout first (chunks in any order, unknown ones skipped, odd sizes padded) and
// refuses what the player cannot use; Read then hands out whole frames of the
// "data" chunk in order.
class WaveFile
{
  public:
    WaveFile() = default;
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // 0, or an error number with Reason() saying what was wrong.
    int Open(const std::string& path);
    // Copies up to `count` bytes of sound into `destination` and returns how many;
    // -1 when the file ends before its "data" chunk does (kWaveEarlyEnd).
    long Read(size_t count, uint8_t* destination);
    void Close();

    const WaveFormat& Format() const { return format_; }
    // Bytes of whole frames not yet read.
    uint32_t DataLeft() const { return data_left_; }
    uint32_t DataBytes() const { return data_bytes_; }
    int Error() const { return error_; }
    const std::string& Reason() const { return reason_; }

  private:
    int Fail(int error, std::string reason);

    std::FILE* file_ = nullptr;
    WaveFormat format_;
    uint32_t data_bytes_ = 0;
    uint32_t data_left_ = 0;
    int error_ = 0;
    std::string reason_;
};
