/*
 * Extends AIMenu with the Units menu: three entries and their Alt key shortcuts, routed by
 * OnCommand to the scheduled, arrived and releases dialogs created in MakeDialogs and destroyed in
 * KillDialogs. Placing an arrived group goes through CheckArrived, which checks control and
 * command rights, records the phase, runs the dialog modally and places the chosen group on OK; a
 * double click places a group through the dialog's callback while it is still open. Selections in
 * the scheduled and releases dialogs move the view to the chosen hex or organisation.
 */
#include "shell/ReinfMenu.h"

#include "foundation/Startup.h"
#include "panels/HexInfo.h"
#include "shell/ReinfDialogs.h"

#include <QDialog>

ReinfMenu::ReinfMenu(bool campaign, int campaign_number) : AIMenu(campaign, campaign_number) {}

ReinfMenu::~ReinfMenu() = default;

const std::vector<KeyEntry>& ReinfMenu::Keys()
{
    static const std::vector<KeyEntry> keys = {
        {Qt::Key_Z, Qt::AltModifier, kScheduled},
        {Qt::Key_N, Qt::AltModifier, kArrived},
        {Qt::Key_J, Qt::AltModifier, kReleases},
    };
    return keys;
}

int ReinfMenu::OnCreate()
{
    // Keys are added only after the base menu was created; a base failure returns -1 with no keys
    // added.
    if (AIMenu::OnCreate() == -1)
        return -1;
    for (const KeyEntry& key : Keys())
        AddKey(key);
    return 0;
}

void ReinfMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    AIMenu::MenuEntries(entries);
    entries.push_back({"Units", kScheduled, "Scheduled\tAlt+Z"});
    entries.push_back({"Units", kArrived, "Arrived\tAlt+N"});
    entries.push_back({"Units", kReleases, "Releases\tAlt+J"});
}

bool ReinfMenu::OnCommand(int id)
{
    switch (id) {
    case kScheduled:
        OnScheduled();
        return true;
    case kArrived:
        CheckArrived();
        return true;
    case kReleases:
        OnReleases();
        return true;
    default:
        // Ids this menu does not own go to AIMenu.
        return AIMenu::OnCommand(id);
    }
}

void ReinfMenu::MakeDialogs()
{
    // The base dialogs are made first; the callbacks below capture this and the dialogs, which
    // KillDialogs resets.
    AIMenu::MakeDialogs();
    m_schedule = std::make_unique<ScheduleDialog>("ScheduleDialog", this, Engine());
    m_schedule->SetSelectionCallback([this] { OnScheduleSelected(); });
    m_schedule->SetSymbols(View().SymbolSheet50());
    m_arrived = std::make_unique<ArrivedDialog>("ArrivedDialog", this, Engine());
    // A double click places a group at once, while the dialog's question still stands.
    m_arrived->SetPlacementCallback([this] {
        // Placement only happens while the phase recorded when the dialog opened still holds.
        if (StillInPhase(m_arrived_asked))
            PlaceArrived();
    });
    m_arrived->SetRefusalCallback([this](const char* text) { ErrorMessage(text); });
    m_release = std::make_unique<ReleaseDialog>("ReleaseDialog", this, Engine());
    m_release->SetSelectionCallback([this] { OnReleaseSelected(); });
}

void ReinfMenu::KillDialogs()
{
    // The dialogs are destroyed before the base class tears down its own.
    m_schedule.reset();
    m_arrived.reset();
    m_release.reset();
    AIMenu::KillDialogs();
}

bool ReinfMenu::CheckArrived()
{
    AutoScrollPause pause("ReinfMenu::CheckArrived");
    if (!IsLocalControl()) {
        ErrorMessage("Cannot show arrived units while under remote control");
        return false;
    }
    if (!IsCommander()) {
        ErrorMessage("Only Commander can place reinforcements");
        return false;
    }
    // The dialog's groups are those of the phase it opened in.
    m_arrived_asked = PhaseAsked(AskedRight::Commander);
    // The phase is checked again after the modal run, since it may have changed while the dialog
    // was open.
    if (RunModalDialog(*m_arrived, "ArrivedDialog") != QDialog::Accepted || !StillInPhase(m_arrived_asked))
        return false;
    PlaceArrived();
    return true;
}

void ReinfMenu::PlaceArrived()
{
    GameEngine& engine = Engine();
    const int row = m_arrived->SelectedRow();
    const std::vector<int>& groups = m_arrived->GroupNumbers();
    // No selection, or a row with no recorded group, places nothing.
    if (row < 0 || row >= int(groups.size()))
        return;
    const int g = groups[size_t(row)];
    List<Reinforce>& arrived = engine.Reinforcements(-1);
    // Group numbers are 1-based positions in the engine's arrived list, as GetAt expects; anything
    // below 1 is treated as missing.
    ListNode<Reinforce>* node = g >= 1 ? arrived.GetAt(g) : nullptr;
    if (node == nullptr)
        return;
    List<HexCoor> hexes;
    const TextString text = engine.PlaceReinforcement(node->data, hexes);
    // A non-empty text from the engine is an error: it is shown and nothing else changes.
    if (text.Length() != 0) {
        ErrorMessage(text.Text());
        return;
    }
    const HexCoor hex = node->data.hex;
    SetChanged(true);
    ClearOld();
    CenterHex(hex.column, hex.row, false);
    View().RedrawHexList(hexes);
    // The group number is sent before the node is deleted, while it still names the group's
    // position.
    ModemReinforce(g, hex);
    ModemHexes(hexes);
    arrived.Delete(node);
    if (arrived.IsEmpty()) {
        // With no groups left the dialog closes with OK after the queued events have run.
        m_arrived->PostOk();
        Panel().update();
    }
    // The report boxes of the reaction fire open over the arrived dialog.
    PushContinuous(m_arrived.get(), false, ReportTime());
    // Reports of reaction fire are shown under continuous reporting with the arrived dialog as
    // their parent, then popped.
    CheckReactionFire(hex, true);
    PopContinuous();
}

void ReinfMenu::OnScheduled()
{
    AutoScrollPause pause("ReinfMenu::OnScheduled");
    RunModalDialog(*m_schedule, "ScheduleDialog");
}

void ReinfMenu::OnScheduleSelected()
{
    const HexCoor hex = m_schedule->SelectedHex();
    // A line with no hex, or no selection, leaves the view where it is.
    if (!hex.IsNone())
        MoveToHex(hex, false);
}

void ReinfMenu::OnReleases()
{
    AutoScrollPause pause("ReinfMenu::OnReleases");
    if (!IsLocalControl()) {
        ErrorMessage("Cannot show releases while under remote control");
        return;
    }
    // Cancel removes the highlight; OK leaves the selected organisation highlighted.
    if (RunModalDialog(*m_release, "ReleaseDialog") == QDialog::Rejected)
        View().HighlightOrganization(nullptr);
}

void ReinfMenu::OnReleaseSelected()
{
    const Item* organization = m_release->CurrentOrganization();
    View().HighlightOrganization(organization);
    const HexCoor hex = Engine().ForcesCentre(organization);
    // The view moves only when the forces' centre lies on the map.
    if (Engine().OnMap(hex.column, hex.row))
        MoveToHex(hex, false);
}
