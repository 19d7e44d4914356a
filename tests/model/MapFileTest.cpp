#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/BufferEncryption.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/RotorScrambler.h"
#include "foundation/Startup.h"
#include "model/Map.h"
#include "model/MapFile.h"
#include "model/MapGenerator.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

const std::string kMaps = std::string(KDX_TEST_DATA) + "/maps/";

bool ReadText(Map& map, const std::string& text, MapFileError* error = nullptr,
              const MapFileOptions& options = Quiet())
{
    std::istringstream in(text);
    return map.Read(in, "t.map", options, error);
}

std::string WriteText(const Map& map, const MapFileOptions& options = Quiet())
{
    std::ostringstream out;
    EXPECT_TRUE(map.Write(out, options));
    return out.str();
}

MapFileOptions Version(int version, bool seal)
{
    MapFileOptions options = Quiet();
    options.version = version;
    options.seal = seal;
    return options;
}

// A file refused at a known line for a known reason.
struct Refusal
{
    const char* name;
    std::string text;
    int line;
    const char* reason;
};

std::vector<MapLabel> LabelsOf(const Map& map)
{
    std::vector<MapLabel> labels;
    for (const MapLabel& label : map.Labels())
        labels.push_back(label);
    return labels;
}

void ExpectSameMap(const Map& a, const Map& b)
{
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    EXPECT_EQ(a.BaseElevation(), b.BaseElevation());
    EXPECT_EQ(a.ContourInterval(), b.ContourInterval());
    EXPECT_EQ(a.ContourFlag(), b.ContourFlag());
    EXPECT_EQ(a.Orientation(), b.Orientation());
    for (int c = 0; c < a.Width(); ++c) {
        for (int r = 0; r < a.Height(); ++r)
            ASSERT_TRUE(a.HexAt(c, r) == b.HexAt(c, r)) << "hex " << c << "," << r;
    }
    const std::vector<MapLabel> la = LabelsOf(a), lb = LabelsOf(b);
    ASSERT_EQ(la.size(), lb.size());
    for (size_t i = 0; i < la.size(); ++i) {
        const MapLabel& x = la[i];
        const MapLabel& y = lb[i];
        EXPECT_TRUE(x.position == y.position);
        EXPECT_EQ(x.size, y.size);
        EXPECT_EQ(x.alignment, y.alignment);
        EXPECT_EQ(x.colour, y.colour);
        EXPECT_EQ(x.text, y.text);
    }
}

// A generated map with every field away from its default.
Map SampleMap()
{
    Map map;
    EXPECT_TRUE(GenerateMap(map, 40, 30, 5));
    map.SetContourFlag(2);
    map.SetLevel(3, 4, kMapLowestLevel);
    map.SetLevel(4, 4, kMapHighestLevel);
    map.AddLabel(MapLabel(0, 0, 0, 0, "", 0));
    map.AddLabel(MapLabel(39.5, 29.25, 3, 2, "  Lead blanks and a # sign", 1));
    return map;
}

// The text with the first line that starts with `start` (not the first line) replaced.
std::string ReplaceLine(std::string text, const std::string& start, const std::string& with)
{
    size_t at = text.find("\n" + start);
    EXPECT_NE(at, std::string::npos) << start;
    size_t end = text.find('\n', at + 1);
    return text.replace(at + 1, end - at - 1, with);
}

// A plain 4 x 3 map to damage line by line.
const char* const kSmall = "map 1\n"           // 1
                           "size 4 3\n"        // 2
                           "elevation 0 30\n"  // 3
                           "style 0\n"         // 4
                           "compass 0\n"       // 5
                           "terrain\n"         // 6
                           " wfx\n"            // 7
                           "tdor\n"            // 8
                           "s   \n"            // 9
                           "levels\n"          // 10
                           "0123\n"            // 11
                           "9azA\n"            // 12
                           "0000\n"            // 13
                           "side Road\n"       // 14
                           " !  \n"            // 15
                           "  ) \n"            // 16
                           "   _\n"            // 17
                           "labels\n"          // 18
                           "1.5 2 1 1 2 Ford\n"; // 19

