#include "shell/ApplWindow.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Random.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "panels/HexInfo.h"
#include "platform/Curtain.h"
#include "platform/DrawnToolBar.h"
#include "platform/Prompt.h"
#include "platform/KeyModifiers.h"
#include "platform/Screens.h"
#include "platform/XCSoundDS.h"
#include "shell/Application.h"
#include "shell/BattleCaption.h"
#include "shell/MapStatus.h"
#include "shell/ReportDialog.h"
#include "shell/Settings.h"
#include "shell/SoundsDat.h"
#include "shell/ToolBarSets.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

bool ApplWindow::s_full_screen = false;
int ApplWindow::s_toolbar_type = ToolBarSets::kMedium;
int ApplWindow::s_toolbar_category = 0;
int ApplWindow::s_row_height = 0;
int ApplWindow::s_toolbar_height = 0;
int ApplWindow::s_button_width = 0;

const std::vector<const char*>& TopLevelMenus()
{
    static const std::vector<const char*> menus = {"File", "Turn",  "Command", "Melee",    "Units", "Info",
                                                   "View", "A/I",   "Modes",   "Settings", "Help"};
    return menus;
}

namespace
{
ApplWindow::EngineFactory& EngineMaker()
{
    static ApplWindow::EngineFactory factory;
    return factory;
}
} // namespace

ApplWindow::EngineFactory ApplWindow::SetEngineFactory(EngineFactory factory)
{
    EngineFactory old = std::move(EngineMaker());
    EngineMaker() = std::move(factory);
    return old;
}

ApplWindow::ApplWindow(bool campaign, int campaign_number, std::unique_ptr<GameEngine> engine)
    : m_campaign(campaign), m_campaign_number(campaign_number), m_engine(std::move(engine))
{
    TraceScope trace(1, "ApplWindow::ApplWindow");
    s_full_screen = false;
    const CommandLine& line = StartCommandLine();
    m_continuous = line.computer_both || line.unattended_test;
    if (!m_engine && EngineMaker())
        m_engine = EngineMaker()();
    if (!m_engine)
        m_engine = std::make_unique<GameEngine>();
    MakeSounds();
    // The client area holds the view and the panel, placed by OnSize.
    m_client = new QWidget(this);
    m_client->setObjectName("Client");
    setCentralWidget(m_client);
    m_client->installEventFilter(this);
    m_view = MakeMapView(*m_engine, m_client);
    m_view->setObjectName("MapView");
    // Visible Hexes shows nothing while another player has the move.
    m_view->SetLocalControlQuery([this] { return IsLocalControl(); });
    // The wheel zooms; the view never scrolls by it.
    m_view->viewport()->installEventFilter(this);
    m_panel = std::make_unique<HexInfo>(*m_engine, m_client);
    m_panel->SetSelectionCallback([this] { UpdateHighlights(); });
    // Tab reaches the panel before Qt's focus chain can take it.
    qApp->installEventFilter(this);
}

ApplWindow::~ApplWindow()
{
    // The settings' notifications point into this window.
    SetOptionObserver({});
    OptionRegistry::Clear();
    qApp->removeEventFilter(this);
    m_client->removeEventFilter(this);
    m_view->viewport()->removeEventFilter(this);
    m_view.reset();
    m_panel.reset();
    DeleteToolBar();
    setStatusBar(nullptr);
    m_map_status = nullptr;
    m_engine.reset();
    m_sounds_dat.reset();
    // Joins the player's worker; the sounds go with their notifications unposted.
    m_sound_player.reset();
}

int ApplWindow::Create()
{
    return OnCreate();
}

int ApplWindow::OnCreate()
{
    for (int i = 0; i < Geometry::kMapCursors; ++i)
        m_view->SetCursor(i, Geometry::MapCursor(i));
    InitializeConfig();
    m_map_status = new MapStatus(this);
    m_map_status->SetSymbols(m_view->SymbolSheet50());
    setStatusBar(m_map_status);
    MakeToolBar();
    m_panel->Create(m_view->SymbolSheet50());
    m_panel->show();
    BuildMenus();
    AddArrowKeys();
    AddKey({Qt::Key_Space, Qt::ControlModifier, ID_ROAMING_MODE});
    AddKey({Qt::Key_R, 0, ID_ROAMING_MODE});
    MakeDialogs();
    UpdateCommands();
    CreateSounds();
    return 0;
}

void ApplWindow::Destroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    SaveConfig();
    KillDialogs();
    StopMusic();
}

// ---- settings ------------------------------------------------------------------

void ApplWindow::InitializeConfig()
{
    const int rules = CreateOptions();
    m_engine->SetOptions(rules);
    NormaliseToolBarOptions();
    AttachNotifications();
    OptionRegistry::NotifyAll();
}

void ApplWindow::SaveConfig()
{
    SaveOptions(StartCommandLine().start_zoom, m_view->Zoom());
}

