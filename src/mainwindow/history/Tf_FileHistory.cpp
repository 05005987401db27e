/*
 * Offers the kept versions of a card file for choice and leaves the restoring to the caller. The
 * constructor fills the list in the order of the vector it was given, so a row number is also a
 * version index. Accepting the dialog only closes it; the caller runs it and afterwards asks
 * Chosen() for the version.
 */
#include "mainwindow/history/Tf_FileHistory.h"

#include "mainwindow/widgets/DialogButtons.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qdx {

Tf_FileHistory::Tf_FileHistory(std::vector<HistoryVersion> versions, QWidget* parent)
    : QDialog(parent, DialogFlags()), m_versions(std::move(versions)), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("Tf_FileHistory"));
    setWindowTitle(QStringLiteral("File History"));
    m_list->setObjectName(QStringLiteral("lv_Versions"));
    // Time is shown in the local zone and size in the locale's format; neither is read back, as
    // the row alone identifies the version.
    for (const HistoryVersion& v : m_versions)
        m_list->addItem(v.savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                        QStringLiteral("  (") + QLocale().formattedDataSize(v.size) + u')');
    auto* note = new QLabel(m_versions.empty() ? QStringLiteral("No earlier version of this card file is kept.")
                                               : QStringLiteral("The version chosen is saved as a copy; the open "
                                                                "card file stays as it is."),
                            this);
    note->setWordWrap(true);

    auto* restore = new QPushButton(QStringLiteral("&Restore as Copy..."), this);
    restore->setObjectName(QStringLiteral("b_RestoreCopy"));
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("b_Help"));
    // Buttons in a dialog are auto-default unless told otherwise. With this off for Help and
    // Close, Enter falls to the restore button.
    help->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("b_Close"));
    close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restore);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(420, 360);

    // With no versions there is nothing to accept; otherwise the first row is selected at once, so
    // the button has a version to act on.
    restore->setEnabled(!m_versions.empty());
    if (!m_versions.empty()) m_list->setCurrentRow(0);
    connect(restore, &QPushButton::clicked, this, &QDialog::accept);
    // Activating an item, for example by a double click, does the same as the restore button.
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    const auto showHelp = [this] { Q_EMIT helpRequested(QStringLiteral("history")); };
    connect(help, &QPushButton::clicked, this, showHelp);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, showHelp);
}

std::optional<HistoryVersion> Tf_FileHistory::Chosen() const
{
    const int row = m_list->currentRow();
    // The result is tested because a row is selected from the start: without it, a closed dialog
    // would still report a version. The row is checked too, since it is -1 when nothing is
    // current.
    if (result() != QDialog::Accepted || row < 0 || size_t(row) >= m_versions.size()) return std::nullopt;
    return m_versions[size_t(row)];
}

}  // namespace qdx
