/*
 * Tests leader replacement on a small Union corps on a 12 x 12 map. Each test places counters,
 * records a leader as lost through LeaderLost, then calls ReplaceLeaders. It checks the report,
 * the hexes listed, and the flags, facing and command of the counters placed or promoted.
 * Successors are chosen by rating, then by distance from the loss. A lost commander is filled down
 * the chain, and a brigade with no unit on the map to join keeps its record unreplaced until one
 * appears.
 */
#include "RulesTestSupport.h"

#include "rules/Replace.h"

namespace
{

// A Union corps of two divisions, each with one brigade; the second division's
// commander has the better rating.
//   5      corps "Third Corps": 5.1 leader "Gen. Dane" (rating 4)
//   5.2    division "First Division": 5.2.1 "Gen. Eyre" (3); brigade 5.2.2 "Iron
//          Brigade": 5.2.2.1 "Col. Ford" (2), 5.2.2.2 "Col. Gale" (1), units 5.2.2.3, 5.2.2.4
//   5.3    division "Second Division": 5.3.1 "Gen. Hale" (5); brigade 5.3.2 "Light
//          Brigade": 5.3.2.1 "Col. Irwin" (2), unit 5.3.2.2
struct CorpsOB {
    CompoundItem* corps;
    Leader* dane;
    CompoundItem* division1;
    Leader* eyre;
    CompoundItem* iron;
    Leader* ford;
    Leader* gale;
    UnitItem* ironFoot1;
    UnitItem* ironFoot2;
    CompoundItem* division2;
    Leader* hale;
    CompoundItem* light;
    Leader* irwin;
    UnitItem* lightFoot;
};

// Sets the leader's values through Set, always with 3 as the second argument here. It returns the
// leader so the call can wrap AddLeader.
Leader* Rated(Leader* leader, int rating)
{
    leader->Set(rating, 3);
    return leader;
}

// Only the corps is added to the OB directly. Everything below it hangs from it through the Add
// helpers, giving the tree in the comment above.
CorpsOB BuildCorps(OB& ob)
{
    CorpsOB s;
    s.corps = new CompoundItem(0, kCorps, nullptr, false);
    s.corps->SetName("Third Corps");
    ob.AddItem(s.corps);
    s.dane = Rated(AddLeader(s.corps, "Gen. Dane"), 4);
    s.division1 = AddOrganization(s.corps, kDivision, "First Division");
    s.eyre = Rated(AddLeader(s.division1, "Gen. Eyre"), 3);
    s.iron = AddOrganization(s.division1, kBrigade, "Iron Brigade");
    s.ford = Rated(AddLeader(s.iron, "Col. Ford"), 2);
    s.gale = Rated(AddLeader(s.iron, "Col. Gale"), 1);
    s.ironFoot1 = AddUnit(s.iron, "6th Foot", 300, kInfantry, 'R');
    s.ironFoot2 = AddUnit(s.iron, "7th Foot", 300, kInfantry, 'R');
    s.division2 = AddOrganization(s.corps, kDivision, "Second Division");
    s.hale = Rated(AddLeader(s.division2, "Gen. Hale"), 5);
    s.light = AddOrganization(s.division2, kBrigade, "Light Brigade");
    s.irwin = Rated(AddLeader(s.light, "Col. Irwin"), 2);
    s.lightFoot = AddUnit(s.light, "8th Foot", 300, kInfantry, 'R');
    return s;
}

class ReplaceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        engine.Build(12, 12);
        corps = BuildCorps(engine.Ob());
    }

    // The leader is lost from (c, r) as the rules lose it: recorded, then gone.
    void Lose(Item* leader, int c, int r, uint32_t flags = 0)
    {
        engine.LeaderLost(MakeCounter(leader, Direction::Up, flags), c, r, kLeaderKilled);
    }

    std::string Replace(int side = -1)
    {
        TextString report;
        // hexes is a member reused across calls, so it is cleared here. That way Hexes reports
        // only the latest call.
        hexes.Clear();
        const TextString result = engine.ReplaceLeaders(report, hexes, side);
        // The returned text and the report buffer must hold the same text.
        EXPECT_STREQ(result.Text(), report.Text());
        return report.Text();
    }

    std::vector<HexCoor> Hexes() const
    {
        std::vector<HexCoor> list;
        for (const HexCoor& hex : hexes)
            list.push_back(hex);
        return list;
    }

    TestEngine<::Replace> engine;
    CorpsOB corps;
    List<HexCoor> hexes;
};

// Ford (2) commands the Iron Brigade, and Gale (1) is the only other brigade leader on the map.
// Gale takes over in his own hex, (8, 2), far from the loss at (4, 4).
TEST_F(ReplaceTest, BrigadeCommanderIsSucceededByTheBrigadesOtherLeader)
{
    engine.Stack(5, 5).Add(MakeCounter(corps.ironFoot1));
    engine.Stack(8, 2).Add(MakeCounter(corps.gale));
    Lose(corps.ford, 4, 4);
    EXPECT_EQ(Replace(), "***** Leaders that have been replaced *****\nCol. Ford with Col. Gale at (8, 2)\n");
    EXPECT_EQ(Hexes(), std::vector<HexCoor>{HexCoor(8, 2)});
    const Counter& gale = engine.Stack(8, 2).Head()->data;
    // Gale was placed with no flags. After promotion his counter must carry kColumn and
    // kLeadsHigher.
    EXPECT_EQ(gale.flags, static_cast<uint32_t>(kColumn | kLeadsHigher));
    EXPECT_TRUE(engine.FallenLeaders().Head()->data.replaced);
    // A record is replaced once only.
    EXPECT_EQ(Replace(), "");
}

