#pragma once

#include "foundation/TextString.h"
#include "model/Direction.h"
#include "platform/Window.h"
#include "shell/Commands.h"
#include "shell/GameEngine.h"
#include "shell/MapView.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Counter;
class HexInfo;
class MapStatus;
class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class RandomSC;
class SoundsDat;
class XCCurtain;
class XCDrawnToolBar;
class XCSoundDS;

// The main window's base layer. It owns what the whole run shares (the engine, the
// map view, the hex panel, the status bar), declares the operations through which
// the menu layers call one another, and handles creation, the first paint, layout,
// the arrow keys and destruction. Every layer's creation runs after its base's.
class ApplWindow : public XCWindow
{
  public:
    static constexpr int kPanelWidth = 188;
    static constexpr int kPanelHeight = 125;

    // The engine is made here unless one is given (tests give engines of their own).
    ApplWindow(bool campaign, int campaign_number, std::unique_ptr<GameEngine> engine = nullptr);
    ~ApplWindow() override;

    // Makes the engine of a window made without one; tests install engines of their
    // own kind. An empty factory puts the plain engine back. Returns the one it replaced.
    using EngineFactory = std::function<std::unique_ptr<GameEngine>()>;
    static EngineFactory SetEngineFactory(EngineFactory factory);

    // Makes the window's children, settings and menus (the layers' creation chain);
    // -1 when it failed.
    int Create();
    // Writes the settings back and drops the dialogs; run once before deletion.
    void Destroy();

    // The chain's operations; the base bodies are neutral.
    virtual void HideDialogs() {}
    virtual void Reset();
    virtual bool Startup();
    virtual void MakeDialogs() {}
    virtual void KillDialogs() {}
    virtual void GetStatusLine(TextString& text);
    virtual bool AdvanceNext(bool) { return true; }
    virtual bool IsLocalControl() { return true; }
    virtual bool CheckStartup() { return true; }
    virtual bool NewPhase() { return true; }

    // Runs a command from the most derived layer down; false when no layer has it.
    virtual bool OnCommand(int id);
    // Whether a command given now by menu, key or button is refused (the layer
    // that refuses says why); none is in the base.
    virtual bool RefuseCommand(int) { return false; }
    // The menu items of this layer and those below it, base first.
    virtual void MenuEntries(std::vector<MenuEntry>& entries) const;
    // The commands outside the battle's menus (Turn, Command, Melee, Units, Info,
    // View, A/I) that act on a battle, of this layer and those below it.
    virtual void BattleCommands(std::set<int>& ids) const;
    // A command's state for its menu item, button and keys, from the most derived
    // layer down; `state` comes enabled when a layer lists the command.
    virtual void OnUpdateCommand(int id, CommandState& state);

    // ---- commands: one action per command id for its menu item, button and keys ----
    // Runs a command as its menu item, button or key does: only when enabled, then
    // every command's state is brought up to date. False when it did not run.
    bool TriggerCommand(int id);
    // Runs every update handler and puts the states on the actions and buttons.
    void UpdateCommands();
    // Whether a battle is in play. Without one (from the program's start until a
    // battle is read) the map and the panel show nothing and the commands that act
    // on a battle or on its picture are greyed and refused; the next Startup ends it.
    bool HasBattle() const { return !m_no_battle; }
    void MarkNoBattle();
    bool NeedsBattle(int id) const { return m_battle_commands.count(id) != 0; }
    // A battle was read and is about to be shown: its commands and the panel come
    // back, and the first battle of an empty window takes the start view; the view
    // shows it from its Startup on. Startup runs it; so does any other way of
    // starting a battle's display.
    void EndNoBattle();
    // The view a battle opens in: the command line's start zoom when one was given,
    // else the setting "initial".
    static int StartZoom();
    // The action of a command id; null when no layer lists it.
    QAction* CommandAction(int id) const;
    // Whether some layer lists the command in its menus or keys.
    bool HandlesCommand(int id) const;
    // The menu text of a command with its key ("Hex Outlines (H)"); empty when unknown.
    QString CommandName(int id) const;

