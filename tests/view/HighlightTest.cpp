// The unit highlight modes, their setters and the two map texts of the forces layer.
#include "ViewTestSupport.h"

#include "../model/SmallBattle.h"
#include "view/Draw.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// An engine whose fog of war the test sets per side.
class FogBattle : public BattleEngine
{
  public:
    // Only sides 0 and 1 can have fog; any other side number reads as no fog and never indexes the
    // two-element array.
    bool IsFOW(int side) const override { return (side == 0 || side == 1) && fog[side]; }
    bool fog[2] = {false, false};
};

// Counts each Redraw before passing it on, so the tests can tell whether a setter or a new phase
// asked for a redraw and how many times.
class RedrawCountingView : public Draw
{
  public:
    explicit RedrawCountingView(const BattleEngine& engine) : Draw(engine) {}
    void Redraw() override
    {
        ++redraws;
        Draw::Redraw();
    }
    int redraws = 0;
};

class HighlightTest : public testing::Test
{
  public:
    // Fills battle_ with a 12 x 12 battle and keeps its order of battle, whose items the cases
    // place on the map.
    HighlightTest() { ob_ = SetUpSmallBattle(battle_, 12, 12); }
    // Adds a counter facing Up with the given flags to the stack at (c, r) and returns the stack's
    // head counter, which callers change in place or test.
    Counter& Put(int c, int r, Item* item, uint32_t flags = 0)
    {
        battle_.Stack(c, r).Add(MakeCounter(item, Direction::Up, flags));
        return battle_.Stack(c, r).Head()->data;
    }
    ArtHome home_;
    FogBattle battle_;
    SmallOB ob_;
    // Declared after battle_, so the engine it keeps a reference to is built first; ob_ is filled
    // only in the constructor body, after every member exists.
    RedrawCountingView view_{battle_};
};

struct ModeCase {
    const char* name;
    int mode;
    // The setup places the counter and makes any other changes before the fog flag is applied.
    std::function<Counter&(HighlightTest&)> setup; // the counter tested, at hex (4, 4)
    bool fog;                                      // fog of war on the counter's side (0)
    bool expected;
};

