#pragma once

// The tray icon with its menu and hint, minimising to the tray, and staying on top.

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;

namespace qdx {

class tOptions;

class TrayArea : public QObject {
    Q_OBJECT
public:
    TrayArea(QMainWindow* window, tOptions& options);

    // Whether the window is shown at start: not when the settings say start minimised.
    bool TrayIconStartup();
    // Minimised windows go to the tray only while this is on (and a tray exists).
    void setMinimizeToTray(bool on) { m_minimizeToTray = on; }
    bool minimizeToTray() const { return m_minimizeToTray; }
    void setHint(const QString& caption);

    // Called when the window has been minimised.
    void windowMinimized();
    // Restores the window from the tray or the task bar.
    void showWindow();
    void setStayOnTop(bool on);

    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu; }

Q_SIGNALS:
    // "Close" of the tray menu: closes the window through its close question.
    void closeRequested();

private:
    QMainWindow* m_window;
    tOptions& m_options;
    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
    bool m_minimizeToTray = false;
};

}  // namespace qdx
