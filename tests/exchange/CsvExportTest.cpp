/*
 * Checks the export of cards as delimited text. The strings typed around a field decide between
 * two forms: if they amount to a CSV dialect, each card becomes one quoted record, otherwise the
 * strings are written just as typed. The first tests cover the detection of the dialect and the
 * quoting of a single field, the middle ones the lines made from cards, and the last two the file
 * on disk, with its encoding, line ends and the behaviour when writing fails.
 */
#include "core/CardModel.h"
#include "exchange/CsvExport.h"
#include "support/FailingDevice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace qdx;

namespace {

// A body from paragraphs of runs: {"Green"} is one paragraph of one run; {"A ", "bold", " end"}
// one paragraph of three runs.
void setBody(TCard* c, const QList<QStringList>& paragraphs)
{
    // The card must not have a document element yet, as one is appended without looking for
    // another.
    XmlElement* doc = c->XMLtag()->appendChild("document");
    for (const QStringList& runs : paragraphs)
        for (int i = 0; i < runs.size(); ++i) {
            XmlElement* t = doc->appendChild("text");
            // The second run gets another style than its neighbours, so a paragraph is split into
            // several text elements, as it is where the formatting changes.
            t->appendAttribute("style", i == 1 ? "1" : "0");
            // A "br" of "0" ties an element to the one before it. The first run goes without, and
            // so begins a new paragraph.
            if (i > 0) t->appendAttribute("br", "0");
            if (!runs[i].isEmpty()) t->setText(runs[i]);
        }
}

TCard* addCard(tCardFile& f, const QString& title, const QList<QStringList>& body = {}, const QString& phone = {})
{
    TCard* c = f.Cards().AddNewCard(title);
    // The stamps are set by hand to make the output predictable. The export cuts them to minutes:
    // "2024.03.05 14:07:00:000" is written as "2024.03.05 14:07".
    c->setCreatedAt(QStringLiteral("2024.03.05 14:07:00:000"));
    c->setModifiedAt(QStringLiteral("2025.01.02 08:30:00:000"));
    c->setPhoneNr(phone);
    // Without paragraphs the card gets no document element at all, the case of a card that was
    // given no text.
    if (!body.isEmpty()) setBody(c, body);
    return c;
}

QList<TCard*> all(tCardFile& f)
{
    QList<TCard*> out;
    for (int i = 0; i < f.Cards().CardsCount(); ++i) out << f.Cards().GetCard(i);
    return out;
}

// Quick setting 0 gives a header line, commas as separator and the card text on a single line;
// tests change single options from there.
CsvOptions comma()
{
    CsvOptions o;
    o.ApplyQuickSetting(0);
    return o;
}

}  // namespace

TEST(CsvExport, DialectFromFieldStrings)
{
    // A dialect needs a lone separator after the field, or quotes on both sides with the separator
    // last. A blank before the comma, or a quote on one side only, is taken for the user's own
    // format and gives no dialect.
    struct Case {
        const char* before;
        const char* after;
        char separator;  // 0: written as typed
        bool alwaysQuote;
    } cases[] = {
        {"", ",", ',', false}, {"", "\t", '\t', false}, {"", ";", ';', false},    {"\"", "\",", ',', true},
        {"", "", 0, false},    {"<", ">", 0, false},    {"[", "],", 0, false},    {"", " ,", 0, false},
        {"\"", ",", 0, false}, {"", "|", '|', false},   {"\"", "\"|", '|', true},
    };
    for (const Case& c : cases) {
        const auto d = DetectCsvDialect(QString::fromUtf8(c.before), QString::fromUtf8(c.after));
        SCOPED_TRACE(std::string(c.before) + "|" + c.after);
        ASSERT_EQ(d.has_value(), c.separator != 0);
        if (d) {
            EXPECT_EQ(d->separator, QLatin1Char(c.separator));
            EXPECT_EQ(d->alwaysQuote, c.alwaysQuote);
        }
    }
}

