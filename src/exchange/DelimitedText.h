#pragma once

// Delimited text (.txt, .csv) into cards: one card per line, the title from one field and
// the chosen fields as body lines. The import wizard only asks for the settings; splitting,
// the guesses and the cards are made here.

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qdx {

class tCardFile;

// The wizard's choices.
struct TxtImportSettings {
    QChar delimiter = u';';
    QChar qualifier;         // null: none
    bool firstRow = true;    // chb_FirstRow: line 0 names the fields
    QStringList fieldNames;  // the fields of line 0
    QList<bool> checked;     // chlb_fields
    int titleField = 0;      // cb_TitleField
    bool includeFieldNames = false;
    bool includeTitleField = true;
    bool ignoreEmptyLines = true;
    // RFC 4180: the delimiter alone separates fields, and a quoted field may hold delimiters,
    // line breaks and doubled qualifiers; records may then span lines.
    bool rfc4180 = false;
};

// The text's lines: a byte-order mark selects UTF-8 or UTF-16; without one, text that is valid
// UTF-8 is read as such, any other as the ANSI code page. Empty lines are left out.
QStringList TxtSourceLines(const QByteArray& bytes);

// The records of a decoded text: its non-empty lines, or with rfc4180 the records as that
// reading makes them (a line break inside a quoted field belongs to the field). Records that
// are empty are left out either way.
QStringList TxtRecords(const QString& text, const TxtImportSettings& settings);

// Splits one line at the delimiter; quoted fields may hold the delimiter, a doubled qualifier
// stands for one; spaces survive, other control characters separate fields.
QStringList SplitFields(const QString& line, QChar delimiter, QChar qualifier);
// The same as RFC 4180 reads a record: every delimiter outside quotes separates, so empty
// fields stay; text after a closing qualifier joins its field; nothing is trimmed.
QStringList SplitFieldsRfc4180(const QString& record, QChar delimiter, QChar qualifier);
// One of the two as the settings choose.
QStringList SplitRecord(const QString& record, const TxtImportSettings& settings);

// Guesses the delimiter from line 0 and the qualifier from the lines sampled (only when there is
// more than one line). A header as the CSV export writes it selects its separator, the double
// quote and the RFC 4180 reading.
void SetDefaults(const QStringList& lines, TxtImportSettings& settings);
// The field list of line 0, every field checked, the first one the title.
void RebuildFieldList(const QStringList& lines, TxtImportSettings& settings);
// When the title field is not checked, the first field becomes the title field.
void CheckTitleField(TxtImportSettings& settings);

struct TxtCard {
    bool ok = false;  // false for the header line
    QString title;
    QString body;  // lines, each followed by CR LF
};
TxtCard GetCard(const QStringList& lines, int index, const TxtImportSettings& settings);

// Shows the wizard on the file's decoded text (its records are TxtRecords under the settings
// chosen); false unless it ended with Finish.
using TxtWizard = std::function<bool(const QString& text, TxtImportSettings& settings)>;

// Reads the file, lets the wizard decide and adds one card per record to target. False when
// the file could not be read or the wizard was cancelled (nothing added then).
bool LoadCardfile_TXT(tCardFile& target, const QString& path, const TxtWizard& wizard);

}  // namespace qdx
