/*
 * Works out new titles as plain string operations and touches cards only in ApplyBatchRename.
 * BatchRenameTitle fixes the order: replace within the old title, put the before and after texts
 * around it, then add the number outermost, so added text is never searched. The list version and
 * the card version both count up from o.start.
 */
#include "mainwindow/commands/BatchRename.h"

#include "core/CardModel.h"

#include <QLocale>

#include <algorithm>

namespace qdx {

QString ReplaceAllText(const QString& text, const QString& what, const QString& with, bool matchCase)
{
    if (what.isEmpty()) return text;
    if (matchCase) {
        QString out = text;
        return out.replace(what, with, Qt::CaseSensitive);
    }
    const QLocale locale;
    const QString key = locale.toUpper(what);
    const qsizetype n = what.size();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (i + n <= text.size() && locale.toUpper(text.mid(i, n)) == key) {
            out += with;
            i += n;
        } else {
            out += text.at(i);
            ++i;
        }
    }
    return out;
}

QString PadNumber(qint64 n, int digits)
{
    digits = std::clamp(digits, BatchRenameOptions::MinDigits, BatchRenameOptions::MaxDigits);
    // The magnitude as unsigned, so the smallest qint64 has a value too.
    const quint64 magnitude = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    // The sign is not part of the width and long numbers are not cut: -5 with 3 digits gives
    // "-005", 1234 with 2 gives "1234".
    const QString s = QString::number(magnitude).rightJustified(digits, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + s : s;
}

QString BatchRenameTitle(const QString& title, const BatchRenameOptions& o, qint64 number)
{
    QString t = ReplaceAllText(title, o.findWhat, o.replaceWith, o.matchCase);
    t = o.before + t + o.after;
    if (o.numbers) {
        const QString s = PadNumber(number, o.digits);
        t = o.position == BatchRenameOptions::Beginning ? s + t : t + s;
    }
    return t;
}

QStringList BatchRenameTitles(const QStringList& titles, const BatchRenameOptions& o)
{
    QStringList out;
    out.reserve(titles.size());
    qint64 n = o.start;
    for (const QString& t : titles) out << BatchRenameTitle(t, o, n++);
    return out;
}

TCard* ApplyBatchRename(const std::vector<TCard*>& selected, const BatchRenameOptions& o)
{
    TCard* last = nullptr;
    qint64 n = o.start;
    for (TCard* c : selected) {
        // A null entry is skipped before n++ runs, so it leaves no gap in the numbers.
        if (!c) continue;
        c->MarkForSelection();
        c->setTitle(BatchRenameTitle(c->Title(), o, n++));
        last = c;
    }
    return last;
}

}  // namespace qdx