    // ---- report boxes ----
    // A result at a hex: the map text there with "onmap" on, else a report box
    // (shown only while the side to move has a delay of at least 1024 ms).
    void ReportMessage(const char* text, const char* title, int x, int y);
    // A command report for a side; dropped in continuous mode, in the unattended
    // test run, and while one is open.
    void CommandReport(const char* text, int side);
    void PushContinuous(QWidget* parent, bool continuous, int time);
    void PopContinuous();
    void SetReportDelay(int time);
    void RestoreReportDelay();
    QWidget* ReportParent() const { return m_report_parent; }
    int ReportTime() const { return m_report_time; }
    bool CommandReportOpen() const { return m_command_report_open; }
    // Continuous mode (command 1505).
    void SetContinuous(bool on) { m_continuous = on; }

    // ---- toolbar and status bar ----
    // Makes the toolbar of the current type and category.
    void MakeToolBar();
    void DeleteToolBar();
    // Rebuilds the toolbar for a new type or category and lays the window out again.
    void RemakeToolBarType(int type);
    void RemakeToolBarCategory(int category);
    // Wraps the toolbar's buttons into rows for a window `width` pixels wide.
    void WrapToolBar(int width);
    // The toolbar (an empty strip for the type none); null before creation.
    XCDrawnToolBar* ToolBar() const { return m_toolbar; }
    MapStatus& StatusBar() { return *m_map_status; }
    // How often the toolbar was made and wrapped (a resize only wraps).
    int ToolBarBuilds() const { return m_toolbar_builds; }
    int ToolBarWraps() const { return m_toolbar_wraps; }
    // The process-wide toolbar values.
    static int ToolBarType() { return s_toolbar_type; }
    static int ToolBarCategory() { return s_toolbar_category; }
    static int ToolBarHeight() { return s_toolbar_height; }
    static int RowHeight() { return s_row_height; }
    static int ButtonWidth() { return s_button_width; }

    // Move and Fire mode.
    bool IsMoveMode() const;
    void SetMoveMode(bool move);
    void RestoreMoveMode();
    // Sets the map cursor for the mode and the setting "cursorsize".
    void UpdateCursor();

    // ---- the current hex ----
    // Each refuses a hex off the map (an internal error, logged) and changes nothing.
    // Makes the hex current in the view, the panel (no unit selected) and the status bar.
    void SetHex(int x, int y);
    // SetHex unless the hex is already current; ends a pause.
    void ChangeHex(int x, int y);
    // The hex current with those units selected (panel rows, 0-based).
    void SetHexRange(int x, int y, const int* indices, int count);
    // SetHex or ChangeHex, then the window repainted and the hex brought into view.
    void CenterHex(int x, int y, bool centre);
    void MoveToHex(int x, int y, bool centre);
    void MoveToHex(HexCoor hex, bool centre) { MoveToHex(hex.column, hex.row, centre); }
    // The caption: "Campaign Game" in a campaign battle, else the scenario's.
    void ShowCaption();
    void ShowCurrentHex();
    void RefreshCurrentHex();
    // Redraws a hex whose contents changed; the current hex is shown again.
    void DisplayHex(int x, int y);
    // After an action at the hex: the battle changed, the hex, its neighbours and what
    // fog of war shows around it redrawn, and the hex made current.
    void FocusHex(int x, int y);
    // Redraws the fogged hexes around a hex whose leaders or spotted units may show
    // differently now: the neighbours, and with `wide` every hex within 6.
    void RedrawFogAround(int x, int y, bool wide);
    // The wide part alone: every spotted hex within 6 whose top side is under fog of war.
    void RedrawFogDistant(int x, int y);
    // After fire: the fire record cleared, the panel refreshed, both hexes and the
    // area between them redrawn.
    void ShowMove(int x1, int y1, int x2, int y2);
    void RefreshMeleeHex();
    // Brings the map's highlights up to date with the panel's selection (the
    // organisation highlight, command range, reachable hexes, fire range); the
    // panel calls it whenever its selection changes.
    void UpdateHighlights();

