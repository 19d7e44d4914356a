// Who commands what: nested organisations handed to the players of a side.

#include "../model/SmallBattle.h"

#include "multiplayer/CommandRights.h"
#include "multiplayer/Players.h"

#include <gtest/gtest.h>

namespace
{

// Side 0's players: A (11) holds the army, B (12) its First Brigade, C (13) and
// D (14) both hold the Second Brigade. Nobody plays side 1.
class CommandRightsTest : public ::testing::Test
{
  protected:
    // These ids serve both as the local player handed to Rights and as the values FindCommander
    // returns.
    static constexpr uint32_t A = 11, B = 12, C = 13, D = 14;

    // Only A gets the whole order of battle, passed as the fourth argument. B, C and D get nullptr
    // there and have one brigade each added to their organisations. C is added before D, so D is
    // the later holder of the second brigade, and At(0, 1) and At(0, 2) are B and C.
    void SetUp() override
    {
        ob = SetUpSmallBattle(units, 6, 6);
        players.AddPlayer("A", 0, A, &units.Ob());
        players.AddPlayer("B", 0, B, nullptr).organisations.Add(ob.brigade);
        players.AddPlayer("C", 0, C, nullptr).organisations.Add(ob.brigade2);
        players.AddPlayer("D", 0, D, nullptr).organisations.Add(ob.brigade2);
    }

    // Items are added in the given order, and the cases below treat the first one as stack
    // position 1, the top.
    void Place(HexCoor hex, std::initializer_list<Item*> items)
    {
        for (Item* item : items)
            units.Stack(hex.column, hex.row).Add(MakeCounter(item));
    }

    // Without a session the mode is off and the session is closed; otherwise the mode is
    // kModeCaller with the session open. The one state member is rewritten on every call.
    CommandRights Rights(uint32_t local, bool session = true)
    {
        state.mode = session ? kModeCaller : kModeOff;
        state.session_open = session;
        state.local_player = local;
        return CommandRights(state, players, units);
    }

