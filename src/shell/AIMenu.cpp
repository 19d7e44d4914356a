#include "shell/AIMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "multiplayer/SessionMessage.h"
#include "panels/HexInfo.h"
#include "platform/Prompt.h"
#include "platform/Xc.h"
#include "shell/AIAction.h"
#include "shell/Application.h"
#include "shell/AIDialogs.h"
#include "shell/OrderDialog.h"
#include "shell/Settings.h"
#include "shell/WaitService.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* kSpecialModes = "No A/I changes when special modes are being used";
constexpr uint32_t kDefaultDelay = 1024;

// The menus whose commands change the battle or start a step.
bool ChangesBattle(const char* menu)
{
    if (menu == nullptr)
        return false;
    for (const char* name : {"File", "Turn", "Command", "Melee", "Units", "A/I", "Modes"})
        if (std::strcmp(menu, name) == 0)
            return true;
    return false;
}

// Notes an Escape pressed in a dialog (on the dialog or on the control that had the key).
class EscapeSeen : public QObject
{
  public:
    explicit EscapeSeen(QWidget& dialog) { dialog.installEventFilter(this); }
    bool seen = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            seen = true;
        return false;
    }
};
} // namespace

// The window's side of the step machine's hooks. Each hook that draws first forgets
// the computer's own sight tests, so that no line-of-sight block is marked for them.
class AIMenu::WindowSteps : public AIStepHooks
{
  public:
    explicit WindowSteps(AIMenu& window) : m_window(window) {}
    void ReactionFireStarts(HexCoor firing, HexCoor target, int firer, bool first) override
    {
        m_window.ForgetSightTest();
        m_window.FireStarts(firing, target, firer, first);
    }
    void FireReport(const TextString& report, const TextString& detail, HexCoor firing, HexCoor target) override
    {
        m_window.ForgetSightTest();
        m_window.FireShown(report, detail, firing, target);
    }
    void ReactionFiresEnd() override { m_window.FiresEnd(); }

