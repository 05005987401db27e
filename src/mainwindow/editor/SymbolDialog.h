#pragma once

// The symbol dialog: a grid of signs that are not on the keyboard; a click chooses one.

#include <QDialog>
#include <QString>

#include <optional>

namespace qdx {

class SymbolDialog : public QDialog {
    Q_OBJECT
public:
    explicit SymbolDialog(QWidget* parent = nullptr);

    // The sign clicked (the dialog closes on a click).
    QString chosen() const { return m_chosen; }

    // Shows the dialog; nullopt: cancelled.
    static std::optional<QString> choose(QWidget* parent);

private:
    QString m_chosen;
};

}  // namespace qdx
