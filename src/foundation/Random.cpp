/*
 * Implements the seed sources, the two generators and the chooser. Each seed source first reads
 * its test-fixed value and only then falls back to the clock or the random device. Every
 * default-constructed generator, the two process-wide ones included, takes the clock seed.
 */
#include "foundation/Random.h"

#include <atomic>
#include <chrono>
#include <random>

namespace
{
// The fixed clock seed of a test, or -1 to read the clock. Atomic because the
// sound worker may make a clock-seeded generator while a test changes it.
std::atomic<int64_t> fixedClockSeed{-1};
// Stored wider than a seed so that every 32-bit seed fits and -1 still means none.
std::atomic<int64_t> fixedDeviceSeed{-1};
} // namespace

uint32_t DeviceSeed()
{
    int64_t fixed = fixedDeviceSeed.load();
    if (fixed >= 0)
        return static_cast<uint32_t>(fixed);
    std::random_device device;
    return static_cast<uint32_t>(device());
}

void SetDeviceSeedForTesting(std::optional<uint32_t> seed)
{
    fixedDeviceSeed.store(seed ? static_cast<int64_t>(*seed) : -1);
}

uint32_t ClockSeed()
{
    int64_t fixed = fixedClockSeed.load();
    if (fixed >= 0)
        return static_cast<uint32_t>(fixed);
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    // Only 1000 seeds are possible: a time ending in 123 ms gives 123 << 16 = 8060928.
    return static_cast<uint32_t>(millis) << 16;
}

void SetClockSeedForTesting(std::optional<uint32_t> seed)
{
    fixedClockSeed.store(seed ? static_cast<int64_t>(*seed) : -1);
}

RandomSC::RandomSC(std::string_view text, int32_t factor)
{
    uint32_t sum = 0;
    for (char c : text)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    _seed = sum * static_cast<uint32_t>(factor);
}

RandomSC::RandomSC() : _seed(ClockSeed()) {}

double RandomSC::Fraction()
{
    _seed = _seed * 1103515245u + 12345u;
    // The low 31 bits divided by 2^31, so the result stays below 1.
    return static_cast<double>(_seed & 0x7FFFFFFFu) / 2147483648.0;
}

RandomMTW::RandomMTW() : _seed(ClockSeed()) {}

double RandomMTW::Fraction()
{
    // The engine is rebuilt from the unchanged seed, so repeated calls return the same draw.
    std::seed_seq sequence{_seed};
    std::mt19937 engine(sequence);
    uint32_t a = engine();
    uint32_t b = engine();
    // The top 21 bits of a and all 32 bits of b form a 53-bit integer; dividing by 2^53 keeps the
    // result in [0, 1).
    double mantissa = static_cast<double>(a >> 11) + static_cast<double>(b) * 2097152.0;
    return mantissa / 9007199254740992.0;
}

RandomChooser::RandomChooser() : _owned(std::make_unique<RandomSC>()), _generator(_owned.get()) {}

RandomChooser::RandomChooser(uint32_t seed)
    : _owned(std::make_unique<RandomSC>(seed)), _generator(_owned.get())
{
}

RandomChooser::RandomChooser(Random* generator) : _generator(generator)
{
    if (_generator == nullptr) {
        _owned = std::make_unique<RandomSC>();
        _generator = _owned.get();
    }
}

bool RandomChooser::TakeEqual()
{
    // The first call, with the count at 1, takes the candidate for every draw below 1.
    bool take = 1.0 / _count > _generator->Fraction();
    ++_count;
    return take;
}

RandomSC& GlobalRandomSC()
{
    // Made on the first call, so its clock seed is read at that moment and not at program start.
    static RandomSC generator;
    return generator;
}

RandomMTW& GlobalRandomMTW()
{
    static RandomMTW generator;
    return generator;
}
