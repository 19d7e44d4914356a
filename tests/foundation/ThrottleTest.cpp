#include "foundation/Throttle.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace
{
// How many of `count` calls for `key` at `at` go through; `left_out` of the last.
int Allowed(Throttle& throttle, const std::string& key, int count, Throttle::Clock::time_point at,
            uint64_t* left_out = nullptr)
{
    int allowed = 0;
    for (int i = 0; i < count; ++i) {
        uint64_t told = 0;
        if (throttle.Allow(key, told, at)) {
            ++allowed;
            if (left_out)
                *left_out = told;
        }
    }
    return allowed;
}
} // namespace

TEST(Throttle, AKeyGetsABurstThenOneAPeriodThatTellsTheCountLeftOut)
{
    Throttle throttle(5, 1s, 100, 100);
    const auto start = Throttle::Clock::time_point{} + 1000s;
    uint64_t left_out = 99;
    EXPECT_EQ(Allowed(throttle, "a", 1000, start, &left_out), 5);
    EXPECT_EQ(left_out, 0u);
    // Half a period earns nothing whole; a whole one earns one line, which tells
    // the 995 left out and the one refused at the half.
    EXPECT_EQ(Allowed(throttle, "a", 1, start + 500ms), 0);
    EXPECT_EQ(Allowed(throttle, "a", 10, start + 1s, &left_out), 1);
    EXPECT_EQ(left_out, 996u);
    // Another key is not held back by the first; a long pause earns the burst again.
    EXPECT_EQ(Allowed(throttle, "b", 10, start + 1s), 5);
    EXPECT_EQ(Allowed(throttle, "a", 10, start + 60s), 5);
}

TEST(Throttle, AllKeysTogetherStayWithinTheOverallRate)
{
    Throttle throttle(5, 1s, 20, 10);
    const auto start = Throttle::Clock::time_point{} + 1000s;
    int allowed = 0;
    for (int key = 0; key < 3000; ++key)
        allowed += Allowed(throttle, std::to_string(key), 1, start);
    EXPECT_EQ(allowed, 20);
    // Ten seconds later: ten a second, whatever the number of keys.
    allowed = 0;
    for (int second = 1; second <= 10; ++second)
        for (int key = 0; key < 3000; ++key)
            allowed +=
                Allowed(throttle, "new" + std::to_string(key), 1, start + std::chrono::seconds(second));
    EXPECT_LE(allowed, 10 * 10 + 1);
    EXPECT_GE(allowed, 10 * 10 - 1);
}
