#pragma once

// The dialog of File > Import from Note Programs: which program's files, and where they are.

#include "exchange/ImportMerge.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qdx {

class Tf_ImportNotes : public QDialog {
    Q_OBJECT
public:
    static inline const QString HelpTopic = QStringLiteral("import_notes");

    explicit Tf_ImportNotes(QWidget* parent = nullptr);

    // Evernote, VCard or NoteFolder.
    ImportType kind() const;
    void setKind(ImportType kind);
    QString path() const;
    void setPath(const QString& path);

    QComboBox* kindBox() const { return m_kind; }
    QLineEdit* pathEdit() const { return m_path; }
    QPushButton* okButton() const { return m_ok; }

Q_SIGNALS:
    void helpRequested(const QString& topic);

private:
    void browse();
    void updateOk();

    QComboBox* m_kind;
    QLabel* m_hint;
    QLineEdit* m_path;
    QPushButton* m_ok;
};

}  // namespace qdx