    // ---- messages ----
    // A refusal or error: the status line, and the beep when the setting "beep" is on.
    void ErrorMessage(const char* text);
    void StatusText(const char* text);
    // The status line from GetStatusLine.
    void ShowStatus();
    // "(x, y)" in the status bar's coordinates pane.
    void ShowCoordinates(int x, int y);
    QString CoordinatesText() const;
    // The status line again, the line-of-sight block and the map text cleared.
    void ClearMessage();
    // The engine's sight tests (spotting, the computer's choice of targets, reaction
    // fire) leave the hex that blocked the last one behind; it is marked on the map
    // only after a fire the player was refused. Forgets it before such hexes are drawn.
    void ForgetSightTest();
    // The trail of the last move cleared and its hexes redrawn.
    void ClearOld();
    // The beep of ErrorMessage; the product sounds the system's, tests count.
    void SetBeepHook(std::function<void()> beep) { m_beep = std::move(beep); }
    void SetStatusLine(const QString& text);
    QString StatusLine() const;

    // Lays the children out for a client area of w by h logical pixels.
    void OnSize(int w, int h);
    // Hides the map and the hex panel behind a blank cover, or shows them again,
    // and blanks the status bar (its line, the current hex's coordinates and the
    // control icon) while covered: between two players at one screen nothing of
    // the last player's view may show to the next.
    void CoverBattle(bool on);
    bool IsBattleCovered() const { return m_cover != nullptr && !m_cover->isHidden(); }

    GameEngine& Engine() { return *m_engine; }
    MapView& View() { return *m_view; }
    HexInfo& Panel() { return *m_panel; }
    bool IsCampaign() const { return m_campaign; }
    int CampaignNumber() const { return m_campaign_number; }
    bool IsContinuous() const { return m_continuous; }

    // Called, queued, each time Startup has drawn a battle (tests act on the window).
    void SetStartupObserver(std::function<void()> observer) { m_startup_observer = std::move(observer); }
    // The observer is told (from the event loop) that the start is over.
    void AnnounceStartup();

    // The full-screen-map flag.
    static bool FullScreenMap() { return s_full_screen; }
    // Flips the full-screen-map flag and lays the window out again.
    void ToggleFullScreen();

    // ---- sounds, music and the introduction (ApplWindowSound.cpp) ----
    // The message a finished music track posts to the window.
    static constexpr unsigned kMciNotify = 0x3B9;
    // The unit-sound guard: when it fires, the next movement sound plays whatever its kind.
    static constexpr int kSoundGuardTimer = 9;
    static constexpr int kSoundGuardMilliseconds = 4000;

    // Makes the window's sound player; tests install one that records. An empty
    // factory puts the real player back. Returns the one it replaced.
    using SoundPlayerFactory = std::function<std::unique_ptr<XCSoundDS>()>;
    static SoundPlayerFactory SetSoundPlayerFactory(SoundPlayerFactory factory);
    // Sees each firing, explosion and melee animation the effects start ("firing",
    // "explosion", "melee" at a hex) before the view plays it.
    using AnimationObserver = std::function<void(const char* kind, int x, int y)>;
    void SetAnimationObserver(AnimationObserver observer) { m_animation_observer = std::move(observer); }

