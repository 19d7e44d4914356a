#include "model/MapFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>


#include "foundation/Auxiliary.h"
#include "foundation/BufferEncryption.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/RotorScrambler.h"
#include "foundation/Startup.h"
#include "model/HexDigits.h"
#include "model/Map.h"
#include "model/SealedData.h"

RotorScrambler& MapSubstitution()
{
    static RotorScrambler machine;
    return machine;
}

namespace {

// Ids of the logged refusals: a missing file, a file that cannot be opened, bad data.
constexpr int kIdNotFound = 100;
constexpr int kIdOpenError = 102;
constexpr int kIdDataError = 1000;

// Enciphered bytes per hexadecimal line of a sealed section.
constexpr std::size_t kSealBytesPerLine = 32;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// Wires the character substitution for a map of this size: the seed is the
// width plus the height plus the text's bytes taken as signed 8-bit values.
void WireSubstitution(int width, int height, const char* text)
{
    uint32_t seed = static_cast<uint32_t>(width) + static_cast<uint32_t>(height);
    for (const char* p = text ? text : ""; *p; ++p)
        seed += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    MapSubstitution().SetWiring(seed);
}

// ---- Grid characters ------------------------------------------------------

int TerrainFromLetter(char c)
{
    switch (c) {
    case ' ':
        return TerrainClear;
    case 'w':
        return TerrainWater;
    case 'f':
        return TerrainForest;
    case 'o':
        return TerrainOrchard;
    case 's':
        return TerrainMarsh;
    case 't':
        return TerrainTown;
    case 'd':
        return TerrainField;
    case 'r':
        return TerrainRough;
    default:
        return TerrainBlocked;
    }
}

bool IsTerrainLetter(char c) { return c == 'x' || TerrainFromLetter(c) != TerrainBlocked; }

char TerrainLetter(int code)
{
    static constexpr char kLetters[kTerrainTypes] = {'x', ' ', 'w', 'f', 'o', 's', 't', 'd', 'r'};
    return code >= 0 && code < kTerrainTypes ? kLetters[code] : 'x';
}

// Digits are levels 0..9; letters count from "W" so that "a".."z" are 10..35
// and upper-case letters are the levels below 0. Anything else is not a level.
bool LevelFromChar(char c, int& level)
{
    if (c >= '0' && c <= '9') {
        level = c - '0';
        return true;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        level = c - 'W';
        return true;
    }
    return false;
}

bool IsWritableLevel(int level) { return level >= kMapLowestLevel && level <= kMapHighestLevel; }

// The character that reads back as the level; the caller has checked the range.
char LevelChar(int level) { return static_cast<char>(level >= 0 && level < 10 ? '0' + level : 'W' + level); }

char SideChar(DirectionSet set) { return static_cast<char>((set.Mask() & 0xFF) + 32); }

int SideValue(char c) { return static_cast<signed char>(c) - 32; }

// ---- Line input with line numbers ----------------------------------------

// Lines of a map file with their numbers. Inside a sealed section the lines
// come from the deciphered text; messages then name the file line where the
// section ended and the line within the section.
class LineReader
{
public:
    explicit LineReader(std::istream& in, int sealedAtLine = 0) : _in(in), _sealed_at(sealedAtLine) {}

