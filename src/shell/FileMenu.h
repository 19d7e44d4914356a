#pragma once

#include "shell/DisplayMenu.h"

#include <string>

// The File menu's layer. It keeps what the program was asked to open at start-up
// and reads it on the first paint.
class FileMenu : public DisplayMenu
{
  public:
    FileMenu(const char* file_name, int game_mode, bool saved_battle, bool campaign, int campaign_number);

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;

    // The start-up check: reads the file named on the command line, a saved battle
    // with "o", or the demo scenario when none was named. Until the file selection
    // dialog exists the setting "prompt" is not asked.
    bool CheckStartup() override;

    // The frame's document operations.
    void NewData() override {}
    bool ReadData(std::istream& in, const char* file_name) override;
    bool WriteData(std::ostream& out) override;
    void OpenData(XCData& data) override;
    void SaveData(XCData& data) override;

    // Hides every modeless dialog (the most derived layer knows them all).
    virtual void HideAllModeless() {}

    // The scenario read when the command line names none.
    static constexpr const char* kDemoScenario = "kessick.scn";

    const std::string& StartFileName() const { return m_filename; }
    int GameMode() const { return m_game_mode; }
    bool SavedBattle() const { return m_saved_battle; }

  private:
    // Back to the empty 1 by 1 battle after a read that failed part-way.
    void DropBattle();

    std::string m_filename;
    int m_game_mode;
    bool m_saved_battle;
    bool m_read_reached = false;
};