TEST(MapFileTest, PlainSourceReadsAsTheNoteDescribes)
{
    Map map;
    MapFileError error;
    std::ifstream in(kMaps + "small_source.map", std::ios::binary);
    ASSERT_TRUE(map.Read(in, "small_source.map", Quiet(), &error)) << error.reason.Text();
    EXPECT_EQ(map.Version(), kMapVersionPlain);
    EXPECT_EQ(map.Width(), 12);
    EXPECT_EQ(map.Height(), 8);
    EXPECT_EQ(map.BaseElevation(), 300);
    EXPECT_EQ(map.ContourInterval(), 10);
    EXPECT_EQ(map.ContourFlag(), 1);
    EXPECT_EQ(map.Orientation(), 3);

    const struct {
        int c, r, terrain;
    } ground[] = {{0, 0, TerrainClear}, {2, 0, TerrainForest}, {10, 0, TerrainWater}, {10, 2, TerrainTown},
                  {1, 3, TerrainField}, {9, 4, TerrainOrchard}, {5, 5, TerrainMarsh}, {0, 5, TerrainRough},
                  {0, 7, TerrainBlocked}};
    for (const auto& g : ground)
        EXPECT_EQ(map.Terrain(g.c, g.r), g.terrain) << g.c << "," << g.r;
    EXPECT_EQ(map.Level(0, 0), 35);  // "z"
    EXPECT_EQ(map.Level(11, 0), -22); // "A"
    EXPECT_EQ(map.Level(11, 1), -21); // "B"
    EXPECT_EQ(map.Elevation(0, 0), 650);

    // A road crosses the river by a ford; a pike runs down from the town.
    EXPECT_TRUE(map.IsFord(8, 3));
    EXPECT_STREQ(map.TerrainName(7, 3), "Ford");
    EXPECT_EQ(map.SideSet(10, 2, HexsidePike), DirectionSet(Direction::Down));
    EXPECT_EQ(map.SideSet(10, 3, HexsidePike), DirectionSet(Direction::Up | Direction::Down));
    EXPECT_EQ(map.SideSet(9, 6, HexsideEmbank), DirectionSet(Direction::DownRight));
    EXPECT_TRUE(map.SideGridEmpty(HexsideRail));

    const std::vector<MapLabel> labels = LabelsOf(map);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].text, "Tall Oaks");
    EXPECT_EQ(labels[2].text, " Two blanks");
    EXPECT_EQ(labels[3].text, "");

    // The writer's plain form is the source, byte for byte.
    EXPECT_EQ(WriteText(map, Version(kMapVersionPlain, false)), ReadAll(kMaps + "small_source.map"));
}

TEST(MapFileTest, CarriageReturnsBeforeLineFeedsReadTheSame)
{
    std::string text = ReadAll(kMaps + "small_source.map");
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    Map plain, dos;
    ASSERT_TRUE(ReadText(plain, text));
    ASSERT_TRUE(ReadText(dos, crlf));
    ExpectSameMap(plain, dos);
}

TEST(MapFileTest, EveryVersionRoundTripsFieldByField)
{
    const Map original = SampleMap();
    const struct {
        int version;
        bool seal;
    } forms[] = {{kMapVersionPlain, false},
                 {kMapVersionScrambled, false},
                 {kMapVersionCurrent, false},
                 {kMapVersionCurrent, true}};
    for (const auto& form : forms) {
        SCOPED_TRACE(testing::Message() << "version " << form.version << (form.seal ? " sealed" : ""));
        const std::string text = WriteText(original, Version(form.version, form.seal));
        Map read;
        MapFileError error;
        ASSERT_TRUE(ReadText(read, text, &error)) << error.message.Text() << ": " << error.reason.Text();
        EXPECT_EQ(read.Version(), form.version);
        ExpectSameMap(original, read);
        EXPECT_EQ(WriteText(read, Version(form.version, form.seal)), text);
    }
}

TEST(MapFileTest, SealingDependsOnTheContent)
{
    Map changed = SampleMap();
    changed.SetLevel(0, 0, changed.Level(0, 0) + 1);
    EXPECT_NE(WriteText(changed, Version(kMapVersionCurrent, true)),
              WriteText(SampleMap(), Version(kMapVersionCurrent, true)));
}

TEST(MapFileTest, ScrambledGridsAreNotPlainText)
{
    const Map original = SampleMap();
    const std::string plain = WriteText(original, Version(kMapVersionPlain, false));
    const std::string scrambled = WriteText(original, Version(kMapVersionCurrent, false));
    const std::string sealed = WriteText(original, Version(kMapVersionCurrent, true));
    auto grid = [](const std::string& text) {
        size_t at = text.find("terrain\n");
        return at == std::string::npos ? std::string() : text.substr(at, 400);
    };
    EXPECT_NE(grid(plain), grid(scrambled));
    EXPECT_EQ(sealed.find("terrain\n"), std::string::npos);
    EXPECT_NE(sealed.find("\nsealed "), std::string::npos);
}

