// Each broadcast hook: an action on engine A, the hook's messages read by engine
// B, and the hexes and lists concerned equal afterwards.

#include "ProtocolSupport.h"

#include <functional>

namespace
{

// A hex holding a unit of the side, and a free neighbour on the map.
HexCoor UnitHex(const Units& e, int side, int skip = 0)
{
    // Scans column by column, top row first; skip counts matches down, so skip 1 returns the
    // second hex in that order whose top unit is the side's. With no match the default HexCoor
    // comes back, which callers check with IsNone.
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r)
            if (e.TopUnitSide(c, r) == side && skip-- == 0)
                return {c, r};
    return {};
}

HexCoor EmptyNeighbour(const Units& e, HexCoor hex)
{
    // Directions are tried from Up onwards; the first neighbour that is on the map and holds an
    // empty stack wins.
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (e.Adjacent(d, hex.column, hex.row, n) && e.Stack(n.column, n.row).IsEmpty())
            return n;
    }
    return {};
}

HexCoor ObjectiveHex(const Units& e)
{
    // The first hex in column order whose objective has a holder other than kNoObjective.
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r)
            if (e.ObjectiveAt(c, r).holder != kNoObjective)
                return {c, r};
    return {};
}

std::string Block(const Control& e, bool fallen)
{
    std::ostringstream out;
    // true picks the fallen list, false the ammunition-and-losses block; same_blocks compares
    // both.
    if (fallen)
        e.WriteFallenList(out);
    else
        e.WriteAmmoAndLosses(out);
    return out.str();
}

TEST_F(TwoEngines, TheWholeBattleArrivesFirst)
{
    // SetUp fed A's whole battle to B as a file, so their written texts match before any case
    // runs.
    EXPECT_EQ(Written(*a), Written(*b));
    EXPECT_EQ(b_state.local_side, 1);
}