    // The next line without its line feed and the carriage returns before it. A
    // line is at most TextString::kMaxLine characters, as for every reader of the
    // program; a longer one ends the reading (TooLong) instead of taking memory.
    bool Next(std::string& line)
    {
        if (_pushed) {
            _pushed = false;
            line = _pushed_line;
            return true;
        }
        if (_too_long)
            return false;
        // istream::getline scans the stream's buffer for the line feed at once
        // instead of taking the characters one by one; it stores at most
        // kMaxLine of them and fails when the line is longer.
        line.clear();
        if (_buffer.empty())
            _buffer.resize(static_cast<std::size_t>(TextString::kMaxLine) + 1);
        _in.getline(_buffer.data(), static_cast<std::streamsize>(_buffer.size()));
        const auto taken = static_cast<std::size_t>(_in.gcount());
        if (_in.fail()) {
            if (taken == 0 || _in.bad())
                return false; // nothing left (end of file), or the stream broke
            // A full line without its line feed: too long.
            _too_long = true;
            ++_line;
            return false;
        }
        // gcount counts the line feed that getline took and did not store.
        line.assign(_buffer.data(), _in.eof() ? taken : taken - 1);
        ++_line;
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    // The next line as Next gives it, for a line that should hold `length`
    // characters: when the stream's buffer holds such a line ready, it is taken
    // with its line feed in one piece, without a line scan (the many lines of a
    // sealed section). Any other line comes out as Next would give it.
    bool NextOfLength(std::size_t length, std::string& line)
    {
        const auto whole = static_cast<std::streamsize>(length + 1);
        std::streambuf* buffer = _in.rdbuf();
        // sgetc fills an empty buffer; in_avail then counts what it holds.
        if (_pushed || _too_long || !buffer || !_in.good() || whole > TextString::kMaxLine ||
            buffer->sgetc() == std::char_traits<char>::eof() || buffer->in_avail() < whole)
            return Next(line);
        line.resize(length + 1);
        buffer->sgetn(line.data(), whole);
        const std::size_t end = line.find('\n');
        if (end != std::string::npos) {
            // The line feed after `length` characters, or a shorter line whose
            // rest goes back for the next line: it came from the buffer just now,
            // so the buffer takes it back.
            for (std::size_t back = line.size(); back > end + 1; --back)
                buffer->sputbackc(line[back - 1]);
            line.resize(end);
        } else if (!TakeRestOfLine(line)) {
            return false;
        }
        ++_line;
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    // Up to `count` lines of `length` characters each, taken in blocks straight
    // from the stream's buffer while it holds them ready, and handed to `take` one
    // by one (the `length` characters before the line feed). A line whose line
    // feed is not at that place, and the rest of its block, go back to the stream
    // for Next; `take` refuses a line holding a line feed or ending in a carriage
    // return, which Next would split or cut otherwise. A refused line counts for
    // Line() and ends the taking. Returns the number of lines `take` accepted.
    template <class Take>
    std::size_t TakeLinesOfLength(std::size_t length, std::size_t count, Take take, bool& refused)
    {
        constexpr std::size_t kBlock = 64 * 1024;
        const std::size_t whole = length + 1;
        std::streambuf* buffer = _in.rdbuf();
        std::size_t taken = 0;
        refused = false;
        while (taken < count && !_pushed && !_too_long && buffer && _in.good() && whole <= kBlock &&
               buffer->sgetc() != std::char_traits<char>::eof()) {
            // sgetc filled an empty buffer; what in_avail counts now is in it, so
            // whatever is taken from it can go back.
            const std::streamsize ready = buffer->in_avail();
            const std::size_t lines =
                std::min({count - taken, ready > 0 ? static_cast<std::size_t>(ready) / whole : 0, kBlock / whole});
            if (lines == 0)
                break;
            _block.resize(lines * whole);
            buffer->sgetn(_block.data(), static_cast<std::streamsize>(_block.size()));
            for (std::size_t i = 0; i < lines; ++i) {
                const char* line = _block.data() + i * whole;
                if (line[length] != '\n') {
                    for (std::size_t back = _block.size(); back > i * whole; --back)
                        buffer->sputbackc(_block[back - 1]);
                    return taken;
                }
                ++_line;
                if (!take(line)) {
                    refused = true;
                    return taken;
                }
                ++taken;
            }
        }
        return taken;
    }

    // The next line that is neither blank nor a comment starting with "#".
    bool NextSignificant(std::string& line)
    {
        while (Next(line)) {
            std::size_t first = line.find_first_not_of(" \t");
            if (first != std::string::npos && line[first] != '#')
                return true;
        }
        return false;
    }

    // The line just taken is read again by the next call.
    void PushBack(const std::string& line)
    {
        _pushed = true;
        _pushed_line = line;
    }

    int Line() const { return _sealed_at ? _sealed_at : _line; }
    std::string Where() const { return _sealed_at ? Format("line %d of the sealed grids: ", _line) : std::string(); }
    bool Bad() const { return _in.bad() || _too_long; }
    bool TooLong() const { return _too_long; }

private:
    // Appends the rest of a line whose start is in `line` (no line feed yet), as
    // Next takes a line: at most kMaxLine characters in all.
    bool TakeRestOfLine(std::string& line)
    {
        const std::size_t room = static_cast<std::size_t>(TextString::kMaxLine) - line.size();
        if (_buffer.size() < room + 1)
            _buffer.resize(room + 1);
        _in.getline(_buffer.data(), static_cast<std::streamsize>(room + 1));
        const auto taken = static_cast<std::size_t>(_in.gcount());
        if (_in.bad())
            return false;
        if (_in.fail()) {
            if (_in.eof()) { // nothing more: the line ended with the data
                _in.clear(std::ios::eofbit);
                return true;
            }
            _too_long = true;
            ++_line;
            return false;
        }
        line.append(_buffer.data(), _in.eof() ? taken : taken - 1);
        return true;
    }

    std::istream& _in;
    int _sealed_at;
    int _line = 0;
    bool _pushed = false;
    bool _too_long = false;
    std::string _pushed_line;
    std::vector<char> _buffer;
    std::vector<char> _block;
};

std::vector<std::string_view> Tokens(std::string_view line)
{
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t first = line.find_first_not_of(" \t", at);
        if (first == std::string_view::npos)
            break;
        std::size_t last = line.find_first_of(" \t", first);
        if (last == std::string_view::npos)
            last = line.size();
        tokens.push_back(line.substr(first, last - first));
        at = last;
    }
    return tokens;
}

bool ParseInt(std::string_view token, int& value)
{
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// ---- Reading context and refusals -------------------------------------------

struct ReadContext
{
    ReadContext(const MapFileOptions& o, int d, const char* name) : options(o), depth(d), file(name) {}

    const MapFileOptions& options;
    int depth;
    TextString file;
    MapFileError error;
    int log_id = kIdDataError;
};

bool DataError(ReadContext& ctx, const LineReader& in, const std::string& reason)
{
    ctx.error.file = ctx.file;
    ctx.error.line = in.Line();
    ctx.error.message =
        TextString(Format("%s file data error, at or before line %d", ctx.file.Text(), ctx.error.line));
    ctx.error.reason = TextString(
        in.Where() + (in.TooLong() ? Format("a line holds more than %d characters", TextString::kMaxLine) : reason));
    ctx.log_id = kIdDataError;
    return false;
}

// A refusal that concerns the file a sub-map names: missing, not opened or not
// read. The message is the standard one for that case.
bool FileError(ReadContext& ctx, const LineReader& in, int id, const std::string& message, const std::string& reason)
{
    ctx.error.file = ctx.file;
    ctx.error.line = in.Line();
    ctx.error.message = TextString(message);
    ctx.error.reason = TextString(reason);
    ctx.log_id = id;
    return false;
}

void Report(const ReadContext& ctx, MapFileError* error, const char* function)
{
    if (error)
        *error = ctx.error;
    if (!ctx.options.log)
        return;
    logit(LOG_ERRORS, true, LOG_ERROR, ctx.log_id, __FILE__, __LINE__, function, "%s", ctx.error.message.Text());
    logit(LOG_ERRORS, false, LOG_ERROR, ctx.log_id, __FILE__, __LINE__, function, "in %s(), %s", function,
          ctx.error.reason.Text());
}

// Expects a keyword line with exactly `count` integer values.
bool KeywordValues(ReadContext& ctx, LineReader& in, const char* keyword, int* values, int count)
{
    std::string line;
    if (!in.NextSignificant(line))
        return DataError(ctx, in, Format("the file ends where the line \"%s\" should stand", keyword));
    std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.empty() || tokens[0] != keyword)
        return DataError(ctx, in, Format("expected the line \"%s\"", keyword));
    if (static_cast<int>(tokens.size()) != count + 1)
        return DataError(ctx, in, Format("the line \"%s\" takes %d value%s", keyword, count, count == 1 ? "" : "s"));
    for (int i = 0; i < count; ++i) {
        if (!ParseInt(tokens[static_cast<std::size_t>(i) + 1], values[i]))
            return DataError(ctx, in, Format("a value of the line \"%s\" is not a whole number", keyword));
    }
    return true;
}

bool InRange(ReadContext& ctx, LineReader& in, const char* what, int value, int low, int high)
{
    if (value >= low && value <= high)
        return true;
    return DataError(ctx, in, Format("%s %d lies outside %d to %d", what, value, low, high));
}

// Expects a line holding exactly the keyword, or the keyword and one word.
bool IsKeywordLine(const std::string& line, std::string_view keyword, std::string_view* word = nullptr)
{
    std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.empty() || tokens[0] != keyword)
        return false;
    if (word) {
        if (tokens.size() != 2)
            return false;
        *word = tokens[1];
        return true;
    }
    return tokens.size() == 1;
}

// ---- Grids -----------------------------------------------------------------

enum class GridKind
{
    Terrain,
    Levels,
    Side
};

// How a grid's characters are read: through the substitution or not, and
// whether a character that is no terrain letter refuses the grid (files written
// by the program hold letters only, so anything else there is damage or a wrong
// key text).
struct InvalidSide
{
    int c, r, kind, value;
};

struct GridReading
{
    RotorScrambler* substitution = nullptr;
    bool strict_terrain = false;
    // Where invalid hexside values are kept instead of reported at once (grids read
    // before it is known whether they deciphered at all).
    std::vector<InvalidSide>* invalid_sides = nullptr;
};

void ReportInvalidSide(const InvalidSide& side)
{
    std::cerr << "Hex(" << side.c << "," << side.r << ") Side: " << HexsideTypeName(side.kind)
              << " Invalid DirectionSet value: " << side.value << "\n";
}

// Stores one decoded grid character in hex (c, r); false, with the reason, for
// a character that the grid cannot hold.
bool StoreCell(Map& map, GridKind grid, int kind, int c, int r, char ch, const GridReading& how, std::string& why)
{
    switch (grid) {
    case GridKind::Terrain:
        if (how.strict_terrain && !IsTerrainLetter(ch)) {
            why = Format("the terrain grid does not decode to terrain letters at column %d: the file is damaged or "
                         "was scrambled with another key text",
                         c);
            return false;
        }
        map.SetTerrain(c, r, TerrainFromLetter(ch));
        return true;
    case GridKind::Levels: {
        int level = 0;
        if (!LevelFromChar(ch, level)) {
            why = Format("column %d of the level grid holds no level character", c);
            return false;
        }
        map.SetLevel(c, r, level);
        return true;
    }
    case GridKind::Side: {
        DirectionSet set(SideValue(ch));
        if (!set.HoldsOnlyDirections()) {
            const InvalidSide side{c, r, kind, set.Mask()};
            if (how.invalid_sides)
                how.invalid_sides->push_back(side);
            else
                ReportInvalidSide(side);
            set = DirectionSet();
        }
        map.SetSideSet(c, r, kind, set);
        return true;
    }
    }
    return true;
}

// One grid of `height` lines into the map. Every line must hold at least the
// map's width of characters: a blank is a grid character, so a shorter line
// means the file was cut or an editor took blanks away.
bool ReadGrid(Map& map, LineReader& in, GridKind grid, int kind, const GridReading& how, ReadContext& ctx)
{
    const int width = map.Width();
    const int height = map.Height();
    std::string line, why;
    for (int r = 0; r < height; ++r) {
        if (!in.Next(line))
            return DataError(ctx, in, Format("the grid ends after %d of its %d rows", r, height));
        if (static_cast<int>(line.size()) < width)
            return DataError(ctx, in,
                             Format("a grid line holds %d characters, fewer than the map's width %d",
                                    static_cast<int>(line.size()), width));
        if (how.substitution)
            how.substitution->ScrambleRun(line.data(), static_cast<std::size_t>(width), line.data());
        for (int c = 0; c < width; ++c) {
            if (!StoreCell(map, grid, kind, c, r, line[static_cast<std::size_t>(c)], how, why))
                return DataError(ctx, in, why);
        }
    }
    return true;
}

// The grid block: terrain, levels, then the side grids present in kind order.
// Stops before the first line that does not open a side grid.
bool ReadGridBlock(Map& map, LineReader& in, const GridReading& how, ReadContext& ctx)
{
    std::string line;
    if (!in.NextSignificant(line) || !IsKeywordLine(line, "terrain"))
        return DataError(ctx, in, "expected the line \"terrain\" that opens the terrain grid");
    if (!ReadGrid(map, in, GridKind::Terrain, 0, how, ctx))
        return false;
    if (!in.NextSignificant(line) || !IsKeywordLine(line, "levels"))
        return DataError(ctx, in, "expected the line \"levels\" that opens the level grid");
    if (!ReadGrid(map, in, GridKind::Levels, 0, how, ctx))
        return false;
    int next_kind = 0;
    while (in.NextSignificant(line)) {
        std::string_view name;
        if (!IsKeywordLine(line, "side", &name)) {
            if (Tokens(line)[0] == "side")
                return DataError(ctx, in, "the line \"side\" takes one kind name");
            in.PushBack(line);
            break;
        }
        int kind = 0;
        while (kind < kHexsideTypes && name != HexsideTypeName(kind))
            ++kind;
        if (kind == kHexsideTypes)
            return DataError(ctx, in, Format("\"%.*s\" is not a hexside feature kind", static_cast<int>(name.size()),
                                             name.data()));
        if (kind < next_kind)
            return DataError(ctx, in, "the side grids must follow the order of the kinds, each kind once");
        if (!ReadGrid(map, in, GridKind::Side, kind, how, ctx))
            return false;
        next_kind = kind + 1;
    }
    return !in.Bad() || DataError(ctx, in, "the file could not be read");
}

// ---- Sealed sections -------------------------------------------------------

// The longest grid block the writer makes for a map of this size: twelve grids
// of full lines, each with a keyword line.
std::size_t LongestGridBlock(int width, int height)
{
    constexpr std::size_t kGrids = 2 + kHexsideTypes;
    constexpr std::size_t kKeywordLine = 32;
    return kGrids * (static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) + 1) + kKeywordLine);
}

