// Isolation: which hexes trace to a source of supply, how the enemy, his zones
// of control, creeks and water cut the line, what is never isolated, the report
// and the guns' ammunition of units that are not cut off.

#include "CheckTestSupport.h"

namespace
{

// A lane of land along row 2 from the left edge to column 8 between water; the
// unit at its end (8, 2) traces back along the lane or not at all.
class LaneBoard : public CheckBoard
{
  public:
    // Twelve columns by five rows, and only row 2 from column 0 to column 8 is land. The unit at
    // (8, 2) therefore has no land neighbour but (7, 2) and can trace only west along the row to
    // the left edge.
    LaneBoard() : CheckBoard(12, 5)
    {
        DrawMap(engine, {"~~~~~~~~~~~~", "~~~~~~~~~~~~", ".........~~~", "~~~~~~~~~~~~", "~~~~~~~~~~~~"});
        engine.SetOptions(kDefaultRules | kRuleIsolation);
    }

    // The report; the unit at the lane's end is then isolated or not.
    std::string Check()
    {
        // hexes is emptied first, so after each call it holds only the hexes this check changed;
        // the ammunition test relies on this when it expects an empty list after a check that only
        // refilled a gun.
        hexes.Clear();
        TextString report;
        engine.IsolationCheck(report, hexes);
        return report.Text();
    }

    // Hexes whose isolation mark changed in the last check, as IsolationCheck appends them; in the
    // afloat test it reads "6,2 8,1 8,2 ", where two marks came off and one went on.
    List<HexCoor> hexes;
};

// One row of the lane table: a label for the trace output, a change made after the unit is placed
// at (8, 2), and whether that unit must then be cut off.
struct LaneRow {
    const char* what;
    std::function<void(LaneBoard&)> setup;
    bool isolated;
};

TEST(Isolation, TheLineToASourceIsCutByTheEnemyHisZonesCreeksAndWater)
{
    // Enemy rifles on (5, 1) face Down toward the lane hex (5, 2). The rows show this zone cuts
    // the line only while the rifles face the lane and are not routed, and only when the hex is
    // not held by the unit's side.
    const auto zone = [](LaneBoard& b) { b.Put(5, 1, b.ob.rifles, 0, Direction::Down); };
    // Adds a hexside of the given kind on the UpRight side of (4, 2); the creek row shows that
    // this side lies on the lane's path.
    const auto side = [](LaneBoard& b, int kind) { b.engine.AddSide(4, 2, Direction::UpRight, kind); };
    // Turns (5, 2) to water, so only a ford or a bridge can carry the trace across it.
    const auto water = [](LaneBoard& b) { b.engine.SetTerrain(5, 2, TerrainWater); };
    const std::vector<LaneRow> rows = {
        {"an open lane", [](LaneBoard&) {}, false},
        {"an enemy zone across the lane", zone, true},
        {"an enemy zone over a hex the side holds", [&](LaneBoard& b) { zone(b); b.Put(5, 2, b.ob.foot2); }, false},
        {"a zone of a routed enemy", [](LaneBoard& b) { b.Put(5, 1, b.ob.rifles, kRouted, Direction::Down); }, false},
        {"an enemy zone facing away", [](LaneBoard& b) { b.Put(5, 1, b.ob.rifles, 0, Direction::Up); }, false},
        {"an enemy in the lane", [](LaneBoard& b) { b.Put(5, 2, b.ob.enemyWagon); }, true},
        {"a creek", [&](LaneBoard& b) { side(b, HexsideCreek); }, true},
        {"a creek crossed by a pike", [&](LaneBoard& b) { side(b, HexsideCreek); side(b, HexsidePike); }, false},
        {"a stream", [&](LaneBoard& b) { side(b, HexsideStream); }, false},
        {"a cut", [&](LaneBoard& b) { b.engine.SetSideSet(4, 2, HexsideCut, DirectionSet(Direction::UpRight)); },
         false},
        {"water", water, true},
        {"a ford", [&](LaneBoard& b) { water(b); b.engine.AddSide(5, 2, Direction::Up, HexsideTrail); }, false},
        {"a bridge into the water",
         [&](LaneBoard& b) {
             water(b);
             // A bridge of value 50 on the crossing side carries the trace over the water; the
             // next row's 49 cuts it, so 50 is the least value that serves infantry here.
             b.engine.SetBridge(4, 2, Bridge{Direction::UpRight, 50});
         },
         false},
        {"a bridge too weak for infantry",
         [&](LaneBoard& b) {
             water(b);
             b.engine.SetBridge(4, 2, Bridge{Direction::UpRight, 49});
         },
         true},
        {"a bridge along another hexside",
         [&](LaneBoard& b) {
             water(b);
             // The value is 200, but the bridge is on the Down side of (4, 2), not the side the
             // lane crosses, so the water still cuts.
             b.engine.SetBridge(4, 2, Bridge{Direction::Down, 200});
         },
         true},
        {"the side's own source hex behind the cut",
         [&](LaneBoard& b) {
             zone(b);
             // A source of side 0, the unit's side, at (7, 2) lies between the zone and the unit,
             // so the trace ends there before reaching the cut.
             b.engine.SetSource(7, 2, 0);
         },
         false},
        {"the enemy's source hex behind the cut",
         [&](LaneBoard& b) {
             zone(b);
             // The same hex as a source of side 1 does not serve the unit.
             b.engine.SetSource(7, 2, 1);
         },
         true},
        {"Blocked ground behind the cut",
         [&](LaneBoard& b) {
             zone(b);
             // Blocked terrain at (7, 2) leaves the unit not isolated, just as the side's own
             // source does in the row above.
             b.engine.SetTerrain(7, 2, TerrainBlocked);
         },
         false},
    };
    for (const LaneRow& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh board for each row, so no setup carries into the next.
        LaneBoard board;
        Counter& unit = board.Put(8, 2, board.ob.foot1);
        row.setup(board);
        // The report is a fixed header line followed by one "name at (column, row)" line per
        // isolated unit; it is empty when there are none.
        EXPECT_EQ(board.Check(), row.isolated ? "***** The following units are isolated *****\n1st Foot at (8, 2)\n" : "");
        EXPECT_EQ(unit.HasFlags(kIsolated), row.isolated);
        // Reached marks the hexes the flood got to, so here it is exactly the opposite of the
        // isolation mark.
        EXPECT_EQ(board.engine.Reached(8, 2), !row.isolated);
        // The unit starts unmarked, so its hex is listed only when the check puts the mark on.
        EXPECT_EQ(CheckBoard::HexesText(board.hexes), row.isolated ? "8,2 " : "");
    }
}

TEST(Isolation, AUnitOnTheMapsEdgeIsNeverCutOff)
{
    // One hex on each edge: left, top, right and bottom.
    for (const HexCoor& hex : {HexCoor(0, 2), HexCoor(5, 0), HexCoor(11, 3), HexCoor(6, 4)}) {
        LaneBoard board;
        Counter& unit = board.Put(hex.column, hex.row, board.ob.foot1);
        // Every on-map neighbour gets enemy rifles facing the unit; Adjacent returns false off the
        // map, so nothing is placed there.
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            HexCoor n;
            if (board.engine.Adjacent(d, hex.column, hex.row, n))
                board.Put(n.column, n.row, board.ob.rifles, 0, d.Opposite());
        }
        EXPECT_EQ(board.Check(), "");
        EXPECT_FALSE(unit.HasFlags(kIsolated));
    }
}

