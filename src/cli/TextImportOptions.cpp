// The delimited-text wizard's choices as command-line options, over the guessed defaults.

#include "cli/Command.h"
#include "exchange/DelimitedText.h"
#include "exchange/ImportMerge.h"

#include <QFileInfo>

namespace qdx::cli {

namespace {

// A field by its name in the header, else by its number from 1; -1 when there is none.
int fieldIndex(const QString& key, const QStringList& names)
{
    // A name wins over a number, and the first of equal names counts. With the header "2", "word"
    // the key "2" gives index 0 by name; with "id", "word" it is read as a number and gives index
    // 1.
    if (const qsizetype i = names.indexOf(key); i >= 0) return int(i);
    bool ok = false;
    const int n = key.toInt(&ok);
    return ok && n >= 1 && n <= names.size() ? n - 1 : -1;
}

}  // namespace

// Lays the options over the settings in s. On false *error is set, and s may already be partly
// changed.
bool applyTextImportOptions(const Args& args, const QString& text, TxtImportSettings& s, QString* error)
{
    using namespace textimport;
    if (args.isSet(DelimiterOption)) {
        QString d = args.value(DelimiterOption);
        if (d == QLatin1String("tab") || d == QLatin1String("\\t")) d = QStringLiteral("\t");
        if (d.size() != 1) {
            *error = QStringLiteral("--delimiter takes one character (or \"tab\")");
            return false;
        }
        s.delimiter = d[0];
    }
    if (args.isSet(QualifierOption)) {
        const QString q = args.value(QualifierOption);
        // A null QChar stands for no qualifier.
        if (q == QLatin1String("none")) s.qualifier = QChar();
        else if (q.size() == 1) s.qualifier = q[0];
        else {
            *error = QStringLiteral("--qualifier takes one character or \"none\"");
            return false;
        }
    }
    s.firstRow = !args.isSet(NoHeaderOption);
    if (args.isSet(Rfc4180Option)) {
        s.rfc4180 = true;
        // An explicit --qualifier wins, "none" included; otherwise the double quote replaces
        // whatever was guessed.
        if (!args.isSet(QualifierOption)) s.qualifier = u'"';
    }
    // The field names depend on the delimiter, the qualifier and the header choice, so the list is
    // rebuilt after these and before any field is looked up.
    RebuildFieldList(TxtRecords(text, s), s);
    const bool chooseFields = args.isSet(FieldsOption) || args.isSet(TitleFieldOption);
    if (chooseFields && !s.firstRow) {
        *error = QStringLiteral("--fields and --title-field need a header line (leave out --no-header)");
        return false;
    }
    if (args.isSet(FieldsOption)) {
        // Starts with nothing chosen, so only the listed fields are taken. Naming one twice does
        // no harm, but the empty key in "a,,b" is an error unless a header name is empty.
        s.checked = QList<bool>(s.fieldNames.size(), false);
        for (const QString& key : args.value(FieldsOption).split(QLatin1Char(','))) {
            const int i = fieldIndex(key, s.fieldNames);
            if (i < 0) {
                *error = QStringLiteral("no field \"%1\" in the header").arg(key);
                return false;
            }
            s.checked[i] = true;
        }
    }
    if (args.isSet(TitleFieldOption)) {
        const int i = fieldIndex(args.value(TitleFieldOption), s.fieldNames);
        if (i < 0) {
            *error = QStringLiteral("no field \"%1\" in the header").arg(args.value(TitleFieldOption));
            return false;
        }
        s.titleField = i;
    }
    CheckTitleField(s);
    // Without a header line there are no names to include, so the option then has no effect.
    s.includeFieldNames = s.firstRow && args.isSet(IncludeFieldNamesOption);
    s.includeTitleField = !args.isSet(NoTitleFieldOption);
    s.ignoreEmptyLines = !args.isSet(KeepEmptyOption);
    return true;
}

int loadForeignFile(const QString& path, const Args& args, tCardFile& scratch)
{
    if (!QFileInfo::exists(path)) {
        writeErr(QStringLiteral("error: %1: the file does not exist").arg(path));
        return kUnreadable;
    }
    // Filled by the callback through its reference. It is tested before loaded, so a wrong option
    // gives kUsage and not kUnreadable.
    QString usageError;
    const bool loaded = LoadForImport(
        scratch, path, ImportType::ByExtension,
        [&](const QString& text, TxtImportSettings& s) { return applyTextImportOptions(args, text, s, &usageError); });
    if (!usageError.isEmpty()) {
        writeErr(QStringLiteral("error: ") + usageError);
        return kUsage;
    }
    return loaded ? kOk : kUnreadable;
}

}  // namespace qdx::cli
