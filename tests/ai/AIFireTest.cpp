/*
 * Tests the computer opponent's fire. It covers the priority of a target by kind, flags, range and
 * terrain, and which hex BestTarget takes. It also covers what a shot is worth, how FireAI walks
 * the current orders to choose a firer and target, and indirect fire by day and night. AutoFire's
 * choice of firer and FireOk's resolution of the last choice follow. Each test builds its own
 * board, puts counters with Put and gives orders before starting the scan. A seeded fire phase and
 * melee phase is kept as a golden transcript at the end.
 */
#include "AIBoard.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::string HexText(HexCoor hex)
{
    // The text the fire report puts after "Target unit", used to build the expected reports.
    return AtHexText(hex.column, hex.row).Text();
}

// The Union's 1st Foot at (5, 5) under its brigade's order, the scan at its hex.
class FireBoard : public AIBoard
{
  public:
    // The firing hex; 1st Foot is its only counter unless a test puts more under it.
    static constexpr HexCoor kFrom{5, 5};

    explicit FireBoard(Direction facing = Direction::Up, int phase = 0)
    {
        Put(kFrom.column, kFrom.row, ob.foot1, facing);
        E().SetPhase(phase);
    }
    Counter& Enemy(HexCoor hex, uint32_t flags = 0, Item* item = nullptr)
    {
        // Enemies default to the 1st Rifles facing Down; item lets a test put a leader or wagon
        // there instead.
        return Put(hex.column, hex.row, item ? item : ob.rifles, Direction::Down, flags);
    }
    void Order(HexCoor objective = HexCoor())
    {
        // Gives the brigade a Defend order; Start then sets position 1 and begins the scan at the
        // side's first order.
        Give(ob.brigade, kOrderDefend, objective);
        Start();
    }
    TextString Fire(HexCoor& to)
    {
        TextString text;
        HexCoor from;
        int position = 0;
        // Only the text is kept: the firing hex and list position are dropped. The false asks for
        // any firer, not guns only.
        return E().FireAI(text, from, to, position, false);
    }
};

TEST(AIFirePriority, ByKindOfTargetRangeAndCover)
{
    AIBoard board;
    const auto& ob = board.ob;
    // Each case gives a target's item and flags, its range and terrain value, and the priority
    // expected. The -19 and -20 pairs show a step at -20: an unflagged battery goes from 3 to 5 at
    // range 1 and from 6 to 9 at range 2. Attacking gives 2 whatever the range or terrain, and a
    // routed unit or a wagon gives 0.
    const struct {
        Item* item;
        uint32_t flags;
        int range, terrain, priority;
    } cases[] = {
        {ob.rifles, kAttacking, 3, -40, 2},
        {ob.enemyBattery, kAttacking, 1, 0, 2},
        {ob.enemyBattery, 0, 1, -19, 3},
        {ob.enemyBattery, 0, 1, -20, 5},
        {ob.enemyBattery, 0, 2, -19, 6},
        {ob.enemyBattery, 0, 2, -20, 9},
        {ob.horse, kColumn, 2, -19, 3},
        {ob.horse, kColumn, 2, -20, 5},
        {ob.rifles, kColumn, 2, -19, 4},
        {ob.rifles, kColumn, 2, -20, 7},
        {ob.rifles, 0, 2, -19, 5},
        {ob.rifles, 0, 2, -20, 8},
        {ob.horse, 0, 2, 0, 5},
        {ob.rifles, kRouted, 2, 0, 0},
        {ob.rifles, kRouted | kColumn, 1, 0, 0},
        {ob.enemyWagon, 0, 1, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.item->Name().Text() << " " << test.flags << " "
                                          << test.range << " " << test.terrain);
        // TargetPriority needs only a counter made from the item; the board just supplies the
        // order of battle.
        EXPECT_EQ(AIFire::TargetPriority(MakeCounter(test.item, Direction::Up, test.flags), test.range,
                                         test.terrain),
                  test.priority);
    }
}

