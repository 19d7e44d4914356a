#pragma once

#include <chrono>

namespace micropather
{
// The clock every path solver measures a search's time limit by: the steady clock,
// or one a test moves itself (null restores the steady clock).
using SolverClock = std::chrono::steady_clock::time_point (*)();
void SetSolverClockForTesting(SolverClock clock);
} // namespace micropather
