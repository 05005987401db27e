#pragma once

// File > Synchronize: the open card file with its copy on a WebDAV server. The dialog asks for
// the address and whether to remember the password (only ever in the desktop's secret store);
// the synchronisation runs in the background with its progress and a Cancel button in the
// status bar, and the window shows the result once the file on disk holds it. Edits made in
// the window meanwhile are merged with that result, not dropped.

#include "exchange/WebDavSync.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStatusBar;
class QWidget;

namespace qdx {

class FileWorkflow;
class OpenCardFile;

class SyncArea : public QObject {
    Q_OBJECT
public:
    SyncArea(QWidget& window, OpenCardFile& open, FileWorkflow& files, QStatusBar& statusBar, QString stateFolder);
    ~SyncArea() override;

    // The command: saves pending changes, asks for the address, then Synchronize.
    void SynchronizeCommand();
    // Starts synchronising the open, saved file with url; false when it did not start (the
    // reason was shown).
    bool Synchronize(const QUrl& url, bool rememberPassword);
    void Cancel();
    bool Running() const { return m_sync != nullptr || m_askingKeychain; }
    // The address last used with this file, whether its password is remembered and whether
    // it synchronises on its own when opened and after each save (off unless chosen).
    QUrl LastAddress(const QString& fileName, bool* remembered = nullptr, bool* automatic = nullptr) const;
    void SetAutomatic(const QString& fileName, bool on) const;

Q_SIGNALS:
    void synchronized(const qdx::WebDavSyncResult& result);

private:
    void Start(const std::optional<QString>& password);
    void Finished(const WebDavSyncResult& result);
    bool TakeResultIntoWindow(const WebDavSyncResult& result);
    void RememberAddress(const QString& fileName, const QUrl& url, bool remembered) const;
    // On open and after a save, when the file is set to synchronise on its own.
    void SynchronizeAutomatically();
    QString KeychainKey() const;

    QWidget& m_window;
    OpenCardFile& m_open;
    FileWorkflow& m_files;
    QStatusBar& m_statusBar;
    QString m_stateFolder;
    QLabel* m_progress;
    QPushButton* m_cancel;
    std::unique_ptr<WebDavSync> m_sync;
    QUrl m_url;
    QString m_fileName;
    bool m_remember = false;
    QByteArray m_before;  // the file as the window's cards were based on when it started
    bool m_askingKeychain = false;
    bool m_starting = false;  // its own save and reload are no occasion for another round
};

}  // namespace qdx
