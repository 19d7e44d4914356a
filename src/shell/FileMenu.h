#pragma once

#include "shell/DisplayMenu.h"

#include <functional>
#include <optional>
#include <string>

// The File menu's layer: New, Open, Save, Save As, Snapshot, Replay and Exit, the
// battle file kinds of each special mode, and the start-up request (the file named
// on the command line, its game mode and whether it is a saved battle), carried out
// on the first paint.
//
// Every battle is read in one step: into a fresh engine first, and only a whole,
// good read replaces the battle on screen. A refused file leaves the engine, the
// view, the caption, the current name and the changed flag as they were.
class FileMenu : public DisplayMenu
{
  public:
    FileMenu(const char* file_name, int game_mode, bool saved_battle, bool campaign, int campaign_number);

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;

    // The start-up decision on the first paint.
    bool CheckStartup() override;

    // The File commands; a refusal is shown and changes nothing.
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave() override;
    void OnFileSaveAs() override;
    bool SavesUnderItsName() override;
    void OnFileSelection();
    // Runs the file selection; on OK takes its game mode, new-or-saved status and
    // file name (the scenarios folder and the chosen name). False when cancelled.
    bool FileSelection();
    void OnSnapshot();
    void OnReplay();

    bool CanClose() override;
    void NewData() override;
    // The name File New puts in its dialog: one that the scenarios folder holds.
    std::string SuggestedScenario();
    bool ReadData(std::istream& in, const char* file_name) override;
    bool WriteData(std::ostream& out) override;
    void OpenData(XCData& data) override;
    void SaveData(XCData& data) override;
    // The name Open puts in its dialog: one that the saves folder holds, or none.
    std::string OpenName(const XCData& data) override;
    // A battle is never written over a scenario, nor over the opponent's turn
    // file read in play by e-mail, nor under the name of another battle kind than
    // the mode's (a hot-seat battle as a ".btl"): such a name is refused with a
    // message box.
    bool RefusesSaveName(const std::string& name) override;
    // Reads the current file through the read step; a refused file keeps the
    // battle and the names that were current before.
    void ReadFile() override;

    bool Startup() override;
    bool AdvanceNext(bool flag) override;
    void SignalKey() override;

    // Hides every modeless dialog; the layers that own some fill it in.
    virtual void HideAllModeless() {}

    // Starts the scenario `name` (a name in "Scenarios", or a path); true when it
    // replaced the battle.
    bool NewScenario(const char* name);
    // Reads the saved battle `name` ("x.btl" in "Saves", "Saves\x.btl" or a path).
    // True when it replaced the battle; on failure the names stay as they were.
    bool OldBattle(const char* name);
    // Asks who plays each side before a new scenario is read.
    void NewAIFOWSettings(int ai_modes[2], bool fow[2], int& advantage, int& rules);

    const std::string& StartFileName() const { return m_filename; }
    int GameMode() const { return m_game_mode; }
    bool SavedBattle() const { return m_saved_battle; }
    // The program's exit code asked for by the window (1 when an unattended run
    // could not open its scenario).
    int ExitCode() const { return m_exit_code; }
    void SetExitCode(int code) { m_exit_code = code; }
    // The line of the last refused read (0 when the file was never read).
    long long LastErrorLine() const { return m_error_line; }

    // Name conversion of a saved battle: a leading "Scenarios" component is
    // dropped and a relative name without a leading "Saves" gets one. Either slash
    // separates; an absolute name is used as given.
    static std::string SavedBattleName(const std::string& name);
    // The base name of a scenario path: its last component without ".scn" (any case).
    static std::string ScenarioBaseName(const std::string& path);

  protected:
    // The window opens without a battle: nothing is read before the start-up check.
    int OnCreate() override;
    // Shows a refusal (status line and beep, through ErrorMessage).
    virtual void Refuse(const char* text);
    // The file now holds the battle in the form of the mode.
    void FileWritten(bool saved) override;

  private:
    enum class ReadKind { Scenario, Saved };
    struct ScenarioStart;
    class ChangedKeeper;

