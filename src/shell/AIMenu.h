#pragma once

#include "ai/AIStep.h"
#include "shell/ModemMenu.h"

#include <functional>
#include <memory>
#include <vector>

class AIAction;
class Item;
class OrderDialog;
class QTimer;

// The A/I menu's layer: the computer's steps for the side to move (the step
// machine shared with the headless self-play) paced by the side's delay, the
// A/I action window and the order dialog of Commander Control, the four control
// modes of each side with the advantage and automatic defensive fire, the action
// speeds and the pause, and the display of the engine's reaction fire, after the
// player's own actions and, through the callback the steps install in the
// engine, during the computer's moves.
//
// One tick is one step of the machine, run from timer 1 (or the action window's
// Step); control then returns to the event loop. A step guard is on while a step
// runs: its waits go through the wait service, which keeps the window served,
// and commands that would change the battle or start a step are refused until it
// ends. A pause holds the machine where it stands; Escape, Cancel and a close
// asked during a step are taken at its end.
class AIMenu : public ModemMenu
{
  public:
    AIMenu(bool campaign, int campaign_number);
    ~AIMenu() override;

    // The main window's timer of the steps.
    static constexpr int kStepTimer = 1;
    // The refusal of a command that would change the battle while a step runs.
    static constexpr const char* kStepRefusal = "Not while the computer is taking a step";

    enum AICommand : int {
        ID_AI_UNION_MANUAL = 900,
        ID_AI_UNION_SEMI = 901,
        ID_AI_UNION_AUTO = 902,
        ID_AI_UNION_AUTO_FOW = 903,
        ID_AI_CONF_MANUAL = 904,
        ID_AI_CONF_SEMI = 905,
        ID_AI_CONF_AUTO = 906,
        ID_AI_CONF_AUTO_FOW = 907,
        ID_AI_ADVANTAGE = 908,
        ID_AI_ADF = 909,
        ID_AI_ACTIVATE = 910,
        ID_SPEED_TOP = 1609,
        ID_SPEED_UP = 1610,
        ID_SPEED_DEFAULT = 1611,
        ID_SPEED_SLOW = 1612,
        ID_SPEED_AI_TOP = 1613,
        ID_SPEED_AI_UP = 1614,
        ID_SPEED_AI_DEFAULT = 1615,
        ID_SPEED_AI_SLOW = 1616,
        ID_SPEED_REPLAY_TOP = 1617,
        ID_SPEED_REPLAY_UP = 1618,
        ID_SPEED_REPLAY_DEFAULT = 1619,
        ID_SPEED_REPLAY_SLOW = 1620,
        ID_PAUSE = 1621,
        ID_SPEED_ALL_TOP = 1622,
        ID_SPEED_ALL_DEFAULT = 1623,
        ID_SPEED_SHOW_ALL = 1624,
        ID_SPEED_CONFIRM = 1625,
    };

    // The speed arithmetic: 3/4 (1 becomes 0); 4/3 below 16384, 0 becomes 1024.
    static uint32_t SpeedUp(uint32_t delay);
    static uint32_t SlowDown(uint32_t delay);

    // The order dialog's pick of a hex from the map while an order is pending.
    virtual bool OrderWaitsForPick() const;
    virtual void SetOrderHex(HexCoor hex);

    // Starts the steps for the side to move: the plan asked for, the order dialog
    // when Commander Control stops at an organisation of the player, else the
    // first announcement.
    virtual void StartAI();
    // Starts the steps when the side to move is under the computer.
    virtual void ResumeAI();
    // Escape: the steps stop and the fire marks are cleared (at the end of a
    // running step).
    virtual void StopAI();
    // The computer's speed back to its default.
    virtual void OnDefaultSpeedAI();
    // "Activate A/I": the computer plays the side to move (one fire pass for a
    // side played by hand).
    virtual void OnActivateAI();
    // The leaders a side under Commander Control gives orders to, chosen by the
    // player; the side then passes to Commander Control of those leaders. False
    // when the player pressed Escape: the side keeps its mode.
    virtual bool LeaderDialog(int side);

    // One tick of the machine (timer 1, Step, Run): taken now, or when the step
    // running or the pause ends.
    void AICallback();
    // F9: the game action paused or continued.
    void OnPause();
    void OnShowSpeedAll();

    // Reaction fire at the hex after an action there: when the engine's trip wire
    // fires, the fire reports are shown (with `reselect` the panel's selected
    // counters stay selected at the target hex); true when some fire was resolved.
    virtual bool CheckReactionFire(HexCoor hex, bool reselect);
    // Shows and resolves the pending reaction fire and every further fire it sets
    // off at its target: the map centred on each target when `centre` is set,
    // the fire effects, "Fire Report", the broadcasts.
    virtual void ShowFireReport(bool reselect, bool centre);
    // The engine's fire record forgets its hexes and the marks between them go.
    virtual void ClearFireMarks();

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;
    void BattleCommands(std::set<int>& ids) const override;
    void OnUpdateCommand(int id, CommandState& state) override;
    bool RefuseCommand(int id) override;
    void OnTimer(int id) override;
    void MakeDialogs() override;
    void KillDialogs() override;
    void HideDialogs() override;