TEST(MapFileTest, MalformedFilesAreDataErrorsWithTheirLine)
{
    const std::string small = kSmall;
    const Refusal cases[] = {
        {"version", std::string(small).replace(0, 5, "map 4"), 1, "the version 4"},
        {"no map line", small.substr(6), 1, "expected the line \"map\""},
        {"width 0", ReplaceLine(small, "size", "size 0 3"), 2, "the width 0"},
        {"negative height", ReplaceLine(small, "size", "size 4 -3"), 2, "the height -3"},
        {"too wide", ReplaceLine(small, "size", "size 2000 3"), 2, "the width 2000"},
        {"size not a number", ReplaceLine(small, "size", "size 4 3x"), 2, "not a whole number"},
        {"three sizes", ReplaceLine(small, "size", "size 4 3 1"), 2, "takes 2 values"},
        {"interval 0", ReplaceLine(small, "elevation", "elevation 0 0"), 3, "contour interval 0"},
        {"style 3", ReplaceLine(small, "style", "style 3"), 4, "map style 3"},
        {"compass 8", ReplaceLine(small, "compass", "compass 8"), 5, "compass orientation 8"},
        {"short grid line", ReplaceLine(small, "tdor", "tdo"), 8, "fewer than the map's width 4"},
        {"short line with a carriage return", ReplaceLine(small, "tdor", "tdo\r"), 8, "fewer than the map's width"},
        {"bad level character", ReplaceLine(small, "9azA", "9a#A"), 12, "column 2 of the level grid"},
        {"blank level", ReplaceLine(small, "9azA", "9a A"), 12, "holds no level character"},
        {"grid cut short", small.substr(0, small.find("0000\n")), 12, "the grid ends after 2 of its 3 rows"},
        {"no levels", ReplaceLine(small, "levels", "level"), 10, "expected the line \"levels\""},
        {"unknown side kind", ReplaceLine(small, "side Road", "side River"), 14, "\"River\" is not a hexside"},
        {"side without kind", ReplaceLine(small, "side Road", "side"), 14, "takes one kind name"},
        {"sides out of order", small.substr(0, small.find("labels")) + "side Trail\n    \n    \n    \n", 18,
         "follow the order of the kinds"},
        {"bad label", small + "North Farm\n", 20, "not a label line"},
        {"stray line", ReplaceLine(small, "labels", "label"), 18, "expected the line \"labels\" or the end"},
        {"seal needs version 3", ReplaceLine(small, "terrain", "sealed 10 0000000a").replace(0, 5, "map 2"), 6,
         "needs version 3"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Map map(2, 2);
        map.SetLevel(1, 1, 7);
        MapFileError error;
        ClearReadError();
        EXPECT_FALSE(ReadText(map, test.text, &error));
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(error.line, test.line);
        EXPECT_EQ(std::string(error.message.Text()),
                  "t.map file data error, at or before line " + std::to_string(test.line));
        EXPECT_NE(std::string(error.reason.Text()).find(test.reason), std::string::npos) << error.reason.Text();
        // Nothing of a refused file is used.
        EXPECT_EQ(map.Width(), 2);
        EXPECT_EQ(map.Level(1, 1), 7);
        EXPECT_EQ(map.Terrain(0, 0), TerrainClear);
    }
    Map map;
    EXPECT_TRUE(ReadText(map, small));
}

TEST(MapFileTest, InvalidHexsideCharactersAreReportedAndReadAsNoFeature)
{
    std::string text = ReplaceLine(kSmall, " !  ", " \t!~");
    Map map;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ReadText(map, text));
    std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reported, "Hex(1,0) Side: Road Invalid DirectionSet value: -23\n"
                        "Hex(3,0) Side: Road Invalid DirectionSet value: 94\n");
    EXPECT_TRUE(map.SideSet(1, 0, HexsideRoad).IsEmpty());
    EXPECT_EQ(map.SideSet(2, 0, HexsideRoad), DirectionSet(Direction::Up));
    EXPECT_TRUE(map.SideSet(3, 0, HexsideRoad).IsEmpty());
    EXPECT_EQ(map.SideSet(3, 2, HexsideRoad), DirectionSet(0x3F));
}

