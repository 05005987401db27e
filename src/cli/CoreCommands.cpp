// The commands that need only the card-file core: version, cards, convert, info.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "core/CardFileLock.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "core/Helpers.h"
#include "exchange/ImportMerge.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace qdx::cli {

namespace {

// Reports on a card file at several depths, and rewrites one in another container. The version
// command asks for the version code alone, info adds protection and counts, cards lists the
// contents, and convert reads, adjusts the protection and saves. Contents are read into a
// tCardFile local to run, through openCardFile or, for an import, loadForeignFile; a failure there
// becomes the command's exit code. The commands share no state, and what they print is gathered in
// memory before it is written.
QString versionName(FileVersion version)
{
    // There is no default case, so a compiler that checks enum switches can point here when
    // FileVersion gains a value.
    switch (version) {
    case FileVersion::Missing: return QStringLiteral("file does not exist");
    case FileVersion::Unknown: return QStringLiteral("not a card file");
    case FileVersion::Version1: return QStringLiteral("version 1 card file");
    case FileVersion::Version2: return QStringLiteral("version 2 card file");
    case FileVersion::Version3: return QStringLiteral("version 3 card file");
    case FileVersion::Compressed: return QStringLiteral("version 4, compressed");
    case FileVersion::Uncompressed: return QStringLiteral("version 4, uncompressed");
    }
    // Reached by a value outside the cases above; info then shows the number with empty
    // parentheses.
    return QString();
}

class VersionCommand : public Command {
public:
    QString name() const override { return QStringLiteral("version"); }
    QString usage() const override { return QStringLiteral("version FILE"); }
    QString summary() const override
    {
        return QStringLiteral("print the file's version code (-1, 0, 1, 2, 3, 4 or 40)");
    }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt&) override
    {
        // The code itself is the answer, so a missing file, or one that is no card file, still
        // ends in kOk: a script must read the number, not the exit code. info differs and returns
        // kUnreadable for both.
        writeOut(QString::number(int(GetQDXfileVersion(args.positional[0]))) + QLatin1Char('\n'));
        return kOk;
    }
};

// The plain list and the JSON both walk the cards by index, so they give the same order.
class CardsCommand : public Command {
public:
    QString name() const override { return QStringLiteral("cards"); }
    QString usage() const override { return QStringLiteral("cards FILE [--json] [--password-stdin]"); }
    QString summary() const override { return QStringLiteral("list the cards (title TAB UID), or everything as JSON"); }
    QList<QCommandLineOption> options() const override { return {JsonOption, PasswordStdinOption}; }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt& ui) override
    {
        tCardFile file;
        FileVersion version = FileVersion::Unknown;
        // version is filled by the same read that fills file, so the JSON tells the version of the
        // very data it lists.
        if (int rc = openCardFile(args.positional[0], ui, file, &version); rc != kOk) return rc;
        const TCards& cards = file.Cards();
        if (!args.isSet(JsonOption)) {
            // A file without cards leaves this empty, so no line is printed and the result is
            // still kOk.
            QString out;
            for (int i = 0; i < cards.CardsCount(); ++i) {
                const TCard* c = cards.GetCard(i);
                out += c->Title() + QLatin1Char('\t') + c->UID() + QLatin1Char('\n');
            }
            writeOut(out);
            return kOk;
        }
        QJsonArray cardList;
        for (int i = 0; i < cards.CardsCount(); ++i) {
            const TCard* c = cards.GetCard(i);
            // QJsonObject keeps its keys sorted, so the output runs created, icon, locked and on
            // to uid, whatever the order here. Readers must go by key, not by position.
            cardList.append(QJsonObject{{QStringLiteral("uid"), c->UID()},
                                        {QStringLiteral("title"), c->Title()},
                                        {QStringLiteral("created"), c->CreatedAt()},
                                        {QStringLiteral("modified"), c->ModifiedAt()},
                                        {QStringLiteral("phone"), c->PhoneNr()},
                                        {QStringLiteral("icon"), c->IconID()},
                                        {QStringLiteral("locked"), c->Locked()}});
        }
        QJsonArray groupList;
        for (int i = 0; i < file.Groups().Count(); ++i) {
            const tCardGroup* g = file.Groups().GetGroup(i);
            // A group without members gets an empty array, not null, so a reader can loop over it
            // without a check.
            groupList.append(QJsonObject{{QStringLiteral("uid"), g->UID()},
                                         {QStringLiteral("title"), g->Title()},
                                         {QStringLiteral("description"), g->Description()},
                                         {QStringLiteral("members"), QJsonArray::fromStringList(g->Members())}});
        }
        // The version is the same number the version command prints. Both arrays are copied in
        // here, so they must be complete by now; a later append would not show in the output.
        const QJsonObject all{{QStringLiteral("version"), int(version)},
                              {QStringLiteral("recent"), cards.RecentCard()},
                              {QStringLiteral("default_group"), file.Groups().DefaultGroup()},
                              {QStringLiteral("cards"), cardList},
                              {QStringLiteral("groups"), groupList}};
        // The compact form has no line breaks of its own and escapes those inside titles and
        // descriptions, so the whole file becomes exactly one line. toJson gives UTF-8 bytes,
        // hence the QByteArray overload.
        writeOut(QJsonDocument(all).toJson(QJsonDocument::Compact).append('\n'));
        return kOk;
    }
};