    // The step machine the window drives.
    AIStep& Steps() { return *m_steps; }
    AIAction* ActionWindow() const { return m_action; }
    OrderDialog* Orders() const { return m_orders; }
    // Whether a step (or a reaction-fire display) runs now.
    bool InStep() const { return m_guard > 0; }
    void MoverChangedHands() override;
    bool ComputerMidAction() const override;
    // Whether the machine waits for a tick: timer 1 armed (or held by the pause),
    // or the action window holding the next step.
    bool IsArmed() const;
    bool IsStepTimerActive() const;
    // Steps taken since the window was made.
    int StepsTaken() const { return m_steps_taken; }
    // Whether the steps at top speed draw the hexes they redraw once a frame (on by
    // default; off, each redraw is drawn at once).
    void SetDeferredRedrawsAtTopSpeed(bool on) { m_defer_at_top_speed = on; }
    // Whether a frame of top-speed steps waits to be drawn.
    bool FrameHeld() const { return m_frame_held; }
    // Called when the between-phase processing of a new phase is done (tests
    // compare the battle there with headless play).
    void SetPhaseObserver(std::function<void()> observer) { m_phase_observer = std::move(observer); }

  protected:
    int OnCreate() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    class WindowSteps;
    friend class WindowSteps;
    class Guard;

    // What the current chain of reaction fire is shown with. The engine's own
    // callback (during a computer move) shows it centred, without reselection.
    struct FireDisplay {
        bool reselect = false;
        bool centre = true;
        // The items of the counters selected in the panel when the fire started.
        std::vector<const Item*> selected;
    };
    void FireStarts(HexCoor firing, HexCoor target, int firer, bool first);
    void FireShown(const TextString& report, const TextString& detail, HexCoor firing, HexCoor target);
    void FiresEnd();
    // Waits the side's delay with the wait cursor, the window served.
    void PauseForReading();
    // The rows at the hex of the counters whose items are listed, in stack order.
    std::vector<int> RowsOf(HexCoor hex, const std::vector<const Item*>& items);

    // Runs one step of the machine under the guard (inside a step: at once).
    template <class F> void RunStep(F&& step);
    // The guard's end: a close, a stop or the next tick asked during the step.
    void EndOfStep();
    // The view's redraws deferred and the panel's paints held for the frame (top
    // speed), and both let go at the frame's end.
    void HoldForFrame();
    void ReleaseFrame();
    // The next tick after the side's delay (timer 1), now or at the step's end.
    void ArmTimer();
    // The machine stops: no timer, no held step; `drop` drops an announced fire
    // or melee with its marks.
    void StopMachine(bool drop);
    // The window repainted after a step: at once, or at top speed by the event loop.
    void RepaintForStep();
    // The view brought to the hex of a step (CenterHex, without its immediate
    // repaint at top speed).
    void CentreForStep(HexCoor hex);
    // The side's delay as the timers use it (a pause is not waited out here).
    uint32_t SideDelay() const;
    // Mode commands of a side: 0 Manual, 1 Commander Control, 2 Automatic,
    // 3 Automatic with Fog-of-War.
    void SetSideMode(int side, int mode);
    void OnAdvantage();
    void OnSetADF();
    void SpeedCommand(int id);
    // The order dialog's callbacks.
    void ShowOrderOnMap();
    void AcceptOrder(const Order& order, const List<Order>& alternatives);

    std::unique_ptr<WindowSteps> m_hooks;
    std::unique_ptr<AIStep> m_steps;
    FireDisplay m_fire;
    AIAction* m_action = nullptr;
    OrderDialog* m_orders = nullptr;
    QTimer* m_timer = nullptr;
    // At top speed the view and the panel draw what the steps changed at most once
    // a frame: held from a step until this timer ends the frame.
    QTimer* m_frame = nullptr;
    bool m_frame_held = false;
    int m_guard = 0;
    int m_steps_taken = 0;
    // Timer 1 is wanted (held while a step runs or the game is paused).
    bool m_want_timer = false;
    // A tick came while a step ran or the game was paused.
    bool m_tick_wanted = false;
    bool m_stop_requested = false;
    bool m_close_requested = false;
    // An order accepted while paused starts the steps at the unpause.
    bool m_start_wanted = false;
    bool m_defer_at_top_speed = true;
    std::function<void()> m_phase_observer;
};