    // Plays a file of the sounds folder once, when "sound" is on and the side to
    // move is not in fast play; the player's id or 0.
    int PlayEffect(const char* file_name);
    // The movement sound of a counter, once for a run of moves of one kind of unit.
    void PlayUnitSound(int x, int y, const Counter& counter);
    void MoveSound(int x, int y);
    void MoveSoundPath(int x, int y, const int* selected, int count);
    // Fire from a unit's hex at a target hex; `unit` may be null.
    void FireEffects(const Counter* unit, Direction facing, int x, int y, int target_x, int target_y);
    void FireEffectsAt(int x, int y, int index, int target_x, int target_y);
    void MeleeEffects(int x, int y);
    void MineEffects(const Counter* unit, int x, int y);
    // Background music from the music folder, a new track each time one ends.
    void StartMusic();
    void PlayMusicFile(const char* name);
    void StopMusic();
    // The curtain, the introduction video and the cover screen.
    void ShowIntro();
    // The window's timers; every layer's handler calls its base's first.
    virtual void OnTimer(int id);

    XCSoundDS& SoundPlayer() { return *m_sound_player; }
    const SoundsDat& SoundTable() const { return *m_sounds_dat; }
    char LastSoundLetter() const { return m_last_sound_letter; }
    int MusicSoundId() const { return m_music_id; }
    int MusicSerial() const { return m_music_serial; }
    const std::string& MusicTrack() const { return m_music_track; }
    bool HasCurtain() const { return m_curtain != nullptr; }
    // The letters of the sound files: a counter's movement sound and a unit's fire.
    static char UnitSoundLetter(const Counter& counter, bool on_water);
    static char WeaponSoundLetter(const SoundsDat& table, const Counter* unit);

  protected:
    // One layer's creation: the base's first; -1 stops.
    virtual int OnCreate();
    // The mouse wheel over the window; the base does nothing.
    virtual void OnMouseWheel(int /*delta*/) {}

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

    // Adds a window-wide key for a command. A key carrying the keypad modifier is a
    // key of the numeric keypad, told apart from the main block's key of the same
    // name (below).
    void AddKey(const KeyEntry& entry);
    // The text a toolbar button shows in pane 0 while the pointer is over it.
    void OnToolBarHover(unsigned id);
    // A refusal just shown replaces a button's help and holds against the help of
    // the button under the pointer.
    void HoldRefusal();
    // The toolbar button the pointer lies on, by where the pointer is; 0 for none.
    unsigned ButtonUnderPointer() const;
    // A button's help whose button the pointer has left gives the pane back to the
    // status line. Qt's leave event is not to be relied on: a popup menu or a
    // dialog closing over a button sends the button an enter event, and the leave
    // then goes to the popup, never to the button.
    void DropStaleHover();

  private:
    void TellStartupObserver();
    bool FilterTab(QObject* watched, QEvent* event);
    bool FilterKeypad(QObject* watched, QEvent* event);
    // F10, and Alt pressed and released alone, open the menu bar (ApplMenuKeys.cpp).
    bool FilterMenuKeys(QObject* watched, QEvent* event);
    bool AltOfDisabledWindow(const QWidget& widget, const QEvent& event) const;
    bool MenuBarKeeps(const QWidget& widget, QKeyEvent& key);
    bool MenuKeyPressed(const QWidget& widget, const QKeyEvent& key);
    void MenuKeyReleased(const QWidget& widget, const QKeyEvent& key);
    // Escape that closed the bar's last open menu: the bar gives the keyboard back.
    void MenuEscaped(const QWidget& widget, const QKeyEvent& key);
    // The first menu opened, the menu bar then in keyboard navigation; not while the
    // window is disabled or inactive.
    void OpenFirstMenu();
    // The command of a key event of the numeric keypad; 0 when none.
    int KeypadCommand(const QKeyEvent& key) const;
    // The end of a Tab hold: the panel's detail faces off, the unit strengths back.
    void EndTabHold();
    void InitializeConfig();
    void SaveConfig();
    void AttachNotifications();
    void AttachToolBarNotifications();
    // Stored toolbar types 1 and 2 read as 4 and 5, the category 3 as 0.
    static void NormaliseToolBarOptions();
    void BuildMenus();
    QAction* MakeAction(int id, const QString& text);
    QMenu* SubMenu(QMenu* top, QString& text);
    void AddArrowKeys();
    void OnFirstPaint();
    bool CheckHex(int x, int y, const char* function);
    void UpdateCommandRange(const std::vector<const Counter*>& selected);
    void UpdateReachableHexes(const std::vector<const Counter*>& selected);
    void UpdateFireRange(const std::vector<const Counter*>& selected);

