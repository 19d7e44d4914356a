#pragma once

#include "foundation/TextString.h"
#include "platform/Window.h"
#include "shell/Commands.h"
#include "shell/GameEngine.h"
#include "shell/MapView.h"

#include <functional>
#include <memory>
#include <vector>

class HexInfo;
class QLabel;
class QStatusBar;

// The main window's base layer. It owns what the whole run shares (the engine, the
// map view, the hex panel, the status bar), declares the operations through which
// the menu layers call one another, and handles creation, the first paint, layout,
// the arrow keys and destruction. Every layer's creation runs after its base's.
class ApplWindow : public XCWindow
{
  public:
    static constexpr int kPanelWidth = 188;
    static constexpr int kPanelHeight = 125;

    ApplWindow(bool campaign, int campaign_number);
    ~ApplWindow() override;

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
    // Brings the map's highlights up to date with the panel's selection; the
    // panel calls it whenever its selection changes.
    void UpdateHighlights();

    // Runs a command from the most derived layer down; false when no layer has it.
    virtual bool OnCommand(int id);
    // The menu items of this layer and those below it, base first.
    virtual void MenuEntries(std::vector<MenuEntry>& entries) const;

    // Move and Fire mode.
    bool IsMoveMode() const;
    void SetMoveMode(bool move);
    void RestoreMoveMode();
    // Sets the map cursor for the mode and the setting "cursorsize".
    void UpdateCursor();

    // Shows a hex: makes it current, redraws and scrolls it into view.
    void MoveToHex(HexCoor hex, bool centre);
    void SetStatusLine(const QString& text);
    QString StatusLine() const;

    // Lays the children out for a client area of w by h logical pixels.
    void OnSize(int w, int h);

    GameEngine& Engine() { return *m_engine; }
    MapView& View() { return *m_view; }
    HexInfo& Panel() { return *m_panel; }
    bool IsCampaign() const { return m_campaign; }
    int CampaignNumber() const { return m_campaign_number; }
    bool IsContinuous() const { return m_continuous; }

    // Called, queued, each time Startup has drawn a battle (tests act on the window).
    void SetStartupObserver(std::function<void()> observer) { m_startup_observer = std::move(observer); }

    // The full-screen-map flag.
    static bool FullScreenMap() { return s_full_screen; }

  protected:
    // One layer's creation: the base's first; -1 stops.
    virtual int OnCreate();
    // The mouse wheel over the window; the base does nothing.
    virtual void OnMouseWheel(int /*delta*/) {}

    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Adds a window-wide key for a command.
    void AddKey(const KeyEntry& entry);

  private:
    bool FilterTab(QObject* watched, QEvent* event);
    void InitializeConfig();
    void SaveConfig();
    void AttachNotifications();
    void BuildMenus();
    void AddArrowKeys();
    void OnFirstPaint();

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
    QStatusBar* m_status_bar = nullptr; // owned through the frame
    std::unique_ptr<GameEngine> m_engine;

    QWidget* m_client = nullptr;
    QLabel* m_status_label = nullptr;
    std::function<void()> m_startup_observer;

    static bool s_full_screen;
};
