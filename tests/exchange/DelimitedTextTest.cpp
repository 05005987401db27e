/*
 * Checks the import of delimited text along its path: bytes are decoded, settings are guessed from
 * the first lines, text is cut into records, records into fields, and fields into a title and a
 * body. Two readings exist side by side: the wizard's own, which works line by line, and the one
 * after RFC 4180, which allows line breaks inside quotes and is chosen by the header that the CSV
 * export writes. The settings object is shared by all steps, so the guess comes before the field
 * list, and the field list before the cards.
 */
#include "core/CardModel.h"
#include "exchange/DelimitedText.h"
#include "exchange/ImportMerge.h"
#include "richtext/BodyText.h"
#include "support/ScriptedPrompt.h"
#include "support/ZipFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;
using namespace qdx::fixture;

TEST(DelimitedText, SplitsFields)
{
    const QChar none;
    // A tab separates whatever the delimiter is, and a run of tabs counts once: "a\t\tb" gives two
    // fields, whereas "a;;b" keeps its empty middle one. Text right after a closing quote begins a
    // field of its own, and an empty line has no fields at all.
    const struct {
        const char* line;
        char delimiter;
        char qualifier;  // 0: none
        QStringList fields;
    } cases[] = {
        {"a;b;c", ';', 0, {"a", "b", "c"}},
        {"a;;b", ';', 0, {"a", "", "b"}},
        {"a;b;", ';', 0, {"a", "b", ""}},
        {";a", ';', 0, {"", "a"}},
        {"John Smith,42", ',', 0, {"John Smith", "42"}},
        {"  lead;trail  ", ';', 0, {"  lead", "trail  "}},
        {"\t lead", ';', 0, {" lead"}},
        {"a\t\tb", ';', 0, {"a", "b"}},
        {"a\t\tb", '\t', 0, {"a", "b"}},
        {"a\t\tb", ',', 0, {"a", "b"}},
        {"\"x;y\";z", ';', '"', {"x;y", "z"}},
        {"\"say \"\"hi\"\"\";z", ';', '"', {"say \"hi\"", "z"}},
        {"\"open;end", ';', '"', {"open;end"}},
        {"\"x\"y;z", ';', '"', {"x", "y", "z"}},
        {"'a;b';c", ';', '\'', {"a;b", "c"}},
        {"\"x;y\";z", ';', 0, {"\"x", "y\"", "z"}},
        {"lit^`~eral", ';', 0, {"lit eral"}},
        {"", ';', 0, {}},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        // A null QChar stands for "no qualifier"; quotes are then ordinary text and do not protect
        // a delimiter.
        const QChar q = c.qualifier ? QChar(c.qualifier) : none;
        EXPECT_EQ(SplitFields(line, QChar(c.delimiter), q), c.fields) << c.line;
    }
    // A NUL inside the line separates like any control character.
    EXPECT_EQ(SplitFields(QString::fromLatin1("a\0b;c", 5), u';', none), QStringList({"a", "b", "c"}));
}

TEST(DelimitedText, GuessesDelimiterAndQualifierFromTheFirstLine)
{
    // A semicolon wins over a comma when the line has both, and is also the fallback when the line
    // has no delimiter, as in "'a' b".
    const struct {
        QStringList lines;
        QChar delimiter;
        QChar qualifier;
    } cases[] = {
        {{"a,b;c", "x"}, u';', QChar()}, {{"a,b", "x"}, u',', QChar()}, {{"\"a\"\tb", "x"}, u'\t', u'"'},
        {{"'a' b", "x"}, u';', u'\''},   {{"a,b"}, u'|', u'|'},  // one line: nothing is guessed
    };
    for (const auto& c : cases) {
        TxtImportSettings s;
        // The pipe is not the guess expected from any of these lines, so a setting that was left
        // alone can be told from one that was guessed.
        s.delimiter = u'|';
        s.qualifier = u'|';
        SetDefaults(c.lines, s);
        EXPECT_EQ(s.delimiter, c.delimiter) << c.lines.join('/').toStdString();
        EXPECT_EQ(s.qualifier, c.qualifier) << c.lines.join('/').toStdString();
    }
}

