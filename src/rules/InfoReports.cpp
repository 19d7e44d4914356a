/*
 * Builds the text of the information reports: objective values masked under extreme fog, the
 * weather forecast, strength lines, loss-point totals and the victory level they reach.
 * MaskFogValues splits a line into words and hands each one to Masker. Masker parses the word with
 * Cursor and PatternIntegers and rewrites the values the fog hides. The other functions stand
 * alone and read only their arguments.
 */
#include "rules/InfoReports.h"

#include "model/Pdata.h"
#include "model/Phase.h"

#include <cctype>
#include <climits>
#include <initializer_list>
#include <cstdio>
#include <vector>

namespace
{
// One integer read from a word as the objective values are read: white space, an
// optional sign, one or more digits.
enum class Read { kNone, kNumber, kTooLong };

struct Cursor {
    std::string_view word;
    size_t at = 0;

    Read Integer(int32_t& value)
    {
        size_t i = at;
        while (i < word.size() && std::isspace(static_cast<unsigned char>(word[i])))
            ++i;
        bool negative = false;
        if (i < word.size() && (word[i] == '-' || word[i] == '+'))
            negative = word[i++] == '-';
        const size_t digits = i;
        int64_t number = 0;
        bool too_long = false;
        for (; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i) {
            number = number * 10 + (word[i] - '0');
            // Capping at INT_MAX + 1 keeps the sum from overflowing and still accepts
            // "-2147483648", while the same digits without a minus are too long.
            if (number > int64_t(INT_MAX) + 1)
                too_long = true, number = int64_t(INT_MAX) + 1;
        }
        // A sign without digits reads nothing. Since `at` moves only on success, a failed read
        // leaves the cursor where it was.
        if (i == digits)
            return Read::kNone;
        if (too_long || (!negative && number > INT_MAX))
            return Read::kTooLong;
        value = static_cast<int32_t>(negative ? -number : number);
        at = i;
        return Read::kNumber;
    }
    bool Literal(std::string_view choices)
    {
        if (at < word.size() && choices.find(word[at]) != std::string_view::npos) {
            ++at;
            return true;
        }
        return false;
    }
};

// How many integers of a pattern a word yields from its start, in `values`: the
// first at once, each further one after one of the characters its separator names;
// -1 when one of them does not fit an int.
int PatternIntegers(std::string_view word, std::initializer_list<std::string_view> separators, int32_t* values)
{
    Cursor cursor{word};
    int n = 0;
    // `values` needs room for one more integer than there are separators. Example: "3-5[2/4]" with
    // {"-", "[(", "/"} reads 3, 5, 2 and 4 and returns 4, leaving the "]" unread; "3-5" returns 2,
    // because no "[" or "(" follows.
    for (auto separator = separators.begin();; ++separator) {
        const Read read = cursor.Integer(values[n]);
        if (read == Read::kTooLong)
            return -1;
        if (read == Read::kNone)
            return n;
        ++n;
        if (separator == separators.end() || !cursor.Literal(*separator))
            return n;
    }
}

// Blanks or tabs, at most one "-", one run of digits, nothing else.
bool IsWholeInteger(std::string_view word)
{
    size_t i = 0;
    while (i < word.size() && (word[i] == ' ' || word[i] == '\t'))
        ++i;
    if (i < word.size() && word[i] == '-')
        ++i;
    const size_t digits = i;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])))
        ++i;
    // Unlike Cursor, this accepts no "+" and no other white space, and it rejects anything after
    // the digits.
    return i > digits && i == word.size();
}

bool Flag(const bool (&flags)[2], int side)
{
    return (side == 0 || side == 1) && flags[side];
}

class Masker
{
  public:
    explicit Masker(const FogMaskInput& input) : m(input) {}

    // The side whose value of a pair is hidden, -1 for none.
    int HiddenSide() const
    {
        // Only under extreme fog. A side to move that the computer plays and that is under fog
        // hides its own value; otherwise the other side's value is hidden when that side is under
        // fog.
        if (!m.extreme_fog)
            return -1;
        if (Flag(m.computer, m.side_to_move) && Flag(m.fog, m.side_to_move))
            return m.side_to_move;
        if (Flag(m.fog, m.other_side))
            return m.other_side;
        return -1;
    }
    std::string Pair(int32_t c, int32_t d) const
    {
        const int hidden = HiddenSide();
        // Side 0's value comes first in the pair. Example: with side 1 hidden, 3 and 5 show as
        // "3/?".
        return (hidden == 0 ? std::string("?") : std::to_string(c)) + "/" +
               (hidden == 1 ? std::string("?") : std::to_string(d));
    }
    std::string Single(int32_t c) const
    {
        // A hidden single value shows as "0", not "?". The other side's fog hides it only when the
        // side to move is not the point side.
        const bool hidden = m.extreme_fog && ((Flag(m.fog, m.other_side) && m.side_to_move != m.point_side) ||
                                              (Flag(m.computer, m.side_to_move) && Flag(m.fog, m.side_to_move)));
        return hidden ? std::string("0") : std::to_string(c);
    }

    std::string Word(std::string_view word) const
    {
        // back() needs a non-empty word, and MaskFogValues never passes an empty one.
        const char last = word.back();
        const bool closed = last == ']' || last == ')';
        int32_t range[4] = {0, 0, 0, 0};
        // a-b[c/d or a-b(c/d
        const int ranged = PatternIntegers(word, {"-", "[(", "/"}, range);
        if (ranged < 0)
            return std::string(word);
        // The turn range is always rebuilt with "[", so "1-5(3)" comes out as "1-5[3]".
        const std::string turns = std::to_string(range[0]) + "-" + std::to_string(range[1]) + "[";
        if (ranged == 4 && closed)
            return turns + Pair(range[2], range[3]) + "]";
        if (ranged >= 3 && closed)
            return turns + Single(range[2]) + "]";
        int32_t pair[2] = {0, 0};
        const int paired = PatternIntegers(word, {"/"}, pair);
        if (paired < 0)
            return std::string(word);
        // Example: "7/2" becomes a pair; "4" reads one integer and, being whole, goes through
        // Single; "1-5" matches neither and is kept as written.
        if (paired == 2 && std::isdigit(static_cast<unsigned char>(last)))
            return Pair(pair[0], pair[1]);
        if (IsWholeInteger(word))
            return Single(pair[0]);
        return std::string(word);
    }