    // An announcement, or "A/I processing completed".
    void ShowText(int side, const TextString& text) override
    {
        if (OptionRegistry::GetBool("onmap"))
            m_window.ArmTimer();
        else
            m_window.m_action->SetText(side, text);
    }
    void Completed(int side) override
    {
        if (OptionRegistry::GetBool("onmap"))
            m_window.ArmTimer();
        else
            m_window.m_action->SetText(side, "A/I processing completed");
    }
    void Announce(int kind, HexCoor action, HexCoor target, int firer, const TextString& report) override
    {
        m_window.ForgetSightTest();
        GameEngine& e = m_window.Engine();
        MapView& view = m_window.View();
        if (kind != AIStep::kMelee && e.OnMap(action.column, action.row)) {
            view.RedrawFireLine();
            m_window.ModemHex(action);
        }
        if (kind == AIStep::kMelee)
            view.ShowMeleeMark(false);
        if (e.OnMap(target.column, target.row))
            m_window.CentreForStep(target);
        if (kind == AIStep::kMelee) {
            if (e.OnMap(action.column, action.row)) {
                view.RedrawHexAndAdjacent(action.column, action.row);
                if (e.IsHexVisible(action.column, action.row)) {
                    m_window.MeleeEffects(action.column, action.row);
                    m_window.ModemMelee(action);
                    m_window.ModemHexReport(report.Text(), action);
                }
            }
        } else {
            m_window.FireEffectsAt(action.column, action.row, firer, target.column, target.row);
            // The target's place as the fire record holds it, where this map draws
            // the fire line (None for indirect fire).
            m_window.ModemFire(firer, action, e.fireAtPlace, target);
        }
    }
    void Result(int side, const TextString& text, const TextString& told, HexCoor action, HexCoor target) override
    {
        m_window.ForgetSightTest();
        GameEngine& e = m_window.Engine();
        if (m_window.Steps().KindNow() == AIStep::kMelee) {
            if (e.OnMap(action.column, action.row)) {
                m_window.FocusHex(action.column, action.row);
                // What the melee left: its hex, the neighbours its units left
                // from, retreated to or were captured in, the fallen leaders,
                // losses and ammunition. The announcement told only the attack.
                if (text.Length() != 0) {
                    m_window.ModemHexRedraw(action);
                    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                        HexCoor n;
                        if (e.Adjacent(d, action.column, action.row, n))
                            m_window.ModemHexRedraw(n);
                    }
                    m_window.ModemCapture();
                    m_window.ModemHexReport(told.Text(), action);
                }
            }
        } else {
            m_window.View().RedrawBetween(action.column, action.row, target.column, target.row);
            m_window.ShowMove(action.column, action.row, target.column, target.row);
            // A fire that could no longer be carried out names no hexes and
            // changed nothing.
            if (e.OnMap(action.column, action.row) && e.OnMap(target.column, target.row)) {
                m_window.ModemHexRedraw(action);
                m_window.ModemHexRedraw(target);
                // The fire's fallen leaders, losses and ammunition; its
                // announcement told them as they stood before it.
                m_window.ModemCapture();
                m_window.ModemHexReport(told.Text(), target);
            }
        }
        if (OptionRegistry::GetBool("onmap")) {
            m_window.View().SetMapText(text, target.column, target.row);
            m_window.ArmTimer();
        } else {
            m_window.m_action->SetText(side, text);
        }
    }
    void HexesChanged(const List<HexCoor>& hexes) override
    {
        m_window.ForgetSightTest();
        GameEngine& e = m_window.Engine();
        for (const HexCoor& hex : hexes)
            if (e.OnMap(hex.column, hex.row))
                m_window.View().RedrawHex(hex.column, hex.row);
    }
    void MarksCleared(const List<HexCoor>& hexes) override
    {
        HexesChanged(hexes);
        m_window.ModemHexes(hexes);
    }
    // The move is told whole; what the opponent may not see of it is not drawn.
    void Moved(const List<HexCoor>& hexes) override
    {
        m_window.ForgetSightTest();
        GameEngine& e = m_window.Engine();
        HexCoor previous;
        bool first = true;
        for (const HexCoor& hex : hexes) {
            m_window.ModemMove(first ? hex : previous, hex);
            m_window.ModemObjective(hex);
            previous = hex;
            first = false;
        }
        if (hexes.IsEmpty())
            return;
        List<HexCoor> shown;
        const HexCoor head = hexes.Head()->data;
        const HexCoor tail = hexes.Head()->previous->data;
        const bool headSeen = e.IsVisible(head.column, head.row);
        const bool tailSeen = e.IsVisible(tail.column, tail.row);
        if (headSeen && tailSeen)
            shown = hexes;
        else if (headSeen)
            shown.Add(head);
        else if (tailSeen)
            shown.Add(tail);
        HexCoor last;
        for (const HexCoor& hex : shown) {
            if (!e.OnMap(hex.column, hex.row))
                continue;
            m_window.View().RedrawHex(hex.column, hex.row);
            m_window.RedrawFogAround(hex.column, hex.row, false);
            last = hex;
        }
        if (e.OnMap(last.column, last.row))
            m_window.CentreForStep(last);
    }
    void PhaseStarted(const TextString&, const List<HexCoor>&, const List<Units::Arrival>&,
                      const List<int32_t>&) override
    {
        // The Turn menu draws and tells the new phase itself.
        if (m_window.m_phase_observer)
            m_window.m_phase_observer();
    }
    void ArrivalPlaced(int entry, HexCoor hex) override { m_window.ModemReinforce(entry, hex); }
    void MineReport(HexCoor hex) override
    {
        m_window.ForgetSightTest();
        GameEngine& e = m_window.Engine();
        if (!e.OnMap(hex.column, hex.row))
            return;
        m_window.View().SetMapText("Torpedo! Ship sunk!", hex.column, hex.row);
        m_window.MineEffects(nullptr, hex.column, hex.row);
        m_window.ModemMine(hex);
        m_window.View().RedrawHex(hex.column, hex.row);
    }
    void Changed() override { m_window.SetChanged(true); }
    bool ConfirmOrders(Order& order, List<Order>& subOrders) override
    {
        m_window.m_orders->ShowOrder(order, subOrders);
        return false;
    }

  private:
    AIMenu& m_window;
};

// The step guard: on while a step runs; its end takes what was asked meanwhile.
class AIMenu::Guard
{
  public:
    explicit Guard(AIMenu& window) : m_window(window) { ++m_window.m_guard; }
    ~Guard()
    {
        if (--m_window.m_guard == 0)
            m_window.EndOfStep();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    AIMenu& m_window;
};

AIMenu::AIMenu(bool campaign, int campaign_number)
    : ModemMenu(campaign, campaign_number), m_hooks(std::make_unique<WindowSteps>(*this)),
      m_steps(std::make_unique<AIStep>(Engine(), m_hooks.get()))
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(kStepTimer); });
    m_frame = new QTimer(this);
    m_frame->setSingleShot(true);
    connect(m_frame, &QTimer::timeout, this, [this] { ReleaseFrame(); });
    SetPumpWaitInputHook([] { return WaitService::Instance().PumpInput(); });
    // A reproducible run: every generator and the clock seeded from one number,
    // and the computer's paths searched to the end, as the self-play does.
    if (const std::optional<uint32_t> seed = TestRunSeed()) {
        SeedTestRun(*seed);
        Engine().SetPathTimeLimit(0);
    }
}

AIMenu::~AIMenu()
{
    // The action window is no child of the window (see AIAction).
    delete m_action;
    m_action = nullptr;
    SetPumpWaitInputHook(nullptr);
    // The step machine's destructor takes its fire-report callback out of the engine.
    m_steps.reset();
}

