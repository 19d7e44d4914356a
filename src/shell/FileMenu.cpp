#include "shell/FileMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/BytesBuffer.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Logging.h"
#include "foundation/Random.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "multiplayer/Bids.h"
#include "platform/Prompt.h"
#include "platform/Xc.h"
#include "shell/Application.h"
#include "shell/FileSelDialog.h"
#include "shell/NewBattleDialogs.h"
#include "shell/RuleDialog.h"
#include "shell/Settings.h"
#include "shell/SharedCommand.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include <strings.h>

namespace
{
const MenuEntry kFileMenu[] = {
    {"File", ID_FILE_NEW, "New..."},
    {"File", ID_FILE_OPEN, "Open..."},
    {"File", ID_FILE_SAVE, "Save"},
    {"File", ID_FILE_SAVE_AS, "Save As..."},
    {"File", ID_FILE_SELECTION, "Selection..."},
    {"File", 0, ""},
    {"File", ID_FILE_SNAPSHOT, "Snapshot..."},
    {"File", ID_FILE_REPLAY, "Replay..."},
    {"File", 0, ""},
    {"File", ID_FILE_EXIT, "Exit"},
};

constexpr std::uint32_t kOpenFlags = 0x100C;
constexpr std::uint32_t kSaveFlags = 14;
constexpr const char* kScenarioFilter = "Scenario Files (*.scn)|*.scn|";
constexpr const char* kSnapshotFilter = "PNG Files (*.png)|*.png|JPEG Files (*.jpg)|*.jpg|";

// The battle file kinds a battle is saved as: the dialogs' filter, the extension
// and default name, whether the file is binary, what a player calls the kind, and
// the special modes that save it (-1 none: a recording is never saved over). A
// campaign battle's ".btc" is the campaign's own and named by it alone.
struct BattleKind {
    const char* filter;
    const char* extension;
    const char* name;
    bool encrypted;
    const char* what;
    std::array<int, 3> modes;
};
constexpr BattleKind kBattleKinds[] = {
    {"Battle Files (*.btl)|*.btl|", "btl", "battle.btl", false, "battle file", {0, 4, -1}},
    {"PBEM Battle Files (*.bte)|*.bte|", "bte", "battle.bte", false, "play-by-e-mail file", {3, -1, -1}},
    {"Hot Seat Battle Files (*.btt)|*.btt|", "btt", "battle.btt", false, "hot-seat file", {5, -1, -1}},
    {"Encrypted Battle Files (*.btx)|*.btx|", "btx", "battle.btx", true, "network battle file", {1, 2, 6}},
    {"Replay Files (*.btr)|*.btr|", "btr", "main.btr", false, "recording", {-1, -1, -1}},
};

const BattleKind& KindWithExtension(std::string_view extension)
{
    for (const BattleKind& kind : kBattleKinds)
        if (extension == kind.extension)
            return kind;
    return kBattleKinds[0];
}

// The kind a mode saves its battles as; a mode of none the encrypted kind.
const BattleKind& KindOfMode(int mode)
{
    for (const BattleKind& kind : kBattleKinds)
        if (std::find(kind.modes.begin(), kind.modes.end(), mode) != kind.modes.end())
            return kind;
    return KindWithExtension("btx");
}

// The extension of a name's last component, in lower case, without its dot.
std::string ExtensionOf(const std::string& name)
{
    const std::string base = LastComponent(name);
    const size_t dot = base.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : base.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The battle kind the name says, when it is another than the one of `mode`;
// nullptr otherwise.
const BattleKind* OtherKindOf(const std::string& name, int mode)
{
    const std::string extension = ExtensionOf(name);
    const BattleKind& own = KindOfMode(mode);
    for (const BattleKind& kind : kBattleKinds)
        if (&kind != &own && extension == kind.extension)
            return &kind;
    return nullptr;
}

// The mode a saved battle of the name's kind is played in, when that is play by
// e-mail or hot-seat; 0 for every other kind.
int FileModeOfKind(const std::string& name)
{
    const std::string extension = ExtensionOf(name);
    for (const int mode : {kModeEmail, kModeHotSeat})
        if (extension == KindOfMode(mode).extension)
            return mode;
    return 0;
}

void FillKind(XCData& data, std::uint32_t flags, int mode)
{
    const BattleKind& kind = KindOfMode(mode);
    data = XCData(flags, kind.filter, "", "", kind.extension, kind.encrypted);
    char name[512];
    std::snprintf(name, sizeof name, "%s\\%s", _saves_folder.Text(), kind.name);
    data.SetFileName(name);
    data.SetFolder(_saves_folder.Text());
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsAbsoluteName(const std::string& name)
{
    return (!name.empty() && IsSeparator(name[0])) || (name.size() > 1 && name[1] == ':');
}

// The process-wide state a validating read may touch and must give back. A read
// that failed half-way leaves the readers' error flag set; standing, it would
// place the error of the next file read on that file's first line end.
class ReadState
{
  public:
    ReadState()
        : m_sc(GlobalRandomSC().Seed()), m_mtw(GlobalRandomMTW().Seed()), m_isai{_isai[0], _isai[1]},
          m_read_error(_read_error)
    {
    }
    void Restore() const
    {
        GlobalRandomSC().SetSeed(m_sc);
        GlobalRandomMTW().SetSeed(m_mtw);
        _isai[0] = m_isai[0];
        _isai[1] = m_isai[1];
        _read_error = m_read_error;
    }

  private:
    std::uint32_t m_sc;
    std::uint32_t m_mtw;
    bool m_isai[2];
    bool m_read_error;
};
} // namespace

struct FileMenu::ScenarioStart {
    // Who plays each side and whose units are hidden, as the new-battle dialogs chose.
    std::array<int, 2> modes{0, 0};
    std::array<bool, 2> fow{false, false};
    TextString report;
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    List<HexCoor> hexes;
    int advantage = 0;
    int rules = 0;
    // The side the player chose to play, taken with the battle.
    int chosen_side = 0;
};

// No at the save question lets the changed battle go only for a step that then
// puts another battle in its place (New, Open, Selection, Replay): a step cancelled
// or refused after the question leaves the battle on screen marked changed, so
// that closing the window, or the next such step, asks again.
class FileMenu::ChangedKeeper
{
  public:
    explicit ChangedKeeper(FileMenu& window)
        : m_window(window), m_changed(window.IsChanged()), m_written(window.m_files_written),
          m_taken(window.m_battles_taken)
    {
    }
    ~ChangedKeeper()
    {
        if (m_changed && m_window.HasBattle() && m_window.m_files_written == m_written &&
            m_window.m_battles_taken == m_taken)
            m_window.SetChanged(true);
    }
    ChangedKeeper(const ChangedKeeper&) = delete;
    ChangedKeeper& operator=(const ChangedKeeper&) = delete;

  private:
    FileMenu& m_window;
    bool m_changed;
    int m_written;
    int m_taken;
};

FileMenu::FileMenu(const char* file_name, int game_mode, bool saved_battle, bool campaign, int campaign_number)
    : DisplayMenu(campaign, campaign_number), m_filename(file_name ? file_name : ""), m_game_mode(game_mode),
      m_saved_battle(saved_battle)
{
    SetFolder("");
    if (campaign && !m_filename.empty())
        m_filename += ".btc";
    m_waiting_for_key = game_mode == 1;
}

bool FileMenu::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_NEW:
        OnFileNew();
        return true;
    case ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case ID_FILE_SAVE:
        OnFileSave();
        return true;
    case ID_FILE_SAVE_AS:
        OnFileSaveAs();
        return true;
    case ID_FILE_SELECTION:
        OnFileSelection();
        return true;
    case ID_FILE_SNAPSHOT:
        OnSnapshot();
        return true;
    case ID_FILE_REPLAY:
        OnReplay();
        return true;
    case ID_FILE_EXIT:
        OnFileExit();
        return true;
    default:
        return DisplayMenu::OnCommand(id);
    }
}

void FileMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    DisplayMenu::MenuEntries(entries);
    entries.insert(entries.end(), std::begin(kFileMenu), std::end(kFileMenu));
}

void FileMenu::Refuse(const char* text)
{
    ErrorMessage(text);
}

// ---- names ------------------------------------------------------------------------------

std::string FileMenu::SavedBattleName(const std::string& name)
{
    std::string s = name;
    if (StartsWithFolder(s.c_str(), _scenarios_folder.Text()))
        s.erase(0, static_cast<size_t>(_scenarios_folder.Length()) + 1);
    if (!IsAbsoluteName(s) && !StartsWithFolder(s.c_str(), _saves_folder.Text()))
        s = std::string(_saves_folder.Text()) + "\\" + s;
    return s;
}

std::string FileMenu::ScenarioBaseName(const std::string& path)
{
    std::string base = LastComponent(path);
    for (size_t i = 0; i + 4 <= base.size(); ++i)
        if (base[i] == '.' && std::tolower(static_cast<unsigned char>(base[i + 1])) == 's' &&
            std::tolower(static_cast<unsigned char>(base[i + 2])) == 'c' &&
            std::tolower(static_cast<unsigned char>(base[i + 3])) == 'n') {
            base.resize(i);
            break;
        }
    return base.substr(0, kMaxBattleBaseName);
}

// ---- the read step ------------------------------------------------------------------------

bool FileMenu::TakeFile(const std::string& shown, const std::string& path, bool binary, std::string& bytes)
{
    m_last_take = {shown, KeyRefusal::FileMissing};
    // A waiting host was told at start; when a key finds the file still missing,
    // its status line says so and the key's sender is told at once, not after a
    // box on a host that may be away.
    const bool box = !m_reading_for_key;
    if (!FileExists(path.c_str())) {
        logit(LOG_ERRORS, box, LOG_ERROR, 100, __FILE__, __LINE__, "FileMenu::TakeFile", "%s not found",
              shown.c_str());
        return false;
    }
    const std::string disk = OpenablePath(path.c_str());
    std::ifstream file;
    // A folder, a named pipe or a device is no battle file: a pipe would block and
    // a device never end.
    if (IsRegularFile(disk))
        file.open(disk, binary ? std::ios::in | std::ios::binary : std::ios::in);
    if (!file.is_open()) {
        logit(LOG_ERRORS, box, LOG_ERROR, 102, __FILE__, __LINE__, "FileMenu::TakeFile", "%s file open error",
              shown.c_str());
        m_last_take.failure = KeyRefusal::FileNotOpened;
        return false;
    }
    std::ostringstream all;
    all << file.rdbuf();
    bytes = std::move(all).str();
    m_last_take.failure = KeyRefusal::FileUnreadable;
    return true;
}

bool FileMenu::ReadBattle(const std::string& bytes, ReadKind kind, ScenarioStart* start, std::optional<int>* end)
{
    XCWaitCursor wait;
    m_error_line = 0;
    auto read = [&](GameEngine& engine) {
        BytesBuffer buffer(bytes);
        CountingStreamBuffer counting(&buffer);
        std::istream in(&counting);
        ClearReadError();
        const bool ok = kind == ReadKind::Scenario
                            ? engine.New(in, start->report, start->arrivals, start->released, start->hexes,
                                         start->modes, start->fow)
                            : engine.Read(in, true);
        if (!ok)
            m_error_line = counting.ReportLine();
        else if (end)
            *end = ReadEndLine(in);
        return ok;
    };
    // The fresh engine takes the whole battle first; the process-wide generators
    // and flags it touched are given back, so the live read below draws exactly
    // what a single read would.
    const ReadState state;
    bool ok;
    {
        auto fresh = std::make_unique<GameEngine>();
        ok = read(*fresh);
    }
    state.Restore();
    if (!ok)
        return false;
    if (read(Engine()))
        return true;
    // The same bytes read once already: only files the battle names changing on
    // disk in between can get here. Nothing half-read is left on screen.
    GameEngine& engine = Engine();
    engine.FreeGrids();
    engine.Map::Clear();
    engine.AllocateGrids();
    engine.Clear();
    ClearReadError();
    return false;
}

// The disk path a battle file name stands for, for telling whether two names
// are the same file.
static std::string SameFileKey(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::weakly_canonical(std::filesystem::path(ResolveGamePath(name.c_str())), error);
    return error ? ResolveGamePath(name.c_str()) : path.string();
}

// The opponent's turn file stays as it came: the own turn is saved under a name
// of the player's choosing, asked for at the first save, and never its name.
void FileMenu::KeepReceivedTurn(const std::string& name)
{
    m_received_turn.clear();
    if (IsEmailGame() && EmailReadReceivedTurn()) {
        m_received_turn = SameFileKey(name);
        SetFileName("");
    }
}

void FileMenu::ShowDataError(const char* name, bool box)
{
    logit(LOG_ERRORS, box, LOG_ERROR, 1000, __FILE__, __LINE__, "FileMenu::ShowDataError",
          "%s file data error, at or before line %lld", name, m_error_line);
}