  private:
    const FogMaskInput& m;
};
} // namespace

std::string MaskFogValues(const FogMaskInput& input)
{
    const Masker masker(input);
    std::string shown;
    const std::string_view line = input.line;
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ') {
            ++at;
            continue;
        }
        // Words are split at spaces. Runs of spaces collapse, leading spaces vanish, and every
        // word, the last included, is followed by one space.
        const size_t end = std::min(line.find(' ', at), line.size());
        shown += masker.Word(line.substr(at, end - at));
        shown += ' ';
        at = end;
    }
    return shown;
}

const char* ChanceWord(int chance)
{
    // Example: 33 is Low, 34 is Medium and 67 is High.
    if (chance <= 33)
        return "Low";
    if (chance <= 66)
        return "Medium";
    return "High";
}

std::string WeatherForecastText(const List<WeatherData>& records, int index, const Date& now, bool fog)
{
    // Pointers into the records give indexed access. `index` counts from 1, and 0 means clear
    // weather.
    std::vector<const WeatherData*> list;
    for (const WeatherData& record : records)
        list.push_back(&record);
    const int count = static_cast<int>(list.size());
    std::string text = "Current Weather: ";
    if (index == 0)
        text += "Clear";
    else if (index < 0 || index > count)
        text += "Unknown";
    else
        text += list[static_cast<size_t>(index - 1)]->Name().Text();
    text += "\r\n\r\nForecast: ";
    // This also covers an index beyond the records.
    if (index >= count)
        return text + "Unchanged";
    // Example: with three records and index 1, the first record is current and records 2 and 3 are
    // searched. Only the first one later than now is reported. If none is later, the text ends
    // after "Forecast: ".
    for (int n = std::max(index + 1, 1); n <= count; ++n) {
        const WeatherData& record = *list[static_cast<size_t>(n - 1)];
        if (!(record.When() > now))
            continue;
        if (fog)
            text += std::string(ChanceWord(record.Chance())) + " probability";
        else
            text += std::to_string(record.Chance()) + "%";
        text += " chance of ";
        text += record.Name().Text();
        text += " by ";
        text += record.When().NumericText().Text();
        break;
    }
    return text;
}

std::string StrengthLine(int ancestors, int32_t strength, int32_t disrupted, std::string_view name)
{
    std::string line(static_cast<size_t>(std::max(ancestors, 0)), '\t');
    char men[16];
    std::snprintf(men, sizeof men, "%6d", strength);
    line += men;
    line += '\t';
    line += name;
    // The share is only defined for an organisation with men.
    if (disrupted != 0 && strength > 0) {
        // Example: 800 men with 200 disrupted give 75%, truncated toward zero.
        const double share = (static_cast<double>(strength) - disrupted) * 100.0 / strength;
        line += " [" + std::to_string(static_cast<int>(share)) + "%]";
    }
    return line;
}

int64_t SidePointLoss(const LossPointsReport& report, int side)
{
    if (side != 0 && side != 1)
        return 0;
    // Casting the first term makes the whole sum 64-bit, so the six 32-bit totals cannot overflow.
    return int64_t(report.infantry_points[side]) + report.cavalry_points[side] + report.gun_points[side] +
           report.gunboat_points[side] + report.supply_points[side] + report.leader_points[side];
}

int64_t VictoryTotal(const LossPointsReport& report, int32_t objective_points, int point_side)
{
    // The opponent's losses count for the point side, and its own losses count against it.
    return objective_points + SidePointLoss(report, OtherSide(point_side)) - SidePointLoss(report, point_side);
}

std::string LevelOutcome(int level, std::string_view side_name)
{
    static const char* const kLevels[] = {" Major Defeat", " Minor Defeat", "", " Minor Victory",
                                          " Major Victory"};
    // Level 2 and any level outside 0..4 are a draw, which names no side.
    if (level == 2 || level < 0 || level > 4)
        return "Draw";
    return std::string(side_name) + kLevels[level];
}

std::string VictoryOutcome(int64_t total, const int32_t levels[4], std::string_view side_name)
{
    int level = 3;
    // The checks run in this order: at or below levels[0] is a major defeat, at or below levels[1]
    // a minor defeat, at or above levels[3] a major victory, below levels[2] a draw, and anything
    // else a minor victory. Example: with {-100, -50, 50, 100}, 60 gives a minor victory, 0 a draw
    // and -50 a minor defeat.
    if (total <= levels[0])
        level = 0;
    else if (total <= levels[1])
        level = 1;
    else if (total >= levels[3])
        level = 4;
    else if (total < levels[2])
        level = 2;
    return LevelOutcome(level, side_name);
}

std::string ObjectiveRawLine(int column, int row, const Objective& objective, bool holder_fog)
{
    char hex[64];
    std::snprintf(hex, sizeof hex, "\t(%3d, %3d)   \tvalue = ", column, row);
    std::string line = SideName(objective.holder);
    line += hex;
    if (objective.fixed[0] < 0)
        line += holder_fog ? "?? X" : std::to_string(-int64_t(objective.fixed[0]) - 1) + " X";
    else
        line += objective.text.Text();
    return line;
}