std::size_t SealedLength(std::size_t plain) { return (plain / CryptBuffer::BlockLength + 1) * CryptBuffer::BlockLength; }

// One "keyword hexdigits" line of exactly `bytes` bytes.
bool HexLine(ReadContext& ctx, LineReader& in, const char* keyword, std::size_t bytes, ByteBuffer& out)
{
    std::string line;
    std::string_view digits;
    if (!in.Next(line) || !IsKeywordLine(line, keyword, &digits))
        return DataError(ctx, in, Format("expected the line \"%s\" of the sealed section", keyword));
    if (digits.size() != 2 * bytes || !DecodeHex(digits, out))
        return DataError(ctx, in, Format("the line \"%s\" must hold %d hexadecimal digits", keyword,
                                         static_cast<int>(2 * bytes)));
    return true;
}

// Reads the head of a sealed section, from its "sealed" line `header` to the
// line "data", for a map of this size; once every length has held, `grids` is
// made ready for the data.
bool ReadSealedHead(int width, int height, const std::string& header, LineReader& in, ReadContext& ctx,
                    std::optional<SealedData>& grids)
{
    std::vector<std::string_view> tokens = Tokens(header);
    int plain_length = 0;
    uint32_t check = 0;
    const std::size_t longest = LongestGridBlock(width, height);
    if (tokens.size() != 3 || !ParseInt(tokens[1], plain_length) || tokens[2].size() != 8)
        return DataError(ctx, in, "the line \"sealed\" takes the plain length and an 8-digit check");
    auto [ptr, ec] = std::from_chars(tokens[2].data(), tokens[2].data() + 8, check, 16);
    if (ec != std::errc() || ptr != tokens[2].data() + 8)
        return DataError(ctx, in, "the check of the line \"sealed\" is not hexadecimal");
    if (plain_length < 1 || static_cast<std::size_t>(plain_length) > longest)
        return DataError(ctx, in, Format("the sealed plain length %d does not fit a map of this size", plain_length));

    ByteBuffer salt, iv;
    if (!HexLine(ctx, in, "salt", CryptBuffer::SaltLength, salt) ||
        !HexLine(ctx, in, "iv", CryptBuffer::BlockLength, iv))
        return false;

    std::string line;
    int data_length = 0;
    std::vector<std::string_view> data = in.Next(line) ? Tokens(line) : std::vector<std::string_view>();
    if (data.size() != 2 || data[0] != "data" || !ParseInt(data[1], data_length))
        return DataError(ctx, in, "expected the line \"data\" with the enciphered length");
    const std::size_t expected = SealedLength(static_cast<std::size_t>(plain_length));
    if (data_length < 0 || static_cast<std::size_t>(data_length) != expected)
        return DataError(ctx, in, Format("the enciphered length %d does not match the plain length %d", data_length,
                                         plain_length));

    grids.emplace(ctx.options, std::move(salt), std::move(iv), expected, static_cast<std::size_t>(plain_length),
                  check);
    return true;
}

