// The menu bar from the keyboard. F10, or Alt pressed and released with nothing
// between, opens the first menu (File), from where the arrows, Return and Escape
// go as in any menu bar. Qt's menu bar does neither in a way a player can use:
// F10 is none of its keys, and Alt alone gives it the keyboard under some styles
// only, with a highlight the style may not draw and arrows that the window's
// scrolling keys take first. Alt with anything between is not the menus': Alt
// with a letter, a digit or F5-F8 is a command's key, Alt with a right click the
// alt-poke, with a drop a column move. The menu titles take no Alt letter beyond
// Settings and Help, whose letters no command's key uses. Escape that closes the
// last open menu gives the keyboard back to where it was before the menus.
#include "shell/ApplWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace
{
// The modifiers a key's own press may carry with no other key held: Alt's press
// carries Alt on some platforms; the keypad and group flags say nothing held.
bool NothingHeldBut(Qt::KeyboardModifiers modifiers, Qt::KeyboardModifiers own)
{
    return (modifiers & ~(own | Qt::KeypadModifier | Qt::GroupSwitchModifier)) == 0;
}
} // namespace

// Alt alone is broken by any other key, a shortcut's among them, a mouse button,
// the wheel, and the window's close or lost activation: Alt+Tab and Alt+F4 are
// the window manager's, whose second key this window never sees, and what
// follows them (the activation lost, the close) reaches the window before the
// waiting opening does.
bool ApplWindow::FilterMenuKeys(QObject* watched, QEvent* event)
{
    // An event is seen by the window system's window first, then by each widget it
    // goes to; the widgets tell where it is.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr)
        return false;
    if (AltOfDisabledWindow(*widget, *event))
        return true;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A key that is a shortcut (a command's Alt key, a title's letter) comes no
        // further than this.
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Alt)
            m_alt_alone = AltAlone::kNone;
        return MenuBarKeeps(*widget, *static_cast<QKeyEvent*>(event));
    case QEvent::KeyPress:
        MenuEscaped(*widget, *static_cast<QKeyEvent*>(event));
        return MenuKeyPressed(*widget, *static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        MenuKeyReleased(*widget, *static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
    case QEvent::Close:
        m_alt_alone = AltAlone::kNone;
        return false;
    default:
        return false;
    }
}

// Alt is taken from a disabled window (the computer's action holds it) before
// Qt's menu bar, which would otherwise give itself the keyboard under the styles
// that take Alt alone.
bool ApplWindow::AltOfDisabledWindow(const QWidget& widget, const QEvent& event) const
{
    const QEvent::Type type = event.type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    return static_cast<const QKeyEvent&>(event).key() == Qt::Key_Alt && widget.window() == this &&
           !isEnabled();
}

// While the menu bar has the keyboard (the style gave it the bar, before a menu
// opens or after Alt), its keys are its own: claimed before the window's shortcuts, so that
// the arrows move along the titles rather than scroll the map. Keys with Ctrl or
// Alt stay the commands'.
bool ApplWindow::MenuBarKeeps(const QWidget& widget, QKeyEvent& key)
{
    if (&widget != menuBar() || !NothingHeldBut(key.modifiers(), Qt::ShiftModifier))
        return false;
    key.accept();
    return true;
}

bool ApplWindow::MenuKeyPressed(const QWidget& widget, const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Alt && key.isAutoRepeat())
        return false;
    const bool here = widget.window() == this;
    // Alt pressed while the menu bar has the keyboard takes it away (Qt's own).
    const bool alt = key.key() == Qt::Key_Alt && NothingHeldBut(key.modifiers(), Qt::AltModifier) &&
                     !menuBar()->hasFocus();
    m_alt_alone = here && alt ? AltAlone::kPressed : AltAlone::kNone;
    if (!here || key.key() != Qt::Key_F10 || !NothingHeldBut(key.modifiers(), {}) || !isEnabled())
        return false;
    OpenFirstMenu();
    return true;
}

// The opening waits for the events already queued, among them those of a window
// manager's key that began with Alt.
void ApplWindow::MenuKeyReleased(const QWidget& widget, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Alt || m_alt_alone != AltAlone::kPressed)
        return;
    if (widget.window() != this) {
        m_alt_alone = AltAlone::kNone;
        return;
    }
    m_alt_alone = AltAlone::kReleased;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_alt_alone == AltAlone::kReleased)
                OpenFirstMenu();
            m_alt_alone = AltAlone::kNone;
        },
        Qt::QueuedConnection);
}

void ApplWindow::OpenFirstMenu()
{
    if (!isEnabled() || !isActiveWindow())
        return;
    const QList<QAction*> menus = menuBar()->actions();
    if (!menus.isEmpty())
        menuBar()->setActiveAction(menus.first());
}

// Escape in a menu of the bar closes it and, under the styles that navigate the
// bar from the keyboard, leaves the bar the keyboard with nothing drawn to say
// so: the next F1 or F9 would go to the bar and do nothing. Once the menu is gone
// and no other has opened, the keyboard goes back to the widget that had it
// while the menu was open (a menu takes none), and the bar, losing it, ends its
// keyboard navigation. Escape in a submenu only closes that submenu.
void ApplWindow::MenuEscaped(const QWidget& widget, const QKeyEvent& key)
{
    const auto* menu = qobject_cast<const QMenu*>(&widget);
    if (key.key() != Qt::Key_Escape || menu == nullptr || !menuBar()->actions().contains(menu->menuAction()))
        return;
    const QPointer<QWidget> before = QApplication::focusWidget();
    QMetaObject::invokeMethod(
        this,
        [this, before] {
            if (!menuBar()->hasFocus() || QApplication::activePopupWidget() != nullptr)
                return;
            if (before != nullptr && before != menuBar() && before->window() == this)
                before->setFocus(Qt::MenuBarFocusReason);
            else
                menuBar()->clearFocus();
        },
        Qt::QueuedConnection);
}
