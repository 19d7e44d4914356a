// The File menu: the battle file kinds by special mode, the refusals, saving and
// reopening a battle, and damaged or hostile files that must leave the battle on
// screen exactly as it was.
#include "GameRunSupport.h"
#include "QtTestMain.h"

#include "foundation/Startup.h"
#include "shell/FileMenu.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Battle(MainWindow& window)
{
    std::ostringstream out;
    EXPECT_TRUE(window.Engine().Write(out));
    return out.str();
}

// No game folder here: the window and its unit-sound table each report the missing
// "sounds.dat" while the window is made.
struct ExpectSoundsMissing
{
    ExpectSoundsMissing()
    {
        TestPrompts().ExpectBox(IDOK);
        TestPrompts().ExpectBox(IDOK);
    }
};

// A window whose special-mode state a test sets, recording its refusals.
class ModeWindow : private ExpectSoundsMissing, public MainWindow
{
  public:
    explicit ModeWindow(bool campaign = false) : MainWindow("b3", 0, false, campaign, 0) {}
    void SetMode(int mode, int local_side, bool waiting)
    {
        m_mode = mode;
        m_local_side = local_side;
        m_waiting_for_key = waiting;
    }
    std::vector<std::string> refusals;

  protected:
    void Refuse(const char* text) override { refusals.emplace_back(text); }
};

TEST(FileMenuKinds, OpenAndSaveDescribeTheKindOfEachSpecialMode)
{
    struct Row {
        int mode;
        const char* filter;
        const char* extension;
        const char* name;
        bool encrypted;
    };
    const Row rows[] = {
        {0, "Battle Files (*.btl)|*.btl|", "btl", "Saves\\battle.btl", false},
        {1, "Encrypted Battle Files (*.btx)|*.btx|", "btx", "Saves\\battle.btx", true},
        {2, "Encrypted Battle Files (*.btx)|*.btx|", "btx", "Saves\\battle.btx", true},
        {3, "PBEM Battle Files (*.bte)|*.bte|", "bte", "Saves\\battle.bte", false},
        {4, "Battle Files (*.btl)|*.btl|", "btl", "Saves\\battle.btl", false},
        {5, "Hot Seat Battle Files (*.btt)|*.btt|", "btt", "Saves\\battle.btt", false},
        {6, "Encrypted Battle Files (*.btx)|*.btx|", "btx", "Saves\\battle.btx", true},
    };
    ModeWindow window;
    for (const Row& row : rows) {
        window.SetMode(row.mode, 0, false);
        XCData open;
        XCData save;
        window.OpenData(open);
        window.SaveData(save);
        EXPECT_EQ(open.Flags(), 0x100Cu) << row.mode;
        EXPECT_EQ(save.Flags(), 14u) << row.mode;
        for (const XCData* data : {&open, &save}) {
            EXPECT_STREQ(data->Filter(), row.filter) << row.mode;
            EXPECT_STREQ(data->Extension(), row.extension) << row.mode;
            EXPECT_STREQ(data->FileName(), row.name) << row.mode;
            EXPECT_STREQ(data->Folder(), "Saves") << row.mode;
            EXPECT_EQ(data->Encrypted(), row.encrypted) << row.mode;
            EXPECT_STREQ(data->FirstSpare(), "") << row.mode;
        }
    }
}

TEST(FileMenuKinds, RefusedCommandsSayWhyAndChangeNothing)
{
    struct Row {
        bool campaign;
        bool waiting;
        int mode;
        int local_side;
        int command;
        const char* text;
    };
    const Row rows[] = {
        {true, false, 0, 0, ID_FILE_NEW, "New battle cannot be started during campaign battle"},
        {false, true, 1, 0, ID_FILE_NEW, "Waiting for connection from Modem Caller"},
        {false, false, 2, 0, ID_FILE_NEW, "Modem host is responsible for starting scenario"},
        {false, false, 5, 1, ID_FILE_NEW, "Cannot start new scenario while under Remote Control"},
        {true, false, 0, 0, ID_FILE_OPEN, "New battle cannot be opened during campaign battle"},
        {false, true, 1, 0, ID_FILE_OPEN, "Waiting for connection from Modem Caller"},
        {false, false, 2, 0, ID_FILE_OPEN, "Modem host is responsible for reading battle file"},
        {false, false, 5, 1, ID_FILE_OPEN, "Cannot read battle file while under Remote Control"},
        {false, false, 2, 0, ID_FILE_SAVE, "Modem host is responsible for saving battle file"},
        {true, false, 0, 0, ID_FILE_SAVE_AS, "Battle cannot be saved during campaign battle"},
        {false, false, 2, 0, ID_FILE_SAVE_AS, "Modem host is responsible for saving battle file"},
    };
    for (const Row& row : rows) {
        ModeWindow window(row.campaign);
        window.SetMode(row.mode, row.local_side, row.waiting);
        window.SetFileName("Saves\\kept.btl");
        window.XCWindow::SetChanged(true);
        TestPrompts().Clear();
        window.OnCommand(row.command);
        ASSERT_EQ(window.refusals.size(), 1u) << row.text;
        EXPECT_EQ(window.refusals[0], row.text);
        EXPECT_TRUE(TestPrompts().Dialogs().empty()) << row.text;
        EXPECT_STREQ(window.FileName(), "Saves\\kept.btl") << row.text;
        EXPECT_TRUE(window.IsChanged()) << row.text;
    }
    // A campaign battle's start-up name carries ".btc".
    EXPECT_EQ(ModeWindow(true).StartFileName(), "b3.btc");
    EXPECT_EQ(ModeWindow(false).StartFileName(), "b3");
}

