#pragma once

// A large battle made in code, for the benchmarks of the rule layers (spotting,
// reaction fire, paths), by the battle generator: with the default options a map
// from the seeded map generator, two armies of about 150 counters each (infantry
// brigades with their batteries, a cavalry brigade with horse guns, leaders and
// supply wagons) placed from a fixed seed in two facing bands, and the demo
// battle's parameter data with its maximum visibility set as asked. The same
// arguments always give the same battle.

#include "BattleGenerator.h"
#include "model/Counter.h"

#include <string>

using GeneratedBattleOptions = BattleGenOptions;

// The engine of any rule layer with the generated battle in it; it derives from
// the layer so that it can make the grids the file readers would make.
template <class Layer> class GeneratedBattle : public Layer
{
  public:
    // The demo's parameter data is read from the game folder given.
    GeneratedBattle(const std::string& gameFolder, const GeneratedBattleOptions& options = {})
    {
        m_counters = GenerateBattle(*this, options, GeneratedParameterData(gameFolder, options.maxVisibility));
        this->AllocateTrails();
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
    int m_counters = 0;
};
