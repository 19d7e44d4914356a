// The demo battle started as a new battle in a Control engine, with the logs and
// message boxes of the battle fixtures' test base.
#pragma once

#include "../model/BattleTestSupport.h"

#include "ai/Control.h"
#include "foundation/Random.h"
#include "model/Misc.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

inline const std::string& DemoGameDir()
{
    static const std::string dir = KDX_GAME_DIR;
    return dir;
}

inline std::string DemoScenarioText()
{
    std::ifstream in(DemoGameDir() + "/Scenarios/kessick.scn", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DemoTest : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        _GameHomeDirectory = DemoGameDir().c_str();
        SetRandomSeed(1863);
    }

    // A new demo battle under manual control, fog of war as given.
    static std::unique_ptr<Control> NewDemo(std::array<bool, 2> fow = {false, false})
    {
        auto engine = std::make_unique<Control>();
        std::istringstream in(DemoScenarioText());
        TextString report;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        List<HexCoor> hexes;
        EXPECT_TRUE(engine->New(in, report, arrivals, released, hexes, {Control::kManual, Control::kManual}, fow));
        return engine;
    }
};