TEST_F(TwoEngines, EveryHookCarriesItsChange)
{
    // act changes A and calls one hook; check compares B with A after the log is fed.
    struct Case {
        const char* name;
        std::string kinds; // the records' kinds in order
        std::function<void()> act;
        std::function<void()> check;
    };
    const HexCoor union_hex = UnitHex(*a, 0);
    // The second hex in scan order holding a union unit; the melee case works there.
    const HexCoor other_union = UnitHex(*a, 0, 1);
    const HexCoor rebel_hex = UnitHex(*a, 1);
    const HexCoor free_hex = EmptyNeighbour(*a, union_hex);
    const HexCoor objective = ObjectiveHex(*a);
    ASSERT_FALSE(union_hex.IsNone());
    ASSERT_FALSE(rebel_hex.IsNone());
    ASSERT_FALSE(free_hex.IsNone());
    ASSERT_FALSE(objective.IsNone());
    // With spotted false, both engines' spotted values are zeroed while writing, so only the rest
    // of the hex is compared.
    auto same = [&](HexCoor hex, bool spotted) {
        EXPECT_EQ(HexState(*a, hex, spotted), HexState(*b, hex, spotted)) << RecordingWindow::Text(hex);
    };
    auto same_blocks = [&] {
        EXPECT_EQ(Block(*a, true), Block(*b, true));
        EXPECT_EQ(Block(*a, false), Block(*b, false));
    };
    // One-element selection with count 1, passed to the engine actions.
    int selection[1] = {1};
    const std::vector<Case> cases = {
        {"ModemMove", "x",
         [&] {
             // The engine changes first and the hook then sends the result, so the records carry
             // A's new state of both hexes.
             a->MoveTo(union_hex.column, union_hex.row, free_hex.column, free_hex.row, selection, 1);
             a_sender->ModemMove(union_hex, free_hex);
         },
         [&] {
             same(union_hex, false);
             same(free_hex, false);
         }},
        {"ModemHex", "g",
         [&] {
             a->AboutFace(free_hex.column, free_hex.row, selection, 1);
             // A's spotted value changes, but the check expects B's not to become 2, which shows
             // the g record does not carry it.
             a->SetSpotted(0, free_hex.column, free_hex.row, 2);
             a_sender->ModemHex(free_hex);
         },
         [&] {
             same(free_hex, false);
             EXPECT_NE(b->Units::Spotted(0, free_hex.column, free_hex.row), 2);
         }},
        {"ModemHexes", "hhl",
         [&] {
             // The hexes records (h) carry spotted values, which is why this case and the redraw
             // case compare with spotted true.
             a->Clockwise(free_hex.column, free_hex.row, selection, 1);
             a->SetSpotted(1, rebel_hex.column, rebel_hex.row, 2);
             List<HexCoor> hexes;
             hexes.Add(free_hex);
             hexes.Add(rebel_hex);
             a_sender->ModemHexes(hexes);
         },
         [&] {
             same(free_hex, true);
             same(rebel_hex, true);
             same_blocks();
         }},
        {"ModemHexRedraw", "h",
         [&] {
             a->SetSpotted(0, rebel_hex.column, rebel_hex.row, 1);
             a_sender->ModemHexRedraw(rebel_hex);
         },
         [&] { same(rebel_hex, true); }},
        {"ModemUnitCommand", "o",
         [&] {
             a->ChangeFormation(free_hex.column, free_hex.row, selection, 1);
             a_sender->ModemUnitCommand(free_hex);
         },
         [&] { same(free_hex, false); }},
        {"ModemFire", "fgglv",
         [&] {
             // Strength, ammunition and losses all change, so the g records of both hexes and the
             // l and v blocks each have something to carry.
             a->Stack(rebel_hex.column, rebel_hex.row).Head()->data.strength -= 1;
             a->UseAmmo(0, 1);
             a->SetLosses(0, 1, a->Losses(0, 1) + 7);
             a_sender->ModemFire(1, free_hex, Direction::Up, rebel_hex);
         },
         [&] {
             same(free_hex, false);
             same(rebel_hex, false);
             same_blocks();
             // After the fire is read, B's fire origin is back at the default hex while the target
             // place keeps the direction sent.
             EXPECT_EQ(b->fireFromHex, HexCoor());
             EXPECT_EQ(b->fireAtPlace.Value(), Direction::Up);
         }},
        // A place that is not known, or a value that is no place (an index among
        // the hex's units), goes as None.
        {"ModemFire at no place", "fgglv",
         [&] { a_sender->ModemFire(1, free_hex, Direction::None, rebel_hex); },
         [&] { EXPECT_EQ(b->fireAtPlace.Value(), Direction::None); }},
        {"ModemFire at an index", "fgglv", [&] { a_sender->ModemFire(1, free_hex, Direction(0), rebel_hex); },
         [&] { EXPECT_EQ(b->fireAtPlace.Value(), Direction::None); }},
        {"ModemMelee", "a", // the neighbours, the hex, l and v follow
         [&] {
             a->Stack(union_hex.column, union_hex.row);
             a_sender->ModemMelee(other_union);
         },
         [&] {
             same(other_union, false);
             for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                 HexCoor n;
                 if (a->Adjacent(d, other_union.column, other_union.row, n))
                     same(n, false);
             }
             same_blocks();
             // Melee leaves the hex marked as spotted on B for the side not to move.
             EXPECT_EQ(b->Units::Spotted(OtherSide(b->SideToMove()), other_union.column, other_union.row), kSpotted);
         }},
        {"ModemMine", "Dgv",
         [&] {
             // The mine is placed on both engines and removed from A only, so B can lose it only
             // through the D record.
             a->AddHexFlags(free_hex.column, free_hex.row, kHexMine);
             b->AddHexFlags(free_hex.column, free_hex.row, kHexMine);
             a->ClearHexFlags(free_hex.column, free_hex.row, kHexMine);
             a_sender->ModemMine(free_hex);
         },
         [&] {
             same(free_hex, false);
             EXPECT_FALSE(b->HasHexFlags(free_hex.column, free_hex.row, kHexMine));
             same_blocks();
         }},
        {"ModemObjective", "b",
         [&] {
             Objective& o = a->ObjectiveAt(objective.column, objective.row);
             o.holder = 0;
             // Negative fixed values are sent as a b record; the next case, with zeros, expects no
             // record kinds.
             o.fixed[0] = o.fixed[1] = -5;
             a_sender->ModemObjective(objective);
         },
         [&] {
             EXPECT_EQ(b->ObjectiveAt(objective.column, objective.row).fixed[0], -5);
             EXPECT_EQ(b->ObjectiveAt(objective.column, objective.row).fixed[1], -5);
         }},
        {"ModemObjective not negative", "",
         [&] {
             // An empty kinds string matches any log, so this case checks only that the feed is
             // accepted.
             Objective& o = a->ObjectiveAt(objective.column, objective.row);
             o.fixed[0] = o.fixed[1] = 0;
             a_sender->ModemObjective(objective);
         },
         [] {}},
        {"ModemCapture", "lv",
         [&] {
             // A capture sends only the l and v blocks; lowering side 1's ammunition gives them a
             // change to carry.
             a->SetAmmo(1, a->Ammo(1) - 3);
             a_sender->ModemCapture();
         },
         [&] { same_blocks(); }},
        {"ModemWeather", "C",
         [&] {
             a->SetWeather(a->GetPdata().WeatherCount());
             a_sender->ModemWeather();
         },
         [&] { EXPECT_EQ(a->Weather(), b->Weather()); }},
        {"ModemRelease", "w",
         [&] {
             if (!a->Releases().IsEmpty())
                 a->Releases().Delete(a->Releases().GetAt(1));
             List<int32_t> indexes;
             indexes.Add(1);
             // The index 1 sent matches the GetAt(1) used on A; the check compares only the lists'
             // lengths.
             a_sender->ModemRelease(indexes);
         },
         [&] { EXPECT_EQ(a->Releases().Length(), b->Releases().Length()); }},
        {"ModemCommandReport", "n", [&] { a_sender->ModemCommandReport("orders given"); }, [] {}},
        {"ModemHexReport", "B", [&] { a_sender->ModemHexReport("one line", free_hex); }, [] {}},
        {"ModemReady without a session", "", [&] { a_sender->ModemReady(); }, [] {}},
        {"ModemPhase", "p", [&] { a_sender->ModemPhase(); }, [&] { EXPECT_EQ(b_window.advances, 1); }},
        {"SendAll", "s", [&] { a_sender->SendAll(); }, [&] { EXPECT_EQ(Written(*a), Written(*b)); }},
    };
    // Checked before the loop, as the release case deletes from this list.
    ASSERT_FALSE(a->Releases().IsEmpty());
    // Cases run in order on shared engines: the move puts a union unit on free_hex, and the cases
    // after it turn, rotate, reform and fire from that hex.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        std::string kinds;
        for (const std::string& record : Records(transport.log.str()))
            kinds += record[0];
        EXPECT_EQ(kinds.substr(0, c.kinds.size()), c.kinds);
        std::string why;
        // ASSERT ends the whole loop at the first refused record.
        ASSERT_TRUE(FeedLog(MessageSource::File(), &why)) << why;
        c.check();
    }
}