TEST(AIFireBestTarget, AnAttackingCounterBeatsEveryOtherAtTheSameRange)
{
    FireBoard board;
    board.Order();
    const HexCoor left = Beside(board, FireBoard::kFrom, Direction::UpLeft);
    const HexCoor right = Beside(board, FireBoard::kFrom, Direction::UpRight);
    // Left stands rifles in column, ahead plain rifles, right attacking rifles, all one hex from
    // the firer.
    board.Enemy(left, kColumn);
    board.Enemy(Beside(board, FireBoard::kFrom, Direction::Up));
    board.Enemy(right, kAttacking);
    // Behind the firer, and leaders or wagons, count for nothing.
    board.Enemy(Beside(board, FireBoard::kFrom, Direction::Down), kAttacking);
    const Counter firer = board.E().Stack(5, 5).Head()->data;
    EXPECT_EQ(board.E().BestTarget(firer, 1), right);
    // Nothing stands three hexes away, so the search at range 3 finds no target.
    EXPECT_TRUE(board.E().BestTarget(firer, 3).IsNone());
    board.E().Stack(right.column, right.row).Clear();
    // With only a leader and a wagon at the right, the column at the left beats the plain rifles
    // ahead.
    board.Enemy(right, 0, board.ob.enemyGeneral);
    board.Enemy(right, 0, board.ob.enemyWagon);
    EXPECT_EQ(board.E().BestTarget(firer, 1), left);
}

TEST(AIFireBestTarget, EqualPrioritiesGoToTheLowerColumnThenRow)
{
    FireBoard board(Direction::Down);
    board.Order();
    const Counter firer = board.E().Stack(5, 5).Head()->data;
    HexCoor first;
    int candidates = 0;
    // Columns are walked in the outer loop and rows in the inner. The first hex found therefore
    // has the lowest column and, within it, the lowest row, which is the tie winner the test
    // expects.
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 12; ++r)
            if (HexDistance(5, 5, c, r) == 2 && IsFacing(5, 5, Direction::Down, c, r)) {
                board.Enemy(HexCoor(c, r));
                ++candidates;
                if (first.IsNone())
                    first = HexCoor(c, r);
            }
    // At least three tied candidates, so that the order of the search really decides.
    ASSERT_GE(candidates, 3);
    EXPECT_EQ(board.E().BestTarget(firer, 2), first);
    // In one column the upper hex wins.
    FireBoard column(Direction::Down);
    column.Order();
    column.Enemy(HexCoor(7, 7));
    column.Enemy(HexCoor(7, 6));
    // The firer copied from the first board serves here too: both boards put the same 1st Foot at
    // (5, 5) facing Down.
    EXPECT_EQ(column.E().BestTarget(firer, 2), HexCoor(7, 6));
}

TEST(AIFireWorth, AWagonCountsAQuarterAndAGunboatOnlyForGuns)
{
    AIBoard board;
    AIFire& e = board.E();
    // Side 1 is set to move, so the wagon and then the flotilla at (5, 4) stand as the rifles'
    // targets.
    e.SetSideToMove(1);
    const HexCoor from(5, 5), at(5, 4);
    const Counter rifles = MakeCounter(board.ob.rifles);
    const Counter battery = MakeCounter(board.ob.enemyBattery);
    board.Put(from.column, from.row, board.ob.rifles);
    Counter& wagon = board.Put(at.column, at.row, board.ob.wagon);
    const int raw = e.GetPdata().FireLoss(e.FireValue(rifles, wagon, 5, 5, 1, 5, 4), true);
    // At least 8, so that a quarter is at least 2; a raw loss of 10, for example, gives 10 / 4 = 2
    // by integer division.
    ASSERT_GE(raw, 8);
    EXPECT_EQ(e.FireWorth(rifles, from, at, 1), raw / 4);

    e.Stack(at.column, at.row).Clear();
    Counter& boats = board.Put(at.column, at.row, board.ob.flotilla);
    // Against boats the rifles are worth nothing. The battery's worth is its full loss, not a
    // quarter.
    EXPECT_EQ(e.FireWorth(rifles, from, at, 1), 0);
    const int gunLoss = e.GetPdata().FireLoss(e.FireValue(battery, boats, 5, 5, 1, 5, 4), true);
    ASSERT_GE(gunLoss, 1);
    EXPECT_EQ(e.FireWorth(battery, from, at, 1), gunLoss);
    // Not the enemy's hex: nothing.
    EXPECT_EQ(e.FireWorth(rifles, from, from, 0), 0);
}

