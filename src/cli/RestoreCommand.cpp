// quiddex-cli restore: a kept version of a card file as a copy, or one card of it back into
// the file.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardHistory.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "core/FileAccess.h"
#include "core/XmlTree.h"

#include <QFileInfo>

namespace qdx::cli {

// Declared outside the unnamed namespace on purpose: inside it, this would name a different
// function, local to this file.
QString historyFolderOf(const QString& path);

namespace {

// Tells whether two paths lead to one file. Canonical paths see through symbolic links but are
// empty for a file that does not exist, so an OUT still to be created is compared by absolute path
// instead.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// Works in two forms, told apart by the number of positional arguments: two restore a whole
// version as a copy, three restore one card.
class RestoreCommand : public Command {
public:
    // Built directly because it has two names, -o and --output.
    static inline const QCommandLineOption OutOption = QCommandLineOption(
        QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("OUT"));
    static inline const QCommandLineOption AsNewOption = flagOption(QStringLiteral("as-new"));

    QString name() const override { return QStringLiteral("restore"); }
    QString usage() const override
    {
        return QStringLiteral("restore FILE VERSION [CARD] [-o OUT] [--as-new] [--json] [--password-stdin]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "restore a version that history lists: without CARD the whole version is written to OUT (needed, "
            "and never FILE itself; a protected version stays protected); with CARD (a UID or a title) that "
            "card's body of the version becomes its current body, or with --as-new (or when the card is no "
            "longer there) it is added as a new card; FILE is changed, or with -o written to OUT instead; "
            "prints the card's UID (--json: the card)");
    }
    QList<QCommandLineOption> options() const override
    {
        return {OutOption, AsNewOption, JsonOption, PasswordStdinOption};
    }
    int minArgs() const override { return 2; }
    int maxArgs() const override { return 3; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString path = args.positional[0];
        // Looked up before FILE is opened, so an unknown version ends the run without taking the
        // lock.
        const std::optional<HistoryVersion> version = FindHistoryVersion(historyFolderOf(path), args.positional[1]);
        if (!version) {
            writeErr(QStringLiteral("error: no version \"%1\" of %2 (quiddex-cli history lists them)")
                         .arg(args.positional[1], path));
            return kUnreadable;
        }
        const QString out = args.value(OutOption);
        if (args.positional.size() < 3) {
            if (out.isEmpty()) {
                writeErr(QStringLiteral("error: a whole version is restored as a copy: name it with -o OUT\n"
                                        "usage: quiddex-cli %1")
                             .arg(usage()));
                return kUsage;
            }
            // Checked before anything is written, since OUT may reach FILE by another spelling or
            // through a link.
            if (sameFile(out, path)) {
                writeErr(QStringLiteral("error: a version is restored beside %1, never over it").arg(path));
                return kUsage;
            }
            // FILE is not opened in this form, and the prompt is not used.
            if (const IoResult r = RestoreFileVersion(*version, out); !r) {
                writeErr(QStringLiteral("error: %1: %2").arg(out, r.message));
                return kFailed;
            }
            return kOk;
        }

        // The card goes back into FILE through the one writer, with FILE's own lock.
        std::unique_ptr<CardFileEdit> edit;
        tCardFile copy;
        // Points at the file being changed, either copy or the one inside edit. Both are declared
        // at this level because file and card are used until the end of the run.
        tCardFile* file = &copy;
        if (out.isEmpty()) {
            edit = std::make_unique<CardFileEdit>(path);
            if (int rc = edit->open(ui); rc != kOk) return rc;
            file = &edit->file();
        } else if (int rc = openCardFile(path, ui, copy); rc != kOk) {
            return rc;
        }
        const QString key = args.positional[2];
        TCard* card = findCard(*file, key);
        // A card found by its title is looked up in the version by UID, so it is still found if it
        // was renamed since. When FILE no longer has the card, the key itself is looked up.
        const QString uid = card ? card->UID() : key;
        const QString password = file->Password();
        // The version is read with the password FILE was opened with, and there is no second
        // prompt: a version kept under another password ends in kPassword.
        ReadResult read = ReadCardFile(version->path, [&password]() -> std::optional<QString> { return password; });
        if (!read.ok()) {
            writeErr(QStringLiteral("error: version %1 cannot be read with the password of %2").arg(version->id, path));
            return kPassword;
        }
        const XmlElement* old = FindCardElement(read, uid);
        if (!old) {
            writeErr(QStringLiteral("error: no card \"%1\" in version %2").arg(key, version->id));
            return kUnreadable;
        }
        // card is pointed at the imported card, so the output below names the new card and not the
        // one the key found. kept only has to live until the import is done.
        if (!card || args.isSet(AsNewOption)) {
            const std::unique_ptr<TCard> kept = TCard::CreateFromXMLtag(const_cast<XmlElement*>(old));
            card = file->Cards().ImportCard(kept.get());
        } else {
            // The existing card stays in place and keeps its UID. Its modified stamp becomes the
            // present moment, not the one the version had.
            RestoreCardBody(card->XMLtag(), old);
            card->SetModifiedNow();
        }
        // edit is set only when there is no -o, so this chooses between writing FILE and writing
        // OUT. Both return on failure before anything is printed, so a printed UID means that the
        // write succeeded.
        if (edit) {
            if (int rc = edit->write(); rc != kOk) return rc;
        } else if (int rc = writeCardFile(*file, out, DiskStamp::Of(out)); rc != kOk) {
            return rc;
        }
        // Built from *file after the change, so the groups and stamps are those of the restored
        // card.
        if (args.isSet(JsonOption)) writeJson({{QStringLiteral("card"), cardJson(*card, *file)}});
        else writeOut(card->UID() + u'\n');
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeRestoreCommand() { return std::make_unique<RestoreCommand>(); }

}  // namespace qdx::cli
