#include "shell/AIMenu.h"

#include "model/Misc.h"
#include "panels/HexInfo.h"
#include "platform/Xc.h"
#include "shell/Settings.h"

#include <chrono>
#include <thread>

// The window's side of the step machine's hooks.
class AIMenu::WindowSteps : public AIStepHooks
{
  public:
    explicit WindowSteps(AIMenu& window) : m_window(window) {}
    void ReactionFireStarts(HexCoor firing, HexCoor target, int firer, bool first) override
    {
        m_window.FireStarts(firing, target, firer, first);
    }
    void FireReport(const TextString& report, const TextString& detail, HexCoor firing, HexCoor target) override
    {
        m_window.FireShown(report, detail, firing, target);
    }
    void ReactionFiresEnd() override { m_window.FiresEnd(); }

  private:
    AIMenu& m_window;
};

AIMenu::AIMenu(bool campaign, int campaign_number)
    : ModemMenu(campaign, campaign_number), m_hooks(std::make_unique<WindowSteps>(*this)),
      m_steps(std::make_unique<AIStep>(Engine(), m_hooks.get()))
{
}

AIMenu::~AIMenu() = default;

bool AIMenu::CheckReactionFire(HexCoor hex, bool reselect)
{
    const bool fired = Engine().TripWire(hex.column, hex.row);
    if (fired)
        ShowFireReport(reselect, false);
    // The look for reaction fire clears the marks of the units that fired before
    // around the hex; the other players' copies clear them only when told.
    List<HexCoor> cleared;
    Engine().TakeClearedMarks(cleared);
    if (!cleared.IsEmpty())
        ModemHexes(cleared);
    return fired;
}

void AIMenu::ShowFireReport(bool reselect, bool centre)
{
    FireDisplay saved = std::move(m_fire);
    m_fire = FireDisplay();
    m_fire.reselect = reselect;
    m_fire.centre = centre;
    m_steps->ShowFireReport();
    m_fire = std::move(saved);
}

void AIMenu::PauseForReading()
{
    const uint32_t delay = Delay(Engine().SideToMove());
    if (delay == 0)
        return;
    XCWaitCursor wait;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}

std::vector<int> AIMenu::RowsOf(HexCoor hex, const std::vector<const Item*>& items)
{
    std::vector<int> rows;
    if (!Engine().OnMap(hex.column, hex.row))
        return rows;
    int row = 0;
    for (const Counter& counter : Engine().Stack(hex.column, hex.row)) {
        for (const Item* item : items)
            if (counter.item != nullptr && counter.item == item) {
                rows.push_back(row);
                break;
            }
        ++row;
    }
    return rows;
}

void AIMenu::FireStarts(HexCoor firing, HexCoor target, int firer, bool first)
{
    GameEngine& engine = Engine();
    const int side = engine.SideToMove();
    // A result still on the map is given time to be read.
    if (!View().MapTextHex().IsNone() &&
        ((engine.AIMode(side) == 0 && Steps().KindNow() != AIStep::kManualFire) || !first))
        PauseForReading();
    View().SetMapText("", -1, -1);
    // The selection is remembered by its counters: the fire may remove or rout
    // some of them, and rows would then name others.
    if (m_fire.reselect) {
        m_fire.selected.clear();
        const HexCoor current = View().CurrentHex();
        if (engine.OnMap(current.column, current.row)) {
            const List<Counter>& stack = engine.Stack(current.column, current.row);
            for (int row : Panel().Selection().SelectedRows(UnitSelection::kCommandRows))
                if (const auto* node = stack.GetAt(row + 1))
                    m_fire.selected.push_back(node->data.item);
        }
    }
    if (m_fire.centre) {
        CenterHex(target.column, target.row, false);
        ModemHexRedraw(target);
    }
    if (engine.OnMap(firing.column, firing.row))
        View().RedrawHex(firing.column, firing.row);
    FireEffectsAt(firing.column, firing.row, firer, target.column, target.row);
}

void AIMenu::FireShown(const TextString& report, const TextString& detail, HexCoor firing, HexCoor target)
{
    GameEngine& engine = Engine();
    if (m_fire.reselect) {
        const std::vector<int> rows = RowsOf(target, m_fire.selected);
        SetHexRange(target.column, target.row, rows.data(), int(rows.size()));
    }
    ShowMove(firing.column, firing.row, target.column, target.row);
    View().RedrawBetween(firing.column, firing.row, target.column, target.row);
    ModemFire(engine.firingCounter, firing, Direction(engine.targetCounter), target);
    ReportMessage(report.Text(), "Fire Report", target.column, target.row);
    if (OptionRegistry::GetBool("onmap"))
        ModemHexReport(report.Text(), target);
    else
        ModemHexReport((report + detail).Text(), target);
    ClearOld();
    XcPumpMessages();
}

void AIMenu::FiresEnd()
{
    if (Engine().IsAI(Engine().SideToMove()) || Steps().KindNow() == AIStep::kManualFire)
        PauseForReading();
}

void AIMenu::ClearFireMarks()
{
    repaint();
    GameEngine& engine = Engine();
    const HexCoor firing = engine.firingHex;
    const HexCoor target = engine.triggerHex;
    engine.firingHex = HexCoor();
    engine.triggerHex = HexCoor();
    if (engine.OnMap(firing.column, firing.row) && engine.OnMap(target.column, target.row))
        View().RedrawBetween(firing.column, firing.row, target.column, target.row);
    if (engine.OnMap(target.column, target.row))
        View().RedrawHex(target.column, target.row);
    RefreshMeleeHex();
}
