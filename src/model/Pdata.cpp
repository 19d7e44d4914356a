/*
 * Reads and serves a battle's parameter file: a version, a title, a fixed sequence of numeric
 * parameter lines, a weapon table ended by "$", and weather records, each opened by 1, with the
 * list ended by 0. Pdata::ReadFile wraps the file in a counting stream buffer so a failure can
 * name its line. Pdata::Read fills a fresh heap Pdata through PdataReader, WeaponRead and
 * ReadWeatherList, and copies it over this object only when the whole file passed. Every data
 * error goes through DataError, which sets the read-error flag, logs, skips the rest of the line
 * and leaves the stream failed. The rest are lookups that answer 0 or a neutral default for an
 * index out of range, plus movement-allowance and casualty-loss arithmetic.
 */
#include "model/Pdata.h"

#include "foundation/CountingStreamBuffer.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "model/Counter.h"
#include "model/Misc.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Names in WeaponIndex order: codes 'A'..'Z' first, then 'a'..'z', then ';'..'@', so 26 + 26 + 6
// entries.
static const char* const kWeaponNames[] = {
    "Repeating",       "Breechloading", "Carbine",       "32pdr SB",         "32pdr Rifle",
    "10in Columbiad",  "24pdr Siege",   "12pdr How",     "42pdr SB",         "24pdr How",
    "6pdr Rifle",      "6pdr SB",       "SB Musket",     "Napoleon",         "Blakely Rifle",
    "Pistol",          "12pdr James",   "Rifle Musket",  "Shotgun",          "3in Rifle",
    "20pdr Parrott",   "30pdr Parrott", "Whitworth",     "10pdr Parrott",    "100pdr Parrott",
    "9in Dahlgren",    "42pdr Rifle",   "12pdr Mt How",  "Brooke Rifle",     "13in Mortar",
    "24pdr Coehorn",   "18pdr Rifle",   "8in Howitzer",  "6pdr Wiard",       "12pdr Wiard",
    "6pdr James",      "Mixed Arms",    "Multiple Arms", "8in Columbiad",    "24pdr Rifle",
    "24pdr SB",        "8in Dahlgren",  "3.67in Sawyer", "4.5in Rifle",      "6.4in Howitzer",
    "3in Naval Rifle", "14pdr James",   "10in Mortar",   "2.25in Mtn Rifle", "200lb Parrott",
    "6.5in Rifle",     "Spencer",       "11in Dahlgren", "15in Dahlgren",    "No Weapon",
    "placeholder",     "placeholder",   "placeholder",
};
// Every index WeaponIndex can return must have a name here, so the table length is tied to
// kWeaponCodes.
static_assert(std::size(kWeaponNames) == kWeaponCodes);

// The longest line of the parameter lines, as for every text line of the program.
static constexpr std::size_t kMaxLineLength = TextString::kMaxLine;

// Maps a weapon code to its row in the name and weapon tables, or -1 for any other character; for
// example 'C' gives 2, 'c' gives 28 and '=' gives 54.
int WeaponIndex(char code)
{
    if (code >= 'A' && code <= 'Z')
        return code - 'A';
    if (code >= 'a' && code <= 'z')
        return 26 + code - 'a';
    if (code >= ';' && code <= '@')
        return 52 + code - ';';
    return -1;
}

// An unknown code gives an empty name rather than null.
const char* WeaponName(char code)
{
    int index = WeaponIndex(code);
    return index < 0 ? "" : kWeaponNames[index];
}

// Joins the names of bits 0..3 in bit order; for example flags 5 gives "Rain, Snow". Bits above 3
// add nothing, and 0 gives "None".
TextString WeatherFlagsText(int flags)
{
    static const char* const names[] = {"Rain", "Fog", "Snow", "Mud"};
    if (flags == 0)
        return TextString("None");
    std::string text;
    for (int bit = 0; bit < 4; ++bit) {
        if (flags & (1 << bit)) {
            if (!text.empty())
                text += ", ";
            text += names[bit];
        }
    }
    return TextString(text);
}

// Marks a data error where it was noticed. The read-error flag is set before the
// rest of the line is taken, so the counting buffer records this line as the
// error's line; the stream is left failed.
static bool DataError(std::istream& in, const char* function, const char* why)
{
    SetReadError();
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, function, "in %s(), %s", function, why);
    // ignore does nothing on a failed stream, so the state is cleared first and then restored with
    // failbit added.
    std::ios::iostate state = in.rdstate();
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    in.setstate(state | std::ios::failbit);
    return false;
}

// The carriage return counts as a blank so that lines ending in CR LF read like lines ending in
// LF.
static bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The words of a line, split at blanks, tabs and carriage returns.
static std::vector<std::string_view> SplitWords(std::string_view text)
{
    // The views point into `text`, which must outlive them; for example "  12\t7 \r" gives "12"
    // and "7", and a blank line gives no words.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlankChar(text[i]))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !IsBlankChar(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Strips blanks, tabs and carriage returns from both ends; the result is a view into the same
// text.
static std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlankChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}

