/*
 * Tests XCSoundDS, a player that loads WAVE files, mixes the sounds and hands the result to a
 * SoundOutput, and checks when each sound is removed and its notification posted. Most tests use
 * PlayerTest::Make to build a player on a ManualSoundOutput with no worker. The test then pulls
 * frames with Pull, runs RefillPass itself and compares Capture with the expected samples, so pass
 * counts and sample values are exact. Fixture files come from WriteFixture and the wave helpers.
 * Rejected files are checked through the boxes recorded by RecordBox and the lines added to
 * error.log. The last tests drive a silent output from a fake clock, the real worker thread and
 * the default output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../Poll.h"
#include "SoundTestSupport.h"
#include "foundation/Logging.h"
#include "platform/XCSoundDS.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace
{

using namespace std::chrono_literals;
using Samples = std::vector<int16_t>;

// 100 ms of ring is 2205 frames at the mixer's rate; a refill period of 551 frames
// keeps the game's ratio of about four periods to a ring.
constexpr int kRing = 2205;
// Four periods make 2204 frames, one short of the ring, so a ring of data lasts just over four
// passes.
constexpr int kPeriod = 551;

// Text of each message box shown during a test; SetUp clears it and RecordBox appends to it.
std::vector<std::string> g_boxes;
// Installed as the message box hook: it keeps only the text and answers IDOK, so Play carries on
// as if the box were dismissed.
int RecordBox(const char* text, const char*, unsigned)
{
    g_boxes.push_back(text);
    return IDOK;
}

// A long stereo file whose every sample differs from silence.
Samples LongStereo(int frames)
{
    Samples s;
    for (int i = 0; i < frames; ++i) {
        // The modulo binds before the addition, so left samples run from 1 to 20000 and right
        // samples from -1 to -20000. No frame is ever zero, which lets Padded and WithoutSilence
        // tell file data from inserted silence.
        s.push_back(int16_t(1 + i * 37 % 20000));
        s.push_back(int16_t(-1 - i * 53 % 20000));
    }
    return s;
}

// Each mono sample goes to both channels, which is how the player is expected to output mono.
Samples MonoToStereo(const Samples& mono)
{
    Samples s;
    for (int16_t v : mono) {
        s.push_back(v);
        s.push_back(v);
    }
    return s;
}

// `samples` followed by silence up to `total` samples.
Samples Padded(Samples samples, size_t total)
{
    // A total below the size would truncate, so callers pass the capture's size, which includes
    // the silence after the sound.
    samples.resize(total, 0);
    return samples;
}

// Counts newline characters; a file that cannot be opened reads as empty and gives 0.
size_t LinesOf(const std::string& path)
{
    std::ifstream in(path);
    return size_t(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

class PlayerTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The previous hook is kept so TearDown can restore it.
        hook_ = SetMessageBoxHook(&RecordBox);
        g_boxes.clear();
    }
    void TearDown() override { SetMessageBoxHook(hook_); }

    // A player whose output and refills move only when the test says so.
    void Make(std::chrono::milliseconds ring = 100ms)
    {
        player_ = std::make_unique<XCSoundDS>(ring, 25ms);
        auto output = std::make_unique<ManualSoundOutput>();
        // Non-owning: the player owns the output, and this pointer is valid only until player_ is
        // replaced or reset.
        output_ = output.get();
        player_->Create(std::move(output), false);
    }

    // Pulls a period and runs a pass until the sound is gone; returns the pass
    // (counted from 1) that removed it, and in `posted_at` the one that posted.
    int PlayOut(int id, int& posted_at, int limit = 40)
    {
        // Each pass pulls before refilling, so the refill sees the space the output just freed.
        // The result is 0 if the sound still plays after `limit` passes. posted_at needs the
        // receiver to be empty when the call starts.
        posted_at = 0;
        for (int pass = 1; pass <= limit; ++pass) {
            output_->Pull(kPeriod);
            player_->RefillPass();
            if (!posted_at && receiver_.Count() > 0)
                posted_at = pass;
            if (!player_->IsPlaying(id))
                return pass;
        }
        return 0;
    }

    // Declared first, so it is constructed before the player logs anything; tests read
    // Logs/error.log and Logs/engine.log under this folder.
    ScopedLogPaths logs_{SoundTestFolder().string()};
    MessageBoxHook hook_ = nullptr;
    RecordingReceiver receiver_;
    std::unique_ptr<XCSoundDS> player_;
    ManualSoundOutput* output_ = nullptr;
};

TEST_F(PlayerTest, LongStereoFileIsHeardWholeThenRemovedAtTheRightPass)
{
    const Samples file = LongStereo(5000);
    const std::string path = WriteFixture("long.wav", wave::Plain16(2, 22050, file));
    // The ring takes frames 0..2204; each pass reads 551 more, the 6th the last 40,
    // the 7th nothing; the 9th wraps with nothing, so the ring plays out to its end
    // during the 13th period.
    for (bool early : {false, true}) {
        // Each mode gets a fresh player from Make, so the id is 1 both times.
        SCOPED_TRACE(early ? "notify at end of data" : "notify at end");
        Make();
        receiver_.Clear();
        const int id = player_->Play(path.c_str(), receiver_.Notify(0x3B9), early);
        ASSERT_EQ(id, 1);
        int posted = 0;
        // The early mode posts at pass 7, when the file runs out. The other mode posts only when
        // the sound is removed at pass 13.
        EXPECT_EQ(PlayOut(id, posted), 13);
        EXPECT_EQ(posted, early ? 7 : 13);
        ASSERT_EQ(receiver_.Count(), 1u);
        EXPECT_EQ(receiver_.Posts()[0].message, 0x3B9u);
        const Samples capture = output_->Capture();
        // Comparing against the file padded with zeros catches any dropped, repeated or reordered
        // frame.
        EXPECT_EQ(capture, Padded(file, capture.size()));
    }
}

TEST_F(PlayerTest, ShortEightBitMonoPlaysOnceAndEndsWithItsRing)
{
    std::string data;
    Samples expected;
    for (int i = 0; i < 1000; ++i) {
        // 8-bit WAVE samples are unsigned with 128 as zero. Byte 130 becomes (130 - 128) * 256 =
        // 512, which is what `expected` holds.
        data += char(130 + i % 100);
        expected.push_back(int16_t((2 + i % 100) * 256));
    }
    const std::string path = WriteFixture("short8.wav", wave::Riff(wave::Chunk("fmt ", wave::Fmt(1, 22050, 8)) +
                                                                    wave::Chunk("data", data)));
    for (bool early : {false, true}) {
        SCOPED_TRACE(early ? "notify at end of data" : "notify at end");
        Make();
        receiver_.Clear();
        const int id = player_->Play(path.c_str(), receiver_.Notify(0x3B9), early);
        output_->Pull(kPeriod);
        player_->RefillPass();
        EXPECT_EQ(receiver_.Count(), early ? 1u : 0u) << "the file had no more sound at the first pass";
        // 551 + 1653 = 2204 of the 2205 ring frames have now played. The sound lasts its whole
        // ring even though it has only 1000 frames of data.
        output_->Pull(kRing - kPeriod - 1);
        player_->RefillPass();
        EXPECT_TRUE(player_->IsPlaying(id)) << "one frame of the ring is still to play";
        output_->Pull(1);
        player_->RefillPass();
        EXPECT_FALSE(player_->IsPlaying(id));
        EXPECT_EQ(receiver_.Count(), 1u);
        output_->Pull(100);
        const Samples capture = output_->Capture();
        EXPECT_EQ(capture, Padded(MonoToStereo(expected), capture.size()));
    }
}

// 32-bit floating point, plain or as an extensible format: full scale is 1.0,
// louder samples are clipped and a sample that is not a number is silence.
TEST_F(PlayerTest, FloatingPointSamplesArePlayed)
{
    const std::vector<float> values = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -3.0f, std::nanf("")};
    // Scaling is by full scale: 0.5 becomes 16384. Clipping is symmetric, so -1.0 and -3.0 both
    // stop at -32767, not -32768.
    const Samples expected = {0, 16384, -16384, 32767, -32767, 32767, -32767, 0};
    std::string data;
    for (float v : values)
        wave::Put32(data, std::bit_cast<uint32_t>(v));
    // Tag 3, two channels, 32 bits, block align 8 (2 channels * 4 bytes) and an extension size of
    // 0; the eight values are therefore four stereo frames.
    std::string plain = wave::Fmt(3, 2, 22050, 32, 22050 * 8, 8);
    wave::Put16(plain, 0);
    std::string extensible = wave::Fmt(0xFFFE, 2, 22050, 32, 22050 * 8, 8);
    // The extension size, 22, covers the valid bits (2 bytes), the channel mask (4 bytes) and the
    // 16-byte sub-format written below.
    wave::Put16(extensible, 22);
    wave::Put16(extensible, 32);
    wave::Put32(extensible, 3);
    wave::Put16(extensible, 3); // the sub-format: floating point
    extensible += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    for (const auto& [name, format] :
         {std::pair{"float.wav", plain}, std::pair{"extensible.wav", extensible}}) {
        SCOPED_TRACE(name);
        Make();
        const std::string path =
            WriteFixture(name, wave::Riff(wave::Chunk("fmt ", format) + wave::Chunk("data", data)));
        const int id = player_->Play(path.c_str(), nullptr, false);
        // A rejected file shows its reason through the last recorded box.
        ASSERT_GT(id, 0) << (g_boxes.empty() ? "" : g_boxes.back());
        int posted = 0;
        EXPECT_GT(PlayOut(id, posted), 0);
        const Samples capture = output_->Capture();
        EXPECT_EQ(capture, Padded(expected, capture.size()));
    }
}

TEST_F(PlayerTest, ElevenKilohertzIsResampledLinearly)
{
    Samples mono;
    for (int i = 0; i < 600; ++i)
        mono.push_back(int16_t((i % 2 ? 1 : -1) * (i * 97 % 30000) + 7));
    Make(200ms); // 2205 frames of the file's rate
    ASSERT_EQ(player_->Play(WriteFixture("low.wav", wave::Plain16(1, 11025, mono)).c_str(), nullptr, false), 1);
    output_->Pull(1300);
    const Samples capture = output_->Capture();
    auto f = [&](size_t i) { return i < mono.size() ? int32_t(mono[i]) : 0; };
    for (size_t k = 0; k < 1300; ++k) {
        // Output frame k lies at file frame k / 2. Even frames copy it, and odd frames take the
        // midpoint with integer division. For k = 3, the frame is mono[1] + (mono[2] - mono[1]) /
        // 2. Past the file's 600 frames f gives 0, so the last odd frame slopes toward silence.
        const int32_t a = f(k / 2), b = f(k / 2 + 1);
        const int32_t want = k % 2 ? a + (b - a) / 2 : a;
        ASSERT_EQ(capture[2 * k], want) << k;
        ASSERT_EQ(capture[2 * k + 1], want) << k;
    }
}

TEST_F(PlayerTest, OverlappingFullScaleSoundsAreSummedAndSaturated)
{
    Samples loud, quieter;
    for (int i = 0; i < 1000; ++i)
        loud.push_back(i < 500 ? 32767 : -32768);
    for (int i = 0; i < 700; ++i)
        quieter.push_back(i < 500 ? 20000 : -20000);
    Make();
    ASSERT_EQ(player_->Play(WriteFixture("loud.wav", wave::Plain16(1, 22050, loud)).c_str(), nullptr, false), 1);
    ASSERT_EQ(player_->Play(WriteFixture("quieter.wav", wave::Plain16(1, 22050, quieter)).c_str(), nullptr, false), 2);
    output_->Pull(1100);
    const Samples capture = output_->Capture();
    for (int k = 0; k < 1100; ++k) {
        // 32767 + 20000 saturates at 32767 and -32768 - 20000 at -32768. Frames 700 to 999 hold
        // only the loud sound, and after 1000 both have ended.
        const int want = k < 500 ? 32767 : k < 1000 ? -32768 : 0;
        ASSERT_EQ(capture[2 * k], want) << k;
        ASSERT_EQ(capture[2 * k + 1], want) << k;
    }
}

TEST_F(PlayerTest, StopSilencesAtOncePostsNothingAndIsFalseTheSecondTime)
{
    Make();
    const std::string path = WriteFixture("stop.wav", wave::Plain16(2, 22050, LongStereo(5000)));
    const int id = player_->Play(path.c_str(), receiver_.Notify(0x3B9), false);
    output_->Pull(100);
    EXPECT_TRUE(player_->Stop(id));
    // Stop removes the sound at once instead of letting its ring play out, so its notification is
    // never posted.
    EXPECT_FALSE(player_->IsPlaying(id));
    output_->Pull(100);
    player_->RefillPass();
    const Samples capture = output_->Capture();
    // The first 200 samples are the 100 frames pulled before Stop; everything pulled after it must
    // be silence.
    EXPECT_TRUE(std::all_of(capture.begin() + 200, capture.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(receiver_.Count(), 0u);
    EXPECT_FALSE(player_->Stop(id));
    EXPECT_FALSE(player_->Stop(99));
    // Ids keep counting after a stop: the next play gets 2, not the stopped 1.
    EXPECT_EQ(player_->Play(path.c_str(), nullptr, false), 2);
}

TEST_F(PlayerTest, StalledOutputLosesNothingAndAnUnderrunInsertsSilence)
{
    const Samples file = LongStereo(5000);
    Make();
    const int id = player_->Play(WriteFixture("stall.wav", wave::Plain16(2, 22050, file)).c_str(), nullptr, false);
    for (int pass = 0; pass < 5; ++pass)
        player_->RefillPass(); // the output has taken nothing: nothing may be overwritten
    output_->Pull(3000);       // the ring holds 2205 frames: 795 frames of silence follow them
    player_->RefillPass();
    int posted;
    EXPECT_GT(PlayOut(id, posted), 0);
    Samples expected(file.begin(), file.begin() + 2 * kRing);
    expected.resize(2 * 3000, 0);
    // The file resumes at frame 2205 after the 795 frames of silence, so the underrun delays the
    // sound but skips nothing.
    expected.insert(expected.end(), file.begin() + 2 * kRing, file.end());
    const Samples capture = output_->Capture();
    EXPECT_EQ(capture, Padded(expected, capture.size()));
}

TEST_F(PlayerTest, UnusableFilesPlayNothingAndLogOneLineNamingFileAndReason)
{
    const std::string data = wave::Chunk("data", std::string(8, '\1'));
    std::string adpcm = wave::Fmt(2, 1, 22050, 4, 0, 256);
    wave::Put16(adpcm, 0);
    std::string float64 = wave::Fmt(3, 1, 22050, 64, 22050 * 8, 8);
    wave::Put16(float64, 0);
    struct Case {
        const char* file;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"notriff.wav", "RIFX" + wave::Riff(data).substr(4), "is not a RIFF WAVE file (error 0xE101)"},
        {"shortfmt.wav", wave::Riff(wave::Chunk("fmt ", wave::Fmt(1, 22050, 16).substr(0, 12)) + data),
         "short \"fmt \" chunk (error 0xE101)"},
        {"nodata.wav", wave::Riff(wave::Chunk("fmt ", wave::Fmt(1, 22050, 16))), "no \"data\" chunk"},
        {"threech.wav", wave::Riff(wave::Chunk("fmt ", wave::Fmt(3, 22050, 16)) + data), "3 channels"},
        {"bits24.wav", wave::Riff(wave::Chunk("fmt ", wave::Fmt(1, 22050, 24)) + data), "24 bits"},
        {"rate0.wav", wave::Riff(wave::Chunk("fmt ", wave::Fmt(1, 0, 16)) + data), "rate of 0 Hz"},
        {"huge.wav", wave::Riff(wave::Chunk("fmt ", wave::Fmt(1, 4000000000u, 16)) + data), "rate of 4000000000"},
        {"pastend.wav", wave::Riff(wave::Chunk("fmt ", wave::Fmt(1, 22050, 16)) + data).substr(0, 50), "past the end"},
        {"adpcm.wav", wave::Riff(wave::Chunk("fmt ", adpcm) + data), "format tag 2, which is not PCM"},
        {"float64.wav", wave::Riff(wave::Chunk("fmt ", float64) + data), "64 bits per floating-point sample"},
        {"absent.wav", "", "cannot be opened (error 0xE100)"},
    };
    Make();
    const std::string log = (SoundTestFolder() / "Logs" / "error.log").string();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        // An empty byte string means no file is written, giving the missing-file case a path that
        // does not exist.
        const std::string path = test.bytes.empty() ? (SoundTestFolder() / test.file).string()
                                                    : WriteFixture(test.file, test.bytes);
        // Each rejected file must add exactly one line to error.log and show one box. The box
        // names the path followed by a space, the reason and "ID 800".
        const size_t before = LinesOf(log);
        g_boxes.clear();
        EXPECT_EQ(player_->Play(path.c_str(), receiver_.Notify(0x3B9), false), 0);
        EXPECT_EQ(LinesOf(log), before + 1);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_NE(g_boxes[0].find(path + " "), std::string::npos) << g_boxes[0];
        EXPECT_NE(g_boxes[0].find(test.reason), std::string::npos) << g_boxes[0];
        EXPECT_NE(g_boxes[0].find("ID 800"), std::string::npos) << g_boxes[0];
    }
    player_->RefillPass();
    EXPECT_EQ(receiver_.Count(), 0u);
    // Rejected plays leave no sound behind and post nothing, even after a refill pass.
    EXPECT_EQ(player_->SoundCount(), 0);
    // Ids count successful plays only.
    EXPECT_EQ(player_->Play(WriteFixture("good.wav", wave::Plain16(1, 22050, {5, 6})).c_str(), nullptr, false), 1);
}

TEST_F(PlayerTest, WithoutAnOutputNothingPlays)
{
    // Create is never called, so the player has no output; Play then returns 0 and posts nothing.
    XCSoundDS player(4, 1);
    EXPECT_EQ(player.Play(WriteFixture("good.wav", wave::Plain16(1, 22050, {5, 6})).c_str(),
                          receiver_.Notify(0x3B9), false),
              0);
    EXPECT_EQ(receiver_.Count(), 0u);
}

// A machine without an audio device plays on silently: a notice on the engine log,
// once, and nothing on the error log, whose presence every new phase reports.
TEST_F(PlayerTest, NoAudioDeviceIsANoticeOnTheEngineLogAndNoError)
{
    class NoDevice : public SoundOutput
    {
      public:
        // Start returning false stands for an output that cannot open a device.
        bool Start(SoundMixer&) override { return false; }
        void Stop() override {}
    };
    const std::string logs = (SoundTestFolder() / "Logs").string();
    // Both logs are removed first, so their contents reflect only the Create below.
    std::filesystem::remove(logs + "/error.log");
    std::filesystem::remove(logs + "/engine.log");
    player_ = std::make_unique<XCSoundDS>(100ms, 25ms);
    player_->Create(std::make_unique<NoDevice>(), false);
    EXPECT_FALSE(std::filesystem::exists(logs + "/error.log"));
    std::ifstream engine(logs + "/engine.log");
    std::string line;
    int notices = 0;
    while (std::getline(engine, line))
        notices += line.find("No sound output could start; sounds play silently") != std::string::npos;
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(g_boxes.empty());
    // The player still plays, silently.
    EXPECT_EQ(
        player_->Play(WriteFixture("quiet.wav", wave::Plain16(1, 22050, {5, 6})).c_str(), nullptr, false), 1);
}

TEST_F(PlayerTest, SilentOutputConsumesAtTheRealRateOfItsClock)
{
    // The silent output reads time only from this counter, so the test decides exactly how much
    // time passes.
    std::atomic<int64_t> now{5'000'000'000};
    auto clock = [&now] { return std::chrono::nanoseconds(now.load()); };
    auto silent = std::make_unique<SilentSoundOutput>(clock, false);
    SilentSoundOutput* output = silent.get();
    player_ = std::make_unique<XCSoundDS>(100ms, 25ms);
    player_->Create(std::move(silent), false);
    now += 1'000'000'000;
    // Pump consumes frames for the time since the last pump, starting at Create: one second gives
    // 22050 frames, half a second 11025, and no time 0.
    EXPECT_EQ(output->Pump(), 22050);
    now += 500'000'000;
    EXPECT_EQ(output->Pump(), 11025);
    EXPECT_EQ(output->Pump(), 0);

    // A sound with a 100 ms ring ends 100 ms after it started.
    const int id = player_->Play(WriteFixture("short.wav", wave::Plain16(1, 22050, Samples(300, 9))).c_str(),
                                 receiver_.Notify(0x3B9), false);
    // 99 ms is about 2183 frames, fewer than the 2205 of the ring, so the 300-frame sound still
    // plays. The next 1 ms completes the ring.
    now += 99'000'000;
    output->Pump();
    player_->RefillPass();
    EXPECT_TRUE(player_->IsPlaying(id));
    now += 1'000'000;
    output->Pump();
    player_->RefillPass();
    EXPECT_FALSE(player_->IsPlaying(id));
    EXPECT_EQ(receiver_.Count(), 1u);
}

// Drops the silence the output inserted while the worker had not refilled yet.
Samples WithoutSilence(const Samples& capture)
{
    Samples out;
    for (size_t i = 0; i + 1 < capture.size(); i += 2)
        if (capture[i] != 0 || capture[i + 1] != 0) {
            out.push_back(capture[i]);
            out.push_back(capture[i + 1]);
        }
    return out;
}

TEST_F(PlayerTest, RealWorkerRefillsWhileTheTestPlaysAndStops)
{
    player_ = std::make_unique<XCSoundDS>(80ms, 10ms);
    // 80 ms at 22050 Hz is 1764 frames, or 3528 samples across both channels.
    constexpr size_t kRingSamples = 2 * 22050 * 80 / 1000;
    auto output = std::make_unique<ManualSoundOutput>();
    output_ = output.get();
    // true starts the worker thread, so refills happen on it while the test pulls 110 frames per
    // poll.
    player_->Create(std::move(output), true);

    auto play_out = [&](const std::string& path, const Samples& expected) {
        output_->ClearCapture();
        const size_t before = receiver_.Count();
        ASSERT_GT(player_->Play(path.c_str(), receiver_.Notify(0x3B9), false), 0);
        ASSERT_TRUE(PollUntil(
            [&] {
                output_->Pull(110);
                return receiver_.Count() != before;
            },
            20s));
        ASSERT_EQ(receiver_.Count(), before + 1);
        EXPECT_EQ(WithoutSilence(output_->Capture()), expected);
    };
    const Samples stereo = LongStereo(9000);
    const std::string stereo_path = WriteFixture("worker.wav", wave::Plain16(2, 22050, stereo));
    play_out(stereo_path, stereo);
    Samples mono(5000);
    for (int i = 0; i < 5000; ++i)
        mono[i] = int16_t(100 + i);
    play_out(WriteFixture("worker_mono.wav", wave::Plain16(1, 22050, mono)), MonoToStereo(mono));

    // Stopped after the worker has refilled it once (more of it was heard than its
    // ring holds): its notification never comes, while that of a sound played
    // after it, which the same worker ends, does.
    output_->ClearCapture();
    const int id = player_->Play(stereo_path.c_str(), receiver_.Notify(0x3B9, 1), false);
    const size_t posted = receiver_.Count();
    ASSERT_TRUE(PollUntil(
        [&] {
            output_->Pull(110);
            // More samples heard than the ring holds proves the worker has refilled this sound at
            // least once.
            return WithoutSilence(output_->Capture()).size() > kRingSamples;
        },
        20s));
    EXPECT_TRUE(player_->Stop(id));
    ASSERT_GT(player_->Play(WriteFixture("after_stop.wav", wave::Plain16(1, 22050, Samples(300, 9))).c_str(),
                            receiver_.Notify(0x3B9, 2), false),
              0);
    ASSERT_TRUE(PollUntil(
        [&] {
            output_->Pull(110);
            return receiver_.Count() != posted;
        },
        20s));
    ASSERT_EQ(receiver_.Count(), posted + 1);
    // The post carries the tag 2 given to the later sound's Notify, not the 1 of the stopped one.
    EXPECT_EQ(receiver_.Posts().back().first, 2u);

    // Destroyed while a sound plays and the worker runs: the worker is joined.
    ASSERT_GT(player_->Play(stereo_path.c_str(), receiver_.Notify(0x3B9), false), 0);
    output_->Pull(500);
    // Destroying the player joins the worker and posts nothing for the sound still playing, so the
    // count stays unchanged.
    player_.reset();
    EXPECT_EQ(receiver_.Count(), posted + 1);
}

} // namespace

namespace
{

// The audio device, when the machine has one, else the silent output it falls
// back to: either way a short sound ends and notifies. (How soon, by the output's
// rate, the silent output's test measures on a clock of its own.)
TEST(QtSoundOutputTest, PlaysOnTheDeviceOrSilentlyAndTheSoundStillEnds)
{
    RecordingReceiver receiver;
    XCSoundDS player(std::chrono::milliseconds(200), std::chrono::milliseconds(50));
    // Create without arguments chooses the output itself: the audio device if there is one, else
    // the silent output.
    player.Create();
    Samples tone;
    // 2205 frames at 22050 Hz is 100 ms of tone, which ends well within the 20 s poll.
    for (int i = 0; i < 2205; ++i)
        tone.push_back(int16_t((i % 50 - 25) * 200));
    ASSERT_EQ(player.Play(WriteFixture("device.wav", wave::Plain16(1, 22050, tone)).c_str(), receiver.Notify(0x3B9),
                          false),
              1);
    EXPECT_TRUE(PollUntil([&] { return receiver.Count() != 0; }, 20s));
    EXPECT_EQ(receiver.Count(), 1u);
    std::printf("sound output: %s\n",
                QMediaDevices::defaultAudioOutput().isNull() ? "silent (no audio device)" : "audio device");
}

} // namespace