void ApplWindow::AttachNotifications()
{
    MapView& view = *m_view;
    auto on_bool = [](const char* name, std::function<void(bool current, bool first)> action) {
        OptionRegistry::Find<bool>(name)->SetOnChange([action](bool, bool current, bool first) { action(current, first); });
    };
    on_bool("blink", [&view](bool on, bool) {
        if (on != view.Blinking())
            view.ToggleBlink();
    });
    // The engine words its fire, melee and bridge reports for the map when results go there.
    on_bool("onmap", [this](bool on, bool) { m_engine->SetOnMapReports(on); });
    // The action speeds pace the game from the stored values on; the speed
    // commands change the delays and write them back into these settings.
    auto on_delay = [](const char* name, uint32_t& delay) {
        OptionRegistry::Find<unsigned>(name)->SetOnChange([&delay](unsigned, unsigned current, bool) { delay = current; });
    };
    on_delay("delay", Global_Delay);
    on_delay("delayisai", Global_IsAI);
    on_delay("delayinreplay", Global_Delay_In_Replay);
    OptionRegistry::Find<ScrollingTypeValue>("scrollingtype")->SetOnChange([&view](auto, ScrollingTypeValue type, bool) {
        _scrolling_type = type;
        view.SetAutoScroll(type != SCROLLING_BAR);
    });
    auto contour_pen = [&view](int, int, bool first) {
        view.SetContourPen(OptionRegistry::GetInt("contourscolor"), OptionRegistry::GetInt("contourswidth"));
        if (!first)
            view.Redraw();
    };
    OptionRegistry::Find<int>("contourscolor")->SetOnChange(contour_pen);
    OptionRegistry::Find<int>("contourswidth")->SetOnChange(contour_pen);
    on_bool("handdrawn3Dmap", [&view](bool on, bool) { view.SetHandDrawn3DMap(on); });
    on_bool("altlabels", [&view](bool on, bool) { view.SetAlternativeLabels(on); });
    on_bool("smooth", [&view](bool on, bool) { view.SetSmooth(on); });
    on_bool("beep", [&view](bool on, bool) { view.SetBeep(on); });
    OptionRegistry::Find<HexHighlightValue>("hexhighlighttype")->SetOnChange([&view](auto, HexHighlightValue type, bool first) {
        view.SetHighlightType(type);
        if (!first)
            view.Redraw();
    });
    on_bool("highlight", [&view](bool on, bool) { view.SetAlternativeHighlightColor(on); });
    on_bool("unitsymbols", [&view](bool on, bool) { view.SetAlternativeUnitSymbols(on); });
    on_bool("leaders", [&view](bool on, bool) { view.SetLeadersOnTop(on); });
    on_bool("bases", [&view](bool on, bool) { view.ShowUnitBases(on); });
    on_bool("carnage", [&view](bool on, bool) { view.ShowCarnage(on); });
    on_bool("colors", [&view](bool on, bool) { view.ShowBrigadeColors(on); });
    on_bool("labels", [&view](bool on, bool first) { view.ShowLabels(on, !first); });
    on_bool("outlines", [&view](bool on, bool) {
        if (on != view.HexOutlines())
            view.ToggleHexOutlines();
    });
    on_bool("slopes", [&view](bool on, bool) {
        if (on != view.Slopes())
            view.ToggleSlopes();
    });
    on_bool("contours", [&view](bool on, bool) {
        if (on != view.Contours())
            view.ToggleContours();
    });
    OptionRegistry::Find<HexInfoPosition>("info")->SetOnChange([this](auto, HexInfoPosition position, bool first) {
        m_panel->SetPosition(position);
        if (!first) {
            OnSize(m_client->width(), m_client->height());
            m_panel->Output();
        }
    });
    on_bool("unitboxescolor", [this](bool on, bool first) { m_panel->SetColourPictures(on, !first); });
    OptionRegistry::Find<CursorSizeValue>("cursorsize")->SetOnChange([this](auto, auto, bool) { UpdateCursor(); });
    AttachToolBarNotifications();
    // Every change brings the check marks and buttons up to date.
    SetOptionObserver([this] { UpdateCommands(); });
    // Music starts with the battle; switching it on later starts a track at once.
    on_bool("music", [this](bool on, bool first) {
        if (first)
            return;
        if (on)
            StartMusic();
        else
            StopMusic();
    });
}

// ---- menus and keys -----------------------------------------------------------------

bool ApplWindow::OnCommand(int id)
{
    switch (id) {
    case ID_MOVE_FIRE_MODE:
        m_move_mode = !m_move_mode;
        UpdateCursor();
        return true;
    case ID_CONTINUOUS_MODE:
        m_continuous = !m_continuous;
        MessageBoxX(m_continuous ? "Continuous mode on" : "Continuous mode off", "Continuous Mode", MB_OK);
        return true;
    case ID_NOTHING_1507:
        return true;
    case ID_ROAMING_MODE:
        m_view->StartRoamingMode();
        return true;
    default:
        return false;
    }
}

void ApplWindow::MenuEntries(std::vector<MenuEntry>& entries) const
{
    entries.push_back({nullptr, ID_MOVE_FIRE_MODE, "Move/Fire Mode"});
    // The View menu places it among its own items.
    entries.push_back({"View", ID_ROAMING_MODE, "Roaming Mode\tCtrl+Space"});
}

