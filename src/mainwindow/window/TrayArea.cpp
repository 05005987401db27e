/*
 * Keeps a tray icon for one window and moves that window between hidden, minimised and shown.
 * Clicks on the icon and the first menu entry both end in showWindow(), while the close entry only
 * emits a signal, so closing is up to whoever connects to it. The stay-on-top action reaches
 * setStayOnTop() through its toggled signal.
 */
#include "mainwindow/window/TrayArea.h"

#include "mainwindow/base/AppIcon.h"
#include "mainwindow/base/MainActions.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>

namespace qdx {

TrayArea::TrayArea(QMainWindow* window, tOptions& options) : QObject(window), m_window(window), m_options(options)
{
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("pm_TryIcon"));
    QAction* open = m_menu->addAction(QStringLiteral("Open Quiddex"), this, &TrayArea::showWindow);
    open->setObjectName(QStringLiteral("pm_TryIcon_Open"));
    m_menu->setDefaultAction(open);
    QAction* close = m_menu->addAction(QStringLiteral("Close"), this, &TrayArea::closeRequested);
    close->setObjectName(QStringLiteral("pm_TryIcon_Close"));

    m_icon = new QSystemTrayIcon(AppIcon(), this);
    m_icon->setObjectName(QStringLiteral("TrayIcon"));
    m_icon->setContextMenu(m_menu);
    // A double click can report both reasons; the second showWindow() then finds the window shown
    // and leaves it so.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) showWindow();
    });
    m_icon->show();

    QAction* onTop = Action(window, QStringLiteral("ac_Tools_StayOnTop"));
    onTop->setEnabled(true);
    connect(onTop, &QAction::toggled, this, &TrayArea::setStayOnTop);
}

bool TrayArea::TrayIconStartup() { return !m_options.ReadStartMinimizedFromINI(); }

void TrayArea::setHint(const QString& caption) { m_icon->setToolTip(caption); }

void TrayArea::windowMinimized()
{
    // Without a tray to come back from, the window stays on the task bar.
    if (m_minimizeToTray && QSystemTrayIcon::isSystemTrayAvailable()) m_window->hide();
}

void TrayArea::showWindow()
{
    // Clears the minimised bit alone, so a window that was maximised comes back maximised.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TrayArea::setStayOnTop(bool on)
{
    if (m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    // Read before the flag changes, as isVisible() is false afterwards; a window hidden in the
    // tray stays hidden.
    const bool visible = m_window->isVisible();
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing the flags hides a shown window.
    if (visible) m_window->show();
}

}  // namespace qdx