// Under fog of war, as in network play: A is the mover's machine with the
// enemy's fog flag set, B the other side's with the flags the other way. The
// mover's engine marks its new hex and reveals around it, the reader works out
// whether the watcher sees the unit: after the move's messages the two machines
// hold the same spotted values everywhere.
TEST_F(TwoEngines, AMoveUnderFogOfWarLeavesBothMachinesTheSameSpotting)
{
    const int mover = a->SideToMove();
    // A plays the mover and B the other side; A hides the opponent's units, not its own.
    a_state.local_side = mover;
    b_state.local_side = OtherSide(mover);
    a->SetFOW(mover, false);
    a->SetFOW(OtherSide(mover), true);
    // Sent again so B reads the fog flags set above; B then has the mover under fog.
    a_sender->SendAll();
    ASSERT_TRUE(FeedLog(MessageSource::File()));
    ASSERT_TRUE(b->IsFOW(mover));
    ASSERT_EQ(a->TopUnitSide(9, 0), mover) << "the demo's supply train";
    for (const auto& [from, to] :
         {std::pair{HexCoor(9, 0), HexCoor(9, 1)}, std::pair{HexCoor(9, 1), HexCoor(9, 2)}}) {
        int selection[1] = {1};
        int count = 1;
        TextString report;
        // Each step must come back with an empty list before its hook is sent; the two moves go
        // one hex at a time down column 9.
        ASSERT_EQ(a->MoveUnits(from.column, from.row, to.column, to.row, selection, count, report).Length(),
                  0);
        a_sender->ModemMove(from, to);
    }
    std::string why;
    // Both moves are fed together, after both hooks have written.
    ASSERT_TRUE(FeedLog(MessageSource::File(), &why)) << why;
    // Every side and every hex is compared, not just those moved through, because B works its
    // spotting out for itself.
    for (int side = 0; side < 2; ++side)
        for (int c = 0; c < a->Width(); ++c)
            for (int r = 0; r < a->Height(); ++r)
                EXPECT_EQ(a->Units::Spotted(side, c, r), b->Units::Spotted(side, c, r))
                    << "side " << side << " at " << c << "," << r;
    EXPECT_EQ(b->Units::Spotted(mover, 9, 2), kSpotted) << "the mover's mark of its hex";
}

