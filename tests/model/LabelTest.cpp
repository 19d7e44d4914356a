#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ReadError.h"
#include "model/BoundingBox.h"
#include "model/BoundingHex.h"
#include "model/Map.h"
#include "model/MapLabel.h"

namespace
{

std::vector<std::string> Texts(const Map& map)
{
    std::vector<std::string> texts;
    for (const MapLabel& label : map.Labels())
        texts.emplace_back(label.text.Text());
    return texts;
}

TEST(LabelTest, LabelLineRoundTrip)
{
    MapLabel label(12.5, 3, 1, MapLabel::AlignCenter, "North Farm", MapLabel::ColourDarkGreen);
    std::ostringstream out;
    label.Write(out);
    EXPECT_EQ(out.str(), "12.5 3 1 1 2 North Farm\n");

    std::istringstream in(out.str());
    MapLabel back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.position, LabelCoor(12.5, 3));
    EXPECT_EQ(back.size, 1);
    EXPECT_EQ(back.alignment, 1);
    EXPECT_EQ(back.colour, 2);
    EXPECT_EQ(back.text, "North Farm");
}

TEST(LabelTest, DefaultLabelIsUnset)
{
    MapLabel label;
    EXPECT_EQ(label.position, LabelCoor(-1.0, -1.0));
    EXPECT_EQ(label.size, 0);
    EXPECT_EQ(label.alignment, 0);
    EXPECT_EQ(label.colour, 0);
    EXPECT_EQ(label.text, "");
}

TEST(LabelTest, PositionsWriteSixSignificantDigits)
{
    std::ostringstream out;
    LabelCoor(1.0 / 3.0, 120.25).Write(out);
    EXPECT_EQ(out.str(), "0.333333 120.25");
}