TEST(AIFireSearch, TheFirersOwnSquareLooksOnlyWhereItFaces)
{
    for (const Direction facing : {Direction::Up, Direction::Down}) {
        SCOPED_TRACE(facing.Name());
        // Front and back lie three rows from the firer in its own column, ahead of and behind its
        // facing.
        const HexCoor front = facing == Direction::Up ? HexCoor(5, 2) : HexCoor(5, 8);
        const HexCoor back = facing == Direction::Up ? HexCoor(5, 8) : HexCoor(5, 2);
        FireBoard board(facing);
        board.Enemy(back);
        board.Order();
        HexCoor to;
        // With only the enemy behind, no firer is found and the report is empty.
        EXPECT_STREQ(board.Fire(to).Text(), "");
        FireBoard both(facing);
        both.Enemy(back);
        both.Enemy(front);
        both.Order();
        EXPECT_STRNE(both.Fire(to).Text(), "");
        EXPECT_EQ(to, front);
    }
}

TEST(AIFireReport, NamesTheUnitsOnlyWithoutFogOfWar)
{
    for (const bool fog : {false, true}) {
        FireBoard board;
        const HexCoor target = Beside(board, FireBoard::kFrom, Direction::Up);
        board.Enemy(target);
        board.E().SetFOWFlag(0, fog);
        board.Order();
        HexCoor from, to;
        int position = 0;
        TextString text;
        board.E().FireAI(text, from, to, position, false);
        // Under fog of war the unit names are left out, and the report ends after the target's hex
        // line.
        const std::string expected =
            fog ? "Firing unit at (5, 5)\nTarget unit" + HexText(target) + "\n"
                : "Firing unit at (5, 5)\n    1st Foot\nTarget unit" + HexText(target) + "\n    1st Rifles";
        EXPECT_EQ(std::string(text.Text()), expected);
        EXPECT_EQ(from, FireBoard::kFrom);
        EXPECT_EQ(to, target);
        // Position 1 is the head of the firing hex's list. The engine's TargetPosition and its
        // fire hexes hold the same choice.
        EXPECT_EQ(position, 1);
        EXPECT_EQ(board.E().TargetPosition(), 1);
        EXPECT_EQ(board.E().fireFromHex, from);
        EXPECT_EQ(board.E().fireAtHex, to);
    }
}

TEST(AIFireSearch, AnOrganisationReadyToMeleeDoesNotFireInTheFirePhases)
{
    // In each phase the rifles stand adjacent at strength 50, where a melee is possible.
    for (const int phase : {0, 1, 2, 3}) {
        SCOPED_TRACE(phase);
        FireBoard board(Direction::Up, phase);
        const HexCoor target = Beside(board, FireBoard::kFrom, Direction::Up);
        board.Enemy(target).strength = 50;
        board.Order();
        HexCoor to;
        const TextString text = board.Fire(to);
        // Fire is chosen only in phases 0 and 1. In 2 and 3 the order keeps its fire: no defending
        // hex is marked and the firer is not flagged as attacking.
        EXPECT_EQ(text.Length() != 0, phase < 2);
        EXPECT_TRUE(board.E().defendingHex.IsNone());
        EXPECT_FALSE(board.E().Stack(5, 5).Head()->data.HasFlags(kAttacking));
        if (phase >= 2) {
            // The order gave no fire; the round starts again at the first order.
            EXPECT_EQ(board.E().CurrentPosition(), 1);
            EXPECT_EQ(board.E().ScanHex(), FireBoard::kFrom);
        }
    }
    // Two hexes away no melee is possible: the fire phases fire.
    FireBoard board(Direction::Up, 2);
    board.Enemy(HexCoor(5, 3));
    board.Order();
    HexCoor to;
    EXPECT_STRNE(board.Fire(to).Text(), "");
    EXPECT_EQ(to, HexCoor(5, 3));
}

TEST(AIFireSearch, GunsOnlyTakesGunsWhoseOrderHasNoPriority)
{
    FireBoard board(Direction::Up, 2);
    // Put adds under the hex's counters, so the battery is second in the list.
    board.Put(5, 5, board.ob.battery);
    board.Enemy(HexCoor(5, 2));
    board.Order();
    TextString text;
    HexCoor from, to;
    int position = 0;
    // The true asks for guns only, so the battery at position 2 is chosen over the foot at the
    // head.
    board.E().FireAI(text, from, to, position, true);
    EXPECT_EQ(position, 2);
    // With the order given priority 3 and the scan restarted, guns-only fire finds no firer.
    board.E().Orders().FindOrder(board.ob.brigade)->priority = 3;
    board.Start();
    EXPECT_STREQ(board.E().FireAI(text, from, to, position, true).Text(), "");
}