void FileMenu::ShowTurnFileRefusal(const std::string& name)
{
    const std::string base = LastComponent(name);
    std::string text;
    switch (EmailLastRead()) {
    case EmailPlay::ReadEnd::Played:
        logit(LOG_ERRORS, false, LOG_ERROR, 1000, __FILE__, __LINE__, "FileMenu::ShowTurnFileRefusal",
              "%s: turn already played", name.c_str());
        text = base + "\n\nThis turn has already been played from this file.";
        break;
    case EmailPlay::ReadEnd::Password:
        text = "Incorrect password: " + base + " was not opened.\n\nThe turn in an enciphered file is played "
               "only with the key of its side.";
        break;
    case EmailPlay::ReadEnd::NoKey:
        text = base +
               " was not opened.\n\nThe turn in an enciphered file is played only with the key of its side.";
        break;
    case EmailPlay::ReadEnd::Damaged:
        ShowDataError(name.c_str(), false);
        text = "The turn file " + base + " is damaged and cannot be read: reading stopped at line " +
               std::to_string(m_error_line) + ".\n\nThe battle on screen is as it was.";
        break;
    default:
        // The scratch file's own error has been shown.
        return;
    }
    if (!_unattended_test)
        MessageBoxX(text.c_str(), "Error reading battle file", MB_OK | MB_ICONWARNING);
}

bool FileMenu::EndSavedRead(bool ok, const std::string& name, bool log_box, bool fault_told)
{
    const bool email = IsEmailGame();
    if (ok && email && EmailLastRead() == EmailPlay::ReadEnd::Declined)
        return false;
    if (ok) {
        // A turn started from a battle file is new since that file.
        XCWindow::SetChanged(email && TurnStartedByRead());
        m_last_read_ok = true;
        ++m_battles_taken;
        KeepFileForm();
        KeepReceivedTurn(name);
        KeepFileBattle();
        return true;
    }
    // The battle file is whole: a file it names was at fault, and has been told.
    if (fault_told)
        return false;
    const bool network_save = !email && !IsNormalMode() && NetworkSaveRefused();
    if (network_save && (m_reading_for_key || m_opening_as_host)) {
        // The caller whose key it was is told, or the host waits for the save's
        // key; the log has the reason.
        return false;
    }
    if (network_save) {
        const std::string base = LastComponent(name);
        const std::string text =
            "Incorrect password: " + base +
            " was not opened.\n\nA network save opens only with the encryption key it was "
            "saved with: the last key a caller sent.";
        if (!_unattended_test)
            MessageBoxX(text.c_str(), "Error reading battle file", MB_OK | MB_ICONWARNING);
    } else if (email) {
        ShowTurnFileRefusal(name);
    } else if (log_box) {
        ShowDataError(name.c_str(), true);
    } else {
        ShowDataError(name.c_str(), false);
        char line[1200];
        std::snprintf(line, sizeof line, "%s file data error, at or before line %lld", name.c_str(),
                      m_error_line);
        std::string text = line;
        // In the modes whose files carry a password, a wrong one reads as bad data.
        if (m_game_mode == 1 || m_game_mode == 2 || m_game_mode == 3 || m_game_mode == 6)
            text = "Incorrect password (else file read error)\n" + text;
        if (!_unattended_test)
            MessageBoxX(text.c_str(), "Error reading battle file", MB_OK | MB_ICONWARNING);
    }
    return false;
}

bool FileMenu::ReadSavedStream(std::istream& in)
{
    std::ostringstream all;
    all << in.rdbuf();
    std::optional<int> end;
    if (!ReadBattle(all.str(), ReadKind::Saved, nullptr, &end))
        return false;
    SetReadEnd(end);
    return true;
}

bool FileMenu::ReadSavedBattle(const std::string& text)
{
    std::optional<int> end;
    if (!ReadBattle(text, ReadKind::Saved, nullptr, &end))
        return false;
    SetReadEnd(end);
    return true;
}

bool FileMenu::ReadData(std::istream& in, const char*)
{
    HideAllModeless();
    update();
    XCWaitCursor wait;
    bool ok;
    if (IsNormalMode())
        ok = ReadSavedStream(in);
    else if (IsEmailGame()) {
        ok = EmailRead(in);
        if (!ok)
            m_error_line = EmailFailureLine();
    } else
        ok = ModemRead(in);
    // A refused battle leaves the one on screen as it was, so there is nothing to start.
    // A battle saved while the computer had the move (an automatic save at the end of
    // its phase) goes on with the computer's play, as a new scenario's start does.
    if (ok && !IsEmailGame()) {
        NumberOwnBattle();
        TellReadEndInCopies();
        if (IsHostSide())
            SendAll();
        Startup();
        // A battle that had ended when it was written shows its ending once the
        // read is over, and nobody plays on.
        if (BattleReadEnded())
            QTimer::singleShot(0, this, [this] { AfterReplay(); });
        else
            ResumeAI();
    }
    return ok;
}

void FileMenu::ReadFile()
{
    const std::string name = FileName();
    if (m_reading_for_key)
        m_key_file = name;
    m_last_read_ok = false;
    m_read_done = true;
    std::string bytes;
    if (!TakeFile(name, name, IsBinary(), bytes))
        return;
    // A play-by-e-mail or hot-seat file opened in normal play opens in its mode, as
    // one chosen with its mode in the file selection does; refused, it leaves the
    // battle on screen in normal play.
    const int file_mode = Mode() == kModeOff ? FileModeOfKind(name) : 0;
    if (file_mode != 0)
        StartFileModeForRead(file_mode);
    BytesBuffer buffer(bytes);
    std::istream in(&buffer);
    m_error_line = 0;
    // A battle opened is not paused, as one named at start-up or a new scenario is
    // not: the pause of the battle before is over, and the status line the read
    // shows says so. A refused file leaves the battle before paused as it was.
    const bool paused = std::exchange(_in_pause, false);
    const ReadingBattleFile reading(name);
    const bool read = ReadData(in, name.c_str());
    if (!EndSavedRead(read, name, true, reading.FaultTold())) {
        _in_pause = paused;
        if (file_mode != 0 && Mode() == file_mode) {
            StopMode();
            ModemStatus();
        }
    }
}

// The mode is started for the file about to be read: the turn log stays as it is
// until the read takes the file's.
void FileMenu::StartFileModeForRead(int mode)
{
    KeepTurnLogAtStart(true);
    if (mode == kModeEmail)
        ModemEmailStart();
    else
        OnModemHotSeat();
    KeepTurnLogAtStart(false);
}

bool FileMenu::WriteData(std::ostream& out)
{
    XCWaitCursor wait;
    if (IsNormalMode()) {
        if (!Engine().Write(out))
            return false;
        // A battle that has ended (in whatever mode it was played) says so after the
        // battle, with the level agreed on, so that it opens ended with the ending it
        // had; so does a campaign battle whose bid was accepted, which ends at once
        // (the window closes).
        if (_game_over || (IsCampaign() && AgreedLevel() != -1))
            out << EndLine(AgreedLevel());
        return out.good();
    }
    if (IsEmailGame())
        return EmailWrite(out);
    return ModemWrite(out);
}

void FileMenu::OpenData(XCData& data)
{
    FillKind(data, kOpenFlags, Mode());
}

void FileMenu::SaveData(XCData& data)
{
    FillKind(data, kSaveFlags, Mode());
}