// A batch of the lines of enciphered data after the head, into Data from `at`
// on, which moves on: the full lines in blocks while they come in the form the
// writer gives them, the rest, and whatever else comes, line by line.
Decoding DecodeSealedLines(LineReader& in, ReadContext& ctx, SealedData& grids, std::size_t& at)
{
    constexpr std::size_t kBatch = 1024; // lines
    const std::size_t expected = grids.DataLength();
    uint8_t* enciphered = grids.Data();
    const std::size_t lines = std::min(kBatch, (expected - at + kSealBytesPerLine - 1) / kSealBytesPerLine);
    std::size_t taken = 0;
    bool refused = false;
    auto decode = [&](const char* digits) {
        if (!DecodeHexInto(digits, kSealBytesPerLine, enciphered + at))
            return false;
        at += kSealBytesPerLine;
        return true;
    };
    taken = in.TakeLinesOfLength(2 * kSealBytesPerLine, std::min(lines, (expected - at) / kSealBytesPerLine),
                                 decode, refused);
    if (refused) {
        DataError(ctx, in, Format("a line of enciphered data must hold %d hexadecimal digits",
                                  static_cast<int>(2 * kSealBytesPerLine)));
        return Decoding::Refused;
    }
    std::string line;
    for (; taken < lines; ++taken) {
        const std::size_t bytes = std::min(kSealBytesPerLine, expected - at);
        if (!in.NextOfLength(2 * bytes, line)) {
            DataError(ctx, in, "the sealed section ends before its enciphered data");
            return Decoding::Refused;
        }
        if (line.size() != 2 * bytes || !DecodeHexInto(line.data(), bytes, enciphered + at)) {
            DataError(ctx, in, Format("a line of enciphered data must hold %d hexadecimal digits",
                                      static_cast<int>(2 * bytes)));
            return Decoding::Refused;
        }
        at += bytes;
    }
    return at >= expected ? Decoding::Done : Decoding::More;
}