TEST(AIFireIndirect, ByDayAndAtNightWithTheirOwnChances)
{
    const struct {
        int hour, day, night;
        bool indirect;
    } cases[] = {{12, 100, 0, true}, {12, 0, 100, false}, {23, 100, 0, false}, {23, 0, 100, true}};
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.hour << " " << test.day << " " << test.night);
        AIBoard board;
        AIFire& e = board.E();
        e.SetDate(Date(1863, 7, 2, test.hour, 0));
        e.Parameters().SetParameter(16, test.day);
        e.Parameters().SetParameter(17, test.night);
        // The flotilla at (5, 5) and the rifles at (5, 9) are four hexes apart in one column.
        board.Put(5, 5, board.ob.flotilla);
        board.Put(5, 9, board.ob.rifles, Direction::Down);
        board.Give(board.ob.army);
        board.Start();
        SetRandomSeed(77);
        // A generator with the same seed replays the draws FireAI should make, so comparing the
        // seeds checks their count.
        RandomSC reference(77);
        TextString text;
        HexCoor from, to;
        int position = 0;
        e.FireAI(text, from, to, position, false);
        // One draw for the chance, and two dice for the scatter of a shot.
        for (int i = 0; i < (test.indirect ? 3 : 1); ++i)
            reference.Fraction();
        EXPECT_EQ(GlobalRandomSC().Seed(), reference.Seed());
        if (!test.indirect) {
            // By day the shot goes direct instead; at night nothing is in sight.
            EXPECT_EQ(std::string(text.Text()).find("indirect"), std::string::npos);
            EXPECT_EQ(text.Length() != 0, test.hour == 12);
            continue;
        }
        EXPECT_STREQ(text.Text(), "Firing unit at (5, 5)\n    River Flotilla\nfiring indirect fire\n");
        EXPECT_EQ(e.TargetPosition(), 0);
        // The shot scatters, so the hex hit may be any within two hexes of the rifles.
        EXPECT_LE(HexDistance(5, 9, to.column, to.row), 2);
        TextString ammo;
        // FireOk resolves the indirect shot and flags the flotilla as fired.
        EXPECT_STRNE(e.FireOk(text, from, to, ammo).Text(), "");
        EXPECT_TRUE(e.Stack(5, 5).Head()->data.HasFlags(kFired));
    }
}

TEST(AIFireIndirect, NotInAPlayersDefensiveFire)
{
    AIBoard board;
    AIFire& e = board.E();
    e.SetPhase(1);
    e.Parameters().SetParameter(16, 100);
    board.Put(5, 5, board.ob.flotilla);
    board.Put(5, 9, board.ob.rifles, Direction::Down);
    board.Give(board.ob.army);
    board.Start();
    SetRandomSeed(77);
    TextString text;
    HexCoor from, to;
    int position = 0;
    e.FireAI(text, from, to, position, false);
    // The seed is unchanged, so not even the chance of indirect fire was drawn.
    EXPECT_EQ(GlobalRandomSC().Seed(), 77u);
    EXPECT_EQ(std::string(text.Text()).find("indirect"), std::string::npos);
}

TEST(AIFireSearch, ASideWithoutOrdersGetsNothingAndItsScanIsReset)
{
    FireBoard board;
    board.Enemy(HexCoor(5, 4));
    // The outputs start with other values to show that each one is reset.
    TextString text("x");
    HexCoor from(1, 1), to(1, 1);
    int position = 9;
    EXPECT_STREQ(board.E().FireAI(text, from, to, position, false).Text(), "");
    EXPECT_TRUE(from.IsNone());
    EXPECT_TRUE(to.IsNone());
    EXPECT_EQ(position, 0);
    // No order was given, so the side has no current order.
    EXPECT_EQ(board.E().CurrentOrder(), nullptr);
    EXPECT_TRUE(board.E().ScanHex().IsNone());
}

