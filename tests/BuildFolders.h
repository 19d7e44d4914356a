#pragma once

// The folders and programs that the test programs, tool tests and benchmarks read or
// start, fixed when the build is configured. Their values are compiled into one
// generated source of each program (kdx_build_folders in CMakeLists.txt), not into
// the command line of every source, so that a clone of the tree in another folder
// compiles the very same commands and reuses the compiler cache. The build includes
// this header ahead of every source of such a program; a program defines only those
// it uses.
namespace kdx_build {
extern const char* const test_data;      // tests/data
extern const char* const game_dir;       // the demo game folder as shipped (game/)
extern const char* const game_copy;      // the build's copy of it, with the generated art and sounds
extern const char* const program;        // the game program
extern const char* const peer_program;   // the headless peer program
extern const char* const manual_sources; // the manuals' sources (docs/manuals)
}  // namespace kdx_build

#define KDX_TEST_DATA (kdx_build::test_data)
#define KDX_GAME_DIR (kdx_build::game_dir)
#define KDX_GAME_COPY (kdx_build::game_copy)
#define KDX_PROGRAM (kdx_build::program)
#define KDX_PEER_PROGRAM (kdx_build::peer_program)
#define KDX_MANUAL_SOURCES (kdx_build::manual_sources)
