/*
 * Tests of the engine's melee step and of its resolution through MeleeOk. MeleeBoard stands the
 * 1st Foot at (5, 5), sets the engine's phase, and places enemy counters in chosen neighbouring
 * hexes. Step gives the brigade its order, starts it, then calls MeleeStep, which returns the
 * report text and writes the chosen defender hex into its out parameter. The cases check which
 * neighbour is chosen, when a ranged unit declines melee, odds, fog-of-war reports, and that
 * MeleeOk resolves only a melee that a MeleeStep announced, and only once.
 */
#include "AIBoard.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The Union's 1st Foot at (5, 5) facing Up under its brigade's order, in the
// Melee Phase; enemy riflemen of the given strength are put where a test wants
// them.
class MeleeBoard : public AIBoard
{
  public:
    static constexpr HexCoor kFrom{5, 5};

    explicit MeleeBoard(Direction facing = Direction::Up, uint32_t flags = 0)
    {
        Put(kFrom.column, kFrom.row, ob.foot1, facing, flags);
        E().SetPhase(3);
    }
    // The neighbour of kFrom in direction d, so tests place enemies relative to the attacker
    // without working out hex offsets.
    HexCoor At(Direction d) { return Beside(*this, kFrom, d); }
    Counter& Enemy(HexCoor hex, int32_t strength = 50, Item* item = nullptr)
    {
        Counter& counter = Put(hex.column, hex.row, item ? item : ob.rifles, Direction::Down);
        // Only rifles take the strength argument; any other item, such as the enemy general, keeps
        // the strength Put gave it.
        if (item == nullptr || item == ob.rifles)
            counter.strength = strength;
        return counter;
    }
    // The brigade's order made current, then one melee step.
    TextString Step(HexCoor& hex, int type = kOrderDefend)
    {
        // The order has to be given and Start called before MeleeStep, so that the brigade's order
        // is current when the melee is sought.
        Give(ob.brigade, type);
        Start();
        TextString text;
        return E().MeleeStep(text, hex);
    }
};

TEST(AIMelee, TriesTheFacingThenClockwiseThenCounterclockwise)
{
    {
        MeleeBoard board;
        board.Enemy(board.At(Direction::UpLeft));
        board.Enemy(board.At(Direction::UpRight));
        HexCoor hex;
        // Neighbours to the left and right of the facing but none ahead: the right one (clockwise)
        // is chosen, and the attacker is marked attacking with defendingHex recorded.
        const TextString text = board.Step(hex);
        EXPECT_EQ(hex, board.At(Direction::UpRight));
        const HexCoor d = board.At(Direction::UpRight);
        EXPECT_STREQ(text.Text(), ("Melee attack by\n    1st Foot\nagainst defenders at (" +
                                   std::to_string(d.column) + ", " + std::to_string(d.row) + ")")
                                      .c_str());
        EXPECT_EQ(board.E().defendingHex, hex);
        EXPECT_TRUE(board.E().Stack(5, 5).Head()->data.HasFlags(kAttacking));
    }
    {
        MeleeBoard board;
        board.Enemy(board.At(Direction::UpLeft));
        HexCoor hex;
        board.Step(hex);
        EXPECT_EQ(hex, board.At(Direction::UpLeft));
    }
    {
        MeleeBoard board;
        board.Enemy(board.At(Direction::UpLeft));
        board.Enemy(board.At(Direction::Up));
        HexCoor hex;
        board.Step(hex);
        // With an enemy straight ahead, the facing hex wins over UpLeft.
        EXPECT_EQ(hex, board.At(Direction::Up));
    }
    {
        // Nothing the counter faces: no melee, and the orders are used up.
        MeleeBoard board;
        board.Enemy(board.At(Direction::Down));
        // Starts as a real hex so that the test shows MeleeStep resets it to none.
        HexCoor hex(1, 1);
        const TextString text = board.Step(hex);
        EXPECT_STREQ(text.Text(), "");
        EXPECT_TRUE(hex.IsNone());
        EXPECT_EQ(board.E().CurrentOrder(), nullptr);
        EXPECT_TRUE(board.E().defendingHex.IsNone());
    }
}

TEST(AIMelee, RangedUnitsStayBehindTheirOwnBreastworks)
{
    for (const bool outOfAmmunition : {false, true}) {
        MeleeBoard board(Direction::Up, outOfAmmunition ? uint32_t{kNoAmmo} : 0u);
        board.E().AddBreastworks(5, 5, DirectionSet(Direction::Up));
        board.Enemy(board.At(Direction::Up));
        HexCoor hex;
        board.Step(hex);
        // With ammunition the breastworks keep the riflemen in place, so there is no melee; with
        // kNoAmmo they attack.
        EXPECT_EQ(hex.IsNone(), !outOfAmmunition) << outOfAmmunition;
    }
}

