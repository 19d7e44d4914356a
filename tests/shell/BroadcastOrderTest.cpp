// What the Command and Melee layers hand to the other players, in order with the
// redraws, the changed mark and reaction fire: a recorder in place of the broadcast
// hooks.
#include "CommandWindow.h"

#include "model/Counter.h"
#include "multiplayer/ModemHooks.h"

namespace
{
using commands_test::CommandTest;

// Every hook and reaction fire as a line, with whether the battle was marked changed
// at that moment.
class Recorder : public ModemHooks
{
  public:
    explicit Recorder(const XCWindow& window) : m_window(window) {}
    void Note(const std::string& line) { lines.push_back(line + (m_window.IsChanged() ? " changed" : "")); }
    static std::string Hex(HexCoor hex) { return std::to_string(hex.column) + "," + std::to_string(hex.row); }

    void ModemFire(int position, HexCoor firing, Direction place, HexCoor target) override
    {
        Note("fire " + std::to_string(position) + " " + Hex(firing) + " " + std::to_string(place.Value()) +
             " " + Hex(target));
    }
    void ModemMove(HexCoor from, HexCoor to) override { Note("move " + Hex(from) + " " + Hex(to)); }
    void ModemMelee(HexCoor hex) override { Note("melee " + Hex(hex)); }
    void ModemMine(HexCoor hex) override { Note("mine " + Hex(hex)); }
    void ModemHex(HexCoor hex) override { Note("hex " + Hex(hex)); }
    void ModemUnitCommand(HexCoor hex) override { Note("unit " + Hex(hex)); }
    void ModemHexReport(const char* text, HexCoor hex) override { Note("report " + Hex(hex) + " " + text); }
    void ModemObjective(HexCoor hex) override { Note("objective " + Hex(hex)); }
    void ModemRemove(HexCoor hex, const std::vector<const Item*>& units) override
    {
        std::string names;
        for (const Item* unit : units)
            names += std::string(" ") + unit->Name().Text();
        Note("remove " + Hex(hex) + names);
    }
    void ModemCapture() override { Note("capture"); }
    void ModemHexes(const List<HexCoor>& hexes) override
    {
        for (const HexCoor& hex : hexes)
            Note("hexes " + Hex(hex));
    }

    std::vector<std::string> lines;