// Each case builds a fresh hex and switches on one mode; mode -1 means no mode, and mode 16 shows
// that an unknown number behaves the same way.
TEST_F(HighlightTest, EachModeAndFogOfWar)
{
    auto unit = [](uint32_t flags) {
        return [flags](HighlightTest& t) -> Counter& { return t.Put(4, 4, t.ob_.foot1, flags); };
    };
    // Puts a plain foot1 on (4, 4) and then applies the change, so one helper covers spotting,
    // stacking and edited fields.
    auto with = [](std::function<void(HighlightTest&, Counter&)> change, uint32_t flags = 0) {
        return [change, flags](HighlightTest& t) -> Counter& {
            Counter& counter = t.Put(4, 4, t.ob_.foot1, flags);
            change(t, counter);
            return counter;
        };
    };
    auto leader = [](uint32_t flags) {
        return [flags](HighlightTest& t) -> Counter& {
            return t.Put(4, 4, t.ob_.colonel, flags);
        };
    };
    // The spotting is recorded for side 1, the side opposite the counter's; kSpotted highlights in
    // mode 0 while kDetectedOnly does not.
    auto spotted = with([](HighlightTest& t, Counter&) { t.battle_.SetSpotted(1, 4, 4, kSpotted); });
    auto detected = with([](HighlightTest& t, Counter&) { t.battle_.SetSpotted(1, 4, 4, kDetectedOnly); });
    // Sets phase 3 before placing the unit; the mode 1 cases show that in this phase meleed units
    // highlight and fired ones do not.
    auto melee_phase = [](uint32_t flags) {
        return [flags](HighlightTest& t) -> Counter& {
            t.battle_.SetPhase(3);
            return t.Put(4, 4, t.ob_.foot1, flags);
        };
    };
    // A second unit, foot4, on the same hex makes the stack mixed for mode 9; a lone foot1 is not
    // mixed.
    auto mixed = with([](HighlightTest& t, Counter&) { t.Put(4, 4, t.ob_.foot4); });
    auto weak = with([](HighlightTest&, Counter& c) { c.strength = 100; });
    // Fatigue 600 highlights in mode 12 and 599 does not, so these two cases bracket the
    // threshold.
    auto tired = with([](HighlightTest&, Counter& c) { c.fatigue = 600; });
    auto rested = with([](HighlightTest&, Counter& c) { c.fatigue = 599; });
    auto moved = with([](HighlightTest&, Counter& c) { c.movement = 2; });
    auto wagon = [](HighlightTest& t) -> Counter& {
        return t.Put(4, 4, t.ob_.wagon);
    };
    const ModeCase cases[] = {
        {"no mode: attacking", -1, unit(kAttacking), false, true},
        {"no mode: plain", -1, unit(kFired), false, false},
        {"an unknown mode reads as none", 16, unit(kAttacking), false, true},
        {"spotted", 0, spotted, false, true},
        {"detected only", 0, detected, false, false},
        {"fired outside the melee phase", 1, unit(kFired), false, true},
        {"meleed outside the melee phase", 1, unit(kMeleed), false, false},
        {"meleed in the melee phase", 1, melee_phase(kMeleed), false, true},
        {"fired in the melee phase", 1, melee_phase(kFired), false, false},
        {"moved", 2, moved, true, true},
        {"not moved", 2, unit(0), false, false},
        {"routed under fog", 3, unit(kRouted), true, true},
        {"disrupted unit under fog", 4, unit(kDisrupted), true, true},
        {"disrupted leader under fog", 4, leader(kDisrupted), true, false},
        {"disrupted leader", 4, leader(kDisrupted), false, true},
        {"wagons", 5, wagon, false, true},
        {"not wagons", 5, unit(0), false, false},
        {"below strength", 6, weak, false, true},
        {"below strength under fog", 6, weak, true, false},
        {"full strength", 6, unit(0), false, false},
        {"fixed", 7, unit(kFixed), false, true},
        {"fixed under fog", 7, unit(kFixed), true, false},
        {"isolated under fog", 8, unit(kIsolated), true, true},
        {"mixed", 9, mixed, false, true},
        {"mixed under fog", 9, mixed, true, false},
        {"alone is not mixed", 9, unit(0), false, false},
        {"low on ammunition", 11, unit(kLowAmmo), false, true},
        {"out of ammunition under fog", 11, unit(kNoAmmo), true, false},
        {"uncrewed under fog", 11, unit(kUncrewed), true, true},
        {"high fatigue", 12, tired, false, true},
        {"high fatigue under fog", 12, tired, true, false},
        {"fatigue just below", 12, rested, false, false},
        {"detached", 13, unit(kOutOfCommand), false, true},
        {"detached under fog", 13, unit(kOutOfCommand), true, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int side = 0; side < 2; ++side)
            battle_.fog[side] = false;
        battle_.SetPhase(0);
        battle_.Stack(4, 4).Clear();
        battle_.ClearSpotted();
        Counter& counter = c.setup(*this);
        // Fog is set only after the setup has run, so the setup never sees it.
        battle_.fog[0] = c.fog;
        // Clearing first matters because toggling the mode that is already active switches it off.
        view_.ClearHighlight();
        view_.ToggleHighlightMode(c.mode);
        EXPECT_EQ(view_.IsHighlighted(counter, 4, 4), c.expected);
    }
}