// A whole word as a decimal integer; no sign but a leading minus, nothing after it.
static bool ParseInt(std::string_view word, int& value)
{
    // from_chars takes no leading blank and no plus sign, and a number beyond int fails with
    // result_out_of_range, so "+3", " 3", "3x" and "99999999999" are all refused.
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// A whole word as a finite decimal number.
static bool ParseReal(std::string_view word, double& value)
{
    // The general format takes both fixed and exponent forms such as "12.5" and "1e2"; from_chars
    // also parses "inf" and "nan", which the finiteness test refuses.
    auto [end, error] =
        std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::general);
    return error == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

// One word of the stream, leading white space skipped; empty at the end of the input.
static std::string ReadWord(std::istream& in)
{
    // The word starts empty, so a read that fails at the end of the input returns an empty word.
    std::string word;
    in >> word;
    return word;
}

// The rest of the current line without its line feed, which stays in the stream
// so that an error found in the text is recorded on this line. False when the
// input has ended or the line is too long.
static bool PeekLine(std::istream& in, std::string& text)
{
    // The characters are taken from the stream one at a time and only the line feed is left
    // behind.
    text.clear();
    for (;;) {
        int c = in.peek();
        // A last line without a line feed still counts when it has text; an empty rest at the end
        // of the input is a missing line.
        if (c == std::char_traits<char>::eof())
            return !text.empty();
        if (c == '\n')
            return true;
        // A line longer than kMaxLineLength is refused after its first kMaxLineLength characters
        // have already been taken.
        if (text.size() >= kMaxLineLength)
            return false;
        text += static_cast<char>(in.get());
    }
}

// Takes the line feed that PeekLine left.
static void EndLine(std::istream& in)
{
    // Takes nothing at the end of the input, where a last line has no line feed.
    if (in.peek() == '\n')
        in.get();
}

// A blank line counts as a comment too, so callers skip both alike.
static bool IsComment(std::string_view text)
{
    text = Trimmed(text);
    return text.empty() || text.front() == '#';
}

// The record's line holds eleven whole numbers (the date in five, then chance, visibility, move
// cost, gun and attack modifiers and flags) followed by the name, which is the rest of the line
// and may contain blanks. The members are set only after every check has passed, so a refused
// record leaves this object unchanged.
bool WeatherData::Read(std::istream& in)
{
    std::string text;
    if (!PeekLine(in, text) || Trimmed(text).empty())
        return DataError(in, "WeatherData::Read", "weather record without values");
    std::string_view rest = text;
    // The eleven numbers are split by hand rather than with SplitWords so that whatever follows
    // them stays together as the name.
    int values[11];
    for (int& value : values) {
        while (!rest.empty() && IsBlankChar(rest.front()))
            rest.remove_prefix(1);
        std::size_t length = 0;
        while (length < rest.size() && !IsBlankChar(rest[length]))
            ++length;
        if (length == 0 || !ParseInt(rest.substr(0, length), value))
            return DataError(in, "WeatherData::Read", "weather record with a missing or bad number");
        rest.remove_prefix(length);
    }
    std::string_view name = Trimmed(rest);
    // The binding order is the order of the numbers on the line.
    auto [year, month, day, hour, minute, chance, visibility, move, gun, attack, flags] = values;
    if (year < 1 || year > 9999 || !Date::IsValid(year, month, day, hour, minute))
        return DataError(in, "WeatherData::Read", "weather record with a bad date");
    // The bounds are inclusive; for example a move cost of 0 or flags of 16 are refused.
    if (chance < 0 || chance > 100 || visibility < 0 || visibility > 1000 || move < 1 || move > 1000 ||
        gun < 0 || gun > 1000 || attack < -100 || attack > 1000 || flags < 0 || flags > 15)
        return DataError(in, "WeatherData::Read", "weather record with a value out of range");
    if (name.empty())
        return DataError(in, "WeatherData::Read", "weather record without a name");
    // The line feed is taken only on success, so an error is recorded on this record's line.
    EndLine(in);
    m_date = Date(year, month, day, hour, minute);
    m_chance = chance;
    m_visibility = visibility;
    m_move_cost = move;
    m_gun_mod = gun;
    m_attack_mod = attack;
    m_flags = flags;
    m_name = TextString(std::string(name));
    return true;
}

// Reads the version, the title and the parameter lines into a Pdata that the
// caller throws away unless the whole file is good.
class PdataReader
{
  public:
    PdataReader(std::istream& in, Pdata& data) : m_in(in), m_data(data) {}

    // Reads the version, the title and every parameter line the version covers, in file order;
    // false at the first refused line, with the error already recorded.
    bool ReadParameters();

    // One value of a parameter line and its range.
    struct Value {
        int* whole;
        double* real;
        double min;
        double max;
    };

    // One parameter line: the version that introduced it (its read gate), what it
    // holds, its values and a check across its values that returns the reason
    // the line is refused, or null.
    struct Line {
        int since;
        const char* what;
        std::vector<Value> values;
        // Run after all of a line's values are stored, so it may compare them with each other and
        // with fields of lines read before.
        std::function<const char*()> check;
    };

  private:
    std::vector<Line> Lines();
    bool NextDataLine(std::string& text, const char* what);
    bool ReadLine(const Line& line);
    // Always returns false, so callers can return it directly.
    bool Error(const char* why) { return DataError(m_in, "Pdata::Read", why); }

    std::istream& m_in;
    Pdata& m_data;
    // Holds the formatted reason of the current error.
    char m_why[160] = {};
};

// One entry for each of `count` consecutive ints starting at `first`, all with the same inclusive
// range.
static std::vector<PdataReader::Value> Ints(int* first, int count, int min, int max)
{
    std::vector<PdataReader::Value> values;
    for (int i = 0; i < count; ++i)
        values.push_back({first + i, nullptr, double(min), double(max)});
    return values;
}

// As Ints, for consecutive doubles.
static std::vector<PdataReader::Value> Reals(double* first, int count, double min, double max)
{
    std::vector<PdataReader::Value> values;
    for (int i = 0; i < count; ++i)
        values.push_back({nullptr, first + i, min, max});
    return values;
}

// Joins the value lists of different fields so that one line can hold values with their own ranges
// in file order.
static std::vector<PdataReader::Value> operator+(std::vector<PdataReader::Value> a,
                                                 const std::vector<PdataReader::Value>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The vector's order is the order of the lines in the file, and each Value points into the Pdata
// being filled, so ReadLine writes straight into it. Terrain and hexside costs take one line per
// mover class. A check can rely on fields read earlier: the ammunition and leader-loss dice come
// before their thresholds.
std::vector<PdataReader::Line> PdataReader::Lines()
{
    Pdata& d = m_data;
    const int v = kPdataVersionFirst;
    std::vector<Line> lines = {
        {v, "first side", Ints(&d.m_first_side, 1, 0, 1), nullptr},
        {v, "dawn", Ints(&d.m_dawn_hour, 1, 0, 23) + Ints(&d.m_dawn_minute, 1, 0, 59), nullptr},
        {v, "nightfall", Ints(&d.m_dusk_hour, 1, 0, 23) + Ints(&d.m_dusk_minute, 1, 0, 59), nullptr},
        {v, "hours of twilight", Ints(&d.m_twilight_hours, 1, 0, 12),
         [&d]() -> const char* {
             // The minutes at which the morning twilight ends and the evening twilight begins;
             // with dawn 6:00, dusk 18:00 and 1 hour these are 420 and 1020. With 6 hours both are
             // 720 and the line passes, but 7 hours gives 780 against 660 and is refused.
             int dawnEnds = (d.m_dawn_hour + d.m_twilight_hours) * 60 + d.m_dawn_minute;
             int duskBegins = (d.m_dusk_hour - d.m_twilight_hours) * 60 + d.m_dusk_minute;
             return dawnEnds <= duskBegins ? nullptr : "dawn and dusk overlap";
         }},
        {v, "visibility",
         Ints(&d.m_twilight_visibility, 1, 1, 1000) + Ints(&d.m_night_visibility, 1, 1, 1000) +
             Ints(&d.m_max_visibility, 1, 1, 1000),
         nullptr},
        {v, "turn minutes", Ints(&d.m_day_turn, 1, 1, 1440) + Ints(&d.m_night_turn, 1, 1, 1440), nullptr},
        {v, "stacking", Ints(&d.m_max_stacking, 1, 3, 100000) + Ints(&d.m_max_counters, 1, 1, 100), nullptr},
        {v, "strength point", Ints(&d.m_strength_point, 1, 1, 1000), nullptr},
        {v, "command distances", Ints(d.m_command_distance, 8, 0, 100), nullptr},
        {v, "max fatigue", Ints(&d.m_max_fatigue, 1, 0, 10000), nullptr},
        {v, "reserved", Ints(d.m_reserved, 3, 0, 0), nullptr},
        {v, "recovery", Ints(&d.m_day_recovery, 1, 0, 1000) + Ints(&d.m_night_recovery, 1, 0, 1000), nullptr},
        {v, "allowances", Ints(d.m_allowance, 4, 1, 1000), nullptr},
    };
    for (int mover = 0; mover < kMoverClasses; ++mover)
        lines.push_back({v, "terrain costs", Ints(d.m_terrain_cost[mover], kTerrainCodes, 0, 1000), nullptr});
    for (int mover = 0; mover < kMoverClasses; ++mover)
        lines.push_back({v, "hexside costs", Ints(d.m_hexside_cost[mover], kHexsideKinds, 0, 1000), nullptr});
    auto ammoWithinDie = [&d]() -> const char* {
        for (int threshold : d.m_ammo_loss)
            if (threshold > d.m_ammo_die)
                return "ammunition loss threshold above the ammunition die";
        return nullptr;
    };
    // Thresholds are stored [2 * kind + side]. For each side every one must be at most the die,
    // kind 0 at most kind 1, and kinds 2, 3 and 4 must not fall; kinds 1 and 2 are not compared.
    auto leaderLossesCumulative = [&d]() -> const char* {
        for (int side = 0; side < 2; ++side) {
            const int* t = d.m_leader_loss;
            for (int kind = 0; kind < 5; ++kind)
                if (t[2 * kind + side] > d.m_leader_die)
                    return "leader loss threshold above the leader loss die";
            if (t[side] > t[2 + side] || t[4 + side] > t[6 + side] || t[6 + side] > t[8 + side])
                return "leader loss thresholds not cumulative";
        }
        return nullptr;
    };
    // The six reals form three low-high pairs, (0,1), (2,3) and (4,5), and each low must not
    // exceed its high.
    auto rangesOrdered = [&d]() -> const char* {
        for (int i = 0; i < 6; i += 2)
            if (d.m_casualty[i] > d.m_casualty[i + 1])
                return "casualty range with its low above its high";
        return nullptr;
    };
    // Kept as a second list so the checks above can be defined before the lines that use them.
    std::vector<Line> rest = {
        {v, "elevation costs", Ints(d.m_elevation_cost, kMoverClasses, 0, 1000), nullptr},
        {v, "change facing costs", Ints(d.m_facing_cost, 3, 0, 1000), nullptr},
        {v, "about face costs", Ints(d.m_about_face_cost, 3, 0, 1000), nullptr},
        {v, "formation change costs", Ints(d.m_formation_cost, 3, 0, 1000), nullptr},
        {v, "rear move", Ints(&d.m_rear_move, 1, 0, 1000), nullptr},
        {v, "ammunition die", Ints(&d.m_ammo_die, 1, 1, 1000), nullptr},
        {v, "ammunition loss thresholds", Ints(d.m_ammo_loss, 4, 0, 1000), ammoWithinDie},
        {v, "fire modifiers",
         Ints(&d.m_enfiladed, 1, -100, 1000) + Ints(&d.m_cavalry_modifier, 1, -100, 1000) +
             Ints(&d.m_gunboat_divisor, 1, 1, 1000),
         nullptr},
        {v, "terrain combat modifiers", Ints(d.m_terrain_modifier, kTerrainCodes, -100, 1000), nullptr},
        {v, "hexside combat modifiers", Ints(d.m_hexside_modifier, kHexsideKinds, -100, 1000), nullptr},
        {v, "elevation combat modifier", Ints(&d.m_elevation_modifier, 1, -100, 1000), nullptr},
        {v, "leader loss die", Ints(&d.m_leader_die, 1, 1, 10000), nullptr},
        {v, "leader loss thresholds", Ints(d.m_leader_loss, 10, 0, 10000), leaderLossesCumulative},
        {v, "heights", Ints(d.m_height, kTerrainCodes, 0, 10000), nullptr},
        {v, "man height", Ints(&d.m_man_height, 1, 0, 1000), nullptr},
        {v, "breastworks",
         Ints(&d.m_breastworks_building, 1, 0, 100) + Ints(&d.m_breastworks_movement, 1, 0, 1000) +
             Ints(&d.m_breastworks_combat, 1, -100, 1000),
         nullptr},
        {v, "gunboat ammunition loss", Ints(&d.m_gunboat_ammo_loss, 1, 0, 100), nullptr},
        {v, "gun resupply", Ints(d.m_gun_resupply, 2, 0, 10000), nullptr},
        {v, "terrain flags", Ints(d.m_terrain_flags, kTerrainCodes, 0, 7), nullptr},
        {v, "abatis", Ints(&d.m_abatis_movement, 1, 0, 1000) + Ints(&d.m_abatis_fire, 1, -100, 1000),
         nullptr},
        {v, "trench", Ints(&d.m_trench_movement, 1, 0, 1000) + Ints(&d.m_trench_fire, 1, -100, 1000),
         nullptr},
        {v, "skirmisher cost", Ints(&d.m_skirmisher_cost, 1, 0, 1000), nullptr},
        {v, "night attack penalty", Ints(&d.m_night_attack_penalty, 1, 0, 1000), nullptr},
        {v, "poor weather", Ints(&d.m_poor_weather, 1, 0, 1), nullptr},
        {v, "bridges", Ints(&d.m_bridge_maximum, 1, 0, 100000) + Ints(&d.m_bridge_repair, 1, 0, 1000),
         nullptr},
        {v, "night movement penalty", Ints(&d.m_night_movement_penalty, 1, 0, 1000), nullptr},
        {v, "crew kill", Ints(&d.m_crew_kill, 1, 1, 100000), nullptr},
        {v, "trench construction", Ints(&d.m_trench_construction, 1, 0, 100000), nullptr},
        {v, "casualty ranges", Reals(d.m_casualty, 6, 0.0, 1000.0), rangesOrdered},
        {v, "fatigue multiplier", Reals(&d.m_fatigue_multiplier, 1, 0.0, 100.0), nullptr},
        {v, "gun loss", Ints(&d.m_gun_loss, 1, 1, 100000), nullptr},
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

// Moves to the next line that is not blank or a comment and returns its text,
// leaving its line feed in the stream.
bool PdataReader::NextDataLine(std::string& text, const char* what)
{
    // Comment and blank lines are consumed; the data line's line feed stays in the stream for the
    // caller.
    for (;;) {
        if (!PeekLine(m_in, text)) {
            std::snprintf(m_why, sizeof m_why, "%s: line missing or too long", what);
            return Error(m_why);
        }
        if (!IsComment(text))
            return true;
        // A comment that is the last line of the input has no line feed, so the required line
        // after it is missing.
        if (m_in.peek() != '\n') {
            std::snprintf(m_why, sizeof m_why, "%s: line missing", what);
            return Error(m_why);
        }
        m_in.get();
    }
}

// Values are stored as they parse, so a refused line leaves earlier values of it written; Read
// discards the whole Pdata on failure. For example the dawn line "6 30" gives hour 6 and minute
// 30, while "6 60" is refused with "value 2 is out of range".
bool PdataReader::ReadLine(const Line& line)
{
    std::string text;
    if (!NextDataLine(text, line.what))
        return false;
    std::vector<std::string_view> words = SplitWords(text);
    // The line must hold exactly as many words as it has values; a surplus word is an error too.
    if (words.size() != line.values.size()) {
        std::snprintf(m_why, sizeof m_why, "%s: %zu values where %zu belong", line.what, words.size(),
                      line.values.size());
        return Error(m_why);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Value& value = line.values[i];
        double number = 0.0;
        bool parsed;
        if (value.whole) {
            int whole = 0;
            parsed = ParseInt(words[i], whole);
            // The int is widened so that one inclusive range test serves both kinds of value.
            number = whole;
            if (parsed)
                *value.whole = whole;
        } else {
            parsed = ParseReal(words[i], number);
            if (parsed)
                *value.real = number;
        }
        if (!parsed || number < value.min || number > value.max) {
            std::snprintf(m_why, sizeof m_why, "%s: value %zu is %s", line.what, i + 1,
                          parsed ? "out of range" : "not a number");
            return Error(m_why);
        }
    }
    if (line.check) {
        if (const char* why = line.check())
            return Error(why);
    }
    // The line feed is taken only on success, keeping an error on this line.
    EndLine(m_in);
    return true;
}

bool PdataReader::ReadParameters()
{
    std::string text;
    if (!NextDataLine(text, "version"))
        return false;
    std::vector<std::string_view> words = SplitWords(text);
    int version = 0;
    // The version must be a lone whole number between kPdataVersionFirst and kPdataVersion.
    if (words.size() != 1 || !ParseInt(words[0], version) || version < kPdataVersionFirst ||
        version > kPdataVersion)
        return Error("unknown version");
    m_data.m_version = version;
    EndLine(m_in);

    if (!NextDataLine(text, "title"))
        return false;
    // NextDataLine skips blank and comment lines, so the title cannot be blank or start with '#';
    // it is kept trimmed.
    m_data.m_title = TextString(std::string(Trimmed(text)));
    EndLine(m_in);

    for (const Line& line : Lines()) {
        // A line introduced after the file's version is not read, and its fields keep the defaults
        // Clear gave the fresh Pdata.
        if (version >= line.since && !ReadLine(line))
            return false;
    }
    return true;
}

Pdata::Pdata()
{
    // A new Pdata starts from the defaults, which also stand for every parameter line a file's
    // version does not read.
    Clear();
}

void Pdata::Clear()
{
    // The version, title and weather list are reset too, so a cleared Pdata holds no weather
    // records.
    m_version = kPdataVersion;
    m_title = "";
    m_first_side = 0;
    m_dawn_hour = 6;
    m_dawn_minute = 0;
    m_dusk_hour = 18;
    m_dusk_minute = 0;
    m_twilight_hours = 1;
    m_twilight_visibility = 4;
    m_night_visibility = 1;
    m_max_visibility = 70;
    m_day_turn = 0;
    m_night_turn = 0;
    m_max_stacking = 0;
    m_max_counters = 0;
    m_strength_point = 25;
    std::fill(std::begin(m_command_distance), std::end(m_command_distance), 0);
    m_max_fatigue = 0;
    std::fill(std::begin(m_reserved), std::end(m_reserved), 0);
    m_day_recovery = 0;
    m_night_recovery = 0;
    std::fill(std::begin(m_allowance), std::end(m_allowance), 1);
    std::memset(m_terrain_cost, 0, sizeof m_terrain_cost);
    std::memset(m_hexside_cost, 0, sizeof m_hexside_cost);
    std::fill(std::begin(m_elevation_cost), std::end(m_elevation_cost), 0);
    std::fill(std::begin(m_facing_cost), std::end(m_facing_cost), 0);
    std::fill(std::begin(m_about_face_cost), std::end(m_about_face_cost), 0);
    std::fill(std::begin(m_formation_cost), std::end(m_formation_cost), 0);
    m_rear_move = 1;
    m_ammo_die = 24;
    std::fill(std::begin(m_ammo_loss), std::end(m_ammo_loss), 1);
    for (auto& ranges : m_weapons)
        std::fill(std::begin(ranges), std::end(ranges), 0.0);
    m_enfiladed = 0;
    m_cavalry_modifier = 0;
    m_gunboat_divisor = 1;
    std::fill(std::begin(m_terrain_modifier), std::end(m_terrain_modifier), 0);
    std::fill(std::begin(m_hexside_modifier), std::end(m_hexside_modifier), 0);
    m_elevation_modifier = 0;
    m_leader_die = 100;
    std::fill(std::begin(m_leader_loss), std::end(m_leader_loss), 0);
    std::fill(std::begin(m_height), std::end(m_height), 0);
    m_man_height = 0;
    m_breastworks_building = 0;
    m_breastworks_movement = 0;
    m_breastworks_combat = 0;
    m_gunboat_ammo_loss = 5;
    m_gun_resupply[0] = 6;
    m_gun_resupply[1] = 4;
    std::fill(std::begin(m_terrain_flags), std::end(m_terrain_flags), 0);
    m_terrain_flags[5] = kDisruptsUnlessColumn; // Marsh
    m_terrain_flags[6] = kDisruptsUnlessColumn; // Town
    m_abatis_movement = 6;
    m_abatis_fire = 0;
    m_trench_movement = 6;
    m_trench_fire = -50;
    m_skirmisher_cost = 3;
    m_night_attack_penalty = 0;
    m_poor_weather = 0;
    m_bridge_maximum = 200;
    m_bridge_repair = 2;
    m_night_movement_penalty = 10;
    m_weather.Clear();
    m_crew_kill = 100;
    m_trench_construction = 0;
    m_casualty[0] = 5.0;
    m_casualty[1] = 25.0;
    m_casualty[2] = 50.0;
    m_casualty[3] = 200.0;
    m_casualty[4] = 25.0;
    m_casualty[5] = 125.0;
    m_fatigue_multiplier = 6.0;
    m_gun_loss = 60;
}

// A failure leaves this object unchanged; only a file that is good through its end replaces it.
bool Pdata::Read(std::istream& in)
{
    TraceScope trace(1, "Pdata::Read");
    // The weapon table makes a Pdata too large for the stack.
    auto parsed = std::make_unique<Pdata>();
    PdataReader reader(in, *parsed);
    // WeaponRead starts right after the last parameter line, and its reads skip white space, so
    // the weapon table may begin on any later line.
    if (!reader.ReadParameters() || !parsed->WeaponRead(in))
        return false;
    // Only blanks may follow the "$" on its line.
    while (in.peek() == ' ' || in.peek() == '\t' || in.peek() == '\r')
        in.get();
    // Anything but a line feed or the end of the input right after the "$" and its blanks is
    // refused.
    if (in.peek() != '\n' && in.peek() != std::char_traits<char>::eof())
        return DataError(in, "Pdata::Read", "more after the $ that ends the weapon table");
    // -1 stays when the input ends before an end marker is read.
    int endMarker = -1;
    if (!parsed->ReadWeatherList(in, endMarker))
        return false;
    // The list ends at the first marker that is not 1; any end other than 0 is refused.
    if (endMarker != 0)
        return DataError(in, "Pdata::Read", "weather records not ended by 0");
    in >> std::ws;
    if (in.peek() != std::char_traits<char>::eof())
        return DataError(in, "Pdata::Read", "more after the 0 that ends the weather records");
    *this = *parsed;
    return true;
}

// On failure `message` names the path and the log id is 100 when no regular file is found, 102
// when it cannot be opened and 1000 for a data error, whose line also goes to `line`; on success
// the message is empty and the id 0. Either pointer may be null.
bool Pdata::ReadFile(const char* path, TextString& message, int* logId, long long* line)
{
    TraceScope trace(1, "Pdata::ReadFile");
    char text[4200];
    std::error_code error;
    // The error-code overload does not throw; a missing path, a directory and a failed query all
    // count as not found.
    if (!std::filesystem::is_regular_file(path, error)) {
        std::snprintf(text, sizeof text, "%s not found", path);
        message = text;
        if (logId)
            *logId = 100;
        return false;
    }
    // Opened in binary mode, so carriage returns reach the reader, which treats them as blanks.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::snprintf(text, sizeof text, "%s file open error", path);
        message = text;
        if (logId)
            *logId = 102;
        return false;
    }
    // The counting buffer sits between the file and the reader, so the line of a data error can be
    // reported.
    CountingStreamBuffer counting(file.rdbuf());
    std::istream in(&counting);
    // Cleared first so that the flag and the counting buffer's line record only this read.
    ClearReadError();
    if (!Read(in)) {
        std::snprintf(text, sizeof text, "%s file data error, at or before line %lld", path,
                      static_cast<long long>(counting.ReportLine()));
        message = text;
        if (line)
            *line = counting.ReportLine();
        if (logId)
            *logId = 1000;
        return false;
    }
    message = "";
    if (logId)
        *logId = 0;
    return true;
}

// Each weapon is a code character followed by range-value pairs ending with -1, and the table ends
// with "$". A code not listed keeps 0 at every range. The table is built apart and copied into
// m_weapons only when the whole table is good.
bool Pdata::WeaponRead(std::istream& in)
{
    TraceScope trace(1, "Pdata::WeaponRead");
    std::vector<double> table(kWeaponCodes * kWeaponRanges, 0.0);
    // A code listed twice is refused rather than merged.
    bool listed[kWeaponCodes] = {};
    for (;;) {
        char code = 0;
        // Reading a char skips white space, so the code is the next non-blank character.
        if (!(in >> code))
            return DataError(in, "Pdata::WeaponRead", "end of file before the $ that ends the weapon table");
        if (code == '$')
            break;
        int index = WeaponIndex(code);
        if (index < 0)
            return DataError(in, "Pdata::WeaponRead", "unknown weapon code");
        if (listed[index])
            return DataError(in, "Pdata::WeaponRead", "weapon listed twice");
        listed[index] = true;
        // Row of the code, one value per range 1..kWeaponRanges at index range - 1.
        double* ranges = &table[index * kWeaponRanges];
        int next = 1;
        double previous = 0.0;
        for (;;) {
            int range = 0;
            std::string word = ReadWord(in);
            if (word.empty())
                return DataError(in, "Pdata::WeaponRead", "end of file inside a weapon");
            if (!ParseInt(word, range))
                return DataError(in, "Pdata::WeaponRead", "weapon range not a whole number");
            if (range == -1)
                break;
            if (range < 1 || range > kWeaponRanges)
                return DataError(in, "Pdata::WeaponRead", "weapon range outside 1..100");
            double value = 0.0;
            word = ReadWord(in);
            if (!ParseReal(word, value) || value < 0.0 || value > 1000.0)
                return DataError(in, "Pdata::WeaponRead", "weapon value missing or outside 0..1000");
            // Each value holds from its range up to the next range listed.
            for (int r = next; r < range; ++r)
                ranges[r - 1] = previous;
            // For example "A 1 5 10 3 -1" sets ranges 1..9 to 5 and range 10 to 3, leaving ranges
            // 11 and beyond at 0; a first pair at range 4 leaves ranges 1..3 at 0.
            next = range;
            ranges[range - 1] = value;
            previous = value;
        }
    }
    std::memcpy(m_weapons, table.data(), sizeof m_weapons);
    return true;
}

// 0 for an unknown code or a range outside 1..kWeaponRanges.
double Pdata::WeaponValue(char code, int range) const
{
    int index = WeaponIndex(code);
    if (index < 0 || range < 1 || range > kWeaponRanges)
        return 0.0;
    return m_weapons[index][range - 1];
}

// A `maximum` passed as 0 becomes the farthest range with a nonzero value, and stays 0 when the
// weapon has none; any other value is kept. Medium is maximum / 2 + 1, so 10 gives 6 and 0 gives
// 1.
void Pdata::WeaponRanges(char code, int, int& medium, int& maximum) const
{
    if (maximum == 0) {
        for (int range = kWeaponRanges; range >= 1; --range) {
            if (WeaponValue(code, range) != 0.0) {
                maximum = range;
                break;
            }
        }
    }
    medium = maximum / 2 + 1;
}

// Each record is opened by a marker 1; the first other number ends the list and is handed back in
// `endMarker`, and a failed number read gives -1. Records are gathered locally and appended to
// m_weather only when all read, so a bad record adds none, while the list already held is kept.
bool Pdata::ReadWeatherList(std::istream& in, int& endMarker)
{
    List<WeatherData> records;
    for (;;) {
        int marker = 0;
        if (!(in >> marker)) {
            endMarker = -1;
            break;
        }
        if (marker != 1) {
            endMarker = marker;
            break;
        }
        WeatherData record;
        if (!record.Read(in)) {
            SetReadError();
            return false;
        }
        records.Add(record);
    }
    for (const WeatherData& record : records)
        m_weather.Add(record);
    return true;
}

// The end marker is dropped, so any end of the list is accepted here, unlike in Read.
bool Pdata::ReadWeather(std::istream& in)
{
    TraceScope trace(1, "Pdata::ReadWeather");
    int endMarker = 0;
    return ReadWeatherList(in, endMarker);
}

// Nothing moves without an item or while emplaced. Leaders and cavalry use the cavalry allowance
// only in column and the infantry allowance otherwise, horse guns always the cavalry one, and
// gunboats a fixed 6; other kinds get 0.
int Pdata::MovementAllowance(const Counter& counter, bool twoThirds) const
{
    TraceScope trace(4, "Pdata::MovementAllowance");
    const Item* item = counter.item;
    if (!item || counter.HasFlags(kEmplaced))
        return 0;
    bool mounted = counter.HasFlags(kColumn);
    int allowance = 0;
    switch (item->Type()) {
    case kLeaderItem:
        allowance = mounted ? CavalryAllowance() : InfantryAllowance();
        break;
    case kUnitItem:
        switch (item->Kind()) {
        case kInfantry:
            allowance = InfantryAllowance();
            break;
        case kGuns:
            allowance = GunAllowance();
            break;
        case kCavalry:
            allowance = mounted ? CavalryAllowance() : InfantryAllowance();
            break;
        case kHorseGuns:
            allowance = CavalryAllowance();
            break;
        default:
            break;
        }
        break;
    case kSupplyItem:
        allowance = SupplyAllowance();
        break;
    case kGunboatItem:
        allowance = 6;
        break;
    default:
        break;
    }
    // Only units are slowed by disruption, and integer division rounds down: an allowance of 8
    // becomes 5 with `twoThirds` and 4 without.
    if (item->Type() == kUnitItem && counter.HasFlags(kDisrupted))
        allowance = twoThirds ? 2 * allowance / 3 : allowance / 2;
    return allowance;
}

// Truncates toward zero like the integer conversion, but keeps the result inside
// the int range: the loss of a huge fire value must not overflow the conversion.
static int TruncateLoss(double value)
{
    // NaN would make the conversion undefined, so it yields no loss.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// The low and high rates are per thousand of strength, and the loss is lo + f * (hi - lo + 1),
// truncated. For example strength 500 with rates 5 and 25 gives lo 2.5 and hi 12.5.
int Pdata::RandomLoss(int strength, double low, double high)
{
    double lo = strength * low / 1000.0;
    double hi = strength * high / 1000.0;
    double f = RandomFraction(false);
    return TruncateLoss(f * (hi - lo + 1.0) + lo);
}

int Pdata::AverageLoss(int strength, double low, double high)
{
    double lo = strength * low / 1000.0;
    double hi = strength * high / 1000.0;
    return TruncateLoss((hi - lo + 1.0) * 0.5 + lo);
}

// `average` gives the fixed middle loss instead of a random draw; the attack and defense losses
// below work the same way with their own rate pairs.
int Pdata::FireLoss(int strength, bool average) const
{
    return average ? AverageLoss(strength, FireLow(), FireHigh())
                   : RandomLoss(strength, FireLow(), FireHigh());
}

int Pdata::AttackLoss(int strength, bool average) const
{
    return average ? AverageLoss(strength, AttackLow(), AttackHigh())
                   : RandomLoss(strength, AttackLow(), AttackHigh());
}

int Pdata::DefenseLoss(int strength, bool average) const
{
    return average ? AverageLoss(strength, DefenseLow(), DefenseHigh())
                   : RandomLoss(strength, DefenseLow(), DefenseHigh());
}

// Records count from 1; null for n below 1 or when GetAt finds no node.
const WeatherData* Pdata::WeatherRecord(int n) const
{
    if (n < 1)
        return nullptr;
    auto* node = m_weather.GetAt(n);
    return node ? &node->data : nullptr;
}

int Pdata::WeatherChance(int n) const
{
    // n 0 answers 100; a missing record answers 0.
    if (n == 0)
        return 100;
    const WeatherData* record = WeatherRecord(n);
    return record ? record->Chance() : 0;
}

// Without a record the visibility, attack modifier and flags answer 0 or false, while the move
// cost and gun modifier answer 100.
int Pdata::WeatherVisibility(int n) const
{
    const WeatherData* record = WeatherRecord(n);
    return record ? record->Visibility() : 0;
}

int Pdata::WeatherMoveCost(int n) const
{
    const WeatherData* record = WeatherRecord(n);
    return record ? record->MoveCost() : 100;
}

int Pdata::WeatherGunMod(int n) const
{
    const WeatherData* record = WeatherRecord(n);
    return record ? record->GunMod() : 100;
}

int Pdata::WeatherAttackMod(int n) const
{
    const WeatherData* record = WeatherRecord(n);
    return record ? record->AttackMod() : 0;
}

bool Pdata::WeatherFlag(int mask, int n) const
{
    const WeatherData* record = WeatherRecord(n);
    return record && (record->Flags() & mask) != 0;
}

const TextString& Pdata::WeatherName(int n) const
{
    // A static empty name lets the method return a reference even when no record exists.
    static const TextString empty;
    const WeatherData* record = WeatherRecord(n);
    return record ? record->Name() : empty;
}

const Date& Pdata::WeatherDate(int n) const
{
    // As for the name, a static default date stands in when there is no record.
    static const Date none;
    const WeatherData* record = WeatherRecord(n);
    return record ? record->When() : none;
}

static bool IsSide(int side)
{
    return side == 0 || side == 1;
}

int Pdata::CommandDistance(int level, int side) const
{
    // The file lists brigade first; organisation levels count from the army.
    if (level < kArmy || level > kBrigade || !IsSide(side))
        return 0;
    // Two entries per level, side 0 first; the brigade takes indexes 0 and 1, and the level above
    // it, side 0, takes index 2.
    return m_command_distance[2 * (kBrigade - level) + side];
}

int Pdata::FacingCost(int arm) const
{
    // Arms 0..2 only; the about-face and formation costs below use the same bounds.
    return arm >= 0 && arm < 3 ? m_facing_cost[arm] : 0;
}

int Pdata::AboutFaceCost(int arm) const
{
    return arm >= 0 && arm < 3 ? m_about_face_cost[arm] : 0;
}

int Pdata::FormationCost(int arm) const
{
    return arm >= 0 && arm < 3 ? m_formation_cost[arm] : 0;
}

int Pdata::InfantryAmmoLoss(int side) const
{
    // The four thresholds hold infantry for sides 0 and 1, then guns for sides 0 and 1.
    return IsSide(side) ? m_ammo_loss[side] : 0;
}

int Pdata::GunAmmoLoss(int side) const
{
    return IsSide(side) ? m_ammo_loss[2 + side] : 0;
}

int Pdata::TerrainCombatModifier(int terrain) const
{
    // Any terrain or hexside index outside its table answers 0, here and in the lookups below.
    return terrain >= 0 && terrain < kTerrainCodes ? m_terrain_modifier[terrain] : 0;
}

int Pdata::HexsideCombatModifier(int feature) const
{
    return feature >= 0 && feature < kHexsideKinds ? m_hexside_modifier[feature] : 0;
}

int Pdata::LeaderThreshold(int kind, int side) const
{
    // Same [2 * kind + side] layout the reader's threshold check uses.
    return IsSide(side) ? m_leader_loss[2 * kind + side] : 0;
}

int Pdata::Height(int terrain) const
{
    return terrain >= 0 && terrain < kTerrainCodes ? m_height[terrain] : 0;
}

int Pdata::GunResupply(int side) const
{
    // Index by side, 0 for anything that is not side 0 or 1.
    return IsSide(side) ? m_gun_resupply[side] : 0;
}

int Pdata::TerrainFlags(int terrain) const
{
    return terrain >= 0 && terrain < kTerrainCodes ? m_terrain_flags[terrain] : 0;
}