    Units units;
    SmallOB ob;
    PlayerLists players;
    ModeState state;
};

TEST_F(CommandRightsTest, TheDeepestOrganisationWinsAndTheLaterPlayerOnATie)
{
    // The kLeadsHigher flag puts the colonel under the army rather than his brigade, so A commands
    // him.
    Counter colonel_leading_higher = MakeCounter(ob.colonel, Direction::Up, kLeadsHigher);
    struct Case {
        const char* what;
        Counter counter;
        std::optional<uint32_t> commander;
    };
    const Case cases[] = {
        {"a brigade's unit: the brigade's holder, not the army's", MakeCounter(ob.foot1), B},
        {"the brigade's leader", MakeCounter(ob.colonel), B},
        {"the brigade's leader leading the army", colonel_leading_higher, A},
        {"a unit of the army outside the brigade", MakeCounter(ob.flotilla), A},
        {"the army's leader", MakeCounter(ob.general), A},
        {"two players hold one brigade: the later", MakeCounter(ob.foot4), D},
        {"a top-level wagon: the side's Commander", MakeCounter(ob.wagon), A},
        {"a side nobody plays", MakeCounter(ob.rifles), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindCommander(players, c.counter.CommandOrganization()), c.commander);
        // For each counter, Commands holds for exactly the id FindCommander found. It holds for
        // none of the four ids when nobody plays the counter's side.
        for (uint32_t id : {A, B, C, D})
            EXPECT_EQ(Commands(players, id, c.counter), c.commander == id) << id;
    }
    EXPECT_EQ(FindCommander(players, ob.brigade), B);
    EXPECT_EQ(FindCommander(players, ob.army), A);
    EXPECT_EQ(FindCommander(players, nullptr), std::nullopt);

    // The brigade handed back to nobody: its units fall to the army's holder.
    players.At(0, 1)->organisations.Clear();
    // With B's list cleared, the brigade falls to the nearest holder above it, A with the army.
    EXPECT_EQ(FindCommander(players, ob.brigade), A);
}

TEST_F(CommandRightsTest, WithoutASessionEveryUnitAndEveryHexIsCommanded)
{
    // With the session off, B commands side 1's rifles and a hex on which nothing has been placed.
    const CommandRights rights = Rights(B, false);
    EXPECT_TRUE(rights.CommandsCounter(MakeCounter(ob.rifles)));
    EXPECT_TRUE(rights.CommandsHex(HexCoor(2, 2)));
    const int first[] = {1};
    EXPECT_TRUE(rights.CommandsUnits(first, 1, HexCoor(2, 2)));
}

TEST_F(CommandRightsTest, HexesAndSelections)
{
    const HexCoor empty(0, 0), mixed(1, 1), army_only(2, 2), captured(3, 3), not_ours(4, 4);
    Place(mixed, {ob.foot1, ob.foot4});            // B's on top, D's below
    Place(army_only, {ob.flotilla});               // A's
    Place(captured, {ob.foot2, ob.enemyBattery});  // B's and an enemy gun under it
    Place(not_ours, {ob.flotilla, ob.enemyBattery});
    EXPECT_TRUE(Rights(A).CommandsHex(army_only));
    const CommandRights b = Rights(B);
    // A hex counts for B only if some unit in it is B's. The empty hex and the hex holding only
    // A's flotilla do not count.
    EXPECT_FALSE(b.CommandsHex(empty));
    EXPECT_TRUE(b.CommandsHex(mixed));
    EXPECT_FALSE(b.CommandsHex(army_only));

    struct Case {
        const char* what;
        HexCoor hex;
        std::vector<int> positions;
        bool commanded;
    };
    // Positions are 1-based. An empty selection passes, and any position outside the stack fails.
    // An enemy unit passes only in a hex where the player commands some unit.
    const Case cases[] = {
        {"nothing selected", army_only, {}, true},
        {"the own unit on top", mixed, {1}, true},
        {"another player's unit below", mixed, {2}, false},
        {"both", mixed, {1, 2}, false},
        {"an enemy unit where the player commands one", captured, {2}, true},
        {"an enemy unit where the player commands none", not_ours, {2}, false},
        {"a position past the stack", mixed, {3}, false},
        {"a position below 1", mixed, {0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(b.CommandsUnits(c.positions.data(), static_cast<int>(c.positions.size()), c.hex), c.commanded);
    }
}

TEST_F(CommandRightsTest, AssignmentsFollowTheirPathsIntoANewOrderOfBattle)
{
    // Paths are saved before any change, with one list for each of side 0's four players.
    const OrgPaths paths = SaveOrgPaths(players, units.Ob());
    // The same order of battle made anew: other items, the same paths.
    Units renewed;
    const SmallOB fresh = SetUpSmallBattle(renewed, 6, 6);
    // A path that names nothing there any more drops out.
    players.At(0, 2)->organisations.Add(ob.enemyArmy);
    OrgPaths with_foreign = SaveOrgPaths(players, units.Ob());
    with_foreign[0][2].push_back("9.9");
    // Each saved path is looked up in the renewed order of battle. Paths that find nothing there
    // drop out, leaving every player with items of the new order of battle.
    ResolveOrgPaths(players, renewed.Ob(), with_foreign);
    ASSERT_EQ(players.At(0, 1)->organisations.Length(), 1);
    EXPECT_EQ(players.At(0, 1)->organisations.Head()->data, fresh.brigade);
    EXPECT_EQ(players.At(0, 0)->organisations.Head()->data, fresh.army);
    ASSERT_EQ(players.At(0, 2)->organisations.Length(), 1) << "the other side's army and a path to nothing drop out";
    EXPECT_EQ(players.At(0, 2)->organisations.Head()->data, fresh.brigade2);
    // The resolved assignment works on the new items: B commands the fresh brigade's unit.
    EXPECT_EQ(FindCommander(players, fresh.foot1), B);
    EXPECT_EQ(paths[0].size(), 4u);
}

} // namespace