// Changes only how the cards will be saved, apart from tidying the groups, and writes OUT in the
// last statement of run. Every check before that can therefore simply return and leave OUT's
// contents as they were.
class ConvertCommand : public Command {
public:
    static inline const QCommandLineOption ProtectOption = flagOption(QStringLiteral("protect"));
    static inline const QCommandLineOption MethodOption =
        valueOption(QStringLiteral("method"), QStringLiteral("METHOD"));

    QString name() const override { return QStringLiteral("convert"); }
    QString usage() const override
    {
        return QStringLiteral(
            "convert IN OUT [--password-stdin] [--protect] [--method aes256|zipcrypto] [delimited-text options of "
            "import]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "write a card file (any version; also .crd, .txt or .csv, as if imported into an empty "
            "file) again in the container OUT's extension calls for; --protect sets a new password, "
            "with --method aes256 (the default, strong) or zipcrypto (weak, for older card-file "
            "programs); a protected IN keeps its password and method unless --protect or --method says "
            "otherwise");
    }
    QList<QCommandLineOption> options() const override
    {
        return QList{ProtectOption, PasswordStdinOption, MethodOption} + textImportOptions();
    }
    int minArgs() const override { return 2; }
    int maxArgs() const override { return 2; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString in = args.positional[0], out = args.positional[1];
        // The suffix is what follows the last dot, compared in lower case: Notes.QDXX counts as
        // plain, notes.qdxx.bak does not.
        const bool plainOut = QFileInfo(out).suffix().toLower() == QLatin1String("qdxx");
        const bool protect = args.isSet(ProtectOption);
        const bool methodGiven = args.isSet(MethodOption);
        // Holds the default when --method is absent and is empty for a key that is not offered, so
        // *method may be read only past the next check.
        const std::optional<ProtectionMethod> method =
            methodGiven ? OfferedProtectionFromKey(args.value(MethodOption)) : kDefaultProtection;
        if (!method) {
            writeErr(QStringLiteral("error: unknown method %1 (aes256 or zipcrypto)").arg(args.value(MethodOption)));
            return kUsage;
        }
        // Tested before the lock and the read, so the refusal comes without a wait or a password
        // question.
        if ((protect || methodGiven) && plainOut) {
            writeErr(QStringLiteral("error: an uncompressed .qdxx file cannot be protected"));
            return kUsage;
        }
        // A device or a pipe is written straight into and read back by no one: no lock file
        // beside it (not in /dev).
        std::unique_ptr<CardFileLock> lock;
        // A name not yet in use is locked as well, since another writer could be creating the same
        // file. /dev/null exists but is neither a file nor a folder, so it goes without.
        if (const QFileInfo target(out); !target.exists() || target.isFile() || target.isDir()) {
            lock = std::make_unique<CardFileLock>(out);
            if (int rc = lockForWriting(*lock); rc != kOk) return rc;
        }
        // The stamp comes after the lock and before the read: taken earlier, it could miss what
        // the last lock holder wrote; taken later, a change made during the read would look like
        // the expected state.
        const DiskStamp onDisk = DiskStamp::Of(out);
        tCardFile file;
        bool wasProtected = false;
        const int type = ImportTypeOfExtension(in);
        if (type == 4 || type == 5) {
            // This branch leaves wasProtected false, so an import brings no warning about a lost
            // password.
            if (int rc = loadForeignFile(in, args, file); rc != kOk) return rc;
        } else if (int rc = openCardFile(in, ui, file, nullptr, &wasProtected); rc != kOk) {
            return rc;
        }
        // Said, not refused: writing the cards out readable may be the very point.
        if (wasProtected && plainOut)
            writeErr(QStringLiteral("warning: %1 is protected; %2 holds its cards without a password").arg(in, out));
        if (protect) {
            if (!ui.canAskPassword()) {
                writeErr(QStringLiteral("error: no terminal to ask for the new password (use --password-stdin)"));
                return kPassword;
            }
            auto pw = ui.newPassword(QStringLiteral("Protect file"));
            // An empty password counts as none entered, so --protect does not end in a file saved
            // under an empty one.
            if (!pw || pw->isEmpty()) {
                writeErr(QStringLiteral("error: password not entered"));
                return kPassword;
            }
            file.setProtection(*pw, true);
            // Runs with the default too: a protected IN that used zipcrypto comes out as aes256
            // when --protect is given without --method.
            file.setEncryption(*method);
        } else if (methodGiven) {
            // A protected input changes its method and keeps its password.
            if (!file.EncryptOnSave()) {
                // A method needs a password to work with, and here neither IN nor the options
                // supply one.
                writeErr(QStringLiteral("error: --method needs --protect or a protected IN"));
                return kUsage;
            }
            file.setEncryption(*method);
        }
        // The save preparations that need no window.
        file.RemoveDeletedCardsFromGroups();
        // Nothing is written when OUT no longer matches onDisk; the result is passed on as the
        // command's own exit code.
        return writeCardFile(file, out, onDisk);
    }
};

// Collects the report in out and writes it on whichever path it leaves by, so a file that cannot
// be opened still gets the lines known so far.
class InfoCommand : public Command {
public:
    QString name() const override { return QStringLiteral("info"); }
    QString usage() const override { return QStringLiteral("info FILE [--password-stdin]"); }
    QString summary() const override { return QStringLiteral("a short summary: version, cards, groups, protection"); }
    QList<QCommandLineOption> options() const override { return {PasswordStdinOption}; }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString path = args.positional[0];
        const FileVersion version = GetQDXfileVersion(path);
        // Labels are padded to eleven characters so that the values line up; the line of group
        // titles further down is indented by the same eleven.
        QString out = QStringLiteral("File:      %1\nVersion:   %2 (%3)\n")
                          .arg(QFileInfo(path).absoluteFilePath())
                          .arg(int(version))
                          .arg(versionName(version));
        // Files of versions 1 to 3 end here with these two lines and kOk. A missing file, or one
        // that is no card file, prints the same two lines but returns kUnreadable.
        if (version != FileVersion::Compressed && version != FileVersion::Uncompressed) {
            writeOut(out);
            return version == FileVersion::Missing || version == FileVersion::Unknown ? kUnreadable : kOk;
        }
        // One read tells the protection and gives the cards, so the package inflates once.
        tCardFile file;
        bool prot = false;
        // The final true makes a locked file an answer: when the prompt cannot open it, rc is kOk,
        // prot is true and file stays empty.
        const int rc = openCardFile(path, ui, file, nullptr, &prot, true);
        out += QStringLiteral("Protected: %1\n").arg(prot ? QStringLiteral("yes (password)") : QStringLiteral("no"));
        // Told by the package's headers, so also without the password.
        if (const std::optional<ProtectionMethod> method = prot ? PackageProtection(path) : std::nullopt)
            out += QStringLiteral("Method:    %1, %2\n").arg(ProtectionKey(*method), ProtectionCaption(*method));
        // The protection lines are already in out, so they are printed even when the cards could
        // not be read, and the exit code still tells of the failure.
        if (rc != kOk) {
            writeOut(out);
            return rc;
        }
        // Without this check the file left empty would be reported as having 0 cards and 0 groups.
        if (prot && !ui.canAskPassword()) {
            writeOut(out + QStringLiteral("Cards:     (behind the password)\n"));
            return kOk;
        }
        int locked = 0;
        // Each locked card adds 1, so three cards with two of them locked print as "3 (2 locked)".
        for (int i = 0; i < file.Cards().CardsCount(); ++i) locked += file.Cards().GetCard(i)->Locked();
        out += QStringLiteral("Cards:     %1 (%2 locked)\nGroups:    %3\n")
                   .arg(file.Cards().CardsCount())
                   .arg(locked)
                   .arg(file.Groups().Count());
        QStringList titles;
        for (int i = 0; i < file.Groups().Count(); ++i) titles << file.Groups().GetGroup(i)->Title();
        // A file without groups shows the count 0 and no empty line after it; groups Home and Work
        // print "Home, Work" under the count.
        if (!titles.isEmpty()) out += QStringLiteral("           %1\n").arg(titles.join(QLatin1String(", ")));
        writeOut(out);
        return kOk;
    }
};

}  // namespace

// The command classes sit in an unnamed namespace, so other files can create them only through
// functions like these. The caller owns the command it gets.
std::unique_ptr<Command> makeVersionCommand() { return std::make_unique<VersionCommand>(); }
std::unique_ptr<Command> makeCardsCommand() { return std::make_unique<CardsCommand>(); }
std::unique_ptr<Command> makeConvertCommand() { return std::make_unique<ConvertCommand>(); }
std::unique_ptr<Command> makeInfoCommand() { return std::make_unique<InfoCommand>(); }

}  // namespace qdx::cli