TEST_F(HighlightTest, OrganizationModeAndItsSetters)
{
    const Counter foot1 = MakeCounter(ob_.foot1), foot4 = MakeCounter(ob_.foot4);
    // Reset so the count covers only the organisation setters below.
    view_.redraws = 0;
    view_.HighlightOrganization(ob_.brigade);
    EXPECT_EQ(view_.HighlightMode(), 10);
    EXPECT_TRUE(view_.IsHighlighted(foot1, 1, 1));
    // foot4 lies outside the brigade, so only the army, set below, highlights it.
    EXPECT_FALSE(view_.IsHighlighted(foot4, 1, 1));
    EXPECT_EQ(view_.redraws, 1);
    // The same organisation again draws nothing.
    view_.HighlightOrganization(ob_.brigade);
    EXPECT_EQ(view_.redraws, 1);
    // An organisation above highlights everything below it.
    view_.HighlightOrganization(ob_.army);
    EXPECT_TRUE(view_.IsHighlighted(foot4, 1, 1));
    view_.HighlightOrganization(nullptr);
    EXPECT_EQ(view_.HighlightMode(), -1);

    // Choosing the active mode again switches it off; another replaces it.
    view_.ToggleHighlightMode(3);
    view_.ToggleHighlightMode(5);
    EXPECT_EQ(view_.HighlightMode(), 5);
    view_.ToggleHighlightMode(5);
    EXPECT_EQ(view_.HighlightMode(), -1);

    // Clearing the battery highlight under another mode changes nothing.
    view_.ToggleHighlightMode(7);
    // ClearBatteryHighlight acts only while the battery mode, 14, is active; under mode 7 it
    // neither changes the mode nor redraws.
    const int before = view_.redraws;
    view_.ClearBatteryHighlight();
    EXPECT_EQ(view_.HighlightMode(), 7);
    EXPECT_EQ(view_.redraws, before);
    view_.HighlightBattery(3, 2, 2, Direction::DownRight);
    EXPECT_EQ(view_.HighlightMode(), 14);
    view_.ClearBatteryHighlight();
    EXPECT_EQ(view_.HighlightMode(), -1);
}

TEST_F(HighlightTest, NewPhaseRedrawsOnlyForModesThePhaseChanges)
{
    // Covers no mode and modes 0 to 15. Modes 5, 6, 10, 14 and 15 are left out of the list below,
    // so for example mode 6 (below strength) expects no redraw while mode 12 (fatigue) expects
    // one.
    for (int mode = -1; mode < 16; ++mode) {
        view_.ClearHighlight();
        if (mode >= 0)
            view_.ToggleHighlightMode(mode);
        view_.redraws = 0;
        view_.RedrawForNewPhase();
        const bool changes = mode == 0 || mode == 1 || mode == 2 || mode == 3 || mode == 4 || mode == 7 ||
                             mode == 8 || mode == 9 || mode == 11 || mode == 12 || mode == 13;
        EXPECT_EQ(view_.redraws, changes ? 1 : 0) << mode;
    }
    view_.ClearHighlight();
    // With no highlight mode, showing AI orders alone is enough to make a new phase redraw.
    view_.ToggleAIOrders();
    view_.redraws = 0;
    view_.RedrawForNewPhase();
    EXPECT_EQ(view_.redraws, 1);
}

// The battery's targets: spotted, held by the side not moving, in range, in the front
// arc and in sight; the sight test leaves the engine's blocking hex alone.
TEST_F(HighlightTest, BatteryTargets)
{
    // With side 0 to move, the rifles of side 1 that side 0 has spotted are the candidate targets.
    battle_.SetSideToMove(0);
    const Counter rifles = MakeCounter(ob_.rifles);
    auto enemy_at = [&](int c, int r) {
        Put(c, r, ob_.rifles);
        battle_.SetSpotted(0, c, r, kSpotted);
    };
    enemy_at(2, 0); // in front (Up), 3 hexes
    enemy_at(2, 7); // behind
    enemy_at(2, 9); // behind and out of range
    Put(5, 3, ob_.rifles); // unspotted
    // A marker hex set beforehand lets the test check that the battery's sight test leaves the
    // engine's blocking hex unchanged.
    battle_.SetBlockingHex(HexCoor(7, 7));
    view_.HighlightBattery(3, 2, 3, Direction::Up);
    EXPECT_TRUE(view_.IsHighlighted(rifles, 2, 0));
    EXPECT_FALSE(view_.IsHighlighted(rifles, 2, 7));
    EXPECT_FALSE(view_.IsHighlighted(rifles, 2, 9));
    EXPECT_FALSE(view_.IsHighlighted(rifles, 5, 3));
    EXPECT_EQ(battle_.BlockingHex(), HexCoor(7, 7));
    // Held by the side to move: not a target.
    battle_.SetSideToMove(1);
    EXPECT_FALSE(view_.IsHighlighted(rifles, 2, 0));
}