TEST(DelimitedText, CardsFromRecords)
{
    const QStringList lines = {"Name;Phone", "Ann;555", "Bob;", "Cy;1;extra", "Dee", "Eve;  "};
    TxtImportSettings s;
    // The order matters: the header can be split into field names only after the delimiter has
    // been guessed.
    SetDefaults(lines, s);
    RebuildFieldList(lines, s);
    EXPECT_EQ(s.fieldNames, QStringList({"Name", "Phone"}));

    auto card = [&](int i) {
        // The index counts all lines, so the header has a number too but yields no card.
        const TxtCard c = GetCard(lines, i, s);
        return c.ok ? c.title + "=" + c.body : QStringLiteral("-");
    };
    EXPECT_EQ(card(0), "-");  // the header
    EXPECT_EQ(card(1), "Ann=Ann\r\n555\r\n");
    EXPECT_EQ(card(2), "Bob=Bob\r\n");
    EXPECT_EQ(card(3), "Cy=Cy\r\n1\r\n");  // a field beyond the header is left out
    EXPECT_EQ(card(5), "Eve=Eve\r\n");     // blanks alone make an empty field

    s.includeTitleField = false;
    s.includeFieldNames = true;
    // With the title field left out, Ann's body is down to the phone, now with its name in front.
    EXPECT_EQ(card(1), "Ann=Phone:   555\r\n");

    s.ignoreEmptyLines = false;
    s.includeFieldNames = false;
    // An empty field is now kept as a bare line end, where it was skipped before.
    EXPECT_EQ(card(2), "Bob=\r\n");

    // The title field may be any field; a record too short for it is "undefined".
    s.titleField = 1;
    s.includeTitleField = true;
    EXPECT_EQ(card(1), "555=Ann\r\n555\r\n");
    // "Dee" has a single field, so there is no field 1 to take the title from; the body is still
    // made from what is there.
    EXPECT_EQ(card(4), "undefined=Dee\r\n");

    // Unchecking the title field makes the first field the title again.
    s.checked[1] = false;
    // Clearing the check does not move the title by itself; this call brings titleField back to a
    // field that is still checked.
    CheckTitleField(s);
    EXPECT_EQ(s.titleField, 0);
    EXPECT_EQ(card(1), "Ann=Ann\r\n");

    // Without a header every line is a card of all its fields, titled by its first field.
    s.firstRow = false;
    s.includeFieldNames = true;
    // With no header there are no names to write, and the check cleared for field 1 no longer
    // counts: "Phone" is in the body again.
    EXPECT_EQ(card(0), "Name=Name\r\nPhone\r\n");
    EXPECT_EQ(card(3), "Cy=Cy\r\n1\r\nextra\r\n");
}

TEST(DelimitedText, SourceLinesInEveryEncoding)
{
    const QStringList expected = {QStringLiteral("Caf\u00E9;1"), QStringLiteral("\u20AC;2")};
    // CR LF, an empty line and a lone LF at the end are mixed on purpose; each case must still
    // give the same two lines.
    const QString text = expected.join("\r\n\r\n") + "\n";
    QByteArray utf16le("\xFF\xFE");
    // The mark FF FE announces the low byte first, so the euro sign U+20AC is stored as AC 20.
    for (QChar c : text) utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    // In the last two cases the bytes E9 and 80 are not valid UTF-8 where they stand, and there is
    // no mark, so they must be read as Windows-1252 does: "é" and the euro sign.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf-8 with mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf-8", text.toUtf8()},
        {"utf-16", utf16le},
        {"ansi", "Caf\xE9;1\r\r\x80;2"},
        {"lone line ends", "Caf\xE9;1\n\n\n\x80;2\r"},
    };
    for (const auto& c : cases) EXPECT_EQ(TxtSourceLines(c.bytes), expected) << c.name;
}