// Each case: the input, then the text of the first label read and where the
// stream stands afterwards (the next word).
TEST(LabelTest, TextIsTheRestOfTheLineAfterOneSeparator)
{
    struct Case {
        const char* input;
        const char* text;
        const char* next;
    };
    const Case cases[] = {
        {"1 2 0 0 0  Two blanks\nnext", " Two blanks", "next"},
        {"1 2 0 0 0\tTabbed\r\nnext", "Tabbed", "next"},
        // No text at all: the next line is not swallowed as the text.
        {"1 2 0 0 0\nnext", "", "next"},
        {"1 2 0 0 0\r\nnext", "", "next"},
        {"1 2 0 0 0 \nnext", "", "next"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        MapLabel label;
        ASSERT_TRUE(label.Read(in)) << c.input;
        EXPECT_EQ(label.text, c.text) << c.input;
        std::string next;
        in >> next;
        EXPECT_EQ(next, c.next) << c.input;
    }
}

TEST(LabelTest, LastLineMayEndWithoutALineFeed)
{
    for (const char* input : {"4 5 1 2 1 Creek", "4 5 1 2 1", "4 5 1 2 1 "}) {
        std::istringstream in(input);
        MapLabel label;
        EXPECT_TRUE(label.Read(in)) << input;
        EXPECT_EQ(label.position, LabelCoor(4, 5)) << input;
    }
}

TEST(LabelTest, ReadLabelsUpToTheEndOfTheData)
{
    Map map(20, 20);
    map.AddLabel(MapLabel(1, 1, 0, 0, "old", 0));
    std::istringstream in("12.5 3 1 1 2 North Farm\n3 4 0 0 0 Alpha\n\n7 7 2 2 1 Zed\n\n");
    ASSERT_TRUE(map.ReadLabels(in));
    EXPECT_EQ(Texts(map), (std::vector<std::string>{"North Farm", "Alpha", "Zed"}));

    std::ostringstream out;
    ASSERT_TRUE(map.WriteLabels(out));
    EXPECT_EQ(out.str(), "12.5 3 1 1 2 North Farm\n3 4 0 0 0 Alpha\n7 7 2 2 1 Zed\n");

    std::istringstream unterminated("1 2 0 0 0 Last");
    ASSERT_TRUE(map.ReadLabels(unterminated));
    EXPECT_EQ(Texts(map), (std::vector<std::string>{"Last"}));

    std::istringstream empty("  \n");
    ASSERT_TRUE(map.ReadLabels(empty));
    EXPECT_TRUE(map.Labels().IsEmpty());
}

TEST(LabelTest, ReadLabelsRefusesALineThatIsNoLabel)
{
    for (const char* input : {"1 2 0 0 0 Good\n1 2 x\n", "1 2 0 0 0 Good\n3.5 4\n", "Good\n"}) {
        ClearReadError();
        Map map(20, 20);
        std::istringstream in(input);
        EXPECT_FALSE(map.ReadLabels(in)) << input;
        EXPECT_TRUE(_read_error) << input;
    }
    ClearReadError();
}

TEST(LabelTest, NearestLabelTakesTheFirstOfEqualDistances)
{
    Map map(20, 20);
    EXPECT_EQ(map.NearestLabel(1, 1), nullptr);
    map.AddLabel(MapLabel(4, 5, 0, 0, "west", 0));
    map.AddLabel(MapLabel(6, 5, 0, 0, "east", 0));
    map.AddLabel(MapLabel(5, 8, 0, 0, "south", 0));
    EXPECT_EQ(map.NearestLabel(5, 5)->data.text, "west");
    EXPECT_EQ(map.NearestLabel(5.1, 5)->data.text, "east");
    EXPECT_EQ(map.NearestLabel(5, 7)->data.text, "south");
}

TEST(LabelTest, AddLabelInsertsBeforeAnyNode)
{
    Map map(20, 20);
    auto* b = map.AddLabel(MapLabel(0, 0, 0, 0, "b", 0));
    auto* d = map.AddLabel(MapLabel(0, 0, 0, 0, "d", 0));
    map.AddLabel(MapLabel(0, 0, 0, 0, "a", 0), b); // before the head
    map.AddLabel(MapLabel(0, 0, 0, 0, "c", 0), d); // before the last
    map.AddLabel(MapLabel(0, 0, 0, 0, "e", 0));
    EXPECT_EQ(Texts(map), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(map.Labels().GetAt(0)->data.text, "e");
    map.Labels().Delete(map.Labels().GetAt(0));
    EXPECT_EQ(map.Labels().GetAt(0)->data.text, "d");
}

TEST(LabelTest, MergeKeepsTextOrderAndArrivalOrderOfEqualTexts)
{
    Map map(20, 20);
    map.MergeLabel(MapLabel(1, 0, 0, 0, "Mill", 0));
    map.MergeLabel(MapLabel(2, 0, 0, 0, "Barn", 0));
    map.MergeLabel(MapLabel(3, 0, 0, 0, "Mill", 0));
    map.MergeLabel(MapLabel(4, 0, 0, 0, "ford", 0)); // lower case sorts after upper case
    map.MergeLabel(MapLabel(5, 0, 0, 0, "Barn", 0));
    EXPECT_EQ(Texts(map), (std::vector<std::string>{"Barn", "Barn", "Mill", "Mill", "ford"}));
    std::vector<double> xs;
    for (const MapLabel& label : map.Labels())
        xs.push_back(label.position.x);
    EXPECT_EQ(xs, (std::vector<double>{2, 5, 1, 3, 4}));
}

// Merging many at once places every label where merging them one by one would,
// over lists that are in text order and lists that are not.
TEST(LabelTest, MergingManyAtOnceMatchesMergingOneByOne)
{
    std::mt19937 generator(11);
    auto word = [&] {
        std::string text(1 + generator() % 2, 'a');
        for (char& c : text)
            c = static_cast<char>('a' + generator() % 4);
        return text;
    };
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        Map one(20, 20), many(20, 20);
        const int old = static_cast<int>(generator() % 8);
        for (int i = 0; i < old; ++i) {
            MapLabel label(i, 0, 0, 0, word().c_str(), 0);
            one.AddLabel(label);
            many.AddLabel(label);
        }
        std::vector<MapLabel> merged;
        for (int i = 0; i < 12; ++i)
            merged.emplace_back(100 + i, 0, 0, 0, word().c_str(), 0);
        for (const MapLabel& label : merged)
            one.MergeLabel(label);
        many.MergeLabels(merged);
        std::vector<double> xs_one, xs_many;
        for (const MapLabel& label : one.Labels())
            xs_one.push_back(label.position.x);
        for (const MapLabel& label : many.Labels())
            xs_many.push_back(label.position.x);
        EXPECT_EQ(xs_many, xs_one);
    }
}

TEST(LabelTest, BoundingBoxGrowsToTakeInHexes)
{
    BoundingBox box(5, 7);
    box.Add(2, 9);
    EXPECT_EQ(box, (BoundingBox{2, 5, 7, 9}));
    box.Add(3, 8);
    EXPECT_EQ(box, (BoundingBox{2, 5, 7, 9}));

    BoundingBox empty;
    EXPECT_TRUE(empty.IsEmpty());
    empty.Add(-1, -1);
    EXPECT_TRUE(empty.IsEmpty());
    empty.Add(4, 4);
    EXPECT_EQ(empty, BoundingBox(4, 4));
    EXPECT_FALSE((BoundingBox{-1, -1, -1, 3}).IsEmpty());
}

TEST(LabelTest, BoundingBoxTextRoundTrip)
{
    std::ostringstream out;
    BoundingBox(3, 4).Write(out);
    BoundingBox box;
    box.Add(3, 4);
    box.Add(10, 0);
    out << ' ';
    box.Write(out);
    EXPECT_EQ(out.str(), "3 3 4 4 3 10 0 4");

    std::istringstream in(out.str() + " 1 2");
    BoundingBox a, b, c(9, 9);
    ASSERT_TRUE(a.Read(in));
    ASSERT_TRUE(b.Read(in));
    EXPECT_EQ(a, BoundingBox(3, 4));
    EXPECT_EQ(b, box);
    EXPECT_FALSE(c.Read(in));
    EXPECT_EQ(c, BoundingBox(9, 9));
}

TEST(LabelTest, BoundingHexRemembersItsOrganisationAndLastHex)
{
    BoundingHex area(nullptr);
    EXPECT_TRUE(area.box.IsEmpty());
    EXPECT_TRUE(area.last.IsNone());
    area.Add(4, 2);
    area.Add(1, 6);
    EXPECT_EQ(area.box, (BoundingBox{1, 4, 2, 6}));
    EXPECT_EQ(area.last, HexCoor(1, 6));
}

} // namespace