int AIMenu::OnCreate()
{
    if (ModemMenu::OnCreate() == -1)
        return -1;
    const KeyEntry keys[] = {
        {Qt::Key_F8, 0, ID_SPEED_TOP},
        {Qt::Key_F7, 0, ID_SPEED_UP},
        {Qt::Key_F6, 0, ID_SPEED_DEFAULT},
        {Qt::Key_F5, 0, ID_SPEED_SLOW},
        {Qt::Key_F8, Qt::AltModifier, ID_SPEED_AI_TOP},
        {Qt::Key_F7, Qt::AltModifier, ID_SPEED_AI_UP},
        {Qt::Key_F6, Qt::AltModifier, ID_SPEED_AI_DEFAULT},
        {Qt::Key_F5, Qt::AltModifier, ID_SPEED_AI_SLOW},
        {Qt::Key_F8, Qt::ControlModifier, ID_SPEED_REPLAY_TOP},
        {Qt::Key_F7, Qt::ControlModifier, ID_SPEED_REPLAY_UP},
        {Qt::Key_F6, Qt::ControlModifier, ID_SPEED_REPLAY_DEFAULT},
        {Qt::Key_F5, Qt::ControlModifier, ID_SPEED_REPLAY_SLOW},
        {Qt::Key_F9, 0, ID_PAUSE},
        {Qt::Key_F, Qt::AltModifier, ID_AI_ADF},
        {Qt::Key_Semicolon, Qt::AltModifier, ID_AI_ACTIVATE},
    };
    for (const KeyEntry& key : keys)
        AddKey(key);
    return 0;
}

// ---- dialogs ----

void AIMenu::MakeDialogs()
{
    ModemMenu::MakeDialogs();
    if (m_action == nullptr) {
        m_action = new AIAction(this, StartCommandLine().unattended_test);
        m_action->SetStepCallback([this] { AICallback(); });
        m_action->SetCancelCallback([this] {
            StopMachine(false);
            ClearFireMarks();
            _pause_auto_scrollX = 0;
        });
        m_action->SetDelayProvider([this] { return SideDelay(); });
        m_action->SetRunGate([this] {
            if (m_guard == 0 && !_in_pause)
                return true;
            m_tick_wanted = true;
            return false;
        });
    }
    if (m_orders == nullptr) {
        m_orders = new OrderDialog(this, Engine());
        m_orders->SetMapCallback([this] { ShowOrderOnMap(); });
        m_orders->SetAcceptCallback([this](const Order& order, const List<Order>& alternatives) {
            AcceptOrder(order, alternatives);
        });
    }
}

void AIMenu::KillDialogs()
{
    m_timer->stop();
    ReleaseFrame();
    delete m_action;
    m_action = nullptr;
    delete m_orders;
    m_orders = nullptr;
    ModemMenu::KillDialogs();
}

void AIMenu::HideDialogs()
{
    ModemMenu::HideDialogs();
    if (m_orders != nullptr)
        m_orders->HideKeepingPending();
}

// ---- the machine ----

template <class F> void AIMenu::RunStep(F&& step)
{
    Guard guard(*this);
    XCWaitCursor wait;
    if (m_defer_at_top_speed && SideDelay() == 0)
        HoldForFrame();
    step();
}

void AIMenu::HoldForFrame()
{
    // About sixty frames a second.
    constexpr int kFrame = 16;
    if (m_frame_held)
        return;
    m_frame_held = true;
    View().BeginDeferredRedraws();
    Panel().HoldPaints();
    m_frame->start(kFrame);
}

void AIMenu::ReleaseFrame()
{
    m_frame->stop();
    if (!m_frame_held)
        return;
    m_frame_held = false;
    View().EndDeferredRedraws();
    Panel().ReleasePaints();
}

uint32_t AIMenu::SideDelay() const
{
    return DelayNow(const_cast<AIMenu*>(this)->Engine().SideToMove());
}

bool AIMenu::IsArmed() const
{
    return m_want_timer || m_tick_wanted || m_start_wanted || (m_action != nullptr && m_action->HoldsStep());
}

bool AIMenu::IsStepTimerActive() const
{
    return m_timer->isActive();
}

void AIMenu::ArmTimer()
{
    m_want_timer = true;
    if (m_guard == 0 && !_in_pause)
        m_timer->start(static_cast<int>(SideDelay()));
}

