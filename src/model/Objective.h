#pragma once

#include "foundation/List.h"
#include "foundation/TextString.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class Counter;
class Fallen;
class Item;

// Holders of an objective hex besides the two sides.
constexpr int32_t kNoObjective = -1;
constexpr int32_t kHeldByNeither = -2;

// The objective of one hex: who holds it, turn by turn as well, and what it is
// worth to each side. The values come from a text of one of four word forms:
//   a-b[x/y] or a-b(x/y)  turns a..b worth x to side 0 and y to side 1
//   a-b[v]   or a-b(v)    turns a..b worth v to both sides
//   x/y                   x to side 0 and y to side 1 in every turn
//   v                     v to both sides in every turn
// Range words must cover the turns from 1 to the last without gap or overlap,
// and every word must have the form of the first. A negative single value
// marks an exit objective: the holder's units leave the map there and the
// value falls by their exit points.
class Objective
{
  public:
    // Value forms: the text gave one value per side, or one for both sides.
    // kUnparsed stands only while a text is being parsed.
    static constexpr int32_t kTwoValues = 0;
    static constexpr int32_t kOneValue = 1;
    static constexpr int32_t kUnparsed = 2;
    // The longest values text the parser takes; a longer one is refused.
    static constexpr int kMaxValuesText = 16399;
    // The most turns the per-turn tables hold; a battle file asking for more is
    // refused.
    static constexpr int32_t kMaxTurns = 10000;

    // Values of a run of turns, as one range word of the values text gave them.
    struct TurnValues {
        int32_t first = 0;
        int32_t last = 0;
        int32_t value[2] = {0, 0};
        friend bool operator==(const TurnValues&, const TurnValues&) = default;
    };

    // No objective: holder -1, fixed values 0, empty text, flag false.
    void Clear() { *this = Objective(); }
    // The per-turn tables cover turns 1..turns (at most kMaxTurns; a count below 0
    // covers none): every holder -1 and every value 0. Nothing is built per turn
    // until something varies by turn: the values are kept as the runs of turns the
    // text names, and the holders only once one is recorded, so an objective of a
    // long battle costs memory in proportion to its text, not to its turns.
    void Allocate(int32_t turns);
    void DeAllocate();
    // The turns the per-turn tables cover.
    int32_t Turns() const { return turns; }
    // The battle now ends with `last_turn` (1 or more, below the turns covered):
    // the tables and the runs of turns stop there and a text of range words is
    // written anew for the turns left, so that the objective's record reads back
    // in a battle of that length. A longer or equal last turn changes nothing.
    void EndWithTurn(int32_t last_turn);

    // Parses a values text for a battle whose last turn is `last_turn`. On
    // success the fixed values or the per-turn tables, the form and the text are
    // set; on failure the error is logged and shown in a message box and the
    // objective is unchanged. The scenario editor refuses single values below 1
    // other than -1; the first form asks the running program whether it is the
    // editor.
    bool ParseObjectiveValues(const char* text, int32_t last_turn);
    bool ParseObjectiveValues(const char* text, int32_t last_turn, bool editor);
    // A range word must start right after the turns covered so far and end
    // within the battle: first == covered + 1 and first <= last <= last_turn.
    static bool CheckTurnRange(int32_t first, int32_t last, int32_t covered, int32_t last_turn);

    // The value for side 0, and for a side, in a turn (from 1): 0 when the hex
    // is no objective or held by neither side, else the side's fixed value when
    // it is not 0, else the side's value for the turn (0 outside the table).
    int32_t Value(int32_t turn) const { return Value(turn, 0); }
    int32_t Value(int32_t turn, int32_t side) const;

    // An exit objective: its fixed value for side 0 is negative.
    bool IsExit() const { return fixed[0] < 0; }
    // A combat unit in good order of `side` stands in the hex: an objective that
    // is not an exit objective passes to that side. True when the holder changed.
    bool CaptureBy(int32_t side);
    // Units worth `points` left the map through the hex, whose holder before
    // they left was `hex_holder`: an exit objective held by that side loses the
    // points from both fixed values.
    void ApplyExit(int32_t points, int32_t hex_holder);

    // The holder recorded for a turn (from 1); -1 outside the table.
    int32_t TurnHolder(int32_t turn) const;
    // Ignored for a turn outside the table.
    void SetTurnHolder(int32_t turn, int32_t side);

