/*
 * Checks WaveFile against RIFF WAVE files that the sound test helpers build from chunks and write
 * as fixtures. Open returns 0 when the file can be used; otherwise it returns an error code and
 * Reason says why. After a good Open, Format gives the header and Read hands out the sound bytes
 * until DataLeft reaches 0. The cases cover chunk order, unknown and odd-sized chunks, fmt chunks
 * longer than needed, non-PCM extra bytes, and every refusal with its reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SoundTestSupport.h"
#include "platform/WaveFile.h"

namespace
{

using namespace wave;

std::string Data(size_t bytes, char first = 1)
{
    // The bytes count up from first, so a byte read from the wrong place shows.
    std::string data(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        data[i] = char(first + i);
    return data;
}

std::string ReadAllSound(WaveFile& file)
{
    std::string out(file.DataLeft(), '\0');
    // Asks for ten bytes more than are left, to see Read stop at the end of the data; a second
    // Read then gives 0.
    EXPECT_EQ(file.Read(out.size() + 10, reinterpret_cast<uint8_t*>(out.data())), long(out.size()));
    EXPECT_EQ(file.Read(10, reinterpret_cast<uint8_t*>(out.data())), 0);
    return out;
}

TEST(WaveFileTest, ReadsChunksInAnyOrderSkippingUnknownOnesAndPadding)
{
    struct Case {
        const char* name;
        std::string bytes;
        uint16_t channels, bits;
        uint32_t rate;
        std::string sound;
    };
    // Seven bytes, an odd size, so a pad byte follows the chunk and must be skipped.
    const std::string odd = Data(7);
    const std::vector<Case> cases = {
        {"plain 16-bit stereo", Riff(Chunk("fmt ", Fmt(2, 22050, 16)) + Chunk("data", Data(8))), 2, 16, 22050, Data(8)},
        {"data before fmt, odd LIST between",
         Riff(Chunk("data", Data(6)) + Chunk("LIST", odd) + Chunk("fmt ", Fmt(1, 11025, 8))), 1, 8, 11025, Data(6)},
        {"longer fmt chunk, fact chunk, odd data", 
         Riff(Chunk("fmt ", Fmt(1, 8000, 8) + "xyzw") + Chunk("fact", Data(4)) + Chunk("data", odd)), 1, 8, 8000, odd},
        {"file's byte rate and block size ignored, partial frame dropped",
         Riff(Chunk("fmt ", Fmt(1, 2, 96000, 16, 0, 3)) + Chunk("data", Data(10))), 2, 16, 96000, Data(8)},
        {"RIFF size past the end of the file",
         [] { std::string b = Riff(Chunk("fmt ", Fmt(1, 44100, 16)) + Chunk("data", Data(4)));
              // With every RIFF size byte set to 0xFF the header claims more than the file holds,
              // yet the chunks are still read up to the real end.
              b[4] = b[5] = b[6] = b[7] = char(0xFF); return b; }(), 1, 16, 44100, Data(4)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WaveFile file;
        ASSERT_EQ(file.Open(WriteFixture("read.wav", test.bytes)), 0) << file.Reason();
        EXPECT_EQ(file.Format().format_tag, WaveFormat::kPcm);
        EXPECT_EQ(file.Format().channels, test.channels);
        EXPECT_EQ(file.Format().bits, test.bits);
        EXPECT_EQ(file.Format().rate, test.rate);
        // In the fourth case the file's byte rate of 0 and block size of 3 are not used: ByteRate
        // is 96000 * 2 * 16 / 8 = 384000. The 10 data bytes in 4-byte frames give 8, with 2
        // dropped.
        EXPECT_EQ(file.Format().ByteRate(), test.rate * test.channels * test.bits / 8);
        EXPECT_EQ(ReadAllSound(file), test.sound);
    }
}

TEST(WaveFileTest, NonPcmFormatIsReadWithItsExtraBytes)
{
    // The six-argument Fmt takes tag, channels, rate, bits, byte rate and block size, as the
    // fourth case's checks show. After it come the count of extra bytes and the bytes themselves.
    std::string body = Fmt(2, 1, 22050, 4, 11100, 256);
    Put16(body, 3);
    body += "abc";
    WaveFile file;
    ASSERT_EQ(file.Open(WriteFixture("adpcm.wav", Riff(Chunk("fmt ", body) + Chunk("data", Data(4))))), 0)
        << file.Reason();
    EXPECT_EQ(file.Format().format_tag, 2);
    EXPECT_EQ(file.Format().extra, (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST(WaveFileTest, RefusesWhatCannotBePlayedSafely)
{
    // An 8-byte data chunk. With a 16-byte fmt chunk and the 12-byte RIFF head a whole file is 52
    // bytes. The cut cases below shorten this: by 2 to leave the data short, and to 30 to leave
    // the fmt chunk 10 of its 16 bytes.
    const std::string data = Chunk("data", Data(8));
    // This counts 4 extra bytes, but only 2 follow.
    std::string extra_beyond = Fmt(2, 1, 22050, 4, 0, 0);
    Put16(extra_beyond, 4);
    extra_beyond += "ab";
    struct Case {
        const char* name;
        std::string bytes;
        int error;
        const char* reason;
    };
    // Rates of 8000 and 96000 are read above, so 7999 and 96001 sit just outside the range.
    // Channels of 0 and 3, and 24 bits, are refused too.
    const std::vector<Case> cases = {
        {"empty file", "", kWaveNotUsable, "not a RIFF WAVE"},
        {"not RIFF", "RIFX" + Riff(data).substr(4), kWaveNotUsable, "not a RIFF WAVE"},
        {"not WAVE", Riff(data).replace(8, 4, "AVI "), kWaveNotUsable, "not a RIFF WAVE"},
        {"short fmt", Riff(Chunk("fmt ", Fmt(1, 22050, 16).substr(0, 14)) + data), kWaveNotUsable, "short \"fmt \""},
        {"no fmt", Riff(data), kWaveNotUsable, "no \"fmt \""},
        {"no data", Riff(Chunk("fmt ", Fmt(1, 22050, 16))), kWaveNotUsable, "no \"data\""},
        {"no extra-byte count", Riff(Chunk("fmt ", Fmt(2, 1, 22050, 4, 0, 0)) + data), kWaveNotUsable, "count of extra"},
        {"extra bytes beyond fmt", Riff(Chunk("fmt ", extra_beyond) + data), kWaveNotUsable, "beyond"},
        {"0 channels", Riff(Chunk("fmt ", Fmt(0, 22050, 16)) + data), kWaveNotUsable, "0 channels"},
        {"3 channels", Riff(Chunk("fmt ", Fmt(3, 22050, 16)) + data), kWaveNotUsable, "3 channels"},
        {"24 bits", Riff(Chunk("fmt ", Fmt(1, 22050, 24)) + data), kWaveNotUsable, "24 bits"},
        {"rate 0", Riff(Chunk("fmt ", Fmt(1, 0, 16)) + data), kWaveNotUsable, "rate of 0 Hz"},
        {"rate 7999", Riff(Chunk("fmt ", Fmt(1, 7999, 16)) + data), kWaveNotUsable, "rate of 7999"},
        {"rate 96001", Riff(Chunk("fmt ", Fmt(1, 96001, 16)) + data), kWaveNotUsable, "rate of 96001"},
        {"data past the file",
         Riff(Chunk("fmt ", Fmt(1, 22050, 16)) + data).substr(0, 52 - 2), kWaveNotUsable, "past the end"},
        {"fmt past the file", Riff(Chunk("fmt ", Fmt(1, 22050, 16))).substr(0, 30), kWaveNotUsable, "past the end"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WaveFile file;
        EXPECT_EQ(file.Open(WriteFixture("bad.wav", test.bytes)), test.error);
        EXPECT_NE(file.Reason().find(test.reason), std::string::npos) << file.Reason();
        uint8_t byte;
        // After a failed Open, Read gives -1.
        EXPECT_EQ(file.Read(1, &byte), -1);
    }
    WaveFile missing;
    // A missing file gives its own error, apart from one that opens but cannot be used.
    EXPECT_EQ(missing.Open((SoundTestFolder() / "missing.wav").string()), kWaveCannotOpen);
}

} // namespace
