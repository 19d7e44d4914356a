/*
 * Checks the toolbar button sets, pictures, sizes and row wrapping. Each set is a list of command
 * ids in which 0 stands for a separator. The local helpers turn a set into wrap Items of one
 * button width, read back which items end a row, and measure the widest row a wrap leaves. The
 * tests pair MetricsOf with ButtonSet and feed both to WrapItems, comparing the row breaks and the
 * total height with fixed tables for several screen and window widths.
 */
#include "shell/ToolBarSets.h"

#include <gtest/gtest.h>

#include <algorithm>

// Inside the sets' own namespace, so that their names (Item among them) stay out of
// the other tests' scope.
namespace ToolBarSets
{
namespace
{

// Every entry gets the same width; an id of 0 becomes a separator item, whose width WidestRow
// replaces with the metrics' separator width.
std::vector<Item> Items(const std::vector<unsigned>& set, int width)
{
    std::vector<Item> items;
    for (unsigned id : set)
        items.push_back({width, id == 0});
    return items;
}

// Turns the wrap's per-item flags into the indices of the items after which a new row starts, so a
// test can compare them with a short list.
std::vector<int> Marks(const Wrap& wrap)
{
    std::vector<int> marks;
    for (size_t i = 0; i < wrap.marks.size(); ++i)
        if (wrap.marks[i])
            marks.push_back(static_cast<int>(i));
    return marks;
}

// The widest row a wrap leaves, x restarting after each mark.
int WidestRow(const std::vector<Item>& items, const Wrap& wrap, int separator)
{
    // A separator adds the separator width, not its item width. The row is measured before x is
    // reset, so a marked item counts in the row it ends.
    int widest = 0, x = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        x += items[i].separator ? separator : items[i].width;
        widest = std::max(widest, x);
        if (wrap.marks[i])
            x = 0;
    }
    return widest;
}

TEST(ToolBarSets, SetsPicturesAndSizesByTypeAndCategory)
{
    const struct {
        int category;
        size_t entries;
    } sets[] = {{-1, 83}, {0, 97}, {1, 50}, {2, 41}, {3, 0}, {4, 46}, {5, 51}, {6, 46}, {7, 0}};
    for (const auto& s : sets) {
        SCOPED_TRACE(s.category);
        const std::vector<unsigned> set = ButtonSet(s.category);
        EXPECT_EQ(set.size(), s.entries);
        if (s.category >= 0 && s.entries > 0) {
            // Each non-empty category set begins with every entry of kCommonPart, in the same
            // order.
            EXPECT_TRUE(std::equal(kCommonPart.begin(), kCommonPart.end(), set.begin()));
        }
    }
    // picture by type (0 to 5, 9, -3) and category (-1 to 7); 0 where there is none
    const int pictures[8][9] = {
        //  -1  0   1   2   3  4   5   6   7
        {10, 10, 10, 10, 10, 10, 10, 10, 10}, // 0
        {0, 0, 0, 0, 0, 0, 0, 0, 0},          // 1 (read as 4 before any use)
        {0, 0, 0, 0, 0, 0, 0, 0, 0},          // 2
        {11, 14, 15, 16, 0, 18, 19, 20, 0},   // 3
        {12, 21, 22, 23, 0, 24, 25, 26, 0},   // 4
        {13, 27, 28, 29, 0, 31, 32, 33, 0},   // 5
        {0, 0, 0, 0, 0, 0, 0, 0, 0},          // 9
        {0, 0, 0, 0, 0, 0, 0, 0, 0},          // -3
    };
    const int types[8] = {0, 1, 2, 3, 4, 5, 9, -3};
    for (int t = 0; t < 8; ++t)
        for (int c = -1; c <= 7; ++c)
            EXPECT_EQ(Picture(types[t], c), pictures[t][c + 1]) << "type " << types[t] << " category " << c;
    EXPECT_EQ(Pictures().size(), 22u);

    // type: static button, image, row height, height as made; category sets: row, height
    const struct {
        int type;
        int button_width, button_height, image, row, height, drawn_row, drawn_height;
    } sizes[] = {{3, 27, 26, 20, 26, 36, 20, 21}, {4, 41, 37, 30, 37, 47, 30, 31}, {5, 54, 48, 40, 48, 58, 40, 41}};
    for (const auto& s : sizes) {
        // With the static set the whole height is the row height plus 10 for each type: 26 gives
        // 36, 37 gives 47, 48 gives 58. With a category set the height is the drawn row plus 1,
        // and the button is as wide as its image.
        const Metrics fixed = MetricsOf(s.type, kStaticAll);
        EXPECT_EQ(fixed.button_width, s.button_width);
        EXPECT_EQ(fixed.button_height, s.button_height);
        EXPECT_EQ(fixed.image, s.image);
        EXPECT_EQ(fixed.row_height, s.row);
        EXPECT_EQ(fixed.height, s.height);
        for (int category : {0, 1, 2, 4, 5, 6}) {
            const Metrics drawn = MetricsOf(s.type, category);
            EXPECT_EQ(drawn.row_height, s.drawn_row);
            EXPECT_EQ(drawn.height, s.drawn_height);
            EXPECT_EQ(drawn.button_width, s.image);
        }
    }
    // These types have no button sizes, so they get no row.
    for (int type : {0, 1, 2, 9, -3})
        EXPECT_EQ(MetricsOf(type, 0).row_height, 0) << type;
}

TEST(ToolBarSets, EveryButtonHasAToolbarText)
{
    for (int category : {-1, 0, 1, 2, 4, 5, 6})
        for (unsigned id : ButtonSet(category))
            if (id != 0) {
                // Separators (id 0) are skipped: they have no command text.
                EXPECT_NE(CommandText(id), nullptr) << id;
            }
    EXPECT_STREQ(CommandText(1503), "Next Stack (N)");
    EXPECT_STREQ(CommandText(1501), "Zoom-In (+)");
}

TEST(ToolBarSets, MaximisedStaticSetWrapsAtFixedButtonsAndNeverPastTheWidth)
{
    const struct {
        int type;
        int screen;
        std::vector<int> marks;
        int height;
    } cases[] = {
        {3, 1000, {29, 59}, 88},           {3, 1024, {41}, 62},   {3, 1366, {41}, 62},
        {3, 1680, {41}, 62},               {3, 1920, {}, 36},     {4, 1000, {26, 54, 81}, 158},
        {4, 1024, {23, 47, 71}, 158},      {4, 1366, {29, 59}, 121}, {4, 1680, {41}, 84},
        {4, 1920, {41}, 84},               {5, 1000, {20, 42, 63}, 202},
        // the fixed rows are wider than these screens: they wrap further
        {5, 1024, {20, 23, 44, 47, 68, 71}, 346}, {5, 1366, {29, 59}, 154},
        {5, 1680, {35, 41, 77}, 202},      {5, 1920, {41}, 106},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " screen " << c.screen);
        const Metrics m = MetricsOf(c.type, kStaticAll);
        const std::vector<Item> items = Items(ButtonSet(kStaticAll), m.button_width);
        // Maximised, so the screen width is both the room and the screen. The height is one full
        // row plus a row height for each mark: type 3 gives 36, 36 + 26 = 62 or 36 + 26 + 26 = 88;
        // type 4 gives 47 + 37 = 84, and 47 + 3 × 37 = 158 for three marks.
        const Wrap wrap = WrapItems(items, c.type, kStaticAll, c.screen, c.screen, true);
        EXPECT_EQ(Marks(wrap), c.marks);
        EXPECT_EQ(wrap.height, c.height);
        // Whatever the marks, no row of the result is wider than the screen.
        EXPECT_LE(WidestRow(items, wrap, m.separator), c.screen);
    }
}

