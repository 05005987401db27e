#pragma once

// The conflict copies a sync program (Syncthing, Nextcloud, Dropbox, ...) leaves beside the
// open card file: looked for when the file is opened and whenever its folder changes, each
// offered for merging into the file card by card. A copy is removed only after the merge the
// user agreed to was saved.

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QWidget;

namespace qdx {

class FileWorkflow;
class OpenCardFile;

class ConflictCopiesArea : public QObject {
    Q_OBJECT
public:
    ConflictCopiesArea(QWidget& window, OpenCardFile& open, FileWorkflow& files);

    // Looks for conflict copies of the open file now and offers each not declined before.
    void Check();

Q_SIGNALS:
    // A copy was merged into the file; removed: the file was saved and the copy deleted.
    void copyMerged(const QString& copy, bool removed);

private:
    void Watch();
    bool MergeCopy(const QString& copy, const QString& host, const QDateTime& date);

    OpenCardFile& m_open;
    FileWorkflow& m_files;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;           // a copy appears in several steps: look once the folder is quiet
    QSet<QString> m_declined;  // copies (by name and time) the user said no to
    bool m_checking = false;
};

}  // namespace qdx
