// The unattended test run in the window: started with "T" on the demo, both
// sides under the computer, it plays to the last turn by itself, prints the
// battle's name, saves its " TEST TRIAL" battle and ends with 0; the battle at
// the start of every phase equals the self-play's from the same seed. Runs
// offscreen, and again on a real X server (Xvfb) where one is installed. The same
// battle with both sides handed to the computer as a player does: saved on the way,
// ended once.
#include "GameRunSupport.h"
#include "QtTestMain.h"

#include "../../tools/selfplay/SelfPlay.h"
#include "model/Misc.h"
#include "shell/AIMenu.h"


#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kSeed = 3;

// The self-play's battle at the start of every phase.
class PhaseStarts : public AIStepHooks
{
  public:
    explicit PhaseStarts(Control*& engine) : m_engine(engine) {}
    void PhaseStarted(const TextString&, const List<HexCoor>&, const List<Units::Arrival>&,
                      const List<int32_t>&) override
    {
        battles.push_back(SelfPlay::WrittenOf(*m_engine));
    }
    std::vector<std::string> battles;

  private:
    Control*& m_engine;
};

class WholeBattle : public GameRunFixture
{
  protected:
    void SetUp() override
    {
        GameRunFixture::SetUp();
        // At top speed, results on the map, no sound.
        for (const char* key : {"delay", "delayisai", "delayinreplay", "sound", "music"})
            WriteProfileInt("Options", key, 0);
        WriteProfileInt("Options", "onmap", 1);
        CloseProfile();
        setenv("KDX_TEST_SEED", std::to_string(kSeed).c_str(), 1);
        m_delays[0] = Global_Delay;
        m_delays[1] = Global_IsAI;
        m_delays[2] = Global_Delay_In_Replay;
    }
    void TearDown() override
    {
        unsetenv("KDX_TEST_SEED");
        SetClockSeedForTesting(std::nullopt);
        SetDeviceSeedForTesting(std::nullopt);
        Global_Delay = m_delays[0];
        Global_IsAI = m_delays[1];
        Global_Delay_In_Replay = m_delays[2];
        GameRunFixture::TearDown();
    }
    uint32_t m_delays[3] = {};
};
} // namespace

