#pragma once

// The hyperlink dialog: the text shown and the link's target.

#include <QDialog>
#include <QString>

class QLineEdit;

namespace qdx {

class HyperlinkDialog : public QDialog {
    Q_OBJECT
public:
    HyperlinkDialog(const QString& text, const QString& target, QWidget* parent = nullptr);

    QString text() const;
    QString target() const;  // trimmed

    // Shows the dialog; on OK with a target, text and target take its values. False:
    // cancelled, or no target given.
    static bool edit(QWidget* parent, QString& text, QString& target);

private:
    QLineEdit* m_text;
    QLineEdit* m_target;
};

}  // namespace qdx
