// The battle generator: one seed always writes the same folder byte for byte and
// another seed a different one; the folder reads into the engine without a read
// error, holds 600 counters and every part of the scenario, and the scenario
// read back writes the same text again.

#include "../model/BattleTestSupport.h"

#include "BattleGenerator.h"
#include "ai/AIFire.h"
#include "model/Count.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

namespace fs = std::filesystem;


class BattleGen : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        // The process id keeps runs in separate processes from sharing a folder, and the removal
        // clears anything left under this name before the test writes.
        _root = fs::temp_directory_path() / ("kdx_battlegen_" + std::to_string(::getpid()));
        fs::remove_all(_root);
    }
    void TearDown() override
    {
        // The error_code overload keeps teardown from throwing when the folder is already gone or
        // cannot be removed.
        std::error_code ignored;
        fs::remove_all(_root, ignored);
        BattleTest::TearDown();
    }

    // Builds a battle from the seed alone: options, then parameter data bounded by the options'
    // maximum visibility, then a fresh Count filled and written to the named subfolder. A failed
    // write only records a failed expectation with its reason, and the path is still returned.
    fs::path Make(uint32_t seed, const std::string& folder)
    {
        const BattleGenOptions options = BattleFolderOptions(seed);
        const std::string data = GeneratedParameterData(kGame, options.maxVisibility);
        Count battle;
        GenerateBattle(battle, options, data);
        std::string why;
        EXPECT_TRUE(WriteBattleFolder(battle, data, (_root / folder).string(), options.name, why)) << why;
        return _root / folder;
    }

    fs::path _root;
};

// Tests index this array directly: 0 is the map and 3 the scenario.
const char* const kFiles[] = {"Maps/generated.map", "OOBs/generated.oob", "Data/generated.pdt",
                              "Scenarios/generated.scn"};

TEST_F(BattleGen, OneSeedWritesTheSameBytesAndAnotherSeedADifferentBattle)
{
    // a and b share seed 21, so all four files must match; c uses seed 22 and must differ.
    const fs::path a = Make(21, "a"), b = Make(21, "b"), c = Make(22, "c");
    for (const char* file : kFiles) {
        ASSERT_FALSE(FileText(a / file).empty()) << file;
        EXPECT_EQ(FileText(a / file), FileText(b / file)) << file;
    }
    // Only the map and the scenario are required to change with the seed.
    EXPECT_NE(FileText(a / kFiles[0]), FileText(c / kFiles[0]));
    EXPECT_NE(FileText(a / kFiles[3]), FileText(c / kFiles[3]));
}

TEST_F(BattleGen, TheFolderReadsAsANewBattleWithEveryPartOfTheScenario)
{
    const fs::path folder = Make(5, "read");
    const std::string scenario = FileText(folder / kFiles[3]);
    _GameHomeDirectory = folder.string().c_str();
    AIFire engine;
    std::istringstream in(scenario);
    TextString report;
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    List<HexCoor> hexes;
    // Resets the shared read-error flag so the check after New sees only this read.
    ClearReadError();
    ASSERT_TRUE(engine.New(in, report, arrivals, released, hexes));
    EXPECT_FALSE(_read_error);
    EXPECT_TRUE(RecordedBoxes().empty()) << RecordedBoxes().front();

    EXPECT_EQ(engine.Width(), 200);
    EXPECT_EQ(engine.Height(), 200);
    // CounterSide indexes a two-element array, so each counter must belong to side 0 or 1.
    int counters = 0, fixed = 0, sides[2] = {0, 0};
    int objectives = 0, sources = 0;
    for (int c = 0; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r) {
            for (const Counter& counter : engine.Stack(c, r)) {
                ++counters;
                fixed += counter.HasFlags(kFixed) ? 1 : 0;
                ++sides[CounterSide(counter)];
            }
            // Each hex adds at most one objective and one source.
            objectives += engine.ObjectiveAt(c, r).holder != kNoObjective ? 1 : 0;
            sources += engine.Source(c, r) >= 0 ? 1 : 0;
        }
    // The 600 counters split evenly, so each side holds 300.
    EXPECT_EQ(counters, 600);
    EXPECT_EQ(sides[0], sides[1]);
    EXPECT_GT(fixed, 0);
    EXPECT_EQ(objectives, 5);
    EXPECT_EQ(sources, 2);
    EXPECT_EQ(engine.ScheduledGroups().Length(), 1);
    EXPECT_EQ(engine.Releases().Length(), 1);
    EXPECT_EQ(engine.OrderTypeOf(0), kOrderDefend);
    EXPECT_EQ(engine.OrderTypeOf(1), kOrderAttack);
    EXPECT_EQ(engine.Script(engine.ChosenScript()).entries.Length(), 8);

    // The new battle's phase start changes the leaders' flags; the data model's
    // own read gives back exactly what was written.
    Count plain;
    // The model is read again from the same text, apart from the engine, so the write-back
    // compares against the file as written.
    std::istringstream source(scenario);
    ASSERT_TRUE(plain.Read(source, true));
    std::ostringstream again;
    ASSERT_TRUE(plain.Units::Write(again));
    EXPECT_TRUE(again.str() == scenario);
}

} // namespace
