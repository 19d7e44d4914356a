// In network play the Command and Melee menus refuse orders to units that the
// local player does not command.
#include "CommandWindow.h"
#include "LingeringBox.h"

#include "model/Counter.h"
#include "model/Item.h"

namespace
{
using commands_test::CommandTest;

// The local player (2) holds the First Brigade; the host (1) holds the army and
// with it the gunboats, which lie on top of the brigade's foot at (5, 5).
class CommandRightsWindow : public CommandTest
{
  protected:
    void SetUp() override
    {
        W().Players().AddPlayer("Host", 0, 1, &E().Ob());
        W().Players().AddPlayer("Local", 0, 2, nullptr).organisations.Add(ob_.brigade);
        W().Players().AddPlayer("Rebel", 1, 3, &E().Ob());
        ModeState& modes = W().Modes();
        modes.mode = kModeCaller;
        modes.session_open = true;
        modes.local_player = 2;
        modes.local_side = 0;
        Put(5, 5, ob_.flotilla, Direction::Up);
        Put(5, 5, ob_.foot1, Direction::Up);
        Put(5, 4, ob_.rifles, Direction::Down);
    }
    void TearDown() override
    {
        W().Modes() = ModeState();
        W().Players().Clear();
    }
};

TEST_F(CommandRightsWindow, EveryKindOfOrderIsRefusedForAnotherPlayersUnits)
{
    const struct {
        const char* what;
        int phase;
        std::function<void()> order;
    } orders[] = {
        {"a move", 0, [this] { W().Move(5, 6); }},
        {"a fire", 1, [this] { W().FireAtDrop({5, 4}); }},
        {"a unit command", 0, [this] { W().OnCommand(306); }},
        {"a melee", 3, [this] { W().DropMelee({5, 4}); }},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.what);
        E().SetPhase(o.phase);
        Select({5, 5}, {0});
        const std::string before = Battle();
        o.order();
        EXPECT_EQ(Status(), "Units are not under your command");
        EXPECT_EQ(Battle(), before);
        // The whole stack: the own foot does not carry the gunboats along.
        Select({5, 5}, {0, 1});
        o.order();
        EXPECT_EQ(Status(), "Units are not under your command");
        EXPECT_EQ(Battle(), before);
    }
    // The own unit alone obeys.
    E().SetPhase(0);
    Select({5, 5}, {1});
    const std::string before = Battle();
    W().OnCommand(306);
    EXPECT_NE(Status(), "Units are not under your command");
    EXPECT_NE(Battle(), before);
}

// The Commander takes the units' organisation from the player while the question
// of an order to them is up (Assign, or Deassign): the player's OK orders nothing,
// here or anywhere.
TEST_F(CommandRightsWindow, AnOrderAnsweredAfterItsUnitsWereTakenAwayDoesNothing)
{
    const struct {
        const char* title;
        int command;
        int yes;
        HexCoor hex;
    } orders[] = {
        {"Confirm Spike", UnitsMenu::ID_SPIKE, IDOK, {7, 7}},
        {"Remove Dialog", UnitsMenu::ID_REMOVE, IDYES, {0, 7}},
    };
    // The battery, with a crew that has not moved to spike it; the foot on the map's edge.
    Put(7, 7, ob_.battery, Direction::Up);
    Put(7, 7, ob_.foot2, Direction::Up).movement = 0;
    Put(0, 7, ob_.foot3, Direction::Up);
    MultiPlayer& local = *W().Players().Player(2);
    for (const auto& o : orders) {
        SCOPED_TRACE(o.title);
        Select(o.hex, {0});
        const std::string before = Battle();
        LingeringBox box(o.title, 1);
        box.answer = o.yes;
        box.on_open = [&] { local.organisations.Clear(); };
        W().OnCommand(o.command);
        EXPECT_EQ(box.shown, 1);
        EXPECT_EQ(Status(), "Units are not under your command");
        EXPECT_EQ(Battle(), before);
        local.organisations.Add(ob_.brigade);
    }
}

} // namespace
