/*
 * Rates the commanding leaders of the side to move each turn and lets disrupted units recover
 * under them. RateLeaders builds _command_list from the map and links each entry to its superior's
 * organisation. It then walks the chain from the top down with PassDown, and each leader's
 * AssignModifier roll decides the modifier its subordinates receive. CommandCheck reads those
 * ratings through LeaderModifier for every unit. Both public entry points clear the list
 * afterwards, because its entries point at counters on the map.
 */
#include "rules/Command.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <algorithm>

namespace
{

constexpr int kBestRating = 6;
constexpr int kCommandDie = 6;
// The command distances of all-cavalry organisations are three times as long.
constexpr int kCavalryRangeFactor = 3;

// Ratings are written as letters: 6 is "A", 1 is "F".
char RatingLetter(int rating)
{
    // Counts back from 'G': 6 gives 'A', 1 gives 'F', and an item strength of 0 gives 'G'.
    return static_cast<char>('G' - rating);
}

} // namespace

Command::Command()
{
    TraceScope trace(1, "Command::Command");
}

Command::~Command()
{
    TraceScope trace(1, "Command::~Command");
}

TextString Command::CommandCheck(TextString& report, List<HexCoor>& hexes)
{
    TraceScope trace(1, "Command::CommandCheck");
    RateLeaders();
    const int side = SideToMove();
    int checked = 0;
    int recovered = 0;
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            if (TopUnitSide(c, r) != side)
                continue;
            bool any = false;
            for (Counter& unit : Stack(c, r)) {
                if (CounterType(unit) != kUnitItem)
                    continue;
                // Called for every unit, disrupted or not, so each unit's out-of-command mark is
                // set or cleared on this pass.
                const int modifier = LeaderModifier(unit, c, r);
                if (!unit.HasFlags(kDisrupted))
                    continue;
                ++checked;
                // A unit marked newly disrupted recovers without a roll, and a mined unit never
                // rolls, so the number of dice drawn depends on those marks. Example: with a
                // strength of 3 and a leader modifier of 2, a unit recovers on a roll of 5 or
                // less.
                const bool recovers = (unit.flags2 & kNewlyDisrupted) != 0 ||
                                      (!unit.HasFlags(kMined) &&
                                       RollDie(kCommandDie) <= CommandStrength(unit) + modifier);
                if (!recovers)
                    continue;
                unit.ClearDisrupted();
                ++recovered;
                any = true;
            }
            // A hex is appended once, however many of its units recovered.
            if (any)
                hexes.Add(HexCoor(c, r));
        }
    }
    // The entries point at counters on the map, so the list must not outlive this call.
    _command_list.Clear();
    report = CheckedLine(recovered, "undisrupted", checked);
    return report;
}

void Command::CommandUpdate()
{
    TraceScope trace(1, "Command::CommandUpdate");
    RateLeaders();
    _command_list.Clear();
}

void Command::RateLeaders()
{
    ListCommanders();
    FindSuperiors();
    PassDown(nullptr, 0, HexCoor(0, 0));
}

void Command::ListCommanders()
{
    _command_list.Clear();
    const int side = SideToMove();
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            if (TopUnitSide(c, r) != side)
                continue;
            for (Counter& counter : Stack(c, r)) {
                if (!IsLeaderType(counter))
                    continue;
                // Every leader of the side, listed or not, starts the turn with both disrupted
                // marks cleared; AssignModifier may set kDisrupted again.
                counter.ClearFlags(kDisrupted);
                counter.flags2 &= ~kNewlyDisrupted;
                // Only first children, replacements and leaders marked kLeadsHigher join the
                // chain; other leaders get no rating and command no units through the list.
                if (counter.item->IsFirstChild() || counter.HasFlags(kReplacement | kLeadsHigher))
                    _command_list.Add(CommandEntry{&counter, HexCoor(c, r), nullptr});
            }
        }
    }
}

// An entry's superior is the lowest command organisation of the other leaders
// that lies strictly above its own; those all enclose it, so they form one line
// and the lowest is the one every other candidate contains.
void Command::FindSuperiors()
{
    for (CommandEntry& entry : _command_list) {
        const Item* own = entry.leader->CommandOrganization();
        const Item* best = nullptr;
        for (const CommandEntry& other : _command_list) {
            if (&other == &entry)
                continue;
            const Item* candidate = other.leader->CommandOrganization();
            if (!candidate || !own || candidate == own || !candidate->Contains(own))
                continue;
            // Replacing best with a candidate it contains moves down the line toward the lowest
            // organisation. An entry with no organisation, or with none above it, keeps a null
            // superior and becomes a root for PassDown.
            if (!best || best->Contains(candidate))
                best = candidate;
        }
        entry.superior = best;
    }
}

