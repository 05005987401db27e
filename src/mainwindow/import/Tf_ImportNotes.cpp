/*
 * Lets the user pick a kind of note source and the file or folder that holds it. The table kKinds
 * drives everything: it fills the combo box in its own order, and the current index then leads
 * back to the row with the hint and the file filter. Each change of kind or path runs updateOk,
 * which enables Import when the path exists and fits the kind, so an accepted dialog named
 * something that was there at the last check.
 */
#include "mainwindow/import/Tf_ImportNotes.h"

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

namespace {

// One row of the combo box. The filter does double duty: it is given to the file dialog, and its
// being empty turns both browsing and the path check from files to folders.
struct Kind {
    ImportType type;
    const char* caption;
    const char* hint;
    const char* filter;  // empty: a folder is chosen
};

// Rows are found by combo box index, so the box must be filled from this table in this order and
// not be sorted.
const Kind kKinds[] = {
    {ImportType::Evernote, "Evernote export (*.enex)", "A file Evernote wrote with Export Notes.",
     "Evernote export (*.enex)"},
    {ImportType::NoteFolder, "Tomboy or Gnote notes (a folder of *.note files)",
     "The folder of the notes: ~/.local/share/tomboy or ~/.local/share/gnote.", ""},
    {ImportType::VCard, "vCard contacts (*.vcf)", "A file of contacts from an address book or a phone.",
     "vCard contacts (*.vcf *.vcard)"},
};

}  // namespace

Tf_ImportNotes::Tf_ImportNotes(QWidget* parent) : QDialog(parent, DialogFlags())
{
    setObjectName(QStringLiteral("Tf_ImportNotes"));
    setWindowTitle(QStringLiteral("Import from Note Programs"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cb_Kind"));
    for (const Kind& k : kKinds) m_kind->addItem(QString::fromUtf8(k.caption), int(k.type));
    m_hint = new QLabel(this);
    m_hint->setWordWrap(true);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("e_Path"));
    auto* browseButton = new QPushButton(QStringLiteral("&Browse..."), this);
    browseButton->setObjectName(QStringLiteral("b_Browse"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browseButton);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Notes of:"), m_kind);
    form->addRow(QString(), m_hint);
    auto* pathLabel = new QLabel(QStringLiteral("&File or folder:"), this);
    pathLabel->setBuddy(m_path);
    form->addRow(pathLabel, pathRow);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("Import"));
    m_ok->setObjectName(QStringLiteral("b_Ok"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { Q_EMIT helpRequested(HelpTopic); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { Q_EMIT helpRequested(HelpTopic); });
    connect(browseButton, &QPushButton::clicked, this, &Tf_ImportNotes::browse);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &Tf_ImportNotes::updateOk);
    connect(m_path, &QLineEdit::textChanged, this, &Tf_ImportNotes::updateOk);
    m_path->setMinimumWidth(360);
    // No signal has reached updateOk yet, so this call sets the first hint and disables Import for
    // the empty path.
    updateOk();
}

ImportType Tf_ImportNotes::kind() const { return ImportType(m_kind->currentData().toInt()); }

void Tf_ImportNotes::setKind(ImportType kind)
{
    const int i = m_kind->findData(int(kind));
    // A kind that is not in the table leaves the selection unchanged.
    if (i >= 0) m_kind->setCurrentIndex(i);
}

// Trimmed, so blanks around a pasted path do no harm and a path of blanks alone counts as empty.
QString Tf_ImportNotes::path() const { return m_path->text().trimmed(); }
void Tf_ImportNotes::setPath(const QString& path) { m_path->setText(path); }

void Tf_ImportNotes::browse()
{
    const Kind& k = kKinds[std::max(0, m_kind->currentIndex())];
    // Starts beside the present choice: /home/a/notes.enex opens /home/a, and the folder
    // /home/a/notes opens its parent, /home/a, too. An empty path leaves the start to Qt.
    const QString start = path().isEmpty() ? QString() : QFileInfo(path()).absolutePath();
    const QString chosen =
        *k.filter ? QFileDialog::getOpenFileName(this, QString::fromUtf8(k.caption), start, QString::fromUtf8(k.filter))
                  : QFileDialog::getExistingDirectory(this, QString::fromUtf8(k.caption), start);
    // A cancelled file dialog returns an empty string; the path typed before is then kept.
    if (!chosen.isEmpty()) m_path->setText(chosen);
}

void Tf_ImportNotes::updateOk()
{
    const Kind& k = kKinds[std::max(0, m_kind->currentIndex())];
    m_hint->setText(QString::fromUtf8(k.hint));
    // A file for the file kinds, a folder for the folder kind.
    const QFileInfo info(path());
    // The same path can suit one kind and not another, which is why a change of kind checks it
    // again.
    m_ok->setEnabled(!path().isEmpty() && (*k.filter ? info.isFile() : info.isDir()));
}

}  // namespace qdx
