#pragma once

// A large battle made in code, for the benchmarks of the rule layers (spotting,
// reaction fire, paths): a map from the seeded map generator, two armies of about
// 150 counters each (infantry brigades with their batteries, a cavalry brigade
// with horse guns, leaders and supply wagons) placed from a fixed seed in two
// facing bands, and the demo battle's parameter data with its maximum visibility
// set as asked. The same arguments always give the same battle.

#include "../tests/model/SmallBattle.h"
#include "foundation/Random.h"
#include "model/MapGenerator.h"
#include "model/Pdata.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

struct GeneratedBattleOptions {
    int width = 250;
    int height = 250;
    uint32_t mapSeed = 1863;
    uint32_t placementSeed = 20261212;
    int maxVisibility = 70;
    int brigadesPerSide = 12;
    int regimentsPerBrigade = 9;
    int wagonsPerSide = 8;
    // Rows between the middle of the map and each band.
    int bandGap = 5;
};

// The engine of any rule layer with the generated battle in it; it derives from
// the layer so that it can make the grids the file readers would make.
template <class Layer> class GeneratedBattle : public Layer
{
  public:
    // The demo's parameter data is read from the game folder given.
    GeneratedBattle(const std::string& gameFolder, const GeneratedBattleOptions& options = {})
    {
        if (!GenerateMap(*this, options.width, options.height, options.mapSeed))
            throw std::runtime_error("map size refused");
        this->AllocateGrids();
        this->AllocateTrails();
        ReadParameterData(gameFolder + "/Data/kessick.pdt", options.maxVisibility);
        RandomSC placement(options.placementSeed);
        for (int side = 0; side < 2; ++side)
            BuildArmy(side, options, placement);
        this->SetSideToMove(0);
        this->SetPhase(0);
        this->SetTurn(1);
        this->SetLastTurn(20);
        this->SetDate(Date(1863, 10, 2, 12, 0));
        this->SetAmmo(0, 5000);
        this->SetAmmo(1, 5000);
    }

    int Counters() const { return m_counters; }

    // Puts back what the between-phase checks clear: every other unit disrupted,
    // every third low on ammunition, the wagons full.
    void Unsettle()
    {
        int n = 0;
        for (int c = 0; c < this->Width(); ++c) {
            for (int r = 0; r < this->Height(); ++r) {
                for (Counter& counter : this->Stack(c, r)) {
                    if (CounterType(counter) == kSupplyItem)
                        counter.strength = 500;
                    if (CounterType(counter) != kUnitItem)
                        continue;
                    if (n % 2 == 0)
                        counter.MarkDisrupted(false);
                    if (n % 3 == 0)
                        counter.SetFlags(kLowAmmo);
                    ++n;
                }
            }
        }
    }

  private:
    void ReadParameterData(const std::string& path, int maxVisibility)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        // The line after its comment: twilight, night and maximum visibility.
        const std::regex visibility("(# visibility in hexes[^\\n]*\\n\\s*\\d+\\s+\\d+\\s+)\\d+");
        const std::string changed =
            std::regex_replace(text.str(), visibility, "$01" + std::to_string(maxVisibility));
        std::istringstream in(changed);
        if (changed == text.str() || !this->GetPdata().Read(in))
            throw std::runtime_error("parameter data refused: " + path);
    }

    // Union in a band above the middle facing down, the gap's rows from it,, the Confederates below it
    // facing up; each brigade gathers round a point drawn in its band.
    void BuildArmy(int side, const GeneratedBattleOptions& o, RandomSC& random)
    {
        OB& ob = this->Ob();
        auto* army = new CompoundItem(side, kArmy, nullptr, false);
        army->SetName(side == 0 ? "Army of the Ridge" : "Army of the Hills");
        ob.AddItem(army);
        const Direction facing = side == 0 ? Direction::Down : Direction::Up;
        const int bandRows = o.height / 10;
        const int bandTop = side == 0 ? o.height / 2 - bandRows - o.bandGap : o.height / 2 + o.bandGap;
        HexCoor centre = Draw(random, o.width, bandTop, bandRows);
        Place(AddLeader(army, "Commanding General"), centre, facing, random);
        for (int b = 0; b <= o.brigadesPerSide; ++b) {
            const bool cavalry = b == o.brigadesPerSide;
            CompoundItem* brigade = AddOrganization(army, kBrigade, cavalry ? "Cavalry Brigade" : "Brigade");
            centre = Draw(random, o.width, bandTop, bandRows);
            Place(AddLeader(brigade, "Brigade Leader"), centre, facing, random);
            for (int i = 0; i < o.regimentsPerBrigade; ++i) {
                UnitItem* unit = cavalry ? AddUnit(brigade, "Horse", 200 + 20 * i, kCavalry, 'C')
                                         : AddUnit(brigade, "Foot", 250 + 25 * i, kInfantry, i % 3 ? 'R' : 'M');
                Place(unit, centre, facing, random, cavalry ? uint32_t(kColumn) : 0u);
            }
            Place(AddUnit(brigade, "Battery", 6, cavalry ? kHorseGuns : kGuns, cavalry ? 'H' : 'N'), centre, facing,
                  random);
        }
        for (int i = 0; i < o.wagonsPerSide; ++i) {
            auto* wagon = new SupplyType(side, nullptr, false);
            wagon->SetName("Supply Wagon");
            wagon->SetSupply(500);
            ob.AddItem(wagon);
            const int behind = side == 0 ? bandTop - 6 : bandTop + bandRows + 4;
            Place(wagon, Draw(random, o.width, behind, 3), facing, random);
        }
    }

    static HexCoor Draw(RandomSC& random, int width, int top, int rows)
    {
        const int margin = width / 10;
        return HexCoor(margin + static_cast<int>(random.Fraction() * (width - 2 * margin)),
                       top + static_cast<int>(random.Fraction() * rows));
    }

    // Near the centre, on land, on a hex without another non-leader.
    void Place(Item* item, HexCoor centre, Direction facing, RandomSC& random, uint32_t flags = 0)
    {
        for (int tries = 0;; ++tries) {
            const int spread = 2 + tries / 8;
            const int c = centre.column + static_cast<int>(random.Fraction() * (2 * spread + 1)) - spread;
            const int r = centre.row + static_cast<int>(random.Fraction() * (2 * spread + 1)) - spread;
            if (!this->OnMap(c, r) || this->Terrain(c, r) == TerrainWater || this->Terrain(c, r) == TerrainBlocked)
                continue;
            if (item->Type() != kLeaderItem && this->HexNonLeaders(c, r) > 0)
                continue;
            this->Stack(c, r).Add(MakeCounter(item, facing, flags));
            ++m_counters;
            return;
        }
    }

    int m_counters = 0;
};
