/*
 * Works out where the battle stands on victory points, names victory levels, ends a battle at an
 * agreed bid, and writes and reads the "ended" line stored after a battle's text.
 * CurrentVictoryLevel and EndByBid both take the point side as side 1 when the first side is 1,
 * and as side 0 otherwise. Levels run 0 to 4 from the point side's view, and EndByBid turns one
 * into the view of side 0.
 */
#include "multiplayer/Bids.h"

#include "ai/Control.h"
#include "multiplayer/EmailFile.h"

#include <istream>

namespace
{
const char* const kLevelNames[] = {"Major Defeat", "Minor Defeat", "Draw", "Minor Victory", "Major Victory"};

int32_t SideTotal(const LossPointsReport& losses, int side)
{
    return losses.infantry_points[side] + losses.cavalry_points[side] + losses.gun_points[side] +
           losses.gunboat_points[side] + losses.supply_points[side] + losses.leader_points[side];
}
} // namespace

VictoryStanding CurrentVictoryLevel(const Control& engine)
{
    VictoryStanding standing;
    const LossPointsReport losses = engine.LossPoints();
    const int s = engine.GetPdata().FirstSide() == 1 ? 1 : 0;
    standing.side = s;
    // The other side's losses minus the point side's, plus objective points, summed in 64 bits so
    // the difference of two large int32 totals cannot overflow.
    const int64_t d = int64_t{SideTotal(losses, OtherSide(s))} - SideTotal(losses, s) + engine.ObjectivePoints();
    // The defeat tests run first, then the victory tests from the top down. With thresholds -20,
    // -5, 5 and 20, a d of 7 fails both defeat tests and the test against 20, then meets 5, giving
    // level 3.
    if (d <= engine.VictoryLevel(0))
        standing.level = 0;
    else if (d <= engine.VictoryLevel(1))
        standing.level = 1;
    else if (d >= engine.VictoryLevel(3))
        standing.level = 4;
    else if (d >= engine.VictoryLevel(2))
        standing.level = 3;
    else
        standing.level = 2;
    return standing;
}

TextString LevelName(int side, int level)
{
    if (level == 2)
        return TextString("Draw");
    std::string name = side == 0 ? "Union " : side == 1 ? "Confederate " : "";
    // A level outside 0 to 4 leaves only the side's word, such as "Union ".
    if (level >= 0 && level <= 4)
        name += kLevelNames[level];
    return TextString(name.c_str());
}

int EndByBid(Control& engine, int side, int opponent_bid)
{
    // Flips a side 1 view into a side 0 view: a bid of 3 (Minor Victory) from side 1 gives a
    // result of 1.
    const int result = side == 1 ? 4 - opponent_bid : opponent_bid;
    engine.SetSideToMove(OtherSide(engine.GetPdata().FirstSide() == 1 ? 1 : 0));
    engine.SetPhase(MeleePhase);
    engine.EndWithTurn(engine.Turn());
    return result;
}

namespace
{
constexpr const char* kEndedWord = "ended";
} // namespace

std::string EndLine(int agreed_level)
{
    // EndLine(3) gives "ended 3\n", and kNoBid gives "ended -1\n".
    return std::string(kEndedWord) + ' ' + std::to_string(agreed_level) + '\n';
}

std::optional<int> ReadEndLine(std::istream& in)
{
    std::string word;
    int level = -1;
    // Fails when the next word is not "ended" or no integer follows it; the word has already been
    // taken from the stream by then.
    if (!(in >> word) || word != kEndedWord || !(in >> level))
        return std::nullopt;
    return SanitizedBid(level);
}
