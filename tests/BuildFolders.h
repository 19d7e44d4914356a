#pragma once

// The folders and programs that the test programs, tool tests and benchmarks read or
// start, fixed when the build is configured. They are compiled into one generated
// source of each program (kdx_build_folders in CMakeLists.txt) as paths from the
// folder the program lies in, not into the command line of every source nor as
// paths from the root, so that a clone of the tree in another folder compiles the
// very same sources and commands and reuses the compiler cache. The build includes
// this header ahead of every source of such a program; a program defines only those
// it uses.
namespace kdx_build {
// Each the path for the program that runs, looked up once.
const char* test_data();      // tests/data
const char* game_dir();       // the demo game folder as shipped (game/)
const char* game_copy();      // the build's copy of it, with the generated art and sounds
const char* program();        // the game program
const char* peer_program();   // the headless peer program
const char* manual_sources(); // the manuals' sources (docs/manuals)

// The path `relative` names from the folder of the program that runs, made plain
// (no "." or ".." in it); it lasts as long as the program.
const char* Beside(const char* relative);
}  // namespace kdx_build

#define KDX_TEST_DATA (kdx_build::test_data())
#define KDX_GAME_DIR (kdx_build::game_dir())
#define KDX_GAME_COPY (kdx_build::game_copy())
#define KDX_PROGRAM (kdx_build::program())
#define KDX_PEER_PROGRAM (kdx_build::peer_program())
#define KDX_MANUAL_SOURCES (kdx_build::manual_sources())