// The grid block of a sealed section, read as it is deciphered; the section's own
// refusals (not deciphered, failed check) come before whatever its grids were
// found to lack, and the grids' reports of invalid hexsides only come when the
// section deciphered.
bool ReadSealedGridBlock(Map& map, LineReader& in, const GridReading& how, ReadContext& ctx, SealedData& sealed)
{
    std::vector<InvalidSide> invalid_sides;
    GridReading sealed_how = how;
    sealed_how.invalid_sides = &invalid_sides;
    std::istream plain(&sealed.Plain());
    LineReader inner(plain, in.Line());
    std::string line;
    bool read = ReadGridBlock(map, inner, sealed_how, ctx);
    if (read && inner.NextSignificant(line))
        read = DataError(ctx, inner, "the sealed grids hold more than the grid block");
    const SealedData::Outcome outcome = sealed.Finish();
    if (outcome == SealedData::Outcome::NotDeciphered)
        return DataError(ctx, in,
                         "the sealed grids do not decipher: the data is damaged or was sealed with another password");
    if (outcome == SealedData::Outcome::Ok || outcome == SealedData::Outcome::CheckFailed) {
        for (const InvalidSide& side : invalid_sides)
            ReportInvalidSide(side);
    }
    if (outcome != SealedData::Outcome::Ok)
        return DataError(ctx, in, "the sealed grids fail their check: the data is damaged or was sealed with another "
                                  "password");
    return read;
}

// ---- Whole files -------------------------------------------------------------

bool ReadMapText(std::optional<Map>& result, LineReader& in, ReadContext& ctx);

bool ReadLabelLines(Map& map, LineReader& in, ReadContext& ctx, bool merge)
{
    std::string line;
    std::vector<MapLabel> merged;
    while (in.NextSignificant(line)) {
        std::istringstream text(line);
        MapLabel label;
        if (!label.Read(text))
            return DataError(ctx, in, "not a label line: x, y, size, alignment, colour and text");
        if (merge)
            merged.push_back(std::move(label));
        else
            map.AddLabel(label);
    }
    if (in.Bad())
        return DataError(ctx, in, "the file could not be read");
    map.MergeLabels(merged);
    return true;
}

// After the grids or the sub-map window: nothing, or "labels" and label lines.
bool ReadLabelsSection(Map& map, LineReader& in, ReadContext& ctx, bool merge)
{
    std::string line;
    if (!in.NextSignificant(line))
        return !in.Bad() || DataError(ctx, in, "the file could not be read");
    if (!IsKeywordLine(line, "labels"))
        return DataError(ctx, in, "expected the line \"labels\" or the end of the file");
    return ReadLabelLines(map, in, ctx, merge);
}

