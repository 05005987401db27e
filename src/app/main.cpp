// quiddex: the desktop card-file manager.

#include "core/CardModel.h"
#include "core/UserPrompt.h"
#include "mainwindow/base/AppIcon.h"
#include "mainwindow/dialogs/QtPrompt.h"
#include "mainwindow/help/HelpBrowser.h"
#include "mainwindow/window/Tf_Main.h"
#include "mainwindow/window/TrayArea.h"
#include "settings/Translations.h"
#include "settings/tOptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "usage: quiddex [FILE [FILTER [GROUP]]]\n"
    "       quiddex --help | --version\n"
    "\n"
    "Opens the card file FILE (.qdx or .qdxx), or the most recent one, in the window; a file\n"
    "already open in a running Quiddex is handed to that window. FILTER is put into the filter\n"
    "box and GROUP names the group tab to select, even when FILE does not exist.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "See quiddex(1), and quiddex-cli(1) for the command-line companion.\n";

// Answered before the toolkit starts, so they need no display and open no window.
bool answeredWithoutWindow(int argc, char** argv, int* code)
{
    if (argc != 2) return false;
    const char* a = argv[1];
    const char* text = nullptr;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
        text = kUsage;
    } else if (std::strcmp(a, "--version") == 0) {
        text = "Quiddex " QDX_VERSION "\n";
    } else {
        return false;
    }
    *code = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (int code = 0; answeredWithoutWindow(argc, argv, &code)) return code;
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
    // Before any window text exists.
    qdx::InstallTranslations(app, qdx::ChosenLanguage(qdx::LanguageSetting(options.Locations())),
                             qdx::TranslationFolders(options.Locations()));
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
