/*
 * Builds the toolbar's button sets, picture numbers, sizes and row wrapping from fixed tables. A
 * category's set is the shared common part followed by that category's own tail, while category -1
 * uses the static set as it stands. Picture and PictureSet are inverses over the same type and
 * category ranges, and Pictures enumerates the numbers they produce. MetricsOf supplies the sizes
 * that WrapItems uses to place wrap marks and grow the height; CommandText is a plain lookup.
 */
#include "shell/ToolBarSets.h"

#include <algorithm>

namespace ToolBarSets
{
namespace
{
// What each category adds after the common part.
constexpr unsigned kAllButtons[] = {301, 302, 306, 309, 304,  305, 303,  307,  311, 310, 308, 312, 314,
                                    313, 909, 604, 601, 501,  503, 502,  605,  718, 607, 602, 603, 609,
                                    606, 401, 403, 405, 404,  402, 1501, 1502, 711, 710, 715, 713, 712,
                                    716, 714, 705, 723, 1113, 702, 701,  703,  722, 707, 708, 709, 802,
                                    803, 808, 814, 805, 813,  809, 812,  801,  806, 811, 816};
constexpr unsigned kUnit[] = {301, 302, 306, 309, 304, 305, 303, 307, 311, 310, 308, 312, 314, 707, 708, 709};
constexpr unsigned kCombat[] = {313, 909, 401, 403, 405, 404, 402};
constexpr unsigned kReport[] = {604, 601, 501, 503, 502, 605, 718, 607, 602, 603, 609, 606};
constexpr unsigned kMap[] = {1501, 1502, 711, 710, 715, 713, 712, 716, 714, 705, 723, 1113, 702, 701, 703, 722, 0};
constexpr unsigned kHighlight[] = {802, 803, 808, 814, 805, 813, 809, 812, 801, 806, 811, 816};

// These counts pin the table lengths, so adding or removing a button means updating the matching
// count; with the 34-entry common part, category 0's set comes to 97 entries.
static_assert(std::size(kAllButtons) == 63 && std::size(kUnit) == 16 && std::size(kCombat) == 7 &&
              std::size(kReport) == 12 && std::size(kMap) == 17 && std::size(kHighlight) == 12);

// Indexed by CategoryIndex; 17 and 30 are skipped, so the medium pictures 21 to 26 can fall
// between the small and large runs.
constexpr int kSmallPictures[6] = {14, 15, 16, 18, 19, 20};
constexpr int kLargePictures[6] = {27, 28, 29, 31, 32, 33};

struct Named {
    unsigned id;
    const char* text;
};

// The commands' toolbar texts: the name as the menus give it, the key in brackets.
constexpr Named kTexts[] = {
    {103, "Save"},
    {201, "Next Phase (Ctrl+N)"},
    {202, "Next Turn"},
    {301, "To Top of Stack (Ctrl+Y)"},
    {302, "To Bottom of Stack (Ctrl+Z)"},
    {303, "Turn Clockwise (Ctrl+H)"},
    {304, "Turn Counterclockwise (Ctrl+F)"},
    {305, "About Face (Ctrl+G)"},
    {306, "Change Formation (Ctrl+C)"},
    {307, "Make Entrenchments (Ctrl+E)"},
    {308, "Repair Bridge (Ctrl+R)"},
    {309, "Deploy/Recall Skirmishers (Ctrl+S)"},
    {310, "Recrew Battery (Ctrl+W)"},
    {311, "Spike Battery (Ctrl+K)"},
    {312, "Remove From Map (Ctrl+X)"},
    {313, "Guns Dialog (Ctrl+A)"},
    {314, "Undo Last Movement (Ctrl+U)"},
    {401, "Begin Melee (Ctrl+I)"},
    {402, "Clear Melee (Ctrl+L)"},
    {403, "Add to Melee (Ctrl+J)"},
    {404, "Resolve Melee (Ctrl+P)"},
    {405, "Show Odds (Ctrl+O)"},
    {501, "Scheduled Reinforcements (Alt+Z)"},
    {502, "Arrived Reinforcements (Alt+N)"},
    {503, "Releases (Alt+J)"},
    {601, "Strength (Alt+G)"},
    {602, "Objectives (Alt+O)"},
    {603, "Supply Sources (Alt+P)"},
    {604, "Leader Casualties (Alt+C)"},
    {605, "Removed Units (Alt+R)"},
    {606, "Victory (Alt+Y)"},
    {607, "Locations (Alt+L)"},
    {609, "Weather Forecast (Alt+W)"},
    {701, "Units Off (U)"},
    {702, "Leaders On Top (L)"},
    {703, "Unit Bases (B)"},
    {705, "Objectives (O)"},
    {707, "Reachable Hexes (0)"},
    {708, "Visible Hexes (V)"},
    {709, "Command Range (C)"},
    {710, "Map Labels (`)"},
    {711, "Full Screen Map (\\)"},
    {712, "2D Map Slopes (])"},
    {713, "Map Contours ([)"},
    {714, "Map Elevations (.)"},
    {715, "Map Coordinates (,)"},
    {716, "Map Combat Modifiers (/)"},
    {718, "Show Organization (Alt+Q)"},
    {720, "Jump Dialog (J)"},
    {722, "Brigade Colors (Z)"},
    {723, "Trench Values (T)"},
    {801, "Spotted Units (E)"},
    {802, "Fired/Fought Units (F)"},
    {803, "Moved Units (M)"},
    {805, "Disrupted Units (D)"},
    {806, "Supply Wagons (S)"},
    {808, "Fixed Units (X)"},
    {809, "Isolated Units (I)"},
    {811, "Organization (Q)"},
    {812, "Low on or Out of Ammo, or Uncrewed (A)"},
    {813, "High Fatigue Units (G)"},
    {814, "Detached Units (W)"},
    {816, "Commanded Units (K)"},
    {909, "Adjust Auto Defensive Fire (Alt+F)"},
    {910, "Activate A/I (Alt+;)"},
    {1113, "Hex Outlines (H)"},
    {1126, "All Commands"},
    {1127, "Unit Commands"},
    {1128, "Combat Commands"},
    {1129, "Report Commands"},
    {1130, "Map Commands"},
    {1131, "Highlight Commands"},
    {1501, "Zoom-In (+)"},
    {1502, "Zoom-Out (-)"},
    {1503, "Next Stack (N)"},
    {1504, "Previous Stack (P)"},
    {1506, "Roaming Mode (Ctrl+Space)"},
    {1609, "Top Speed (F8)"},
    {1610, "Speed Up (F7)"},
    {1611, "Default Speed (F6)"},
    {1612, "Slow Down (F5)"},
    {1621, "Pause/Unpause (F9)"},
    {1627, "Move/Fire Mode"},
};
} // namespace

// Closes the gap left by the missing category 3 so the six categories index six-entry tables: 4, 5
// and 6 become 3, 4 and 5.
int CategoryIndex(int category)
{
    switch (category) {
    case 0:
    case 1:
    case 2:
        return category;
    case 4:
    case 5:
    case 6:
        return category - 1;
    default:
        return -1;
    }
}

bool IsCategory(int category)
{
    return CategoryIndex(category) >= 0;
}

std::vector<unsigned> CategorySet(int category)
{
    // A span lets every tail array of a different length share one append below.
    std::span<const unsigned> rest;
    switch (category) {
    case 0:
        rest = kAllButtons;
        break;
    case 1:
        rest = kUnit;
        break;
    case 2:
        rest = kCombat;
        break;
    case 4:
        rest = kReport;
        break;
    case 5:
        rest = kMap;
        break;
    case 6:
        rest = kHighlight;
        break;
    default:
        return {};
    }
    // The common part always comes first, so its closing separator sits at kCommonEnd in every
    // category set.
    std::vector<unsigned> set(kCommonPart.begin(), kCommonPart.end());
    set.insert(set.end(), rest.begin(), rest.end());
    return set;
}

std::vector<unsigned> ButtonSet(int category)
{
    if (category == kStaticAll)
        return {kStaticSet.begin(), kStaticSet.end()};
    return CategorySet(category);
}

int Picture(int type, int category)
{
    // Type none still has picture 10, and it is checked before the range test would return 0.
    if (type == kNone)
        return 10;
    if (type < kSmall || type > kLarge)
        return 0;
    // kSmall, kMedium and kLarge give 11, 12 and 13.
    if (category == kStaticAll)
        return 11 + type - kSmall;
    const int index = CategoryIndex(category);
    if (index < 0)
        return 0;
    if (type == kSmall)
        return kSmallPictures[index];
    // Medium pictures need no table: category 5 has index 4, so kMedium gives 21 + 4 = 25.
    if (type == kMedium)
        return 21 + index;
    return kLargePictures[index];
}

std::vector<int> Pictures()
{
    std::vector<int> pictures;
    for (int picture = 10; picture <= 33; ++picture) {
        int type = 0, category = 0;
        // 10 is added explicitly because PictureSet only tries types kSmall to kLarge and so never
        // matches it; 17 and 30 match nothing and are left out.
        if (picture == 10 || PictureSet(picture, type, category))
            pictures.push_back(picture);
    }
    return pictures;
}

bool PictureSet(int picture, int& type, int& category)
{
    for (int t = kSmall; t <= kLarge; ++t)
        for (int c = kStaticAll; c <= 6; ++c)
            if ((c == kStaticAll || IsCategory(c)) && Picture(t, c) == picture) {
                type = t;
                category = c;
                return true;
            }
    return false;
}

int ImageSize(int type)
{
    // Each step up in type adds 10 pixels: kSmall gives 20 and kLarge gives 40.
    return type >= kSmall && type <= kLarge ? 20 + 10 * (type - kSmall) : 0;
}

Metrics MetricsOf(int type, int category)
{
    Metrics m;
    if (type < kSmall || type > kLarge)
        return m;
    // 0, 1 or 2, indexing the static set's width and height tables.
    const int size = type - kSmall;
    m.image = ImageSize(type);
    if (category == kStaticAll) {
        constexpr int widths[3] = {27, 41, 54};
        constexpr int heights[3] = {26, 37, 48};
        m.button_width = widths[size];
        m.button_height = heights[size];
        m.row_height = heights[size];
        m.height = m.row_height + 10;
        m.wrap_base = 10;
        m.separator = type == kSmall ? 1 : 2;
    } else {
        m.button_width = m.image;
        m.button_height = m.image;
        m.row_height = m.image;
        m.height = m.image + 1;
        m.wrap_base = 6;
        m.separator = 2;
    }
    return m;
}

namespace
{
// Whether a maximised window's static set wraps after button i: at fixed buttons
// by the screen's width, or, on a narrow screen with the larger buttons, where the
// next button would not fit.
bool FixedWrap(int type, int screen_width, int i, int left, int right, int width)
{
    if (type == kSmall) {
        // On narrow screens small buttons wrap at two fixed positions, below 1920 at one, and on
        // wider screens never at a fixed position.
        if (screen_width < 1024)
            return i == 29 || i == 59;
        return screen_width < 1920 && i == 41;
    }
    if (screen_width < 1024)
        return 2 * right + 10 - left >= width;
    if (screen_width < 1366)
        return i == 23 || i == 47 || i == 71;
    if (screen_width < 1680)
        return i == 29 || i == 59;
    return i == 41;
}
} // namespace

Wrap WrapItems(std::span<const Item> items, int type, int category, int width, int screen_width, bool maximised)
{
    Wrap result;
    // Marks start false, so the early return for type none or a zero row height yields no wraps
    // and height 0.
    result.marks.assign(items.size(), false);
    const Metrics m = MetricsOf(type, category);
    if (type == kNone || m.row_height == 0)
        return result;
    // The first row costs the row height plus wrap_base, and each wrap adds one row: a small
    // category set with one wrap is 20 + 6 + 20 = 46.
    result.height = m.row_height + m.wrap_base;
    const bool static_set = category == kStaticAll;
    int x = 0;
    for (size_t n = 0; n < items.size(); ++n) {
        const int i = static_cast<int>(n);
        const Item& item = items[n];
        const int left = x;
        // A separator takes its width from the metrics rather than from the item.
        const int right = x + (item.separator ? m.separator : item.width);
        bool wrap = false;
        if (static_set) {
            if (!maximised) {
                // Keeps room for five more static buttons: small buttons are 27 wide, so at width
                // 800 the row wraps after a button whose right edge reaches 655.
                wrap = right + 5 * (m.button_width + 2) >= width;
            } else {
                wrap = FixedWrap(type, screen_width, i, left, right, width);
                // A fixed row that would not fit the window wraps where it passes the width.
                if (!wrap && n + 1 < items.size()) {
                    const Item& next = items[n + 1];
                    wrap = right + (next.separator ? m.separator : next.width) > width;
                }
            }
        } else {
            // Category sets always wrap after the common part; otherwise 2 * right - left + 2 is
            // where a next button of the same width would end.
            wrap = i == kCommonEnd || 2 * right + 2 - left >= width;
        }
        // Nothing can go before the first button, so a wrap there would only leave an empty row.
        if (i == 0)
            wrap = false;
        result.marks[n] = wrap;
        if (wrap) {
            result.height += m.row_height;
            // x restarts at 0 so the next button's edges are measured within its new row.
            x = 0;
        } else {
            x = right;
        }
    }
    return result;
}

const char* CommandText(unsigned id)
{
    // Linear search that returns the first matching entry; an unknown id gives nullptr, which the
    // caller must handle.
    for (const Named& named : kTexts)
        if (named.id == id)
            return named.text;
    return nullptr;
}
} // namespace ToolBarSets