void AIMenu::EndOfStep()
{
    // Who plays a side is decided between the computer's actions, never inside one.
    if (!ComputerMidAction())
        Net().ComputerActionEnded();
    WaitService& waits = WaitService::Instance();
    if (m_close_requested) {
        m_close_requested = false;
        // The close is taken now; a cancelled one lets the machine go on.
        close();
        waits.Uncut();
        if (isVisible() && m_want_timer && !_in_pause)
            m_timer->start(static_cast<int>(SideDelay()));
        return;
    }
    if (m_stop_requested) {
        m_stop_requested = false;
        StopMachine(false);
        ClearFireMarks();
        return;
    }
    // A side handed to Manual takes no further step (its own fire pass excepted).
    GameEngine& e = Engine();
    if (IsArmed() && e.AIMode(e.SideToMove()) == AI::kManual && Steps().KindNow() != AIStep::kManualFire &&
        Steps().SubStepNow() != AIStep::kNoneLeft) {
        StopMachine(true);
        return;
    }
    if (_in_pause) {
        ReleaseFrame();
        return;
    }
    if (m_start_wanted) {
        QTimer::singleShot(0, this, [this] {
            if (m_start_wanted && !_in_pause)
                StartAI();
        });
        return;
    }
    if (m_tick_wanted) {
        m_tick_wanted = false;
        m_want_timer = true;
        m_timer->start(0);
    } else if (m_want_timer) {
        m_timer->start(static_cast<int>(SideDelay()));
    }
    // The machine stands still: what the steps changed is drawn now.
    if (!IsArmed())
        ReleaseFrame();
}

void AIMenu::StopMachine(bool drop)
{
    m_timer->stop();
    ReleaseFrame();
    m_want_timer = false;
    m_tick_wanted = false;
    m_start_wanted = false;
    if (m_action != nullptr)
        m_action->Release();
    if (drop) {
        const HexCoor melee = Engine().defendingHex;
        Steps().DropAnnounced();
        if (Engine().OnMap(melee.column, melee.row))
            View().RedrawHexAndAdjacent(melee.column, melee.row);
        View().Redraw();
    }
    // A change of hands that waited for the computer's action waits no more.
    if (!InStep())
        Net().ComputerActionEnded();
}

void AIMenu::StartAI()
{
    m_timer->stop();
    m_want_timer = false;
    // Paused: the start is held until the game goes on.
    m_start_wanted = _in_pause;
    if (_in_pause)
        return;
    RunStep([this] {
        m_steps->Start();
        if (View().AIOrdersShown())
            View().Redraw();
    });
}

// In a network game only the machine that runs the phase plays the computer's side:
// every other machine follows its messages.
void AIMenu::ResumeAI()
{
    if (Engine().AIMode(Engine().SideToMove()) != AI::kManual && (!IsNetworkPlay() || RunsPhase()))
        StartAI();
}

bool AIMenu::ComputerMidAction() const
{
    return InStep() ||
           (IsArmed() && m_steps->SubStepNow() == AIStep::kCarryOut && m_steps->KindNow() != AIStep::kMove);
}

// The side to move changed hands mid-phase, at the same message on every machine.
// A machine that no longer plays it stops its computer where it stands, between
// two actions; the one that plays it now starts its computer on the rest of the
// phase, once the event that told it has returned (a phase that begins meanwhile
// starts it itself).
void AIMenu::MoverChangedHands()
{
    if (!RunsPhase()) {
        if (IsArmed())
            StopMachine(true);
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (RunsPhase() && !IsArmed() && !InStep() && !_game_over)
            ResumeAI();
    });
}

void AIMenu::OnActivateAI()
{
    if (!IsNormalMode() && !IsEmailAutoFire()) {
        ErrorMessage(kSpecialModes);
        return;
    }
    if (_in_pause) {
        ErrorMessage("No A/I changes while action is paused, to unpause click the '||' Toolbar button");
        return;
    }
    View().ClearOverlay();
    View().ClearHighlight();
    ClearMessage();
    m_timer->stop();
    m_want_timer = false;
    m_start_wanted = false;
    RunStep([this] {
        m_steps->ActivateAI();
        if (View().AIOrdersShown())
            View().Redraw();
    });
}

void AIMenu::AICallback()
{
    if (m_guard > 0 || _in_pause) {
        m_tick_wanted = true;
        return;
    }
    // A box or dialog of a command is up (the Action Speed box of a speed key
    // pressed while the computer plays): the step waits until it is closed, so that
    // the step's own boxes and the next phase's box come after it, never over it.
    // Under the jump dialog the steps go on, and only the phase's end, which
    // brings the boxes of the next phase's start, waits for it to close.
    if (XcNestedRun::HoldsPlay() || (SeeThroughDialogOpen() && Steps().SubStepNow() == AIStep::kNoneLeft)) {
        m_tick_wanted = false;
        m_want_timer = true;
        m_timer->start(XcNestedRun::kRecheckMs);
        return;
    }
    m_tick_wanted = false;
    m_want_timer = false;
    m_timer->stop();
    // The step the action window held is the one taken now, however it came.
    if (m_action != nullptr && m_action->HoldsStep())
        m_action->Release();
    GameEngine& e = Engine();
    if (e.AIMode(e.SideToMove()) == AI::kManual && Steps().KindNow() != AIStep::kManualFire &&
        Steps().SubStepNow() != AIStep::kNoneLeft) {
        StopMachine(true);
        return;
    }
    ++m_steps_taken;
    RunStep([this] {
        const int sub = m_steps->SubStepNow();
        const int kind = m_steps->KindNow();
        const bool run = m_action != nullptr && m_action->IsRunning();
        if (sub == AIStep::kNoneLeft)
            RepaintForStep();
        PushContinuous(m_action, run, static_cast<int>(SideDelay()));
        const AIStep::Tick tick = m_steps->AICallback();
        PopContinuous();
        if (sub == AIStep::kAnnounce)
            RepaintForStep();
        // In a network game every machine takes the plan of the computer that
        // played the phase before its end, so that the battles stay one.
        if (tick == AIStep::Tick::PhaseEnds && IsNetworkPlay())
            Net().SendPlan();
        if (tick == AIStep::Tick::PhaseEnds ||
            (tick == AIStep::Tick::ManualPassDone && kind == AIStep::kManualFire && IsEmailAutoFire()))
            AdvanceNext(true);
    });
}

