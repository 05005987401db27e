#pragma once

// Cards as delimited text. The user assembles the format from the strings placed around
// fields and card-text lines. When those strings amount to a plain separator (",", ";", tab
// or "|", optionally with a double-quote qualifier) the output is proper CSV: one record per
// card with the card text as its last field, and fields quoted and their quotes doubled
// whenever they hold the separator, a quote or a line break. Any other assembly is written
// exactly as typed. Files are UTF-8, lines end with CR LF.

#include "core/IoResult.h"
#include "richtext/BodyText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace qdx {

class TCard;

struct CsvOptions {
    bool singleLine = false;  // "&Single line card"; else "&Multi line card"
    bool createdAt = false;
    bool modifiedAt = false;
    bool phoneNr = false;
    bool cardText = true;
    bool firstLine = false;  // a header line with the field names
    QString beforeField, afterField;
    QString beforeLine, afterLine;  // around every card-text line
    bool lineBetween = false;
    QString lineText;
    bool byteOrderMark = false;

    // The quick settings: 0 "Comma Separated Values", 1 "Tab Separated Values". The card-line
    // strings, the field choice and the separator line stay.
    void ApplyQuickSetting(int index);
    static QStringList QuickSettingNames();
};

// The separator and whether every field is quoted, when the field strings make one.
struct CsvDialect {
    QChar separator;
    bool alwaysQuote = false;
};
std::optional<CsvDialect> DetectCsvDialect(const QString& beforeField, const QString& afterField);

// A field as RFC 4180 wants it: quoted when it holds the separator, a quote, CR or LF (or
// always), inner quotes doubled.
QString QuoteCsvField(const QString& value, const CsvDialect& dialect);

// The separator of a header line written by this export in its CSV form, with the title and at
// least one more field; nothing for any other line. It marks a file whose fields are quoted as
// RFC 4180 says, line breaks inside quotes included.
std::optional<QChar> CsvHeaderSeparator(const QString& line);

// What one card contributes.
struct CsvCard {
    QString title, created, modified, phone;
    QList<BodyItemText> items;
    static CsvCard From(const TCard& card, bool withText);
};

// The header line (empty when off) and the lines of one card, without line ends. A CSV record
// whose card text spans lines is one element holding CR LF.
QString CsvHeaderLine(const CsvOptions& o);
QStringList CsvCardLines(const CsvOptions& o, const CsvCard& card);
// Every line for the first maxCards cards (all when negative): the preview and the tests.
QStringList CsvLines(const CsvOptions& o, const QList<TCard*>& cards, int maxCards = -1);

// Writes the lines for all cards to path, replacing it only when the whole file was written.
IoResult ExportCsvFile(const QString& path, const CsvOptions& o, const QList<TCard*>& cards);
// The same to an open device (standard output).
IoResult WriteCsv(QIODevice& device, const CsvOptions& o, const QList<TCard*>& cards);

}  // namespace qdx
