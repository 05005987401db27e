/*
 * Lets the user pick a kept version of a card, see it as a coloured line comparison, and restore
 * it. The row number in the list is also the index into the stored versions, and everything here
 * rests on that match. Selecting a row fetches both texts through HistoryArea and renders them as
 * HTML. The restore buttons hand the selected version back to HistoryArea, which does the work and
 * reports refusals.
 */
#include "mainwindow/history/Tf_CardHistory.h"

#include "core/TextDiff.h"
#include "mainwindow/history/HistoryArea.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qdx {

Tf_CardHistory::Tf_CardHistory(HistoryArea& area, CardVersions versions, QWidget* parent)
    : QDialog(parent, DialogFlags()), m_area(area), m_versions(std::move(versions)), m_list(new QListWidget(this)),
      m_diff(new QTextBrowser(this)),
      m_restoreBody(NamedButton("b_RestoreBody", QStringLiteral("Restore as &Body"), this)),
      m_restoreNew(NamedButton("b_RestoreNew", QStringLiteral("Restore as &New Card"), this))
{
    setObjectName(QStringLiteral("Tf_CardHistory"));
    setWindowTitle(QStringLiteral("Card History"));
    m_list->setObjectName(QStringLiteral("lv_Versions"));
    m_diff->setObjectName(QStringLiteral("rv_Diff"));
    // Items are added in vector order and the list is not sorted; sorting it would make a row show
    // and restore the wrong version.
    for (const CardVersion& v : m_versions.versions)
        m_list->addItem(v.version.savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                        QStringLiteral("  ") + v.title);

    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("lbl_HistoryNote"));
    note->setWordWrap(true);
    if (m_versions.versions.empty()) note->setText(QStringLiteral("No earlier version of this card is kept."));
    else note->setText(QStringLiteral("Red lines are the version's, green ones the card's now."));
    // Added to either note, so a list that is empty because versions could not be read says so.
    if (m_versions.unreadable > 0)
        note->setText(note->text() + QStringLiteral(" %1 kept versions could not be read with this file's password.")
                                         .arg(m_versions.unreadable));

    auto* help = NamedButton("b_Help", QStringLiteral("&Help"), this);
    auto* close = NamedButton("b_Close", QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_restoreBody);
    buttons->addWidget(m_restoreNew);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(close);
    auto* panes = new QHBoxLayout;
    panes->addWidget(m_list, 1);
    panes->addWidget(m_diff, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(panes, 1);
    layout->addLayout(buttons);
    resize(720, 420);

    connect(m_list, &QListWidget::currentRowChanged, this, &Tf_CardHistory::ShowVersion);
    connect(m_restoreBody, &QPushButton::clicked, this, [this] { Restore(false); });
    connect(m_restoreNew, &QPushButton::clicked, this, [this] { Restore(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The button and F1 share this; the dialog only emits the topic, and its opener passes it on.
    const auto showHelp = [this] { Q_EMIT helpRequested(QStringLiteral("history")); };
    connect(help, &QPushButton::clicked, this, showHelp);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, showHelp);
    m_restoreBody->setEnabled(false);
    m_restoreNew->setEnabled(false);
    // This must come after the connection and after the buttons are disabled: selecting the row
    // calls ShowVersion, which fills the comparison and enables them.
    if (!m_versions.versions.empty()) m_list->setCurrentRow(0);
}

void Tf_CardHistory::ShowVersion(int row)
{
    // The row is -1 when no item is current; the buttons then go off along with the text.
    const bool valid = row >= 0 && size_t(row) < m_versions.versions.size();
    m_restoreBody->setEnabled(valid);
    m_restoreNew->setEnabled(valid);
    if (!valid) {
        m_diff->clear();
        return;
    }
    // The pre element keeps the runs of spaces and the line breaks of the card text.
    QString html = QStringLiteral("<pre>");
    // The argument order sets the meaning: lines only in the version are Removed, lines only in
    // the card are Added. With a, b in the version and a, c in the card, a is the same, b is red
    // and c is green. Both texts are fetched again at each selection.
    for (const DiffLine& l :
         DiffLines(m_area.VersionLines(m_versions.versions[size_t(row)]), m_area.CurrentCardLines())) {
        // Escaped so that card text such as "a<b" appears literally and is not parsed as markup.
        const QString text = l.text.toHtmlEscaped();
        switch (l.kind) {
        // Two blanks match the width of the "- " and "+ " marks, so the texts line up.
        case DiffLine::Same: html += QStringLiteral("  ") + text; break;
        case DiffLine::Removed:
            html += QStringLiteral("<span style=\"background:#ffd7d7\">- %1</span>").arg(text);
            break;
        case DiffLine::Added: html += QStringLiteral("<span style=\"background:#d7ffd7\">+ %1</span>").arg(text); break;
        }
        html += u'\n';
    }
    m_diff->setHtml(html + QStringLiteral("</pre>"));
}

void Tf_CardHistory::Restore(bool asNew)
{
    const int row = m_list->currentRow();
    if (row < 0 || size_t(row) >= m_versions.versions.size()) return;
    // The dialog closes only after a successful restore. After a refusal it stays open, so another
    // version or the other button can be tried.
    if (m_area.RestoreCardVersion(m_versions.versions[size_t(row)], asNew)) accept();
}

}  // namespace qdx