void AIMenu::CentreForStep(HexCoor hex)
{
    if (SideDelay() != 0) {
        CenterHex(hex.column, hex.row, false);
        return;
    }
    SetHex(hex.column, hex.row);
    View().ShowHex(hex.column, hex.row, false);
}

void AIMenu::RepaintForStep()
{
    // At top speed the next step follows at once: the paint is left to the event
    // loop, which takes it before the step's timer; every part of the window
    // changed by the step has asked for it already.
    if (SideDelay() != 0)
        repaint();
}

void AIMenu::StopAI()
{
    if (m_guard > 0) {
        m_stop_requested = true;
        return;
    }
    StopMachine(false);
    m_steps->StopAI();
    ClearFireMarks();
}

void AIMenu::OnTimer(int id)
{
    ModemMenu::OnTimer(id);
    if (id != kStepTimer)
        return;
    m_timer->stop();
    m_want_timer = false;
    AICallback();
}

void AIMenu::keyPressEvent(QKeyEvent* event)
{
    ModemMenu::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat())
        StopAI();
}

void AIMenu::closeEvent(QCloseEvent* event)
{
    if (m_guard > 0) {
        // The step ends first, its waits cut short; the close is taken then.
        m_close_requested = true;
        WaitService::Instance().Cut();
        event->ignore();
        return;
    }
    m_timer->stop();
    ModemMenu::closeEvent(event);
    if (!event->isAccepted()) {
        if (m_want_timer && !_in_pause)
            m_timer->start(static_cast<int>(SideDelay()));
        return;
    }
    m_want_timer = false;
    m_tick_wanted = false;
    if (m_action != nullptr)
        m_action->Release();
    KillDialogs();
}

bool AIMenu::RefuseCommand(int id)
{
    if (ModemMenu::RefuseCommand(id))
        return true;
    if (m_guard == 0 || id == 108 /* File > Exit: the close waits for the step */)
        return false;
    std::vector<MenuEntry> entries;
    MenuEntries(entries);
    for (const MenuEntry& entry : entries)
        if (entry.id == id && ChangesBattle(entry.menu)) {
            ErrorMessage(kStepRefusal);
            return true;
        }
    // Next in phase play has no menu of its own.
    if (id == 201) {
        ErrorMessage(kStepRefusal);
        return true;
    }
    return false;
}

// ---- the order dialog ----

bool AIMenu::OrderWaitsForPick() const
{
    return m_orders != nullptr && m_orders->IsPending();
}

void AIMenu::SetOrderHex(HexCoor hex)
{
    if (OrderWaitsForPick())
        m_orders->SetOrderHex(hex.column, hex.row);
}

void AIMenu::ShowOrderOnMap()
{
    if (!m_orders->IsPending()) {
        repaint();
        View().ShowOrder(Order());
        return;
    }
    const Order& order = m_orders->CurrentOrder();
    View().ShowOrder(order);
    HexCoor where;
    if (order.organization != nullptr)
        if (const Assess* record = Engine().Orders().FindAssess(order.organization))
            where = record->Centre();
    if (Engine().OnMap(where.column, where.row))
        View().ShowHex(where.column, where.row, false);
    if (Engine().OnMap(order.objective.column, order.objective.row))
        SetHex(order.objective.column, order.objective.row);
    else if (Engine().OnMap(where.column, where.row))
        SetHex(where.column, where.row);
}

void AIMenu::AcceptOrder(const Order& order, const List<Order>& alternatives)
{
    Engine().PlaceGoals(order, alternatives);
    if (_in_pause) {
        m_start_wanted = true;
        return;
    }
    QTimer::singleShot(0, this, [this] { OnCommand(ID_AI_ACTIVATE); });
}

