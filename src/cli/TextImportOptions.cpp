// The delimited-text wizard's choices as command-line options, over the guessed defaults.

#include "cli/Command.h"
#include "exchange/DelimitedText.h"
#include "exchange/ImportMerge.h"

#include <QFileInfo>

namespace qdx::cli {

// Declares the options that applyTextImportOptions() reads; the two must name them alike. The
// import command appends this list to its own options.
QList<QCommandLineOption> textImportOptions()
{
    return {valueOption(QStringLiteral("delimiter"), QStringLiteral("C")),
            valueOption(QStringLiteral("qualifier"), QStringLiteral("C")),
            flagOption(QStringLiteral("no-header")),
            valueOption(QStringLiteral("title-field"), QStringLiteral("FIELD")),
            valueOption(QStringLiteral("fields"), QStringLiteral("LIST")),
            flagOption(QStringLiteral("include-field-names")),
            flagOption(QStringLiteral("no-title-field")),
            flagOption(QStringLiteral("keep-empty"))};
}

namespace {

// A field by its name in the header, else by its number from 1; -1 when there is none.
int fieldIndex(const QString& key, const QStringList& names)
{
    // The exact name wins over the number. With the header fields "Name" and "1", the key "1"
    // means the second field by its name; with "Name" and "Phone" it means the first by its
    // number. 0 or a number past the last field gives -1.
    if (const qsizetype i = names.indexOf(key); i >= 0) return int(i);
    bool ok = false;
    const int n = key.toInt(&ok);
    return ok && n >= 1 && n <= names.size() ? n - 1 : -1;
}

}  // namespace

// Lays the given options over the settings already in s. On false, error holds the message and s
// may be partly changed. The order matters: delimiter, qualifier and header choice shape the field
// list, and only then can fields be looked up in it.
bool applyTextImportOptions(const Args& args, const QStringList& lines, TxtImportSettings& s, QString* error)
{
    if (args.isSet(QStringLiteral("delimiter"))) {
        QString d = args.value(QStringLiteral("delimiter"));
        // The names for a tab are translated before the length check, which would otherwise refuse
        // them. An empty value fails that check as well.
        if (d == QLatin1String("tab") || d == QLatin1String("\\t")) d = QStringLiteral("\t");
        if (d.size() != 1) {
            *error = QStringLiteral("--delimiter takes one character (or \"tab\")");
            return false;
        }
        s.delimiter = d[0];
    }
    if (args.isSet(QStringLiteral("qualifier"))) {
        const QString q = args.value(QStringLiteral("qualifier"));
        // A null character stands for no qualifier at all. Without the option, the value already
        // in s remains.
        if (q == QLatin1String("none")) s.qualifier = QChar();
        else if (q.size() == 1) s.qualifier = q[0];
        else {
            *error = QStringLiteral("--qualifier takes one character or \"none\"");
            return false;
        }
    }
    s.firstRow = !args.isSet(QStringLiteral("no-header"));
    // Fills the field names from the lines under the settings made so far. The lookups below
    // depend on it.
    RebuildFieldList(lines, s);
    const bool chooseFields = args.isSet(QStringLiteral("fields")) || args.isSet(QStringLiteral("title-field"));
    if (chooseFields && !s.firstRow) {
        *error = QStringLiteral("--fields and --title-field need a header line (leave out --no-header)");
        return false;
    }
    if (args.isSet(QStringLiteral("fields"))) {
        // Everything is switched off first, so only the listed fields remain checked. Without
        // --fields the selection stays as it was.
        s.checked = QList<bool>(s.fieldNames.size(), false);
        for (const QString& key : args.value(QStringLiteral("fields")).split(QLatin1Char(','))) {
            const int i = fieldIndex(key, s.fieldNames);
            if (i < 0) {
                *error = QStringLiteral("no field \"%1\" in the header").arg(key);
                return false;
            }
            s.checked[i] = true;
        }
    }
    if (args.isSet(QStringLiteral("title-field"))) {
        const int i = fieldIndex(args.value(QStringLiteral("title-field")), s.fieldNames);
        if (i < 0) {
            *error = QStringLiteral("no field \"%1\" in the header").arg(args.value(QStringLiteral("title-field")));
            return false;
        }
        s.titleField = i;
    }
    // Runs after both choices, so that it sees the final checked fields together with the final
    // title field.
    CheckTitleField(s);
    // Field names can only be included when there is a header to take them from, so --no-header
    // overrules this option.
    s.includeFieldNames = s.firstRow && args.isSet(QStringLiteral("include-field-names"));
    s.includeTitleField = !args.isSet(QStringLiteral("no-title-field"));
    s.ignoreEmptyLines = !args.isSet(QStringLiteral("keep-empty"));
    return true;
}

int loadForeignFile(const QString& path, const Args& args, tCardFile& scratch)
{
    if (!QFileInfo::exists(path)) {
        writeErr(QStringLiteral("error: %1: the file does not exist").arg(path));
        return kUnreadable;
    }
    // Tells the two kinds of failure apart. Each refusal in applyTextImportOptions() sets a
    // message, so a filled string means a wrong option and kUsage, while a failed load with an
    // empty one means kUnreadable.
    QString usageError;
    const bool loaded = LoadForImport(scratch, path, 1, [&](const QStringList& lines, TxtImportSettings& s) {
        return applyTextImportOptions(args, lines, s, &usageError);
    });
    if (!usageError.isEmpty()) {
        writeErr(QStringLiteral("error: ") + usageError);
        return kUsage;
    }
    return loaded ? kOk : kUnreadable;
}

}  // namespace qdx::cli