TEST_F(WholeBattle, UnattendedRunPlaysToTheEndAsTheSelfPlay)
{
    // The self-play of the same run: turn play, both sides Automatic.
    SelfPlayOptions options;
    options.seed = kSeed;
    options.playMode = PlayMode::Turns;
    options.checks = false;
    std::string line;
    std::vector<std::string> headless;
    {
        const TextString home = _GameHomeDirectory;
        _GameHomeDirectory = TextString(m_home.Path().c_str());
        std::ifstream in(m_home.Path() + "/Scenarios/kessick.scn", std::ios::binary);
        ASSERT_TRUE(in);
        Control engine;
        Control* current = &engine;
        SelfPlay play(engine, options);
        PhaseStarts starts(current);
        play.SetObserver(&starts);
        ASSERT_TRUE(play.Start(in)) << play.Failure();
        ASSERT_TRUE(play.Play()) << play.Failure();
        ASSERT_TRUE(play.Step().GameOver());
        headless = starts.battles;
        _GameHomeDirectory = home;
    }
    ASSERT_GT(headless.size(), 4u);

    std::vector<std::string> window_battles;
    int turns = 0;
    testing::internal::CaptureStdout();
    // A test run goes on at every phase while its pass file names no stop.
    std::ofstream(m_home.Path() + "/pass") << "\n";
    // The program as it runs: nothing is done to the window but watching it.
    ScopedLogPaths logs(m_home.Path());
    const char* arguments[] = {"kdx", "-T", "kessick.scn"};
    bool seen = false;
    const int code = RunKdx(3, arguments, [&](MainWindow& window) {
        if (seen)
            return;
        seen = true;
        Global_Delay = Global_IsAI = Global_Delay_In_Replay = 0;
        window.SetPhaseObserver([&] {
            window_battles.push_back(SelfPlay::WrittenOf(window.Engine()));
            turns = window.Engine().Turn();
        });
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("kessick\n"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(m_home.Path() + "/kessick TEST TRIAL.btl"));
    ASSERT_EQ(window_battles.size(), headless.size()) << "phases played differ (last turn " << turns << ")";
    for (size_t i = 0; i < headless.size(); ++i)
        ASSERT_EQ(window_battles[i], headless[i]) << "the battle at the start of phase " << i + 2;
}

// Both sides played by the computer in the window, as a player sets it up, at top
// speed, the battle given a name: with "save" on (the default) the battle file is
// written at every phase end the computer plays; the ending comes once ("Time
// limit reached in scenario", the victory picture and report) and Next afterwards
// refuses rather than ending the battle again.
TEST_F(WholeBattle, TheComputerPlaysBothSidesToOneEndingAndSavesOnTheWay)
{
    const std::string file = m_home.Path() + "/Saves/whole.btl";
    TestPrompts().Clear();
    // The ending's box, answered once; a second would come unanswered.
    TestPrompts().ExpectBox(IDOK);
    ScopedLogPaths logs(m_home.Path());
    const char* arguments[] = {"kdx", "-C", "kessick.scn"};
    int phases = 0;
    std::vector<std::string> written;
    std::string status_after_next;
    size_t boxes_at_end = 0;
    size_t boxes_after_next = 0;
    bool seen = false;
    QTimer hung;
    hung.setSingleShot(true);
    QObject::connect(&hung, &QTimer::timeout, [] { QCoreApplication::exit(77); });
    hung.start(600000);
    const int code = RunKdx(3, arguments, [&](MainWindow& window) {
        if (seen)
            return;
        seen = true;
        Global_Delay = Global_IsAI = Global_Delay_In_Replay = 0;
        window.SetFileName(file.c_str());
        window.SetPhaseObserver([&] {
            ++phases;
            std::ifstream in(file, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            if (written.empty() || written.back() != bytes.str())
                written.push_back(bytes.str());
        });
        // Once the victory report has been seen: Next, then the run ends.
        auto* watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, &window, [&window, watch, &boxes_at_end, &boxes_after_next,
                                                            &status_after_next] {
            const auto& modals = TestPrompts().ModalDialogs();
            const bool reported = std::find(modals.begin(), modals.end(), "VictoryDialog") != modals.end() ||
                                  std::find(modals.begin(), modals.end(), "VictoryLeader") != modals.end();
            if (window.InStep() || !reported)
                return;
            watch->stop();
            boxes_at_end = TestPrompts().Boxes().size();
            window.OnCommand(PhaseMenu::kNextPhase);
            boxes_after_next = TestPrompts().Boxes().size();
            status_after_next = window.StatusLine().toStdString();
            window.XCWindow::SetChanged(false);
            window.close();
        });
        watch->start(10);
    });
    EXPECT_EQ(code, 0);
    std::vector<std::string> endings;
    for (const auto& box : TestPrompts().Boxes())
        if (box.text == "Time limit reached in scenario")
            endings.push_back(box.caption);
    EXPECT_EQ(endings, std::vector<std::string>{"Command Report"});
    const auto& modals = TestPrompts().ModalDialogs();
    EXPECT_EQ(std::count(modals.begin(), modals.end(), "VictoryDialog") +
                  std::count(modals.begin(), modals.end(), "VictoryLeader"),
              1);
    EXPECT_EQ(boxes_after_next, boxes_at_end) << "Next after the ending asked something";
    EXPECT_NE(status_after_next.find("Battle has ended"), std::string::npos) << status_after_next;
    // Every phase end the computer played wrote the battle: the file differs at
    // each phase start, the first included.
    EXPECT_GT(phases, 50);
    EXPECT_EQ(static_cast<int>(written.size()), phases);
    EXPECT_FALSE(written.front().empty());
}