TEST(DelimitedText, ImportRunsTheWizardAndAddsNothingWhenCancelled)
{
    QTemporaryDir dir;
    ScriptedPrompt ui;
    PromptScope scope(&ui);
    const QString csv = dir.filePath(QStringLiteral("people.csv"));
    writeFile(csv, "Name,Phone\r\nAnn,555\r\n\r\nBob,\r\n");

    tCardFile scratch;
    QStringList seen;
    // Returning false is the wizard's cancel: the import reports failure and the file gets no
    // cards, although the records were already there to be shown.
    EXPECT_FALSE(LoadForImport(scratch, csv, ImportType::ByExtension, [&](const QString& text, TxtImportSettings& s) {
        seen = TxtRecords(text, s);
        EXPECT_EQ(s.delimiter, u',');
        return false;
    }));
    EXPECT_EQ(seen, QStringList({"Name,Phone", "Ann,555", "Bob,"}));
    EXPECT_EQ(scratch.Cards().CardsCount(), 0);

    // The guessed settings are accepted unchanged. The first line is then a header and the title
    // is repeated in the body, which gives "Ann|555"; Bob's empty phone leaves no paragraph.
    ASSERT_TRUE(LoadForImport(scratch, csv, ImportType::DelimitedText,
                              [](const QString&, TxtImportSettings&) { return true; }));
    ASSERT_EQ(scratch.Cards().CardsCount(), 2);
    EXPECT_EQ(scratch.Cards().GetCard(0)->Title(), "Ann");
    EXPECT_EQ(cardPlainText(scratch.Cards().GetCard(0)->XMLtag(), QStringLiteral("|")), "Ann|555");
    EXPECT_EQ(cardPlainText(scratch.Cards().GetCard(1)->XMLtag(), QStringLiteral("|")), "Bob");
    EXPECT_TRUE(ui.messages.empty());

    EXPECT_FALSE(LoadForImport(scratch, dir.filePath(QStringLiteral("gone.txt")), ImportType::DelimitedText,
                               [](const QString&, TxtImportSettings&) { return true; }));
    // Exactly one message, as none had been raised up to here; the two cards imported before stay
    // in place.
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(scratch.Cards().CardsCount(), 2);
}

// A header is seldom quoted where its records are, so the lines after it decide as well.
TEST(DelimitedText, GuessesTheQualifierFromTheSampledLines)
{
    // A double quote that opens a field is enough, even if it does not close on that line. A
    // single quote may be an apostrophe, so it counts when it wraps the whole field, or when it
    // opens the first line.
    const struct {
        const char* name;
        QStringList lines;
        QChar qualifier;
    } cases[] = {
        {"a quoted field after an unquoted header", {"Name,Note", "Tea,green", "Books to read,\"a, b\""}, u'"'},
        {"a quoted field that goes on in the next line", {"Name,Note", "Tea,\"two", "lines\""}, u'"'},
        {"a quoted field after blanks", {"Name,Note", "Tea,\t\"a, b\""}, u'"'},
        {"single quotes around a whole field", {"Name;Note", "Tea;'a;b'"}, u'\''},
        {"an apostrophe that opens a word", {"Name;Note", "Tea;'90s hits"}, QChar()},
        {"quotes inside a field", {"Name;Note", "Tea;it's \"green\""}, QChar()},
        {"the first line still decides when it starts with one", {"'Name';Note", "\"Tea\";x"}, u'\''},
    };
    for (const auto& c : cases) {
        TxtImportSettings s;
        SetDefaults(c.lines, s);
        EXPECT_EQ(s.qualifier, c.qualifier) << c.name;
        // Quotes alone do not switch to the RFC 4180 reading; that takes the header of the export.
        EXPECT_FALSE(s.rfc4180) << c.name;
    }
}