TEST(CsvExport, QuotesOnlyWhatNeedsIt)
{
    const CsvDialect comma{QLatin1Char(','), false};
    const CsvDialect tab{QLatin1Char('\t'), false};
    const CsvDialect pipe{QLatin1Char('|'), false};
    // The same text is tried with different separators: "a|b" needs quotes in the pipe dialect but
    // not in the comma one. Control characters such as a tab or a bell are quoted whatever the
    // separator is.
    struct Case {
        QString in;
        CsvDialect d;
        QString out;
    } cases[] = {
        {QStringLiteral("Tea"), comma, QStringLiteral("Tea")},
        {QStringLiteral("Tea, green"), comma, QStringLiteral("\"Tea, green\"")},
        {QStringLiteral("Tea, green"), tab, QStringLiteral("Tea, green")},
        {QStringLiteral("a\tb"), tab, QStringLiteral("\"a\tb\"")},
        {QStringLiteral("a\tb"), comma, QStringLiteral("\"a\tb\"")},
        {QStringLiteral("bell\a"), comma, QStringLiteral("\"bell\a\"")},
        {QStringLiteral("a|b"), pipe, QStringLiteral("\"a|b\"")},
        {QStringLiteral("a|b"), comma, QStringLiteral("a|b")},
        {QStringLiteral("say \"hi\""), comma, QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\r\nlines"), comma, QStringLiteral("\"two\r\nlines\"")},
        {QStringLiteral("lf\nonly"), tab, QStringLiteral("\"lf\nonly\"")},
        {QString(), comma, QString()},
        {QString(), {QLatin1Char(','), true}, QStringLiteral("\"\"")},
        {QStringLiteral("日本"), comma, QStringLiteral("日本")},
    };
    for (const Case& c : cases) EXPECT_EQ(QuoteCsvField(c.in, c.d), c.out) << c.in.toStdString();
}

// The user-assembled form: every field between the typed strings, nothing added.
TEST(CsvExport, TypedStringsAreWrittenAsTyped)
{
    tCardFile f;
    addCard(f, QStringLiteral("Tea, hot"), {{QStringLiteral("Green")}}, QStringLiteral("555"));
    addCard(f, QStringLiteral("Mixed"),
            {{QStringLiteral("A "), QStringLiteral("bold"), QStringLiteral(" end")}, {QStringLiteral("Second")}});
    struct Case {
        const char* name;
        std::function<void(CsvOptions&)> set;
        QStringList lines;
    } cases[] = {
        {"multi line: a line per item, then an empty line",
         [](CsvOptions& o) {
             // The field strings wrap the title, not the text: each item of the body has a line of
             // its own, which beforeLine and afterLine would wrap.
             o.beforeField = QStringLiteral("<");
             o.afterField = QStringLiteral(">");
         },
         {"<Tea, hot>", "Green", "", "<Mixed>", "A ", "bold", " end", "Second", ""}},
        {"single line joins the items with nothing between",
         [](CsvOptions& o) {
             // The whole text shares one line, but each item keeps its own pair of brackets, so
             // the three runs of a paragraph give three pairs. The empty line after the card falls
             // away.
             o.singleLine = true;
             o.beforeLine = QStringLiteral("[");
             o.afterLine = QStringLiteral("]");
         },
         {"Tea, hot", "[Green]", "Mixed", "[A ][bold][ end][Second]"}},
        {"header and every field wrapped alike",
         [](CsvOptions& o) {
             o.firstLine = true;
             o.createdAt = o.modifiedAt = o.phoneNr = true;
             o.cardText = false;
             // The blank after the closing quote makes these strings no CSV dialect. They are then
             // repeated around header names and empty values alike, and the blank stays at the end
             // of the line.
             o.beforeField = QStringLiteral("'");
             o.afterField = QStringLiteral("' ");
         },
         {"'Title' 'Date Created' 'Date Modified' 'Phone Nr.' ",
          "'Tea, hot' '2024.03.05 14:07' '2025.01.02 08:30' '555' ",
          "'Mixed' '2024.03.05 14:07' '2025.01.02 08:30' '' "}},
        {"line between cards follows each card's text",
         [](CsvOptions& o) {
             o.singleLine = true;
             o.lineBetween = true;
             // The line also follows the last card, so it closes each card's text and does not
             // merely stand between two cards.
             o.lineText = QStringLiteral("----");
         },
         {"Tea, hot", "Green", "----", "Mixed", "A bold endSecond", "----"}},
        {"line between cards needs the card text",
         [](CsvOptions& o) {
             o.cardText = false;
             o.lineBetween = true;
             o.lineText = QStringLiteral("----");
         },
         {"Tea, hot", "Mixed"}},
    };
    for (const Case& c : cases) {
        // Options start from their defaults for each case, so a setting cannot leak into the next
        // one.
        CsvOptions o;
        c.set(o);
        EXPECT_EQ(CsvLines(o, all(f)), c.lines) << c.name;
    }
}

