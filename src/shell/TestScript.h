#pragma once

// The test-run script: a small line-based text that drives an unattended run
// ("T") of the program, read here into statements without any window. The
// format is written down in docs/formats.md, "Test-run script".

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The environment variable that names the script of a "T" run.
constexpr const char* kTestScriptVariable = "KDX_TEST_SCRIPT";

struct CommandLine;
// The script of a "T" run: the file the environment variable names; "" without
// "T" or without the variable.
std::string TestScriptPath(const CommandLine& line);

// The longest line a script may have, in bytes.
constexpr size_t kMaxScriptLine = 4096;
// The bound of a wait when the script sets none, and the largest one it may set.
constexpr int kDefaultScriptTimeout = 60;
constexpr int kMaxScriptTimeout = 3600;

struct ScriptStatement {
    enum class Kind {
        Dialog,   // dialog <template> <button> [<control>=<value> ...]
        Box,      // box <title> <OK|Cancel|Yes|No> [at <turn> <side> <phase> | after <kind>]
        File,     // file <path> [after <kind>]
        Command,  // command <id>
        Phase,    // phase <turn> <side> <phase>
        Move,     // move <column> <row> <column> <row>
        Drop,     // drop <column> <row> <column> <row>
        Assign,   // assign <player> <organisation path>
        Chat,     // chat [private] <text>
        Wait,     // wait <kind> [<text>]
        Timeout,  // timeout <seconds>
        Listen,   // listen <address> <port>
        PortFile, // portfile <path>
        Minute,   // minute <milliseconds>
        Write,    // write <path>
        Leave,    // leave <template>
        WaitFile, // waitfile <path>
        Switch,   // switch <player>
        Players,  // players
        Drift,    // drift
    };
    Kind kind = Kind::Command;
    int line = 0;
    // Dialog and Leave: the template name; Box: the title; Assign and Switch: the player's name;
    // Chat and Wait: the text; Listen: the address; File, PortFile, Write and
    // WaitFile: the path.
    std::string name;
    // Dialog: the button ("OK", "Cancel" or a control id); Assign: the path.
    std::string button;
    // Dialog: the controls' values, in order.
    std::vector<std::pair<int, std::string>> values;
    // Box: the answer (IDOK ...), then with `flag` the turn, side and phase the
    // box stays open until; Command: the id; Timeout: seconds; Listen: the port;
    // Minute: milliseconds; Phase: turn, side, phase; Move and Drop: from, to.
    int numbers[4] = {0, 0, 0, 0};
    // Chat: private; Box: left open until a phase; Wait: the kind letter in `numbers[0]`;
    // File: left open until a message of the kind letter in `numbers[0]` came.
    bool flag = false;
    // Box: left open until a message of this kind letter came (0: not so held).
    char after = 0;
};

struct TestScript {
    std::string file;
    std::vector<ScriptStatement> statements;
};

// Reads a script; `file` names it in errors. On a bad line nothing is returned
// and `error` is "<file>:<line>: <what is wrong>".
std::optional<TestScript> ReadTestScript(std::istream& in, const std::string& file, std::string& error);
// The same from a file; a file that cannot be opened is an error naming it.
std::optional<TestScript> ReadTestScriptFile(const std::string& path, std::string& error);

// Whether the statement needs the window (all but the answers queued ahead).
bool NeedsWindow(const ScriptStatement& statement);

// The name a script gives a message box's answer (IDOK ...): "OK", "Cancel", "Yes",
// "No", or "?" for any other.
const char* BoxAnswerName(int answer);
