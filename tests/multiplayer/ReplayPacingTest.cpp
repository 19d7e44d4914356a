// The engine's pacing relies on the replay flag: while a recording is replayed
// every side waits the replay delay, and once the replay ends (or stops at a bad
// record) the sides' own delays hold again.

#include "ProtocolSupport.h"

#include "model/Misc.h"

#include <array>

namespace
{

// Gives the three pacing globals distinct values (100, 200, 300) so each Delay result shows which
// one it came from; TearDown puts the saved values back.
class ReplayPacing : public TwoEngines
{
  protected:
    void SetUp() override
    {
        TwoEngines::SetUp();
        saved_ = {Global_Delay, Global_IsAI, Global_Delay_In_Replay};
        saved_isai_ = _isai[1];
        Global_Delay = 100;
        Global_IsAI = 200;
        Global_Delay_In_Replay = 300;
        // Side 1 is marked as a computer side, so outside a replay Delay(1) reads Global_IsAI
        // (200) while Delay(0) reads Global_Delay (100).
        _isai[1] = true;
    }
    void TearDown() override
    {
        Global_Delay = saved_[0];
        Global_IsAI = saved_[1];
        Global_Delay_In_Replay = saved_[2];
        _isai[1] = saved_isai_;
        // Clears the replay flag in case a failed assertion left a replay running, since every
        // later test asserts it starts false.
        _in_replay = false;
        TwoEngines::TearDown();
    }
    std::array<uint32_t, 3> saved_{};
    bool saved_isai_ = false;
};

TEST_F(ReplayPacing, EverySideWaitsTheReplayDelayWhileTheReplayRuns)
{
    const HexCoor hex(3, 3);
    a_sender->ModemMine(hex);
    a_sender->ModemPhase();
    const std::string good = transport.log.str();
    // The second log starts with a record whose hex cannot be read, so its stepper reports an
    // error; both runs must still end with the flag cleared.
    for (const std::string& log : {good, std::string("Dnot a hex|\n") + good}) {
        SCOPED_TRACE(log.substr(0, 20));
        ReplayStepper stepper(b_state, *b_reader);
        ASSERT_FALSE(_in_replay);
        stepper.Start(std::make_unique<std::istringstream>(log));
        EXPECT_TRUE(_in_replay);
        EXPECT_EQ(Delay(0), 300u);
        EXPECT_EQ(Delay(1), 300u) << "a computer side too";
        SetDelay(1, 320);
        EXPECT_EQ(Global_Delay_In_Replay, 320u) << "the speed commands change the replay's delay";
        EXPECT_EQ(Global_IsAI, 200u);
        // Restored so that each paced 'D' record waits 150 ms, half of 300.
        Global_Delay_In_Replay = 300;
        bool refused = false;
        for (ReplayStepper::Step step = stepper.Next(); !step.ended; step = stepper.Next()) {
            // An error step is counted, not a reason to stop looping; the loop ends only when the
            // stepper reports ended.
            refused = refused || step.error;
            if (step.error)
                continue;
            if (step.kind == 'D') {
                EXPECT_EQ(step.delay_ms, 150u) << "a paced record waits half the replay delay";
            }
        }
        EXPECT_EQ(refused, log != good) << "a bad record stops the replay";
        EXPECT_FALSE(_in_replay) << "the replay has ended";
        EXPECT_EQ(Delay(0), 100u);
        EXPECT_EQ(Delay(1), 200u);
    }
}

} // namespace