// No other Iron Brigade leader is on the map, and Eyre in (3, 4) belongs to the division. The
// spiked unit at (4, 4) is passed over, so the replacement joins (3, 4), one hex away, rather than
// (9, 9).
TEST_F(ReplaceTest, WithoutAnotherLeaderAReplacementJoinsTheNearestBrigadeUnit)
{
    engine.Stack(9, 9).Add(MakeCounter(corps.ironFoot1, Direction::Down));
    engine.Stack(3, 4).Add(MakeCounter(corps.eyre)); // a leader of another organisation
    engine.Stack(3, 4).Add(MakeCounter(corps.ironFoot2, Direction::DownLeft));
    engine.Stack(4, 4).Add(MakeCounter(corps.ironFoot1, Direction::Up, kSpiked)); // not a unit to join
    Lose(corps.ford, 4, 4, kColumn);
    EXPECT_EQ(Replace(0), "***** Leaders that have been replaced *****\n"
                          "Col. Ford with Replacement Leader at (3, 4)\n");
    const Counter& leader = engine.Stack(3, 4).Head()->data;
    EXPECT_EQ(leader.item, corps.ford);
    // The new counter reuses Ford's item and the loss flag kColumn, with kReplacement added.
    EXPECT_EQ(leader.flags, static_cast<uint32_t>(kReplacement | kColumn));
    EXPECT_EQ(leader.facing, Direction(Direction::DownLeft)); // as the hex's last counter
    // Eyre, the 7th Foot and the replacement make three counters.
    EXPECT_EQ(engine.Stack(3, 4).Length(), 3);
}

// Hale (5) outranks Eyre (3) and succeeds Dane even while out of command. Irwin then fills Hale's
// division, and a replacement fills Irwin's brigade in his hex. Hexes come back last succession
// first: (6, 7), (6, 7), (6, 6).
TEST_F(ReplaceTest, LostCorpsCommanderIsSucceededDownTheChainToABrigade)
{
    engine.Stack(2, 2).Add(MakeCounter(corps.eyre));
    engine.Stack(6, 6).Add(MakeCounter(corps.hale));
    engine.Stack(6, 7).Add(MakeCounter(corps.irwin));
    engine.Stack(7, 7).Add(MakeCounter(corps.lightFoot));
    engine.Stack(6, 6).Head()->data.SetFlags(kOutOfCommand);
    Lose(corps.dane, 1, 1);
    EXPECT_EQ(Replace(), "***** Leaders that have been replaced *****\n"
                         "Gen. Dane with Gen. Hale at (6, 6)\n"
                         "Gen. Hale with Col. Irwin at (6, 7)\n"
                         "Col. Irwin with Replacement Leader at (6, 7)\n");
    // The promoted colonel's own counter belongs to his brigade, so his
    // replacement starts in his hex.
    EXPECT_EQ(Hexes(), (std::vector<HexCoor>{HexCoor(6, 7), HexCoor(6, 7), HexCoor(6, 6)}));
    // The promotion cleared kOutOfCommand and set kColumn | kLeadsHigher, and the counter now
    // commands the corps.
    EXPECT_EQ(engine.Stack(6, 6).Head()->data.flags, static_cast<uint32_t>(kColumn | kLeadsHigher));
    EXPECT_EQ(engine.Stack(6, 6).Head()->data.CommandOrganization(), corps.corps);
    // Irwin's own counter stays in (6, 7) and now commands the second division.
    EXPECT_EQ(engine.Stack(6, 7).GetAt(2)->data.item, corps.irwin);
    EXPECT_EQ(engine.Stack(6, 7).GetAt(2)->data.CommandOrganization(), corps.division2);
}

// Eyre is raised to Hale's 5. With the loss at (8, 8), Hale at (9, 9) is nearer than Eyre at (2,
// 2) and wins.
TEST_F(ReplaceTest, EqualRatingsGoToTheNearerCandidate)
{
    corps.eyre->Set(5, 3);
    engine.Stack(2, 2).Add(MakeCounter(corps.eyre));
    engine.Stack(9, 9).Add(MakeCounter(corps.hale));
    Lose(corps.dane, 8, 8);
    EXPECT_EQ(Replace(), "***** Leaders that have been replaced *****\nGen. Dane with Gen. Hale at (9, 9)\n");
}

// Gale is not his brigade's commander, so his loss is recorded but never filled. The corps is side
// 0, so Replace(1) finds nothing. Both records stay unreplaced.
TEST_F(ReplaceTest, OnlyCommandersOfTheSideAreReplacedAndABrigadeWithoutUnitsWaits)
{
    engine.Stack(5, 5).Add(MakeCounter(corps.ironFoot1));
    Lose(corps.gale, 5, 5); // not a commander
    Lose(corps.irwin, 5, 5); // his brigade has no unit on the map
    EXPECT_EQ(Replace(1), "");
    EXPECT_EQ(Replace(0), "");
    EXPECT_EQ(engine.FallenLeaders().Length(), 2);
    for (const Fallen& fallen : engine.FallenLeaders())
        EXPECT_FALSE(fallen.replaced);

    // An uncrewed unit does not count as a brigade unit to join. Once its flags are cleared, the
    // waiting record is filled at (7, 7).
    engine.Stack(7, 7).Add(MakeCounter(corps.lightFoot, Direction::Up, kUncrewed));
    EXPECT_EQ(Replace(0), "");
    engine.Stack(7, 7).Head()->data.flags = 0;
    EXPECT_EQ(Replace(0), "***** Leaders that have been replaced *****\nCol. Irwin with Replacement Leader at (7, 7)\n");
}

} // namespace
