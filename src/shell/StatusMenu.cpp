/*
 * Adds the Info menu's nine commands on top of ReinfMenu: the entries, their Alt-key accelerators,
 * and the dispatch from command id to handler, passing any other id down to ReinfMenu. Four
 * dialogs (objectives, casualties, locations and supply sources) are made once in MakeDialogs and
 * kept; their selection callbacks move the map to the picked hex. The strength, removed-units and
 * victory dialogs are built for each showing. The music and weather boxes get their text from
 * helper methods.
 */
#include "shell/StatusMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Phase.h"
#include "platform/Prompt.h"
#include "rules/InfoReports.h"
#include "shell/HexListDialogs.h"
#include "shell/MapView.h"
#include "shell/ReinfDialogs.h"
#include "shell/StrengthDialog.h"
#include "shell/VictoryDialog.h"

#include <QDialog>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace
{
// These ids are shared by the menu entries, the key table and OnCommand. Because OnCommand checks
// them before the base layer, an id listed here hides any ReinfMenu command with the same number.
enum : int {
    ID_STRENGTH = 601,
    ID_OBJECTIVES_REPORT = 602,
    ID_SOURCES_REPORT = 603,
    ID_LEADER_CASUALTIES = 604,
    ID_REMOVED_UNITS = 605,
    ID_VICTORY = 606,
    ID_LOCATIONS = 607,
    ID_NAME_OF_MUSIC = 608,
    ID_WEATHER_FORECAST = 609,
};

// The Info menu in its order; the View layer's Show Organization and Find follow
// "Strength...".
const MenuEntry kStatusMenu[] = {
    {"Info", ID_STRENGTH, "Strength...\tAlt+G"},
    {"Info", ID_OBJECTIVES_REPORT, "Objectives...\tAlt+O"},
    {"Info", ID_SOURCES_REPORT, "Supply Sources...\tAlt+P"},
    {"Info", ID_LEADER_CASUALTIES, "Leader Casualties...\tAlt+C"},
    {"Info", ID_REMOVED_UNITS, "Removed Units...\tAlt+R"},
    {"Info", ID_VICTORY, "Victory...\tAlt+Y"},
    {"Info", ID_LOCATIONS, "Locations...\tAlt+L"},
    {"Info", ID_NAME_OF_MUSIC, "Name of Music\tAlt+M"},
    {"Info", ID_WEATHER_FORECAST, "Weather Forecast\tAlt+W"},
};

// Each Alt key here matches the shortcut written after the tab in kStatusMenu, so the two tables
// must be changed together.
constexpr KeyEntry kStatusKeys[] = {
    {Qt::Key_G, Qt::AltModifier, ID_STRENGTH},
    {Qt::Key_O, Qt::AltModifier, ID_OBJECTIVES_REPORT},
    {Qt::Key_P, Qt::AltModifier, ID_SOURCES_REPORT},
    {Qt::Key_C, Qt::AltModifier, ID_LEADER_CASUALTIES},
    {Qt::Key_R, Qt::AltModifier, ID_REMOVED_UNITS},
    {Qt::Key_Y, Qt::AltModifier, ID_VICTORY},
    {Qt::Key_L, Qt::AltModifier, ID_LOCATIONS},
    {Qt::Key_M, Qt::AltModifier, ID_NAME_OF_MUSIC},
    {Qt::Key_W, Qt::AltModifier, ID_WEATHER_FORECAST},
};

// A case-insensitive check of the last four characters: "Drums.WAV" passes, and "wav" is too short
// and fails.
bool EndsWithWav(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == ".wav";
}
} // namespace

StatusMenu::StatusMenu(bool campaign, int campaign_number) : ReinfMenu(campaign, campaign_number) {}

StatusMenu::~StatusMenu() = default;

int StatusMenu::OnCreate()
{
    // The base layer is created first; if it fails, the keys are not added and the -1 is passed
    // up.
    if (ReinfMenu::OnCreate() == -1)
        return -1;
    for (const KeyEntry& key : kStatusKeys)
        AddKey(key);
    return 0;
}

// The kept dialogs are made after the base layer's and live until KillDialogs. Their callbacks
// capture this, so they must not outlive the menu.
void StatusMenu::MakeDialogs()
{
    ReinfMenu::MakeDialogs();
    m_objectives = std::make_unique<ObjectiveDialog>("ObjectiveDialog", this, Engine());
    m_casualties = std::make_unique<CasualtyDialog>("CasualtyDialog", this, Engine());
    m_locations = std::make_unique<LocationDialog>("LocationDialog", this, Engine());
    m_sources = std::make_unique<SourceDialog>("SourceDialog", this, Engine());
    m_objectives->SetSelectionCallback([this] { OnObjectiveSelected(); });
    m_casualties->SetSelectionCallback([this] { OnCasualtySelected(); });
    m_locations->SetSelectionCallback([this] { OnLocationSelected(); });
    m_sources->SetSelectionCallback([this] { OnSourceSelected(); });
}

void StatusMenu::KillDialogs()
{
    // The own dialogs are destroyed before the base layer's KillDialogs runs, the reverse of the
    // order MakeDialogs makes them in.
    m_objectives.reset();
    m_casualties.reset();
    m_locations.reset();
    m_sources.reset();
    ReinfMenu::KillDialogs();
}