// The kind's default name ("battle.btl") is seldom there, and a name that is not
// there leaves Open grey and answers "not found". So Open suggests the battle's own
// file where the saves folder holds it, else the newest battle of the kind there,
// else none (the dialog then shows the kind's pattern).
std::string FileMenu::OpenName(const XCData& data)
{
    const std::string extension = std::string(".") + data.Extension();
    const std::string current = FileName();
    const std::string own = LastComponent(current);
    if (own.size() > extension.size() &&
        strcasecmp(own.c_str() + own.size() - extension.size(), extension.c_str()) == 0 &&
        FileExists(GameFile(_saves_folder, own.c_str()).Text()))
        return std::string(_saves_folder.Text()) + "\\" + own;
    const QFileInfoList newest = QDir(QString::fromStdString(OpenablePath(_saves_folder.Text())))
                                     .entryInfoList({QString::fromStdString("*" + extension)}, QDir::Files,
                                                    QDir::Time);
    if (newest.isEmpty())
        return std::string();
    return std::string(_saves_folder.Text()) + "\\" + newest.front().fileName().toStdString();
}

// ---- scenarios and saved battles ---------------------------------------------------------------

bool FileMenu::NewScenario(const char* name)
{
    const std::string path = GameFile(_scenarios_folder, name).Text();
    std::string bytes;
    if (IsCampaign() && !_unattended_test && !FileExists(path.c_str())) {
        TellCampaignScenarioMissing(path);
        return false;
    }
    if (!TakeFile(path, path, false, bytes)) {
        if (_unattended_test) {
            // Nobody can answer: the run ends, the window closing in order.
            std::cout << "Unable to open scenario file " << path << "\n" << std::flush;
            m_exit_code = 1;
            OnFileExit();
        }
        return false;
    }
    _game_over = false;
    _in_replay = false;
    _in_pause = false;

    // The answers apply only with the new battle.
    const bool old_isai[2] = {_isai[0], _isai[1]};
    const int old_local_side = m_state.local_side;
    ScenarioStart start;
    AskScenarioStart(start);
    const ReadingBattleFile reading(path);
    if (!ReadBattle(bytes, ReadKind::Scenario, &start)) {
        _isai[0] = old_isai[0];
        _isai[1] = old_isai[1];
        m_state.local_side = old_local_side;
        // A file the scenario names was at fault, and has been told.
        if (!reading.FaultTold())
            ShowDataError(path.c_str(), true);
        return false;
    }
    SetEncipheredHeader(false);
    m_received_turn.clear();
    ApplyScenarioStart(start);
    ShareNewScenario(start);
    m_state.turn_completed = false;
    KeepNewScenario();
    const GameEngine& engine = Engine();
    if (!_unattended_test && start.report.Length() > 0 && !engine.IsFOW(engine.SideToMove()))
        MessageBoxX(start.report.Text(), "New Scenario Message", MB_OK);
    m_last_read_ok = true;
    ++m_battles_taken;
    Startup();
    ResumeAI();
    return true;
}

// The campaign launcher puts the battle's scenario in the scenarios folder under
// the battle's name with ".btc", and starts the game with that name alone: the
// player is told which file is missing, where it is looked for, and that the
// campaign's battle file is left as it was.
void FileMenu::TellCampaignScenarioMissing(const std::string& path)
{
    logit(LOG_ERRORS, false, LOG_ERROR, 100, __FILE__, __LINE__, "FileMenu::NewScenario", "%s not found",
          path.c_str());
    const std::string folder = std::string(_GameHomeDirectory.Text()) + "/" + _scenarios_folder.Text();
    const std::string text =
        path + " not found\n\nA campaign battle starts from the scenario that the campaign launcher puts in "
               "the folder " + folder + " under the battle's name with \".btc\" added: \"kdx -k0 b3\" (-k1 for "
               "the Confederate side) reads " + _scenarios_folder.Text() + "\\b3.btc.\n\nNo battle was started, "
               "and the campaign's saved battle " + SavedBattleName(m_filename) + " is left as it was.";
    MessageBoxX(text.c_str(), "Campaign Battle", MB_OK | MB_ICONWARNING);
}

// Who plays each side, the advantage and the rules, asked before the scenario is
// read. A host's chosen side is taken with the battle, and its players with it.
void FileMenu::AskScenarioStart(ScenarioStart& start)
{
    const int old_local_side = m_state.local_side;
    int ai_modes[2] = {0, 0};
    bool fow[2] = {false, false};
    start.advantage = 0;
    start.rules = OptionRegistry::GetInt("rules");
    NewAIFOWSettings(ai_modes, fow, start.advantage, start.rules);
    start.chosen_side = m_state.local_side;
    if (Mode() == kModeHost)
        m_state.local_side = old_local_side;
    start.modes = {ai_modes[0], ai_modes[1]};
    start.fow = {fow[0], fow[1]};
}

// The answers given to the battle just read: the advantage, the rules, the
// Commander-Control leaders; in hot-seat play the first player is called to the
// machine, the other side hidden.
void FileMenu::ApplyScenarioStart(const ScenarioStart& start)
{
    GameEngine& engine = Engine();
    engine.SetAdvantage(start.advantage);
    engine.SetOptions(start.rules);
    for (int side = 0; side < 2; ++side)
        if (start.modes[std::size_t(side)] == 1)
            LeaderDialog(side);
    if (Mode() != 5)
        return;
    if (OptionRegistry::GetInt("beep"))
        QApplication::beep();
    CoverBattle(true);
    const int side = engine.SideToMove();
    MessageBoxX(side == 0 ? "Ready for Union player" : "Ready for Confederate player", "Hot-Seat Play",
                MB_OK | MB_ICONINFORMATION);
    m_state.local_side = side;
    engine.SetFOW(side, false);
    engine.SetFOW(OtherSide(side), true);
}

// The host's players go with the side they played beside, as with a network
// save read for the other side: every machine is told of the swap (q) before
// the battle's copy and assignments, so that all hold the same lists side by
// side and each caller takes its side from them.
void FileMenu::ShareNewScenario(const ScenarioStart& start)
{
    if (Mode() == kModeHost)
        Net().SetLocalSide(start.chosen_side);
    NumberOwnBattle();
    if (!IsHostSide())
        return;
    ModemNew();
    // The copy holds the battle with its first releases made: their records are
    // already gone from it, and a release message after it would delete others.
    SendAll();
    ModemHexes(start.hexes);
}

void FileMenu::KeepNewScenario()
{
    if (IsCampaign()) {
        // The campaign's battle file is written at once.
        SetFolder(_saves_folder.Text());
        OnFileSave();
        SetChanged(true);
    } else {
        // A scenario is never saved over: Save asks for a name.
        SetFileName("");
        SetChanged(true);
    }
}