TEST(FileMenuNames, SavedBattlesAndScenarioBaseNames)
{
    const std::pair<const char*, const char*> saved[] = {
        {"x.btl", "Saves\\x.btl"},
        {"Scenarios\\x.btl", "Saves\\x.btl"},
        {"Scenarios/x.btl", "Saves\\x.btl"},
        {"OldScenarios.btl", "Saves\\OldScenarios.btl"},
        {"MySaves.btl", "Saves\\MySaves.btl"},
        {"Saves\\y.btl", "Saves\\y.btl"},
        {"Saves/y.btl", "Saves/y.btl"},
        {"/tmp/z.btl", "/tmp/z.btl"},
    };
    for (const auto& [name, expected] : saved)
        EXPECT_EQ(FileMenu::SavedBattleName(name), expected) << name;
    const std::pair<const char*, const char*> bases[] = {
        {"/home/p/Scenarios/Bridge.scn", "Bridge"},
        {"C:\\game\\Scenarios\\Ford.SCN", "Ford"},
        {"Mixed/dir\\Hill.Scn", "Hill"},
        {"plain", "plain"},
    };
    for (const auto& [path, expected] : bases)
        EXPECT_EQ(FileMenu::ScenarioBaseName(path), expected) << path;
}

class FileMenuWindow : public GameRunFixture
{
  protected:
    std::string Saves(const char* name) const { return m_home.Path() + "/Saves/" + name; }
};

TEST_F(FileMenuWindow, SaveAsOpenAndSaveKeepTheBattleByteForByte)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  EXPECT_TRUE(window.IsChanged()) << "a new scenario is not saved yet";
                  EXPECT_STREQ(window.FileName(), "") << "Save must never write over the scenario";
                  const std::string a = Saves("a.btl");
                  // A cancelled Save As writes nothing and leaves the battle changed.
                  window.OnCommand(ID_FILE_SAVE);
                  EXPECT_FALSE(fs::exists(a));
                  EXPECT_TRUE(window.IsChanged());

                  TestPrompts().QueueFileName(QString::fromStdString(a));
                  window.OnCommand(ID_FILE_SAVE_AS);
                  ASSERT_TRUE(fs::exists(a));
                  EXPECT_FALSE(window.IsChanged());
                  EXPECT_STREQ(_battle_base_name.Text(), "a");
                  const std::string first = Bytes(a);
                  EXPECT_EQ(first, Battle(window));

                  TestPrompts().QueueFileName(QString::fromStdString(a));
                  window.OnCommand(ID_FILE_OPEN);
                  EXPECT_STREQ(window.FileName(), a.c_str());
                  EXPECT_FALSE(window.IsChanged());
                  window.SetChanged(true);
                  window.OnCommand(ID_FILE_SAVE);
                  EXPECT_EQ(Bytes(a), first) << "a re-save of a read battle is byte-identical";
                  EXPECT_FALSE(window.IsChanged());
                  EXPECT_TRUE(TestPrompts().Unexpected().empty());
              }),
              0);
}

