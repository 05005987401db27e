#pragma once

// Date-time masks as the user types them in the options: d/dd/ddd/dddd/ddddd/dddddd,
// m/mm/mmm/mmmm (minutes right after an hour), yy/yyyy, h/hh, n/nn, s/ss, AM/PM, ":" and "/"
// for the locale's separators, quoted literals; "Long Date" and "Short Date" stand for the
// locale's own date formats.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace qdx {

class DateTimeMask {
public:
    explicit DateTimeMask(const QLocale& locale = QLocale());

    QString format(const QDateTime& when, const QString& mask) const;

    // The separators the locale writes between date parts and between time parts.
    QChar dateSeparator() const { return m_dateSep; }
    QChar timeSeparator() const { return m_timeSep; }

private:
    QLocale m_locale;
    QChar m_dateSep;
    QChar m_timeSep;
};

}  // namespace qdx