TEST(Isolation, GunboatsAbandonedGunsAndUnitsAfloatAreNeverIsolated)
{
    LaneBoard board;
    // (8, 2) becomes water, so foot1 there is afloat; the zone at (5, 1) cuts off every hex of the
    // lane east of column 5.
    board.engine.SetTerrain(8, 2, TerrainWater);
    board.Put(5, 1, board.ob.rifles, 0, Direction::Down);
    // At (7, 2), behind the cut, sit a gunboat, a spiked battery and an already marked foot3; only
    // foot3 keeps a mark afterwards.
    board.Put(7, 2, board.ob.flotilla);
    board.Put(7, 2, board.ob.battery, kSpiked);
    board.Put(7, 2, board.ob.foot3, kIsolated);
    // An uncrewed battery that starts marked has the mark taken off, as does foot1 afloat.
    board.Put(6, 2, board.ob.battery, kUncrewed | kIsolated);
    Counter& afloat = board.Put(8, 2, board.ob.foot1, kIsolated);
    // A bridged water hex is land for this rule.
    board.engine.SetTerrain(8, 1, TerrainWater);
    // Bridged water counts as land, so foot2 here is judged and found cut off.
    board.engine.SetBridge(8, 1, Bridge{Direction::UpRight, 200});
    Counter& onBridge = board.Put(8, 1, board.ob.foot2);
    EXPECT_EQ(board.Check(),
              "***** The following units are isolated *****\n3rd Foot at (7, 2)\n2nd Foot at (8, 1)\n");
    for (const Counter& counter : board.engine.Stack(7, 2))
        EXPECT_EQ(counter.HasFlags(kIsolated), counter.item == board.ob.foot3) << counter.Name();
    EXPECT_FALSE(board.engine.Stack(6, 2).Head()->data.HasFlags(kIsolated));
    EXPECT_FALSE(afloat.HasFlags(kIsolated));
    EXPECT_TRUE(onBridge.HasFlags(kIsolated));
    // 6,2 and 8,2 lose their marks and 8,1 gains one; 7,2 is absent because foot3 was already
    // marked and the others stay unmarked.
    EXPECT_EQ(CheckBoard::HexesText(board.hexes), "6,2 8,1 8,2 ");
}