// Sealed grids with invalid hexside characters report them as the plain form does,
// but only once the section has deciphered: grids read from data that fails its
// padding report nothing.
TEST(MapFileTest, InvalidHexsidesInSealedGridsAreReportedOnlyWhenTheyDecipher)
{
    const std::string plain = ReplaceLine(kSmall, " !  ", " `!~");
    std::string block = plain.substr(plain.find("terrain\n"));
    block.erase(block.find("labels\n"));
    // The grid characters through the substitution, as the writer passes them.
    Map(4, 3).SetSubstitution(kMapScrambleText);
    std::istringstream lines(block);
    std::string scrambled;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() == 4) {
            for (char& c : line)
                c = MapSubstitution().Scramble(c);
        }
        scrambled += line + "\n";
    }
    MapFileOptions options = Quiet();
    options.seal_iterations = 1;
    ByteBuffer salt, iv, enciphered;
    ASSERT_EQ(CryptBuffer::EncryptWithPassword(kMapSealPassword, 1,
                                               ByteBuffer(scrambled.begin(), scrambled.end()), salt, iv, enciphered),
              CryptStatus::Ok);
    uint32_t check = 2166136261u;
    for (unsigned char c : scrambled)
        check = (check ^ c) * 16777619u;
    auto hex = [](const uint8_t* bytes, std::size_t count) {
        std::string text;
        char digits[3];
        for (std::size_t i = 0; i < count; ++i) {
            std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
            text += digits;
        }
        return text;
    };
    char head[64];
    std::snprintf(head, sizeof head, "sealed %zu %08x\n", scrambled.size(), static_cast<unsigned>(check));
    std::string sealed = "map 3\nsize 4 3\nelevation 0 30\nstyle 0\ncompass 0\n" + std::string(head) + "salt " +
                         hex(salt.data(), salt.size()) + "\niv " + hex(iv.data(), iv.size()) + "\ndata " +
                         std::to_string(enciphered.size()) + "\n";
    const std::size_t data = sealed.size();
    for (std::size_t at = 0; at < enciphered.size(); at += 32)
        sealed += hex(enciphered.data() + at, std::min<std::size_t>(32, enciphered.size() - at)) + "\n";
    sealed += "labels\n1.5 2 1 1 2 Ford\n";

    Map map;
    MapFileError error;
    testing::internal::CaptureStderr();
    std::istringstream in(sealed);
    ASSERT_TRUE(map.Read(in, "t.map", options, &error)) << error.reason.Text();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Hex(1,0) Side: Road Invalid DirectionSet value: 64\n"
                                                      "Hex(3,0) Side: Road Invalid DirectionSet value: 94\n");
    EXPECT_TRUE(map.SideSet(1, 0, HexsideRoad).IsEmpty());
    EXPECT_EQ(map.SideSet(2, 0, HexsideRoad), DirectionSet(Direction::Up));

    // The last byte of the block before the last, changed by 0x20, changes the
    // padding's last byte (1 to 16) to a value the padding cannot hold.
    const std::size_t byte = enciphered.size() - 17;
    char& high_digit = sealed[data + 2 * byte + byte / 32];
    high_digit = hex(std::array<uint8_t, 1>{static_cast<uint8_t>(enciphered[byte] ^ 0x20)}.data(), 1)[0];
    testing::internal::CaptureStderr();
    std::istringstream damaged(sealed);
    EXPECT_FALSE(map.Read(damaged, "t.map", options, &error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(std::string(error.reason.Text()).find("do not decipher"), std::string::npos) << error.reason.Text();
}

TEST(MapFileTest, DamagedSealedGridsAreRefusedAndNeverUsed)
{
    Map original;
    ASSERT_TRUE(GenerateMap(original, 20, 12, 3));
    const std::string sealed = WriteText(original, Version(kMapVersionCurrent, true));
    const size_t data = sealed.find("\ndata ");
    const size_t first_data_line = sealed.find('\n', data + 1) + 1;
    const size_t labels = sealed.find("\nlabels\n");
    const int sealed_line = 6;

    auto flip = [&](size_t at) {
        std::string damaged = sealed;
        damaged[at] = damaged[at] == '0' ? '1' : '0';
        return damaged;
    };
    auto with = [&](const std::string& start, const std::string& line) { return ReplaceLine(sealed, start, line); };
    std::string truncated = sealed;
    truncated.erase(sealed.rfind('\n', labels - 1) + 1, labels - sealed.rfind('\n', labels - 1));

    MapFileOptions wrong_password = Quiet();
    wrong_password.seal_password = "another password";
    MapFileOptions wrong_count = Quiet();
    wrong_count.seal_iterations = kMapSealIterations + 1;

    const struct {
        const char* name;
        std::string text;
        MapFileOptions options;
    } cases[] = {
        {"flipped first byte", flip(first_data_line), Quiet()},
        {"flipped middle byte", flip(first_data_line + 65 * 3 + 10), Quiet()},
        {"flipped last block", flip(labels - 3), Quiet()},
        {"changed salt", flip(sealed.find("\nsalt ") + 7), Quiet()},
        {"changed vector", flip(sealed.find("\niv ") + 5), Quiet()},
        {"changed check", flip(sealed.find('\n', sealed.find("\nsealed ") + 1) - 1), Quiet()},
        {"changed plain length", with("sealed", "sealed 17 00000000"), Quiet()},
        {"not hexadecimal", with("salt", "salt 00112233445566zz"), Quiet()},
        {"truncated", truncated, Quiet()},
        {"wrong password", sealed, wrong_password},
        {"wrong iteration count", sealed, wrong_count},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Map map;
        MapFileError error;
        EXPECT_FALSE(ReadText(map, test.text, &error, test.options));
        EXPECT_GE(error.line, sealed_line);
        EXPECT_LE(error.line, sealed_line + 4 + static_cast<int>((sealed.size() / 65)));
        EXPECT_NE(std::string(error.message.Text()).find("t.map file data error, at or before line"),
                  std::string::npos);
        EXPECT_EQ(map.Width(), 1);
    }
    Map map;
    ASSERT_TRUE(ReadText(map, sealed));
    ExpectSameMap(original, map);
}

// The lines of a sealed section's data: carriage returns are read over, from a
// string and from a file; a line of another length is refused at its own line; and
// damage that the grids would also show is still refused as damage to the section.
TEST(MapFileTest, SealedDataLinesAreReadAndRefusedLineByLine)
{
    Map original;
    ASSERT_TRUE(GenerateMap(original, 60, 40, 5));
    const std::string sealed = WriteText(original, Version(kMapVersionCurrent, true));
    std::vector<std::string> lines;
    std::istringstream split(sealed);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    const int first_data_line = 10; // map, size, elevation, style, compass, sealed, salt, iv, data
    ASSERT_EQ(lines[first_data_line - 2].rfind("data ", 0), 0u);
    int last_data_line = first_data_line;
    while (lines[static_cast<std::size_t>(last_data_line)] != "labels")
        ++last_data_line;
    auto joined = [&](const std::vector<std::string>& parts, const char* end) {
        std::string text;
        for (const std::string& line : parts)
            text += line + end;
        return text;
    };
    auto changed = [&](int line, const std::string& with) {
        std::vector<std::string> parts = lines;
        parts[static_cast<std::size_t>(line - 1)] = with;
        return joined(parts, "\n");
    };
    const std::string& middle = lines[static_cast<std::size_t>(first_data_line + 40 - 1)];
    std::string flipped = middle, not_digit = middle, carriage_return = middle;
    flipped[10] = flipped[10] == '0' ? '1' : '0';
    not_digit[20] = 'g';
    carriage_return.back() = '\r';

    const std::string crlf = joined(lines, "\r\n");
    const std::string cut = joined(std::vector<std::string>(lines.begin(), lines.begin() + last_data_line - 1), "\n");
    for (const std::string& text : {sealed, crlf}) {
        Map map;
        MapFileError error;
        ASSERT_TRUE(ReadText(map, text, &error)) << error.reason.Text();
        ExpectSameMap(original, map);
        const fs::path path = fs::path(testing::TempDir()) / ("kdx-sealed-" + std::to_string(::getpid()) + ".map");
        std::ofstream(path, std::ios::binary) << text;
        std::ifstream file(path, std::ios::binary);
        Map from_file;
        ASSERT_TRUE(from_file.Read(file, "file.map", Quiet(), &error)) << error.reason.Text();
        ExpectSameMap(original, from_file);
        fs::remove(path);
    }

    const Refusal cases[] = {
        {"short line", changed(first_data_line + 40, middle.substr(2)), first_data_line + 40,
         "a line of enciphered data must hold 64 hexadecimal digits"},
        {"long line", changed(first_data_line + 40, middle + "0"), first_data_line + 40,
         "a line of enciphered data must hold 64 hexadecimal digits"},
        {"empty line", changed(first_data_line, ""), first_data_line, "must hold 64 hexadecimal digits"},
        {"not a digit", changed(first_data_line + 50, not_digit), first_data_line + 50, "must hold 64 hexadecimal"},
        {"carriage return for a digit", changed(first_data_line + 50, carriage_return), first_data_line + 50,
         "must hold 64 hexadecimal"},
        {"overlong line", changed(first_data_line + 3, std::string(TextString::kMaxLine + 1, '0')),
         first_data_line + 3, "a line holds more than"},
        {"changed byte", changed(first_data_line + 40, flipped), last_data_line, "the sealed grids fail their check"},
        {"cut after the data", cut, last_data_line - 1, "the sealed section ends before its enciphered data"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Map map;
        MapFileError error;
        EXPECT_FALSE(ReadText(map, test.text, &error));
        EXPECT_EQ(error.line, test.line);
        EXPECT_NE(std::string(error.reason.Text()).find(test.reason), std::string::npos) << error.reason.Text();
        EXPECT_EQ(map.Width(), 1);
    }
}

// Grids large enough to be deciphered and read in many pieces: they read back
// whole; damage to a late piece fails the check; the digits of a data line may be
// upper-case, and a non-digit at any place of one is refused at that line.
TEST(MapFileTest, LargeSealedGridsAreReadPieceByPiece)
{
    Map original;
    ASSERT_TRUE(GenerateMap(original, 200, 150, 11));
    MapFileOptions options = Version(kMapVersionCurrent, true);
    options.seal_iterations = 1; // the key's cost is not the point here
    const std::string sealed = WriteText(original, options);
    std::vector<std::string> lines;
    std::istringstream split(sealed);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    const int first_data_line = 10;
    int last_data_line = first_data_line;
    while (lines[static_cast<std::size_t>(last_data_line)] != "labels")
        ++last_data_line;
    ASSERT_GT(last_data_line - first_data_line, 8000); // more than 256 KB of enciphered data
    auto changed = [&](int line, const std::string& with) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (static_cast<int>(i) == line - 1 ? with : lines[i]) + "\n";
        return text;
    };
    auto read = [&](const std::string& text, MapFileError& error) {
        Map map;
        std::istringstream in(text);
        const bool held = map.Read(in, "t.map", options, &error);
        EXPECT_EQ(map.Width() == 1, !held);
        return held;
    };

    MapFileError error;
    {
        Map map;
        std::istringstream in(sealed);
        ASSERT_TRUE(map.Read(in, "t.map", options, &error)) << error.reason.Text();
        ExpectSameMap(original, map);
    }
    const int late = last_data_line - 300;
    std::string upper = lines[static_cast<std::size_t>(late - 1)], flipped = upper;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(read(changed(late, upper), error)) << error.reason.Text();
    flipped[40] = flipped[40] == '0' ? '1' : '0';
    EXPECT_FALSE(read(changed(late, flipped), error));
    EXPECT_EQ(error.line, last_data_line);
    EXPECT_NE(std::string(error.reason.Text()).find("the sealed grids fail their check"), std::string::npos);

    // A non-digit at each place of a data line of a small map.
    Map small;
    ASSERT_TRUE(GenerateMap(small, 30, 20, 11));
    const std::string text = WriteText(small, options);
    const int line = first_data_line + 3;
    std::size_t digits = 0;
    for (int i = 1; i < line; ++i)
        digits = text.find('\n', digits) + 1;
    for (std::size_t at = digits; at < digits + 64; ++at) {
        for (char bad : {'/', ':', '@', 'G', '`', 'g', '\x80'}) {
            std::string damaged = text;
            damaged[at] = bad;
            ASSERT_FALSE(read(damaged, error)) << at - digits << " " << bad;
            ASSERT_EQ(error.line, line) << at - digits << " " << bad;
            ASSERT_NE(std::string(error.reason.Text()).find("must hold 64 hexadecimal digits"), std::string::npos);
        }
    }
}

TEST(MapFileTest, GridsScrambledWithAnotherKeyTextAreRefused)
{
    Map original;
    ASSERT_TRUE(GenerateMap(original, 20, 12, 9));
    MapFileOptions writer = Version(kMapVersionScrambled, false);
    writer.scramble_text = "another key text";
    Map map;
    MapFileError error;
    EXPECT_FALSE(ReadText(map, WriteText(original, writer), &error));
    EXPECT_NE(std::string(error.reason.Text()).find("scrambled with another key text"), std::string::npos);
    MapFileOptions reader = Quiet();
    reader.scramble_text = "another key text";
    EXPECT_TRUE(ReadText(map, WriteText(original, writer), &error, reader));
    ExpectSameMap(original, map);
}

TEST(MapFileTest, WriterRefusesLevelsAndLabelsThatCannotReadBack)
{
    for (int level : {kMapLowestLevel - 1, kMapHighestLevel + 1, -1000}) {
        Map map(3, 2);
        map.SetLevel(2, 1, level);
        std::ostringstream out;
        MapFileError error;
        EXPECT_FALSE(map.Write(out, Quiet(), &error)) << level;
        EXPECT_TRUE(out.str().empty());
        EXPECT_NE(std::string(error.reason.Text()).find(" at (2, 1)"), std::string::npos);
    }
    // Nor labels that would not read back.
    for (MapLabel label : {MapLabel(1, 1, 0, 0, "two\nlines", 0), MapLabel(std::nan(""), 1, 0, 0, "x", 0)}) {
        Map map(3, 2);
        map.AddLabel(label);
        std::ostringstream out;
        EXPECT_FALSE(map.Write(out, Quiet()));
        EXPECT_TRUE(out.str().empty());
    }
    // Every level in the range reads back as itself.
    Map map(kMapHighestLevel - kMapLowestLevel + 1, 1);
    for (int c = 0; c < map.Width(); ++c)
        map.SetLevel(c, 0, kMapLowestLevel + c);
    for (int version : {kMapVersionPlain, kMapVersionCurrent}) {
        Map read;
        ASSERT_TRUE(ReadText(read, WriteText(map, Version(version, false))));
        ExpectSameMap(map, read);
    }
}

// A home folder whose Maps folder is the test data's maps folder.
class MapFileSubMapTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_home_ = _GameHomeDirectory;
        _GameHomeDirectory = KDX_TEST_DATA;
        std::ifstream in(kMaps + "small_source.map", std::ios::binary);
        ASSERT_TRUE(source_.Read(in, "small_source.map", Quiet()));
    }
    void TearDown() override { _GameHomeDirectory = saved_home_; }

    TextString saved_home_;
    Map source_;
};