void ApplWindow::BattleCommands(std::set<int>& ids) const
{
    // The File commands that write the battle or its picture, Next, and Move/Fire Mode.
    ids.insert(
        {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_SNAPSHOT, ID_NEXT_PHASE, ID_NEXT_TURN, ID_MOVE_FIRE_MODE});
}

void ApplWindow::OnUpdateCommand(int id, CommandState& state)
{
    if (id == ID_MOVE_FIRE_MODE)
        state.check = IsMoveMode() ? 0 : 1;
}

namespace
{
// The menu bar's titles; the two menus built here carry a mnemonic that no layer's
// Alt key takes.
QString TopLevelTitle(const char* name)
{
    const std::string_view menu(name);
    if (menu == "Settings")
        return QStringLiteral("&Settings");
    if (menu == "Help")
        return QStringLiteral("&Help");
    return QString::fromUtf8(name);
}
} // namespace

QMenu* ApplWindow::SubMenu(QMenu* top, QString& text)
{
    QStringList path = text.split('>');
    text = path.takeLast();
    QMenu* menu = top;
    for (const QString& name : path) {
        QMenu* found = nullptr;
        for (QAction* action : menu->actions())
            if (action->menu() != nullptr && action->menu()->title() == name)
                found = action->menu();
        if (found == nullptr) {
            found = menu->addMenu(name);
            found->setObjectName(name);
            connect(found, &QMenu::aboutToShow, this, &ApplWindow::UpdateCommands);
        }
        menu = found;
    }
    return menu;
}

QAction* ApplWindow::MakeAction(int id, const QString& text)
{
    auto found = m_actions.find(id);
    if (found != m_actions.end()) {
        if (found->second->text().isEmpty())
            found->second->setText(text);
        return found->second;
    }
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setShortcutContext(Qt::WindowShortcut);
    // On the window too, so that its keys work while no menu is open.
    addAction(action);
    connect(action, &QAction::triggered, this, [this, id] { TriggerCommand(id); });
    m_actions[id] = action;
    return action;
}

namespace
{
// Menus whose every command acts on the battle, or on the map's picture of it.
bool BattleMenu(const char* menu)
{
    if (menu == nullptr)
        return false;
    for (const char* name : {"Turn", "Command", "Melee", "Units", "Info", "View", "A/I"})
        if (std::string_view(menu) == name)
            return true;
    return false;
}
} // namespace

void ApplWindow::BuildMenus()
{
    std::vector<MenuEntry> entries;
    MenuEntries(entries);
    m_battle_commands.clear();
    BattleCommands(m_battle_commands);
    for (const MenuEntry& entry : entries)
        if (entry.id != 0 && BattleMenu(entry.menu))
            m_battle_commands.insert(entry.id);
    QMenuBar* bar = menuBar();
    bar->clear();
    for (const char* name : TopLevelMenus()) {
        QMenu* menu = nullptr;
        for (const MenuEntry& entry : entries) {
            if (entry.menu == nullptr || std::string_view(entry.menu) != name)
                continue;
            if (!menu) {
                menu = bar->addMenu(TopLevelTitle(name));
                menu->setObjectName(QString::fromUtf8(name));
                connect(menu, &QMenu::aboutToShow, this, &ApplWindow::UpdateCommands);
            }
            QString text = QString::fromUtf8(entry.text);
            QMenu* target = SubMenu(menu, text);
            if (entry.id == 0)
                target->addSeparator();
            else
                target->addAction(MakeAction(entry.id, text));
        }
    }
    for (const MenuEntry& entry : entries)
        if (entry.menu == nullptr)
            MakeAction(entry.id, QString::fromUtf8(entry.text));
}

void ApplWindow::AddKey(const KeyEntry& entry)
{
    QAction* action = MakeAction(entry.id, QString());
    if (entry.modifiers & Qt::KeypadModifier) {
        m_keypad_keys.push_back(entry);
        return;
    }
    QList<QKeySequence> keys = action->shortcuts();
    keys.append(QKeySequence(QKeyCombination(Qt::KeyboardModifiers(entry.modifiers), Qt::Key(entry.key))));
    action->setShortcuts(keys);
}

QAction* ApplWindow::CommandAction(int id) const
{
    auto found = m_actions.find(id);
    return found != m_actions.end() ? found->second : nullptr;
}

bool ApplWindow::HandlesCommand(int id) const
{
    return CommandAction(id) != nullptr;
}

bool ApplWindow::TriggerCommand(int id)
{
    QAction* action = CommandAction(id);
    if (action == nullptr || !action->isEnabled())
        return false;
    if (NeedsBattle(id) && !HasBattle()) {
        UpdateCommands();
        return false;
    }
    if (RefuseCommand(id))
        return false;
    OnCommand(id);
    UpdateCommands();
    return true;
}

