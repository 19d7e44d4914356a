// The self-play program: the computer plays a battle for both sides, headless,
// with the invariant checks on, and prints a line per phase and the result.
//
//   selfplay [-switches] [options] <game folder> <scenario>
//
// The switches come in groups after "-", as the game reads them: C both sides
// Automatic without fog of war; T unattended test play (implies C): turn play
// unless M (play mode at random) or m followed by t or p (turn or phase play)
// chooses, no message boxes, and the battle saved after every phase as
// "<base> TEST TRIAL.btl" in the game folder's Saves; L and A followed by a
// digit set the log and the computer's log level. Options:
//   --seed N                 the seed of every generator (1)
//   --union MODE, --confederate MODE
//                            manual, auto, fow or commander=<leader>[;<leader>...]
//   --path-limits            keep the game's path time limits (off by default)
//   --steps-per-counter N    the step cap of a phase per counter (40)
//   --no-checks              no invariant checks
//   --round-trips            write, read and compare after every phase and inside phases
//   --turns N                stop after turn N
// The file name is read relative to the game folder. The exit code is 0 when the
// battle was played to its end (or the last turn asked), 1 when a check, a
// round trip or the step cap failed, 2 for a wrong command line.

#include "SelfPlay.h"

#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Misc.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{

int Usage(const std::string& why)
{
    std::cerr << "selfplay: " << why << "\n"
              << "usage: selfplay [-CTMm<t|p>L<d>A<d>] [--seed N] [--union MODE] [--confederate MODE] "
                 "[--path-limits] [--steps-per-counter N] [--no-checks] [--round-trips] [--turns N] "
                 "<game folder> <scenario>\n";
    return 2;
}

bool Number(const char* text, long long low, long long high, long long& value)
{
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end && value >= low && value <= high;
}

bool SideMode(const std::string& text, SideControl& control, std::vector<std::string>& leaders)
{
    leaders.clear();
    if (text == "manual")
        control = SideControl::Manual;
    else if (text == "auto")
        control = SideControl::Automatic;
    else if (text == "fow")
        control = SideControl::AutomaticFOW;
    else if (text.rfind("commander=", 0) == 0) {
        control = SideControl::Commander;
        std::string rest = text.substr(10);
        for (size_t at = 0; at <= rest.size();) {
            const size_t end = std::min(rest.find(';', at), rest.size());
            if (end > at)
                leaders.push_back(rest.substr(at, end - at));
            at = end + 1;
        }
        return !leaders.empty();
    } else
        return false;
    return true;
}

struct Switches {
    bool computerBoth = false;
    bool test = false;
    int playChoice = 0; // 0 none, 1 turn play, 2 phase play
    int loglevel = 0;
    int aiLoglevel = 0;
};

// One group of switch letters; letters without a meaning are ignored.
void ReadSwitches(const char* group, Switches& s)
{
    for (const char* p = group; *p; ++p) {
        switch (*p) {
        case 'C':
            s.computerBoth = true;
            break;
        case 'T':
            s.test = true;
            s.computerBoth = true;
            break;
        case 'M':
            s.playChoice = RollDie(2);
            break;
        case 'm':
            if (p[1]) {
                ++p;
                s.playChoice = *p == 't' ? 1 : *p == 'p' ? 2 : s.playChoice;
            }
            break;
        case 'L':
        case 'A':
            if (p[1]) {
                const char level = *++p;
                if (level >= '0' && level <= '9')
                    (p[-1] == 'L' ? s.loglevel : s.aiLoglevel) = level - '0';
            }
            break;
        default:
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    Switches switches;
    SelfPlayOptions options;
    std::vector<std::string> files;
    bool modeGiven[2] = {false, false};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        long long n = 0;
        if (arg == "--seed") {
            const char* v = value();
            if (!v || !Number(v, 0, 0xffffffffLL, n))
                return Usage("--seed needs a number from 0 to 4294967295");
            options.seed = static_cast<uint32_t>(n);
        } else if (arg == "--union" || arg == "--confederate") {
            const int side = arg == "--union" ? 0 : 1;
            const char* v = value();
            if (!v || !SideMode(v, options.control[side], options.commanders[side]))
                return Usage(arg + " needs manual, auto, fow or commander=<leader>[;<leader>...]");
            modeGiven[side] = true;
        } else if (arg == "--path-limits") {
            options.pathLimits = true;
        } else if (arg == "--steps-per-counter") {
            const char* v = value();
            if (!v || !Number(v, 1, 100000, n))
                return Usage("--steps-per-counter needs a number from 1 to 100000");
            options.stepsPerCounter = static_cast<int>(n);
        } else if (arg == "--no-checks") {
            options.checks = false;
        } else if (arg == "--round-trips") {
            options.roundTrips = true;
        } else if (arg == "--turns") {
            const char* v = value();
            if (!v || !Number(v, 1, 10000, n))
                return Usage("--turns needs a number from 1 to 10000");
            options.lastTurn = static_cast<int>(n);
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
            ReadSwitches(arg.c_str() + 1, switches);
        } else if (arg.rfind("--", 0) == 0) {
            return Usage("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
        return Usage("a game folder and a scenario are needed");
    if (switches.computerBoth)
        for (int side = 0; side < 2; ++side)
            if (!modeGiven[side])
                options.control[side] = SideControl::Automatic;
    if (switches.test)
        options.playMode = switches.playChoice == 2 ? PlayMode::Phases : PlayMode::Turns;
    else if (switches.playChoice != 0)
        options.playMode = switches.playChoice == 2 ? PlayMode::Phases : PlayMode::Turns;

    FoundationOptions foundation;
    foundation.loglevel = switches.loglevel;
    foundation.ai_loglevel = switches.aiLoglevel;
    foundation.unattended_test = switches.test;
    foundation.file_name = files[1];
    foundation.home = files[0];
    InitFoundation(foundation);
    const std::string base = BattleBaseName(files[1].c_str()).Text();
    if (switches.test)
        options.savePath = ResolveGamePath("Saves") + "/" + base + " TEST TRIAL.btl";

    std::ifstream in(ResolveGamePath(files[1].c_str()), std::ios::binary);
    if (!in) {
        std::cerr << "selfplay: cannot open " << ResolveGamePath(files[1].c_str()) << "\n";
        return 1;
    }
    Control engine;
    SelfPlay play(engine, options);
    play.SetPhaseLine([](const std::string& line) { std::cout << line << "\n" << std::flush; });
    if (!play.Start(in)) {
        std::cerr << "selfplay: " << files[1] << ": " << play.Failure() << "\n";
        return 1;
    }
    const bool played = play.Play();
    std::cout << play.Summary();
    if (!played) {
        std::cerr << "selfplay: " << play.Failure() << "\n";
        return 1;
    }
    if (play.Step().GameOver())
        std::cout << base << "\n";
    return 0;
}