TEST(AIAutoFire, TheNearestFirerOrNothing)
{
    FireBoard board;
    TextString text("x");
    HexCoor from(1, 1);
    int position = 5;
    // Nothing stands at (5, 1) yet, so no firer is named and the outputs are reset.
    EXPECT_STREQ(board.E().AutoFire(text, from, position, 5, 1).Text(), "");
    EXPECT_TRUE(from.IsNone());
    EXPECT_EQ(position, 0);

    board.Enemy(HexCoor(5, 1));
    // 2nd Foot stands two hexes from (5, 1), and 1st Foot at (5, 5) four.
    board.Put(5, 3, board.ob.foot2);
    // Nearer, but it has fired.
    board.Put(6, 1, board.ob.foot3, Direction::UpLeft, kFired);
    EXPECT_STREQ(board.E().AutoFire(text, from, position, 5, 1).Text(),
                 "Auto-fire from 2nd Foot at (5, 3)\n");
    EXPECT_EQ(from, HexCoor(5, 3));
    EXPECT_EQ(position, 1);
    board.E().SetFOWFlag(0, true);
    // Under fog the name is left blank, leaving two spaces in the text.
    EXPECT_STREQ(board.E().AutoFire(text, from, position, 5, 1).Text(), "Auto-fire from  at (5, 3)\n");
}

TEST(AIFireOk, ResolvesOnlyTheLastChoiceOnceWhileItStillStands)
{
    FireBoard board;
    // A second counter in the firing hex, to show that resolving flags every counter there.
    board.Put(5, 5, board.ob.foot2);
    const HexCoor target = Beside(board, FireBoard::kFrom, Direction::Up);
    board.Enemy(target);
    board.Order();
    AIFire& e = board.E();
    TextString text, ammo;
    HexCoor from(1, 1), to(1, 1);
    int position = 0;

    // The battle's text before anything resolves, to show that each refused call changes nothing.
    const std::string before = BattleText(e);
    // No FireAI has made a choice yet, so nothing resolves and both hexes are set to none.
    EXPECT_STREQ(e.FireOk(text, from, to, ammo).Text(), "");
    EXPECT_TRUE(from.IsNone());
    EXPECT_TRUE(to.IsNone());
    EXPECT_EQ(BattleText(e), before);

    // The firer went away.
    e.FireAI(text, from, to, position, false);
    ASSERT_EQ(position, 1);
    List<Counter> held;
    // Trades the hex's counters with the empty list, taking the firer off the map until the second
    // swap puts it back.
    e.SwapHexCounters(5, 5, held);
    EXPECT_STREQ(e.FireOk(text, from, to, ammo).Text(), "");
    e.SwapHexCounters(5, 5, held);
    // The target hex was emptied.
    board.Start();
    e.FireAI(text, from, to, position, false);
    e.SwapHexCounters(target.column, target.row, held);
    EXPECT_STREQ(e.FireOk(text, from, to, ammo).Text(), "");
    e.SwapHexCounters(target.column, target.row, held);
    EXPECT_EQ(BattleText(e), before);

    board.Start();
    e.FireAI(text, from, to, position, false);
    // Seeded, so the resolution draws the same numbers on every run.
    SetRandomSeed(3);
    EXPECT_STRNE(e.FireOk(text, from, to, ammo).Text(), "");
    EXPECT_EQ(from, FireBoard::kFrom);
    EXPECT_EQ(to, target);
    // Both counters of the firing hex fired.
    for (const Counter& counter : e.Stack(5, 5))
        EXPECT_TRUE(counter.HasFlags(kFired)) << counter.Name();
    const std::string after = BattleText(e);
    // A second FireOk of the same choice does nothing.
    EXPECT_STREQ(e.FireOk(text, from, to, ammo).Text(), "");
    EXPECT_EQ(BattleText(e), after);

    // A search that found nothing leaves nothing to resolve.
    board.Start();
    e.FireAI(text, from, to, position, false);
    EXPECT_STREQ(text.Text(), "");
    EXPECT_STREQ(e.FireOk(text, from, to, ammo).Text(), "");
}

} // namespace

