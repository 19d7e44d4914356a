// What the engine relies on from the window it runs in: the fire-report callback
// that the window installs (when it returns, every pending reaction fire has been
// fired and its losses taken, so that a computer move can drop the units that are
// gone), and the setting "onmap" reaching the engine, which then words its reports
// for the map.
#include "CommandWindow.h"

#include "model/Counter.h"
#include "shell/ReportDialog.h"

namespace
{
using commands_test::CommandTest;

class EngineCallbackTest : public CommandTest
{
  protected:
    EngineCallbackTest() : old_onmap_(OptionRegistry::GetInt("onmap")) {}
    ~EngineCallbackTest() override { OptionRegistry::SetValue("onmap", old_onmap_); }

    // An attacking Union regiment at (5, 5) in front of two Rebel units that may
    // answer it: one reaction fire is pending against (5, 5).
    void PendingFire()
    {
        E().SetOptions(kDefaultRules & ~kRuleProportionalOpportunityFire);
        for (HexCoor hex : {HexCoor(5, 5), HexCoor(5, 4), HexCoor(6, 4)})
            E().Stack(hex.column, hex.row).Clear();
        W().View().SetMapText("", -1, -1);
        Put(5, 5, ob_.foot1, Direction::Up, kAttacking);
        Put(5, 4, ob_.rifles, Direction::Down);
        Put(6, 4, ob_.enemyBattery, Direction::DownLeft);
        E().UpdateAll();
        SetRandomSeed(77);
        ASSERT_TRUE(E().TripWire(5, 5));
        ASSERT_TRUE(E().IsPending());
    }
    int Strength(HexCoor hex) const
    {
        int men = 0;
        for (const Counter& counter : battle_->Stack(hex.column, hex.row))
            men += counter.strength;
        return men;
    }
    int old_onmap_;
};

TEST_F(EngineCallbackTest, WhenTheCallbackReturnsEveryPendingFireIsResolvedAndItsLossesTaken)
{
    OptionRegistry::SetValue("onmap", 1);
    PendingFire();
    const int before = Strength({5, 5});
    Callbackk* callback = E().FireReportCallback();
    ASSERT_NE(callback, nullptr) << "the window installs the engine's callback";
    callback->Invoke(0, true);
    EXPECT_FALSE(E().IsPending());
    EXPECT_LT(Strength({5, 5}), before) << "the losses are on the map when the mover looks again";
    // The fire line is gone once the report was shown, and the report is on the map.
    EXPECT_EQ(E().fireFromHex, HexCoor(-1, -1));
    EXPECT_EQ(E().fireAtHex, HexCoor(-1, -1));
    EXPECT_FALSE(W().View().MapText().IsBlank());
    EXPECT_TRUE(TestPrompts().ModalDialogs().empty());
}

// The view draws the fire line from the engine's fire record: once a player's
// shot has been shown its hexes are none again.
TEST_F(EngineCallbackTest, APlayersShotLeavesNoFireLineOnceShown)
{
    OptionRegistry::SetValue("onmap", 1);
    Put(5, 8, ob_.battery, Direction::Up);
    Put(5, 4, ob_.rifles, Direction::Down);
    Select({5, 8}, {0});
    W().FireAtDrop({5, 4});
    EXPECT_FALSE(W().View().MapText().IsBlank()) << Status();
    EXPECT_EQ(E().fireFromHex, HexCoor(-1, -1));
    EXPECT_EQ(E().fireAtHex, HexCoor(-1, -1));
}

// The setting decides the engine's wording: the long reaction-fire report names
// the firing unit on a line of its own, the map's short one does not.
TEST_F(EngineCallbackTest, TheOnMapSettingSwitchesTheEnginesReports)
{
    for (int onmap : {0, 1}) {
        SCOPED_TRACE(onmap);
        OptionRegistry::SetValue("onmap", onmap);
        EXPECT_EQ(E().OnMapReports(), onmap == 1);
    }
    W().TriggerCommand(1145);
    EXPECT_FALSE(E().OnMapReports()) << "the menu's toggle reaches the engine too";

    for (int onmap : {0, 1}) {
        SCOPED_TRACE(onmap);
        OptionRegistry::SetValue("onmap", onmap);
        PendingFire();
        std::string boxed;
        if (onmap == 0)
            TestPrompts().ScriptDialog("ReportOKDialog", [&boxed](QDialog& shown) {
                boxed = dynamic_cast<ReportDialog&>(shown).Buffer();
                return int(QDialog::Accepted);
            });
        E().FireReportCallback()->Invoke(0, true);
        EXPECT_FALSE(E().IsPending());
        const std::string mapped = W().View().MapText().Text();
        if (onmap == 0) {
            EXPECT_EQ(boxed.rfind("Firing unit: ", 0), 0u) << boxed;
            EXPECT_EQ(mapped, "");
        } else {
            EXPECT_FALSE(mapped.empty());
            EXPECT_EQ(mapped.find("Firing unit"), std::string::npos) << mapped;
        }
    }
}
} // namespace
