#pragma once

#include <array>
#include <span>
#include <vector>

// The toolbar's button sets, pictures and sizes: one table read by the window's
// toolbar and by the art generator that paints the pictures. Plain C++, no Qt.
namespace ToolBarSets
{
// The values of the settings "toolbartype" and "toolbarcategory".
constexpr int kNone = 0, kSmall = 3, kMedium = 4, kLarge = 5;
constexpr int kStaticAll = -1;

// The full set of framework buttons (category -1); 0 is a separator.
constexpr std::array<unsigned, 83> kStaticSet = {
    201,  910,  103,  301,  302, 0,   306, 309, 304, 305, 303, 0,   307, 311, 310, 308, 312, 0,   314, 313, 909,
    604,  601,  0,    501,  503, 502, 605, 718, 0,   607, 602, 603, 609, 606, 0,   401, 403, 405, 404, 402, 0,
    1501, 1502, 711,  720,  710, 0,   715, 713, 712, 716, 714, 0,   705, 723, 1113, 702, 0,  701, 703, 722, 707,
    708,  709,  0,    802,  803, 808, 814, 805, 0,   813, 809, 812, 801, 806, 0,   811, 816, 1503, 1504, 1627};

// The part every category set begins with: the mode and stack buttons, the six
// category buttons (each three cells wide, one picture split in three), the
// speed buttons and Next.
constexpr std::array<unsigned, 34> kCommonPart = {
    1627, 1503, 1504, 1506, 720,  910,  103,  0,    1126, 1126, 1126, 1127, 1127, 1127, 1128, 1128, 1128,
    1129, 1129, 1129, 1130, 1130, 1130, 1131, 1131, 1131, 0,    1612, 1611, 1610, 1609, 1621, 202,  0};
// The index of the separator that ends the common part: the toolbar always wraps there.
constexpr int kCommonEnd = 33;

// The category commands, in the order of the category values 0, 1, 2, 4, 5, 6.
constexpr std::array<unsigned, 6> kCategoryCommands = {1126, 1127, 1128, 1129, 1130, 1131};

// The whole set of a category (0 to 6 but 3); empty for any other value.
std::vector<unsigned> CategorySet(int category);
// The set a category shows: the static set for -1.
std::vector<unsigned> ButtonSet(int category);
// Whether a category has a set of its own (0, 1, 2, 4, 5, 6).
bool IsCategory(int category);
// 0 .. 5 for the categories 0, 1, 2, 4, 5, 6; -1 for any other value.
int CategoryIndex(int category);

// The picture of a type and category: 10 for none, 11 to 13 for the static set,
// 14 to 33 for the category sets (17 and 30 are not used); 0 when there is none.
int Picture(int type, int category);
// Every picture number the art generator paints.
std::vector<int> Pictures();
// The type (3, 4 or 5) and category (-1 or a category) a picture shows; false for
// the empty picture 10 and numbers without a picture.
bool PictureSet(int picture, int& type, int& category);

// The size of one pictogram of a type: 20, 30, 40 pixels (0 for none).
int ImageSize(int type);

// What a type and category make: button and image sizes of the static set, the
// row height, the toolbar height before any wrapping and the button width.
struct Metrics {
    int button_width = 0;  // the static set's buttons
    int button_height = 0;
    int image = 0;         // the pictogram's side
    int row_height = 0;
    int height = 0;        // the toolbar's height as made
    int wrap_base = 0;     // added to the row height as the height of the first row when wrapping
    int separator = 0;     // a separator's width
};
Metrics MetricsOf(int type, int category);

// One button of the toolbar as the wrapping sees it: its width in pixels, and
// whether it is a separator.
struct Item {
    int width = 0;
    bool separator = false;
};

// What wrapping decides: a wrap mark after each button, and the toolbar's height.
struct Wrap {
    std::vector<bool> marks;
    int height = 0;
};

// The wrapping of a toolbar of `type` and `category` in a window `width` pixels
// wide on a screen `screen_width` wide. Each button's left and right edges are
// measured within its row: x restarts after each wrap. A maximised window's static
// set wraps at fixed buttons, and further wherever a row would pass the width.
Wrap WrapItems(std::span<const Item> items, int type, int category, int width, int screen_width, bool maximised);

// The text of a command on the toolbar (its tool tip and the status text while
// the pointer is over it): the command's name and key; nullptr for an id not known.
const char* CommandText(unsigned id);
} // namespace ToolBarSets