bool FileMenu::OldBattle(const char* name)
{
    const std::string old_name = FileName();
    const TextString old_base = _battle_base_name;
    const std::string given = name ? name : "";
    SetFileName(given.c_str());
    const std::string path = SavedBattleName(given);
    std::string bytes;
    m_error_line = 0;
    bool ok = false;
    if (TakeFile(path, path, m_game_mode == 1, bytes)) {
        const ReadingBattleFile reading(path);
        ok = ReadSavedBytes(bytes, [&](bool read) { return EndSavedRead(read, path, false, reading.FaultTold()); });
    }
    if (!ok) {
        SetFileName(old_name.c_str());
        _battle_base_name = old_base;
    }
    return ok;
}

bool FileMenu::ReadSavedBytes(const std::string& bytes, const std::function<bool(bool)>& end)
{
    // What the read sets for a battle it takes, given back when it takes none.
    const bool old_completed = std::exchange(m_state.turn_completed, false);
    const bool old_flags[3] = {_game_over, _in_replay, _in_pause};
    _game_over = false;
    _in_replay = false;
    _in_pause = false;
    BytesBuffer buffer(bytes);
    std::istream in(&buffer);
    if (end(ReadData(in, nullptr)))
        return true;
    // A turn file refused for its key leaves the battle on screen completed.
    const EmailPlay::ReadEnd read_end = EmailLastRead();
    if (!IsEmailGame() || (read_end != EmailPlay::ReadEnd::Password && read_end != EmailPlay::ReadEnd::NoKey))
        m_state.turn_completed = old_completed;
    _game_over = old_flags[0];
    _in_replay = old_flags[1];
    _in_pause = old_flags[2];
    return false;
}

void FileMenu::NewAIFOWSettings(int ai_modes[2], bool fow[2], int& advantage, int& rules)
{
    AutoScrollPause pause;
    const CommandLine& line = StartCommandLine();
    if (IsCampaign()) {
        CampaignDialog dialog("CampaignDialog", this);
        RunModalDialog(dialog, "CampaignDialog");
        int s = CampaignNumber();
        if (s != 0 && s != 1) {
            logit(LOG_ERRORS, false, LOG_WARNING, 0, __FILE__, __LINE__, "FileMenu::NewAIFOWSettings",
                  "campaign number %d names no side: side 0 is played", s);
            s = 0;
        }
        const int o = 1 - s;
        ai_modes[s] = dialog.AIMode();
        _isai[s] = ai_modes[s] != 0;
        advantage = 0;
        rules = dialog.Rules();
        ai_modes[o] = Mode() == 3 ? ai_modes[s] : 2;
        _isai[o] = Mode() == 3 ? _isai[s] : true;
        fow[s] = false;
        fow[o] = true;
        if (Mode() == 3)
            m_state.local_side = s;
    } else if (IsNormalMode()) {
        if (line.computer_both) {
            ai_modes[0] = ai_modes[1] = 2;
            _isai[0] = _isai[1] = true;
            fow[0] = fow[1] = false;
        } else {
            ChooseDialog dialog("ChooseDialog", this);
            RunModalDialog(dialog, "ChooseDialog");
            for (int side = 0; side < 2; ++side) {
                ai_modes[side] = dialog.AIMode(side);
                _isai[side] = dialog.IsAI(side);
                fow[side] = dialog.FOW(side);
            }
            advantage = dialog.Advantage();
            rules = dialog.Rules();
            m_state.local_side = dialog.FOW(0) ? 1 : 0;
        }
        if (line.unattended_test) {
            if (line.phase_play)
                rules |= 0x100;
            else
                rules &= ~0x100;
        }
    } else if (Mode() == 5) {
        rules = OptionRegistry::GetInt("rules");
        RuleDialog dialog("RuleDialog", this, static_cast<unsigned>(rules), false);
        if (RunModalDialog(dialog, "RuleDialog") == QDialog::Accepted)
            rules = static_cast<int>(dialog.Rules());
        ai_modes[0] = ai_modes[1] = 0;
        _isai[0] = _isai[1] = false;
        fow[0] = fow[1] = true;
        m_state.local_side = Engine().SideToMove();
        advantage = 0;
    } else {
        NewModemDialog dialog("NewModemDialog", this);
        RunModalDialog(dialog, "NewModemDialog");
        m_state.local_side = dialog.LocalSide();
        ai_modes[0] = ai_modes[1] = 0;
        _isai[0] = _isai[1] = false;
        fow[m_state.local_side] = false;
        fow[1 - m_state.local_side] = dialog.FOW();
        advantage = dialog.Advantage();
        rules = dialog.Rules();
    }
    OptionRegistry::SetValue("rules", rules | 0x3C8000);
    update();
}

// ---- start-up ---------------------------------------------------------------------------------

void FileMenu::StartGameMode()
{
    switch (m_game_mode) {
    case 1:
        // The host reads its battle when a caller's key comes; a host that did not
        // start (its dialog cancelled, the port taken) waits for nothing.
        m_waiting_for_key = true;
        OnModemServer();
        if (Mode() != 1)
            m_waiting_for_key = false;
        else
            ShowNoBattleWhileWaiting();
        break;
    case 2:
        OnModemClient();
        break;
    case 3:
        ModemEmailStart();
        break;
    case 5:
        OnModemHotSeat();
        break;
    case 6:
        StartModeSix();
        break;
    default:
        break;
    }
}

// Reads what the start-up request or the file selection names.
void FileMenu::OpenStartFile(bool selected)
{
    if (!m_saved_battle || m_game_mode == 1 || m_game_mode == 2) {
        if (!m_filename.empty() && m_game_mode == 1 && Mode() == 1) {
            // The host reads its battle when a key comes; a file it cannot read is
            // said now, as File > Open would say it. The host waits on: a key tries
            // the file again, and its sender is told when it is still missing.
            const std::string path =
                m_saved_battle ? SavedBattleName(m_filename)
                               : std::string(GameFile(_scenarios_folder, m_filename.c_str()).Text());
            std::string bytes;
            TakeFile(path, path, m_saved_battle, bytes);
        }
        if (!m_filename.empty() && m_game_mode != 1 && m_game_mode != 2) {
            // A scenario picked in the selection names the battle, as one picked with New does.
            const TextString old_base = _battle_base_name;
            if (selected)
                _battle_base_name = ScenarioBaseName(m_filename).c_str();
            if (!NewScenario(m_filename.c_str()))
                _battle_base_name = old_base;
        }
        return;
    }
    if (m_filename.empty()) {
        SetFolder(_saves_folder.Text());
        OnFileOpen();
        return;
    }
    m_filename = SavedBattleName(m_filename);
    OldBattle(m_filename.c_str());
}

