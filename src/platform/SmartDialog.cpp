#include "platform/SmartDialog.h"

#include "platform/Profile.h"
#include "platform/Screens.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

LayoutRatios ControlLayoutRatios(const ControlLayoutItem& item, const QRect& control, QSize dialog, int share_x,
                                 int share_y)
{
    // The centre as the classic rectangle has it: (left + right) / 2 with right outside.
    int cx = (control.left() + control.left() + control.width()) / 2;
    int cy = (control.top() + control.top() + control.height()) / 2;
    LayoutRatios ratios;
    if (item.move & ControlLayoutItem::kKeepHorizontal)
        ratios.move_x = 0;
    else if (item.move & ControlLayoutItem::kMoveWithRight)
        ratios.move_x = 100;
    else
        ratios.move_x = share_x != 0 ? 100 / share_x : (dialog.width() > 0 ? cx * 100 / dialog.width() : 0);
    if (item.move & ControlLayoutItem::kKeepVertical)
        ratios.move_y = 0;
    else if (item.move & ControlLayoutItem::kMoveWithBottom)
        ratios.move_y = 100;
    else
        ratios.move_y = share_y != 0 ? 100 / share_y : (dialog.height() > 0 ? cy * 100 / dialog.height() : 0);
    ratios.size_x = item.size & ControlLayoutItem::kStretchHorizontal ? 100 / std::max(share_x, 1) : 0;
    ratios.size_y = item.size & ControlLayoutItem::kStretchVertical ? 100 / std::max(share_y, 1) : 0;
    return ratios;
}

CSmartDialog::CSmartDialog(const char* template_name, QWidget* parent, float first, float second,
                           unsigned save_flags)
    : QDialog(parent), m_template(template_name ? template_name : ""), m_first(first), m_second(second),
      m_save_flags(save_flags)
{
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { OnDisplayChange(); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { OnDisplayChange(); });
}

CSmartDialog::CSmartDialog(float first, float second, unsigned save_flags, QWidget* parent)
    : CSmartDialog(nullptr, parent, first, second, save_flags)
{
}

CSmartDialog::~CSmartDialog() = default;

std::string CSmartDialog::Key(const char* suffix) const
{
    return m_template + "_" + suffix;
}

// The placement is the frame's top-left and the inside's size.
QRect CSmartDialog::WindowRect()
{
    return QRect(FramePosition(), size());
}

// A window the window system shows: its reports of where it is come with the frame
// the window manager put around it.
bool CSmartDialog::OnScreen() const
{
    const QWindow* window = windowHandle();
    return window != nullptr && window->isExposed() && !testAttribute(Qt::WA_DontShowOnScreen);
}

namespace
{
// A frame the window manager has put around a window: none of its sides negative,
// and a title bar or border at the top or left. A window being shown stands outside
// any frame for a while, where the toolkit finds a frame of nothing at its top and
// left (and, while a new size is on its way, a difference of sizes at its right and
// bottom): that is no frame.
bool Framed(const QMargins& margins)
{
    return margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0 &&
           (margins.left() > 0 || margins.top() > 0);
}
} // namespace

// The frame around the window as the window manager now gives it, when the window
// stands in it: framed, or shown with no window manager to frame it (a frame of
// nothing).
std::optional<QMargins> CSmartDialog::KnownFrame() const
{
    const QWindow* window = windowHandle();
    if (window == nullptr || !isVisible() || testAttribute(Qt::WA_DontShowOnScreen))
        return std::nullopt;
    const QMargins margins = window->frameMargins();
    if (Framed(margins) || (OnScreen() && margins.left() == 0 && margins.top() == 0))
        return QMargins(margins.left(), margins.top(), std::max(margins.right(), 0),
                        std::max(margins.bottom(), 0));
    return std::nullopt;
}