TEST_F(MapFileSubMapTest, WindowOfAnotherMapWithMergedLabels)
{
    const struct {
        int first_column, first_row, width, height, source_column;
    } windows[] = {{2, 1, 6, 5, 2}, {3, 1, 6, 5, 4}, {0, 0, 12, 8, 0}, {10, 6, 5, 4, 10}};
    for (const auto& w : windows) {
        SCOPED_TRACE(testing::Message() << "window at " << w.first_column);
        std::ostringstream text;
        text << "map 3\nsubmap\nMaps\\small_source.map\n"
             << w.first_column << " " << w.first_row << " " << w.width << " " << w.height
             << "\nlabels\n1 1 1 1 0 Window Label\n";
        Map map;
        MapFileError error;
        ASSERT_TRUE(ReadText(map, text.str(), &error)) << error.message.Text() << ": " << error.reason.Text();
        EXPECT_EQ(map.Version(), 3);
        ASSERT_EQ(map.Width(), w.width);
        ASSERT_EQ(map.Height(), w.height);
        EXPECT_EQ(map.Orientation(), source_.Orientation());
        EXPECT_EQ(map.BaseElevation(), source_.BaseElevation());
        for (int c = 0; c < w.width; ++c) {
            for (int r = 0; r < w.height; ++r) {
                int sc = w.source_column + c, sr = w.first_row + r;
                if (source_.OnMap(sc, sr)) {
                    EXPECT_EQ(map.Terrain(c, r), source_.Terrain(sc, sr));
                    EXPECT_EQ(map.Level(c, r), source_.Level(sc, sr));
                }
            }
        }
        EXPECT_EQ(LabelsOf(map).back().text, "Window Label");
    }
}