bool FileMenu::FileSelection()
{
    AutoScrollPause pause;
    FileSelDialog dialog("FileSelDialog", this);
    if (RunModalDialog(dialog, "FileSelDialog") != QDialog::Accepted)
        return false;
    m_game_mode = dialog.Mode();
    m_saved_battle = !dialog.IsNew();
    char name[1200];
    std::snprintf(name, sizeof name, "%s\\%s", _scenarios_folder.Text(), dialog.ChosenName().c_str());
    m_filename = name;
    m_waiting_for_key = m_game_mode == 1;
    return true;
}

int FileMenu::OnCreate()
{
    if (DisplayMenu::OnCreate() == -1)
        return -1;
    MarkNoBattle();
    return 0;
}

bool FileMenu::CheckStartup()
{
    DisplayMenu::CheckStartup();
    update();
    HideAllModeless();
    m_last_read_ok = false;
    bool selected = false;
    if (OptionRegistry::GetBool("prompt") && m_game_mode == 0 && m_filename.empty())
        selected = FileSelection();
    // A battle read has started itself; with none read the map stays empty, without
    // a phase box over it, and the commands that act on a battle stay greyed.
    MarkNoBattle();
    // The campaign's battle file lies in Saves, as every battle file does.
    if (IsCampaign() && !m_filename.empty())
        SetFileName(SavedBattleName(m_filename).c_str());
    // A play-by-e-mail or hot-seat file named without its mode opens in its mode.
    if (m_saved_battle && m_game_mode == kModeOff && !IsCampaign())
        m_game_mode = FileModeOfKind(m_filename);
    StartModeAndOpen(selected, true);
    if (!m_last_read_ok && m_exit_code == 0)
        AnnounceStartup();
    // Without a battle read the commands that act on one are greyed, and the
    // status line says nothing.
    UpdateCommands();
    if (!HasBattle())
        ShowStatus();
    return true;
}

void FileMenu::SignalKey()
{
    if (Mode() == 1)
        MessageBoxX("New encryption key has been received", "Modem Message", MB_OK);
}

// The keys that came while the host waited are tried on its battle one at a time,
// in the order they came; keys that come meanwhile (while a try's file dialog is
// up) queue behind. A key the save refuses is given back and its sender asked
// again; when no key could start the battle now (its file is missing or cannot be
// read, or the host chose none) the sender is told why. The first key that starts
// the battle is its key: the senders of the keys still queued are told theirs was
// not taken, unless it is the same key. Every try leaves the host waiting until
// one starts the battle.
void FileMenu::TryKeys()
{
    if (m_trying_keys)
        return;
    m_trying_keys = true;
    m_key_file.clear();
    bool announce = false;
    while (m_waiting_for_key && Mode() == 1 && !m_queued_keys.empty()) {
        const QueuedKey next = m_queued_keys.front();
        m_queued_keys.pop_front();
        announce = announce || !next.key.empty();
        const std::string key_before = ModemKey();
        SetModemKey(next.key);
        m_waiting_for_key = false;
        const KeyRead read = ReadForKey();
        if (read == KeyRead::Started) {
            announce = true;
            break;
        }
        SetModemKey(key_before);
        m_waiting_for_key = Mode() == 1;
        if (!m_waiting_for_key)
            break;
        if (read == KeyRead::Refused) {
            RefuseKey(next.sender, m_key_file.empty() ? m_filename : m_key_file);
            continue;
        }
        TellKeyCannotStart(next.sender, read);
        // Without a chosen battle the keys behind would only bring the dialog back.
        if (read == KeyRead::NotChosen) {
            for (const QueuedKey& queued : m_queued_keys)
                TellKeyCannotStart(queued.sender, read);
            m_queued_keys.clear();
        }
    }
    if (!m_waiting_for_key && Mode() == 1)
        for (const QueuedKey& later : m_queued_keys)
            if (later.key != ModemKey())
                TellKeySender(later.sender, KeyRefusal::OtherKeyStarted, {},
                              "was not taken: another player's key started the battle");
    if (!m_waiting_for_key)
        m_queued_keys.clear();
    m_trying_keys = false;
    // Every machine stored each key that went by: the host tells them the one it
    // holds now, taken or kept, so that whichever of them hosts next saves with it.
    // The battle just started is told its key, none included; empty keys that
    // started nothing changed no key anywhere.
    if (Mode() == 1 && announce)
        Net().SendBattleKey(0);
}

// No key of the sender's could start the battle now: the host chose none, or its
// file is missing or cannot be read.
void FileMenu::TellKeyCannotStart(uint32_t sender, KeyRead read)
{
    if (read == KeyRead::NotChosen) {
        TellKeySender(sender, KeyRefusal::NoBattleChosen, {},
                      "did not start the battle: no battle was chosen (still waiting)");
        return;
    }
    const std::string file = LastComponent(m_last_take.path);
    const char* failure = m_last_take.failure == KeyRefusal::FileMissing     ? "was not found"
                          : m_last_take.failure == KeyRefusal::FileNotOpened ? "could not be opened"
                                                                             : "could not be read";
    TellKeySender(sender, m_last_take.failure, file,
                  "did not start the battle: " + file + " " + failure + " (still waiting)");
}

// The battle on screen (one chosen before File > Selection) is not the one a key
// will start: the waiting host shows none, as at a start without a battle (no
// battle's name in the caption either), and its status line says what it waits
// for.
void FileMenu::ShowNoBattleWhileWaiting()
{
    MarkNoBattle();
    setWindowTitle(QString());
    ShowStatus();
}

void FileMenu::WaitForKeyAsNewHost()
{
    if (Mode() != 1 || m_state.copy_from_host || m_waiting_for_key)
        return;
    MarkNoBattle();
    m_waiting_for_key = true;
    m_queued_keys.clear();
    m_filename.clear();
    m_key_file.clear();
    m_saved_battle = false;
    for (int side = 0; side < 2; ++side)
        for (const MultiPlayer& player : Players().Side(side))
            if (player.id != m_state.local_player)
                Net().SendKeyRefused(player.id, KeyRefusal::NoBattleChosen);
    ShowStatus();
}

FileMenu::KeyRead FileMenu::ReadForKey()
{
    m_last_read_ok = false;
    m_save_refused = false;
    m_last_take = {};
    m_reading_for_key = true;
    if (!m_saved_battle) {
        // A scenario needs no key.
        if (m_filename.empty()) {
            SetFolder(_scenarios_folder.Text());
            OnFileNew();
        } else {
            NewScenario(m_filename.c_str());
        }
    } else if (!m_key_file.empty()) {
        // Chosen in the Open dialog for a key before: the keys behind it try it too.
        OldBattle(m_key_file.c_str());
    } else if (m_filename.empty()) {
        SetFolder(_saves_folder.Text());
        OnFileOpen();
    } else {
        m_filename = SavedBattleName(m_filename);
        OldBattle(m_filename.c_str());
    }
    m_reading_for_key = false;
    if (m_last_read_ok)
        return KeyRead::Started;
    if (m_save_refused)
        return KeyRead::Refused;
    if (m_last_take.path.empty())
        return KeyRead::NotChosen;
    return m_last_take.Taken() ? KeyRead::Unreadable : KeyRead::NoFile;
}

