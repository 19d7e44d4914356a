#pragma once

// Waiting in a test for something another thread or process does: the condition
// is looked at again and again until it holds or the bound has passed, so that a
// test waits exactly as long as the work takes, and a loaded machine only makes
// it slower, never wrong. The bound only ends a wait for something that does
// not come; it is no measure of speed.

#include <chrono>
#include <thread>

// Looks at `done` until it returns true or `bound` has passed, a millisecond
// apart; returns whether it held. `done` may also do a step of the work (pump
// events, pull sound) before it answers.
template <class Done> bool PollUntil(Done&& done, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