TEST(ToolBarSets, WindowsWrapByTheirWidth)
{
    const struct {
        int type, category, width;
        std::vector<int> marks;
        int height;
    } cases[] = {
        // a category set always wraps after the common part, and wherever the next button would not fit
        {3, 5, 1200, {33}, 46},
        {3, 5, 500, {24, 33}, 66},
        {4, 0, 1200, {33, 72}, 96},
        {5, 5, 800, {19, 33}, 126},
        // a window (not maximised) with the static set keeps room for five buttons
        {3, -1, 1280, {49}, 62},
        {4, -1, 1280, {30, 61}, 121},
        {5, -1, 640, {7, 15, 24, 32, 40, 49, 57, 66, 74, 82}, 538},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " category " << c.category << " width " << c.width);
        const Metrics m = MetricsOf(c.type, c.category);
        const std::vector<Item> items = Items(ButtonSet(c.category), m.button_width);
        // Not maximised: the window width limits the rows, and 1920 is the screen.
        const Wrap wrap = WrapItems(items, c.type, c.category, c.width, 1920, false);
        EXPECT_EQ(Marks(wrap), c.marks);
        EXPECT_EQ(wrap.height, c.height);
    }
    // None: no marks, no height.
    const Wrap none = WrapItems(Items(ButtonSet(0), 20), kNone, 0, 100, 1920, true);
    EXPECT_TRUE(Marks(none).empty());
    EXPECT_EQ(none.height, 0);
}
} // namespace
} // namespace ToolBarSets