void Command::PassDown(const Item* organization, int modifier, HexCoor hex)
{
    // Starting from a null organisation, this rates the roots first. Each leader is rated before
    // the entries under it, so a subordinate always receives the modifier its superior has just
    // earned.
    for (CommandEntry& entry : _command_list) {
        if (entry.superior != organization)
            continue;
        Counter& leader = *entry.leader;
        const int range = SuperiorRange(leader);
        const int distance = HexDistance(hex.column, hex.row, entry.hex.column, entry.hex.row);
        int received = modifier;
        // Roots, leaders within their superior's range and leaders with a range of 0 (no limit)
        // stay in command. A leader out of range is rated on its own strength with no modifier
        // from above.
        if (!organization || distance <= range || range == 0) {
            leader.ClearFlags(kOutOfCommand);
        } else {
            leader.SetFlags(kOutOfCommand);
            received = 0;
        }
        const int passed = AssignModifier(leader, received);
        const Item* own = leader.CommandOrganization();
        // A leader without an organisation would hand down to the entries
        // without a superior, which are being walked now.
        if (own && own != organization)
            PassDown(own, passed, entry.hex);
    }
}

int Command::AssignModifier(Counter& leader, int modifier)
{
    TraceScope trace(3, "Command::AssignModifier");
    if (leader.HasFlags(kIsolated))
        modifier = 0;
    // Example: a modifier of 2 and a strength of 5 give min(7, 6) = 6; a roll of 6 or less passes,
    // and 3 goes on down.
    const int rating = std::min(modifier + CommandStrength(leader), kBestRating);
    // The counter's strength is overwritten with the turn's rating, which LeaderModifier later
    // hands to the units.
    leader.strength = rating;
    const bool passed = RollDie(kCommandDie) <= rating;
    if (_loglevel >= 4)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "Command::AssignModifier",
              "leader %s rated %c (own %c), modifier %d, %s", EscapeControlBytes(leader.Name(), false).c_str(),
              RatingLetter(rating), RatingLetter(leader.item ? leader.item->Strength() : 0), modifier,
              passed ? "passed" : "failed");
    if (!passed) {
        leader.SetFlags(kDisrupted);
        return 0;
    }
    // What passes down grows by one for each leader that passed, counting from the modifier, not
    // from the rating.
    return modifier + 1;
}

int Command::LeaderModifier(Counter& unit, int column, int row)
{
    for (const CommandEntry& entry : _command_list) {
        // Only the first entry commanding the unit counts. If the unit is beyond that leader's
        // radius, the loop stops and the unit is out of command, even when a later entry would
        // reach it.
        if (!entry.leader->CommandsItem(unit.item))
            continue;
        const Counter& leader = *entry.leader;
        const int radius = CommandRange(leader, false);
        if (radius != 0 && HexDistance(column, row, entry.hex.column, entry.hex.row) > radius)
            break;
        unit.ClearFlags(kOutOfCommand);
        // A gun, or a unit under a leader that failed its check, stays in command but gets no
        // bonus.
        if (unit.item->IsGun() || leader.HasFlags(kDisrupted))
            return 0;
        return leader.strength;
    }
    unit.SetFlags(kOutOfCommand);
    return 0;
}

int Command::CommandDistance(const Counter& counter, int level) const
{
    const Item* organization = counter.CommandOrganization();
    if (!organization)
        return 0;
    const int distance = _pdata.CommandDistance(level, CounterSide(counter));
    // Example: a distance of 4 for an all-cavalry organisation becomes 12.
    return organization->IsAllCavalry() ? distance * kCavalryRangeFactor : distance;
}

int Command::CommandRange(const Counter& counter, bool force) const
{
    // LeaderModifier reads a radius of 0 as no limit, so a listed leader that is not a commander
    // reaches its units at any distance.
    if (!force && !counter.IsCommander())
        return 0;
    const Item* organization = counter.CommandOrganization();
    return organization ? CommandDistance(counter, organization->Type()) : 0;
}

int Command::SuperiorRange(const Counter& counter) const
{
    const Item* organization = counter.CommandOrganization();
    if (!organization || !organization->IsOrganization() || organization->Type() == kArmy)
        return 0;
    // Type() - 1 is the level above, where the distance from the superior is measured.
    return CommandDistance(counter, organization->Type() - 1);
}

int Command::CommandStrength(const Counter& counter) const
{
    int strength = 1;
    if (IsLeaderType(counter) && !counter.HasFlags(kReplacement))
        strength = counter.item->Strength();
    else if (counter.item && counter.item->IsGun())
        strength = counter.Quality();
    // At night the result can fall to 0 or below.
    return IsNight() ? strength - 1 : strength;
}