void ApplWindow::UpdateCommands()
{
    for (auto& [id, action] : m_actions) {
        CommandState state;
        state.enabled = true;
        OnUpdateCommand(id, state);
        if (NeedsBattle(id) && !HasBattle())
            state.enabled = false;
        action->setEnabled(state.enabled);
        if (state.check >= 0) {
            action->setCheckable(true);
            action->setChecked(state.check == 1);
        }
    }
    if (m_toolbar == nullptr)
        return;
    for (int i = 0; i < m_toolbar->Count(); ++i) {
        const unsigned id = m_toolbar->ItemId(i);
        if (id == 0)
            continue;
        QAction* action = CommandAction(static_cast<int>(id));
        m_toolbar->SetEnabled(id, action != nullptr && action->isEnabled());
        m_toolbar->SetChecked(id, action != nullptr && action->isChecked());
    }
}

QString ApplWindow::CommandName(int id) const
{
    std::vector<MenuEntry> entries;
    MenuEntries(entries);
    for (const MenuEntry& entry : entries) {
        if (entry.id != id || entry.text == nullptr)
            continue;
        QString text = QString::fromUtf8(entry.text).section('>', -1);
        text.remove('&');
        const int tab = static_cast<int>(text.indexOf('\t'));
        if (tab >= 0)
            text = text.left(tab) + " (" + text.mid(tab + 1) + ")";
        return text;
    }
    return {};
}

void ApplWindow::AddArrowKeys()
{
    const std::pair<Qt::Key, void (XCScroller::*)()> arrows[] = {{Qt::Key_Left, &XCScroller::LineLeft},
                                                                  {Qt::Key_Up, &XCScroller::LineUp},
                                                                  {Qt::Key_Right, &XCScroller::LineRight},
                                                                  {Qt::Key_Down, &XCScroller::LineDown}};
    for (const auto& [key, scroll] : arrows) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, scroll = scroll] { (m_view.get()->*scroll)(); });
        addAction(action);
    }
}

void ApplWindow::keyPressEvent(QKeyEvent* event)
{
    XCWindow::keyPressEvent(event);
    if (event->key() == Qt::Key_Control)
        UpdateCursor();
}

void ApplWindow::keyReleaseEvent(QKeyEvent* event)
{
    XCWindow::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Control)
        UpdateCursor();
}

void ApplWindow::ToggleFullScreen()
{
    s_full_screen = !s_full_screen;
    OnSize(m_client->width(), m_client->height());
}

void ApplWindow::wheelEvent(QWheelEvent* event)
{
    // Alt turns a vertical wheel into a horizontal one on some platforms.
    const QPoint delta = event->angleDelta();
    OnMouseWheel(delta.y() != 0 ? delta.y() : delta.x());
    event->accept();
}

// ---- Move and Fire mode ----------------------------------------------------------------

bool ApplWindow::IsMoveMode() const
{
    const bool ctrl = HeldModifiers().testFlag(Qt::ControlModifier);
    return m_move_mode != ctrl;
}

void ApplWindow::SetMoveMode(bool move)
{
    m_previous_move_mode = m_move_mode;
    m_move_mode = move;
    UpdateCursor();
}

void ApplWindow::RestoreMoveMode()
{
    m_move_mode = m_previous_move_mode;
    UpdateCursor();
}

void ApplWindow::UpdateCursor()
{
    const int size = std::clamp(OptionRegistry::GetInt("cursorsize"), 0, 2);
    m_view->SetCursorIndex(IsMoveMode() ? size : size + 3);
}

// ---- first paint, start-up and reset ------------------------------------------------------

void ApplWindow::paintEvent(QPaintEvent* event)
{
    XCWindow::paintEvent(event);
    if (m_first_paint)
        OnFirstPaint();
}

// The start-up check may read a file and show boxes: never inside a paint event.
void ApplWindow::OnFirstPaint()
{
    m_first_paint = false;
    // The introduction's curtain stays until the window has painted itself.
    delete m_curtain;
    m_curtain = nullptr;
    QTimer::singleShot(0, this, [this] { CheckStartup(); });
}

void ApplWindow::MarkNoBattle()
{
    m_no_battle = true;
    m_view->ShowNoBattle();
    m_panel->SetNoBattle(true);
    if (m_map_status != nullptr)
        m_map_status->SetText(1, QString());
    UpdateCommands();
}

int ApplWindow::StartZoom()
{
    const int forced = StartCommandLine().start_zoom;
    return forced != -1 ? forced : OptionRegistry::GetInt("initial");
}

void ApplWindow::EndNoBattle()
{
    if (!m_no_battle)
        return;
    m_no_battle = false;
    m_panel->SetNoBattle(false);
    // The first battle opens in the start view, whatever was asked of the empty window.
    m_view->SetZoom(StartZoom(), 0, 0);
    UpdateCommands();
}

bool ApplWindow::Startup()
{
    // A battle was read, whichever way: its commands and its status line come back.
    EndNoBattle();
    // The battle was replaced; clearing the message redraws the view.
    m_view->ForgetBattle();
    m_view->ClearOverlay();
    m_view->ClearHighlight();
    ClearMessage();
    m_view->Startup();
    HideDialogs();
    ShowCaption();
    TextString status;
    GetStatusLine(status);
    SetStatusLine(QString::fromUtf8(status.Text()));
    ShowCurrentHex();
    const HexCoor centre = ForcesCentre(*m_engine);
    if (m_engine->OnMap(centre.column, centre.row))
        MoveToHex(centre, true);
    UpdateCommands();
    AnnounceStartup();
    return true;
}