TEST_F(TwoEngines, ArrivalsAndReinforcementsFollowTheirLists)
{
    ASSERT_FALSE(a->ScheduledGroups().IsEmpty());
    const Scheduled& first = a->ScheduledGroups().Head()->data;
    (void)first;
    const HexCoor hex = UnitHex(*a, 0);
    // Group 1 arrives at a union hex; the arrival list sends the same group and hex.
    ASSERT_TRUE(a->ArriveScheduled(1, hex.column, hex.row));
    List<Units::Arrival> arrivals;
    arrivals.Add({1, hex});
    a_sender->ModemArrive(arrivals);
    ASSERT_TRUE(FeedLog(MessageSource::File()));
    // Only lengths are compared: the scheduled list and each side's reinforcements.
    EXPECT_EQ(a->ScheduledGroups().Length(), b->ScheduledGroups().Length());
    for (int side = 0; side < 2; ++side)
        EXPECT_EQ(a->Reinforcements(side).Length(), b->Reinforcements(side).Length());

    const int mover = a->SideToMove();
    List<Reinforce>& arrived = a->Reinforcements(-1);
    // This part runs only when that list has an entry, so it may check nothing.
    if (!arrived.IsEmpty()) {
        // The reinforcement is placed on A and taken off its list before the hook reports index 0
        // and its hex.
        a->Units::PlaceReinforcement(arrived.GetAt(0)->data, 0);
        const HexCoor placed = arrived.GetAt(0)->data.hex;
        arrived.Delete(arrived.GetAt(0));
        a_sender->ModemReinforce(0, placed);
        ASSERT_TRUE(FeedLog(MessageSource::File()));
        EXPECT_EQ(a->Reinforcements(mover).Length(), b->Reinforcements(mover).Length());
        EXPECT_EQ(HexState(*a, placed, true), HexState(*b, placed, true));
    }
}

// Remove From Map: the removal itself (X) comes before the hex and its objective,
// so the reader removes the same unit and records it as the remover did. A log
// written before X existed (g and b alone) still reads: the unit leaves the map,
// unrecorded, as it did then.
TEST_F(TwoEngines, ARemovalIsRecordedByItsReader)
{
    const HexCoor exit(9, 0);
    ASSERT_EQ(a->TopUnitSide(exit.column, exit.row), a->SideToMove()) << "the demo's supply train";
    // The battle before the removal, kept to build an engine that reads the records without X.
    const std::string start = Written(*a);
    const Item* unit = a->Stack(exit.column, exit.row).Head()->data.item;
    int selection[1] = {1};
    ASSERT_EQ(a->RemoveFromMap(exit.column, exit.row, selection, 1).Length(), 0);
    a_sender->ModemRemove(exit, {unit});
    a_sender->ModemHex(exit);
    a_sender->ModemObjective(exit);
    const std::vector<std::string> records = Records(transport.log.str());
    ASSERT_GE(records.size(), 2u);
    // The exact text of the removal record is asserted, with the unit named by its order-of-battle
    // path.
    EXPECT_EQ(records[0], std::string("X9 0 1 ") + a->Ob().ItemPath(unit).Text());
    EXPECT_EQ(records[1][0], 'g');
    std::string why;
    ASSERT_TRUE(FeedLog(MessageSource::File(), &why)) << why;
    // B records the removed unit once.
    EXPECT_EQ(b->Exited().Length(), 1);
    EXPECT_EQ(Written(*b), Written(*a));

    // A fresh engine and reader on the saved battle read only the g and b records.
    Control older;
    std::istringstream in(start);
    ASSERT_TRUE(older.Read(in, true));
    ModeState state;
    RecordingWindow window;
    MessageReader reader(state, older, window);
    for (const std::string& record : records) {
        if (record[0] != 'X') {
            EXPECT_TRUE(reader.ProcessMessage(MessageSource::File(), record).ok) << record;
        }
    }
    // The hex ends the same as A's, spotting left out, yet nothing is recorded as exited.
    EXPECT_EQ(HexState(older, exit, false), HexState(*a, exit, false));
    EXPECT_TRUE(older.Exited().IsEmpty());
}

TEST_F(TwoEngines, NothingIsSentWithoutAMode)
{
    // With the mode off, not even SendAll writes.
    a_state.mode = kModeOff;
    a_sender->SendAll();
    a_sender->ModemMove(HexCoor(1, 1), HexCoor(1, 2));
    a_sender->ModemPhase();
    EXPECT_EQ(transport.log.str(), "");
}