// The sub-map reference after its "submap" line: the other file's name, the
// window, and labels of its own. `version` is the referencing file's.
bool ReadSubBody(std::optional<Map>& result, LineReader& in, ReadContext& ctx, int version)
{
    std::string name;
    if (!in.Next(name))
        return DataError(ctx, in, "the sub-map's file name is missing");
    std::size_t first = name.find_first_not_of(" \t");
    std::size_t last = name.find_last_not_of(" \t");
    if (first == std::string::npos)
        return DataError(ctx, in, "the sub-map's file name is missing");
    name = name.substr(first, last - first + 1);

    std::string line;
    int window[4] = {0, 0, 0, 0};
    std::vector<std::string_view> tokens = in.Next(line) ? Tokens(line) : std::vector<std::string_view>();
    if (tokens.size() != 4 || !ParseInt(tokens[0], window[0]) || !ParseInt(tokens[1], window[1]) ||
        !ParseInt(tokens[2], window[2]) || !ParseInt(tokens[3], window[3]))
        return DataError(ctx, in, "the sub-map's window takes first column, first row, width and height");
    const int first_column = window[0], first_row = window[1], width = window[2], height = window[3];
    if (!InRange(ctx, in, "the window's first column", first_column, -Map::kMaxSide, Map::kMaxSide) ||
        !InRange(ctx, in, "the window's first row", first_row, -Map::kMaxSide, Map::kMaxSide) ||
        !InRange(ctx, in, "the window's width", width, 1, Map::kMaxSide) ||
        !InRange(ctx, in, "the window's height", height, 1, Map::kMaxSide))
        return false;
    if (ctx.depth + 1 > kMapMaxNesting)
        return DataError(ctx, in, Format("sub-maps are nested more than %d deep: does a map name itself?",
                                         kMapMaxNesting));

    // A map file may come from another player: its sub-map must lie under the
    // game folder, and only a regular file is opened (a pipe would block).
    if (!IsHomeRelativeName(name.c_str()))
        return DataError(ctx, in, "the sub-map's name leads out of the game folder");
    const std::string path = ResolveGamePath(GameFile(_maps_folder, name.c_str()));
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return FileError(ctx, in, kIdNotFound, Format("%s not found", path.c_str()), "the sub-map's file is missing");
    if (!IsRegularFile(path))
        return FileError(ctx, in, kIdOpenError, Format("%s file open error", path.c_str()),
                         "the sub-map's name is not a regular file");

    std::ifstream file(path, std::ios::binary);
    if (!file)
        return FileError(ctx, in, kIdOpenError, Format("%s file open error", path.c_str()),
                         "the sub-map's file cannot be opened");
    ReadContext inner(ctx.options, ctx.depth + 1, path.c_str());
    LineReader lines(file);
    if (!ReadMapText(result, lines, inner)) {
        // The deepest refusal says what was wrong; each level above adds its file.
        const bool nested = inner.error.message.Length() > 0 &&
                            std::string_view(inner.error.message.Text()).ends_with("file data read error");
        std::string reason = nested ? std::string(inner.error.reason.Text())
                                    : std::string(inner.error.message.Text()) + ": " + inner.error.reason.Text();
        return FileError(ctx, in, kIdDataError, Format("%s file data read error", path.c_str()), reason);
    }

    // The window at (first_column, first_row) becomes the map; Shift keeps the
    // column parity, so an odd first column starts one column further right.
    result->Shift(-first_column, -first_row);
    result->Resize(width, height);
    result->SetVersion(version);
    return ReadLabelsSection(*result, in, ctx, true);
}

bool ReadMapText(std::optional<Map>& result, LineReader& in, ReadContext& ctx)
{
    int version = 0;
    if (!KeywordValues(ctx, in, "map", &version, 1) ||
        !InRange(ctx, in, "the version", version, kMapVersionPlain, kMapVersionCurrent))
        return false;

    std::string line;
    if (in.NextSignificant(line)) {
        if (IsKeywordLine(line, "submap"))
            return ReadSubBody(result, in, ctx, version);
        in.PushBack(line);
    }

    int size[2], elevation[2], style = 0, compass = 0;
    if (!KeywordValues(ctx, in, "size", size, 2) ||
        !InRange(ctx, in, "the width", size[0], 1, Map::kMaxSide) ||
        !InRange(ctx, in, "the height", size[1], 1, Map::kMaxSide) ||
        !KeywordValues(ctx, in, "elevation", elevation, 2) ||
        !InRange(ctx, in, "the base elevation", elevation[0], -kMapMaxBaseElevation, kMapMaxBaseElevation) ||
        !InRange(ctx, in, "the contour interval", elevation[1], 1, kMapMaxContourInterval) ||
        !KeywordValues(ctx, in, "style", &style, 1) ||
        !InRange(ctx, in, "the map style", style, 0, kMapMaxStyle) ||
        !KeywordValues(ctx, in, "compass", &compass, 1) ||
        !InRange(ctx, in, "the compass orientation", compass, 0, Map::kOrientations - 1))
        return false;

    GridReading how;
    if (MapGridsScrambled(version)) {
        WireSubstitution(size[0], size[1], ctx.options.scramble_text.Text());
        how.substitution = &MapSubstitution();
        how.strict_terrain = true;
    }

    if (!in.NextSignificant(line))
        return DataError(ctx, in, "the file ends before the grids");
    // A sealed section's head comes before the map is made: its key is derived
    // while the map is made and the enciphered lines are read.
    std::optional<SealedData> grids;
    if (Tokens(line)[0] == "sealed") {
        if (!MapMaySeal(version))
            return DataError(ctx, in, Format("a sealed section needs version %d or later", kMapVersionSealed));
        if (!ReadSealedHead(size[0], size[1], line, in, ctx, grids))
            return false;
    } else {
        in.PushBack(line);
    }

    // The map is read in place: the caller uses it only when the whole file has held.
    auto make = [&] {
        Map& map = result.emplace(size[0], size[1]);
        map.SetVersion(version);
        map.SetBaseElevation(elevation[0]);
        map.SetContourInterval(elevation[1]);
        map.SetContourFlag(style);
        map.SetOrientation(compass);
    };
    if (grids) {
        std::size_t at = 0;
        auto decode = [&](std::size_t& decoded) {
            const Decoding decoding = DecodeSealedLines(in, ctx, *grids, at);
            decoded = at;
            return decoding;
        };
        if (!grids->ReadFront(make, decode) || !ReadSealedGridBlock(*result, in, how, ctx, *grids))
            return false;
    } else {
        make();
        if (!ReadGridBlock(*result, in, how, ctx))
            return false;
    }
    return ReadLabelsSection(*result, in, ctx, false);
}