TEST_F(HighlightTest, CommandedUnitsTakeTheMostSpecificLeaderOfEachList)
{
    auto list = [](std::initializer_list<const Item*> items) {
        List<const Item*> out;
        for (const Item* item : items)
            out.Add(item);
        return out;
    };
    // The walk: the most specific item of the list that contains the organisation.
    EXPECT_EQ(ForcesDraw::MostSpecificContaining(list({ob_.army, ob_.brigade}), ob_.brigade), ob_.brigade);
    EXPECT_EQ(ForcesDraw::MostSpecificContaining(list({ob_.brigade, ob_.army}), ob_.brigade), ob_.brigade);
    EXPECT_EQ(ForcesDraw::MostSpecificContaining(list({ob_.brigade2}), ob_.brigade), nullptr);
    EXPECT_EQ(ForcesDraw::MostSpecificContaining(list({}), ob_.brigade), nullptr);

    const Counter foot1 = MakeCounter(ob_.foot1), foot4 = MakeCounter(ob_.foot4);
    // Each case gives the local and the other leader lists. With army local and brigade other,
    // foot1's most specific leader is the brigade from the other list, so it is not highlighted,
    // while foot4, inside only the army, is. When the brigade is in both lists, the local one
    // wins.
    const struct {
        std::initializer_list<const Item*> local, other;
        bool foot1, foot4;
    } cases[] = {
        {{ob_.army}, {}, true, true},
        {{ob_.army}, {ob_.brigade}, false, true},
        {{ob_.brigade}, {ob_.army}, true, false},
        {{ob_.brigade}, {ob_.brigade}, true, false},
        {{}, {ob_.army}, false, false},
    };
    for (const auto& c : cases) {
        view_.HighlightCommandedUnits(list(c.local), list(c.other));
        EXPECT_EQ(view_.HighlightMode(), 15);
        EXPECT_EQ(view_.IsHighlighted(foot1, 1, 1), c.foot1);
        EXPECT_EQ(view_.IsHighlighted(foot4, 1, 1), c.foot4);
    }
}

// The 2D base cell: 12 for side 1, 15 for side 0, plus 1 highlighted, plus 2 in the
// alternative colour.
TEST_F(HighlightTest, BaseCellsTwelveToSeventeen)
{
    // Both units are routed, so mode 3 highlights each of them.
    Put(4, 4, ob_.foot1, kRouted);
    Put(6, 6, ob_.rifles, kRouted);
    const struct {
        int mode;
        bool alternative;
        int side0, side1;
    } cases[] = {{-1, false, 15, 12}, {3, false, 16, 13}, {3, true, 17, 14}};
    for (const auto& c : cases) {
        // The flag is global and is reset after the loop so that later tests start without the
        // alternative colour.
        SetAlternativeHighlightColorFlag(c.alternative);
        view_.ClearHighlight();
        if (c.mode >= 0)
            view_.ToggleHighlightMode(c.mode);
        view_.SetZoom(1, 0, 0);
        for (const auto& [hex, cell] : {std::pair{HexCoor(4, 4), c.side0}, std::pair{HexCoor(6, 6), c.side1}}) {
            RecordingCanvas dc;
            view_.RegionDraw(dc, hex.column, hex.row, 1, 1);
            const QPoint source = view_.CellPosition(cell);
            std::ostringstream expected;
            expected << "cell 2DSymbols50 " << source.x() << "," << source.y() << " 32x32";
            ASSERT_FALSE(dc.Lines().empty());
            // A prefix check: the first drawing line must start with the copy of the expected 32 x
            // 32 cell from the symbol sheet.
            EXPECT_EQ(dc.Lines().front().rfind(expected.str(), 0), 0u) << dc.Lines().front();
        }
    }
    SetAlternativeHighlightColorFlag(false);
}