// ---- reaction fire ----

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
    Guard guard(*this);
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
    WaitService::Instance().Wait(delay);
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
    // The target's place as the fire record holds it after the fire, where this
    // map draws the fire line; the engine's target counter is an index among the
    // hex's units, no place.
    ModemFire(engine.firingCounter, firing, engine.fireAtPlace, target);
    ReportMessage(report.Text(), "Fire Report", target.column, target.row);
    if (OptionRegistry::GetBool("onmap"))
        ModemHexReport(report.Text(), target);
    else
        ModemHexReport((report + detail).Text(), target);
    ClearOld();
    // What queued up meanwhile is handled under the guard: no command that
    // changes the battle runs inside the chain.
    WaitService::Instance().Serve();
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
    m_steps->ClearFireRecord();
    if (engine.OnMap(firing.column, firing.row) && engine.OnMap(target.column, target.row))
        View().RedrawBetween(firing.column, firing.row, target.column, target.row);
    if (engine.OnMap(target.column, target.row))
        View().RedrawHex(target.column, target.row);
    RefreshMeleeHex();
}

// ---- speeds and the pause ----

uint32_t AIMenu::SpeedUp(uint32_t delay)
{
    return static_cast<uint32_t>(static_cast<double>(delay) * 0.75);
}

uint32_t AIMenu::SlowDown(uint32_t delay)
{
    if (delay == 0)
        return kDefaultDelay;
    if (delay < 16384)
        return static_cast<uint32_t>(static_cast<double>(delay) * 1.3333333333333333);
    return delay;
}

void AIMenu::OnDefaultSpeedAI()
{
    Global_IsAI = kDefaultDelay;
}

void AIMenu::SpeedCommand(int id)
{
    const int side = Engine().SideToMove();
    switch (id) {
    case ID_SPEED_TOP:
        SetDelay(side, 0);
        // The window holds the next step: it is taken, as Step takes it.
        if (m_action != nullptr && m_action->HoldsStep())
            m_action->OnStep();
        else if (m_action != nullptr)
            m_action->hide();
        break;
    case ID_SPEED_UP:
        SetDelay(side, SpeedUp(DelayNow(side)));
        break;
    case ID_SPEED_DEFAULT:
        SetDelay(side, kDefaultDelay);
        break;
    case ID_SPEED_SLOW:
        SetDelay(side, SlowDown(DelayNow(side)));
        break;
    case ID_SPEED_AI_TOP:
        Global_IsAI = 0;
        break;
    case ID_SPEED_AI_UP:
        Global_IsAI = SpeedUp(Global_IsAI);
        break;
    case ID_SPEED_AI_DEFAULT:
        OnDefaultSpeedAI();
        break;
    case ID_SPEED_AI_SLOW:
        Global_IsAI = SlowDown(Global_IsAI);
        break;
    case ID_SPEED_REPLAY_TOP:
        Global_Delay_In_Replay = 0;
        break;
    case ID_SPEED_REPLAY_UP:
        Global_Delay_In_Replay = SpeedUp(Global_Delay_In_Replay);
        break;
    case ID_SPEED_REPLAY_DEFAULT:
        Global_Delay_In_Replay = kDefaultDelay;
        break;
    case ID_SPEED_REPLAY_SLOW:
        Global_Delay_In_Replay = SlowDown(Global_Delay_In_Replay);
        break;
    case ID_SPEED_ALL_TOP:
        Global_Delay = Global_IsAI = Global_Delay_In_Replay = 0;
        break;
    case ID_SPEED_ALL_DEFAULT:
        Global_Delay = Global_IsAI = Global_Delay_In_Replay = kDefaultDelay;
        break;
    default:
        return;
    }
    // The settings follow at once, so that a run that ends abruptly keeps them.
    OptionRegistry::Find("delay")->Assign(static_cast<int>(Global_Delay));
    OptionRegistry::Find("delayisai")->Assign(static_cast<int>(Global_IsAI));
    OptionRegistry::Find("delayinreplay")->Assign(static_cast<int>(Global_Delay_In_Replay));
    if (OptionRegistry::GetBool("confirmspeeds"))
        OnShowSpeedAll();
}

void AIMenu::OnShowSpeedAll()
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "Game Action Delays (in milliseconds):\n\nPlayer Turn\t\t\t%-6d\nAI Turn\t\t\t\t%-6d\nReplay\t\t\t\t%-"
                  "6d\n\nSmaller is faster, 0 is fastest, 1024 is default\n\nAt speeds faster than default, no sound",
                  static_cast<int>(Global_Delay), static_cast<int>(Global_IsAI),
                  static_cast<int>(Global_Delay_In_Replay));
    MessageBoxX(text, "Action Speed", MB_OK);
}

void AIMenu::OnPause()
{
    _in_pause = !_in_pause;
    const int side = Engine().SideToMove();
    if (_in_pause) {
        // The machine holds where it stands: a wanted tick stays wanted.
        m_timer->stop();
        if (m_action != nullptr)
            m_action->KillTimer();
        if (_isai[side])
            StatusText("If A/I is paused, to unpause click the '||' Toolbar button");
        else
            StatusText("If game action is paused, to unpause click the '||' Toolbar button (or anywhere else), "
                       "otherwise press any key");
        return;
    }
    ClearMessage();
    if (m_guard > 0)
        return; // the step's end arms what is wanted
    if (m_start_wanted) {
        m_start_wanted = false;
        StartAI();
        return;
    }
    if (m_tick_wanted) {
        m_tick_wanted = false;
        m_want_timer = true;
    }
    if (m_want_timer)
        m_timer->start(static_cast<int>(SideDelay()));
    else if (m_action != nullptr)
        m_action->ArmRun();
}