void ApplWindow::AnnounceStartup()
{
    if (m_startup_observer)
        QTimer::singleShot(0, this, [this] { TellStartupObserver(); });
}

void ApplWindow::ShowCaption()
{
    setWindowTitle(m_campaign ? QStringLiteral("Campaign Game") : QString::fromUtf8(BattleCaption(*m_engine).Text()));
}

// The observer is told once the window is on screen. A read inside the start-up
// (before the window is shown) can run a nested event loop, which would tell it
// about a window nobody can see yet; then the show tells it.
void ApplWindow::TellStartupObserver()
{
    if (!m_startup_observer)
        return;
    if (!isVisible()) {
        m_observer_waits_for_show = true;
        return;
    }
    m_observer_waits_for_show = false;
    m_startup_observer();
}

void ApplWindow::showEvent(QShowEvent* event)
{
    XCWindow::showEvent(event);
    if (m_observer_waits_for_show)
        QTimer::singleShot(0, this, [this] {
            if (m_observer_waits_for_show)
                TellStartupObserver();
        });
}

void ApplWindow::Reset()
{
    m_view->ForgetBattle();
    m_view->ClearOverlay();
    m_view->ClearHighlight();
    ClearMessage();
    ClearOld();
    setWindowTitle(QString::fromUtf8(BattleCaption(*m_engine).Text()));
    SetChanged(false);
    HideDialogs();
    m_view->Redraw();
    TextString status;
    GetStatusLine(status);
    SetStatusLine(QString::fromUtf8(status.Text()));
}

void ApplWindow::CoverBattle(bool on)
{
    if (!on) {
        if (!IsBattleCovered())
            return;
        m_cover->hide();
        if (m_map_status != nullptr)
            m_map_status->SetCovered(false);
        TextString status;
        GetStatusLine(status);
        SetStatusLine(QString::fromUtf8(status.Text()));
        const HexCoor current = m_view->CurrentHex();
        if (m_engine->OnMap(current.column, current.row))
            ShowCoordinates(current.column, current.row);
        return;
    }
    if (!m_cover) {
        m_cover = new QWidget(m_client);
        m_cover->setObjectName("BattleCover");
        m_cover->setAutoFillBackground(true);
        QPalette palette = m_cover->palette();
        palette.setColor(QPalette::Window, Qt::black);
        m_cover->setPalette(palette);
    }
    const int t = m_toolbar ? m_toolbar->height() : 0;
    m_cover->setGeometry(0, t, m_client->width(), std::max(0, m_client->height() - t));
    m_cover->raise();
    m_cover->show();
    SetStatusLine(QString());
    if (m_map_status != nullptr) {
        m_map_status->SetText(1, QString());
        m_map_status->SetCovered(true);
    }
    // Painted now: a box opened next runs its own loop over whatever is on screen.
    m_cover->repaint();
}

void ApplWindow::GetStatusLine(TextString& text)
{
    // Without a battle the engine's turn line is that of an empty one, a date and
    // a turn of no battle: nothing is shown.
    text = HasBattle() ? m_engine->Title() : TextString();
}

void ApplWindow::SetStatusLine(const QString& text)
{
    DropStaleHover();
    // A covered battle says nothing of itself, not even its date and phase.
    m_status_line = IsBattleCovered() ? QString() : text;
    if (m_hovering)
        m_hover_saved = m_status_line;
    else if (m_map_status)
        m_map_status->SetText(0, m_status_line);
}

QString ApplWindow::StatusLine() const
{
    return m_status_line;
}

// ---- layout ----------------------------------------------------------------------------

// Tab, held, shows the panel's detail faces and flips the map's unit strengths:
// its press (not the repeats) and release are taken before Qt's focus chain would
// move the focus with them. What the hold shows ends with it, on the release or
// when the window loses the focus, so that a release sent elsewhere cannot leave
// anything changed. Releasing Shift changes nothing on the map.
bool ApplWindow::FilterTab(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowDeactivate && watched == this) {
        EndTabHold();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Tab || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this)
        return false;
    if (!key->isAutoRepeat()) {
        // As with Qt's shortcuts, a press while the window is disabled (the
        // computer's action holds it) shows nothing.
        if (type == QEvent::KeyPress && !m_tab_held && isEnabled()) {
            m_tab_held = true;
            TriggerCommand(ID_MAP_UNIT_STRENGTH);
            m_panel->OnTabDown();
        } else if (type == QEvent::KeyRelease) {
            EndTabHold();
        }
    }
    return true;
}

void ApplWindow::EndTabHold()
{
    if (!m_tab_held)
        return;
    m_tab_held = false;
    m_panel->OnTabUp();
    TriggerCommand(ID_MAP_UNIT_STRENGTH);
}