// With a separator every card is one record that CSV readers split back into its fields.
TEST(CsvExport, SeparatorMakesOneQuotedRecordPerCard)
{
    tCardFile f;
    addCard(f, QStringLiteral("Tea"), {{QStringLiteral("Green")}});
    addCard(f, QStringLiteral("Say \"when\", then"),
            {{QStringLiteral("A "), QStringLiteral("b")}, {QStringLiteral("2")}}, QStringLiteral("+1 555"));
    addCard(f, QStringLiteral("Empty"));

    CsvOptions o = comma();
    o.createdAt = true;
    // Runs of a paragraph join directly and paragraphs by a blank: "A " and "b", then "2", give "A
    // b 2". The card without text still ends in a comma, which keeps three fields in its record.
    EXPECT_EQ(CsvLines(o, all(f)),
              (QStringList{"Title,Date Created,Card Text", "Tea,2024.03.05 14:07,Green",
                           "\"Say \"\"when\"\", then\",2024.03.05 14:07,A b 2", "Empty,2024.03.05 14:07,"}));

    o = comma();
    // The separator is read from this string, so changing it alone turns the export into a tab
    // separated one.
    o.afterField = QStringLiteral("\t");
    o.singleLine = false;
    o.phoneNr = true;
    o.lineBetween = true;
    o.lineText = QStringLiteral("a\tb");
    // In multi line form paragraphs are parted by CR LF inside the quotes. The line between cards
    // is quoted like a field because of its tab, and the limit of 2 leaves out the third card.
    EXPECT_EQ(CsvLines(o, all(f), 2), (QStringList{"Title\tPhone Nr.\tCard Text", "Tea\t\tGreen", "\"a\tb\"",
                                                   "\"Say \"\"when\"\", then\"\t+1 555\t\"A b\r\n2\"", "\"a\tb\""}));

    o = CsvOptions();
    o.firstLine = true;
    o.beforeField = QStringLiteral("\"");
    // Quotes on both sides mean that every field is quoted, needed or not. The comma in this
    // string is a separator then, so none follows the last field.
    o.afterField = QStringLiteral("\",");
    o.modifiedAt = true;
    EXPECT_EQ(CsvLines(o, all(f), 1),
              (QStringList{"\"Title\",\"Date Modified\",\"Card Text\"", "\"Tea\",\"2025.01.02 08:30\",\"Green\""}));
}

// A tab is an item of its own; in a record it stays a tab inside the quoted field.
TEST(CsvExport, TabStaysInTheQuotedCardText)
{
    tCardFile f;
    TCard* c = addCard(f, QStringLiteral("Tabs"));
    // The body is built by hand here because setBody makes text elements only.
    XmlElement* doc = c->XMLtag()->appendChild("document");
    doc->appendChild("text")->setText("a tab");
    XmlElement* tab = doc->appendChild("tab");
    tab->appendAttribute("style", "0");
    // Both the tab and the text after it carry a "br" of "0", so all three elements belong to one
    // paragraph.
    tab->appendAttribute("br", "0");
    XmlElement* after = doc->appendChild("text");
    after->appendAttribute("br", "0");
    after->setText("here");
    EXPECT_EQ(CsvLines(comma(), all(f)), (QStringList{"Title,Card Text", "Tabs,\"a tab\there\""}));
    // Written as typed, a tab item is an empty card line as before.
    CsvOptions typed;
    typed.singleLine = true;
    EXPECT_EQ(CsvLines(typed, all(f)), (QStringList{"Tabs", "a tabhere"}));
}

TEST(CsvExport, PreviewTakesTheFirstCards)
{
    tCardFile f;
    for (const char* t : {"One", "Two", "Three"}) addCard(f, QString::fromUtf8(t));
    CsvOptions o = comma();
    o.cardText = false;
    // The limit counts cards, not lines: the header comes on top, so 2 cards make 3 lines. A limit
    // of 10 with three cards is no error and gives 4.
    EXPECT_EQ(CsvLines(o, all(f), 2), (QStringList{"Title", "One", "Two"}));
    EXPECT_EQ(CsvLines(o, all(f), 10).size(), 4);
}

TEST(CsvExport, FileIsUtf8WithCrLfAndOptionalMark)
{
    QTemporaryDir dir;
    tCardFile f;
    addCard(f, QStringLiteral("日本"), {{QStringLiteral("Ünïcode, ok")}});
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    CsvOptions o = comma();
    ASSERT_TRUE(ExportCsvFile(path, o, all(f)));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Bytes are compared, not decoded text, to pin down UTF-8, the missing mark and the CR LF,
    // which also ends the last line.
    EXPECT_EQ(in.readAll(), QStringLiteral("Title,Card Text\r\n日本,\"Ünïcode, ok\"\r\n").toUtf8());
    // A QFile that is open cannot be opened again, and the next export writes a new file to this
    // path.
    in.close();

    o.byteOrderMark = true;
    ASSERT_TRUE(ExportCsvFile(path, o, all(f)));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_TRUE(in.readAll().startsWith("\xEF\xBB\xBFTitle,"));
}

TEST(CsvExport, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    {
        // The block closes the file, so its content is on disk before the export begins.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    tCardFile f;
    for (int i = 0; i < 50; ++i) addCard(f, QStringLiteral("Card %1").arg(i), {{QStringLiteral("body")}});
    const FailingWrites failing(100);
    const IoResult r = ExportCsvFile(path, comma(), all(f));
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.message.isEmpty());
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The export may replace the old file only once everything has been written.
    EXPECT_EQ(in.readAll(), "old");
    // Hidden files are counted too, so a temporary file left behind by the failed export would
    // show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
