// The profiling sink: tallies of count, total and longest per entry, scopes that
// add to a sink when there is one and to nothing otherwise.

#include <gtest/gtest.h>

#include "foundation/ProfileSink.h"

#include <set>
#include <string>

// Samples of 30, 70 and 50 on one entry give count 3, total 150 and longest 70. An entry that was
// never added to reads as all zeros, and Clear empties every tally again.
TEST(ProfileSinkTest, TalliesCountTotalAndLongestPerEntry)
{
    ProfileSink sink;
    sink.Add(ProfileEntry::PathSearch, 30);
    sink.Add(ProfileEntry::PathSearch, 70);
    sink.Add(ProfileEntry::PathSearch, 50);
    sink.Add(ProfileEntry::Spotting, 5);
    const ProfileTally& paths = sink.Tally(ProfileEntry::PathSearch);
    EXPECT_EQ(paths.count, 3);
    EXPECT_EQ(paths.totalNs, 150);
    EXPECT_EQ(paths.longestNs, 70);
    EXPECT_EQ(sink.Tally(ProfileEntry::Spotting).count, 1);
    EXPECT_EQ(sink.Tally(ProfileEntry::Planning).count, 0);
    sink.Clear();
    EXPECT_EQ(sink.Tally(ProfileEntry::PathSearch).totalNs, 0);
}

// All three scopes end when the block closes. The one with a null sink adds nothing, so PathSearch
// counts one. Outer opens before inner and closes after it, so its span covers inner's.
TEST(ProfileSinkTest, ScopesAddOnlyToASinkAndNestInclusively)
{
    ProfileSink sink;
    {
        ProfileScope outer(&sink, ProfileEntry::MoveDecision);
        ProfileScope inner(&sink, ProfileEntry::PathSearch);
        ProfileScope none(nullptr, ProfileEntry::PathSearch);
    }
    EXPECT_EQ(sink.Tally(ProfileEntry::MoveDecision).count, 1);
    EXPECT_EQ(sink.Tally(ProfileEntry::PathSearch).count, 1);
    EXPECT_GE(sink.Tally(ProfileEntry::MoveDecision).totalNs, sink.Tally(ProfileEntry::PathSearch).totalNs);
}

TEST(ProfileSinkTest, EveryEntryHasItsOwnName)
{
    std::set<std::string> names;
    // Each value from 0 to kEntries - 1 must give a distinct, nonempty name, while Count, one past
    // the last entry, gives an empty name.
    for (int i = 0; i < ProfileSink::kEntries; ++i)
        names.insert(ProfileSink::Name(static_cast<ProfileEntry>(i)));
    EXPECT_EQ(names.size(), static_cast<size_t>(ProfileSink::kEntries));
    EXPECT_EQ(names.count(""), 0u);
    EXPECT_STREQ(ProfileSink::Name(ProfileEntry::Count), "");
}
