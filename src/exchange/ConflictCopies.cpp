/*
 * Finds the copies that sync programs leave beside a card file and prepares the base for comparing
 * both sides. FindConflictCopies hands each bare file name in the folder to ParseConflictCopyName,
 * then adds the full path and, where the name gave no valid date, the modification time.
 * LoadConflictBase reads the ".bak" file beside the card file, and ForgetCardsEitherSideLacks
 * trims a base to the cards both sides hold.
 */
#include "exchange/ConflictCopies.h"

#include "core/CardModel.h"
#include "core/Container.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace qdx {

namespace {

// The dates sync programs write into the names, read by their digits alone:
// 20270103-104530, 2027-01-03, 2027-01-03 104530, 2027-01-03 10-45-30. Local time.
QDateTime dateOfDigits(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit()) digits += c;
    // The number of digits picks the format: "2027-01-03 10-45" leaves 12 and is read to the
    // minute, "2027-01-03" leaves 8 and means midnight. Another count, or an impossible date such
    // as month 13, gives an invalid date.
    static const char* const formats[] = {"yyyyMMddHHmmss", "yyyyMMddHHmm", "yyyyMMdd"};
    for (const char* f : formats)
        if (digits.size() == qsizetype(qstrlen(f))) return QDateTime::fromString(digits, QLatin1String(f));
    return {};
}

}  // namespace

std::optional<ConflictCopy> ParseConflictCopyName(const QString& cardName, const QString& copyName)
{
    const QFileInfo card(cardName);
    const QString name = QRegularExpression::escape(card.completeBaseName());
    const QString suffix = card.suffix();
    // The sync program keeps the extension as it found it; a case-insensitive file system
    // may still show it otherwise.
    const QString ext =
        suffix.isEmpty() ? QString() : QStringLiteral("(?i:\\.%1)").arg(QRegularExpression::escape(suffix));
    const QString patterns[] = {
        QStringLiteral("^%1\\.sync-conflict-(?<date>\\d{8}-\\d{6})-(?<host>[A-Za-z0-9]+)%2$"),
        QStringLiteral("^%1 \\((?:(?<host>[^()]+)['\u2019]s )?conflicted copy (?<date>\\d[^()]*)\\)%2$"),
        QStringLiteral("^%1_conflict-(?<date>\\d[\\d-]*)%2$"),
    };
    for (const QString& p : patterns) {
        // Both arguments go in at once, so a "%2" within the card's own name is not taken for a
        // placeholder.
        const QRegularExpressionMatch m = QRegularExpression(p.arg(name, ext)).match(copyName);
        if (!m.hasMatch()) continue;
        ConflictCopy copy;
        copy.path = copyName;
        copy.host = m.captured(QStringLiteral("host"));
        // The third pattern has no host and the second may match without one; the copy's file name
        // then stands in.
        if (copy.host.isEmpty()) copy.host = copyName;
        copy.date = dateOfDigits(m.captured(QStringLiteral("date")));
        copy.dateFromName = copy.date.isValid();
        return copy;
    }
    return std::nullopt;
}

std::vector<ConflictCopy> FindConflictCopies(const QString& cardFile)
{
    const QFileInfo card(cardFile);
    std::vector<ConflictCopy> out;
    const QFileInfoList entries = card.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        std::optional<ConflictCopy> copy = ParseConflictCopyName(card.fileName(), entry.fileName());
        if (!copy) continue;
        copy->path = entry.filePath();
        if (!copy->dateFromName) copy->date = entry.lastModified();
        out.push_back(std::move(*copy));
    }
    // Oldest first; copies with equal dates keep the name order of the listing.
    std::stable_sort(out.begin(), out.end(),
                     [](const ConflictCopy& a, const ConflictCopy& b) { return a.date < b.date; });
    return out;
}

QString ConflictBaseFileName(const QString& cardFile) { return cardFile + QStringLiteral(".bak"); }

bool LoadConflictBase(const QString& cardFile, const QString& password, tCardFile& base)
{
    const QString name = ConflictBaseFileName(cardFile);
    if (!QFileInfo(name).isFile()) return false;
    ReadResult read = ReadCardFile(name, [&password]() -> std::optional<QString> {
        if (password.isEmpty()) return std::nullopt;
        return password;
    });
    // Up to here base is untouched, so a failed read leaves it as it was.
    if (!read) return false;
    Adopt(base, std::move(read));
    return true;
}

void ForgetCardsEitherSideLacks(tCardFile& base, const tCardFile& local, const tCardFile& remote)
{
    // Collected first, since deleting inside the loop would change the list it is indexing. With
    // base A, B, C, local A, B and remote B, C, only B stays.
    std::vector<TCard*> lacking;
    for (int i = 0; i < base.Cards().CardsCount(); ++i) {
        TCard* c = base.Cards().GetCard(i);
        if (!local.Cards().GetCardbyUID(c->UID()) || !remote.Cards().GetCardbyUID(c->UID())) lacking.push_back(c);
    }
    for (TCard* c : lacking) base.DeleteCard(c);
}

}  // namespace qdx
