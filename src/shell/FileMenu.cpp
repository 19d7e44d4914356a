#include "shell/FileMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"
#include "shell/Settings.h"

namespace
{
const MenuEntry kMenu[] = {
    {"File", ID_FILE_EXIT, "Exit"},
};
} // namespace

FileMenu::FileMenu(const char* file_name, int game_mode, bool saved_battle, bool campaign, int campaign_number)
    : DisplayMenu(campaign, campaign_number), m_filename(file_name ? file_name : ""), m_game_mode(game_mode),
      m_saved_battle(saved_battle)
{
    SetFolder("");
    if (campaign && !m_filename.empty())
        m_filename += ".btc";
}

bool FileMenu::OnCommand(int id)
{
    if (id == ID_FILE_EXIT) {
        OnFileExit();
        return true;
    }
    return DisplayMenu::OnCommand(id);
}

void FileMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    DisplayMenu::MenuEntries(entries);
    entries.insert(entries.end(), std::begin(kMenu), std::end(kMenu));
}

bool FileMenu::CheckStartup()
{
    DisplayMenu::CheckStartup();
    update();
    std::string path;
    if (m_filename.empty())
        path = GameFile(_scenarios_folder, kDemoScenario).Text();
    else if (m_saved_battle)
        path = m_filename.find("Saves") != std::string::npos ? m_filename
                                                              : GameFile(_saves_folder, m_filename.c_str()).Text();
    else
        path = GameFile(_scenarios_folder, m_filename.c_str()).Text();
    SetFileName(path.c_str());
    m_read_reached = false;
    ReadFile();
    // A file that was missing or could not be opened never reached the reader:
    // the empty battle is shown all the same.
    if (!m_read_reached)
        Startup();
    return true;
}

bool FileMenu::ReadData(std::istream& in, const char*)
{
    m_read_reached = true;
    ClearReadError();
    bool ok = m_saved_battle ? Engine().Read(in, true) : Engine().New(in);
    if (ok && !m_saved_battle)
        Engine().SetOptions(OptionRegistry::GetInt("rules"));
    if (!ok)
        DropBattle();
    Startup();
    return ok;
}

void FileMenu::DropBattle()
{
    GameEngine& engine = Engine();
    engine.FreeGrids();
    engine.Map::Clear();
    engine.AllocateGrids();
    engine.Clear();
}

bool FileMenu::WriteData(std::ostream& out)
{
    return Engine().Write(out);
}

void FileMenu::OpenData(XCData& data)
{
    data = XCData(0x100C, "Battle Files (*.btl)|*.btl|", "", "", "btl");
    data.SetFolder(_saves_folder.Text());
}

void FileMenu::SaveData(XCData& data)
{
    data = XCData(14, "Battle Files (*.btl)|*.btl|", "", "", "btl");
    data.SetFolder(_saves_folder.Text());
}
