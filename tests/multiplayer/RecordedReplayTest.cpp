// A seeded self-play of the demo recorded through the hooks and replayed
// headless into a fresh engine: after every phase message and at the end the
// replayed battle equals the recorder's (hex flags and the watcher's spotted
// values, which no message carries, left out).

#include "RecordedPlay.h"
#include "ProtocolSupport.h"

#include "multiplayer/HeadlessWindow.h"

namespace
{

HexCoor UnitHexOf(const Units& e)
{
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r)
            if (!e.Stack(c, r).IsEmpty())
                return {c, r};
    return {};
}

std::string Differences(Control& a, Control& b)
{
    std::ostringstream out;
    int hexes = 0;
    for (int c = 0; c < a.Width(); ++c)
        for (int r = 0; r < a.Height(); ++r)
            if (HexState(a, {c, r}, false) != HexState(b, {c, r}, false) && ++hexes <= 3)
                out << "hex " << c << "," << r << ": " << HexState(a, {c, r}, false) << " / "
                    << HexState(b, {c, r}, false) << "\n";
    if (hexes > 3)
        out << hexes << " hexes differ\n";
    if (std::string(a.Phase::Title(false).Text()) != b.Phase::Title(false).Text())
        out << "phase: " << a.Phase::Title(false).Text() << " / " << b.Phase::Title(false).Text() << "\n";
    std::ostringstream fa, fb, la, lb;
    a.WriteFallenList(fa);
    b.WriteFallenList(fb);
    a.WriteAmmoAndLosses(la);
    b.WriteAmmoAndLosses(lb);
    if (fa.str() != fb.str())
        out << "fallen: " << fa.str() << " / " << fb.str() << "\n";
    if (la.str() != lb.str())
        out << "ammunition and losses: " << la.str() << " / " << lb.str() << "\n";
    if (a.Weather() != b.Weather())
        out << "weather " << a.Weather() << " / " << b.Weather() << "\n";
    if (a.ScheduledGroups().Length() != b.ScheduledGroups().Length())
        out << "scheduled " << a.ScheduledGroups().Length() << " / " << b.ScheduledGroups().Length() << "\n";
    if (a.Releases().Length() != b.Releases().Length())
        out << "releases " << a.Releases().Length() << " / " << b.Releases().Length() << "\n";
    for (int side = 0; side < 2; ++side)
        if (a.Reinforcements(side).Length() != b.Reinforcements(side).Length())
            out << "arrived groups of side " << side << " " << a.Reinforcements(side).Length() << " / "
                << b.Reinforcements(side).Length() << "\n";
    return out.str();
}

TEST_F(DemoTest, ARecordedSelfPlayReplaysHeadlessToTheSameBattle)
{
    RecordedSelfPlay recording(1);
    Control replayed;
    ModeState state;
    HeadlessWindow window(replayed);
    MessageReader reader(state, replayed, window);
    int checks = 0;
    std::string first_difference;
    auto replay = [&] {
        ReplayStepper stepper(state, reader);
        stepper.Start(std::make_unique<std::istringstream>(recording.TakeLog()));
        for (;;) {
            const ReplayStepper::Step step = stepper.Next();
            ASSERT_FALSE(step.error) << step.reason;
            if (step.ended)
                break;
        }
        ++checks;
        const std::string differences = Differences(recording.Engine(), replayed);
        if (first_difference.empty() && !differences.empty())
            first_difference = "at check " + std::to_string(checks) + ":\n" + differences;
    };
    recording.SetPhaseObserver(replay);
    std::string failure;
    ASSERT_TRUE(recording.Play(DemoScenarioText(), failure)) << failure;
    replay();
    EXPECT_EQ(first_difference, "");
    // one check at each new phase and one at the end; a phase message ends every phase
    EXPECT_EQ(checks, recording.Phases());
    EXPECT_EQ(window.Advances(), recording.Phases());
    EXPECT_EQ(replayed.Turn(), replayed.LastTurn());
}

TEST_F(TwoEngines, AUnitNamedWithABarIsRecordedAndReplayed)
{
    // The report names the unit; its second line starts with "p". Cut at the
    // bar, the rest of the line would be read as a phase message.
    Item* unit = a->Stack(UnitHexOf(*a).column, UnitHexOf(*a).row).Head()->data.item;
    unit->SetName("Smith|Jones");
    const std::string report = std::string(unit->Name().Text()) + " routed|\np|lost";
    a_sender->ModemHexReport(report.c_str(), UnitHexOf(*a));
    a_sender->ModemPhase();
    ReplayStepper stepper(b_state, *b_reader);
    stepper.Start(std::make_unique<std::istringstream>(transport.log.str()));
    int steps = 0;
    for (ReplayStepper::Step step = stepper.Next(); !step.ended; step = stepper.Next()) {
        ASSERT_FALSE(step.error) << step.reason;
        ++steps;
    }
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(b_window.advances, 1);
    ASSERT_FALSE(b_window.calls.empty());
    EXPECT_EQ(b_window.calls.back(), "report Smith/Jones routed/\np/lost");
}

} // namespace
