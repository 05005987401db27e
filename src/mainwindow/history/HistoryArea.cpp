/*
 * Connects the two history commands with the versions kept for the open file and carries out the
 * restores. The folder is worked out anew from the options and the open file's name at each use.
 * For a card, the dialog calls back into this class for the lines to compare and for the restore,
 * which changes the open file in memory and marks it modified. For a whole file, the dialog only
 * reports a choice, and the version is then written to another path.
 */
#include "mainwindow/history/HistoryArea.h"

#include "core/CardModel.h"
#include "core/Container.h"
#include "core/UserPrompt.h"
#include "core/XmlTree.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/commands/CardCommands.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/FileWorkflow.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/history/Tf_CardHistory.h"
#include "mainwindow/history/Tf_FileHistory.h"
#include "richtext/BodyText.h"
#include "settings/HistorySettings.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QFileInfo>
#include <QWidget>

namespace qdx {

namespace {

bool sameFile(const QString& a, const QString& b)
{
    // A canonical path resolves links but is empty for a file that does not exist. A new target
    // therefore falls through to the comparison of absolute paths.
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

QStringList linesOf(const XmlElement* card)
{
    // No card gives an empty list, whereas an empty text gives a list of one empty line.
    return card ? cardPlainText(card, QStringLiteral("\n")).split(u'\n') : QStringList();
}

}  // namespace

HistoryArea::HistoryArea(QWidget& window, OpenCardFile& open, tOptions& options, CardPane& pane, CardCommands& commands,
                         FileWorkflow& files)
    : QObject(&window), m_window(window), m_open(open), m_options(options), m_pane(pane), m_commands(commands),
      m_files(files)
{
    QAction* card = Action(&window, QStringLiteral("ac_Card_History"));
    QAction* file = Action(&window, QStringLiteral("ac_File_History"));
    card->setEnabled(true);
    file->setEnabled(true);
    connect(card, &QAction::triggered, this, &HistoryArea::CardHistoryCommand);
    connect(file, &QAction::triggered, this, &HistoryArea::FileHistoryCommand);
}

QString HistoryArea::Folder() const { return HistoryFolderFor(m_options, m_open.FileName()); }

CardVersions HistoryArea::CurrentCardVersions()
{
    // The pane updates the card before its XML is digested, so the versions are compared with the
    // card's latest state and not an earlier one.
    m_pane.UpdateCurrentCard();
    const TCard* card = m_pane.CurrentCard();
    // The default result has no versions, which the dialog shows as a note instead of a list.
    if (!card || !card->XMLtag()) return {};
    return ListCardVersions(Folder(), card->UID(), CardDigest(card->XMLtag()), m_open.File().Password());
}

QStringList HistoryArea::CurrentCardLines()
{
    m_pane.UpdateCurrentCard();
    const TCard* card = m_pane.CurrentCard();
    return linesOf(card ? card->XMLtag() : nullptr);
}

QStringList HistoryArea::VersionLines(const CardVersion& version) const
{
    const TCard* card = m_pane.CurrentCard();
    if (!card) return {};
    // The version is read with the open file's password, without asking the user. The lambda
    // refers to this local, which must outlive any call to it.
    const QString password = m_open.File().Password();
    const ReadResult read =
        ReadCardFile(version.version.path, [&password]() -> std::optional<QString> { return password; });
    // The card is matched by UID, so a changed title does not matter. A failed read and a version
    // without the card both end as an empty list.
    return linesOf(read.ok() ? FindCardElement(read, card->UID()) : nullptr);
}

bool HistoryArea::RestoreCardVersion(const CardVersion& version, bool asNew)
{
    // The checked state of the lock action decides, and it is tested before anything is touched,
    // for both kinds of restore.
    if (Action(&m_window, QStringLiteral("ac_File_Lock"))->isChecked()) {
        ShowInfo(QStringLiteral("The card file is read-only: turn off the lock to restore a version."));
        return false;
    }
    m_pane.UpdateCurrentCard();
    TCard* card = m_pane.CurrentCard();
    if (!card) return false;
    const QString password = m_open.File().Password();
    const ReadResult read =
        ReadCardFile(version.version.path, [&password]() -> std::optional<QString> { return password; });
    // Both ways of restoring use this element after the lookup, so read stays in scope until the
    // end of the method.
    const XmlElement* old = read.ok() ? FindCardElement(read, card->UID()) : nullptr;
    if (!old) {
        ShowWarning(QStringLiteral("The version of %1 cannot be read.")
                        .arg(version.version.savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        return false;
    }
    if (asNew) {
        // The temporary card lives only until the lambda returns; InsertCard receives the card
        // that ImportCard returns. The cast is there because CreateFromXMLtag takes a non-const
        // element, while the lookup gives a const one.
        m_commands.InsertCard([old](tCardFile& file) {
            const std::unique_ptr<TCard> kept = TCard::CreateFromXMLtag(const_cast<XmlElement*>(old));
            return file.Cards().ImportCard(kept.get());
        });
        m_open.SetModified(true);
        return true;
    }
    // A locked card blocks only the replacement of its own body. The new-card path has already
    // returned, as it leaves the shown card's text alone.
    if (card->Locked()) {
        ShowInfo(
            QStringLiteral("The card is locked: unlock it to restore its text, or restore the version as a "
                           "new card."));
        return false;
    }
    // The editor lets go first, so that what it shows cannot be written over the restored body.
    m_pane.ReleaseCard(false);
    // The body goes into the existing element, so the card object stays the same. It is stamped as
    // modified and then shown again, because the pane released it above.
    RestoreCardBody(card->XMLtag(), old);
    card->SetModifiedNow();
    m_pane.ShowCard(card);
    m_open.SetModified(true);
    return true;
}

bool HistoryArea::RestoreFileVersionAs(const HistoryVersion& version, const QString& target)
{
    // Compared before anything is written, since the user may pick the open file itself in the
    // save dialog.
    if (sameFile(target, m_open.FileName())) {
        ShowWarning(
            QStringLiteral("A version is restored as a copy beside the open card file, never over it. "
                           "Choose another name."));
        return false;
    }
    if (const IoResult r = RestoreFileVersion(version, target); !r) {
        ShowWarning(QStringLiteral("\"%1\" could not be written: %2").arg(target, r.message));
        return false;
    }
    return true;
}

void HistoryArea::CardHistoryCommand()
{
    if (!m_pane.CurrentCard()) return;
    // The list is taken once, before the dialog opens; the texts are fetched later, as rows are
    // selected.
    const CardVersions versions = CurrentCardVersions();
    Tf_CardHistory dialog(*this, versions, &m_window);
    connect(&dialog, &Tf_CardHistory::helpRequested, this, &HistoryArea::helpRequested);
    dialog.exec();
}

void HistoryArea::FileHistoryCommand()
{
    Tf_FileHistory dialog(ListHistoryVersions(Folder()), &m_window);
    connect(&dialog, &Tf_FileHistory::helpRequested, this, &HistoryArea::helpRequested);
    // Closing the dialog and accepting it without a valid row both end here.
    if (dialog.exec() != QDialog::Accepted || !dialog.Chosen()) return;
    // Copied out, because Chosen() returns a temporary optional.
    const HistoryVersion version = *dialog.Chosen();
    const QFileInfo open(m_open.FileName());
    FileRequest request;
    request.caption = QStringLiteral("Restore Version as Copy");
    request.folder = open.absolutePath();
    // Suggests a name that differs from the open file's: "notes.qdx" with a version id of "v1"
    // gives "notes v1.qdx".
    request.file = open.completeBaseName() + u' ' + version.id + QStringLiteral(".qdx");
    request.filters = QStringLiteral("Card files (*.qdx *.qdxx)");
    request.defaultSuffix = QStringLiteral("qdx");
    const std::optional<FileChoice> choice = prompt().chooseSaveFile(request);
    if (!choice || !RestoreFileVersionAs(version, choice->path)) return;
    // No is the default button, so the open file is left only on an explicit Yes.
    if (prompt().message(MessageKind::Confirm, QStringLiteral("Open the restored copy \"%1\" now?").arg(choice->path),
                         Button::Yes | Button::No, Button::No) == Button::Yes)
        m_files.OpenFile(choice->path);
}

}  // namespace qdx
