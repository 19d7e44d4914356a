#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the command line asks for. The text after the program name holds groups of
// switch letters, each group after a "-", then the name of a scenario or battle.
struct CommandLine {
    std::string scenario;       // the file named last on the line, "" when none
    int game_mode = 0;          // 0 none, 1 host, 2 caller, 3 e-mail, 5 hot-seat, 6 ("l")
    bool saved_battle = false;  // "o": the file is a saved battle
    bool campaign = false;      // "k": a battle of a campaign
    int campaign_number = 0;    // the number after "k"
    bool launcher = false;      // start the campaign launcher again at exit
    int start_zoom = -1;        // "1" to "5" and "Z": zoom 0 to 4; -1 none
    int loglevel = 0;           // "L" and a digit
    int ai_loglevel = 0;        // "A" and a digit
    bool unattended_test = false; // "T"
    bool computer_both = false;   // "C", and "T"
    bool computer_letter = false; // "C" itself
    std::string test_script;      // "T" with a test-run script: its file (not read from the line)
    bool temporary_logs = false;  // "R"
    bool getting_started = false; // "s"
    bool wait_for_pass = false;   // "P"
    bool version = false;         // "V"
    bool phase_play = false;      // play mode of the unattended test ("M", "m")
    bool turn_play = true;
};

// The longest file name the command line keeps.
constexpr size_t kMaxCommandLineName = 511;

// Reads the text after the program name. Letters without a meaning are ignored.
CommandLine ParseCommandLine(std::string_view text);

// The text after the program name: the arguments joined with single blanks.
std::string CommandLineText(int argc, const char* const* argv);

// The program the campaign launcher is, without a folder.
constexpr const char* kLauncherName = "qn_start";

// The launcher's arguments for a finished campaign battle: "-L<level>" (followed by
// "-R" in the same word with switch "R"), "-k", the result level, the e-mail
// campaign marker and the scenario.
std::vector<std::string> CampaignArguments(const CommandLine& line, int loglevel, int result_level,
                                           int email_marker);
// The launcher's arguments when no campaign result is handed back: "-R" with switch "R".
std::vector<std::string> PlainLauncherArguments(const CommandLine& line);

// The launcher's arguments at exit, or nothing to do (false) when the program was not
// started by it: the campaign form for a campaign battle whose result is known
// (result level not -1, or the e-mail campaign marker not 0), else the plain form.
bool LauncherArgumentsAtExit(const CommandLine& line, int loglevel, int result_level, int email_marker,
                             std::vector<std::string>& arguments);
