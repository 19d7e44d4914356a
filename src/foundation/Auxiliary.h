#pragma once

#include "foundation/TextString.h"

#include <string>

// Finding data files under the game's home folder, the program's own name, message
// boxes that do not disturb the map view, and a few checks of text.

// Reads the file name the program was started by (the first argument of its
// command line, a link's own name; /proc/self/exe when that is empty); runs once
// at start-up before the first log line.
void InitProgramName();
// The executable's file name without its folder ("kdx"); printed in every full log line.
const char* ExecutableName();
// The executable's file name without its last extension.
const char* ProgramName();
// Editor behaviour is on when the program's name is "dedoza", without regard to case.
bool RunsAsEditor();

// The name of a data file inside a game folder, in the form data files use:
// "Maps" and "demo.map" give "Maps\demo.map". A name that already carries a drive
// or a folder ("Maps\demo.map", "C:demo.map") is returned unchanged; a bare name
// that merely contains the folder's letters ("OldMaps.map") still gets the folder,
// so that the file is looked for where it lies. A folder ending with a slash or a
// backslash gets no second one. An empty name gives "".
TextString GameFile(TextString folder, const char* name);

// Turns a name as written inside a data file ("Maps\demo.map", "OOBs/x.oob") into a
// path on disk. Both slashes separate folders, a relative name is taken under
// `_GameHomeDirectory`, and each component that has no exact match is matched
// without regard to case. Components that match nothing are kept as written, so a
// file that is about to be created gets the name asked for.
std::string ResolveGamePath(const char* name);

// A name from inside a data file (another player's battle is outside input) may
// only name a file under the home folder: false for an absolute name and for one
// with a ".." component, with either slash as the separator.
bool IsHomeRelativeName(const char* name);

// True when the path names a regular file (after links). Readers open nothing
// else: a named pipe would block them and a device would never end.
bool IsRegularFile(const std::string& path);

// The name begins with the folder as its own leading component ("Saves\x" or
// "saves/x", the folder's case ignored); "MySaves.btl" merely contains the
// folder's name and does not.
bool StartsWithFolder(const char* name, const char* folder);

// The last component of the home folder.
TextString GameFolder();

// True when the path exists as given or under the home folder.
bool FileExists(const char* path);

// The path to open for a name that FileExists accepts: the name as given when it
// exists, else the name as a game file name (ResolveGamePath).
std::string OpenablePath(const char* name);

// Waits, one second at a time and without limit, until the file can be opened for reading.
int WaitForFile(const char* path);

void SleepSeconds(unsigned seconds);

// Shows a message box through the installed hook, pausing the map's edge scrolling
// while it is up, and returns the button that closed it.
int MessageBoxX(const char* text, const char* caption, unsigned type);

// What follows the last folder separator, a slash or a backslash (the whole text
// when there is none).
std::string LastComponent(const std::string& path);

// An optionally signed whole number; white space may stand anywhere except between digits.
bool IsInteger(const char* text);

// A scenario description written on one line: each backslash becomes a line break
// (carriage return and line feed) and a blank right after it is dropped. The result
// lives until the next call on the same thread.
const char* BackslashToCRLF(const char* text);