    // The refusals New and Open share, tested in this order: a campaign battle, a
    // host waiting for its caller, the caller, remote control. True (and shown) when refused.
    bool RefusesBattleChange(const char* campaign, const char* caller, const char* remote);
    // Opens a regular file (logging "not found" or "file open error") and takes
    // its bytes; false when it could not be read.
    bool TakeFile(const std::string& shown, const std::string& path, bool binary, std::string& bytes);
    // The read step over the bytes of a battle: the fresh engine first, the live
    // one only after a good read. False (nothing changed, m_error_line set) when
    // the data is refused. For a saved battle, `end` takes its end line (see
    // WriteData): the agreed level (-1 none) of a battle that had ended, nothing
    // for one that had not.
    bool ReadBattle(const std::string& bytes, ReadKind kind, ScenarioStart* start,
                    std::optional<int>* end = nullptr);
    // The steps of NewScenario: the new-battle questions asked before the read,
    // the answers given to the battle read, the battle shared in the special
    // modes that hold it here, and its file name and changed flag.
    void AskScenarioStart(ScenarioStart& start);
    // The box of a campaign battle whose scenario (`path`) is not there.
    void TellCampaignScenarioMissing(const std::string& path);
    void ApplyScenarioStart(const ScenarioStart& start);
    void ShareNewScenario(const ScenarioStart& start);
    void KeepNewScenario();
    // Reads a saved battle from the stream by the special mode.
    bool ReadSavedStream(std::istream& in);
    // The network save's battle goes through the read step as well.
    bool ReadSavedBattle(const std::string& text) override;
    // Tries the keys the waiting host has queued, in the order they came.
    void TryKeys() override;
    // A host that left while it waited for a key (its file dialog up, say) left
    // no battle behind: the caller that hosts now waits for a key as a host started
    // without a file does, and every caller, whose key went to the host that left,
    // is told that no battle was chosen and to send its key again. Else every
    // machine would wait for a battle that never comes.
    void WaitForKeyAsNewHost() override;
    // A host that starts to wait for a key shows no battle meanwhile.
    void ShowNoBattleWhileWaiting();
    // A network save that File > Open chose while hosting did not open with the
    // battle's key: the host waits for the key it was saved with, as a host started
    // on that save does, and every caller is asked for it.
    void WaitForKeyOfSave(const std::string& path);
    enum class KeyRead { Started, Refused, NoFile, Unreadable, NotChosen };
    // The battle a waiting host reads with the key it is trying: started, the
    // save refused the key, its file is missing or cannot be read, or the host
    // chose none in the dialog.
    KeyRead ReadForKey();
    // Tells the key's sender why no key could start the battle now (`read` neither
    // Started nor Refused).
    void TellKeyCannotStart(uint32_t sender, KeyRead read);
    void StartGameMode();
    // Starts play by e-mail or hot-seat for a file of its kind opened in normal play.
    void StartFileModeForRead(int mode);
    void OpenStartFile(bool selected);
    void StartModeAndOpen(bool selected, bool keep_turn_log);
    void ShowDataError(const char* name, bool box);
    // After a read of a saved battle named `name`: a battle taken becomes current;
    // a refusal is shown (with the log's own box when `log_box`, else the File
    // menu's), unless `fault_told`: a file the battle names was at fault and has
    // been told; Cancel at the replay question of a turn file took nothing. True
    // when the battle was taken.
    bool EndSavedRead(bool ok, const std::string& name, bool log_box, bool fault_told);
    // The box of a refused play-by-e-mail or hot-seat file, in a player's words.
    void ShowTurnFileRefusal(const std::string& name);
    // Reads the bytes of a saved battle by the special mode; `end` takes the
    // read's answer and tells whether the battle was taken. What the read set is
    // given back when it was not.
    bool ReadSavedBytes(const std::string& bytes, const std::function<bool(bool)>& end);
    // The hot-seat hand-over when no hot-seat file was written (its name cancelled,
    // the write failed) or, `written`, it could not be read back: the next player
    // takes the turn as from the file.
    void HandOverWithoutFile(bool written);
    // The current file holds the battle in the form of the mode now.
    void KeepFileForm();
    void KeepReceivedTurn(const std::string& name);

    std::string m_filename;
    int m_game_mode;
    bool m_saved_battle;
    bool m_read_done = false;
    // A waiting host reads the battle a caller's key is to open: a network save
    // that key does not open is no error of the host's, and shows no box here.
    bool m_reading_for_key = false;
    // File > Open while hosting: a network save its key does not open shows no box
    // of the read's; the host waits for its key instead (WaitForKeyOfSave).
    bool m_opening_as_host = false;
    // The battle file a key's try chose in the Open dialog: the keys queued behind
    // that key try the same file.
    std::string m_key_file;
    // What the last TakeFile was given and how it went: a waiting host tells the
    // key's sender why its battle could not start.
    struct FileTake {
        std::string path;
        // Missing or not opened; once its bytes were taken, FileUnreadable: what a
        // failed read of them means.
        KeyRefusal failure = KeyRefusal::FileMissing;
        bool Taken() const { return failure == KeyRefusal::FileUnreadable; }
    };
    FileTake m_last_take;
    bool m_last_read_ok = false;
    // The battles taken so far (read, or begun from a scenario or a recording).
    int m_battles_taken = 0;
    long long m_error_line = 0;
    int m_exit_code = 0;
    // The opponent's turn file read last in play by e-mail, as a path on disk; ""
    // when the battle came from elsewhere.
    std::string m_received_turn;
    // The file last read or saved, and the kind (extension) of the mode it was in:
    // the form the file holds the battle in.
    struct FileForm {
        std::string name;
        std::string kind;
    };
    FileForm m_file_form;
};
