// The main window's services for the current hex and for messages, on a small
// battle made in code: the off-map refusals, the redraws they make, the highlights
// that follow the panel's selection, the beep and a new battle after a shown order.
#include "QtTestMain.h"

#include "BaseWindow.h"

#include "../model/SmallBattle.h"
#include "ai/OrderSet.h"
#include "foundation/Logging.h"
#include "model/Misc.h"
#include "panels/HexInfo.h"
#include "shell/ApplWindow.h"
#include "shell/FocusChoice.h"
#include "view/Canvas.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
// Fog of war here is two flags the tests set directly. IsFOW is true only for side 0 or 1 with its
// flag on, and any other side number is false without touching the array.
class FogBattle : public GameEngine
{
  public:
    bool IsFOW(int side) const override { return (side == 0 || side == 1) && fog[side]; }
    bool fog[2] = {false, false};
};

class FocusTest : public testing::Test
{
  protected:
    FocusTest()
    {
        // The engine is made here and its raw pointer kept before ownership moves into the window,
        // so the tests can still reach its fog flags and stacks.
        auto engine = std::make_unique<FogBattle>();
        battle_ = engine.get();
        ob_ = SetUpSmallBattle(*battle_, 16, 14);
        // No game folder here: the window and its unit-sound table each report the
        // missing "sounds.dat".
        TestPrompts().ExpectBox(IDOK);
        TestPrompts().ExpectBox(IDOK);
        window_ = std::make_unique<BaseWindow>(false, 0, std::move(engine));
        window_->Create();
        window_->resize(900, 600);
        window_->show();
        // The beep hook and the redraw observer count every beep and keep every rectangle the view
        // redraws. The tests clear redraws_ just before the call they check.
        window_->SetBeepHook([this] { ++beeps_; });
        window_->View().SetRedrawObserver([this](const QRect& r) { redraws_.push_back(r); });
    }
    // The window is destroyed while the engine, the order of battle and the log paths it may still
    // use are alive.
    ~FocusTest() override { window_->Destroy(); }

