// Resupply from wagons: what a unit needs, how far a wagon reaches and along
// which hexes, which wagon is drawn on, and the wagons used up.

#include "CheckTestSupport.h"

namespace
{

// Each row pairs a strength with the ammunition it needs, a tenth rounded up: 41 gives 4.1 and so
// 5, 40 gives exactly 4, 9 gives 0.9 and so 1, and a strength of 0 needs nothing.
TEST(Supply, AmmunitionNeededIsATenthOfTheStrengthRoundedUp)
{
    const struct {
        int32_t strength;
        int needed;
    } rows[] = {{45, 5}, {40, 4}, {41, 5}, {1, 1}, {9, 1}, {10, 1}, {0, 0}, {6, 1}};
    for (const auto& row : rows) {
        Counter counter;
        counter.strength = row.strength;
        EXPECT_EQ(Supply::AmmoNeeded(counter), row.needed) << row.strength;
    }
}

// A unit low on ammunition at (4, 1) and one wagon; the wagon's place and what
// lies between decide whether the unit is resupplied.
struct ReachRow {
    const char* what;
    HexCoor wagon;
    std::function<void(CheckBoard&)> setup;
    bool supplied;
};

// Each row builds a fresh board with one low unit at (4, 1) and one wagon of 20, then applies its
// setup before the check runs, so no row's obstacles carry into the next.
TEST(Supply, AWagonServesWithinFiveHexesAlongHexesFreeOfTheEnemy)
{
    // (4, 1) to (4, 6) is five hexes down one column, the only shortest way.
    const std::vector<ReachRow> rows = {
        {"five hexes down the column", {4, 6}, [](CheckBoard&) {}, true},
        {"six hexes down the column", {4, 7}, [](CheckBoard&) {}, false},
        {"an enemy next to the column at (5,3)", {4, 6}, [](CheckBoard& b) { b.Put(5, 3, b.ob.rifles); }, false},
        {"an enemy on the column", {4, 6}, [](CheckBoard& b) { b.Put(4, 4, b.ob.rifles); }, false},
        {"an enemy two hexes off the column", {4, 6}, [](CheckBoard& b) { b.Put(6, 3, b.ob.rifles); }, true},
        {"an enemy next to the wagon", {4, 6}, [](CheckBoard& b) { b.Put(4, 7, b.ob.rifles); }, false},
        {"a creek across the column", {4, 6},
         [](CheckBoard& b) { b.engine.AddSide(4, 3, Direction::Up, HexsideCreek); }, false},
        {"a creek crossed by a trail", {4, 6},
         [](CheckBoard& b) {
             // The creek alone cuts the only shortest way; a trail added on the same hexside of
             // the same hex opens it again.
             b.engine.AddSide(4, 3, Direction::Up, HexsideCreek);
             b.engine.AddSide(4, 3, Direction::Up, HexsideTrail);
         },
         true},
        // Around (5, 3) by (3, 2), (3, 3), (3, 4) and (4, 4): five hexes to (4, 5).
        {"four hexes down, the column cut, five around", {4, 5}, [](CheckBoard& b) { b.Put(5, 3, b.ob.rifles); },
         true},
        {"Blocked ground is no obstacle", {4, 6},
         [](CheckBoard& b) { DrawMap(b.engine, {"", "", "", "....#"}); }, true},
    };
    for (const ReachRow& row : rows) {
        SCOPED_TRACE(row.what);
        CheckBoard board;
        Counter& unit = board.Put(4, 1, board.ob.foot1, kLowAmmo);
        // Strength 45 needs 5, so a wagon that serves drops from 20 to 15, the figure checked
        // below.
        unit.strength = 45;
        board.PutWagon(row.wagon.column, row.wagon.row, 20);
        row.setup(board);
        TextString report;
        List<HexCoor> hexes;
        board.engine.ResupplyCheck(report, hexes);
        const int32_t left = board.At(row.wagon.column, row.wagon.row, board.ob.wagon).strength;
        EXPECT_EQ(left, row.supplied ? 15 : 20);
        EXPECT_EQ(board.At(4, 1, board.ob.foot1).HasFlags(kLowAmmo), !row.supplied);
        // The unit count in the report is singular or plural by number, and a unit that is not
        // served still counts as checked.
        EXPECT_EQ(report.Text(), std::string("***** ") + (row.supplied ? "1 unit" : "0 units") +
                                     " resupplied out of 1 unit checked *****\n");
        // A served unit adds two hexes to the list, the wagon's and then the unit's; an unserved
        // one adds none.
        EXPECT_EQ(CheckBoard::HexesText(hexes), row.supplied ? std::to_string(row.wagon.column) + "," +
                                                                   std::to_string(row.wagon.row) + " 4,1 "
                                                             : "");
    }
}

TEST(Supply, AWagonInTheUnitsOwnHexServesEvenNextToTheEnemy)
{
    CheckBoard board;
    Counter& unit = board.Put(4, 4, board.ob.foot1, kNoAmmo | kLowAmmo);
    unit.strength = 40;
    // The wagon holds exactly the 4 that strength 40 needs, so the draw empties it.
    board.PutWagon(4, 4, 4);
    board.Put(4, 3, board.ob.rifles);
    TextString report;
    List<HexCoor> hexes;
    board.engine.ResupplyCheck(report, hexes);
    EXPECT_FALSE(board.At(4, 4, board.ob.foot1).HasFlags(kNoAmmo | kLowAmmo));
    EXPECT_EQ(report, "***** 1 unit resupplied out of 1 unit checked *****\n");
    // Used up in the unit's own hex: taken away at the end of the hex's step.
    EXPECT_EQ(StackItems(board.engine, 4, 4), std::vector<const Item*>{board.ob.foot1});
    // The wagon's hex and the unit's hex are the same, so it is listed twice.
    EXPECT_EQ(CheckBoard::HexesText(hexes), "4,4 4,4 ");
}

TEST(Supply, TheNearestWagonWinsAndTiesGoToTheFirstInColumnRowOrder)
{
    const struct {
        std::vector<HexCoor> wagons;
        HexCoor drawn;
    } rows[] = {
        // All two hexes from (4, 3): the lowest column, then the lowest row.
        {{{6, 3}, {4, 5}, {2, 3}}, {2, 3}},
        {{{6, 3}, {4, 5}}, {4, 5}},
        {{{4, 5}, {4, 1}}, {4, 1}},
        // Nearer beats earlier.
        {{{2, 3}, {5, 3}}, {5, 3}},
    };
    for (const auto& row : rows) {
        CheckBoard board;
        board.Put(4, 3, board.ob.foot1, kLowAmmo);
        for (const HexCoor& hex : row.wagons)
            board.PutWagon(hex.column, hex.row, 100);
        HexCoor drawn;
        // FindSupply takes the amount, here 40, out of the chosen wagon: it reads 60 afterwards,
        // while every other wagon keeps its 100.
        EXPECT_TRUE(board.engine.FindSupply(40, 4, 3, drawn));
        EXPECT_EQ(drawn, row.drawn);
        for (const HexCoor& hex : row.wagons)
            EXPECT_EQ(board.At(hex.column, hex.row, board.ob.wagon).strength, hex == row.drawn ? 60 : 100);
    }
}

TEST(Supply, AWagonWithTooLittleIsPassedOverForAFartherOne)
{
    CheckBoard board;
    board.PutWagon(4, 3, 39);
    board.PutWagon(4, 4, 39);
    board.PutWagon(4, 6, 40);
    HexCoor drawn;
    // A wagon must hold at least the amount asked for: both wagons of 39 are passed over, even the
    // one in the unit's own hex, and the one holding exactly 40 is drawn.
    EXPECT_TRUE(board.engine.FindSupply(40, 4, 3, drawn));
    EXPECT_EQ(drawn, HexCoor(4, 6));
    // The far wagon now holds nothing and the near ones still hold 39, so nothing can supply 40.
    EXPECT_FALSE(board.engine.FindSupply(40, 4, 3, drawn)) << "the far wagon is used up";
    EXPECT_EQ(board.At(4, 3, board.ob.wagon).strength, 39);
}

TEST(Supply, ARoutedUnitIsCheckedButNeverResupplied)
{
    CheckBoard board;
    board.Put(4, 4, board.ob.foot1, kLowAmmo | kRouted);
    board.Put(4, 4, board.ob.foot2, kNoAmmo);
    board.Put(8, 8, board.ob.foot3);
    board.PutWagon(4, 5, 500);
    board.Put(1, 1, board.ob.rifles, kLowAmmo);
    TextString report;
    List<HexCoor> hexes;
    // Only counters of the side to move that are short of ammunition are counted: the routed foot1
    // and foot2, not foot3 with full ammunition nor the enemy rifles.
    EXPECT_EQ(board.engine.ResupplyCheck(report, hexes),
              "***** 1 unit resupplied out of 2 units checked *****\n");
    EXPECT_TRUE(board.At(4, 4, board.ob.foot1).HasFlags(kLowAmmo));
    EXPECT_FALSE(board.At(4, 4, board.ob.foot2).HasFlags(kNoAmmo));
    // Only foot2 drew, taking 30 from the 500.
    EXPECT_EQ(board.At(4, 5, board.ob.wagon).strength, 470);
    EXPECT_TRUE(board.At(1, 1, board.ob.rifles).HasFlags(kLowAmmo)) << "only the side to move is resupplied";
}

TEST(Supply, NothingToCheckGivesNoReport)
{
    CheckBoard board;
    board.Put(4, 4, board.ob.foot1);
    board.PutWagon(4, 5, 500);
    // Filled in beforehand, so the check shows that the call empties the report instead of leaving
    // it as it was.
    TextString report = "old";
    List<HexCoor> hexes;
    EXPECT_EQ(board.engine.ResupplyCheck(report, hexes), "");
    EXPECT_EQ(report, "");
    EXPECT_TRUE(hexes.IsEmpty());
}

TEST(Supply, AWagonUsedUpElsewhereGoesAtOnceUnlessAtTheSourceHex)
{
    CheckBoard board;
    // Two units in one hex draw on the wagon two hexes away: the first empties
    // it, so the second finds none there and draws on the one behind it.
    Counter& first = board.Put(4, 1, board.ob.foot1, kLowAmmo);
    // Strength 50 needs 5, everything the near wagon holds; the second unit's strength of 30 needs
    // 3, which leaves 97 in the far wagon.
    first.strength = 50;
    board.Put(4, 1, board.ob.foot2, kLowAmmo).strength = 30;
    board.PutWagon(4, 3, 5);
    board.PutWagon(4, 5, 100);
    TextString report;
    List<HexCoor> hexes;
    board.engine.ResupplyCheck(report, hexes);
    EXPECT_EQ(report, "***** 2 units resupplied out of 2 units checked *****\n");
    EXPECT_TRUE(board.engine.Stack(4, 3).IsEmpty());
    EXPECT_EQ(board.At(4, 5, board.ob.wagon).strength, 97);
    // Both wagon hexes come first, then the unit hex they share, listed once.
    EXPECT_EQ(CheckBoard::HexesText(hexes), "4,3 4,5 4,1 ");

    // An empty wagon at the hex named as the source stays.
    board.PutWagon(6, 6, 3);
    // When the wagon's hex is also given as the source hex, the emptied counter stays on the map
    // with strength 0, unlike the wagon at (4, 3) above.
    board.engine.UseSupply(3, 6, 6, 6, 6);
    EXPECT_EQ(board.At(6, 6, board.ob.wagon).strength, 0);
}

TEST(Supply, TheSearchStaysOnTheMapAtItsEdgesAndCorners)
{
    // Each corner and edge unit first finds no wagon at all. It then finds one placed three
    // columns inward on its own row, so the search near the map's edges still reaches it.
    for (const HexCoor& unit : {HexCoor(0, 0), HexCoor(11, 0), HexCoor(0, 11), HexCoor(11, 11), HexCoor(5, 0)}) {
        CheckBoard board;
        board.Put(unit.column, unit.row, board.ob.foot1, kLowAmmo);
        HexCoor drawn;
        EXPECT_FALSE(board.engine.FindSupply(40, unit.column, unit.row, drawn));
        board.PutWagon(unit.column == 0 ? 3 : 8, unit.row, 50);
        EXPECT_TRUE(board.engine.FindSupply(40, unit.column, unit.row, drawn)) << unit.column << "," << unit.row;
    }
}

} // namespace