  private:
    const XCWindow& m_window;
};

class BroadcastOrderTest : public CommandTest
{
  protected:
    BroadcastOrderTest() : recorder_(W())
    {
        W().SetHooks(&recorder_);
        W().on_reaction = [this](HexCoor hex, bool) {
            recorder_.Note("reaction " + Recorder::Hex(hex));
            return false;
        };
    }
    ~BroadcastOrderTest() override { W().SetHooks(nullptr); }
    void StackOfTwo()
    {
        Put(5, 5, ob_.colonel, Direction::Down);
        Put(5, 5, ob_.foot1, Direction::Down);
    }
    Recorder recorder_;
};

TEST_F(BroadcastOrderTest, UnitCommandsFollowUpInTheirOrder)
{
    StackOfTwo();
    const struct {
        int id;
        std::vector<int> rows;
        std::vector<std::string> lines;
    } cases[] = {
        {301, {1}, {"hex 5,5 changed"}},
        {302, {0}, {"hex 5,5 changed"}},
        // Turning: the broadcast and reaction fire before the changed mark.
        {303, {1}, {"unit 5,5", "reaction 5,5"}},
        {304, {0}, {"unit 5,5"}}, // the colonel alone draws no reaction fire
        {306, {1}, {"unit 5,5 changed", "reaction 5,5 changed"}},
        {1607, {1}, {"unit 5,5"}},
    };
    for (const auto& c : cases) {
        recorder_.lines.clear();
        Select({5, 5}, c.rows);
        W().OnCommand(c.id);
        EXPECT_EQ(recorder_.lines, c.lines) << c.id << " " << Status();
        EXPECT_TRUE(W().IsChanged()) << c.id;
    }
    // A refusal sends nothing.
    recorder_.lines.clear();
    Select({5, 5}, {});
    W().OnCommand(303);
    EXPECT_TRUE(recorder_.lines.empty());
}

TEST_F(BroadcastOrderTest, AMoveSendsTheMoveThenReactionFire)
{
    StackOfTwo();
    Select({5, 5}, {1});
    W().OnCommand(UnitsMenu::ID_MOVE_DOWN);
    EXPECT_EQ(recorder_.lines, (std::vector<std::string>{"move 5,5 5,6 changed", "reaction 5,6 changed"}));
}

TEST_F(BroadcastOrderTest, FireReportsAndTheFogOfWarText)
{
    Put(5, 8, ob_.battery, Direction::Up);
    Put(5, 4, ob_.rifles, Direction::Down);
    E().SetOnMapReports(true);
    Select({5, 8}, {0});
    W().FireAtDrop({5, 4});
    ASSERT_EQ(recorder_.lines.size(), 3u);
    EXPECT_EQ(recorder_.lines[0].rfind("fire 1 5,8 8 5,4", 0), 0u) << recorder_.lines[0];
    EXPECT_EQ(recorder_.lines[1].rfind("report 5,4 ", 0), 0u);
    EXPECT_EQ(recorder_.lines[2], "reaction 5,8 changed");
}

// Looking for reaction fire clears the marks of the units that fired before
// around the hex; the other players learn it as changed hexes.
TEST_F(BroadcastOrderTest, ReactionMarksClearedByAnActionAreSent)
{
    Put(5, 5, ob_.foot1, Direction::Down);
    Put(5, 7, ob_.rifles, Direction::Up, kReactionFired); // fired already: may not fire again
    E().SetSpotted(1, 5, 5, kSpotted);
    W().on_reaction = [this](HexCoor hex, bool reselect) { return W().AIMenu::CheckReactionFire(hex, reselect); };
    recorder_.lines.clear();
    EXPECT_FALSE(W().CheckReactionFire({5, 5}, true));
    EXPECT_EQ(recorder_.lines, std::vector<std::string>{"hexes 5,7"});
    EXPECT_FALSE(E().Stack(5, 7).Head()->data.HasFlags(kReactionFired));
    // Nothing left to clear: nothing sent.
    recorder_.lines.clear();
    EXPECT_FALSE(W().CheckReactionFire({5, 5}, true));
    EXPECT_TRUE(recorder_.lines.empty());
}

TEST_F(BroadcastOrderTest, ARefusedRemovalSendsNothing)
{
    StackOfTwo();
    Select({5, 5}, {1});
    TestPrompts().ExpectBox(IDYES);
    W().OnCommand(UnitsMenu::ID_REMOVE);
    // Not an exit hex: refused, nothing sent.
    EXPECT_TRUE(recorder_.lines.empty());
}

// The units removed are told first, while the others still hold them in the hex.
TEST_F(BroadcastOrderTest, ARemovalSendsItsUnitsBeforeTheHex)
{
    Put(5, 0, ob_.colonel, Direction::Down);
    Put(5, 0, ob_.foot1, Direction::Down);
    Select({5, 0}, {1});
    const std::string removed = E().Stack(5, 0).GetAt(2)->data.item->Name().Text();
    TestPrompts().ExpectBox(IDYES);
    W().OnCommand(UnitsMenu::ID_REMOVE);
    EXPECT_EQ(recorder_.lines, (std::vector<std::string>{"remove 5,0 " + removed + " changed",
                                                         "hex 5,0 changed", "objective 5,0 changed"}));
    EXPECT_EQ(E().Exited().Length(), 1);
}

// A resolved melee is told with its report, whatever the side not moving had
// spotted of its hex: its losses and retreats change both sides' units.
TEST_F(BroadcastOrderTest, AMeleeIsToldWhateverTheOpponentHadSpotted)
{
    for (const int32_t spotted : {0, int32_t(kSpotted)}) {
        SCOPED_TRACE(spotted);
        E().ClearMelee();
        E().Stack(5, 5).Clear();
        E().Stack(5, 4).Clear();
        E().SetPhase(3);
        Put(5, 5, ob_.foot1, Direction::Up);
        Put(5, 4, ob_.rifles, Direction::Down);
        Select({5, 5}, {0});
        TestPrompts().ExpectBox(IDOK);
        W().DropMelee({5, 4});
        ASSERT_EQ(E().defendingHex, HexCoor(5, 4));
        E().Units::SetSpotted(1, 5, 4, spotted);
        recorder_.lines.clear();
        TestPrompts().ExpectBox(IDOK);
        W().OnCommand(MeleeMenu::ID_RESOLVE_MELEE);
        ASSERT_GE(recorder_.lines.size(), 2u);
        EXPECT_EQ(recorder_.lines[0], "melee 5,4 changed");
        EXPECT_EQ(recorder_.lines[1].rfind("report 5,4 ", 0), 0u) << recorder_.lines[1];
    }
}
} // namespace
