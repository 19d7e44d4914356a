#include "shell/ApplWindow.h"

#include "foundation/Logging.h"
#include "foundation/Random.h"
#include "foundation/Startup.h"
#include "panels/HexInfo.h"
#include "platform/Curtain.h"
#include "platform/KeyModifiers.h"
#include "platform/Screens.h"
#include "platform/XCSoundDS.h"
#include "shell/Application.h"
#include "shell/BattleCaption.h"
#include "shell/Settings.h"
#include "shell/SoundsDat.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

bool ApplWindow::s_full_screen = false;

const std::vector<const char*>& TopLevelMenus()
{
    static const std::vector<const char*> menus = {"File", "Turn",  "Command", "Melee",    "Units", "Info",
                                                   "View", "A/I",   "Modes",   "Settings", "Help"};
    return menus;
}

ApplWindow::ApplWindow(bool campaign, int campaign_number, std::unique_ptr<GameEngine> engine)
    : m_campaign(campaign), m_campaign_number(campaign_number), m_engine(std::move(engine))
{
    TraceScope trace(1, "ApplWindow::ApplWindow");
    s_full_screen = false;
    const CommandLine& line = StartCommandLine();
    m_continuous = line.computer_both || line.unattended_test;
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
    OptionRegistry::Clear();
    qApp->removeEventFilter(this);
    m_client->removeEventFilter(this);
    m_view->viewport()->removeEventFilter(this);
    m_view.reset();
    m_panel.reset();
    setStatusBar(nullptr);
    m_status_bar = nullptr;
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
    m_status_bar = new QStatusBar(this);
    m_status_label = new QLabel(m_status_bar);
    m_status_label->setObjectName("StatusLine");
    m_status_bar->addWidget(m_status_label, 1);
    m_coordinates_label = new QLabel(m_status_bar);
    m_coordinates_label->setObjectName("Coordinates");
    m_status_bar->addPermanentWidget(m_coordinates_label);
    setStatusBar(m_status_bar);
    m_panel->Create(m_view->SymbolSheet50());
    m_panel->show();
    BuildMenus();
    AddArrowKeys();
    AddKey({Qt::Key_Space, Qt::ControlModifier, ID_ROAMING_MODE});
    AddKey({Qt::Key_R, 0, ID_ROAMING_MODE});
    MakeDialogs();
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
    if (id == ID_MOVE_FIRE_MODE) {
        m_move_mode = !m_move_mode;
        UpdateCursor();
        return true;
    }
    if (id == ID_ROAMING_MODE) {
        m_view->StartRoamingMode();
        return true;
    }
    return false;
}

void ApplWindow::MenuEntries(std::vector<MenuEntry>&) const {}

void ApplWindow::BuildMenus()
{
    std::vector<MenuEntry> entries;
    MenuEntries(entries);
    // Roaming Mode stands at the end of the View menu until that menu places it.
    entries.push_back({"View", ID_ROAMING_MODE, "Roaming Mode\tCtrl+Space"});
    QMenuBar* bar = menuBar();
    bar->clear();
    for (const char* name : TopLevelMenus()) {
        QMenu* menu = nullptr;
        for (const MenuEntry& entry : entries) {
            if (std::string_view(entry.menu) != name)
                continue;
            if (!menu) {
                menu = bar->addMenu(QString::fromUtf8(name));
                menu->setObjectName(QString::fromUtf8(name));
            }
            if (entry.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(entry.text));
            action->setData(entry.id);
            const int id = entry.id;
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        }
    }
}

void ApplWindow::AddKey(const KeyEntry& entry)
{
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(QKeyCombination(Qt::KeyboardModifiers(entry.modifiers), Qt::Key(entry.key))));
    action->setShortcutContext(Qt::WindowShortcut);
    const int id = entry.id;
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    addAction(action);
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
        connect(action, &QAction::triggered, this, [this, scroll] { (m_view.get()->*scroll)(); });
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

bool ApplWindow::Startup()
{
    // The battle was replaced; clearing the message redraws the view.
    m_view->ForgetBattle();
    m_view->ClearOverlay();
    m_view->ClearHighlight();
    ClearMessage();
    m_view->Startup();
    HideDialogs();
    setWindowTitle(m_campaign ? QStringLiteral("Campaign Game") : QString::fromUtf8(BattleCaption(*m_engine).Text()));
    TextString status;
    GetStatusLine(status);
    SetStatusLine(QString::fromUtf8(status.Text()));
    ShowCurrentHex();
    const HexCoor centre = ForcesCentre(*m_engine);
    if (m_engine->OnMap(centre.column, centre.row))
        MoveToHex(centre, true);
    if (m_startup_observer)
        QTimer::singleShot(0, this, [this] {
            if (m_startup_observer)
                m_startup_observer();
        });
    return true;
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

void ApplWindow::GetStatusLine(TextString& text)
{
    text = m_engine->Title();
}

void ApplWindow::SetStatusLine(const QString& text)
{
    if (m_status_label)
        m_status_label->setText(text);
}

QString ApplWindow::StatusLine() const
{
    return m_status_label ? m_status_label->text() : QString();
}

// ---- layout ----------------------------------------------------------------------------

// Tab, held, shows the panel's detail faces: its press (not the repeats) and release
// are taken before Qt's focus chain would move the focus with them. The window
// losing the focus ends a hold, so that a release sent elsewhere cannot leave the
// detail faces on.
bool ApplWindow::FilterTab(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowDeactivate && watched == this) {
        if (m_panel->TabHeld())
            m_panel->OnTabUp();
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
        if (type == QEvent::KeyPress)
            m_panel->OnTabDown();
        else
            m_panel->OnTabUp();
    }
    return true;
}

bool ApplWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (FilterTab(watched, event))
        return true;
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
    const int t = 0;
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
    _main_window_layout.panel_left = position == HexInfo::Left ? kPanelWidth : 0;
    _main_window_layout.panel_top = position == HexInfo::Top ? kPanelHeight : 0;
    _main_window_layout.toolbar_height = t;
    _main_window_layout.panel_hidden = s_full_screen;
}