TEST(Isolation, EightIsolatedUnitsAreNamedAndTheRestAreOthers)
{
    LaneBoard board;
    board.Put(5, 1, board.ob.rifles, 0, Direction::Down);
    Item* const units[] = {board.ob.foot1, board.ob.foot2, board.ob.foot3, board.ob.horse, board.ob.foot4};
    // Ten counters cycle through the five units: i from 0 to 4 at (6, 2), and 5 to 9 at (7, 2).
    for (int i = 0; i < 10; ++i)
        board.Put(6 + i / 5, 2, units[i % 5]);
    const std::string report = board.Check();
    std::string expected = "***** The following units are isolated *****\n";
    // The first eight in placement order are named, five at column 6 and three at column 7; the
    // last two fall under "and others...".
    for (int i = 0; i < 8; ++i)
        expected += std::string(units[i % 5]->Name().Text()) + " at (" + std::to_string(6 + i / 5) + ", 2)\n";
    EXPECT_EQ(report, expected + "and others...\n");
    // The two unnamed counters are marked all the same.
    for (int c : {6, 7})
        for (const Counter& counter : board.engine.Stack(c, 2))
            EXPECT_TRUE(counter.HasFlags(kIsolated));
}

TEST(Isolation, GunsNotCutOffGainAmmunitionOneStepPerCheckWhileTheSideHasAny)
{
    LaneBoard board;
    board.engine.SetAmmo(0, 100);
    Counter& gun = board.Put(8, 2, board.ob.battery, kNoAmmo);
    Counter& foot = board.Put(8, 2, board.ob.foot1, kNoAmmo);
    // First check: no ammunition steps up to low.
    board.Check();
    EXPECT_EQ(gun.flags & (kNoAmmo | kLowAmmo), uint32_t{kLowAmmo});
    EXPECT_TRUE(board.hexes.IsEmpty()) << "only a changed isolation mark lists the hex";
    // Second check: low steps up to full, clearing both flags.
    board.Check();
    EXPECT_FALSE(gun.HasFlags(kNoAmmo | kLowAmmo));
    EXPECT_TRUE(foot.HasFlags(kNoAmmo)) << "only guns";

    // Cut off, or with no gun ammunition left, nothing changes.
    gun.SetFlags(kNoAmmo);
    // The zone cuts the lane, so the isolated gun gets nothing.
    board.Put(5, 1, board.ob.rifles, 0, Direction::Down);
    board.Check();
    EXPECT_TRUE(gun.HasFlags(kNoAmmo));
    board.engine.Stack(5, 1).Clear();
    // The zone is gone but the side's ammunition is 0, so the gun, no longer cut off, still gets
    // nothing.
    board.engine.SetAmmo(0, 0);
    board.Check();
    EXPECT_TRUE(gun.HasFlags(kNoAmmo));
    EXPECT_FALSE(gun.HasFlags(kIsolated));
    EXPECT_EQ(CheckBoard::HexesText(board.hexes), "8,2 ") << "the mark came off";
}

TEST(Isolation, OnlyTheSideToMoveIsJudged)
{
    LaneBoard board;
    // Side 1's rifles start marked while side 0 is to move; the open lane would clear the mark if
    // they were judged.
    Counter& enemy = board.Put(8, 2, board.ob.rifles, kIsolated);
    EXPECT_EQ(board.Check(), "");
    EXPECT_TRUE(enemy.HasFlags(kIsolated));
    // With side 1 to move, the same check judges the rifles and clears the mark.
    board.engine.SetSideToMove(1);
    board.Check();
    EXPECT_FALSE(enemy.HasFlags(kIsolated));
}

// The flood keeps its own stack: over an open map it goes one hex deeper for
// every hex of the map (a million here), which no program stack would hold.
TEST(Isolation, AFloodOverALargeMapKeepsItsOwnStack)
{
    constexpr int kSide = 1000;
    // A plain board, with no map drawn and no extra rules set.
    CheckBoard board(kSide, kSide);
    Isolation& engine = board.engine;
    board.Put(kSide - 2, kSide / 2, board.ob.foot1);
    TextString report;
    List<HexCoor> hexes;
    engine.IsolationCheck(report, hexes);
    EXPECT_EQ(report, "");
    // Both the centre and the corner farthest from the unit were reached, so the flood covered the
    // map.
    EXPECT_TRUE(engine.Reached(kSide / 2, kSide / 2));
    EXPECT_TRUE(engine.Reached(kSide - 1, kSide - 1));
}

} // namespace