// ---- Writing -------------------------------------------------------------------

void AppendGrid(const Map& map, std::string& text, GridKind grid, int kind, RotorScrambler* substitution)
{
    const int width = map.Width();
    for (int r = 0; r < map.Height(); ++r) {
        for (int c = 0; c < width; ++c) {
            char ch = ' ';
            switch (grid) {
            case GridKind::Terrain:
                ch = TerrainLetter(map.Terrain(c, r));
                break;
            case GridKind::Levels:
                ch = LevelChar(map.Level(c, r));
                break;
            case GridKind::Side:
                ch = SideChar(map.SideSet(c, r, kind));
                break;
            }
            text.push_back(substitution ? substitution->Scramble(ch) : ch);
        }
        text.push_back('\n');
    }
}

bool WriteGrid(const Map& map, std::ostream& out, GridKind grid, int kind, RotorScrambler* substitution)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(map.Height()) * (static_cast<std::size_t>(map.Width()) + 1));
    AppendGrid(map, text, grid, kind, substitution);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

std::string GridBlock(const Map& map, RotorScrambler* substitution)
{
    std::string text;
    text.reserve(LongestGridBlock(map.Width(), map.Height()));
    text += "terrain\n";
    AppendGrid(map, text, GridKind::Terrain, 0, substitution);
    text += "levels\n";
    AppendGrid(map, text, GridKind::Levels, 0, substitution);
    for (int kind = 0; kind < kHexsideTypes; ++kind) {
        if (map.SideGridEmpty(kind))
            continue;
        text += "side ";
        text += HexsideTypeName(kind);
        text += '\n';
        AppendGrid(map, text, GridKind::Side, kind, substitution);
    }
    return text;
}

bool WriteError(MapFileError* error, const std::string& reason)
{
    if (error) {
        error->file = "";
        error->line = 0;
        error->message = "map file write error";
        error->reason = TextString(reason);
    }
    return false;
}

// A label the reader reads back as it is: a finite position and a text
// without a line feed or a carriage return at its end (the reader takes those
// as the line's end; a carriage return inside the text stays).
bool IsWritableLabel(const MapLabel& label)
{
    const char* text = label.text.Text();
    const std::size_t length = std::strlen(text);
    return std::isfinite(label.position.x) && std::isfinite(label.position.y) && !std::strchr(text, '\n') &&
           (length == 0 || text[length - 1] != '\r');
}

bool SealBlock(const std::string& block, const MapFileOptions& options, std::string& section, MapFileError* error)
{
    std::span<const uint8_t> plain(reinterpret_cast<const uint8_t*>(block.data()), block.size());
    ByteBuffer salt, iv, enciphered;
    // The same map always seals to the same bytes, so a map rebuilt from its source
    // or saved again without changes is identical to the file it replaces.
    CryptStatus status = CryptBuffer::EncryptWithPasswordRepeatable(
        std::string_view(options.seal_password.Text()), options.seal_iterations, plain, salt, iv, enciphered);
    if (status != CryptStatus::Ok)
        return WriteError(error, Format("the grids could not be sealed (%s)", CryptStatusText(status)));
    section = Format("sealed %d %08x\n", static_cast<int>(block.size()), SealCheck(block));
    section += "salt ";
    EncodeHex(salt.data(), salt.size(), section);
    section += "\niv ";
    EncodeHex(iv.data(), iv.size(), section);
    section += Format("\ndata %d\n", static_cast<int>(enciphered.size()));
    for (std::size_t at = 0; at < enciphered.size(); at += kSealBytesPerLine) {
        EncodeHex(enciphered.data() + at, std::min(kSealBytesPerLine, enciphered.size() - at), section);
        section += '\n';
    }
    return true;
}

} // namespace

// ---- Map members: whole files ---------------------------------------------------

bool Map::Read(std::istream& in, const char* fileName)
{
    return Read(in, fileName, MapFileOptions());
}

bool Map::Read(std::istream& in, const char* fileName, const MapFileOptions& options, MapFileError* error)
{
    TraceScope trace(1, "Map::Read");
    ReadContext ctx(options, 0, fileName && *fileName ? fileName : "map");
    std::optional<Map> result;
    LineReader lines(in);
    if (!ReadMapText(result, lines, ctx)) {
        Report(ctx, error, "Map::Read");
        SetReadError();
        return false;
    }
    TakeRead(*result);
    return true;
}

