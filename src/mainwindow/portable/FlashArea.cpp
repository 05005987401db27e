#include "mainwindow/portable/FlashArea.h"

#include "mainwindow/base/AppIcon.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/help/HelpBrowser.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace qdx {

FlashArea::FlashArea(QWidget& window, tOptions& options, QStringList helpFolders)
    : QObject(&window), m_window(&window), m_options(options), m_helpFolders(std::move(helpFolders))
{
    runWizard = [](Tf_flash& w) { w.exec(); };
    QAction* command = Action(&window, QStringLiteral("ac_Tools_Flash"));
    command->setEnabled(true);
    connect(command, &QAction::triggered, this, &FlashArea::ShowWizard);
}

FlashSetup FlashArea::Setup() const
{
    const tLocations& loc = m_options.Locations();
    FlashSetup s;
    s.defaultLocation = m_options.e_DefaultLocation__Text;
    s.defaultCardFolder = loc.GetDefaultCardFolder();
    s.settingsFile = m_options.sIniFile.isEmpty() ? loc.GetSettingsFilePath(false) : m_options.sIniFile;
    s.dictionariesFolder = loc.GetDictionariesFolder(true);

    // The program runs from its folder anywhere: it looks for its data beside itself (help
    // pages, default settings, dictionaries) and for the portable marker the copy writes.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // /proc/self/exe is the Linux link to the running executable; resolving it gives the real file
    // even when the program was started through a symbolic link.
    const QString program = exe.canonicalFilePath();
    s.programFileName = QFileInfo(program).fileName();
    s.programItems.append({program, s.programFileName});
    const QString cli = loc.ProgramFolder + QStringLiteral("quiddex-cli");
    if (QFileInfo(cli).isFile()) s.programItems.append({cli, QStringLiteral("quiddex-cli")});
    QStringList dataFolders{loc.ProgramFolder};
    dataFolders += loc.DataFolders;
    // The program's own folder is tried before the data folders, and the first default settings
    // file found wins, so at most one goes along.
    for (const QString& folder : dataFolders) {
        const QString defaults = folder + tLocations::DefaultSettingsFileName;
        if (QFileInfo(defaults).isFile()) {
            s.programItems.append({defaults, tLocations::DefaultSettingsFileName});
            break;
        }
    }
    const QString help = HelpBrowser::FindHelpFolder(m_helpFolders);
    if (!help.isEmpty())
        s.programItems.append({QDir::cleanPath(QFileInfo(help).absoluteFilePath()), QStringLiteral("help")});
    AppIcon();  // registers the pictures
    s.iconFileName = QStringLiteral("quiddex.svg");
    s.programItems.append({QStringLiteral(":/icons/quiddex.svg"), s.iconFileName});
    return s;
}

void FlashArea::ShowWizard()
{
    // Built anew for each showing, so options changed since the last one are taken in.
    FlashSetup setup = Setup();
    if (adjustSetup) adjustSetup(setup);
    Tf_flash wizard(std::move(setup), m_window);
    runWizard(wizard);
}

}  // namespace qdx
