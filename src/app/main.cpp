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
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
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

    // For the start-time benchmark: the moment the window is usable, after the first file is
    // open and the events queued by the start-up (the first paint among them) have run.
    if (qEnvironmentVariableIsSet("QDX_REPORT_START")) {
        QObject::connect(&window, &qdx::Tf_Main::firstShowDone, &window, [&sinceStart] {
            QTimer::singleShot(0, [&sinceStart] {
                std::fprintf(stderr, "quiddex: usable after %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
                std::fflush(stderr);
            });
        });
    }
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
