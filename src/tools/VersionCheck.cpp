#include "tools/VersionCheck.h"

#include "core/SafeFile.h"
#include "core/UserPrompt.h"
#include "settings/IniFile.h"
#include "tools/WebAccess.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace qdx {

WebSite WebSite::FromSettings(const IniFile& ini)
{
    WebSite site;
    const QUrl url = WebAccess::NormalizeAddress(ini.readString(QStringLiteral("Web"), QStringLiteral("Address"), {}));
    if (url.isValid()) {
        site.Address = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    }
    return site;
}

std::optional<VersionInfo> ParseVersionFile(const QByteArray& data)
{
    if (data.contains('\0')) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(data);
    if (utf8.hasError()) return std::nullopt;

    IniFile ini;
    ini.loadFromBytes(text.toUtf8().prepend("\xEF\xBB\xBF"));
    const QString section = QStringLiteral("Quiddex Version");
    VersionInfo info;
    const QString version = ini.readString(section, QStringLiteral("VersionFull"), {}).trimmed();
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,6}){0,3}$"));
    if (number.match(version).hasMatch()) info.VersionFull = version;

    QString comment;
    for (const QChar c : ini.readString(section, QStringLiteral("comment"), {}).trimmed())
        if (!c.isNonCharacter() && (c.category() != QChar::Other_Control)) comment += c;
    info.comment = comment.left(500);
    return info;
}

VersionCheck::VersionCheck(WebAccess& web, WebSite site, QString installedVersion, QString tempFolder, QObject* parent)
    : QObject(parent), m_web(web), m_site(std::move(site)), m_installed(std::move(installedVersion)),
      m_tempFolder(std::move(tempFolder))
{
}

void VersionCheck::Start()
{
    if (m_running) return;
    m_running = true;
    // The version page, when the site answers, tells the user itself.
    const QString page = m_site.VersionPage(m_installed);
    m_web.TestReachable(page, [this, page](bool reachable) {
        if (reachable && openUrl && openUrl(page)) Finish(Outcome::PageOpened);
        else DownloadVersionFile();
    });
}

void VersionCheck::DownloadVersionFile()
{
    m_web.Get(m_site.VersionFile(), userAgent, [this](const WebAccess::Download& d) {
        if (!d.ok) {
            ShowError(QStringLiteral("Version information file is not accessable"));
            Finish(Outcome::NotAccessible);
            return;
        }
        Read(d.data);
    });
}

void VersionCheck::Read(const QByteArray& data)
{
    // The file passes through a private folder and never stays there.
    const QString path = m_tempFolder + QStringLiteral("QuiddexVersion.txt");
    std::optional<VersionInfo> info;
    if (WriteFileSafely(path, data, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) info = ParseVersionFile(f.readAll());
    }
    QFile::remove(path);

    if (!info) {
        ShowError(QStringLiteral("Version information file is not accessable"));
        Finish(Outcome::NotAccessible);
    } else if (info->VersionFull.isEmpty()) {
        ShowError(QStringLiteral("Version information is not available"));
        Finish(Outcome::NotAvailable);
    } else if (info->VersionFull != m_installed) {
        QString text = QStringLiteral("You have installed version ") + m_installed +
                       QStringLiteral(".\r\nNewest available version is ") + info->VersionFull + QStringLiteral(".") +
                       QStringLiteral("\r\n\r\n");
        if (!info->comment.isEmpty()) text += info->comment + QStringLiteral("\r\n");
        text += QStringLiteral("\r\nGo to Quiddex download web site?");
        if (AskInfo(text) && openUrl) openUrl(m_site.DownloadPage());
        Finish(Outcome::Newer);
    } else {
        ShowInfo(QStringLiteral("Quiddex installed on your computer is up to date"));
        Finish(Outcome::UpToDate);
    }
}

void VersionCheck::Finish(Outcome outcome)
{
    m_running = false;
    Q_EMIT finished(outcome);
}

}  // namespace qdx