// The keys of the numeric keypad are not left to Qt's shortcuts. Under X the
// shortcut map is offered a key without its keypad modifier (the X keyboard map
// gives KP_2 as "2", KP_Up as Up), so a shortcut that carries the modifier never
// matches and the main block's key of the same name takes the keypad key: the
// zoom for Numpad 2, the scrolling for Numpad 8 with NumLock off, Reachable Hexes
// for Numpad 0. The window claims every keypad key at the shortcut override,
// which comes before the shortcut map, and runs the command of its own table on
// the press; a keypad key the table does not name (Numpad . + Enter, Numpad -
// with Alt, a digit with Ctrl) does nothing, so that it never reaches the main
// block's command of its name. The key event itself still carries the modifier,
// with NumLock on (the digits) and off (End, Down, Clear, Insert and the rest),
// with and without Alt. As with Qt's shortcuts, no command runs while the window
// is disabled (the computer's action holds it) or the command is.
bool ApplWindow::FilterKeypad(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::KeypadModifier))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this)
        return false;
    key->accept();
    if (type == QEvent::KeyPress && isEnabled()) {
        if (const int id = KeypadCommand(*key)) {
            // The command reads the modifiers the key came with, as a player held them.
            HeldKeyModifiers held(key->modifiers());
            TriggerCommand(id);
        }
    }
    return true;
}

int ApplWindow::KeypadCommand(const QKeyEvent& key) const
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::GroupSwitchModifier;
    for (const KeyEntry& entry : m_keypad_keys)
        if (entry.key == key.key() && Qt::KeyboardModifiers(entry.modifiers) == modifiers)
            return entry.id;
    return 0;
}

bool ApplWindow::eventFilter(QObject* watched, QEvent* event)
{
    // First, so that Alt alone sees every key, those the filters below take too.
    if (FilterMenuKeys(watched, event))
        return true;
    if (FilterTab(watched, event))
        return true;
    if (FilterKeypad(watched, event))
        return true;
    if (event->type() == QEvent::Enter)
        DropStaleHover();
    if (watched == m_client && event->type() == QEvent::Resize)
        OnSize(m_client->width(), m_client->height());
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return XCWindow::eventFilter(watched, event);
}

// The client area lies between the menu bar and the status bar; the toolbar's
// height is 0 until there is one. The panel cuts its band or column off the map
// area, and the view never gets a negative size.
void ApplWindow::OnSize(int w, int h)
{
    if (isMinimized())
        return;
    WrapToolBar(w);
    const int t = m_toolbar ? m_toolbar->height() : 0;
    if (m_toolbar)
        m_toolbar->setGeometry(0, 0, w, t);
    const int a = std::max(0, h - t);
    QRect view(0, t, w, a);
    const int position = m_panel->GetPosition();
    if (!s_full_screen) {
        switch (position) {
        case HexInfo::Left:
            view = QRect(kPanelWidth, t, w - kPanelWidth, a);
            m_panel->setGeometry(0, t, kPanelWidth, a);
            break;
        case HexInfo::Right:
            view = QRect(0, t, w - kPanelWidth, a);
            m_panel->setGeometry(w - kPanelWidth, t, kPanelWidth, a);
            break;
        case HexInfo::Top:
            view = QRect(0, t + kPanelHeight, w, a - kPanelHeight);
            m_panel->setGeometry(0, t, w, kPanelHeight);
            break;
        case HexInfo::Bottom:
            view = QRect(0, t, w, a - kPanelHeight);
            m_panel->setGeometry(0, t + a - kPanelHeight, w, kPanelHeight);
            break;
        }
    }
    view.setWidth(std::max(0, view.width()));
    view.setHeight(std::max(0, view.height()));
    m_view->setGeometry(view);
    m_panel->setVisible(!s_full_screen);
    if (m_cover)
        m_cover->setGeometry(0, t, w, a);
    _main_window_layout.panel_left = position == HexInfo::Left ? kPanelWidth : 0;
    _main_window_layout.panel_top = position == HexInfo::Top ? kPanelHeight : 0;
    _main_window_layout.toolbar_height = s_toolbar_height;
    _main_window_layout.panel_hidden = s_full_screen;
}

// ---- toolbar ----------------------------------------------------------------------------

void ApplWindow::NormaliseToolBarOptions()
{
    SerializedOptionBase* type = OptionRegistry::Find("toolbartype");
    if (type != nullptr && (type->Value() == 1 || type->Value() == 2))
        type->Assign(type->Value() + 3);
    SerializedOptionBase* category = OptionRegistry::Find("toolbarcategory");
    if (category != nullptr && !ToolBarSets::IsCategory(category->Value()) &&
        category->Value() != ToolBarSets::kStaticAll)
        category->Assign(category->Default());
}