// ---- commands ---------------------------------------------------------------------------------

bool FileMenu::RefusesBattleChange(const char* campaign, const char* caller, const char* remote)
{
    const char* refusal = nullptr;
    if (IsCampaign())
        refusal = campaign;
    else if (m_waiting_for_key)
        refusal = "Waiting for connection from Modem Caller";
    else if (Mode() == 2)
        refusal = caller;
    else if (!IsLocalControl() && Mode() != 3 && Mode() != 1)
        refusal = remote;
    if (refusal != nullptr)
        Refuse(refusal);
    return refusal != nullptr;
}

void FileMenu::OnFileNew()
{
    if (RefusesBattleChange("New battle cannot be started during campaign battle",
                            "Modem host is responsible for starting scenario",
                            "Cannot start new scenario while under Remote Control"))
        return;
    SetFolder(_scenarios_folder.Text());
    // The current name and the changed flag change only with a new battle
    // (NewScenario), so a cancelled or refused scenario keeps them.
    const ChangedKeeper keeper(*this);
    if (CanClose())
        NewData();
}

// The scenario File New suggests: "main.scn" where the folder has one, else the
// folder's first scenario by name, else none (the dialog then lists the folder).
std::string FileMenu::SuggestedScenario()
{
    const TextString main_scenario = GameFile(_scenarios_folder, "main.scn");
    if (FileExists(main_scenario.Text()))
        return "main.scn";
    const QStringList names = QDir(QString::fromStdString(OpenablePath(_scenarios_folder.Text())))
                                  .entryList({"*.scn"}, QDir::Files, QDir::Name);
    return names.isEmpty() ? std::string() : names.front().toStdString();
}

void FileMenu::NewData()
{
    AutoScrollPause pause;
    const std::string suggested = SuggestedScenario();
    XCFileOpenDialog dialog(_scenarios_folder.Text(), "scn", suggested.c_str(), kOpenFlags, kScenarioFilter,
                            this);
    // Titled for what it does: it starts a battle, it opens none.
    dialog.SetTitle("New Battle: Choose a Scenario");
    if (!dialog.DoModal())
        return;
    const std::string chosen = dialog.PathName().toStdString();
    const TextString old_base = _battle_base_name;
    _battle_base_name = ScenarioBaseName(chosen).c_str();
    HideAllModeless();
    if (!NewScenario(chosen.c_str()))
        _battle_base_name = old_base;
}

void FileMenu::OnFileOpen()
{
    if (RefusesBattleChange("New battle cannot be opened during campaign battle",
                            "Modem host is responsible for reading battle file",
                            "Cannot read battle file while under Remote Control"))
        return;
    SetFolder(_saves_folder.Text());
    const std::string old_name = FileName();
    const TextString old_base = _battle_base_name;
    m_read_done = false;
    const ChangedKeeper keeper(*this);
    // The host's own Open, not the one a waiting host's key try brings up (that
    // try tells the key's sender itself).
    const bool own_open_as_host = Mode() == kModeHost && !m_reading_for_key;
    m_opening_as_host = own_open_as_host;
    XCWindow::OnFileOpen();
    m_opening_as_host = false;
    const std::string chosen = FileName();
    // A refused file must not become current: Save would write the old battle over it.
    if (m_read_done && !m_last_read_ok) {
        SetFileName(old_name.c_str());
        _battle_base_name = old_base;
        if (own_open_as_host && Mode() == kModeHost && NetworkSaveRefused())
            WaitForKeyOfSave(chosen);
    }
}

// The save question was answered before the Open dialog: the battle on screen is
// put away, as at a start on the save, and the host sends no battle until a key
// has opened the save. Each caller is told which save the host opens and asked for
// its key; one who joins meanwhile is asked on joining.
void FileMenu::WaitForKeyOfSave(const std::string& path)
{
    StopAI();
    // No phase of the battle put away is ended by the turn timer: the countdown
    // starts again with the save's first phase.
    Shared().StopCountdown();
    m_saved_battle = true;
    m_filename = path;
    m_key_file.clear();
    m_queued_keys.clear();
    m_waiting_for_key = true;
    ShowNoBattleWhileWaiting();
    const std::string file = LastComponent(path);
    for (int side = 0; side < 2; ++side)
        for (const MultiPlayer& player : Players().Side(side))
            if (player.id != m_state.local_player)
                Net().SendKeyRefused(player.id, KeyRefusal::OtherSaveOpened, file);
    if (!_unattended_test)
        MessageBoxX((file + " opens only with the encryption key it was saved with.\n\nThe battle starts when a "
                            "caller sends that key: each caller is asked for it, and the map stays empty until then.")
                        .c_str(),
                    "Modem Message", MB_OK);
}

void FileMenu::OnFileSave()
{
    if (Mode() == 2) {
        Refuse("Modem host is responsible for saving battle file");
        return;
    }
    SetFolder(_saves_folder.Text());
    if (SavesUnderItsName()) {
        XCWindow::OnFileSave();
        return;
    }
    // A file of another form is no file of this battle's in this mode: the name of
    // one of the mode's own kind is asked for, as for a battle without a file. A
    // name cancelled or refused there leaves the battle its file, which it is saved
    // under again back in the file's mode.
    const std::string kept = FileName();
    SetFileName("");
    XCWindow::OnFileSave();
    if (FileName()[0] == '\0')
        SetFileName(kept.c_str());
}

// A battle is written under its file's name only in the form that file holds it:
// the one of the mode it was read or last saved in, which its name's kind says.
// In another mode (hot-seat or play by e-mail chosen from the Modes menu on a
// battle read from a ".btl", normal play again after either) it has no file yet.
// A name given otherwise is taken for the kind it says. A campaign battle keeps
// its one file.
bool FileMenu::SavesUnderItsName()
{
    const std::string name = FileName();
    if (name.empty())
        return false;
    if (IsCampaign())
        return true;
    if (name == m_file_form.name && m_file_form.kind != KindOfMode(Mode()).extension)
        return false;
    return OtherKindOf(name, Mode()) == nullptr;
}

void FileMenu::KeepFileForm()
{
    m_file_form = {FileName(), KindOfMode(Mode()).extension};
}

void FileMenu::OnFileSaveAs()
{
    if (IsCampaign()) {
        Refuse("Battle cannot be saved during campaign battle");
        return;
    }
    if (Mode() == 2) {
        Refuse("Modem host is responsible for saving battle file");
        return;
    }
    SetFolder(_saves_folder.Text());
    XCWindow::OnFileSaveAs();
}