TEST(StrengthText, MenAndGunsUnderFogAndTheHiddenUnitsRule)
{
    // Under fog each digit after the first becomes X, and a single digit becomes X, as in 1234
    // giving "1XXX" and 9 giving "X". With the hidden-units rule and concealment every digit
    // becomes X, as in 100 giving "XXX". A trench hides the guns as "X" unless sighted, and plus
    // adds "+" after the guns. Zero men leave only the guns, as in "6".
    const struct {
        int men, guns;
        bool plus, fog, rule, concealed, trench, sighted;
        const char* text;
    } cases[] = {
        {0, 0, false, false, false, false, false, false, ""},
        {1234, 6, false, false, false, false, false, false, "1234 / 6"},
        {0, 6, false, false, false, false, false, false, "6"},
        {9, 0, false, true, false, false, false, false, "X"},
        {10, 0, false, true, false, false, false, false, "1X"},
        {99, 0, false, true, false, false, false, false, "9X"},
        {100, 0, false, true, false, false, false, false, "1XX"},
        {999, 0, false, true, false, false, false, false, "9XX"},
        {1000, 0, false, true, false, false, false, false, "1XXX"},
        {1234, 0, false, true, true, false, false, true, "1XXX"},
        {10, 0, false, true, true, true, false, false, "XX"},
        {100, 0, false, true, true, true, false, false, "XXX"},
        {1234, 0, false, true, true, true, true, false, "XXXX"},
        {9, 0, false, true, true, true, false, false, "X"},
        // The second text under fog: limbered guns left out give a plus.
        {0, 4, true, true, false, false, false, false, "4+"},
        {0, 0, true, true, false, false, false, false, "0"},
        {0, 0, true, true, true, false, false, false, "X"},
        {500, 4, false, true, true, false, true, false, "5XX / X"},
        {500, 4, false, true, true, false, true, true, "5XX / 4"},
        {500, 4, true, true, true, false, false, false, "5XX / 4+"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForcesDraw::StrengthText(c.men, c.guns, c.plus, c.fog, c.rule, c.concealed, c.trench, c.sighted),
                  c.text)
            << c.men << " men, " << c.guns << " guns";
}

TEST_F(HighlightTest, MapTextsAtTheHexCentre)
{
    Put(4, 4, ob_.foot1);
    Put(4, 4, ob_.battery);
    for (int zoom = 1; zoom < 3; ++zoom) {
        view_.SetZoom(zoom, 0, 0);
        // The toggle flips the setting, so it is called only when the setting is off.
        if (!view_.MapUnitStrength())
            view_.ToggleMapUnitStrength();
        // foot1 and the battery together read "400 / 6"; an empty hex reads as an empty string.
        EXPECT_EQ(view_.UnitStrengthText(4, 4), "400 / 6");
        EXPECT_EQ(view_.UnitStrengthText(5, 5), "");
        RecordingCanvas dc;
        const QPoint centre = view_.HexCentre(4, 4);
        // Draws only a 4 x 4 rectangle around the centre, which is enough to catch the hex's
        // strength text.
        view_.DrawMap(dc, QRect(centre - QPoint(2, 2), QSize(4, 4)));
        const std::vector<std::string> texts = LinesStarting(dc.Lines(), "text ");
        // The text is drawn five times: four white copies offset around it, then the black text, 3
        // pixels below the centre.
        ASSERT_EQ(texts.size(), 5u);
        // Four white copies around, the black text last.
        EXPECT_NE(texts[0].find("#ffffff"), std::string::npos);
        std::ostringstream last;
        last << "text " << centre.x() << "," << centre.y() + 3 << " #000000";
        EXPECT_EQ(texts[4].rfind(last.str(), 0), 0u) << texts[4];
    }
}
} // namespace
