// The sound generator: the same bytes everywhere, files the player reads, a table
// that names exactly what exists, and nothing clipped.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Sounds.h"
#include "platform/WaveFile.h"
#include "shell/SoundsDat.h"

namespace
{

namespace fs = std::filesystem;
// The game folder the build copies the generated files into; every test reads the files from here.
const fs::path kGameCopy = KDX_GAME_COPY;

// Hashes the bytes with SHA-256 and returns the digest as lowercase hex, two characters per digest
// byte, for comparison with the golden table.
std::string Sha256(const std::vector<uint8_t>& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    // Room for two hex digits and the terminating null that snprintf writes.
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector, which
// then fails any comparison.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Golden SHA-256 of every file. A change of sound must change these on purpose.
const std::map<std::string, std::string> kGolden = {
#include "Golden.inc"
};

TEST(SoundGenTest, EveryFileHasItsGoldenBytesAndTheBuildCopiedThem)
{
    const std::vector<std::string> names = soundgen::FileNames();
    // The loop looks up only generated names, so the equal counts are what catch a golden entry
    // that no longer has a file.
    EXPECT_EQ(names.size(), kGolden.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const soundgen::GeneratedFile file = soundgen::Make(name);
        // An ASSERT here ends the whole test at the first failing file; SCOPED_TRACE names that
        // file in the message.
        ASSERT_FALSE(file.bytes.empty());
        const auto golden = kGolden.find(name);
        ASSERT_NE(golden, kGolden.end());
        EXPECT_EQ(Sha256(file.bytes), golden->second);
        EXPECT_EQ(ReadBytes(kGameCopy / name), file.bytes) << "the build's game folder holds another file";
    }
    // An unknown path gives empty bytes rather than an error.
    EXPECT_TRUE(soundgen::Make("Media/none.wav").bytes.empty());
}

TEST(SoundGenTest, EverySoundReadsBackUnclippedInThePlayersForm)
{
    int music = 0;
    for (const std::string& name : soundgen::FileNames()) {
        // Skips Data/sounds.dat, which is a text table and not a wave file.
        if (name.ends_with(".dat"))
            continue;
        SCOPED_TRACE(name);
        WaveFile wave;
        ASSERT_EQ(wave.Open((kGameCopy / name).string()), 0) << wave.Reason();
        const WaveFormat& format = wave.Format();
        // Only the music, the victory calls and the cover are stereo; every other sound must be
        // mono.
        const bool stereo = name.starts_with("Music/") || name.find("victory") != std::string::npos ||
                            name == "Media/cover.wav";
        EXPECT_EQ(format.format_tag, WaveFormat::kPcm);
        EXPECT_EQ(format.channels, stereo ? 2 : 1);
        EXPECT_EQ(format.bits, 16);
        EXPECT_EQ(format.rate, 22050u);
        // Sizes the buffer to all sample data left after the header, so one Read takes the whole
        // sound.
        std::vector<uint8_t> data(wave.DataLeft());
        ASSERT_EQ(wave.Read(data.size(), data.data()), long(data.size()));
        int peak = 0;
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(uint16_t(data[i] | data[i + 1] << 8)))));
        EXPECT_LT(peak, 32000) << "clipped";
        EXPECT_GT(peak, 8000) << "hardly audible";
        // Length in seconds is the data size divided by the format's byte rate.
        const double seconds = double(data.size()) / format.ByteRate();
        if (name.starts_with("Music/")) {
            ++music;
            EXPECT_GE(seconds, 30.0);
        } else {
            EXPECT_GE(seconds, 1.5);
            EXPECT_LE(seconds, 8.0);
        }
    }
    // Exactly three files under Music/ must have been checked.
    EXPECT_EQ(music, 3);
}

TEST(SoundGenTest, TheTableNamesExactlyTheSoundsThatExist)
{
    const fs::path table = kGameCopy / "Data" / "sounds.dat";
    std::ifstream in(table);
    SoundsDat sounds;
    ASSERT_TRUE(sounds.Read(in, table.string().c_str()));
    const soundgen::SoundTable& written = soundgen::Table();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // For each letter, the variant counts read back must equal the counts soundgen::Table
        // holds.
        EXPECT_EQ(sounds.WeaponVariants(letter), written.weapon[letter - 'A']) << letter;
        EXPECT_EQ(sounds.MovementVariants(letter), written.movement[letter - 'A']) << letter;
        // Every weapon code sounds: through its letter, or as a gun or a small arm.
        const char sound = sounds.Substitution(letter);
        // A substitution of '0' means the code has no letter of its own, so both the gun sound 'A'
        // and the small-arm sound 'I' must exist. Otherwise the substituted letter is checked
        // twice.
        EXPECT_GT(sounds.WeaponVariants(sound == '0' ? 'A' : sound), 0) << letter;
        EXPECT_GT(sounds.WeaponVariants(sound == '0' ? 'I' : sound), 0) << letter;
    }
    for (char movement : {'G', 'B', 'L', 'U', 'A', 'C', 'I'})
        EXPECT_GT(sounds.MovementVariants(movement), 0) << movement;
    EXPECT_EQ(sounds.MeleeVariants('i'), written.melee[0]);
    EXPECT_EQ(sounds.MeleeVariants('c'), written.melee[1]);

    // Collects every Media path the table names, plus the cover and the three victory files, as
    // the set of allowed generated names.
    std::vector<std::string> expected;
    for (const std::string& name : sounds.FileNames()) {
        EXPECT_TRUE(fs::exists(kGameCopy / "Media" / name)) << name;
        expected.push_back("Media/" + name);
    }
    for (const char* other : {"Media/cover.wav", "Media/uvictory.wav", "Media/cvictory.wav", "Media/nvictory.wav"})
        expected.push_back(other);
    // Nothing is generated that the table, the cover, victory or music do not name.
    for (const std::string& name : soundgen::FileNames()) {
        // Only Media/ names are checked; music and Data/sounds.dat fall outside this set.
        if (name.starts_with("Media/")) {
            EXPECT_NE(std::find(expected.begin(), expected.end(), name), expected.end()) << name;
        }
    }
}

} // namespace