// Where the frame's top-left is. The widget's own idea of its frame (pos(),
// frameGeometry()) is not asked: the toolkit takes the frame's size anew only when
// the window is moved or resized, and a window being shown is moved before the
// window manager has framed it, so it may keep a frame of none while the window
// stands in its frame, and the inside's position would be kept as the frame's.
// The window manager's report of a move, which is where the window ends after any
// kind of move (a title bar's drag, a drag with a modifier anywhere on the window,
// the keyboard), gives the inside's position; the frame around it is asked for now,
// when the window manager has told it.
QPoint CSmartDialog::FramePosition()
{
    if (m_frame_reported) {
        if (const std::optional<QMargins> frame = KnownFrame())
            m_frame = m_reported - QPoint(frame->left(), frame->top());
    }
    return m_frame_known ? m_frame : pos();
}

// Every move of the window passes here: one the window system reports for a window
// in its frame holds the inside's position there (one for a window not yet framed
// is passed over); one made by the program (move(), setGeometry()) puts the frame
// at pos().
void CSmartDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (event->spontaneous()) {
        if (KnownFrame()) {
            m_reported = windowHandle()->geometry().topLeft();
            m_frame_reported = true;
            m_frame_known = true;
            FramePosition();
        }
        return;
    }
    m_frame = pos();
    m_frame_known = true;
    m_frame_reported = false;
}

// The dialog's frame put at the rectangle's top-left, the inside given its size. A
// window on the screen is told the position as its frame's at once (ShowFrameAt);
// one not yet shown is told when it is.
void CSmartDialog::MoveWindow(const QRect& rect)
{
    resize(rect.size());
    move(rect.topLeft());
    m_frame = rect.topLeft();
    m_frame_known = true;
    m_frame_reported = false;
    if (OnScreen())
        ShowFrameAt();
}

// The window system takes the position a window asks for as its inside's unless the
// window says that it includes the frame, and the frame of a window not yet mapped
// is not known: every dialog would open lower and further right, or, put back by its
// inside, higher and further left, by the window manager's title bar and border.
// Asked for as the frame's, the window manager puts the frame there (with no window
// manager, the inside). This comes last in the showing, after everything that moves
// or sizes the dialog, since each of those asks for the inside's position again.
void CSmartDialog::ShowFrameAt()
{
    QWindow* window = windowHandle();
    if (window == nullptr || testAttribute(Qt::WA_DontShowOnScreen))
        return;
    window->setFramePosition(FramePosition());
}

// The frame around the inside: the window's own once the window manager has framed
// it, else the last one a dialog had in its frame (the window manager frames every
// dialog alike), none before any was seen.
QMargins CSmartDialog::FrameMargins() const
{
    static QMargins seen;
    if (const std::optional<QMargins> frame = KnownFrame(); frame && Framed(*frame))
        seen = *frame;
    return seen;
}

void CSmartDialog::OnCreate()
{
    std::string name = objectName().toStdString();
    if (!name.empty() && name != m_template)
        m_template = name;
}

bool CSmartDialog::OnInitDialog()
{
    std::lock_guard lock(m_placement_lock);
    if (m_initial_size.isEmpty())
        m_initial_size = size();
    {
        std::lock_guard size_lock(m_size_lock);
        if (m_min_track.isEmpty())
            m_min_track = m_initial_size;
    }
    OnGetMinMaxInfo();
    // The parent's client area; without a parent, the work area of the screen.
    QWidget* parent = parentWidget();
    QRect area = parent != nullptr ? QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size())
                                   : Screens().WorkArea(this);
    int w = m_initial_size.width();
    int h = m_initial_size.height();
    float across = std::clamp(m_second, 0.0f, 1.0f);
    float down = std::clamp(m_first, 0.0f, 1.0f);
    int x = area.left() + static_cast<int>(static_cast<float>(area.width() - 2 * (w / 2)) * across);
    int y = area.top() + static_cast<int>(static_cast<float>(area.height() - 2 * (h / 2)) * down);
    MoveWindow(QRect(x, y, w, h));
    m_initial_position = QPoint(x, y);
    m_initialised = true;
    m_open = true;
    return true;
}