    // The objective record's text after its hex: the values words, the holder
    // and, when more than blanks and a carriage return follow the holder on its
    // line, one holder for each turn up to the last. Holders must be -2..1 and
    // the last turn 1..kMaxTurns. On any failure the read-error flag is set and
    // the objective is unchanged.
    bool Read(std::istream& in, int32_t last_turn);
    // The values (the kept text, or for an exit objective its current value as a
    // number), the holder and, for the two-values form, the per-turn holders; on
    // one line left open for the caller to end.
    bool Write(std::ostream& out) const;

    // -1 no objective, -2 held by neither side, else the side holding it.
    int32_t holder = kNoObjective;
    // Index turn - 1; empty while every turn's holder is -1.
    std::vector<int32_t> turn_holders;
    // The turns 1..turns that the per-turn tables cover.
    int32_t turns = 0;
    // 0 means the per-turn values give the side's value.
    int32_t fixed[2] = {0, 0};
    // The runs of turns with their values, in turn order; turns outside them are worth 0.
    std::vector<TurnValues> turn_values;
    // The text the values were parsed from, kept for writing back.
    TextString text;
    int32_t form = kTwoValues;
    bool flag = false;

  private:
    // The values as they are written: the kept text, or a number for an exit
    // objective or one that was never given a text.
    TextString WrittenValues() const;
};

// The loss counters of a battle, [kind][side].
enum LossKind : int {
    kLossInfantry = 0, // strength
    kLossCavalry,      // strength
    kLossGuns,         // guns lost
    kLossGunsSpiked,   // guns spiked
    kLossGunboats,     // gunboat counters sunk
    kLossSupply,       // wagon strength
    kLossKindCount
};
using LossTable = int32_t[kLossKindCount][2];

// The point values of a battle, [kind][side].
enum PointKind : int {
    kPointsInfantry = 0,
    kPointsCavalry,
    kPointsGuns,
    kPointsGunboats, // raised by every gunboat sunk
    kPointsSupply,
    kPointKindCount
};
using PointValueTable = int32_t[kPointKindCount][2];

// Books a loss of `amount` of the item's strength on the item's side: wagons
// as supply lost; gunboats as guns lost and, when `sunk`, one boat group sunk
// that raises the side's gunboat value by 10 per boat; infantry and cavalry by
// kind; guns as spiked or lost unless `hex_holder` (the side holding the hex)
// is the enemy, which takes them. True when the side's casualties in the hex
// grow by the amount too, which they do for everything but wagons and
// gunboats. An item without a side 0 or 1 books nothing.
bool BookLoss(LossTable& losses, PointValueTable& values, const Item* item, int32_t amount, bool spiked,
              bool sunk, int32_t hex_holder);

// The points a counter is worth when it leaves the map through an exit hex.
int32_t ExitPoints(const Counter& counter, const PointValueTable& values);

// The worth of a side's abandoned guns in one hex: its uncrewed or spiked gun
// units, each gun value x strength and half of that when spiked, count only
// when no unit of the side in the hex is still crewed and unspiked.
int32_t AbandonedGunPoints(const List<Counter>& stack, int32_t side, const PointValueTable& values);

// The points one lost leader is worth, from the battle's first and fourth
// victory levels, its rating and quality, the level it commands, whether it is
// a replacement or a subordinate leader, and how it was lost; at least 1.
int32_t LeaderPoints(const Fallen& fallen, int32_t first_level, int32_t fourth_level);

// What each side has lost, each value a pair indexed by side; the victory
// reports credit the points to the other side.
struct LossPointsReport {
    int32_t infantry_losses[2] = {0, 0};
    int32_t cavalry_losses[2] = {0, 0};
    int32_t gun_losses[2] = {0, 0}; // lost plus spiked
    int32_t leader_casualties[2] = {0, 0};
    int32_t supply_losses[2] = {0, 0};
    int32_t gunboats_sunk[2] = {0, 0};
    int32_t infantry_points[2] = {0, 0};
    int32_t cavalry_points[2] = {0, 0};
    int32_t gun_points[2] = {0, 0};
    int32_t gunboat_points[2] = {0, 0};
    int32_t supply_points[2] = {0, 0};
    int32_t leader_points[2] = {0, 0};
};

// Counts the report from the losses, the point values, each side's abandoned
// gun points summed over the map, and, when the leader-casualty rule is on,
// the fallen leaders lost on the map.
LossPointsReport CountLossPoints(const LossTable& losses, const PointValueTable& values,
                                 const int32_t abandoned_gun_points[2], const List<Fallen>& fallen,
                                 bool leader_casualty_rule, int32_t first_level, int32_t fourth_level);
