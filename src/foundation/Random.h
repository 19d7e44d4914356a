#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// The one interface behind every chance in the program: a uniform draw in [0, 1).
class Random
{
  public:
    virtual ~Random() = default;
    virtual double Fraction() = 0;
};

// The seed that every clock-seeded generator and chooser takes: the millisecond
// part of the wall-clock time shifted left by 16 bits (so 0 .. 999 * 65536).
// Tests fix it with SetClockSeedForTesting so that clock-seeded choices repeat;
// passing no value returns to the clock.
uint32_t ClockSeed();
void SetClockSeedForTesting(std::optional<uint32_t> seed);

// One value from the system's non-deterministic random device, for draws that
// need not repeat between machines (the order in which reaction fire looks at
// hexes). Tests fix it with SetDeviceSeedForTesting; no value returns to the device.
uint32_t DeviceSeed();
void SetDeviceSeedForTesting(std::optional<uint32_t> seed);

// A 32-bit linear congruential generator; the sequence is part of saved e-mail
// games, so its arithmetic must never change.
class RandomSC : public Random
{
  public:
    explicit RandomSC(uint32_t seed) : _seed(seed) {}
    // The seed is the sum of the text's bytes taken as signed 8-bit values,
    // times the factor, with 32-bit wrap-around. A null text counts as empty.
    RandomSC(std::string_view text, int32_t factor);
    RandomSC(const char* text, int32_t factor) : RandomSC(std::string_view(text ? text : ""), factor) {}
    // Seeded from ClockSeed().
    RandomSC();

    double Fraction() override;

    uint32_t Seed() const { return _seed; }
    void SetSeed(uint32_t seed) { _seed = seed; }

  private:
    uint32_t _seed;
};

// A Mersenne Twister rebuilt from its seed on every draw. A draw never changes
// the seed, so every draw returns the same value until the seed is set anew;
// the weather update relies on comparing one value with several thresholds.
class RandomMTW : public Random
{
  public:
    explicit RandomMTW(uint32_t seed) : _seed(seed) {}
    // Seeded from ClockSeed().
    RandomMTW();

    double Fraction() override;

    uint32_t Seed() const { return _seed; }
    void SetSeed(uint32_t seed) { _seed = seed; }

  private:
    uint32_t _seed;
};

// Picks uniformly among equally good candidates met one at a time. The caller
// keeps its best candidate; a strictly better one replaces it and calls
// TakeBetter(); an equally good one replaces it when TakeEqual() says so.
// The k-th of k equal candidates is then kept with probability 1/k.
class RandomChooser
{
  public:
    // Owns a new clock-seeded RandomSC.
    RandomChooser();
    // Owns a new RandomSC with this seed.
    explicit RandomChooser(uint32_t seed);
    // Uses the caller's generator without owning it; a null generator makes
    // the chooser own a new clock-seeded RandomSC instead.
    explicit RandomChooser(Random* generator);

    RandomChooser(const RandomChooser&) = delete;
    RandomChooser& operator=(const RandomChooser&) = delete;

    // An equally good candidate: true when it should replace the current choice
    // (1 / count > a fresh draw). The count grows by one either way.
    bool TakeEqual();
    // A strictly better candidate replaced the choice: it counts as the first
    // of its kind, so the next equal one competes at 1/2.
    void TakeBetter() { _count = 2; }

    Random& Generator() const { return *_generator; }
    bool OwnsGenerator() const { return _owned != nullptr; }
    int32_t Count() const { return _count; }
    void SetCount(int32_t count) { _count = count; }

  private:
    std::unique_ptr<Random> _owned;
    Random* _generator;
    int32_t _count = 1;
};

// The two process-wide generators, made on first use from the clock. Every rule
// draws from the RandomSC one; only the weather roll uses the RandomMTW one.
RandomSC& GlobalRandomSC();
RandomMTW& GlobalRandomMTW();