TEST(DelimitedText, TheCsvExportsHeaderChoosesRfc4180)
{
    // The header has to begin with "Title", have at least one more column, and keep the export's
    // names and order. Either all names are quoted or none, and a delimiter at the end rules it
    // out.
    const struct {
        const char* header;
        char delimiter;  // 0: not the export's header
    } cases[] = {
        {"Title,Card Text", ','},
        {"Title;Date Created;Date Modified;Phone Nr.;Card Text", ';'},
        {"Title\tPhone Nr.\tCard Text", '\t'},
        {"Title|Date Modified", '|'},
        {"\"Title\",\"Date Created\",\"Card Text\"", ','},
        {"Title", 0},
        {"Title,Name", 0},
        {"Card Text,Title", 0},
        {"Title,Card Text,Date Created", 0},
        {"\"Title\",Card Text", 0},
        {"Title,Card Text,", 0},
    };
    for (const auto& c : cases) {
        TxtImportSettings s;
        // Turned off first, so that finding it on below shows that the recognised header did it.
        s.firstRow = false;
        // The second line is needed, because nothing is guessed from a single one.
        SetDefaults({QString::fromUtf8(c.header), QStringLiteral("x")}, s);
        EXPECT_EQ(s.rfc4180, c.delimiter != 0) << c.header;
        if (c.delimiter) {
            EXPECT_EQ(s.delimiter, QChar(c.delimiter)) << c.header;
            EXPECT_EQ(s.qualifier, u'"') << c.header;
            EXPECT_TRUE(s.firstRow) << c.header;
        }
    }
}

TEST(DelimitedText, Rfc4180RecordsSpanLinesInsideQuotes)
{
    // Records are expected raw, with their quotes and inner line breaks; taking those apart is
    // left to the splitting into fields. Quotes matter when they open a field, so the one in
    // "b\"c" does not join lines.
    const struct {
        const char* name;
        const char* text;
        QStringList records;
    } cases[] = {
        {"a line break inside quotes", "a,\"b\r\nc\"\r\nd,e\r\n", {"a,\"b\r\nc\"", "d,e"}},
        {"an empty line inside quotes stays", "\"a\n\nb\",c\n\nd", {"\"a\n\nb\",c", "d"}},
        {"a doubled quote does not close", "a,\"x\"\"\ny\"\nz", {"a,\"x\"\"\ny\"", "z"}},
        {"a quote inside a field opens nothing", "a,b\"c\nd", {"a,b\"c", "d"}},
        {"an unclosed quote runs to the end", "\"open\r\nrest", {"\"open\r\nrest"}},
        {"empty lines hold no record", "a\r\n\r\n\rb\r", {"a", "b"}},
    };
    TxtImportSettings s;
    s.rfc4180 = true;
    s.delimiter = u',';
    s.qualifier = u'"';
    for (const auto& c : cases) EXPECT_EQ(TxtRecords(QString::fromUtf8(c.text), s), c.records) << c.name;
    // The wizard's own reading keeps to lines.
    s.rfc4180 = false;
    // Here each line is a record even inside quotes, and the empty line between them is dropped.
    EXPECT_EQ(TxtRecords(QStringLiteral("a,\"b\r\n\r\nc\""), s), QStringList({"a,\"b", "c\""}));
}

TEST(DelimitedText, SplitsFieldsAsRfc4180)
{
    // These differ from the wizard's own splitting: a tab is text unless it is the delimiter, two
    // tab delimiters enclose an empty field, and text after a closing quote stays in the field, so
    // "\"x\"y" gives "xy" and not two fields.
    const struct {
        const char* record;
        char delimiter;
        QStringList fields;
    } cases[] = {
        {"a,,b", ',', {"a", "", "b"}},
        {"a,b,", ',', {"a", "b", ""}},
        {"\"x,y\",z", ',', {"x,y", "z"}},
        {"\"say \"\"hi\"\"\",z", ',', {"say \"hi\"", "z"}},
        {"\"two\r\nlines\",z", ',', {"two\r\nlines", "z"}},
        {"\"\",z", ',', {"", "z"}},
        {"a\tb,c", ',', {"a\tb", "c"}},
        {"a\t\tb", '\t', {"a", "", "b"}},
        {" lead , trail ", ',', {" lead ", " trail "}},
        {"\"x\"y,z", ',', {"xy", "z"}},
        {"a\"b,c", ',', {"a\"b", "c"}},
        {"\"open,end", ',', {"open,end"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitFieldsRfc4180(QString::fromUtf8(c.record), QChar(c.delimiter), u'"'), c.fields) << c.record;
}
