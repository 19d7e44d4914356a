/*
 * Parses, stores and writes an objective's point values, its holder and its per-turn holders, and
 * works out the points of losses. Each values word is classified by ClassifyWord.
 * ParseObjectiveValues then requires all words to share one form and turn ranges to cover turns 1
 * to the last turn with no gap. Read gathers the words and the holder into a separate Objective
 * and copies it over only when every step succeeds. BookLoss fills the loss and point tables,
 * ExitPoints, AbandonedGunPoints and LeaderPoints price single counters, and CountLossPoints turns
 * the tables into a report. Products are formed in 64 bits and saturated to 32.
 */
#include "model/Objective.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "model/Counter.h"
#include "model/Fallen.h"
#include "model/Item.h"
#include "model/RecordText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <strings.h>

namespace
{
constexpr const char* kInvalidValues = "Invalid objective value(s)";
constexpr const char* kInvalidTurns = "Invalid turn value(s)";
constexpr const char* kInvalidInput = "Invalid input";
constexpr int kObjectiveLogId = 1030;

bool IsSide(int32_t side)
{
    return side == 0 || side == 1;
}

bool IsHolder(int32_t holder)
{
    return holder >= kHeldByNeither && holder <= 1;
}

// Products of point values and strengths are formed in 64 bits and brought
// back into range, so that a damaged value cannot overflow.
int32_t Saturate(int64_t value)
{
    // For example, a product of 3000000000 comes back as INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The word forms of a values text, in the order they are tried.
enum WordForm { kNoForm = 0, kRangePair, kRangeSingle, kPair, kSingle };

struct ParsedWord {
    WordForm form = kNoForm;
    int32_t first = 0;
    int32_t last = 0;
    int32_t x = 0;
    int32_t y = 0;
    // Numbers that the single-value range form read before it stopped.
    int fields = 0;
};

// A strict reader of the numbers and marks inside one word.
class WordScanner
{
  public:
    explicit WordScanner(const char* text) : m_p(text) {}

    // An optionally signed decimal number within 32 bits.
    bool Number(int32_t& value)
    {
        const char* start = m_p;
        const char* p = m_p;
        // A digit must follow the optional sign, so strtoll can neither skip leading blanks nor
        // accept a bare sign. " 7" and "-" fail, "+7" passes. The position advances only on
        // success.
        if (*p == '+' || *p == '-')
            ++p;
        if (*p < '0' || *p > '9')
            return false;
        errno = 0;
        char* end = nullptr;
        long long read = std::strtoll(start, &end, 10);
        if (errno == ERANGE || read < INT32_MIN || read > INT32_MAX)
            return false;
        value = static_cast<int32_t>(read);
        m_p = end;
        return true;
    }
    bool Mark(char c)
    {
        if (*m_p != c)
            return false;
        ++m_p;
        return true;
    }
    bool MarkOf(const char* marks)
    {
        for (const char* c = marks; *c; ++c)
            if (Mark(*c))
                return true;
        return false;
    }
    bool AtEnd() const { return *m_p == '\0'; }

  private:
    const char* m_p;
};

// "a-b[x/y]" or "a-b(x/y)" when `pair`, else "a-b[v]" or "a-b(v)"; either
// bracket closes. Counts the numbers read in `fields`.
bool ScanRange(const char* word, bool pair, ParsedWord& parsed, int& fields)
{
    // For example, "3-5[10/20]" gives first 3, last 5, x 10 and y 20 with fields 4; without pair,
    // "3-5[10]" gives fields 3. Opening and closing brackets need not match, so "3-5[10)" is
    // accepted.
    WordScanner scan(word);
    fields = 0;
    if (!scan.Number(parsed.first))
        return false;
    ++fields;
    if (!scan.Mark('-') || !scan.Number(parsed.last))
        return false;
    ++fields;
    if (!scan.MarkOf("[(") || !scan.Number(parsed.x))
        return false;
    ++fields;
    if (pair) {
        if (!scan.Mark('/') || !scan.Number(parsed.y))
            return false;
        ++fields;
    }
    return scan.MarkOf("])") && scan.AtEnd();
}

bool ScanPair(const char* word, ParsedWord& parsed)
{
    WordScanner scan(word);
    return scan.Number(parsed.x) && scan.Mark('/') && scan.Number(parsed.y) && scan.AtEnd();
}

bool ScanSingle(const char* word, ParsedWord& parsed)
{
    WordScanner scan(word);
    return IsInteger(word) && scan.Number(parsed.x) && scan.AtEnd();
}

ParsedWord ClassifyWord(const char* word)
{
    ParsedWord parsed;
    int fields = 0;
    // The pair range is tried first, and its field count is thrown away. Only the single-value
    // range scan writes parsed.fields, which is the count a refused word reports.
    if (ScanRange(word, true, parsed, fields)) {
        parsed.form = kRangePair;
        return parsed;
    }
    if (ScanRange(word, false, parsed, parsed.fields)) {
        parsed.form = kRangeSingle;
        return parsed;
    }
    if (ScanPair(word, parsed))
        parsed.form = kPair;
    else if (ScanSingle(word, parsed))
        parsed.form = kSingle;
    return parsed;
}

std::vector<std::string> SplitWords(const char* text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool RefuseValues(const char* word)
{
    logit(LOG_ERRORS, false, LOG_ERROR, kObjectiveLogId, __FILE__, __LINE__,
          "Objective::ParseObjectiveValues", "%s: %s", kInvalidValues, word);
    MessageBoxX(kInvalidValues, kInvalidInput, MB_OK | MB_ICONERROR);
    return false;
}

bool RefuseUnknownForm(const char* word, int fields)
{
    // The message reports how many numbers the single-value range form read before it stopped,
    // against the three that form needs.
    logit(LOG_ERRORS, false, LOG_ERROR, kObjectiveLogId, __FILE__, __LINE__,
          "Objective::ParseObjectiveValues", "expected %d assignments, but %d fields were assigned: %s", 3,
          fields, word);
    MessageBoxX(kInvalidValues, kInvalidInput, MB_OK | MB_ICONERROR);
    return false;
}

bool RefuseTurns()
{
    MessageBoxX(kInvalidTurns, kInvalidInput, MB_OK | MB_ICONERROR);
    return false;
}

bool IsWhole(const TextString& word)
{
    return IsInteger(word);
}

bool HasBracket(const char* word)
{
    for (const char* p = word; *p; ++p)
        if (*p == '[' || *p == '(')
            return true;
    return false;
}

bool HasSlash(const char* word)
{
    for (const char* p = word; *p; ++p)
        if (*p == '/')
            return true;
    return false;
}

// A first word that is the whole values text by itself: a single value or a
// pair without a turn range.
bool IsWholeValuesText(const TextString& word)
{
    // "5" and "5/7" are whole values texts; "1-3[5]" is a range word, which Read gathers with any
    // others.
    return IsWhole(word) || (HasSlash(word) && !HasBracket(word));
}

bool ParseHolder(const TextString& word, int32_t& holder)
{
    WordScanner scan(word);
    int32_t value = 0;
    if (!scan.Number(value) || !scan.AtEnd() || !IsHolder(value))
        return false;
    holder = value;
    return true;
}

// Whether the holder ends its line: blanks, tabs and a carriage return before
// the line feed or the end of the text are not the start of per-turn holders.
bool TurnHoldersFollow(std::istream& in)
{
    // The blanks it skips are consumed. A line feed is left in the stream, and any other character
    // is left as the first thing to read.
    for (;;) {
        int c = in.peek();
        if (c == std::char_traits<char>::eof() || c == '\n')
            return false;
        if (c != ' ' && c != '\t' && c != '\r')
            return true;
        in.get();
    }
}
} // namespace

void Objective::Allocate(int32_t count)
{
    // The count is clamped to 0 through kMaxTurns, and both per-turn tables are emptied. The fixed
    // values and the text are left as they are.
    turns = std::clamp(count, 0, kMaxTurns);
    turn_holders.clear();
    turn_values.clear();
}

void Objective::DeAllocate()
{
    turns = 0;
    turn_holders.clear();
    turn_values.clear();
}

void Objective::EndWithTurn(int32_t last_turn)
{
    // The objective can only be shortened, to a turn from 1 up to one before its current last
    // turn.
    if (last_turn < 1 || last_turn >= turns)
        return;
    turns = last_turn;
    if (turn_holders.size() > static_cast<size_t>(turns))
        turn_holders.resize(static_cast<size_t>(turns));
    // With no per-turn runs, the fixed values stand for every turn and the text is kept as it is.
    if (turn_values.empty())
        return;
    // Runs that begin after the new last turn are dropped, and the last remaining run is clipped.
    // For example, "1-3[5] 4-6[7]" ended with turn 4 becomes "1-3[5] 4-4[7]". Parsed runs begin at
    // turn 1, so at least one remains for back().
    std::erase_if(turn_values, [&](const TurnValues& run) { return run.first > turns; });
    turn_values.back().last = std::min(turn_values.back().last, turns);
    std::ostringstream words;
    for (const TurnValues& run : turn_values) {
        if (&run != &turn_values.front())
            words << ' ';
        words << run.first << '-' << run.last << '[' << run.value[0];
        if (form == kTwoValues)
            words << '/' << run.value[1];
        words << ']';
    }
    text = TextString(words);
}

bool Objective::CheckTurnRange(int32_t first, int32_t last, int32_t covered, int32_t last_turn)
{
    // Each run must begin right after the turns covered so far and end no later than the last
    // turn. The 64-bit sum keeps a covered count of INT32_MAX from overflowing. With 3 turns
    // covered, only a first of 4 passes.
    return static_cast<int64_t>(first) == static_cast<int64_t>(covered) + 1 && first <= last &&
           last <= last_turn;
}

bool Objective::ParseObjectiveValues(const char* text, int32_t last_turn)
{
    return ParseObjectiveValues(text, last_turn, RunsAsEditor());
}

bool Objective::ParseObjectiveValues(const char* text, int32_t last_turn, bool editor)
{
    TraceScope trace(3, "Objective::ParseObjectiveValues");
    if (!text)
        text = "";
    // The length is checked before the text is split, so an oversized text is never copied word by
    // word.
    if (std::char_traits<char>::length(text) > static_cast<size_t>(kMaxValuesText))
        return RefuseValues("(values text too long)");
    if (last_turn < 1 || last_turn > kMaxTurns)
        return RefuseTurns();
    std::vector<std::string> words = SplitWords(text);
    if (words.empty())
        return RefuseValues(text);

    int32_t values[2] = {0, 0};
    std::vector<TurnValues> per_turn;
    int32_t value_form = kUnparsed;
    int32_t covered = 0;
    WordForm first_form = kNoForm;
    for (const std::string& word : words) {
        ParsedWord parsed = ClassifyWord(word.c_str());
        if (parsed.form == kNoForm)
            return RefuseUnknownForm(word.c_str(), parsed.fields);
        // Every word must have the first word's form. "1-3[5] 4-6[7/8]" is refused because a
        // single-value range and a pair range differ.
        if (first_form == kNoForm)
            first_form = parsed.form;
        else if (parsed.form != first_form)
            return RefuseValues(word.c_str());
        switch (parsed.form) {
        case kRangePair:
        case kRangeSingle: {
            bool pair = parsed.form == kRangePair;
            // A single value in a range applies to both sides.
            if (!pair)
                parsed.y = parsed.x;
            if (parsed.x < 0 || parsed.y < 0)
                return RefuseValues(word.c_str());
            if (!CheckTurnRange(parsed.first, parsed.last, covered, last_turn))
                return RefuseTurns();
            per_turn.push_back(TurnValues{parsed.first, parsed.last, {parsed.x, parsed.y}});
            // The fixed values are zeroed because Value consults the per-turn runs only when the
            // fixed value is 0.
            values[0] = values[1] = 0;
            covered = parsed.last;
            value_form = pair ? kTwoValues : kOneValue;
            break;
        }
        case kPair:
            // A pair may have one zero, but not both and no negative.
            if (parsed.x < 0 || parsed.y < 0 || (parsed.x == 0 && parsed.y == 0))
                return RefuseValues(word.c_str());
            values[0] = parsed.x;
            values[1] = parsed.y;
            covered = last_turn;
            value_form = kTwoValues;
            break;
        case kSingle:
            // In the editor a single value must be at least 1 or exactly -1; outside it any value
            // is taken.
            if (editor && parsed.x < 1 && parsed.x != -1)
                return RefuseValues(word.c_str());
            values[0] = values[1] = parsed.x;
            covered = last_turn;
            value_form = kOneValue;
            break;
        case kNoForm:
            break;
        }
    }
    // The runs must reach the last turn. With a last turn of 6, "1-3[5] 4-6[7]" passes and
    // "1-3[5]" is refused.
    if (covered != last_turn)
        return RefuseValues(text);

    // Nothing is stored until every word has passed, so a refused text leaves the objective as it
    // was.
    fixed[0] = values[0];
    fixed[1] = values[1];
    turns = last_turn;
    turn_values = std::move(per_turn);
    form = value_form;
    this->text = text;
    return true;
}

int32_t Objective::Value(int32_t turn, int32_t side) const
{
    if (holder == kNoObjective || holder == kHeldByNeither || !IsSide(side))
        return 0;
    if (fixed[side] != 0)
        return fixed[side];
    // lower_bound finds the first run ending at or after the turn; the checks after it catch a
    // turn before that run or outside 1 through turns. With runs 1-3 and 4-6, turn 5 lands in 4-6.
    auto run = std::lower_bound(turn_values.begin(), turn_values.end(), turn,
                                [](const TurnValues& values, int32_t t) { return values.last < t; });
    if (run == turn_values.end() || turn < run->first || turn < 1 || turn > turns)
        return 0;
    return run->value[side];
}

bool Objective::CaptureBy(int32_t side)
{
    // An exit cannot be captured, and a capture by the present holder changes nothing and returns
    // false.
    if (holder == kNoObjective || IsExit() || !IsSide(side) || holder == side)
        return false;
    holder = side;
    return true;
}

void Objective::ApplyExit(int32_t points, int32_t hex_holder)
{
    if (!IsExit() || holder != hex_holder)
        return;
    // Both sides' values are set from fixed[0] minus the points, saturated. They can fall below
    // zero, which WrittenValues then writes as a number.
    fixed[0] = fixed[1] = Saturate(static_cast<int64_t>(fixed[0]) - points);
}

int32_t Objective::TurnHolder(int32_t turn) const
{
    // Turns count from 1. A turn past the table, or any turn while the table is still empty, gives
    // kNoObjective.
    if (turn < 1 || static_cast<size_t>(turn) > turn_holders.size())
        return kNoObjective;
    return turn_holders[turn - 1];
}

// The table of holders is built on the first holder recorded.
void Objective::SetTurnHolder(int32_t turn, int32_t side)
{
    if (turn < 1 || turn > turns)
        return;
    if (turn_holders.empty()) {
        // Recording kNoObjective in a table not yet built changes nothing, since a new table is
        // filled with it.
        if (side == kNoObjective)
            return;
        turn_holders.assign(static_cast<size_t>(turns), kNoObjective);
    }
    turn_holders[turn - 1] = side;
}

bool Objective::Read(std::istream& in, int32_t last_turn)
{
    TraceScope trace(3, "Objective::Read");
    if (last_turn < 1 || last_turn > kMaxTurns)
        return RefuseRecord("Objective::Read", "last turn outside the per-turn tables' range");
    TextString word;
    if (!word.Read(in))
        return RefuseRecord("Objective::Read", "values unreadable");
    std::string values;
    // A first word that is not whole and has no bracket skips the loop and is taken as the holder.
    // The values then stay empty, and ParseObjectiveValues refuses them.
    if (IsWholeValuesText(word)) {
        values = word.Text();
        if (!word.Read(in))
            return RefuseRecord("Objective::Read", "holder missing");
    } else {
        // Range words are gathered for as long as they carry a bracket; the
        // first word without one is the holder.
        while (HasBracket(word)) {
            if (!values.empty())
                values += ' ';
            values += word.Text();
            if (values.size() > static_cast<size_t>(kMaxValuesText))
                return RefuseRecord("Objective::Read", "values text too long");
            if (!word.Read(in))
                return RefuseRecord("Objective::Read", "holder missing");
        }
    }
    // Allocate sets the turn count and empties the tables before parsing, and *this is replaced
    // only at the end.
    Objective read;
    if (!ParseHolder(word, read.holder))
        return RefuseRecord("Objective::Read", "holder unreadable or outside -2..1");
    read.Allocate(last_turn);
    if (!read.ParseObjectiveValues(values.c_str(), last_turn))
        return RefuseRecord("Objective::Read", "values text does not parse");
    // Grown as the holders are read, so a file that breaks off takes no more
    // memory than it holds.
    if (TurnHoldersFollow(in)) {
        for (int32_t turn = 1; turn <= last_turn; ++turn) {
            int32_t turn_holder = kNoObjective;
            if (!(in >> turn_holder) || !IsHolder(turn_holder))
                return RefuseRecord("Objective::Read", "per-turn holder unreadable or outside -2..1");
            read.turn_holders.push_back(turn_holder);
        }
    }
    *this = read;
    return true;
}

TextString Objective::WrittenValues() const
{
    // The saved text is written back while the value is not negative. Once ApplyExit has driven it
    // below zero, the number is written instead: fixed 5 minus 8 points gives "-3".
    int32_t current = fixed[0] != 0 ? fixed[0] : fixed[1];
    if (current >= 0 && !text.IsBlank())
        return text;
    std::ostringstream number;
    number << current;
    return TextString(number);
}

bool Objective::Write(std::ostream& out) const
{
    out << WrittenValues().Text() << ' ' << holder;
    // Per-turn holders are written only for the two-value form; turns not in the table are written
    // as kNoObjective.
    if (form == kTwoValues)
        for (int32_t turn = 1; turn <= turns; ++turn)
            out << ' ' << TurnHolder(turn);
    return out.good();
}

bool BookLoss(LossTable& losses, PointValueTable& values, const Item* item, int32_t amount, bool spiked,
              bool sunk, int32_t hex_holder)
{
    // Returns true only for a unit of side 0 or 1. Supply and gunboat losses are booked but return
    // false, and a missing item or another side books nothing.
    if (!item || !IsSide(item->Side()))
        return false;
    int32_t side = item->Side();
    // The sum is formed in 64 bits, so a damaged total saturates instead of wrapping.
    auto add = [&](int kind, int64_t amount_added) {
        losses[kind][side] = Saturate(losses[kind][side] + amount_added);
    };
    if (item->Type() == kSupplyItem) {
        add(kLossSupply, amount);
        return false;
    }
    if (item->Type() == kGunboatItem) {
        add(kLossGuns, amount);
        // A sunk gunboat counts one loss and adds 10 points per item count to its own side's
        // gunboat points.
        if (sunk) {
            add(kLossGunboats, 1);
            values[kPointsGunboats][side] =
                Saturate(values[kPointsGunboats][side] + 10 * static_cast<int64_t>(item->Count()));
        }
        return false;
    }
    switch (item->Kind()) {
    case kInfantry:
        add(kLossInfantry, amount);
        break;
    case kCavalry:
        add(kLossCavalry, amount);
        break;
    case kGuns:
    case kHorseGuns:
        // Guns left in a hex the enemy holds are taken, not lost.
        if (hex_holder != 1 - side)
            add(spiked ? kLossGunsSpiked : kLossGuns, amount);
        break;
    default:
        break;
    }
    return true;
}

int32_t ExitPoints(const Counter& counter, const PointValueTable& values)
{
    const Item* item = counter.item;
    if (!item || !IsSide(item->Side()))
        return 0;
    int32_t side = item->Side();
    // Supply is priced per 10 strength, infantry and cavalry per 25, and guns and gunboats per
    // point of strength. For example, an infantry value of 2 and a strength of 500 give 2 * 500 /
    // 25 = 40.
    int64_t strength = counter.strength;
    if (item->Type() == kSupplyItem)
        return Saturate(values[kPointsSupply][side] * strength / 10);
    if (item->Type() == kGunboatItem)
        return Saturate(values[kPointsGuns][side] * strength);
    switch (item->Kind()) {
    case kInfantry:
        return Saturate(values[kPointsInfantry][side] * strength / 25);
    case kCavalry:
        return Saturate(values[kPointsCavalry][side] * strength / 25);
    case kGuns:
    case kHorseGuns: {
        int64_t points = values[kPointsGuns][side] * strength;
        // Spiked guns are worth half.
        return Saturate(counter.HasFlags(kSpiked) ? points / 2 : points);
    }
    default:
        return 0;
    }
}

int32_t AbandonedGunPoints(const List<Counter>& stack, int32_t side, const PointValueTable& values)
{
    if (!IsSide(side))
        return 0;
    int64_t worth = 0;
    bool abandoned = false;
    for (const Counter& counter : stack) {
        const Item* item = counter.item;
        // Only unit items of the side are looked at. Non-gun units that carry the flags are passed
        // over without adding points.
        if (!item || item->Side() != side || item->Type() != kUnitItem)
            continue;
        if (!counter.HasFlags(kUncrewed | kSpiked))
            return 0; // a crewed, unspiked unit of the side still holds them
        if (!item->IsGun())
            continue;
        int64_t points = values[kPointsGuns][side] * static_cast<int64_t>(counter.strength);
        worth += counter.HasFlags(kSpiked) ? points / 2 : points;
        abandoned = true;
    }
    // A stack with no gun counted gives 0.
    return abandoned ? Saturate(worth) : 0;
}

int32_t LeaderPoints(const Fallen& fallen, int32_t first_level, int32_t fourth_level)
{
    const Counter& counter = fallen.counter;
    const Item* item = counter.item;
    // A counter without an item is worth the minimum of 1.
    if (!item)
        return 1;
    bool replacement = counter.HasFlags(kReplacement);
    double rating = replacement ? 1.0 : item->Strength();
    // The level spread over 15, plus four times quality and rating, is scaled by the command
    // level. For example, a spread of 30 with quality 2 and rating 3 gives 22, a corps leader
    // makes that 5.5, and a killed one 4.125, returned as 4.
    double points =
        (static_cast<double>(fourth_level) - first_level) / 15.0 + 4.0 * (counter.Quality() + rating);
    const Item* organization = counter.CommandOrganization();
    switch (organization ? organization->Type() : -1) {
    case kArmy:
        break;
    case kCorps:
        points *= 0.25;
        break;
    case kDivision:
        points *= 0.125;
        break;
    default:
        points *= 0.0625;
        break;
    }
    // A replacement, or a leader who is not the first child and not marked as leading higher, is
    // worth half.
    if (replacement || (!item->IsFirstChild() && !counter.HasFlags(kLeadsHigher)))
        points *= 0.5;
    switch (fallen.kind) {
    case kLeaderKilled:
        points *= 0.75;
        break;
    case kLeaderWounded:
        points *= 0.5;
        break;
    default:
        break;
    }
    // Points are clamped to at least 1 and at most INT32_MAX before truncation.
    return static_cast<int32_t>(std::clamp(points, 1.0, static_cast<double>(INT32_MAX)));
}

LossPointsReport CountLossPoints(const LossTable& losses, const PointValueTable& values,
                                 const int32_t abandoned_gun_points[2], const List<Fallen>& fallen,
                                 bool leader_casualty_rule, int32_t first_level, int32_t fourth_level)
{
    LossPointsReport report;
    for (int side = 0; side < 2; ++side) {
        auto value = [&](int kind) { return static_cast<int64_t>(values[kind][side]); };
        report.infantry_losses[side] = losses[kLossInfantry][side];
        report.cavalry_losses[side] = losses[kLossCavalry][side];
        report.gun_losses[side] =
            Saturate(static_cast<int64_t>(losses[kLossGuns][side]) + losses[kLossGunsSpiked][side]);
        report.supply_losses[side] = losses[kLossSupply][side];
        report.gunboats_sunk[side] = losses[kLossGunboats][side];
        report.infantry_points[side] = Saturate(value(kPointsInfantry) * losses[kLossInfantry][side] / 25);
        report.cavalry_points[side] = Saturate(value(kPointsCavalry) * losses[kLossCavalry][side] / 25);
        report.gun_points[side] =
            Saturate(value(kPointsGuns) * losses[kLossGuns][side] +
                     value(kPointsGuns) * losses[kLossGunsSpiked][side] / 2 + abandoned_gun_points[side]);
        // Gunboat points were already totalled by BookLoss and are copied as they stand.
        report.gunboat_points[side] = values[kPointsGunboats][side];
        report.supply_points[side] = Saturate(value(kPointsSupply) * losses[kLossSupply][side] / 10);
    }
    if (!leader_casualty_rule)
        return report;
    for (const Fallen& record : fallen) {
        // Only losses on the map that have an item of side 0 or 1 add a casualty and its
        // LeaderPoints.
        if (!record.IsOnMapLoss() || !record.counter.item)
            continue;
        int32_t side = record.counter.item->Side();
        if (!IsSide(side))
            continue;
        ++report.leader_casualties[side];
        report.leader_points[side] = Saturate(static_cast<int64_t>(report.leader_points[side]) +
                                              LeaderPoints(record, first_level, fourth_level));
    }
    return report;
}
