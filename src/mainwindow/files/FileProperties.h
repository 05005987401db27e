#pragma once

// What the file-properties dialog shows about a card file, gathered without a window.

#include <QDateTime>
#include <QDialog>
#include <QString>

namespace qdx {

struct FileProperties {
    QString Path;
    bool Exists = false;
    qint64 Size = -1;
    QDateTime Created;  // invalid where the file system does not keep it
    QDateTime Modified;
    QDateTime Accessed;
    QString Permissions;  // "rw-r--r--"
    QString Owner;
    QString Kind;  // the container
    QString Protection;

    static FileProperties Of(const QString& fileName);
    // The rows of the dialog: caption and value.
    QList<QPair<QString, QString>> Rows() const;
};

class FilePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit FilePropertiesDialog(const FileProperties& props, QWidget* parent = nullptr);
};

}  // namespace qdx
