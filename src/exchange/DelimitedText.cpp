#include "exchange/DelimitedText.h"
#include "exchange/PlainTextCard.h"

#include "core/AnsiCodePage.h"
#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/UserPrompt.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextDocument>

namespace qdx {

namespace {

const QString kSpace = QStringLiteral("^`~");

// Control characters and space; NUL too, so that a stray NUL cannot stall the split.
bool isBlank(QChar c) { return c.unicode() <= 32; }

QString trimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

}  // namespace

QStringList TxtSourceLines(const QByteArray& bytes)
{
    // Empty lines hold no record.
    QStringList out = SplitTextLines(DecodeText(bytes));
    out.removeAll(QString());
    return out;
}

QStringList SplitFields(const QString& input, QChar d, QChar q)
{
    QString line = input;
    line.replace(u' ', kSpace);
    QStringList fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(line[i])) ++i;
    };
    skipBlanks();
    while (i < n) {
        QString field;
        if (!q.isNull() && line[i] == q) {
            ++i;
            while (i < n) {
                if (line[i] == q) {
                    if (i + 1 < n && line[i + 1] == q) {
                        field += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(line[i]) && line[i] != d) ++i;
            field = line.mid(start, i - start);
        }
        fields << field;
        skipBlanks();
        if (i < n && line[i] == d) {
            if (i == n - 1) fields << QString();
            ++i;
            skipBlanks();
        }
    }
    for (QString& f : fields) f.replace(kSpace, QStringLiteral(" "));
    return fields;
}

void SetDefaults(const QStringList& lines, TxtImportSettings& s)
{
    if (lines.size() <= 1) return;
    const QString& first = lines.first();
    if (first.startsWith(u'"')) s.qualifier = u'"';
    else if (first.startsWith(u'\'')) s.qualifier = u'\'';
    else s.qualifier = QChar();
    if (first.contains(u';')) s.delimiter = u';';
    else if (first.contains(u',')) s.delimiter = u',';
    else if (first.contains(u'\t')) s.delimiter = u'\t';
    else s.delimiter = u';';
}

void RebuildFieldList(const QStringList& lines, TxtImportSettings& s)
{
    s.fieldNames = lines.isEmpty() ? QStringList() : SplitFields(lines.first(), s.delimiter, s.qualifier);
    s.checked = QList<bool>(s.fieldNames.size(), true);
    s.titleField = 0;
}

void CheckTitleField(TxtImportSettings& s)
{
    if (s.titleField < 0 || s.titleField >= s.checked.size() || !s.checked[s.titleField]) s.titleField = 0;
}

TxtCard GetCard(const QStringList& lines, int index, const TxtImportSettings& s)
{
    TxtCard card;
    if (index < 0 || index >= lines.size() || (s.firstRow && index == 0)) return card;
    const QStringList fields = SplitFields(lines[index], s.delimiter, s.qualifier);
    const int t = s.firstRow ? s.titleField : 0;
    card.title = t >= 0 && t < fields.size() ? fields[t] : QStringLiteral("undefined");
    for (int k = 0; k < fields.size(); ++k) {
        if (s.firstRow && !(k < s.checked.size() && s.checked[k])) continue;
        if (s.ignoreEmptyLines && trimControls(fields[k]).isEmpty()) continue;
        if (k == t && !s.includeTitleField) continue;
        if (s.includeFieldNames && s.firstRow)
            card.body += s.fieldNames.value(k) + QStringLiteral(":   ") + fields[k] + QStringLiteral("\r\n");
        else card.body += fields[k] + QStringLiteral("\r\n");
    }
    card.ok = true;
    return card;
}

bool LoadCardfile_TXT(tCardFile& target, const QString& path, const TxtWizard& wizard)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    const QStringList lines = TxtSourceLines(f.readAll());
    f.close();
    TxtImportSettings settings;
    SetDefaults(lines, settings);
    RebuildFieldList(lines, settings);
    if (!wizard || !wizard(lines, settings)) return false;

    ProgressGuard progress(QStringLiteral("Importing file"), int(lines.size()) - 1, false);
    RichDocument body;
    const StyleSheet sheet = StyleSheet::factoryTemplates();
    for (int i = 0; i < lines.size(); ++i) {
        SetProgress(i);
        const TxtCard c = GetCard(lines, i, settings);
        if (!c.ok) continue;
        QString text = c.body;
        if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
        AddPlainTextCard(target, body, sheet, c.title, text);
    }
    return true;
}

}  // namespace qdx
