/*
 * Asks for a folder and, for an export, for a set of cards; the same dialog serves both
 * directions, told apart by setup.exporting. Every change of the folder box, typed or browsed,
 * passes through updateOk(), which decides whether the dialog can be accepted. The caller reads
 * Result() afterwards; nothing is imported or exported here.
 */
#include "mainwindow/export/Tf_MarkdownFolder.h"

#include "exchange/JoinCards.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qdx {

// The setup is kept as a member because updateOk() and the help handler need it after the
// constructor has returned.
Tf_MarkdownFolder::Tf_MarkdownFolder(const FolderDialogSetup& setup, QWidget* parent)
    : QDialog(parent, DialogFlags()), m_setup(setup)
{
    setObjectName(QStringLiteral("Tf_MarkdownFolder"));
    setWindowTitle(setup.exporting ? QStringLiteral("Export to Markdown Folder") : QStringLiteral("Import Folder"));

    auto* form = new QFormLayout;
    auto* explain = new QLabel(setup.exporting ? QStringLiteral("Each card becomes a Markdown file in the folder, "
                                                                "its pictures go into attachments/ beside them.")
                                               : QStringLiteral("Each Markdown (.md) file of the folder and its "
                                                                "subfolders becomes a card."),
                               this);
    explain->setWordWrap(true);
    form->addRow(explain);
    m_folder = new QLineEdit(setup.folder, this);
    m_folder->setObjectName(QStringLiteral("e_Folder"));
    m_folder->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("b_Browse"));
    connect(browse, &QPushButton::clicked, this, &Tf_MarkdownFolder::browse);
    auto* row = new QHBoxLayout;
    row->addWidget(m_folder, 1);
    row->addWidget(browse);
    auto* label = new QLabel(QStringLiteral("&Folder:"), this);
    label->setBuddy(m_folder);
    form->addRow(label, row);
    if (setup.exporting) {
        m_cards = new QComboBox(this);
        m_cards->setObjectName(QStringLiteral("cb_ExportCards"));
        // The selected text is no set of cards to give files.
        m_cards->addItems(CardSetChoiceNames().mid(0, SelectedText));
        // The list is cut just before SelectedText, so an entry's index is still its card-set
        // value. This line and Result() depend on that.
        m_cards->setCurrentIndex(AllCards);
        form->addRow(QStringLiteral("Export cards:"), m_cards);
    }

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(setup.exporting ? QStringLiteral("Export") : QStringLiteral("Import"),
                              QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("b_Ok"));
    m_ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("b_Cancel"));
    // The button box turns a click on a button with the help role into helpRequested, so the
    // button needs no connection of its own.
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("b_Help"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto showHelp = [this] {
        // An empty help function makes F1 and the Help button do nothing.
        if (m_setup.help) m_setup.help();
    };
    connect(buttons, &QDialogButtonBox::helpRequested, this, showHelp);
    // A modal dialog keeps the window's F1 from it.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, showHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(m_folder, &QLineEdit::textChanged, this, &Tf_MarkdownFolder::updateOk);
    // The starting folder was set before the connection above, so the button's first state has to
    // be worked out by hand.
    updateOk();
}

void Tf_MarkdownFolder::browse()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), m_folder->text());
    // A cancelled chooser returns an empty string, and the folder typed so far stays. Otherwise
    // setText() triggers updateOk() through textChanged.
    if (!chosen.isEmpty()) m_folder->setText(chosen);
}

void Tf_MarkdownFolder::updateOk()
{
    // Trimmed just as in Result(), so the folder checked is the folder handed out, and a box of
    // blanks counts as empty.
    const QString folder = m_folder->text().trimmed();
    // An export makes a missing folder; an import needs one there.
    m_ok->setEnabled(!folder.isEmpty() && (m_setup.exporting || QFileInfo(folder).isDir()));
}

FolderDialogResult Tf_MarkdownFolder::Result() const
{
    // m_cards exists only for an export; an import reports 0, which says nothing about cards.
    return {m_folder->text().trimmed(), m_cards ? m_cards->currentIndex() : 0};
}

}  // namespace qdx
