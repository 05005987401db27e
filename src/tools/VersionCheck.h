#pragma once

// The Help menu's web side: the maker's addresses, the version file and the version check.
// The check runs in the background; its messages go through the user-prompt port.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace qdx {

class IniFile;
class WebAccess;

// The maker's web site. The site is a setting (key "Address" of section "Web" in the
// settings file); these are its pages.
struct WebSite {
    static inline const QString DefaultAddress = QStringLiteral("https://quiddex.example");
    static inline const QString ContactAddress = QStringLiteral("author@quiddex.example");

    QString Address = DefaultAddress;  // no trailing '/'

    static WebSite FromSettings(const IniFile& ini);

    QString HomePage() const { return Address + u'/'; }
    QString VersionPage(const QString& installed) const
    {
        return Address + QStringLiteral("/version.htm?version=") + installed;
    }
    QString VersionFile() const { return Address + QStringLiteral("/QuiddexVersion.txt"); }
    QString DownloadPage() const { return Address + QStringLiteral("/download.htm"); }
    QString ContactForm() const { return Address + QStringLiteral("/FORMS/form_contact.htm"); }
};

// What the version file says. A file that is not plain text gives nothing; a VersionFull
// that is not a version number (digits and up to three dots) reads as empty, and the
// comment loses control characters and is cut to a few lines.
struct VersionInfo {
    QString VersionFull;
    QString comment;
};
std::optional<VersionInfo> ParseVersionFile(const QByteArray& data);

class VersionCheck : public QObject {
    Q_OBJECT
public:
    enum class Outcome { PageOpened, NotAccessible, NotAvailable, Newer, UpToDate };
    Q_ENUM(Outcome)

    // tempFolder: a private folder (with a trailing '/') the version file passes through.
    VersionCheck(WebAccess& web, WebSite site, QString installedVersion, QString tempFolder, QObject* parent = nullptr);

    // Opens a web address; the window sets the system's shell open.
    std::function<bool(const QString&)> openUrl;
    // The user agent of the download: the window's title.
    QString userAgent;

    // Runs once; finished() follows, after the messages.
    void Start();
    bool running() const { return m_running; }

Q_SIGNALS:
    void finished(qdx::VersionCheck::Outcome outcome);

private:
    void DownloadVersionFile();
    void Read(const QByteArray& data);
    void Finish(Outcome outcome);

    WebAccess& m_web;
    WebSite m_site;
    QString m_installed;
    QString m_tempFolder;
    bool m_running = false;
};

}  // namespace qdx
