/*
 * Turns a mask into text in one left-to-right pass. The constructor takes the two separators from
 * the locale's short formats once, and format() then copies literals, swaps separators and expands
 * runs of the same letter. The state carried from one run to the next is whether an hour was just
 * written, which decides if m means minutes or months. A whole-mask check for AM/PM comes first,
 * because it changes how an earlier hour is written.
 */
#include "core/DateTimeMask.h"

namespace qdx {

namespace {

// The first character of a locale format that is neither a letter nor a quote.
QChar FirstSeparator(const QString& format, QChar fallback)
{
    // For "dd.MM.yyyy" this gives the dot; blanks are skipped as well.
    for (const QChar c : format)
        if (!c.isLetter() && c != u'\'' && !c.isSpace()) return c;
    return fallback;
}

// Pads to two digits with a leading zero, so 7 becomes "07".
QString Two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

DateTimeMask::DateTimeMask(const QLocale& locale)
    : m_locale(locale), m_dateSep(FirstSeparator(locale.dateFormat(QLocale::ShortFormat), u'/')),
      m_timeSep(FirstSeparator(locale.timeFormat(QLocale::ShortFormat), u':'))
{
}

// The two named formats are matched exactly and in this letter case; any other mask is read letter
// by letter.
QString DateTimeMask::format(const QDateTime& when, const QString& mask) const
{
    const QDate date = when.date();
    const QTime time = when.time();
    if (mask == QLatin1String("Long Date")) return m_locale.toString(date, QLocale::LongFormat);
    if (mask == QLatin1String("Short Date")) return m_locale.toString(date, QLocale::ShortFormat);

    const bool twelveHour = mask.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive);
    QString out;
    // Separators, literals and the AM/PM marker leave this flag alone, so in "hh:mm" the colon
    // does not turn the minutes into a month.
    bool afterHour = false;  // m and mm right after an hour are minutes
    const qsizetype n = mask.size();
    qsizetype i = 0;
    // Length of the run of c starting at i, in either letter case.
    const auto runOf = [&](QChar c) {
        qsizetype k = i;
        while (k < n && mask[k].toLower() == c) ++k;
        return int(k - i);
    };
    while (i < n) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = mask.indexOf(c, i + 1);
            // Without a closing quote the literal runs to the end of the mask.
            const qsizetype stop = end < 0 ? n : end;
            out += mask.mid(i + 1, stop - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        // An "a" that does not begin AM/PM falls through and is copied as it stands.
        if (lc == u'a' && mask.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            const bool pm = time.hour() >= 12;
            // The marker keeps the letter case the mask wrote it in.
            QString marker = pm ? mask.mid(i + 3, 2) : mask.mid(i, 2);
            out += marker;
            i += 5;
            continue;
        }
        if (c == u':') {
            out += m_timeSep;
            ++i;
            continue;
        }
        if (c == u'/') {
            out += m_dateSep;
            ++i;
            continue;
        }
        const int run =
            lc == u'd' || lc == u'm' || lc == u'y' || lc == u'h' || lc == u'n' || lc == u's' ? runOf(lc) : 0;
        if (run == 0) {
            out += c;
            ++i;
            continue;
        }
        int used = run;
        switch (lc.unicode()) {
        case u'd':
            // Longer runs are used up in pieces: seven d's give the long date, then the next round
            // writes a single-d day.
            used = std::min(run, 6);
            switch (used) {
            case 1: out += QString::number(date.day()); break;
            case 2: out += Two(date.day()); break;
            case 3: out += m_locale.dayName(date.dayOfWeek(), QLocale::ShortFormat); break;
            case 4: out += m_locale.dayName(date.dayOfWeek(), QLocale::LongFormat); break;
            case 5: out += m_locale.toString(date, QLocale::ShortFormat); break;
            default: out += m_locale.toString(date, QLocale::LongFormat); break;
            }
            afterHour = false;
            break;
        case u'm':
            used = std::min(run, 4);
            // Three or four m's are a month name even after an hour.
            if (afterHour && used <= 2) {
                out += used == 1 ? QString::number(time.minute()) : Two(time.minute());
            } else {
                switch (used) {
                case 1: out += QString::number(date.month()); break;
                case 2: out += Two(date.month()); break;
                case 3: out += m_locale.monthName(date.month(), QLocale::ShortFormat); break;
                default: out += m_locale.monthName(date.month(), QLocale::LongFormat); break;
                }
            }
            afterHour = false;
            break;
        case u'y':
            // The whole run is taken: one or two y's give 24 for 2024, three or more give 2024.
            used = run;
            out += run <= 2 ? Two(date.year() % 100) : QString::number(date.year());
            afterHour = false;
            break;
        case u'h': {
            used = std::min(run, 2);
            int h = time.hour();
            // Hours 0 and 12 both show as 12, and 14 shows as 2.
            if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
            out += used == 1 ? QString::number(h) : Two(h);
            afterHour = true;
            break;
        }
        case u'n':
            used = std::min(run, 2);
            out += used == 1 ? QString::number(time.minute()) : Two(time.minute());
            afterHour = false;
            break;
        case u's':
            used = std::min(run, 2);
            out += used == 1 ? QString::number(time.second()) : Two(time.second());
            afterHour = false;
            break;
        default: break;
        }
        i += used;
    }
    return out;
}

}  // namespace qdx
