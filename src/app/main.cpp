// quiddex: the desktop card-file manager.

#include "core/CardModel.h"
#include "core/UserPrompt.h"
#include "mainwindow/dialogs/QtPrompt.h"
#include "mainwindow/help/HelpBrowser.h"
#include "mainwindow/window/AppIcon.h"
#include "mainwindow/window/Tf_Main.h"
#include "mainwindow/window/TrayArea.h"
#include "settings/tOptions.h"

#include <QApplication>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiddex"));
    QApplication::setApplicationVersion(QStringLiteral(QDX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quiddex"));
    QApplication::setWindowIcon(qdx::AppIcon());

    // The objects that live for the whole run, created before the window.
    qdx::tCardFile cardFile;
    qdx::tOptions options;
    qdx::QtPrompt qtPrompt;
    qdx::setPrompt(&qtPrompt);

    qdx::Tf_Main window(cardFile, options, app.arguments().mid(1), qdx::HelpBrowser::HelpFolders(options.Locations()));
    qtPrompt.setParentWindow(&window);
    qtPrompt.setUnprotectAvailable([&cardFile] { return cardFile.EncryptOnSave(); });

    if (window.Tray().TrayIconStartup()) {
        window.show();
    } else if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a tray the window would be out of reach: keep it on the task bar.
        window.showMinimized();
    }
    const int code = app.exec();
    qdx::setPrompt(nullptr);
    return code;
}