    // Puts a counter facing Up, with the given flags, on the hex's stack and returns the stack's
    // head counter.
    Counter& Put(int c, int r, Item* item, uint32_t flags = 0)
    {
        battle_->Stack(c, r).Add(MakeCounter(item, Direction::Up, flags));
        return battle_->Stack(c, r).Head()->data;
    }
    // The rectangle RedrawHex draws for a hex.
    QRect HexRect(int c, int r) const
    {
        const MapView& view = window_->View();
        const int x = view.HexX(c, r), y = view.HexY(c, r);
        return QRect(QPoint(x - view.ColumnPitch(), y - 2 * view.RowPitch()),
                     QPoint(x + view.ColumnPitch() - 1, y + view.RowPitch() - 1));
    }
    // Only an exact match of HexRect counts, so a larger redraw that covers the hex reads as not
    // redrawn.
    bool Redrawn(int c, int r) const
    {
        return std::find(redraws_.begin(), redraws_.end(), HexRect(c, r)) != redraws_.end();
    }
    // Reads the whole error log again on each call; while the file is missing the text is empty.
    std::string ErrorLog() const
    {
        std::ifstream in(logs_.path().toStdString() + "/Logs/error.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // logs_ is declared before window_, so the temporary log folder outlives the window and any
    // error it writes while being torn down.
    QTemporaryDir logs_;
    // The comma expression makes the Logs folder first and then hands the temporary path to
    // ScopedLogPaths; this relies on logs_ being initialised before this member.
    ScopedLogPaths log_paths_{(QDir(logs_.path()).mkpath("Logs"), logs_.path().toStdString())};
    FogBattle* battle_ = nullptr;
    SmallOB ob_;
    std::unique_ptr<ApplWindow> window_;
    int beeps_ = 0;
    std::vector<QRect> redraws_;
};

TEST_F(FocusTest, OffMapHexesChangeNothingAndAreLogged)
{
    // A hex on the map is set first so that each refusal can be checked as leaving it in place.
    window_->SetHex(3, 4);
    window_->SetChanged(false);
    const struct {
        const char* name;
        std::function<void(ApplWindow&)> call;
    } cases[] = {
        {"SetHex", [](ApplWindow& w) { w.SetHex(16, 2); }},
        {"ChangeHex", [](ApplWindow& w) { w.ChangeHex(-1, 2); }},
        {"SetHexRange", [](ApplWindow& w) { const int rows[] = {0}; w.SetHexRange(2, 14, rows, 1); }},
        {"CenterHex", [](ApplWindow& w) { w.CenterHex(-5, -5, true); }},
        {"MoveToHex", [](ApplWindow& w) { w.MoveToHex(99, 0, true); }},
        {"DisplayHex", [](ApplWindow& w) { w.DisplayHex(0, -1); }},
        {"FocusHex", [](ApplWindow& w) { w.FocusHex(20, 20); }},
        {"RedrawFogAround", [](ApplWindow& w) { w.RedrawFogAround(-1, -1, true); }},
        {"ShowMove", [](ApplWindow& w) { w.ShowMove(3, 4, 3, 99); }},
    };
    // Each off-map call must keep the current hex, redraw nothing, leave the changed flag off, and
    // write an error log line naming its own method.
    for (const auto& c : cases) {
        redraws_.clear();
        c.call(*window_);
        EXPECT_EQ(window_->View().CurrentHex(), HexCoor(3, 4)) << c.name;
        EXPECT_TRUE(redraws_.empty()) << c.name;
        EXPECT_FALSE(window_->IsChanged()) << c.name;
        EXPECT_NE(ErrorLog().find(std::string("ApplWindow::") + c.name), std::string::npos) << c.name;
    }
    // The coordinates text still shows the last hex on the map, not any of the refused ones.
    EXPECT_EQ(window_->CoordinatesText(), "(3, 4)");
}

TEST_F(FocusTest, ChangeHexOnTheCurrentHexKeepsThePauseAndDrawsNothing)
{
    window_->SetHex(5, 5);
    // A change to the hex already current is no change: the pause stays on and nothing is drawn.
    // Only a move to another hex clears it.
    _in_pause = true;
    redraws_.clear();
    window_->ChangeHex(5, 5);
    EXPECT_TRUE(_in_pause);
    EXPECT_TRUE(redraws_.empty());
    // A real change moves the view, the panel and the coordinates text together.
    window_->ChangeHex(6, 5);
    EXPECT_FALSE(_in_pause);
    EXPECT_EQ(window_->View().CurrentHex(), HexCoor(6, 5));
    EXPECT_EQ(window_->Panel().Hex(), HexCoor(6, 5));
    EXPECT_EQ(window_->CoordinatesText(), "(6, 5)");
}

TEST_F(FocusTest, ErrorMessagesBeepOnlyWithTheSetting)
{
    // The message reaches the status line whether or not it beeps; only the beep follows the
    // view's setting.
    window_->View().SetBeep(true);
    window_->ErrorMessage("Invalid command while under Remote Control");
    EXPECT_EQ(window_->StatusLine(), "Invalid command while under Remote Control");
    EXPECT_EQ(beeps_, 1);
    window_->View().SetBeep(false);
    window_->ErrorMessage("again");
    EXPECT_EQ(beeps_, 1);
    EXPECT_EQ(window_->StatusLine(), "again");
}

TEST_F(FocusTest, ClearMessageAndClearOld)
{
    window_->StatusText("Line of sight blocked");
    // Message, blocking hex and map text are set together so that one ClearMessage can be seen to
    // clear all three.
    battle_->SetBlockingHex(HexCoor(7, 3));
    window_->View().SetMapText("Range: 4", 2, 2);
    redraws_.clear();
    window_->ClearMessage();
    EXPECT_EQ(battle_->BlockingHex(), HexCoor(-1, -1));
    // Clearing the blocking hex also redraws it, so its marking leaves the map.
    EXPECT_TRUE(Redrawn(7, 3));
    EXPECT_STREQ(window_->View().MapText().Text(), "");
    TextString status;
    window_->GetStatusLine(status);
    EXPECT_EQ(window_->StatusLine(), QString::fromUtf8(status.Text()));

    Put(4, 4, ob_.foot1);
    // A marked move from (4, 4) to (5, 4). ClearOld must redraw both ends and set the start's
    // trail back to 0.
    battle_->MarkMove(4, 4, 5, 4);
    redraws_.clear();
    window_->ClearOld();
    EXPECT_TRUE(Redrawn(4, 4));
    EXPECT_TRUE(Redrawn(5, 4));
    EXPECT_EQ(battle_->Trail(4, 4), 0);
}

// The neighbours whose fogged top holds a leader, and with `wide` every fogged,
// spotted hex fewer than 7 hexes away.
TEST_F(FocusTest, RedrawFogAroundThroughCountedRedraws)
{
    // Only side 1 is fogged. Narrow, only (6, 4) has both fog and a leader. Wide adds (6, 11), at
    // 6 hexes, but not (6, 12) at 7 or the unspotted (9, 5).
    battle_->fog[1] = true;
    Put(6, 4, ob_.enemyGeneral);  // a fogged neighbour (Up of 6, 5) with a leader
    Put(7, 5, ob_.rifles);        // a fogged neighbour without one
    Put(5, 5, ob_.general);       // a neighbour with a leader, not fogged
    Put(6, 11, ob_.rifles);       // 6 away, spotted
    battle_->SetSpotted(0, 6, 11, kSpotted);
    Put(6, 12, ob_.rifles);       // 7 away, spotted
    battle_->SetSpotted(0, 6, 12, kSpotted);
    Put(9, 5, ob_.rifles);        // 3 away, unspotted
    redraws_.clear();
    window_->RedrawFogAround(6, 5, false);
    EXPECT_EQ(redraws_, std::vector<QRect>{HexRect(6, 4)});
    redraws_.clear();
    window_->RedrawFogAround(6, 5, true);
    EXPECT_EQ(redraws_, (std::vector<QRect>{HexRect(6, 4), HexRect(6, 11)}));
}

TEST(FocusChoice, TheLeaderAndTheCandidateOfTheOverlays)
{
    OB ob;
    const SmallOB s = BuildSmallOB(ob);
    const Counter general = MakeCounter(s.general), colonel = MakeCounter(s.colonel),
                  foot = MakeCounter(s.foot1), rifles = MakeCounter(s.rifles);
    // Side 1's counters stand for the fogged ones.
    auto fogged = [](const Counter& c) { return CounterSide(c) == 1; };
    List<Counter> stack;
    // The hex's stack runs rifles, colonel, foot, general, so the general is the highest commander
    // there.
    for (const Counter& c : {rifles, colonel, foot, general})
        stack.Add(c);
    const struct {
        const char* name;
        std::vector<const Counter*> selected;
        const Counter* leader;
        bool refused;
    } cases[] = {
        {"no selection: the highest commander of the hex", {}, &general, false},
        {"the higher of two, whatever the order", {&colonel, &general}, &general, false},
        {"a fogged counter after a commander", {&colonel, &rifles, &general}, &colonel, true},
        {"a fogged counter first", {&rifles, &colonel}, nullptr, true},
        {"no commander", {&foot}, nullptr, false},
    };
    for (const auto& c : cases) {
        bool refused = false;
        // refused is set when a fogged counter is met in the selection; any commander found before
        // it is still returned.
        const Counter* leader = CommandRangeLeader(c.selected, stack, fogged, refused);
        if (c.leader == nullptr)
            EXPECT_EQ(leader, nullptr) << c.name;
        else
            EXPECT_TRUE(leader != nullptr && leader->item == c.leader->item) << c.name;
        EXPECT_EQ(refused, c.refused) << c.name;
    }
    // From the cases: a unit is preferred to a commander, the first commander is taken when there
    // are only commanders, and an empty choice gives null.
    EXPECT_EQ(OverlayCandidate({&colonel, &foot}), &foot);
    EXPECT_EQ(OverlayCandidate({&colonel, &general}), &colonel);
    EXPECT_EQ(OverlayCandidate({}), nullptr);
}

// The panel's selection drives the overlays: a leader and a unit take the unit's
// weapon for the fire range; fog of war refuses with a message.
TEST_F(FocusTest, HighlightsFollowThePanelsSelection)
{
    Put(6, 6, ob_.foot1);
    Put(6, 6, ob_.colonel);
    MapView& view = window_->View();
    window_->SetHex(6, 6);
    view.SetOverlay(Draw::kFireRange);
    // Colonel and unit are both selected, and the fire range must be taken from the unit's weapon.
    window_->Panel().SelectUnit(0); // the colonel
    window_->Panel().SelectUnit(1); // the unit
    const int range = battle_->MaxRange(ob_.foot1->Weapon());
    ASSERT_GT(view.FireRangeHexes().Length(), 0);
    // Every highlighted hex must lie within that weapon's maximum range of (6, 6).
    for (const HexCoor& hex : view.FireRangeHexes())
        EXPECT_LE(HexDistance(6, 6, hex.column, hex.row), range);
    EXPECT_EQ(battle_->BlockingHex(), HexCoor(-1, -1));

    // SetOverlay alone does not fill the list, so UpdateHighlights is called here.
    view.SetOverlay(Draw::kReachableHexes);
    window_->UpdateHighlights();
    EXPECT_GT(view.ReachableHexes().Length(), 0);
    window_->Panel().SelectNone();
    EXPECT_EQ(view.ReachableHexes().Length(), 0);

    // With the player's own side fogged, each overlay is refused with its own message and its hex
    // list stays empty.
    battle_->fog[0] = true;
    window_->Panel().SelectUnit(1);
    EXPECT_EQ(window_->StatusLine(), "Cannot highlight reachable hexes under FOW");
    EXPECT_EQ(view.ReachableHexes().Length(), 0);
    view.SetOverlay(Draw::kFireRange);
    window_->UpdateHighlights();
    EXPECT_EQ(window_->StatusLine(), "Cannot highlight fire range under FOW");
    EXPECT_EQ(view.FireRangeHexes().Length(), 0);
}

// With A/I orders on, the window's view draws the arrows of the orders the engine keeps.
TEST_F(FocusTest, TheViewDrawsTheEnginesOrders)
{
    MapView& view = window_->View();
    view.ToggleAIOrders();
    // Draws the whole map into a recording canvas and counts the lines that start as a blue
    // polyline of width 2, which are taken here as order arrows.
    auto arrows = [&] {
        RecordingCanvas dc;
        view.DrawMap(dc, QRect(0, 0, view.MapPixelWidth(), view.MapPixelHeight()));
        int n = 0;
        for (const std::string& line : dc.Lines())
            n += line.rfind("polyline pen #0000ff/2", 0) == 0;
        return n;
    };
    EXPECT_EQ(arrows(), 0);
    Order order;
    order.organization = ob_.brigade;
    order.type = kOrderAttack;
    order.leader_hex = HexCoor(2, 2);
    order.objective = HexCoor(8, 8);
    // The order is added for side 0, and ClearOrders(0) below must take its arrow off again.
    ASSERT_TRUE(battle_->Orders().AddOrder(order, 0));
    EXPECT_EQ(arrows(), 1);
    battle_->Orders().ClearOrders(0);
    EXPECT_EQ(arrows(), 0);
}

// A new battle after an order was shown: nothing may read the old order of battle
// (the sanitizer build would see it).
TEST_F(FocusTest, ANewBattleAfterAnOrderWasShown)
{
    MapView& view = window_->View();
    Order order;
    order.organization = ob_.brigade;
    order.type = kOrderAttack;
    order.leader_hex = HexCoor(2, 2);
    order.objective = HexCoor(8, 8);
    view.ShowOrder(order);
    view.SetOverlay(Draw::kCommandRange);
    view.ShowCommandRange(MakeCounter(ob_.general), 2, 2);
    // The old order of battle is emptied and a new one built while the view still holds the shown
    // order, the command leader and the overlay.
    battle_->Ob().Clear();
    ob_ = SetUpSmallBattle(*battle_, 16, 14);
    // Startup must drop every view reference into the old order of battle. The checks and the
    // final Redraw would otherwise read freed items.
    window_->Startup();
    EXPECT_EQ(view.ShownOrder().organization, nullptr);
    EXPECT_EQ(view.CommandLeader().item, nullptr);
    EXPECT_EQ(view.HighlightedOrganization(), nullptr);
    EXPECT_EQ(view.OverlayMode(), Draw::kNoOverlay);
    view.Redraw();
}
} // namespace