TEST_F(FileMenuWindow, ARefusedFileLeavesTheBattleOnScreenAsItWas)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  const std::string a = Saves("a.btl");
                  TestPrompts().QueueFileName(QString::fromStdString(a));
                  window.OnCommand(ID_FILE_SAVE_AS);
                  const std::string good = Bytes(a);
                  ASSERT_FALSE(good.empty());
                  // Not changed, so Open asks nothing before its dialog.
                  EXPECT_FALSE(window.IsChanged());
                  const std::string battle = Battle(window);
                  const QString caption = window.windowTitle();

                  std::vector<std::string> lines;
                  {
                      std::istringstream in(good);
                      for (std::string line; std::getline(in, line);)
                          lines.push_back(line);
                  }
                  auto joined = [&](size_t changed, const std::string& with) {
                      std::string text;
                      for (size_t i = 0; i < lines.size(); ++i)
                          text += (i == changed ? with : lines[i]) + "\n";
                      return text;
                  };
                  size_t map_line = 0;
                  while (map_line < lines.size() && lines[map_line].find(".map") == std::string::npos)
                      ++map_line;
                  ASSERT_LT(map_line, lines.size());

                  struct Case {
                      const char* name;
                      std::string bytes; // written as a file unless the kind says otherwise
                      int kind;          // 0 file, 1 named pipe, 2 folder
                      const char* message;
                  };
                  const Case cases[] = {
                      {"cut.btl", good.substr(0, good.size() / 2), 0, "file data error, at or before line"},
                      {"line40.btl", joined(39, "garbage ### line"), 0, "file data error, at or before line 40"},
                      {"empty.btl", "", 0, "file data error, at or before line"},
                      {"picture.btl", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 0,
                       "file data error, at or before line"},
                      {"zero.btl", joined(map_line, "/dev/zero"), 0, "file data error, at or before line"},
                      {"up.btl", joined(map_line, "..\\..\\x"), 0, "file data error, at or before line"},
                      {"pipe.btl", "", 1, "file open error"},
                      {"folder.btl", "", 2, "file open error"},
                  };
                  for (const Case& c : cases) {
                      const std::string path = Saves(c.name);
                      if (c.kind == 0)
                          std::ofstream(path, std::ios::binary) << c.bytes;
                      else if (c.kind == 1)
                          ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                      else
                          fs::create_directory(path);
                      TestPrompts().Clear();
                      TestPrompts().ExpectBox(IDOK);
                      TestPrompts().QueueFileName(QString::fromStdString(path));
                      window.OnCommand(ID_FILE_OPEN);
                      ASSERT_EQ(TestPrompts().Boxes().size(), 1u) << c.name;
                      const std::string& text = TestPrompts().Boxes()[0].text;
                      EXPECT_NE(text.find(c.name), std::string::npos) << text;
                      EXPECT_NE(text.find(c.message), std::string::npos) << text;
                      EXPECT_EQ(Battle(window), battle) << c.name;
                      EXPECT_EQ(window.windowTitle(), caption) << c.name;
                      EXPECT_STREQ(window.FileName(), a.c_str()) << c.name;
                      EXPECT_STREQ(_battle_base_name.Text(), "a") << c.name;
                      EXPECT_FALSE(window.IsChanged()) << c.name;
                  }
                  // Save still writes the battle on screen to its own file.
                  window.OnCommand(ID_FILE_SAVE);
                  EXPECT_EQ(Bytes(a), good);
              }),
              0);
}

TEST_F(FileMenuWindow, ASavedBattleNamedWithTheScenariosFolderIsReadFromSaves)
{
    std::string saved;
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  TestPrompts().QueueFileName(QString::fromStdString(Saves("x.btl")));
                  window.OnCommand(ID_FILE_SAVE_AS);
                  saved = Battle(window);
              }),
              0);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(Run({"-o", "Scenarios\\x.btl"}, [&](MainWindow& window) {
                  EXPECT_EQ(Battle(window), saved);
                  EXPECT_STREQ(window.FileName(), "Saves\\x.btl");
                  EXPECT_FALSE(window.IsChanged());
              }),
              0);
}

TEST_F(FileMenuWindow, UnattendedSaveAsAndAMissingScenario)
{
    EXPECT_EQ(Run({"-T", "kessick.scn"}, [&](MainWindow& window) {
                  window.OnCommand(ID_FILE_SAVE_AS);
                  EXPECT_TRUE(fs::exists(m_home.Path() + "/kessick TEST TRIAL.btl"));
                  EXPECT_TRUE(TestPrompts().Dialogs().empty());
              }),
              0);
    testing::internal::CaptureStdout();
    ScopedLogPaths logs(m_home.Path());
    const char* arguments[] = {"kdx", "-T", "nowhere.scn"};
    EXPECT_EQ(RunKdx(3, arguments), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unable to open scenario file Scenarios\\nowhere.scn\n"), std::string::npos) << out;
}
} // namespace
