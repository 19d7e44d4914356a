#pragma once

// Where the engine's time goes: a sink of tallies that the engine holds, null in
// the game. The entry points of the expensive work open a ProfileScope on it;
// with no sink set a scope costs one test of a pointer and reads no clock.
// Benchmarks and the self-play program set a sink and read the tallies. Scopes
// nest: a movement decision's tally includes the path searches it made.

#include <chrono>
#include <cstdint>

enum class ProfileEntry : int {
    BetweenPhases, // the rules' work at the start of a phase
    Planning,      // goals, orders and their distribution
    MoveDecision,  // one movement step of the computer
    PathSearch,    // one path search
    Spotting,      // spotting updates
    ReactionFire,  // reaction fire tested or resolved
    FireChoice,    // one fire choice of the computer
    MeleeChoice,   // one melee choice of the computer
    Count
};

struct ProfileTally {
    int64_t count = 0;
    int64_t totalNs = 0;
    int64_t longestNs = 0;
};

class ProfileSink
{
  public:
    static constexpr int kEntries = static_cast<int>(ProfileEntry::Count);

    void Add(ProfileEntry entry, int64_t ns)
    {
        ProfileTally& tally = _tallies[static_cast<int>(entry)];
        ++tally.count;
        tally.totalNs += ns;
        if (ns > tally.longestNs)
            tally.longestNs = ns;
    }
    const ProfileTally& Tally(ProfileEntry entry) const { return _tallies[static_cast<int>(entry)]; }
    void Clear() { *this = ProfileSink(); }
    // The entry's name in reports: "BetweenPhases", "PathSearch" and so on.
    static const char* Name(ProfileEntry entry);

  private:
    ProfileTally _tallies[kEntries];
};

// Times its own life into the sink when there is one.
class ProfileScope
{
  public:
    ProfileScope(ProfileSink* sink, ProfileEntry entry) : _sink(sink), _entry(entry)
    {
        if (_sink)
            _start = std::chrono::steady_clock::now();
    }
    ~ProfileScope()
    {
        if (_sink)
            _sink->Add(_entry, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - _start)
                                   .count());
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

  private:
    ProfileSink* _sink;
    ProfileEntry _entry;
    std::chrono::steady_clock::time_point _start;
};
