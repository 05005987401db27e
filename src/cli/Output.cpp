/*
 * Turns command results and messages into text for standard output and standard error, following
 * one style kept for the whole process. setOutputStyle has to run before output starts, because
 * the style is read at the moment of each write. Results leave as plain records or as JSON objects
 * built from cards and groups. With JSON on, errors that reach routeMessage are only stored, so
 * finishErrors has to run last, with the exit code, or they are never printed.
 */
#include "cli/Output.h"

#include "cli/Command.h"
#include "core/CardModel.h"
#include "core/Helpers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qdx::cli {

namespace {

OutputStyle g_style;
// Filled by routeMessage and emptied by finishErrors, in the order the errors came.
QStringList g_heldErrors;

// Prints with fprintf rather than writeErr, whose text passes through routeMessage and would be
// wrapped in JSON again.
void writeJsonLineErr(const QJsonObject& object)
{
    std::fprintf(stderr, "%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
}

}  // namespace

void setOutputStyle(const OutputStyle& style) { g_style = style; }
const OutputStyle& outputStyle() { return g_style; }

QString escapeField(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        // One pass, so an added backslash is never escaped again: a real tab becomes \t, while a
        // backslash followed by t becomes \\t, and a reader can tell them apart.
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\n':
        case 0x2028:  // the line and paragraph separators of card text
        case 0x2029: out += QLatin1String("\\n"); break;
        default: out += c;
        }
    }
    return out;
}

void writeRecord(const QStringList& fields)
{
    QString line;
    if (g_style.null) {
        // The NUL ends a field and nothing marks the end of a record, so a reader has to count
        // fields.
        for (const QString& f : fields) line += f + QChar(u'\0');
    } else {
        QStringList escaped;
        // Escaped before the join, so the only raw tabs in the line are the separators.
        for (const QString& f : fields) escaped << escapeField(f);
        line = escaped.join(u'\t') + u'\n';
    }
    writeOut(line);
}

void writeSummary(const QString& line)
{
    if (g_style.quiet || g_style.json) return;
    writeErr(line);
}

QJsonValue isoDateTime(const QDateTime& dt)
{
    if (!dt.isValid()) return QJsonValue();
    // The sign is printed on its own, so the division works on the absolute value: -12600 seconds
    // gives 210 minutes, printed as -03:30.
    const int offset = dt.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return QString(dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
                   QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0')));
}

QJsonValue isoStamp(const QString& stamp)
{
    QDateTime dt = ParseStamp(stamp);
    if (!dt.isValid()) return QJsonValue();
    // The reader of stamps drops the milliseconds; they are the stamp's fourth time field.
    static const QRegularExpression ms(QStringLiteral(R"(:\d{1,2}:\d{1,2}:(\d{1,3})\s*$)"));
    // Three colons are needed for a match: 09:15:30:250 adds 250 ms, while 09:15:30 does not match
    // and stays on the whole second.
    if (const QRegularExpressionMatch m = ms.match(stamp); m.hasMatch())
        dt = dt.addMSecs(m.captured(1).leftJustified(3, u'0').toInt());
    return isoDateTime(dt);
}

QJsonObject cardJson(const TCard& card, const tCardFile& file)
{
    QJsonArray groups;
    for (int i = 0; i < file.Groups().Count(); ++i)
        if (const tCardGroup* g = file.Groups().GetGroup(i); g->ContainsCard(&card)) groups.append(g->Title());
    // QJsonObject sorts its keys, so the order here does not decide the order printed. A stamp
    // that cannot be parsed keeps its text and gets a null beside it.
    return {{QStringLiteral("uid"), card.UID()},
            {QStringLiteral("title"), card.Title()},
            {QStringLiteral("created"), card.CreatedAt()},
            {QStringLiteral("created_iso"), isoStamp(card.CreatedAt())},
            {QStringLiteral("modified"), card.ModifiedAt()},
            {QStringLiteral("modified_iso"), isoStamp(card.ModifiedAt())},
            {QStringLiteral("phone"), card.PhoneNr()},
            {QStringLiteral("icon"), card.IconID()},
            {QStringLiteral("locked"), card.Locked()},
            {QStringLiteral("groups"), groups}};
}

QJsonObject groupJson(const tCardGroup& group, const tCardFile& file, bool liveOnly)
{
    QJsonArray members;
    // Without liveOnly a UID is listed even when file has no card for it.
    for (const QString& uid : group.Members())
        if (!liveOnly || file.Cards().GetCardbyUID(uid)) members.append(uid);
    return {{QStringLiteral("uid"), group.UID()},
            {QStringLiteral("title"), group.Title()},
            {QStringLiteral("description"), group.Description()},
            {QStringLiteral("members"), members}};
}

void writeJson(const QJsonObject& object)
{
    writeOut(QJsonDocument(object).toJson(QJsonDocument::Compact).append('\n'));
}

bool routeMessage(const QString& text)
{
    if (!g_style.json) return false;
    const QLatin1String error("error: "), warning("warning: "), usage("usage: ");
    if (text.startsWith(error) || text.startsWith(usage)) {
        // The usage line after an error is for people; the error alone says what went wrong.
        QStringList lines = text.split(u'\n');
        // Starts at the second line, so a text that is itself a usage message stays whole, prefix
        // included.
        if (lines.size() > 1 && lines.first().startsWith(error))
            lines.erase(
                std::remove_if(lines.begin() + 1, lines.end(), [&](const QString& l) { return l.startsWith(usage); }),
                lines.end());
        if (lines.first().startsWith(error)) lines.first().remove(0, error.size());
        g_heldErrors << lines.join(u'\n');
    } else if (text.startsWith(warning)) {
        // Written at once, so warnings come out ahead of errors that were raised earlier and are
        // still held.
        writeJsonLineErr({{QStringLiteral("warning"), text.mid(warning.size())}});
    } else {
        writeJsonLineErr({{QStringLiteral("message"), text}});
    }
    return true;
}

void finishErrors(int rc)
{
    // With nothing held, a code below kUsage is not reported as an error; a held error is reported
    // whatever the code.
    if (!g_style.json || (g_heldErrors.isEmpty() && rc < kUsage)) return;
    QString text = g_heldErrors.join(u'\n');
    if (text.isEmpty()) text = QStringLiteral("failed with exit code %1").arg(rc);
    writeJsonLineErr({{QStringLiteral("error"), text}, {QStringLiteral("code"), rc}});
    g_heldErrors.clear();
}

}  // namespace qdx::cli