TEST_F(MapFileSubMapTest, WindowLabelsMergeInTextOrder)
{
    Map map;
    ASSERT_TRUE(ReadText(map, "map 3\nsubmap\nMaps\\small_source.map\n2 1 6 5\nlabels\n1 1 1 1 0 A Label\n"));
    // Only the empty label at (6, 4) lies in the window; it moves to (4, 3).
    const std::vector<MapLabel> labels = LabelsOf(map);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "");
    EXPECT_TRUE(labels[0].position == LabelCoor(4, 3));
    EXPECT_EQ(labels[1].text, "A Label");

    std::istringstream in("submap\nMaps/small_source.map\n0 0 4 4\n");
    Map sub;
    ASSERT_TRUE(sub.ReadSub(in));
    EXPECT_EQ(sub.Width(), 4);
    EXPECT_EQ(sub.Terrain(2, 0), TerrainForest);
}

TEST_F(MapFileSubMapTest, BadReferencesAreRefused)
{
    const std::string self = kMaps + "self.map";
    const struct {
        const char* name;
        std::string text;
        std::string message;
        const char* reason;
    } cases[] = {
        {"width 0", "map 3\nsubmap\nMaps\\small_source.map\n0 0 0 5\n",
         "t.map file data error, at or before line 4", "the window's width 0"},
        {"height -1", "map 3\nsubmap\nMaps\\small_source.map\n0 0 5 -1\n",
         "t.map file data error, at or before line 4", "the window's height -1"},
        {"too large", "map 3\nsubmap\nMaps\\small_source.map\n0 0 5000 5\n",
         "t.map file data error, at or before line 4", "the window's width 5000"},
        {"window incomplete", "map 3\nsubmap\nMaps\\small_source.map\n0 0 5\n",
         "t.map file data error, at or before line 4", "takes first column"},
        {"no name", "map 3\nsubmap\n", "t.map file data error, at or before line 2", "name is missing"},
        {"missing file", "map 3\nsubmap\nMaps\\no_such.map\n0 0 5 5\n", kMaps + "no_such.map not found", "missing"},
        {"names itself", "map 3\nsubmap\nMaps\\self.map\n0 0 5 5\n", self + " file data read error",
         "nested more than 4 deep"},
        {"bad referenced file", "map 3\nsubmap\nMaps\\short_line.map\n0 0 5 5\n",
         kMaps + "short_line.map file data read error", "short_line.map file data error, at or before line 8"},
        {"absolute name", "map 3\nsubmap\n/dev/zero\n0 0 5 5\n", "t.map file data error, at or before line 4",
         "leads out of the game folder"},
        {"climbs out", "map 3\nsubmap\nMaps\\..\\..\\maps\\small_source.map\n0 0 5 5\n",
         "t.map file data error, at or before line 4", "leads out of the game folder"},
        {"climbs out with slashes", "map 3\nsubmap\n../maps/small_source.map\n0 0 5 5\n",
         "t.map file data error, at or before line 4", "leads out of the game folder"},
        {"a line too long", "map 3\nsubmap\nMaps\\small_source.map\n0 0 5 5\nlabels\n1 1 1 1 0 " +
             std::string(10240, 'x') + "\n", "t.map file data error, at or before line 6", "more than 10239 characters"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Map map;
        MapFileError error;
        EXPECT_FALSE(ReadText(map, test.text, &error));
        EXPECT_EQ(std::string(error.message.Text()), test.message);
        EXPECT_NE(std::string(error.reason.Text()).find(test.reason), std::string::npos) << error.reason.Text();
        EXPECT_EQ(map.Width(), 1);
    }
}

// Only regular files are opened: a named pipe would block the reader.
TEST(MapFileTest, ASubMapThatIsNoRegularFileIsNotOpened)
{
    const fs::path home = fs::temp_directory_path() / ("kdx-pipe-" + std::to_string(getpid()));
    fs::create_directories(home / "Maps");
    ASSERT_EQ(mkfifo((home / "Maps" / "pipe.map").c_str(), 0600), 0);
    const TextString saved = _GameHomeDirectory;
    _GameHomeDirectory = home.string().c_str();
    Map map;
    MapFileError error;
    EXPECT_FALSE(ReadText(map, "map 3\nsubmap\nMaps\\pipe.map\n0 0 5 5\n", &error));
    _GameHomeDirectory = saved;
    fs::remove_all(home);
    EXPECT_EQ(std::string(error.message.Text()), (home / "Maps" / "pipe.map").string() + " file open error");
    EXPECT_EQ(error.line, 4);
}

// A label line that ends in several carriage returns loses them all; one that
// holds a carriage return inside its text keeps it, and both write back and
// read back the same.
TEST(MapFileTest, LabelTextsReadBackAsTheyWereRead)
{
    Map map;
    ASSERT_TRUE(ReadText(map, WriteText(Map(3, 2)) + "labels\n1 1 1 1 0 Rear\r\r\n2 1 1 1 0 a\rb\n"));
    const std::vector<MapLabel> labels = LabelsOf(map);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "Rear");
    EXPECT_EQ(labels[1].text, "a\rb");
    const std::string written = WriteText(map);
    Map again;
    ASSERT_TRUE(ReadText(again, written));
    EXPECT_EQ(WriteText(again), written);
}