bool StatusMenu::OnCommand(int id)
{
    switch (id) {
    case ID_STRENGTH:
        OnStrength();
        break;
    case ID_OBJECTIVES_REPORT:
        OnObjectives();
        break;
    case ID_SOURCES_REPORT:
        OnSources();
        break;
    case ID_LEADER_CASUALTIES:
        OnLeaders();
        break;
    case ID_REMOVED_UNITS:
        OnRemoved();
        break;
    case ID_VICTORY:
        OnVictory();
        break;
    case ID_LOCATIONS:
        OnLocations();
        break;
    case ID_NAME_OF_MUSIC:
        OnNameMusic();
        break;
    case ID_WEATHER_FORECAST:
        OnWeather();
        break;
    default:
        // Any id outside the Info menu is left to ReinfMenu, and its answer is returned unchanged.
        return ReinfMenu::OnCommand(id);
    }
    return true;
}

void StatusMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    ReinfMenu::MenuEntries(entries);
    // The Info entries are appended after everything the base layers listed.
    entries.insert(entries.end(), std::begin(kStatusMenu), std::end(kStatusMenu));
}

// ---- the dialogs ----------------------------------------------------------------------

void StatusMenu::OnStrength()
{
    // The pause object lives until the modal dialog returns.
    AutoScrollPause pause("StatusMenu::OnStrength");
    StrengthDialog dialog("StrengthDialog", this, Engine());
    RunModalDialog(dialog, "StrengthDialog");
}

void StatusMenu::OnObjectives()
{
    AutoScrollPause pause("StatusMenu::OnObjectives");
    // The kept dialog is reused, so MakeDialogs must have run before this command arrives.
    RunModalDialog(*m_objectives, "ObjectiveDialog");
}

void StatusMenu::OnSources()
{
    AutoScrollPause pause("StatusMenu::OnSources");
    RunModalDialog(*m_sources, "SourceDialog");
}

void StatusMenu::OnLeaders()
{
    AutoScrollPause pause("StatusMenu::OnLeaders");
    RunModalDialog(*m_casualties, "CasualtyDialog");
}

void StatusMenu::OnRemoved()
{
    AutoScrollPause pause("StatusMenu::OnRemoved");
    // The dialog is built afresh from the engine's exited units at each showing.
    UnitListDialog dialog("UnitListDialog", this, Engine(), Engine().Exited(), View().SymbolSheet50());
    RunModalDialog(dialog, "UnitListDialog");
}

void StatusMenu::OnVictory()
{
    // In an unattended test run no dialog is shown; the battle's base name goes to standard output
    // and is flushed at once.
    if (_unattended_test) {
        std::printf("%s\n", _battle_base_name.Text());
        std::fflush(stdout);
        return;
    }
    AutoScrollPause pause("StatusMenu::OnVictory");
    const bool leaders = Engine().HasRule(kRuleLeaderVictoryPoints);
    // The leader-points rule picks both the dialog's layout name and whether leaders are counted;
    // the same name is then used for the run.
    const char* name = leaders ? "VictoryLeader" : "VictoryDialog";
    VictoryDialog dialog(name, this, Engine(), leaders, AgreedLevel());
    RunModalDialog(dialog, name);
}

void StatusMenu::OnLocations()
{
    AutoScrollPause pause("StatusMenu::OnLocations");
    // Map labels are on only while the locations dialog is open and are switched off again after
    // it returns.
    View().ShowLabels(true, true);
    RunModalDialog(*m_locations, "LocationDialog");
    View().ShowLabels(false, true);
}

// ---- the picks ------------------------------------------------------------------------

void StatusMenu::OnObjectiveSelected()
{
    MoveToHex(m_objectives->SelectedHex(), false);
}

void StatusMenu::OnLocationSelected()
{
    MoveToHex(m_locations->SelectedHex(), false);
}

void StatusMenu::OnSourceSelected()
{
    MoveToHex(m_sources->SelectedHex(), false);
}

void StatusMenu::OnCasualtySelected()
{
    // A column or row of -1 means there is no usable pick, and the map does not move.
    const HexCoor hex = m_casualties->SelectedHex();
    if (hex.column == -1 || hex.row == -1)
        return;
    // A Fallen is filled only to get the display name of the picked kind. That name is written on
    // the map at the hex after the view has moved there.
    Fallen kind;
    kind.kind = m_casualties->SelectedKind();
    MoveToHex(hex, false);
    View().SetMapText(kind.KindName(), hex.column, hex.row);
}

// ---- the boxes ------------------------------------------------------------------------

std::string StatusMenu::MusicText(const std::string& track)
{
    if (track.empty())
        return "No background music is playing";
    // For example, "Taps.WAV" gives "Background music playing is: Taps"; a name without the
    // extension is shown whole.
    return "Background music playing is: " + (EndsWithWav(track) ? track.substr(0, track.size() - 4) : track);
}

void StatusMenu::OnNameMusic()
{
    MessageBoxX(MusicText(MusicTrack()).c_str(), "Background Music", MB_OK);
}

const char* StatusMenu::ChanceWord(int chance)
{
    // The global scope is needed here: unqualified, the name would find this member and call
    // itself without end.
    return ::ChanceWord(chance);
}

std::string StatusMenu::WeatherText()
{
    GameEngine& engine = Engine();
    // Fog is judged for the side opposite the one to move. It is passed to WeatherForecastText
    // together with the weather of GetPdata(), the engine's current weather and the date.
    const bool fog = engine.IsFOW(OtherSide(engine.SideToMove()));
    return WeatherForecastText(engine.GetPdata().Weather(), engine.Weather(), engine.GetDate(), fog);
}

void StatusMenu::OnWeather()
{
    AutoScrollPause pause("StatusMenu::OnWeather");
    MessageBoxX(WeatherText().c_str(), "Weather Forecast", MB_OK);
}
