/*
 * Tests how ParseCommandLine reads the game's command line: grouped single-letter switches,
 * numbers following a letter, quoted or bare scenario names, and draws from the rules' random
 * generator. It also tests how argv is joined back into one line, and the argument lists built for
 * the launcher at a campaign step or at exit. The last test runs a shell script placed on PATH as
 * the launcher. It checks that every argument reaches the script unchanged.
 */
#include "shell/CommandLine.h"
#include "../Poll.h"
#include "model/Misc.h"
#include "shell/Launcher.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

TEST(CommandLine, SwitchesAndNames)
{
    // Each case pairs a line with a check; the lambdas capture nothing, so they convert to the
    // plain function pointer.
    struct Case {
        const char* line;
        void (*check)(const CommandLine&);
    };
    const Case cases[] = {
        {"-1 Saves\\x.btl",
         [](const CommandLine& c) {
             EXPECT_EQ(c.start_zoom, 0);
             EXPECT_FALSE(c.saved_battle);
             EXPECT_TRUE(c.launcher); // a file was named
             EXPECT_EQ(c.scenario, "Saves\\x.btl");
         }},
        {"-T Scenarios\\x.scn",
         [](const CommandLine& c) {
             EXPECT_TRUE(c.unattended_test);
             EXPECT_TRUE(c.computer_both);
             EXPECT_FALSE(c.launcher);
             EXPECT_TRUE(c.turn_play);
             EXPECT_FALSE(c.phase_play);
         }},
        {"-Tmp Scenarios\\x.scn",
         [](const CommandLine& c) {
             EXPECT_TRUE(c.phase_play);
             EXPECT_FALSE(c.turn_play);
         }},
        {"-mt",
         [](const CommandLine& c) {
             EXPECT_TRUE(c.turn_play);
             EXPECT_FALSE(c.phase_play);
         }},
        {"-L3 -A5",
         [](const CommandLine& c) {
             EXPECT_EQ(c.loglevel, 3);
             EXPECT_EQ(c.ai_loglevel, 5);
             EXPECT_EQ(c.scenario, "");
             EXPECT_FALSE(c.launcher);
         }},
        // The blank after "L" is taken as its level and ignored; the 3 is then a zoom letter.
        {"-L 3 b.btl",
         [](const CommandLine& c) {
             EXPECT_EQ(c.loglevel, 0);
             EXPECT_EQ(c.start_zoom, 2);
             EXPECT_EQ(c.scenario, "b.btl");
         }},
        {"-Lx9", [](const CommandLine& c) { EXPECT_EQ(c.loglevel, 0); }},
        {"-o \"Saves\\My Battle.btl\"",
         [](const CommandLine& c) {
             EXPECT_TRUE(c.saved_battle);
             EXPECT_EQ(c.scenario, "Saves\\My Battle.btl");
         }},
        {"'Saves\\half.btl", [](const CommandLine& c) { EXPECT_EQ(c.scenario, "Saves\\half.bt"); }},
        {"\"", [](const CommandLine& c) { EXPECT_EQ(c.scenario, ""); }},
        {"-k 1 Scenarios\\c.scn",
         [](const CommandLine& c) {
             EXPECT_TRUE(c.campaign);
             EXPECT_EQ(c.campaign_number, 1);
             EXPECT_TRUE(c.launcher);
             EXPECT_EQ(c.scenario, "Scenarios\\c.scn");
         }},
        {"-k Scenarios\\c.scn", // no number: 0, and the name is still read
         [](const CommandLine& c) {
             EXPECT_TRUE(c.campaign);
             EXPECT_EQ(c.campaign_number, 0);
             EXPECT_EQ(c.scenario, "Scenarios\\c.scn");
         }},
        {"-k99999999999999999999 x.scn",
         [](const CommandLine& c) {
             // Twenty nines overflow an int: the number stops at 2147483647, and the name after it
             // is still read.
             EXPECT_EQ(c.campaign_number, 2147483647);
             EXPECT_EQ(c.scenario, "x.scn");
         }},
        {"-k2o -R",
         [](const CommandLine& c) {
             // Letters after a switch's number go on as switches in the same group: "2" is the
             // campaign number, then "o" marks a saved battle.
             EXPECT_EQ(c.campaign_number, 2);
             EXPECT_TRUE(c.saved_battle);
             EXPECT_TRUE(c.temporary_logs);
         }},
        {"-h", [](const CommandLine& c) { EXPECT_EQ(c.game_mode, 1); EXPECT_TRUE(c.launcher); }},
        {"-c", [](const CommandLine& c) { EXPECT_EQ(c.game_mode, 2); }},
        {"-e", [](const CommandLine& c) { EXPECT_EQ(c.game_mode, 3); }},
        {"-t", [](const CommandLine& c) { EXPECT_EQ(c.game_mode, 5); }},
        {"-l", [](const CommandLine& c) { EXPECT_EQ(c.game_mode, 6); EXPECT_FALSE(c.launcher); }},
        {"-f", [](const CommandLine& c) { EXPECT_TRUE(c.launcher); }},
        {"-CsPV5q",
         [](const CommandLine& c) {
             // Several switches share one dash; a digit sets the zoom one below it, so "5" gives
             // 4, as "1" gave 0 and "3" gave 2.
             EXPECT_TRUE(c.computer_both);
             EXPECT_FALSE(c.unattended_test);
             EXPECT_TRUE(c.getting_started);
             EXPECT_TRUE(c.wait_for_pass);
             EXPECT_TRUE(c.version);
             EXPECT_EQ(c.start_zoom, 4);
         }},
        {"  b.btl\nignored", [](const CommandLine& c) { EXPECT_EQ(c.scenario, "b.btl"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        c.check(ParseCommandLine(c.line));
    }
    // A name of 600 characters is cut to kMaxCommandLineName.
    EXPECT_EQ(ParseCommandLine(std::string(600, 'n')).scenario.size(), kMaxCommandLineName);
}

TEST(CommandLine, RandomZoomAndPlayModeDrawFromTheRulesGenerator)
{
    // The same seed is set twice, so the parser's draws for "Z" and "M" repeat the two rolls
    // above. RollDie(5) - 1 gives a zoom of 0 to 4, and a 1 on RollDie(2) means turn play. The
    // expectations hold only if the parser draws the zoom before the play mode.
    SetRandomSeed(77);
    int zoom = RollDie(5) - 1;
    bool turn = RollDie(2) == 1;
    SetRandomSeed(77);
    CommandLine line = ParseCommandLine("-ZM");
    EXPECT_EQ(line.start_zoom, zoom);
    EXPECT_EQ(line.turn_play, turn);
    EXPECT_EQ(line.phase_play, !turn);
}

TEST(CommandLine, ArgumentsAreJoinedWithSingleBlanks)
{
    const char* argv[] = {"kdx", "-o", "Saves/My Battle.btl"};
    // argv[0] is left out, and the blank inside the third argument is not quoted; parsing still
    // returns the whole path, blank included.
    EXPECT_EQ(CommandLineText(3, argv), "-o Saves/My Battle.btl");
    EXPECT_EQ(ParseCommandLine(CommandLineText(3, argv)).scenario, "Saves/My Battle.btl");
    // With only the program name there is nothing to join.
    EXPECT_EQ(CommandLineText(1, argv), "");
}

TEST(Launcher, ArgumentLists)
{
    CommandLine plain = ParseCommandLine("-k 1 Scenarios\\Two Days.scn");
    CommandLine temporary = ParseCommandLine("-Rk 1 Scenarios\\Two Days.scn");
    // The log level follows "-L", with "-R" glued onto that same argument when the line had it.
    // Then come "-k", the two numbers and the scenario name, which stays one argument despite its
    // blank.
    EXPECT_EQ(CampaignArguments(plain, 0, 2, 0), (Arguments{"-L0", "-k", "2", "0", "Scenarios\\Two Days.scn"}));
    EXPECT_EQ(CampaignArguments(temporary, 3, 4, 1), (Arguments{"-L3-R", "-k", "4", "1", "Scenarios\\Two Days.scn"}));
    EXPECT_EQ(PlainLauncherArguments(plain), Arguments{});
    EXPECT_EQ(PlainLauncherArguments(temporary), Arguments{"-R"});

    Arguments arguments;
    // "k" with a number but without a result: the plain launcher.
    ASSERT_TRUE(LauncherArgumentsAtExit(plain, 0, -1, 0, arguments));
    EXPECT_EQ(arguments, Arguments{});
    ASSERT_TRUE(LauncherArgumentsAtExit(plain, 0, 3, 0, arguments));
    EXPECT_EQ(arguments[0], "-L0");
    ASSERT_TRUE(LauncherArgumentsAtExit(temporary, 0, -1, 2, arguments)); // e-mail marker set
    EXPECT_EQ(arguments[0], "-L0-R");
    // A line with "-T" gets no launcher at exit.
    EXPECT_FALSE(LauncherArgumentsAtExit(ParseCommandLine("-T x.scn"), 0, 3, 0, arguments));
}

TEST(Launcher, RunsWithAnArgumentListOrLogsThatItIsMissing)
{
    QTemporaryDir folder;
    QByteArray old_path = qgetenv("PATH");
    // PATH holds only the empty folder, so no launcher is found and running one fails.
    qputenv("PATH", folder.path().toLocal8Bit());
    EXPECT_EQ(FindLauncher(), "");
    EXPECT_FALSE(RunLauncher({"-R"}));

    // A stand-in launcher that writes each argument on its own line.
    QString script = folder.path() + "/" + kLauncherName;
    QString record = folder.path() + "/arguments";
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes to a ".part" file and then moves it. The record therefore appears only
        // once it is whole, and the poll below cannot read it half written.
        file.write(("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + record + ".part'\n/bin/mv '" + record +
                    ".part' '" + record + "'\n")
                       .toLocal8Bit());
    }
    // Without the owner's execute bit the script could not be run from PATH.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(FindLauncher(), script.toStdString());
    // The name holds a semicolon and blanks; the record shows it arrives as one argument, with no
    // shell splitting or running it.
    ASSERT_TRUE(RunLauncher({"-L0-R", "-k", "2", "0", "Scenarios\\Two Days; rm -rf x.scn"}));
    PollUntil([&] { return QFile::exists(record); });
    // PATH is restored before the assertions below, which could end the test early.
    qputenv("PATH", old_path);
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "-L0-R\n-k\n2\n0\nScenarios\\Two Days; rm -rf x.scn\n");
}