// A peer's phase end names the phase it ends and ends it only where that phase
// stands; a plain one is refused from a peer. Every phase end of a file ends
// whichever phase stands: a turn log is replayed over the battle its file holds.
TEST_F(TwoEngines, APhaseEndActsOnlyInThePhaseItNames)
{
    // The phase end names the turn, side and phase standing; B's values serve because B's battle
    // equals A's.
    a_sender->ModemPhase();
    const auto named = [&](int turn, int side, int phase) {
        return std::to_string(turn) + " " + std::to_string(side) + " " + std::to_string(phase);
    };
    const std::string here = named(b->Turn(), b->SideToMove(), b->CurrentPhase());
    EXPECT_EQ(Records(transport.log.str()), std::vector<std::string>{"p0 " + here});
    transport.log.str("");
    const std::string later_turn = named(b->Turn() + 1, b->SideToMove(), b->CurrentPhase());
    const std::string other_side = named(b->Turn(), OtherSide(b->SideToMove()), b->CurrentPhase());
    // (phase + 1) % 4 always names a different phase, so phase 3 gives 0.
    const std::string other_phase = named(b->Turn(), b->SideToMove(), (b->CurrentPhase() + 1) % 4);
    struct Case {
        std::string text;
        bool from_file;
        bool ends;
    };
    // From a peer, a bare p or p1 is refused and a named phase end is taken only for the turn,
    // side and phase standing, with either leading digit; from a file every one is taken.
    for (const Case& c : {Case{"p", false, false}, Case{"p1", false, false}, Case{"p0 " + here, false, true},
                          Case{"p1 " + here, false, true}, Case{"p0 " + later_turn, false, false},
                          Case{"p1 " + other_side, false, false}, Case{"p0 " + other_phase, false, false},
                          Case{"p", true, true}, Case{"p0 " + other_phase, true, true}}) {
        SCOPED_TRACE(c.text + (c.from_file ? " from a file" : " from a peer"));
        const int before = b_window.advances;
        const std::string battle = Written(*b);
        const MessageOutcome outcome =
            b_reader->ProcessMessage(c.from_file ? MessageSource::File() : MessageSource::Peer(2), c.text);
        EXPECT_EQ(outcome.ok, c.ends) << outcome.reason;
        EXPECT_EQ(b_window.advances, before + (c.ends ? 1 : 0));
        // The window's AdvanceNext only counts, so the battle text is unchanged whether or not the
        // phase end was taken.
        EXPECT_EQ(Written(*b), battle);
    }
}

// The timer's flag holds while the phase ends, whichever form carried it.
TEST_F(TwoEngines, ThePhaseEndOfTheTimerSaysSoWhileThePhaseEnds)
{
    struct TimerWindow : RecordingWindow {
        ModeState* state = nullptr;
        std::vector<bool> by_timer;
        // Records the flag at the moment the phase end reaches the window.
        bool AdvanceNext(bool) override
        {
            by_timer.push_back(state->timer_ends_phase);
            return true;
        }
    } window;
    window.state = &b_state;
    // A second reader on the fixture's B state and engine, reporting to this window.
    MessageReader reader(b_state, *b, window);
    const std::string here = std::to_string(b->Turn()) + " " + std::to_string(b->SideToMove()) + " " +
                             std::to_string(b->CurrentPhase());
    // Bare and named forms are each tried with digit 1 and without; the expected list shows only
    // the 1 forms raise the flag.
    for (const std::string& text : std::vector<std::string>{"p1", "p", "p1 " + here, "p0 " + here})
        ASSERT_TRUE(reader.ProcessMessage(MessageSource::File(), text).ok) << text;
    EXPECT_EQ(window.by_timer, (std::vector<bool>{true, false, true, false}));
    // The flag is down again after the last phase end.
    EXPECT_FALSE(b_state.timer_ends_phase);
}

TEST_F(TwoEngines, ADelayFollowsOnlyFireMeleeMineAndMove)
{
    SetDelay(-1, 400);
    const HexCoor hex = UnitHex(*a, 0);
    const std::string at = std::to_string(hex.column) + " " + std::to_string(hex.row);
    // Melee (a) and mine (D) records at a union hex come with a 200 ms delay here; weather (C) and
    // phase end (p) records come with none.
    for (const auto& [text, delay] : std::vector<std::pair<std::string, uint32_t>>{
             {std::string("a").append(at), 200},
             {std::string("D").append(at), 200},
             {"C0", 0},
             {"p", 0}}) {
        SCOPED_TRACE(text);
        const MessageOutcome outcome = b_reader->ProcessMessage(MessageSource::File(), text);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.delay_ms, delay);
    }
}