namespace
{

// A seeded Offensive Fire Phase and Melee Phase of the Union under computer
// control: every action announced, then carried out, in one transcript.
std::string PlayFireAndMelee()
{
    AIBoard board;
    AIFire& e = board.E();
    const SmallOB& ob = board.ob;
    // Puts side 0 under the computer's full control for both phases.
    e.SetAIMode(0, AI::kFullControl);
    board.Put(5, 7, ob.colonel);
    board.Put(5, 7, ob.foot1);
    board.Put(6, 7, ob.foot2);
    board.Put(4, 8, ob.battery);
    board.Put(9, 6, ob.foot4);
    board.Put(5, 4, ob.enemyGeneral, Direction::Down);
    board.Put(5, 4, ob.rifles, Direction::Down);
    board.Put(6, 3, ob.enemyBattery, Direction::Down);
    // The rifles at (9, 5) get strength 120, the defend force the melee in the golden transcript
    // reports.
    board.Put(9, 5, ob.rifles, Direction::Down).strength = 120;
    board.Give(ob.brigade);
    board.Give(ob.brigade2);
    e.SetPhase(2);
    e.MakeEnemyDistance();
    board.Start();
    SetRandomSeed(2026);

    std::string log;
    TextString text, ammo;
    HexCoor from, to;
    int position = 0;
    // Each choice is resolved at once, before the next search. The limits of 8 fire steps, and 4
    // melee steps below, end a loop that keeps finding.
    for (int step = 0; step < 8 && e.FireAI(text, from, to, position, false).Length() != 0; ++step) {
        log += "== fire\n" + std::string(text.Text()) + "\n-- resolved\n";
        e.FireOk(text, from, to, ammo);
        log += std::string(text.Text()) + std::string(ammo.Text()) + "\n";
    }
    e.SetPhase(3);
    board.Start();
    for (int step = 0; step < 4 && e.MeleeStep(text, to).Length() != 0; ++step) {
        log += "== melee\n" + std::string(text.Text()) + "\n-- resolved\n";
        e.MeleeOk(text, to);
        log += std::string(text.Text()) + "\n";
    }
    // The final seed reflects every draw made, so an extra or missing draw changes the transcript.
    log += "seed " + std::to_string(GlobalRandomSC().Seed()) + "\n";
    return log;
}

// The guns fire first (the brigade's leader is not in column, so its area is
// swept column by column), each unit once; the second brigade stands next to
// the enemy and keeps its fire for the melee, which it wins.
const char* const kPhaseGolden = "== fire\n"
                                 "Firing unit at (4, 8)\n"
                                 "    Battery A\n"
                                 "Target unit at (5, 4)\n"
                                 "    1st Rifles\n"
                                 "-- resolved\n"
                                 "Loss of 5 to target unit\n"
                                 "Range = 5 Modifier = 0\n"
                                 "Fire =  750\n"
                                 "\n"
                                 "== fire\n"
                                 "Firing unit at (5, 7)\n"
                                 "    1st Foot\n"
                                 "Target unit at (5, 4)\n"
                                 "    1st Rifles\n"
                                 "-- resolved\n"
                                 "Loss of 12 to target unit\n"
                                 "Range = 3 Modifier = 0\n"
                                 "Fire =  1600\n"
                                 "\n"
                                 "== fire\n"
                                 "Firing unit at (6, 7)\n"
                                 "    2nd Foot\n"
                                 "Target unit at (5, 4)\n"
                                 "    1st Rifles\n"
                                 "-- resolved\n"
                                 "Loss of 16 to target unit\n"
                                 "Range = 4 Modifier = 0\n"
                                 "Fire =  900\n"
                                 "\n"
                                 "== melee\n"
                                 "Melee attack by\n"
                                 "    4th Foot\n"
                                 "against defenders at (9, 5)\n"
                                 "-- resolved\n"
                                 "Loss of 42 to defender and 17 to attacker\n"
                                 "Defender defeated\n"
                                 "Attack force of 385 (actual 350)\n"
                                 "Defend force of 120 (actual 120)\n"
                                 "\n"
                                 "seed 2160012191\n";

TEST(AIPhaseGolden, ASeededFirePhaseAndMeleePhase)
{
    const std::string log = PlayFireAndMelee();
    EXPECT_EQ(log, kPhaseGolden);
    // A second run from the same seed must give the same transcript, so nothing from the first run
    // carries into the next.
    EXPECT_EQ(PlayFireAndMelee(), log);
}

} // namespace