TEST(AIMelee, ALoneRangedAttackerWaitsUnlessOrderedToAttack)
{
    // Each case gives the order type, whether a friend flanks the defenders, whether the defender
    // is a gun, and whether melee is expected.
    const struct {
        int type;
        bool friendBesideDefenders;
        bool defenderIsGun;
        bool melee;
    } cases[] = {
        {kOrderDefend, false, false, false}, {kOrderNone, false, false, false},
        {kOrderAttack, false, false, true},  {kOrderAttackExtreme, false, false, true},
        {kOrderDefend, true, false, true},   {kOrderDefend, false, true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.type << test.friendBesideDefenders << test.defenderIsGun);
        MeleeBoard board;
        const HexCoor d = board.At(Direction::Up);
        if (test.defenderIsGun)
            board.Put(d.column, d.row, board.ob.enemyBattery, Direction::Down).strength = 1;
        else
            board.Enemy(d);
        // A friend beside the attacker, two hexes from the defenders.
        const HexCoor behind = board.At(Direction::Down);
        // This friend alone does not count; the first case has it and still expects no melee.
        board.Put(behind.column, behind.row, board.ob.foot4);
        if (test.friendBesideDefenders) {
            const HexCoor flank = Beside(board, d, Direction::UpRight);
            board.Put(flank.column, flank.row, board.ob.foot4);
        }
        HexCoor hex;
        board.Step(hex, test.type);
        EXPECT_EQ(!hex.IsNone(), test.melee);
    }
}

TEST(AIMelee, AHexWithoutStrengthIsAttackedAtAnyOdds)
{
    {
        MeleeBoard board;
        // The enemy general, at strength 0, is attacked.
        board.Enemy(board.At(Direction::Up), 0, board.ob.enemyGeneral);
        HexCoor hex;
        board.Step(hex);
        EXPECT_EQ(hex, board.At(Direction::Up));
    }
    {
        MeleeBoard board;
        // A defender of 900 is not attacked, and no attack state is left behind.
        board.Enemy(board.At(Direction::Up), 900);
        HexCoor hex;
        board.Step(hex);
        EXPECT_TRUE(hex.IsNone());
        EXPECT_TRUE(board.E().defendingHex.IsNone());
        EXPECT_FALSE(board.E().Stack(5, 5).Head()->data.HasFlags(kAttacking));
    }
}

TEST(AIMelee, UnderFogOfWarTheReportNamesNoUnit)
{
    MeleeBoard board;
    const HexCoor d = board.At(Direction::Up);
    board.Enemy(d);
    board.E().SetFOWFlag(0, true);
    HexCoor hex;
    const TextString text = board.Step(hex);
    EXPECT_STREQ(text.Text(), ("Melee attack by\nagainst defenders at (" + std::to_string(d.column) + ", " +
                               std::to_string(d.row) + ")")
                                  .c_str());
}

TEST(AIMelee, MeleeOkResolvesOnlyTheAnnouncedMeleeOnce)
{
    MeleeBoard board;
    const HexCoor d = board.At(Direction::Up);
    board.Enemy(d, 20);
    // Another enemy stack beside the defenders, under an order of its own.
    const HexCoor flank = Beside(board, d, Direction::UpLeft);
    board.Enemy(flank);
    board.Give(board.ob.enemyArmy);
    board.E().Orders().ClearAreas(1);

    const std::string before = BattleText(board.E());
    // Non-empty text shows that MeleeOk replaces it with an empty report when there is nothing to
    // resolve.
    TextString text("x");
    HexCoor hex(1, 1);
    EXPECT_STREQ(board.E().MeleeOk(text, hex).Text(), "");
    EXPECT_TRUE(hex.IsNone());
    // Nothing has been announced yet, so the battle is unchanged.
    EXPECT_EQ(BattleText(board.E()), before);

    board.Step(hex);
    ASSERT_EQ(hex, d);
    // Dropped by the melee rules meanwhile: nothing to resolve.
    board.E().ClearMelee();
    EXPECT_STREQ(board.E().MeleeOk(text, hex).Text(), "");
    EXPECT_TRUE(hex.IsNone());

    board.Start();
    // Start and MeleeStep announce the same melee again after ClearMelee dropped it.
    board.E().MeleeStep(text, hex);
    ASSERT_EQ(hex, d);
    // A fixed seed makes the outcome of the resolution repeatable.
    SetRandomSeed(7);
    EXPECT_STRNE(board.E().MeleeOk(text, hex).Text(), "");
    EXPECT_EQ(hex, d);
    // The attacker is either gone or marked kMeleed, depending on the result.
    EXPECT_TRUE(board.E().Stack(5, 5).IsEmpty() || board.E().Stack(5, 5).Head()->data.HasFlags(kMeleed));
    // After resolution, the enemy army's order area is the flank hex alone.
    EXPECT_EQ(board.E().Orders().FindOrder(board.ob.enemyArmy)->area, BoundingBox(flank.column, flank.row));

    const std::string after = BattleText(board.E());
    // A second call finds nothing left to resolve and leaves the battle as it was.
    EXPECT_STREQ(board.E().MeleeOk(text, hex).Text(), "");
    EXPECT_TRUE(hex.IsNone());
    EXPECT_EQ(BattleText(board.E()), after);
}

} // namespace