// Recordings and turn logs of earlier versions gave the target's index among the
// hex's units for its place: any number that is no place is read as None, and
// the replay goes on; a place is read as written.
TEST_F(TwoEngines, AFireRecordsTargetPlaceThatIsNoPlaceIsReadAsNone)
{
    const HexCoor firing = UnitHex(*b, 0);
    const HexCoor target = UnitHex(*b, 1);
    const std::string path = b->Ob().ItemPath(b->Stack(firing.column, firing.row).Head()->data.item).Text();
    const auto hex = [](HexCoor h) { return std::to_string(h.column) + " " + std::to_string(h.row); };
    // Written values 1 and 32 are places and read as Up and UpLeft; every other value listed,
    // including 0, negatives, 64 and 128, reads as None.
    for (const auto& [written, read] :
         std::vector<std::pair<std::string, uint32_t>>{{"0", Direction::None},
                                                       {"3", Direction::None},
                                                       {"7", Direction::None},
                                                       {"-2", Direction::None},
                                                       {"128", Direction::None},
                                                       {"1", Direction::Up},
                                                       {"32", Direction::UpLeft},
                                                       {"64", Direction::None}}) {
        SCOPED_TRACE(written);
        // Set to Down beforehand, so a None result shows the reader wrote it.
        b->fireAtPlace = Direction::Down;
        const MessageOutcome outcome = b_reader->ProcessMessage(
            MessageSource::File(), "f" + path + " 1 1 " + hex(firing) + " " + written + " " + hex(target));
        EXPECT_TRUE(outcome.ok) << outcome.reason;
        EXPECT_EQ(b->fireAtPlace.Value(), read);
    }
    // A place that is not a number at all refuses the record.
    EXPECT_FALSE(
        b_reader
            ->ProcessMessage(MessageSource::File(), "f" + path + " 1 1 " + hex(firing) + " up " + hex(target))
            .ok);
}

TEST_F(TwoEngines, ThreeNumbersMakeAnArrivalArriveAtTheHex)
{
    const int before = b->ScheduledGroups().Length();
    ASSERT_GE(before, 1);
    ASSERT_TRUE(b->OnMap(12, 7));
    const MessageOutcome outcome =
        b_reader->ProcessMessage(MessageSource::File(), std::string("i").append(std::to_string(before)).append(" 12 7"));
    EXPECT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(b->ScheduledGroups().Length(), before - 1);
}

TEST_F(TwoEngines, SessionKindsFromAFileAreSkipped)
{
    const int side = b_state.local_side;
    // From a file these kinds are accepted but leave the local side, the timer minutes and the key
    // unchanged.
    for (const char* text : {"q", "A5", "k secret", "z", "E1 1 0"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(b_reader->ProcessMessage(MessageSource::File(), text).ok);
    }
    EXPECT_EQ(b_state.local_side, side);
    EXPECT_EQ(b_state.timer_minutes, 0);
    EXPECT_EQ(b_reader->ModemKey(), "");
    // a network peer may send them
    EXPECT_TRUE(b_reader->ProcessMessage(MessageSource::Peer(7), "q").ok);
    EXPECT_EQ(b_state.local_side, OtherSide(side));
}

TEST_F(TwoEngines, OneAndSeveralLineTexts)
{
    const HexCoor hex = UnitHex(*a, 0);
    const std::string at = std::to_string(hex.column) + " " + std::to_string(hex.row);
    // Single-line hex text goes to the map, several lines go to Report, and n1 goes to
    // CommandReport with side 1; the n0 record leaves no call.
    ASSERT_TRUE(b_reader->ProcessMessage(MessageSource::File(), "B" + at + " one line").ok);
    ASSERT_TRUE(b_reader->ProcessMessage(MessageSource::File(), "B" + at + " two\nlines").ok);
    ASSERT_TRUE(b_reader->ProcessMessage(MessageSource::File(), "n1 orders").ok);
    ASSERT_TRUE(b_reader->ProcessMessage(MessageSource::File(), "n0 not ours").ok);
    const std::vector<std::string> expected = {"maptext " + RecordingWindow::Text(hex) + " one line",
                                               "report two\nlines", "command 1 orders"};
    EXPECT_EQ(b_window.calls, expected);
}

} // namespace
