/*
 * Wires four Help commands to slots that ask for a newer version, open the home page, open a
 * sample card file or show the About box. The commands are looked up by name, so they must exist
 * on the window before the constructor runs. The site's data are read again on each use through
 * Site(). Web addresses leave through the replaceable openUrl, which the version check and the
 * About box are given as well.
 */
#include "mainwindow/about/WebLinksArea.h"

#include "core/FileAccess.h"
#include "core/SafeFile.h"
#include "core/UserPrompt.h"
#include "mainwindow/about/tf_About.h"
#include "mainwindow/base/AppInfo.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/files/FileWorkflow.h"
#include "settings/IniFile.h"
#include "settings/tOptions.h"
#include "tools/WebAccess.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxyFactory>
#include <QUrl>
#include <QWidget>

namespace qdx {

WebLinksArea::WebLinksArea(QWidget& window, FileWorkflow& files, tOptions& options)
    : QObject(&window), m_window(&window), m_files(files), m_options(options), m_web(new WebAccess(this))
{
    // This applies to the whole application: Qt connections without a proxy of their own follow
    // the system's proxy settings from here on.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    openUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    runDialog = [](QDialog& d) { d.exec(); };

    const struct {
        const char* name;
        void (WebLinksArea::*slot)();
    } commands[] = {
        {"ac_Help_CheckVersion", &WebLinksArea::CheckVersion},
        {"ac_Help_HomePage", &WebLinksArea::OpenHomePage},
        {"ac_Help_OpenSampleFile", &WebLinksArea::OpenSampleFile},
        {"ac_Help_About", &WebLinksArea::ShowAbout},
    };
    for (const auto& c : commands) {
        QAction* a = Action(&window, QString::fromLatin1(c.name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, c.slot);
    }
    Action(&window, QStringLiteral("ac_Help_About"))->setToolTip(QStringLiteral("About"));
}

WebSite WebLinksArea::Site() const
{
    IniFile ini;
    // With no settings file named, FromSettings works on an empty IniFile.
    if (!m_options.sIniFile.isEmpty()) ini.load(m_options.sIniFile);
    return WebSite::FromSettings(ini);
}

void WebLinksArea::CheckVersion()
{
    // One check at a time: m_check stays set until the finished handler below clears it.
    if (m_check) return;
    QAction* command = Action(m_window, QStringLiteral("ac_Help_CheckVersion"));
    command->setEnabled(false);
    m_check = new VersionCheck(*m_web, Site(), kAppVersion, GetTempFolder(), this);
    m_check->userAgent = m_window->windowTitle();
    // Goes through the member at call time, so an openUrl replaced while the check runs is the one
    // used.
    m_check->openUrl = [this](const QString& url) { return openUrl(url); };
    // The window stays usable while the site is asked; the pointer says it is busy.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Connected before Start, so an outcome that arrives at once is not lost.
    connect(m_check, &VersionCheck::finished, this, [this, command](VersionCheck::Outcome outcome) {
        QApplication::restoreOverrideCursor();
        command->setEnabled(true);
        // The check is still emitting this signal, so it may only be deleted later. Clearing the
        // pointer before versionChecked goes out lets a listener start the next check.
        m_check->deleteLater();
        m_check = nullptr;
        Q_EMIT versionChecked(outcome);
    });
    m_check->Start();
}

void WebLinksArea::OpenHomePage() { openUrl(Site().HomePage()); }

void WebLinksArea::OpenSampleFile()
{
    QString folder = m_options.e_DefaultLocation__Text;
    if (folder.isEmpty()) folder = m_options.Locations().GetDefaultCardFolder();
    const QString own = QDir(folder).filePath(QStringLiteral("Sample.qdx"));
    // A fresh profile has none yet: the user gets a copy of the installed one, which a
    // package leaves read-only.
    if (!QFileInfo::exists(own)) {
        for (const QString& data : m_options.Locations().DataFolders) {
            // The name is appended directly, so an entry of DataFolders has to end with a
            // separator.
            QFile installed(data + QStringLiteral("Sample.qdx"));
            if (!installed.open(QIODevice::ReadOnly)) continue;
            QDir().mkpath(folder);
            const IoResult copied = WriteFileSafely(own, installed.readAll());
            if (!copied) {
                ShowError(copied.message);
                return;
            }
            // The first folder with a readable sample wins.
            break;
        }
    }
    m_files.OpenFile(own);
}

void WebLinksArea::ShowAbout()
{
    // The box lives on the stack, so runDialog must be done with it when it returns.
    tf_About about(*m_web, Site(), openUrl, m_window);
    runDialog(about);
}

}  // namespace qdx