// Before the window's creation the values are only taken; afterwards a change
// rebuilds the toolbar.
void ApplWindow::AttachToolBarNotifications()
{
    OptionRegistry::Find<ToolBarTypeValue>("toolbartype")->SetOnChange([this](auto, auto, bool) {
        NormaliseToolBarOptions();
        const int type = OptionRegistry::GetInt("toolbartype");
        if (m_map_status == nullptr)
            s_toolbar_type = type;
        else
            RemakeToolBarType(type);
    });
    OptionRegistry::Find<ToolBarCategoryValue>("toolbarcategory")->SetOnChange([this](auto, auto, bool) {
        NormaliseToolBarOptions();
        const int category = OptionRegistry::GetInt("toolbarcategory");
        if (m_map_status == nullptr)
            s_toolbar_category = category;
        else
            RemakeToolBarCategory(category);
    });
}

void ApplWindow::MakeToolBar()
{
    using namespace ToolBarSets;
    if (s_toolbar_type == 1 || s_toolbar_type == 2)
        s_toolbar_type += 3;
    ++m_toolbar_builds;
    const int type = s_toolbar_type;
    const int category = s_toolbar_category;
    const Metrics metrics = MetricsOf(type, category);
    s_row_height = metrics.row_height;
    s_toolbar_height = metrics.height;
    s_button_width = category == kStaticAll ? metrics.button_width : 0;
    const std::vector<unsigned> set = ButtonSet(category);
    // Screens of twice the density or more take the pictures drawn twice as large.
    const std::string picture = "ToolBar" + std::to_string(Picture(type, category));
    const bool dense =
        devicePixelRatioF() > 1.25 && FileExists(GameFile(_screens_folder, (picture + "@2x.bmp").c_str()).Text());
    const std::string file = "Screens\\" + picture + (dense ? "@2x.bmp" : ".bmp");
    if (metrics.row_height == 0 || set.empty()) {
        // None: an empty strip three pixels high.
        m_toolbar = new XCDrawnToolBar(QImage(), m_client);
        m_toolbar->setFixedHeight(3);
    } else if (category == kStaticAll) {
        // The static pictures are drawn on white, which becomes the button face.
        const QRgb white = qRgb(255, 255, 255);
        m_toolbar = new XCDrawnToolBar(file.c_str(), white, white, white, m_client);
        m_toolbar->SetBitmapScale(dense ? 2 : 1);
        m_toolbar->SetPlainButtons(set.data(), static_cast<int>(set.size()),
                                   QSize(metrics.button_width, metrics.button_height),
                                   QSize(metrics.image, metrics.image));
    } else {
        m_toolbar = new XCDrawnToolBar(file.c_str(), m_client);
        m_toolbar->SetBitmapScale(dense ? 2 : 1);
        m_toolbar->SetButtons(set.data(), static_cast<int>(set.size()));
    }
    m_toolbar->setObjectName("ToolBar");
    m_toolbar->SetSeparatorWidth(metrics.separator);
    m_toolbar->SetTop(metrics.wrap_base / 2);
    if (metrics.row_height != 0)
        m_toolbar->setFixedHeight(metrics.height);
    for (int i = 0; i < m_toolbar->Count(); ++i) {
        const unsigned id = m_toolbar->ItemId(i);
        if (XCDrawnButton* button = id != 0 ? m_toolbar->Button(id) : nullptr) {
            const char* text = CommandText(id);
            button->setToolTip(text != nullptr ? QString::fromUtf8(text) : CommandName(static_cast<int>(id)));
        }
    }
    // Queued: a category button rebuilds the toolbar it belongs to. A click that
    // arrives after the window has closed (its dialogs gone) is dropped.
    connect(
        m_toolbar, &XCDrawnToolBar::Command, this,
        [this](unsigned id) {
            if (isVisible())
                TriggerCommand(static_cast<int>(id));
        },
        Qt::QueuedConnection);
    connect(m_toolbar, &XCDrawnToolBar::Hovered, this, &ApplWindow::OnToolBarHover);
    m_toolbar->show();
}

void ApplWindow::DeleteToolBar()
{
    if (m_hovering)
        OnToolBarHover(0);
    delete m_toolbar;
    m_toolbar = nullptr;
}

void ApplWindow::RemakeToolBarType(int type)
{
    DeleteToolBar();
    s_toolbar_type = type;
    MakeToolBar();
    OnSize(m_client->width(), m_client->height());
    UpdateCommands();
}

void ApplWindow::RemakeToolBarCategory(int category)
{
    DeleteToolBar();
    s_toolbar_category = category;
    MakeToolBar();
    OnSize(m_client->width(), m_client->height());
    UpdateCommands();
}