bool Map::ReadSub(std::istream& in)
{
    TraceScope trace(1, "Map::ReadSub");
    MapFileOptions options;
    ReadContext ctx(options, 0, "map");
    LineReader lines(in);
    std::string rest;
    lines.Next(rest);
    std::optional<Map> result;
    if (!ReadSubBody(result, lines, ctx, _version)) {
        Report(ctx, nullptr, "Map::ReadSub");
        SetReadError();
        return false;
    }
    TakeRead(*result);
    return true;
}

void Map::TakeRead(Map& read)
{
    // Everything is copied with the read grid set aside, then the grid swapped in:
    // a large map's grid is megabytes.
    std::vector<Hex> grid;
    grid.swap(read._grid);
    *this = read; // counts as a ground edit
    _grid.swap(grid);
}

bool Map::Write(std::ostream& out) const { return Write(out, MapFileOptions()); }

bool Map::Write(std::ostream& out, const MapFileOptions& options, MapFileError* error) const
{
    TraceScope trace(1, "Map::Write");
    if (options.version < kMapVersionPlain || options.version > kMapVersionCurrent)
        return WriteError(error, Format("there is no map file version %d", options.version));
    for (int c = 0; c < _width; ++c) {
        for (int r = 0; r < _height; ++r) {
            if (!IsWritableLevel(Level(c, r)))
                return WriteError(error, Format("the level %d%s lies outside %d to %d and cannot be written",
                                                Level(c, r), AtHexText(c, r).Text(), kMapLowestLevel,
                                                kMapHighestLevel));
        }
    }
    for (const MapLabel& label : _labels) {
        if (!IsWritableLabel(label))
            return WriteError(error, Format("the label \"%s\" has no finite position or holds a line end",
                                            label.text.Text()));
    }

    RotorScrambler* substitution = nullptr;
    if (MapGridsScrambled(options.version)) {
        SetSubstitution(options.scramble_text);
        substitution = &MapSubstitution();
    }
    std::string block = GridBlock(*this, substitution);
    if (options.seal && MapMaySeal(options.version)) {
        std::string section;
        if (!SealBlock(block, options, section, error))
            return false;
        block.swap(section);
    }

    out << "map " << options.version << "\n"
        << "size " << _width << " " << _height << "\n"
        << "elevation " << _base_elevation << " " << _contour_interval << "\n"
        << "style " << _contour_flag << "\n"
        << "compass " << _orientation << "\n";
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    if (_labels.Length() > 0) {
        out << "labels\n";
        WriteLabels(out);
    }
    return static_cast<bool>(out) || WriteError(error, "the file could not be written");
}

// ---- Map members: single grids ---------------------------------------------------

namespace {

bool ReadOneGrid(Map& map, std::istream& in, GridKind grid, int kind, const char* function)
{
    MapFileOptions options;
    options.log = false;
    ReadContext ctx(options, 0, "map");
    LineReader lines(in);
    GridReading how;
    if (MapGridsScrambled(map.Version()))
        how.substitution = &MapSubstitution();
    if (ReadGrid(map, lines, grid, kind, how, ctx))
        return true;
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, function, "in %s(), %s: %s", function,
              ctx.error.message.Text(), ctx.error.reason.Text());
    return false;
}

} // namespace

bool Map::GroundRead(std::istream& in) { return ReadOneGrid(*this, in, GridKind::Terrain, 0, "Map::GroundRead"); }

bool Map::LevelRead(std::istream& in) { return ReadOneGrid(*this, in, GridKind::Levels, 0, "Map::LevelRead"); }

bool Map::SideRead(std::istream& in, int kind)
{
    if (kind < 0 || kind >= kHexsideTypes)
        return false;
    return ReadOneGrid(*this, in, GridKind::Side, kind, "Map::SideRead");
}

bool Map::GroundWrite(std::ostream& out) const
{
    return WriteGrid(*this, out, GridKind::Terrain, 0, &MapSubstitution());
}

bool Map::LevelWrite(std::ostream& out) const
{
    return WriteGrid(*this, out, GridKind::Levels, 0, &MapSubstitution());
}

bool Map::SideWrite(std::ostream& out, int kind) const
{
    if (kind < 0 || kind >= kHexsideTypes)
        return false;
    return WriteGrid(*this, out, GridKind::Side, kind, &MapSubstitution());
}

bool Map::SideGridEmpty(int kind) const
{
    for (const Hex& hex : _grid) {
        if (!hex.Sides(kind).IsEmpty())
            return false;
    }
    return true;
}

bool Map::MapGibberish(std::istream& in, int width, int height, bool substitution)
{
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            int got = in.get();
            if (got == std::char_traits<char>::eof())
                return true;
            char ch = static_cast<char>(got);
            if (substitution)
                ch = MapSubstitution().Scramble(ch);
            if (!IsTerrainLetter(ch))
                return true;
        }
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return false;
}

int Map::NormalizeLevels(bool rescale)
{
    NoteGroundEdit();
    if (rescale) {
        for (Hex& hex : _grid)
            hex.SetLevel(hex.Level() * 128 / 26);
        return 0;
    }
    int lowest = 128;
    for (const Hex& hex : _grid)
        lowest = std::min(lowest, hex.Level());
    for (Hex& hex : _grid)
        hex.SetLevel(std::min(hex.Level() - lowest, 26));
    return lowest;
}

void Map::SetSubstitution(const char* text) const { WireSubstitution(_width, _height, text); }