    // Sounds: the construction and creation steps, the end-of-sound message.
    void MakeSounds();
    void CreateSounds();
    void OnMciNotify(uintptr_t first);
    int PlayVariant(int kind, char letter, const char* stem, int variants);
    RandomSC& Generator(int kind);
    void Animate(const char* kind, const Counter* unit, Direction facing, int side, int x, int y);

    bool m_campaign;
    int m_campaign_number;
    bool m_continuous = false;
    bool m_move_mode = true;
    bool m_previous_move_mode = true;
    bool m_first_paint = true;
    bool m_destroyed = false;

    // Owned for the whole run, deleted in this order by the destructor.
    std::unique_ptr<MapView> m_view;
    std::unique_ptr<HexInfo> m_panel;
    MapStatus* m_map_status = nullptr; // owned through the frame
    std::unique_ptr<GameEngine> m_engine;
    std::unique_ptr<SoundsDat> m_sounds_dat;
    std::unique_ptr<XCSoundDS> m_sound_player;

    // Sounds and music.
    std::string m_sounds_folder;
    std::string m_music_folder;
    std::string m_videos_folder;
    int m_music_id = 0;
    // Numbers the tracks started, so that only the playing one's end counts.
    int m_music_serial = 0;
    int m_last_sound_id = 0;
    char m_last_sound_letter = ' ';
    std::string m_music_track;
    XCCurtain* m_curtain = nullptr;
    QTimer* m_sound_guard = nullptr;
    // One generator per kind of effect (movement, weapon and explosion, melee, mine)
    // and one for the music, each made from the clock when first used.
    std::unique_ptr<RandomSC> m_random[5];
    AnimationObserver m_animation_observer;

    QWidget* m_client = nullptr;
    // The blank cover over the map and the panel, made when first needed.
    QWidget* m_cover = nullptr;
    // The reachable-hex list of the overlay.
    List<HexCoor> m_reachable;
    std::function<void()> m_beep;
    QString m_status_line;
    // The toolbar, a child of the client area at its top.
    XCDrawnToolBar* m_toolbar = nullptr;
    int m_toolbar_builds = 0;
    int m_toolbar_wraps = 0;
    bool m_hovering = false;
    unsigned m_refusal_button = 0; // the button whose help waits behind a refusal
    bool m_tab_held = false; // Tab pressed in this window and not yet released
    // Where Alt alone stands: pressed with nothing else yet, or released alone and
    // the menu bar's opening waiting for the events already queued.
    enum class AltAlone { kNone, kPressed, kReleased };
    AltAlone m_alt_alone = AltAlone::kNone;
    QWidget* m_report_parent = this;
    QWidget* m_saved_report_parent = this;
    bool m_saved_continuous = false;
    int m_report_time = 1024;
    int m_saved_report_time = 1024;
    bool m_command_report_open = false;
    QString m_hover_saved;
    std::map<int, QAction*> m_actions;
    // The commands' keys of the numeric keypad. The window claims every keypad key
    // before Qt's shortcuts, those that are not here too (they do nothing).
    std::vector<KeyEntry> m_keypad_keys;
    // The commands that act on the battle or on its picture: those of the battle's
    // menus and those the layers' BattleCommands name.
    std::set<int> m_battle_commands;
    bool m_no_battle = false;
    std::function<void()> m_startup_observer;
    bool m_observer_waits_for_show = false;

    static bool s_full_screen;
    static int s_toolbar_type;
    static int s_toolbar_category;
    static int s_row_height;
    static int s_toolbar_height;
    static int s_button_width;
};
