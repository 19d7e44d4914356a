#pragma once

#include "foundation/TextString.h"

#include <atomic>
#include <string>

// The start-up values the engine libraries rely on. The application sets them once,
// through InitFoundation, before its first log line; they are read for the rest of
// the run.

// The game's home folder (no trailing separator): every relative data name is
// taken under it.
extern TextString _GameHomeDirectory;

// Unattended test play (command-line switch "T"): no message boxes, no questions.
extern bool _unattended_test;

// The current battle's file name without folder and ".scn" part, at most 511 characters.
extern TextString _battle_base_name;
constexpr int kMaxBattleBaseName = 511;

// The game folder names, relative to the home folder.
extern const TextString _data_folder;      // "Data"
extern const TextString _info_folder;      // "Info"
extern const TextString _manuals_folder;   // "Manuals"
extern const TextString _maps_folder;      // "Maps"
extern const TextString _oobs_folder;      // "OOBs"
extern const TextString _saves_folder;     // "Saves"
extern const TextString _scenarios_folder; // "Scenarios"
extern const TextString _screens_folder;   // "Screens"

// While non-zero the map view does not scroll at the window's edge. A single flag,
// not a counter: whoever sets it around a modal window puts the old value back.
// Atomic because the sound worker's error boxes go through logit too.
extern std::atomic<int> _pause_auto_scrollX;

// The setting "scrollingtype": 0 scroll bars, 1 window edge, 2 screen edge.
enum ScrollingType { SCROLL_BARS = 0, SCROLL_WINDOW_EDGE = 1, SCROLL_SCREEN_EDGE = 2 };
extern std::atomic<int> _scrolling_type;

// Sets `_pause_auto_scrollX` for the life of a modal window when the scrolling type is
// 1 (with 2 the map keeps scrolling), then puts the old value back. Only on the
// window's thread: the flag belongs to its map view, and a box shown by another
// thread (the sound worker's errors) leaves it alone.
class AutoScrollPause
{
  public:
    // With a caller's name, log level 2 writes the flag in a DEBUG line naming it at
    // the pause and at its end.
    explicit AutoScrollPause(const char* function = nullptr);
    ~AutoScrollPause();
    AutoScrollPause(const AutoScrollPause&) = delete;
    AutoScrollPause& operator=(const AutoScrollPause&) = delete;

  private:
    const char* m_function;
    bool m_active;
    int m_saved;
};

// The calling thread becomes the window's thread (InitFoundation does this).
void SetWindowThread();
bool OnWindowThread();

// What the command line gave the foundation.
struct FoundationOptions {
    int loglevel = 0;             // switch "L"
    int ai_loglevel = 0;          // switch "A"
    bool unattended_test = false; // switch "T"
    bool temporary_logs = false;  // switch "R": logs in a private folder under the system's temporary one
    std::string file_name;        // the scenario or battle named on the command line
    std::string home;             // the home folder; empty means the current folder
};

// Fills the program name, the home folder, the log levels and paths, the test-play
// switch and the battle base name, and deletes the engine, A/I and path logs of the
// previous run (the error log grows across runs).
void InitFoundation(const FoundationOptions& options);

// The battle base name for a file name: for a scenario ("...\Bridge.scn") the part
// between the last folder separator and ".scn"; any other name is kept whole.
TextString BattleBaseName(const char* file_name);
