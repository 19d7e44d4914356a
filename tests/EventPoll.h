#pragma once

// Waiting in a window's test for what this thread's event loop brings (a timer's
// step, a queued call, a window that closes): the events are run and the
// condition looked at again until it holds or the bound has passed. A fast machine
// only gets there sooner and a loaded one later; neither runs out early, as a
// count of event rounds would.

#include "Poll.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

// Runs this thread's events, every one that is due (at most ten milliseconds of
// them at a time), until `done` holds or `bound` has passed; returns whether it
// held. `done` may also do a step of the work (answer a box) before it answers.
template <class Done>
bool PumpEventsUntil(Done&& done, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    return PollUntil(
        [&] {
            if (done())
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return static_cast<bool>(done());
        },
        bound);
}

// Runs this thread's events for `span` and at least once: for a test that shows
// nothing happens, the span is the time in which it would have happened.
inline void PumpEventsFor(std::chrono::milliseconds span)
{
    const auto until = std::chrono::steady_clock::now() + span;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < until);
}
