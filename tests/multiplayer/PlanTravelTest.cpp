// The computer's plan (its orders, where its steps stand, the Need queue and the
// script entries still to come) goes with the battle where the battle goes whole:
// a machine whose computer plays a side keeps its own plan through a peer's copy
// of the phase it plays, every other machine takes the copy's, and a replay keeps
// the plan its first record came with while it hands both sides to the players.

#include "ProtocolSupport.h"

#include "multiplayer/Players.h"

namespace
{
constexpr uint32_t kHost = 1, kCaller = 2;

// The plan as a battle file carries it.
std::string PlanText(const Control& engine)
{
    return engine.SavePlan().text;
}

// The host's computer plays its own side, the side to move, beside a caller, its
// second player. The host's plan moved on since the caller last had the battle:
// the order of an organisation has another objective and a priority, the current
// order is another and a script entry has been used.
class PlanTravels : public DemoTest
{
  protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        host = NewDemo();
        mover = host->SideToMove();
        host->SetFull(mover, false);
        Order order;
        List<Order> subOrders;
        EXPECT_FALSE(host->NextAction(order, subOrders)) << "the plan made whole";
        stale = ::Written(*host);

        ASSERT_GE(host->Orders().Orders(mover).Length(), 2);
        host->Orders().Orders(mover).Head()->data.Set(3, 3, 4, 7, 5);
        host->SetCurrentPosition(2);
        bool used = false;
        for (int i = 0; i < host->ScriptCount() && !used; ++i)
            if (!host->Script(i).entries.IsEmpty()) {
                host->Script(i).entries.Delete(host->Script(i).entries.Head());
                used = true;
            }
        ASSERT_TRUE(used) << "the demo has a script entry";
        plan = host->SavePlan();
        ASSERT_NE(plan.text, PlanText(*Reread(stale)));
    }

    static std::unique_ptr<Control> Reread(const std::string& battle)
    {
        auto engine = std::make_unique<Control>();
        std::istringstream in(battle);
        EXPECT_TRUE(engine->Read(in, true));
        ClearReadError();
        return engine;
    }

    // A peer's copy of the battle, the sender on the side.
    static std::string Copy(int side, const std::string& battle)
    {
        std::ostringstream text;
        text << 's' << side << " 7\n" << battle;
        return text.str();
    }

    // A machine of the session, both players on the side to move, the host its
    // Commander.
    struct Machine {
        Machine(Control& engine, bool on_host, int side) : reader(state, engine, window)
        {
            lists.AddPlayer("Host", side, kHost, &engine.Ob());
            lists.AddPlayer("Caller", side, kCaller, &engine.Ob());
            state.mode = on_host ? kModeHost : kModeCaller;
            state.session_open = true;
            state.local_player = on_host ? kHost : kCaller;
            state.host_player = kHost;
            state.local_side = side;
            state.same_side_as_host = true;
            state.battle = 7;
            reader.SetPlayers(&lists);
        }
        PlayerLists lists;
        ModeState state;
        RecordingWindow window;
        MessageReader reader;
    };

    std::unique_ptr<Control> host;
    int mover = 0;
    std::string stale;
    ComputerPlan plan;
};

TEST_F(PlanTravels, AResyncTheHostTakesLeavesItsComputerItsOwnPlan)
{
    Machine machine(*host, true, mover);
    // The caller moved nothing since; what differs is the plan alone.
    const MessageOutcome outcome =
        machine.reader.ProcessMessage(MessageSource::Peer(kCaller), Copy(mover, stale));
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_TRUE(host->SavePlan() == plan) << "the host's computer took the caller's old plan";
    EXPECT_EQ(host->AIMode(mover), Control::kFullControl);
}

// A machine whose computer plays no side takes the copy's plan: the host playing
// by hand takes the caller's resync, the caller the host's copy.
TEST_F(PlanTravels, AMachineWhoseComputerPlaysNoSideTakesTheCopysPlan)
{
    const std::string fresh = ::Written(*host);
    for (const bool on_host : {true, false}) {
        SCOPED_TRACE(on_host ? "host" : "caller");
        auto engine = Reread(on_host ? fresh : stale);
        if (on_host)
            engine->SetAIMode(mover, Control::kManual);
        Machine machine(*engine, on_host, mover);
        const std::string& sent = on_host ? stale : fresh;
        const MessageOutcome outcome =
            machine.reader.ProcessMessage(MessageSource::Peer(on_host ? kCaller : kHost), Copy(mover, sent));
        ASSERT_TRUE(outcome.ok) << outcome.reason;
        EXPECT_EQ(PlanText(*engine), PlanText(*Reread(sent)));
    }
}

// A recording whose first record holds the battle with the computer's plan: the
// replay hands both sides to the players (the computer acts in no replay) and
// keeps that plan.
TEST_F(PlanTravels, AReplayKeepsThePlanItsFirstRecordCameWith)
{
    host->SetFOW(OtherSide(mover), true);
    ModeState recording;
    recording.mode = kModeRecord;
    LogTransport transport;
    MessageSender sender(recording, *host, transport);
    sender.SendAll();
    const std::string written_plan = PlanText(*Reread(::Written(*host)));

    Control replayed;
    ModeState state;
    RecordingWindow window;
    MessageReader reader(state, replayed, window);
    ReplayStepper stepper(state, reader);
    stepper.Start(std::make_unique<std::istringstream>(transport.log.str()));
    const ReplayStepper::Step step = stepper.Next();
    ASSERT_FALSE(step.error) << step.reason;
    EXPECT_EQ(PlanText(replayed), written_plan) << "the replay reset the plan";
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(replayed.AIMode(side), Control::kManual);
        EXPECT_FALSE(replayed.IsFOW(side));
    }
    EXPECT_TRUE(stepper.Next().ended);
}

} // namespace
