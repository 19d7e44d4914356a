#pragma once

#include <vector>

// The menus are built from tables: each layer of the main window lists the items
// it adds, by top-level menu, and handles the commands of its own table; a command
// is looked up from the most derived layer down.

// One menu item: the top-level menu it stands in, its command id and its text, the
// key after a tab ("2D Normal View\t3"). Id 0 is a separator. A text may name
// submenus first, each followed by '>' ("Toolbar>Category>All"). An entry without a
// menu stands in no menu: it only says that the layer handles the command (a
// toolbar button or a key), and names it.
struct MenuEntry {
    const char* menu;
    int id;
    const char* text;
};

// One key of the accelerator table: a Qt key with its modifiers, and the command.
struct KeyEntry {
    int key;
    int modifiers;
    int id;
};

// What the update handlers make of a command's menu item, toolbar button and key:
// enabled or not, and a check mark (-1 none, 0 clear, 1 checked).
struct CommandState {
    bool enabled = false;
    int check = -1;
};

// The top-level menus in the menu bar's order.
const std::vector<const char*>& TopLevelMenus();

// The command ids of the layers built so far.
enum CommandId : int {
    ID_FILE_NEW = 101,
    ID_FILE_OPEN = 102,
    ID_FILE_SAVE = 103,
    ID_FILE_SAVE_AS = 104,
    ID_FILE_SELECTION = 105,
    ID_FILE_SNAPSHOT = 106,
    ID_FILE_REPLAY = 107,
    ID_FILE_EXIT = 108,
    ID_NEXT_PHASE = 201,
    ID_NEXT_TURN = 202,
    ID_MAP_UNIT_STRENGTH = 717,
    ID_VIEW_ZOOM_2D_25 = 724,
    ID_VIEW_ZOOM_2D_50 = 725,
    ID_VIEW_ZOOM_2D_100 = 726,
    ID_VIEW_ZOOM_3D_50 = 727,
    ID_VIEW_ZOOM_3D_100 = 728,
    ID_HEX_OUTLINES = 1113,
    ID_ZOOM_IN = 1501,
    ID_ZOOM_OUT = 1502,
    ID_CONTINUOUS_MODE = 1505,
    ID_ROAMING_MODE = 1506,
    ID_NOTHING_1507 = 1507,
    ID_MOVE_FIRE_MODE = 1627,
};