// The engine's form logs a refusal with its file and line on the error log and in a box.
std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char*, unsigned)
{
    g_boxes.push_back(text);
    return IDOK;
}

// Puts back the box hook and the unattended switch however the test ends.
struct BoxAndSwitchGuard {
    MessageBoxHook hook = SetMessageBoxHook(&RecordBox);
    bool unattended = _unattended_test;
    ~BoxAndSwitchGuard()
    {
        SetMessageBoxHook(hook);
        _unattended_test = unattended;
    }
};

TEST(MapFileTest, EngineFormLogsTheRefusal)
{
    const fs::path root = fs::path(testing::TempDir()) / ("kdx-mapfile-" + std::to_string(::getpid()));
    fs::create_directories(root / "Logs");
    ScopedLogPaths logs(root.string());
    BoxAndSwitchGuard guard;
    g_boxes.clear();
    _unattended_test = false;

    std::istringstream in(ReplaceLine(kSmall, "tdor", "td"));
    Map map;
    ClearReadError();
    EXPECT_FALSE(map.Read(in, "Maps\\bad.map"));
    EXPECT_TRUE(_read_error);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("Maps\\bad.map file data error, at or before line 8"), std::string::npos);
    const std::string log = ReadAll((root / "Logs" / "error.log").string());
    EXPECT_NE(log.find("fewer than the map's width 4"), std::string::npos);
    fs::remove_all(root);
}