void FileMenu::OnFileSelection()
{
    const std::string old_name = m_filename;
    const int old_mode = m_game_mode;
    const bool old_saved = m_saved_battle;
    const bool old_waiting = m_waiting_for_key;
    const int mode_before = Mode();
    if (!FileSelection())
        return;
    const ChangedKeeper keeper(*this);
    const bool old_mode_on_screen = !HasBattle() || mode_before == m_game_mode;
    HideAllModeless();
    // Leaving the special mode may ask to save the battle; Cancel there keeps it,
    // and the request it was in.
    if (!ModemOff()) {
        m_filename = old_name;
        m_game_mode = old_mode;
        m_saved_battle = old_saved;
        m_waiting_for_key = old_waiting;
        return;
    }
    StartModeAndOpen(true, old_mode_on_screen);
}

// The special mode of the request started, then its file read. Play by e-mail and
// hot-seat started again in the mode of the turn on screen, or with no battle on
// screen, keep the turn log until a battle is taken (the read writes its own, a
// new scenario begins one): a file refused (its key wrong, say), the Open dialog
// or the replay question cancelled, leave the log as it was.
void FileMenu::StartModeAndOpen(bool selected, bool keep_turn_log)
{
    KeepTurnLogAtStart(keep_turn_log);
    StartGameMode();
    KeepTurnLogAtStart(false);
    m_last_read_ok = false;
    OpenStartFile(selected);
}

void FileMenu::OnSnapshot()
{
    if (_in_replay) {
        Refuse("Replay has to be finished first");
        return;
    }
    AutoScrollPause pause;
    SetFolder(_saves_folder.Text());
    XCFileSaveDialog dialog(_saves_folder.Text(), "png", "snapshot.png", kSaveFlags, kSnapshotFilter, this);
    if (!dialog.DoModal())
        return;
    update();
    try {
        View().SaveSnapshot(TextString(dialog.PathName().toStdString()));
    } catch (const std::exception& error) {
        MessageBoxX(error.what(), "Snapshot Error", MB_OK);
    }
}

void FileMenu::OnReplay()
{
    if (Mode() != 0) {
        const char* text = "Cannot replay while using Special modes";
        logit(LOG_ERRORS, false, LOG_ERROR, 4, __FILE__, __LINE__, "FileMenu::OnReplay", "%s", text);
        MessageBoxX(text, "Replay Error", MB_OK);
        return;
    }
    const ChangedKeeper keeper(*this);
    if (!CanClose())
        return;
    AutoScrollPause pause;
    SetFolder(_saves_folder.Text());
    const BattleKind& recording = KindWithExtension("btr");
    XCFileOpenDialog dialog(_saves_folder.Text(), recording.extension, recording.name, kOpenFlags, recording.filter,
                            this);
    if (!dialog.DoModal())
        return;
    HideAllModeless();
    ModemReplay(dialog.PathName().toStdString().c_str());
    // The battle the recording replays is not the one of the file on screen before:
    // it belongs to no file, and a save asks for a name.
    if (IsReplaying()) {
        SetFileName("");
        ++m_battles_taken;
    }
}

bool FileMenu::RefusesSaveName(const std::string& name)
{
    const std::string base = LastComponent(name);
    std::string text;
    if (base.size() >= 4 && strcasecmp(base.c_str() + base.size() - 4, ".scn") == 0)
        text = base + " is a scenario file: a battle is never saved over a scenario.\n\n"
                      "Save the battle under another name.";
    else if (!m_received_turn.empty() && SameFileKey(name) == m_received_turn)
        text = base + " is the turn file you received: it is never written over.\n\n"
                      "Save your turn under another name.";
    else if (const BattleKind* other = IsCampaign() ? nullptr : OtherKindOf(name, Mode()))
        text = base + " names a " + other->what + ": this battle is saved only as a " + KindOfMode(Mode()).what +
               ".\n\nSave the battle under a name ending in \"." + KindOfMode(Mode()).extension + "\".";
    if (text.empty())
        return false;
    MessageBoxX(text.c_str(), "Save Error", MB_OK | MB_ICONWARNING);
    return true;
}

bool FileMenu::CanClose()
{
    if (IsCampaign()) {
        // Without a battle read (its scenario or saved battle missing or damaged)
        // the campaign's battle file is kept as it was.
        if (HasBattle()) {
            SetFolder(_saves_folder.Text());
            OnFileSave();
        }
        return true;
    }
    return DisplayMenu::CanClose();
}

void FileMenu::FileWritten(bool saved)
{
    if (saved)
        KeepFileForm();
    DisplayMenu::FileWritten(saved);
}

bool FileMenu::AdvanceNext(bool flag)
{
    if (!DisplayMenu::AdvanceNext(flag))
        return false;
    EmailSave();
    if (!IsLocalControl() && Mode() == 5 && !_in_replay) {
        // The hot-seat hand-over: saved, then read back for the next player, who
        // sees nothing of this player's view meanwhile.
        CoverBattle(true);
        SetFolder(_saves_folder.Text());
        const int written = m_files_written;
        OnFileSave();
        // Only a hot-seat file just written is read back: with its name cancelled
        // the battle keeps a file of another kind (or none), which is no turn to
        // hand over. The turn goes to the next player all the same.
        bool read = false;
        if (m_files_written != written && SavesUnderItsName()) {
            Reset();
            const std::string name = FileName();
            read = OldBattle(name.c_str());
        }
        if (!read)
            HandOverWithoutFile(m_files_written != written);
    } else if (_unattended_test && Mode() != 2) {
        // A test run saves after every phase; a network caller keeps no battle file.
        OnFileSave();
    }
    return true;
}

// The turn goes to the next player as its file would have brought it (the
// greeting, the replay of the turn just played, the other side's units hidden),
// with nothing written: the players are told so, and the battle stays marked
// changed until a save writes it. Should the battle not go through its file's
// form, the next player still takes it over at the covered map.
void FileMenu::HandOverWithoutFile(bool written)
{
    const std::string text =
        std::string(written ? "The hot-seat file could not be read back"
                            : "The hot-seat file was not saved") +
        ": the turn is handed over without it.\n\nThe battle is not saved until File > Save writes it; "
        "closing the game asks first.";
    MessageBoxX(text.c_str(), "Hot-Seat Play", MB_OK | MB_ICONINFORMATION);
    std::ostringstream turn;
    bool read = false;
    if (WriteData(turn)) {
        Reset();
        read = ReadSavedBytes(turn.str(), [this](bool ok) {
            if (!ok || EmailLastRead() == EmailPlay::ReadEnd::Declined)
                return false;
            m_last_read_ok = true;
            ++m_battles_taken;
            return true;
        });
    }
    if (!read)
        TakeBattleIntoFileMode();
    SetChanged(true);
}

bool FileMenu::Startup()
{
    if (!DisplayMenu::Startup())
        return false;
    if (!IsLocalControl() && Mode() == 3 && !_in_replay)
        EmailSave();
    return true;
}
