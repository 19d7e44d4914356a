/*
 * Maps each profile entry to the name used in reports.
 */
#include "foundation/ProfileSink.h"

const char* ProfileSink::Name(ProfileEntry entry)
{
    static const char* const kNames[kEntries] = {"BetweenPhases", "Planning",     "MoveDecision", "PathSearch",
                                                 "Spotting",      "ReactionFire", "FireChoice",   "MeleeChoice"};
    const int i = static_cast<int>(entry);
    // An out-of-range value, Count included, gives an empty name rather than reading past the
    // table.
    return i >= 0 && i < kEntries ? kNames[i] : "";
}