// ---- modes ----

void AIMenu::SetSideMode(int side, int mode)
{
    const bool permitted = IsNormalMode() || (mode != 3 && side == LocalSide());
    if (!permitted) {
        ErrorMessage(kSpecialModes);
        return;
    }
    GameEngine& e = Engine();
    switch (mode) {
    case 0:
        e.SetManual(side);
        break;
    case 1:
        if (!LeaderDialog(side))
            return;
        break;
    case 2:
        e.SetFull(side, false);
        break;
    default:
        e.SetFullFOW(side);
        break;
    }
    _isai[side] = mode != 0;
    SetChanged(true);
    View().Redraw();
    ShowCurrentHex();
    // Manual stops nothing that runs: a machine under way goes on until Escape.
    if (mode != 0)
        ResumeAI();
}

bool AIMenu::LeaderDialog(int side)
{
    AutoScrollPause pause;
    ::LeaderDialog dialog(this, Engine(), side, View().SymbolSheet50());
    EscapeSeen escape(dialog);
    RunModalDialog(dialog, "LeaderDialog");
    if (escape.seen)
        return false;
    // The chosen leaders count when the dialog ended with OK or by its close box.
    Engine().SetSemi(side, dialog.Chosen());
    _isai[side] = true;
    return true;
}

void AIMenu::OnAdvantage()
{
    AutoScrollPause pause;
    AdvantageDialog dialog(this, Engine().Advantage());
    if (RunModalDialog(dialog, "AdvantageDialog") != QDialog::Accepted)
        return;
    if (!IsNormalMode()) {
        ErrorMessage("Advantage value cannot be changed during Special modes");
        return;
    }
    Engine().SetAdvantage(dialog.Advantage());
    SetChanged(true);
}

void AIMenu::OnSetADF()
{
    AutoScrollPause pause;
    GameEngine& e = Engine();
    if (e.HasRule(kRuleManualDefensiveFire) && !e.HasRule(0x400)) {
        ErrorMessage("Auto Defensive Fire Optional Rule not set");
        return;
    }
    if (!IsLocalControl()) {
        ErrorMessage("Cannot set Auto Defensive Fire while under Remote Control");
        return;
    }
    // The values are the side's, which every machine of the battle holds: its
    // Commander sets them for all.
    if (!IsCommander()) {
        ErrorMessage("Only the Commander of your side can set Auto Defensive Fire");
        return;
    }
    const int side = e.SideToMove();
    const int infantry = kAutoFireOther0 + side;
    const int guns = kAutoFireGuns0 + side;
    const AskedPhase asked = PhaseAsked(AskedRight::Commander);
    ADFDialog dialog(this, e.AutoFireLevel(infantry), e.AutoFireLevel(guns));
    if (RunModalDialog(dialog, "ADFDialog") != QDialog::Accepted || !StillInPhase(asked))
        return;
    // A level other than Min and Med is Max; every machine stores it as such.
    const auto level = [](int value) { return value == 0 || value == 1 ? value : 2; };
    e.SetAutoFireLevel(infantry, level(dialog.Value(0)));
    e.SetAutoFireLevel(guns, level(dialog.Value(1)));
    SetChanged(true);
    Net().PutData(session_text::AutoFire(side, e.AutoFireLevel(infantry), e.AutoFireLevel(guns)), 0);
}

// ---- menus ----

void AIMenu::BattleCommands(std::set<int>& ids) const
{
    ModemMenu::BattleCommands(ids);
    // The speeds of the side to move and the pause of the game action; the speeds
    // of computer play and of replays are settings of their own.
    ids.insert({ID_SPEED_TOP, ID_SPEED_UP, ID_SPEED_DEFAULT, ID_SPEED_SLOW, ID_PAUSE});
}

void AIMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    ModemMenu::MenuEntries(entries);
    const MenuEntry items[] = {
        {"A/I", ID_AI_UNION_MANUAL, "Union (Manual)"},
        {"A/I", ID_AI_UNION_SEMI, "Union (Commander Control)..."},
        {"A/I", ID_AI_UNION_AUTO, "Union (Automatic)"},
        {"A/I", ID_AI_UNION_AUTO_FOW, "Union (Automatic with Fog-of-War)"},
        {"A/I", 0, ""},
        {"A/I", ID_AI_CONF_MANUAL, "Rebel (Manual)"},
        {"A/I", ID_AI_CONF_SEMI, "Rebel (Commander Control)..."},
        {"A/I", ID_AI_CONF_AUTO, "Rebel (Automatic)"},
        {"A/I", ID_AI_CONF_AUTO_FOW, "Rebel (Automatic with Fog-of-War)"},
        {"A/I", 0, ""},
        {"A/I", ID_AI_ADVANTAGE, "Set Advantage"},
        {"A/I", ID_AI_ADF, "Adjust Auto Defensive Fire\tAlt+F"},
        {"A/I", ID_AI_ACTIVATE, "Activate A/I\tAlt+;"},
        {"Settings", ID_SPEED_TOP, "Action Speed>Top Speed\tF8"},
        {"Settings", ID_SPEED_UP, "Action Speed>Speed Up\tF7"},
        {"Settings", ID_SPEED_DEFAULT, "Action Speed>Default Speed\tF6"},
        {"Settings", ID_SPEED_SLOW, "Action Speed>Slow Down\tF5"},
        {"Settings", ID_SPEED_AI_TOP, "Action Speed>AI Play>Top Speed\tAlt+F8"},
        {"Settings", ID_SPEED_AI_UP, "Action Speed>AI Play>Speed Up\tAlt+F7"},
        {"Settings", ID_SPEED_AI_DEFAULT, "Action Speed>AI Play>Default Speed\tAlt+F6"},
        {"Settings", ID_SPEED_AI_SLOW, "Action Speed>AI Play>Slow Down\tAlt+F5"},
        {"Settings", ID_SPEED_REPLAY_TOP, "Action Speed>Replay>Top Speed\tCtrl+F8"},
        {"Settings", ID_SPEED_REPLAY_UP, "Action Speed>Replay>Speed Up\tCtrl+F7"},
        {"Settings", ID_SPEED_REPLAY_DEFAULT, "Action Speed>Replay>Default Speed\tCtrl+F6"},
        {"Settings", ID_SPEED_REPLAY_SLOW, "Action Speed>Replay>Slow Down\tCtrl+F5"},
        {"Settings", ID_PAUSE, "Action Speed>Pause/Unpause\tF9"},
        {"Settings", ID_SPEED_ALL_TOP, "Action Speed>Top Speed All"},
        {"Settings", ID_SPEED_ALL_DEFAULT, "Action Speed>Default Speed All"},
        {"Settings", ID_SPEED_SHOW_ALL, "Action Speed>Show All Speeds"},
        {"Settings", ID_SPEED_CONFIRM, "Action Speed>Confirm Speed Changes"},
    };
    entries.insert(entries.end(), std::begin(items), std::end(items));
}

bool AIMenu::OnCommand(int id)
{
    switch (id) {
    case ID_AI_UNION_MANUAL:
    case ID_AI_UNION_SEMI:
    case ID_AI_UNION_AUTO:
    case ID_AI_UNION_AUTO_FOW:
        SetSideMode(0, id - ID_AI_UNION_MANUAL);
        return true;
    case ID_AI_CONF_MANUAL:
    case ID_AI_CONF_SEMI:
    case ID_AI_CONF_AUTO:
    case ID_AI_CONF_AUTO_FOW:
        SetSideMode(1, id - ID_AI_CONF_MANUAL);
        return true;
    case ID_AI_ADVANTAGE:
        OnAdvantage();
        return true;
    case ID_AI_ADF:
        OnSetADF();
        return true;
    case ID_AI_ACTIVATE:
        OnActivateAI();
        return true;
    case ID_PAUSE:
        OnPause();
        return true;
    case ID_SPEED_SHOW_ALL:
        OnShowSpeedAll();
        return true;
    case ID_SPEED_CONFIRM:
        OptionRegistry::SetValue("confirmspeeds", OptionRegistry::GetBool("confirmspeeds") ? 0 : 1);
        return true;
    default:
        break;
    }
    if (id >= ID_SPEED_TOP && id <= ID_SPEED_ALL_DEFAULT) {
        SpeedCommand(id);
        return true;
    }
    return ModemMenu::OnCommand(id);
}

void AIMenu::OnUpdateCommand(int id, CommandState& state)
{
    ModemMenu::OnUpdateCommand(id, state);
    if (id < ID_AI_UNION_MANUAL || id > ID_AI_CONF_AUTO_FOW)
        return;
    const int side = id >= ID_AI_CONF_MANUAL ? 1 : 0;
    const int mode = (id - ID_AI_UNION_MANUAL) % 4;
    GameEngine& e = Engine();
    const int now = e.AIMode(side);
    const bool fow = e.IsFOW(side);
    bool on = false;
    switch (mode) {
    case 0:
        on = now == AI::kManual;
        break;
    case 1:
        on = now == AI::kCommanderControl;
        break;
    case 2:
        on = now == AI::kFullControl && !fow;
        break;
    default:
        on = now == AI::kFullControl && fow;
        break;
    }
    state.check = on ? 1 : 0;
}