void CSmartDialog::OnGetMinMaxInfo()
{
    std::lock_guard lock(m_size_lock);
    if (!m_min_track.isEmpty())
        setMinimumSize(m_min_track);
    if (m_open.load() && m_max_track.width() > m_min_track.width() && m_max_track.height() > m_min_track.height())
        setMaximumSize(m_max_track);
}

void CSmartDialog::OnShowWindow(bool show)
{
    if (show)
        RestorePlacement();
}

void CSmartDialog::RestorePlacement()
{
    if (m_save_flags == 0)
        return;
    std::lock_guard lock(m_placement_lock);
    QRect rect = WindowRect();
    QRect wanted = rect;
    if (m_save_flags & kSavePosition) {
        QPoint at = m_initial_position;
        if (GetProfileInt(kSection, Key("POS_SAVED").c_str(), 0) != 0)
            at = QPoint(GetProfileInt(kSection, Key("POS_X").c_str(), m_initial_position.x()),
                        GetProfileInt(kSection, Key("POS_Y").c_str(), m_initial_position.y()));
        wanted.moveTo(at);
    }
    if (m_save_flags & kSaveSize) {
        QSize size = m_initial_size;
        if (GetProfileInt(kSection, Key("SIZE_SAVED").c_str(), 0) != 0)
            size = QSize(GetProfileInt(kSection, Key("SIZE_X").c_str(), m_initial_size.width()),
                         GetProfileInt(kSection, Key("SIZE_Y").c_str(), m_initial_size.height()));
        wanted.setSize(size);
    }
    if (wanted != rect) {
        MoveWindow(wanted);
        KeepOnMonitor(wanted);
    }
}

// Shifts the rectangle (the frame's top-left, the inside's size) into the work area
// with the frame around it, the left and top edges winning; a resizable dialog that
// still reaches past it is cut, never below its minimum.
void CSmartDialog::KeepOnMonitor(QRect rect)
{
    QRect area = Screens().WorkArea(this);
    if (area.isEmpty())
        return;
    const QMargins frame = FrameMargins();
    const QSize around(frame.left() + frame.right(), frame.top() + frame.bottom());
    QRect moved(rect.topLeft(), rect.size() + around);
    int area_right = area.left() + area.width();
    int area_bottom = area.top() + area.height();
    if (moved.left() + moved.width() > area_right)
        moved.moveLeft(area_right - moved.width());
    if (moved.top() + moved.height() > area_bottom)
        moved.moveTop(area_bottom - moved.height());
    if (moved.left() < area.left())
        moved.moveLeft(area.left());
    if (moved.top() < area.top())
        moved.moveTop(area.top());
    if (moved.topLeft() == rect.topLeft())
        return;
    if (IsResizable()) {
        QSize minimum;
        {
            std::lock_guard lock(m_size_lock);
            minimum = m_min_track + around;
        }
        int right = std::max(std::min(moved.left() + moved.width(), area_right), moved.left() + minimum.width());
        int bottom = std::max(std::min(moved.top() + moved.height(), area_bottom), moved.top() + minimum.height());
        moved.setSize(QSize(right - moved.left(), bottom - moved.top()));
    }
    MoveWindow(QRect(moved.topLeft(), moved.size() - around));
}

void CSmartDialog::OnDisplayChange()
{
    if (!isVisible())
        return;
    std::lock_guard lock(m_placement_lock);
    KeepOnMonitor(WindowRect());
}

