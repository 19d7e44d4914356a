// The test-run script: its reader's statements and errors, and a "T" run that
// follows one in the window (answers, a command, a wait that times out, write).
#include "GameRunSupport.h"

#include "shell/TestScript.h"
#include "shell/TestScriptRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Errors come back prefixed with "run.txt", the name given here; on failure the result is empty
// and error holds the message.
std::optional<TestScript> Read(const std::string& text, std::string& error)
{
    std::istringstream in(text);
    return ReadTestScript(in, "run.txt", error);
}

TEST(TestScriptReader, ReadsEveryStatement)
{
    const std::string text = "# a comment\r\n"
                             "\n"
                             "dialog PlayerDialog OK 101=\"Union \\\"one\\\"\" 102=0\n"
                             "box \"Multi-Player Message\" No\n"
                             "command 1001\n"
                             "phase 3 1 2\n"
                             "move 8 11 8 10\n"
                             "assign \"Second player\" 1.6\n"
                             "  chat private  hello   there  \n"
                             "wait c final word\n"
                             "timeout 5\n"
                             "listen 127.0.0.1 0\n"
                             "portfile host.port\n"
                             "minute 250\n"
                             "write out.btl\n"
                             "dialog TimerDialog 1\n"
                             "leave BlankDialog\n"
                             "box \"Multi-Player Message\" OK at 2 0 3\n"
                             "waitfile go.txt\n"
                             "file Saves/t3.btx after k\n"
                             "switch Reb2\n"
                             "players\n"
                             "box \"Ask Before Advancing\" OK after u\n"
                             "drift\n";
    std::string error;
    const std::optional<TestScript> script = Read(text, error);
    ASSERT_TRUE(script) << error;
    const std::vector<ScriptStatement>& s = script->statements;
    // Twenty-four lines, minus the comment and the blank one, make twenty-two statements.
    ASSERT_EQ(s.size(), 22u);
    // On a box, "after u" stores the kind letter in after and leaves flag false, unlike the "at"
    // form checked at s[15].
    EXPECT_EQ(s[20].kind, ScriptStatement::Kind::Box);
    EXPECT_EQ(s[20].name, "Ask Before Advancing");
    EXPECT_EQ(s[20].after, 'u');
    EXPECT_FALSE(s[20].flag);
    EXPECT_EQ(s[18].kind, ScriptStatement::Kind::Switch);
    EXPECT_EQ(s[18].name, "Reb2");
    EXPECT_EQ(s[19].kind, ScriptStatement::Kind::Players);
    EXPECT_EQ(s[21].kind, ScriptStatement::Kind::Drift);
    // According to this test, drift, waitfile and command need the window, while dialog, box,
    // leave, file and chat do not.
    EXPECT_TRUE(NeedsWindow(s[21]));
    EXPECT_EQ(s[0].kind, ScriptStatement::Kind::Dialog);
    EXPECT_EQ(s[0].line, 3);
    EXPECT_EQ(s[0].name, "PlayerDialog");
    EXPECT_EQ(s[0].button, "OK");
    ASSERT_EQ(s[0].values.size(), 2u);
    // A quoted value loses its outer quotes, and each escaped quote inside it becomes a plain
    // quote.
    EXPECT_EQ(s[0].values[0], (std::pair<int, std::string>(101, "Union \"one\"")));
    EXPECT_EQ(s[0].values[1], (std::pair<int, std::string>(102, "0")));
    EXPECT_EQ(s[1].name, "Multi-Player Message");
    // The answer word is stored as its dialog result code in numbers[0].
    EXPECT_EQ(s[1].numbers[0], IDNO);
    EXPECT_FALSE(s[1].flag);
    // a box left open until a phase
    EXPECT_TRUE(s[15].flag);
    EXPECT_EQ(s[15].name, "Multi-Player Message");
    // "at 2 0 3" sets flag and stores the answer first, then the turn, side and phase, in
    // numbers[0] to numbers[3].
    EXPECT_EQ((std::vector<int>(s[15].numbers, s[15].numbers + 4)), (std::vector<int>{IDOK, 2, 0, 3}));
    EXPECT_FALSE(NeedsWindow(s[15]));
    EXPECT_EQ(s[2].numbers[0], 1001);
    EXPECT_EQ((std::vector<int>(s[3].numbers, s[3].numbers + 3)), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ((std::vector<int>(s[4].numbers, s[4].numbers + 4)), (std::vector<int>{8, 11, 8, 10}));
    EXPECT_EQ(s[5].name, "Second player");
    EXPECT_EQ(s[5].button, "1.6");
    EXPECT_TRUE(s[6].flag);
    // "private" sets flag. The text is the rest of the line with its outer spaces trimmed and its
    // inner runs of spaces kept.
    EXPECT_EQ(s[6].name, "hello   there");
    // The message kind is stored as its character code.
    EXPECT_EQ(s[7].numbers[0], 'c');
    EXPECT_EQ(s[7].name, "final word");
    EXPECT_EQ(s[9].name, "127.0.0.1");
    // Port 0 is accepted, as the listen error's range of 0 to 65535 allows.
    EXPECT_EQ(s[9].numbers[0], 0);
    EXPECT_EQ(s[12].name, "out.btl");
    EXPECT_EQ(s[13].button, "1");
    EXPECT_EQ(s[14].kind, ScriptStatement::Kind::Leave);
    EXPECT_EQ(s[14].name, "BlankDialog");
    EXPECT_FALSE(NeedsWindow(s[14]));
    EXPECT_EQ(s[16].kind, ScriptStatement::Kind::WaitFile);
    EXPECT_EQ(s[16].name, "go.txt");
    EXPECT_TRUE(NeedsWindow(s[16]));
    // a file dialog left open until a message of a kind came
    EXPECT_EQ(s[17].kind, ScriptStatement::Kind::File);
    EXPECT_EQ(s[17].name, "Saves/t3.btx");
    EXPECT_TRUE(s[17].flag);
    // On a file statement, "after k" puts the kind in numbers[0] and sets flag, while a box keeps
    // its kind in after.
    EXPECT_EQ(s[17].numbers[0], 'k');
    EXPECT_FALSE(NeedsWindow(s[17]));
    EXPECT_FALSE(NeedsWindow(s[0]));
    EXPECT_FALSE(NeedsWindow(s[1]));
    EXPECT_FALSE(NeedsWindow(s[8]));
    EXPECT_TRUE(NeedsWindow(s[2]));
}

TEST(TestScriptReader, ABadLineIsNamedByFileAndLine)
{
    // These statements give one message for every malformed form, so several cases below share it.
    const std::string file_form =
        "\"file\" takes a file name and optionally \"after\" and a message kind (one letter)";
    const std::string box_form =
        "\"box\" takes a title, an answer (OK, Cancel, Yes or No) and \"at <turn> <side> <phase>\", "
        "\"after <kind>\" or nothing";
    struct Case {
        std::string line;
        std::string error;
    };
    // Statement names are case-sensitive ("Command" is unknown). A value too large for an int is
    // reported as not a number, while -5 parses and then fails the range. The last case holds an
    // embedded zero byte, which the ten-character length keeps.
    const Case cases[] = {
        {"jump 3", "unknown statement \"jump\""},
        {"Command 1001", "unknown statement \"Command\""},
        {"command", "\"command\" takes a command id"},
        {"command 1001 1002", "\"command\" takes a command id"},
        {"command 0", "the command id 0 is outside 1 to 65535"},
        {"command 65536", "the command id 65536 is outside 1 to 65535"},
        {"command 10x", "the command id \"10x\" is not a number"},
        {"command -5", "the command id -5 is outside 1 to 65535"},
        {"command 99999999999", "the command id \"99999999999\" is not a number"},
        {"phase 0 0 0", "the turn 0 is outside 1 to 9999"},
        {"phase 1 2 0", "the side 2 is outside 0 to 1"},
        {"phase 1 0 4", "the phase 4 is outside 0 to 3"},
        {"move 1 2 3", "\"move\" takes two hexes: column row column row"},
        {"dialog PlayerDialog", "\"dialog\" takes a template name, a button and control=value pairs"},
        {"dialog PlayerDialog Yes", "the button \"Yes\" is not a number"},
        {"dialog PlayerDialog OK 101", "\"101\" is not control=value"},
        {"dialog PlayerDialog OK name=x", "the control \"name\" is not a number"},
        {"dialog PlayerDialog OK 101=\"open", "a quote is not closed"},
        {"box Title", box_form},
        {"box Title OK on 1 0 0", box_form},
        {"box Title OK at 1 0", box_form},
        {"box Title OK at 1 2 0", "the side 2 is outside 0 to 1"},
        {"box Title OK after uu", box_form},
        {"box Title OK after 1", box_form},
        {"box Title ok", "the answer \"ok\" is not OK, Cancel, Yes or No"},
        {"assign Second", "\"assign\" takes a player's name and an organisation's path"},
        {"chat", "\"chat\" takes a text"},
        {"chat private", "\"chat\" takes a text"},
        {"wait", "\"wait\" takes a message kind (one letter) and an optional text"},
        {"wait cc", "\"wait\" takes a message kind (one letter) and an optional text"},
        {"wait 1", "\"wait\" takes a message kind (one letter) and an optional text"},
        {"timeout 0", "the time-out 0 is outside 1 to 3600"},
        {"listen 127.0.0.1 70000", "the port 70000 is outside 0 to 65535"},
        {"minute 0", "the minute 0 is outside 1 to 60000"},
        {"write", "\"write\" takes a file name"},
        {"write \"\"", "the file name is empty"},
        {"portfile a b", "\"portfile\" takes a file name"},
        {"waitfile", "\"waitfile\" takes a file name"},
        {"file a after", file_form},
        {"file a after kk", file_form},
        {"file a before k", file_form},
        {"switch", "\"switch\" takes a player's name"},
        {"players Union", "\"players\" takes nothing"},
        {"drift 1", "\"drift\" takes nothing"},
        {"command " + std::string(kMaxScriptLine, '1'), "the line is longer than 4096 bytes"},
        {std::string("command 1\0", 10), "the line holds a zero byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        // Two good lines first: the error names the third.
        EXPECT_FALSE(Read("timeout 5\n# note\n" + c.line + "\ncommand 1\n", error));
        EXPECT_EQ(error, "run.txt:3: " + c.error);
    }
    std::string error;
    // A file that cannot be opened is named by its path alone, with no line number.
    EXPECT_FALSE(ReadTestScriptFile("/nonexistent/run.txt", error));
    EXPECT_EQ(error, "/nonexistent/run.txt: the test-run script cannot be opened");
}

class ScriptedRun : public GameRunFixture
{
  protected:
    void TearDown() override
    {
        // The variable is removed after each test, so a later run in the same process does not
        // pick up this script.
        unsetenv(kTestScriptVariable);
        GameRunFixture::TearDown();
    }
    // Runs "T" on the demo with the script; the exit code.
    int RunScript(const std::string& text)
    {
        // Each call writes the script afresh in the fixture's home folder, and setenv with
        // overwrite 1 replaces any earlier path.
        const std::string path = m_home.Path() + "/run.txt";
        std::ofstream(path) << text;
        setenv(kTestScriptVariable, path.c_str(), 1);
        const char* arguments[] = {"kdx", "-T", "kessick.scn"};
        ScopedLogPaths logs(m_home.Path());
        // out and err hold only the latest run, so a test checks them right after each RunScript.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int code = RunKdx(3, arguments);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return code;
    }
    std::string out;
    std::string err;
};

TEST_F(ScriptedRun, ABadScriptEndsTheRunBeforeAnyWindow)
{
    EXPECT_EQ(RunScript("command 1013\nmove 1 2\n"), TestScriptRun::kScriptFailed);
    EXPECT_NE(err.find("/run.txt:2: \"move\" takes two hexes"), std::string::npos) << err;
    EXPECT_EQ(out.find("script:"), std::string::npos);
}

TEST_F(ScriptedRun, TheScriptPlaysTheWindowAndWritesThePlainBattle)
{
    // The side to move of the demo's first phase, both sides Manual: the computer
    // moves nothing while the script runs.
    const int code = RunScript("dialog ChooseDialog OK\n"
                               "box \"Never Shown\" Yes\n"
                               "command 1013\n"
                               "phase 1 1 0\n"
                               "move 8 11 8 10\n"
                               "write moved.btl\n");
    // On failure the captured streams are shown, so the failing statement can be seen.
    EXPECT_EQ(code, 0) << err << out;
    EXPECT_NE(out.find("script: status Multi-Player dialog only available under network play"), std::string::npos)
        << out;
    EXPECT_NE(out.find("script: done"), std::string::npos) << out;
    std::ifstream written(m_home.Path() + "/moved.btl", std::ios::binary);
    ASSERT_TRUE(written);
    const std::string battle((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(battle.empty());
}

TEST_F(ScriptedRun, AWaitThatTimesOutOrAStatementThatFailsEndsTheRunWithItsLine)
{
    EXPECT_EQ(RunScript("timeout 1\nwait c\n"), TestScriptRun::kScriptFailed);
    EXPECT_NE(err.find("/run.txt:2: no message c came within 1 s"), std::string::npos) << err;
    EXPECT_EQ(RunScript("timeout 1\nwaitfile go.txt\n"), TestScriptRun::kScriptFailed);
    EXPECT_NE(err.find("/run.txt:2: no file go.txt came within 1 s"), std::string::npos) << err;
    EXPECT_EQ(RunScript("dialog ChooseDialog OK 999=1\n"), TestScriptRun::kScriptFailed);
    EXPECT_NE(err.find("/run.txt:1: dialog ChooseDialog has no control 999"), std::string::npos) << err;
    // a unit of the side not to move
    EXPECT_EQ(RunScript("move 11 10 11 9\n"), TestScriptRun::kScriptFailed);
    EXPECT_NE(err.find("/run.txt:1: the move was not carried out"), std::string::npos) << err;
}

// A statement of the Multi-Player dialog that is not carried out says what the
// dialog did: a refusal only when its press showed one, never the line something
// else left in the status line. The host's Switch of its own player does nothing
// and says nothing; its assignment of its own side's brigade is made.
TEST_F(ScriptedRun, TheDialogsStatementsReportOnlyTheRefusalsTheirPressShowed)
{
    const std::string host = "dialog ChooseDialog OK\n"
                             "listen 127.0.0.1 0\n"
                             "dialog PlayerDialog OK 101=Alice\n"
                             "command 1001\n";
    EXPECT_EQ(RunScript(host + "assign Alice 1.6\nswitch Alice\n"), TestScriptRun::kScriptFailed) << out;
    EXPECT_NE(err.find("/run.txt:6: the switch was not made, and the dialog said nothing"), std::string::npos)
        << err;
    // Nothing the dialog showed was a refusal, so no refusal may be reported.
    EXPECT_EQ(err.find("refused"), std::string::npos) << err;
    EXPECT_NE(out.find("script: assign Alice 1.6"), std::string::npos) << out;
}

// The File Selection Dialog's file list (109) takes the entry's text or its index:
// File > Selection then starts the scenario so chosen. An entry the list does not
// hold fails the run with the dialog's line.
TEST_F(ScriptedRun, AListTakesTheEntrysTextOrIndex)
{
    // A second scenario, listed after the demo, told apart by its title.
    std::ifstream demo(m_home.Path() + "/Scenarios/kessick.scn", std::ios::binary);
    // The copy differs only in its title, so the written battle shows which scenario was started.
    std::string scenario((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
    const std::string title = "Kessick's Crossing";
    scenario.replace(scenario.find(title), title.size(), "Zeller's Ford");
    std::ofstream(m_home.Path() + "/Scenarios/zeller.scn", std::ios::binary) << scenario;
    // The same entry is chosen once by its text and once by its index; since the copy is listed
    // after the demo, it sits at index 1.
    for (const char* value : {"zeller.scn", "1"}) {
        SCOPED_TRACE(value);
        const int code = RunScript(std::string("dialog ChooseDialog OK\n"
                                               "dialog FileSelDialog OK 109=") +
                                   value +
                                   "\n"
                                   "dialog ChooseDialog OK\n"
                                   "command 105\n"
                                   "write chosen.btl\n");
        EXPECT_EQ(code, 0) << err << out;
        std::ifstream written(m_home.Path() + "/chosen.btl", std::ios::binary);
        const std::string battle((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        EXPECT_NE(battle.find("Zeller's Ford"), std::string::npos) << "the demo was started";
        // Removed so that the next pass cannot pass by reading the previous run's file.
        std::filesystem::remove(m_home.Path() + "/chosen.btl");
    }
    EXPECT_EQ(RunScript("dialog FileSelDialog OK 109=nosuch.scn\ncommand 105\n"),
              TestScriptRun::kScriptFailed);
    EXPECT_NE(err.find("/run.txt:1: dialog FileSelDialog control 109 has no entry \"nosuch.scn\""),
              std::string::npos)
        << err;
}
} // namespace