void ApplWindow::WrapToolBar(int width)
{
    using namespace ToolBarSets;
    if (s_toolbar_type == 1 || s_toolbar_type == 2) {
        s_toolbar_type += 3;
        NormaliseToolBarOptions();
    }
    if (m_toolbar == nullptr)
        return;
    ++m_toolbar_wraps;
    const int type = s_toolbar_type;
    const int category = s_toolbar_category;
    bool maximised = true;
    if (category == kStaticAll || type == kNone) {
        const std::optional<bool> state = Screens().ActiveWindowMaximized();
        if (state)
            maximised = *state;
        else
            logit(LOG_ERRORS, false, LOG_WARNING, 1020, __FILE__, __LINE__, "ApplWindow::WrapToolBar",
                  "in %s(), unable to get active window, by default assuming window placement SW_SHOWMAXIMIZED",
                  "ApplWindow::WrapToolBar");
    }
    std::vector<ToolBarSets::Item> items;
    for (int i = 0; i < m_toolbar->Count(); ++i)
        items.push_back({m_toolbar->ButtonSize().width(), m_toolbar->IsSeparator(i)});
    const ToolBarSets::Wrap wrap = WrapItems(items, type, category, width, Screens().ScreenRect(this).width(), maximised);
    for (int i = 0; i < m_toolbar->Count(); ++i)
        m_toolbar->SetWrap(i, wrap.marks[i]);
    if (s_toolbar_height != 0 && wrap.height != 0) {
        s_toolbar_height = wrap.height;
        m_toolbar->setFixedHeight(wrap.height);
    }
    m_toolbar->Relayout();
}

// A button's help shows while the pointer is over it, except over the button the
// pointer rested on when the last refusal came: the refusal stays until the pointer
// reaches another button.
void ApplWindow::OnToolBarHover(unsigned id)
{
    if (m_map_status == nullptr)
        return;
    if (id == 0) {
        if (m_hovering)
            m_map_status->SetText(0, m_hover_saved);
        m_hovering = false;
        return;
    }
    if (id == m_refusal_button)
        return;
    m_refusal_button = 0;
    if (!m_hovering)
        m_hover_saved = m_map_status->Text(0);
    m_hovering = true;
    XCDrawnButton* button = m_toolbar != nullptr ? m_toolbar->Button(id) : nullptr;
    m_map_status->SetText(0, button != nullptr ? button->toolTip() : QString());
}

void ApplWindow::HoldRefusal()
{
    if (m_hovering && m_map_status != nullptr)
        m_map_status->SetText(0, m_status_line);
    m_hovering = false;
    m_refusal_button = ButtonUnderPointer();
}

unsigned ApplWindow::ButtonUnderPointer() const
{
    if (m_toolbar == nullptr || !m_toolbar->isVisible())
        return 0;
    const QPoint pointer = QCursor::pos();
    for (int i = 0; i < m_toolbar->Count(); ++i) {
        const unsigned id = m_toolbar->ItemId(i);
        const XCDrawnButton* button = id != 0 ? m_toolbar->Button(id) : nullptr;
        if (button != nullptr && button->isVisible() && button->rect().contains(button->mapFromGlobal(pointer)))
            return id;
    }
    return 0;
}

void ApplWindow::DropStaleHover()
{
    if (m_hovering && ButtonUnderPointer() == 0)
        OnToolBarHover(0);
}

// ---- report boxes ------------------------------------------------------------------------

void ApplWindow::ReportMessage(const char* text, const char* title, int x, int y)
{
    AutoScrollPause pause;
    if (OptionRegistry::GetBool("onmap")) {
        m_view->SetMapText(TextString(text ? text : ""), x, y);
        return;
    }
    ReportDialog box("ReportOKDialog", m_report_parent, true);
    box.SetAutoClose(OptionRegistry::GetBool("continuous"), m_report_time);
    box.SetReport(text, title);
    if (Delay(m_engine->SideToMove()) < 1024)
        return;
    // A report that closes itself is no question: the computer that plays on under
    // the jump dialog shows it there and goes on.
    if (box.AutoClose())
        RunSelfClosingDialog(box, "ReportOKDialog");
    else
        RunModalDialog(box, "ReportOKDialog");
}

void ApplWindow::CommandReport(const char* text, int side)
{
    AutoScrollPause pause;
    if (m_continuous || StartCommandLine().unattended_test || m_command_report_open)
        return;
    // Cleared on every way out, a throw included.
    struct OpenFlag {
        bool& flag;
        explicit OpenFlag(bool& f) : flag(f) { flag = true; }
        ~OpenFlag() { flag = false; }
    } open(m_command_report_open);
    ReportDialog box("CommandDialog", this, true);
    box.SetReport(text, side == 0 ? "Union Command Report" : "Confederate Command Report");
    RunModalDialog(box, "CommandDialog");
}

void ApplWindow::PushContinuous(QWidget* parent, bool continuous, int time)
{
    m_saved_report_parent = m_report_parent;
    m_report_parent = parent;
    m_saved_continuous = OptionRegistry::GetBool("continuous");
    // Setting a value tells every observer (the menus are updated): only a change is set.
    if (continuous && !m_saved_continuous)
        OptionRegistry::SetValue("continuous", 1);
    SetReportDelay(time);
}

void ApplWindow::PopContinuous()
{
    m_report_parent = m_saved_report_parent;
    if (OptionRegistry::GetBool("continuous") != m_saved_continuous)
        OptionRegistry::SetValue("continuous", m_saved_continuous);
    RestoreReportDelay();
}

void ApplWindow::SetReportDelay(int time)
{
    if (time != m_report_time) {
        m_saved_report_time = m_report_time;
        m_report_time = time;
    }
}

void ApplWindow::RestoreReportDelay()
{
    m_report_time = m_saved_report_time;
}