TEST(MapFileTest, SingleGridsFollowTheirCharacterTables)
{
    Map map(4, 2);
    map.SetVersion(kMapVersionPlain);
    std::istringstream ground(" wfx and more\nq   \n");
    ASSERT_TRUE(map.GroundRead(ground));
    EXPECT_EQ(map.Terrain(0, 0), TerrainClear);
    EXPECT_EQ(map.Terrain(1, 0), TerrainWater);
    EXPECT_EQ(map.Terrain(2, 0), TerrainForest);
    EXPECT_EQ(map.Terrain(3, 0), TerrainBlocked);
    EXPECT_EQ(map.Terrain(0, 1), TerrainBlocked); // any other letter in the plain form

    std::istringstream levels("zA09\nWXYZ\n");
    ASSERT_TRUE(map.LevelRead(levels));
    EXPECT_EQ(map.Level(0, 0), 35);
    EXPECT_EQ(map.Level(1, 0), -22);
    EXPECT_EQ(map.Level(3, 1), 3);

    std::istringstream sides("!_  \n)   \n");
    ASSERT_TRUE(map.SideRead(sides, HexsideStream));
    EXPECT_EQ(map.SideSet(0, 0, HexsideStream), DirectionSet(Direction::Up));
    EXPECT_EQ(map.SideSet(1, 0, HexsideStream), DirectionSet(0x3F));
    EXPECT_EQ(map.SideSet(0, 1, HexsideStream), DirectionSet(Direction::Up | Direction::Down));

    // A line shorter than the width refuses the grid instead of shifting the rows after it.
    std::istringstream short_line(" wf\nxxxx\n");
    EXPECT_FALSE(map.GroundRead(short_line));

    // Blocked and codes outside the table are written as "x"; the machine is unwired here.
    MapSubstitution() = RotorScrambler();
    Map written(3, 1);
    written.SetTerrain(1, 0, TerrainBlocked);
    written.SetTerrain(2, 0, 12);
    std::ostringstream out;
    ASSERT_TRUE(written.GroundWrite(out));
    EXPECT_EQ(out.str(), " xx\n");
}

TEST(MapFileTest, GibberishTestAndLevelNormalising)
{
    std::istringstream plain("  x \nxx  \n");
    EXPECT_FALSE(Map::MapGibberish(plain, 4, 2, false));
    std::istringstream other(" wq \n");
    EXPECT_TRUE(Map::MapGibberish(other, 4, 1, false));
    std::istringstream cut(" w");
    EXPECT_TRUE(Map::MapGibberish(cut, 4, 1, false));

    Map map(31, 1);
    for (int c = 0; c < 31; ++c)
        map.SetLevel(c, 0, 40 + c);
    EXPECT_EQ(map.NormalizeLevels(false), 40);
    EXPECT_EQ(map.Level(0, 0), 0);
    EXPECT_EQ(map.Level(26, 0), 26);
    EXPECT_EQ(map.Level(30, 0), 26);
    map.NormalizeLevels(true);
    EXPECT_EQ(map.Level(13, 0), 13 * 128 / 26);
}

} // namespace
