// The computer plays the first turns of a small generated battle (orders in
// corps and divisions, objectives, a script, scheduled arrivals) for both sides.
// Every battle written after a phase goes into one fingerprint, so any change
// to what the opponent decides on a map of this kind shows here.

#include "../model/BattleTestSupport.h"
#include "../../tools/selfplay/SelfPlay.h"

#include "BattleGenerator.h"
#include "model/Count.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Taken from the run as the opponent decided when it was written; update on
// purpose only.
constexpr uint64_t kGoldenGeneratedHash = 0xe44d960fc620499cull;

uint64_t Fnv1a64(uint64_t hash, const std::string& text)
{
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}


class GeneratedPlay : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        _root = fs::temp_directory_path() / ("kdx_generated_play_" + std::to_string(::getpid()));
        fs::remove_all(_root);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(_root, ignored);
        BattleTest::TearDown();
    }

    // The scenario text of a 120 x 120 battle with the opponent's data of the demo.
    std::string MakeFolder(uint32_t seed)
    {
        BattleGenOptions options = BattleFolderOptions(seed);
        options.width = 120;
        options.height = 120;
        options.brigadesPerSide = 3;
        options.regimentsPerBrigade = 4;
        options.wagonsPerSide = 4;
        options.bandGap = 3;
        const std::string data = GeneratedParameterData(kGame, options.maxVisibility);
        Count battle;
        GenerateBattle(battle, options, data);
        std::string why;
        EXPECT_TRUE(WriteBattleFolder(battle, data, _root.string(), options.name, why)) << why;
        fs::copy_file(fs::path(kGame) / "Data" / "main.ai", _root / "Data" / "main.ai",
                      fs::copy_options::overwrite_existing);
        _home = _root.string();
        _GameHomeDirectory = _home.c_str();
        return FileText(_root / "Scenarios" / (options.name + ".scn"));
    }

    fs::path _root;
    std::string _home;
};

TEST_F(GeneratedPlay, TheFirstTurnsMatchTheRecordedFingerprint)
{
    std::istringstream scenario(MakeFolder(3));
    SelfPlayOptions options;
    options.seed = 1;
    options.checks = false;
    options.lastTurn = 3;
    Control engine;
    SelfPlay play(engine, options);
    uint64_t hash = 14695981039346656037ull;
    play.SetAfterPhase([&] { hash = Fnv1a64(hash, play.Written()); });
    ASSERT_TRUE(play.Start(scenario)) << play.Failure();
    ASSERT_TRUE(play.Play()) << play.Failure();
    EXPECT_EQ(engine.Turn(), 3);
    for (int side = 0; side < 2; ++side)
        EXPECT_GT(play.Total(side).moves, 20) << side;
    EXPECT_EQ(hash, kGoldenGeneratedHash) << std::hex << hash;
}

} // namespace
