#pragma once

// One window per card file. The window that has a file open listens on a local socket named
// after a hash of the file's canonical path; a copy that is asked to open the same file
// connects to it, asks it to come to the front and leaves the file to it.

#include <QObject>
#include <QString>

class QLocalServer;

namespace qdx {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket that stands for the file (in the private temporary folder).
    static QString ServerName(const QString& fileName);
    // Listens for the file; the previous claim ends. False when another live window has it.
    bool claim(const QString& fileName);
    void release();
    QString claimedFile() const { return m_file; }

    // When another window has the file, asks it to come to the front and returns true.
    static bool askOtherToShow(const QString& fileName, int timeoutMs = 1000);

Q_SIGNALS:
    // Another copy wants this window in front.
    void showRequested();

private:
    void onNewConnection();
    QLocalServer* m_server = nullptr;
    QString m_file;
};

}  // namespace qdx
