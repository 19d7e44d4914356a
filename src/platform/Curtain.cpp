#include "platform/Curtain.h"

#include "platform/Screens.h"

#include <QMetaObject>
#include <QPainter>
#include <QShowEvent>

XCBlackDialog::XCBlackDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
}

void XCBlackDialog::Close(int result)
{
    // A late click or notification must not change how a finished dialog ended.
    if (!isVisible())
        return;
    // QDialog::exec() shows the dialog before it starts its loop: a close from
    // inside the first showing would come before the loop and never end it.
    if (m_in_init) {
        QMetaObject::invokeMethod(
            this, [this, result] { done(result); }, Qt::QueuedConnection);
        return;
    }
    done(result);
}

void XCBlackDialog::CoverScreen()
{
    const QWidget* on = parentWidget() != nullptr ? parentWidget() : this;
    setGeometry(Screens().ScreenRect(on));
}

void XCBlackDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || m_initialised)
        return;
    m_initialised = true;
    m_in_init = true;
    OnInitDialog();
    m_in_init = false;
}

void XCBlackDialog::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}