void CSmartDialog::SavePlacement()
{
    if (m_save_flags == 0 || m_template.empty())
        return;
    std::lock_guard lock(m_placement_lock);
    QRect rect = WindowRect();
    if (m_save_flags & kSavePosition) {
        WriteProfileInt(kSection, Key("POS_SAVED").c_str(), 1);
        WriteProfileInt(kSection, Key("POS_X").c_str(), rect.left());
        WriteProfileInt(kSection, Key("POS_Y").c_str(), rect.top());
    }
    if (m_save_flags & kSaveSize) {
        WriteProfileInt(kSection, Key("SIZE_SAVED").c_str(), 1);
        WriteProfileInt(kSection, Key("SIZE_X").c_str(), rect.width());
        WriteProfileInt(kSection, Key("SIZE_Y").c_str(), rect.height());
    }
}

void CSmartDialog::ClearPreferences()
{
    DeleteProfileSection(kSection);
}

void CSmartDialog::OnOK()
{
    if (!m_modal_run)
        SavePlacement();
    QDialog::accept();
}

void CSmartDialog::OnCancel()
{
    if (!m_modal_run)
        SavePlacement();
    QDialog::reject();
}

void CSmartDialog::OnClose()
{
    SavePlacement();
}

void CSmartDialog::OnDestroy()
{
    SavePlacement();
    m_open = false;
}

// A modal run stands for a window made anew: the next showing is initialised again.
int CSmartDialog::exec()
{
    m_modal_run = true;
    int result = QDialog::exec();
    m_modal_run = false;
    m_initialised = false;
    return result;
}

// Shown where no screen shows it, so that its controls lay themselves out and take
// keys as on the screen; its showing and hiding run the opening and closing steps.
void CSmartDialog::OpenWithoutShowing()
{
    m_modal_run = true;
    setAttribute(Qt::WA_DontShowOnScreen, true);
    show();
}

void CSmartDialog::CloseWithoutShowing()
{
    hide();
    setAttribute(Qt::WA_DontShowOnScreen, false);
    m_modal_run = false;
    m_initialised = false;
}

void CSmartDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_initialised) {
        OnCreate();
        OnInitDialog();
    }
    OnShowWindow(true);
    ShowFrameAt();
}

// The window going away is where its placement is kept. What the window system
// reports of it from now on is of a window out of its frame.
void CSmartDialog::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous()) {
        OnDestroy();
        m_frame_reported = false;
    }
    QDialog::hideEvent(event);
}

void CSmartDialog::closeEvent(QCloseEvent* event)
{
    OnClose();
    QDialog::closeEvent(event);
}

void CSmartDialog::SetControlLayout(const std::vector<ControlLayoutItem>& items, unsigned sharing)
{
    int stretch_x = 0;
    int stretch_y = 0;
    for (const ControlLayoutItem& item : items) {
        stretch_x += (item.size & ControlLayoutItem::kStretchHorizontal) != 0;
        stretch_y += (item.size & ControlLayoutItem::kStretchVertical) != 0;
    }
    int share_x = sharing & 1 ? stretch_x : 0;
    int share_y = sharing & 2 ? stretch_y : 0;
    QSize dialog = m_initial_size.isEmpty() ? size() : m_initial_size;
    m_layout.clear();
    for (const ControlLayoutItem& item : items) {
        if (item.control == nullptr)
            continue;
        QRect initial = item.control->geometry();
        m_layout.push_back({item.control, initial, ControlLayoutRatios(item, initial, dialog, share_x, share_y)});
    }
    ApplyLayout();
}

void CSmartDialog::ApplyLayout()
{
    if (m_layout.empty())
        return;
    QSize base = m_initial_size.isEmpty() ? size() : m_initial_size;
    int grow_x = width() - base.width();
    int grow_y = height() - base.height();
    for (const LaidOut& item : m_layout) {
        QRect r = item.initial;
        item.control->setGeometry(r.left() + grow_x * item.ratios.move_x / 100,
                                  r.top() + grow_y * item.ratios.move_y / 100,
                                  r.width() + grow_x * item.ratios.size_x / 100,
                                  r.height() + grow_y * item.ratios.size_y / 100);
    }
}

void CSmartDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ApplyLayout();
}
