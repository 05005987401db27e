// The XML database exchange: what the export writes for each kind of card, what the import
// takes from a database program's dataset, their failures, and the sample's round trip.

#include "core/CardModel.h"
#include "core/Container.h"
#include "exchange/ImportMerge.h"
#include "exchange/XmlDatabase.h"
#include "richtext/BodyText.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"
#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextTable>

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace qdx;

namespace {

// A file that can't be opened reads as empty bytes, the same as an empty file, so callers notice
// the failure only through the content they expect next.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing truncates, so a test can reuse one name for several cases. A short write
// counts as failure, so a half-written input never passes for the intended one.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The build defines the macro as a string literal, which QStringLiteral requires. The export tests
// fill in this template; only the unusable-template test supplies its own.
const QString kTemplate = QStringLiteral(QDX_XMLDB_TEMPLATE);

// Googletest builds a new fixture object for each test, so every test starts with its own
// temporary directory, an empty card file and an empty message list.
class XmlDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so nothing is written to a path
        // in a directory that was never created.
        ASSERT_TRUE(dir.isValid());
        sheet = StyleSheet::factoryTemplates();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // The body goes through a RichDocument and is saved into the card's XML, so the export meets a
    // body stored the way the document class stores it. Tests go on using the returned pointer
    // after adding further cards.
    TCard* add(const QString& title, const QString& body)
    {
        TCard* c = file.Cards().AddNewCard(title);
        RichDocument d;
        d.setStyleSheet(sheet);
        d.loadPlainText(body);
        d.saveToCard(c->XMLtag());
        return c;
    }
    // The rows the export wrote, parsed back.
    pugi::xml_node exportedRows(pugi::xml_document& doc, const QString& out)
    {
        // The node returned points into doc, so the caller owns doc and must keep it alive while
        // using the rows. The local bytes may go, since load_buffer copies them. A missing element
        // anywhere along the path gives a null node, which the caller has to check.
        const QByteArray bytes = readFile(out);
        EXPECT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
        return doc.child("FDBS").child("Manager").child("TableList").child("Table").child("TableRowList_Updates");
    }

    // The order of the members matters: scope holds the address of ui, and members are destroyed
    // in reverse, so the scope ends before the prompt it points to.
    QTemporaryDir dir;
    StyleSheet sheet;
    tCardFile file;
    ScriptedPrompt ui;
    PromptScope scope{&ui};
};

TEST_F(XmlDatabaseTest, ExportWritesOneRowPerCardWithItsAttributesAndText)
{
    // The ampersand, the tab and the paragraph break are each special in an XML attribute, so this
    // one card exercises three kinds of escaping.
    TCard* twoParagraphs = add(QStringLiteral("Fish & Chips"), QStringLiteral("first\tsecond\r\nthird"));
    // A single space is still text: this body must be exported, while the empty body of the fifth
    // card must not.
    add(QStringLiteral("Space"), QStringLiteral(" "));
    TCard* locked = add(QStringLiteral("Locked"), QStringLiteral("x"));
    locked->setLocked(true);
    TCard* unlocked = add(QStringLiteral("Unlocked"), QStringLiteral("y"));
    // Written straight to the XML, past setLocked, so the export has to translate the stored "N"
    // into the 0 that a database column holds.
    unlocked->XMLtag()->setAttribute("locked", "N");  // as older files write it
    TCard* greater = add(QStringLiteral("a > b"), QString());
    greater->setPhoneNr(QStringLiteral("555-0100"));
    greater->setIconID(7);

    const QString out = path("cards.xmldb");
    ASSERT_TRUE(WriteXmlDatabase(file, kTemplate, out));
    const QByteArray bytes = readFile(out);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml")) << "UTF-8 with a byte-order mark";
    // An XML parser turns a raw tab or line feed in an attribute value into a space, so both must
    // be written as character references or the paragraphs would run together on reading.
    EXPECT_TRUE(bytes.contains("CardT=\"first&#x9;second&#xA;third\""));
    EXPECT_TRUE(bytes.contains("title=\"Fish &amp; Chips\""));
    // The closing bracket makes this exact: "TableRowList_Updates>" doesn't contain the searched
    // text, but a tag left under its old name does.
    EXPECT_FALSE(bytes.contains("TableRowList>")) << "every row list is renamed";

    pugi::xml_document doc;
    const pugi::xml_node rows = exportedRows(doc, out);
    // Looping over a null node would simply find no rows, so a wrong path is reported here rather
    // than as a wrong count.
    ASSERT_TRUE(rows);
    std::vector<pugi::xml_node> originals;
    for (pugi::xml_node r = rows.child("Row"); r; r = r.next_sibling("Row")) {
        EXPECT_STREQ(r.attribute("RowState").value(), "Unchanged");
        originals.push_back(r.child("Original"));
    }
    // Five cards were added, so a sixth row would be one left over from the template. Stopping
    // here also protects the indexing up to originals[4] below.
    ASSERT_EQ(originals.size(), 5u) << "the template's sample row is gone";
    EXPECT_STREQ(originals[0].attribute("UID").value(), twoParagraphs->UID().toUtf8().constData());
    EXPECT_STREQ(originals[0].attribute("title").value(), "Fish & Chips");
    EXPECT_STREQ(originals[0].last_attribute().name(), "CardT") << "the text comes after the card's attributes";
    EXPECT_STREQ(originals[1].attribute("CardT").value(), " ");
    EXPECT_STREQ(originals[2].attribute("locked").value(), "1");
    EXPECT_STREQ(originals[3].attribute("locked").value(), "0");
    EXPECT_FALSE(originals[4].attribute("locked")) << "no lock attribute, none exported";
    EXPECT_STREQ(originals[4].attribute("title").value(), "a > b");
    EXPECT_STREQ(originals[4].attribute("phone").value(), "555-0100");
    EXPECT_STREQ(originals[4].attribute("iconID").value(), "7");
    EXPECT_FALSE(originals[4].attribute("CardT")) << "an empty body gives no text";

    // The other two tables keep their structure and lose their sample rows.
    pugi::xml_node table = rows.parent().next_sibling("Table");
    // next_sibling on a null node gives another null node, so a missing table fails the first
    // check in the loop instead of crashing.
    for (int i = 0; i < 2; ++i, table = table.next_sibling("Table")) {
        ASSERT_TRUE(table.child("TableRowList_Updates"));
        EXPECT_FALSE(table.child("TableRowList_Updates").child("Row"));
    }
}

TEST_F(XmlDatabaseTest, TablesInABodyGiveTheirCellsInReadingOrder)
{
    TCard* c = file.Cards().AddNewCard(QStringLiteral("Table"));
    RichDocument d;
    d.setStyleSheet(sheet);
    d.loadPlainText(QStringLiteral("before"));
    // The table has to follow the existing text, because the test expects "before" to open the
    // exported text.
    d.cursor().movePosition(QTextCursor::End);
    QTextTable* t = d.insertTable(2, 2);
    const char* cells[] = {"a", "b", "c", "d"};
    // The index runs row by row: i = 2 gives row 1, column 0, so "c" starts the second row.
    // Reading by columns would give a, c, b, d and fail.
    for (int i = 0; i < 4; ++i) t->cellAt(i / 2, i % 2).firstCursorPosition().insertText(QString::fromUtf8(cells[i]));
    d.saveToCard(c->XMLtag());

    const QString out = path("t.xmldb");
    ASSERT_TRUE(WriteXmlDatabase(file, kTemplate, out));
    pugi::xml_document doc;
    const pugi::xml_node original = exportedRows(doc, out).child("Row").child("Original");
    const QString text = QString::fromUtf8(original.attribute("CardT").value());
    EXPECT_TRUE(text.startsWith(QStringLiteral("before\n")));
    // Each cell ends up on a line of its own. What stands around the four cells is left open apart
    // from the opening line.
    EXPECT_TRUE(text.contains(QStringLiteral("a\nb\nc\nd"))) << text.toStdString();
}

TEST_F(XmlDatabaseTest, AnUnusableTemplateWritesNothing)
{
    add(QStringLiteral("A"), QStringLiteral("a"));
    // Well-formed and with a row list in both tables, so the only thing wrong with it is that the
    // third table is absent.
    const QString twoTables = QStringLiteral(
        "<FDBS><Manager><TableList><Table><TableRowList/></Table><Table><TableRowList/></Table>"
        "</TableList></Manager></FDBS>");
    struct Case {
        const char* name;
        QByteArray content;  // empty: no template at all
    };
    const Case cases[] = {
        {"missing", {}},
        {"not well-formed", "<FDBS><Manager>"},
        {"two tables", twoTables.toUtf8()},
        {"no row list in the third",
         "<FDBS><Manager><TableList><Table><TableRowList/></Table><Table><TableRowList/>"
         "</Table><Table/></TableList></Manager></FDBS>"},
    };
    const QString out = path("out.xmldb");
    // An output file that already exists shows whether a failed export leaves it alone. Without
    // it, a truncated file and an untouched one would be harder to tell apart.
    ASSERT_TRUE(writeFile(out, "previous"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tpl = path("template.xml");
        // The previous case's template goes first, so the case without content finds no file
        // whatever its place in the list.
        QFile::remove(tpl);
        if (!c.content.isEmpty()) {
            ASSERT_TRUE(writeFile(tpl, c.content));
        }
        const IoResult r = WriteXmlDatabase(file, tpl, out);
        EXPECT_FALSE(r);
        // The message must name the template, not the output, because the template is what the
        // user has to look at.
        EXPECT_TRUE(r.message.contains(tpl));
        EXPECT_EQ(readFile(out), "previous");
    }
    // The last case had content, so its template is still there. Any third name in the list would
    // be a file the export began and did not remove.
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"out.xmldb", "template.xml"})) << "no temporary file is left behind";
}

// A dataset as a database program writes it: its own column names, rows under TableRowList.
const char* kDataset = R"(<?xml version="1.0" encoding="utf-8"?>
<FDBS><Manager><TableList>
<Table Name="Cards"><ColumnList/><TableRowList>
<Row RowState="Unchanged"><Original title="Alpha" created="2024.03.01 08:00:00:000" modified="2024.03.02 09:30:00:000"
  PhoneNr="555-0100" IconID="3" Locked="1" CardT="line one&#xA;see www.example.com&#x9;tabbed"/></Row>
<Row RowState="Unchanged"><Original title="Beta" Locked="0" IconID=""/></Row>
<Row RowState="Deleted"/>
<Row RowState="Unchanged"><Original title="Gamma" Locked="2" IconID=" 12 "/></Row>
<Row RowState="Unchanged"><Original title="Own names" phone="555-0101" iconID="none" locked="1"/></Row>
</TableRowList></Table>
<Table Name="Other"><TableRowList><Row><Original title="not a card"/></Row></TableRowList></Table>
</TableList></Manager></FDBS>)";

// The first table has five rows, one of them deleted, so four cards come in and the later ones
// move up: Gamma is the fourth row but card 2. The row in the second table must not become a card.
TEST_F(XmlDatabaseTest, ImportTakesEveryRowOfTheFirstTable)
{
    const QString in = path("db.xmldb");
    ASSERT_TRUE(writeFile(in, kDataset));
    tCardFile scratch;
    ASSERT_TRUE(LoadForImport(scratch, in, ImportType::ByExtension));
    // The deleted row is passed over without a warning.
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(scratch.Cards().CardsCount(), 4);

    const TCard* a = scratch.Cards().GetCard(0);
    EXPECT_EQ(a->Title(), "Alpha");
    EXPECT_EQ(a->CreatedAt(), "2024.03.01 08:00:00:000");
    EXPECT_EQ(a->ModifiedAt(), "2024.03.02 09:30:00:000");
    EXPECT_EQ(a->PhoneNr(), "555-0100");
    EXPECT_EQ(a->IconID(), 3);
    EXPECT_TRUE(a->Locked());
    // The line feed in the attribute becomes a paragraph break, which plain text shows as CR LF,
    // while the tab stays a character within its paragraph.
    EXPECT_EQ(cardPlainText(a->XMLtag()), "line one\r\nsee www.example.com\ttabbed");
    RichDocument body;
    body.loadFromCard(a->XMLtag());
    bool linked = false;
    // The item's text must equal the address exactly, so a link that also took in the tab or the
    // word after it would not count. The non-empty tag is what marks the item as a link.
    body.forEachTopItem([&](const RichItem& i) {
        linked = linked || (i.text == QLatin1String("www.example.com") && !i.tag.isEmpty());
        return true;
    });
    EXPECT_TRUE(linked) << "addresses in the text become links";

    const TCard* b = scratch.Cards().GetCard(1);
    EXPECT_EQ(b->Title(), "Beta");
    EXPECT_EQ(b->CreatedAt(), "") << "a missing stamp stays empty";
    // An empty IconID reads as -1, no icon, and not as a number that failed to parse.
    EXPECT_EQ(b->IconID(), -1);
    EXPECT_FALSE(b->Locked());
    EXPECT_TRUE(cardPlainText(b->XMLtag()).isEmpty());

    const TCard* g = scratch.Cards().GetCard(2);
    // The spaces around the number are ignored, so " 12 " gives 12.
    EXPECT_EQ(g->IconID(), 12);
    // A 2 is a valid integer and raises no error, unlike the "yes" in the failure test, but it
    // doesn't lock the card.
    EXPECT_FALSE(g->Locked()) << "only 1 locks";

    // The card file's own names, as our export writes them, read as the card file reads them.
    const TCard* own = scratch.Cards().GetCard(3);
    EXPECT_EQ(own->PhoneNr(), "555-0101");
    // Under the card file's own name iconID, "none" quietly gives -1. Under the database name
    // IconID, text such as "x1" makes the whole import fail.
    EXPECT_EQ(own->IconID(), -1);
    EXPECT_TRUE(own->Locked());
}

TEST_F(XmlDatabaseTest, RowsWithoutARecordAreSkippedAndCounted)
{
    // Rows a program wrote without the record the cards come from: an inserted row that has
    // only its Current values, and an empty one. A deleted row is no card and no damage.
    const QString in = path("rows.xmldb");
    ASSERT_TRUE(writeFile(in, R"(<FDBS><Manager><TableList><Table><TableRowList>
<Row RowState="Unchanged"><Original title="Kept"/></Row>
<Row RowState="Inserted"><Current title="New"/></Row>
<Row RowState="Deleted"/>
<Row/>
</TableRowList></Table></TableList></Manager></FDBS>)"));
    tCardFile scratch;
    const XmlDbReadResult r = ReadXmlDatabase(scratch, in);
    ASSERT_TRUE(r) << r.message.toStdString();
    // The inserted row and the empty row count; the deleted one doesn't.
    EXPECT_EQ(r.skippedRows, 2);
    EXPECT_EQ(scratch.Cards().CardsCount(), 1);

    tCardFile imported;
    // The start value is one no count can have, so the check below also shows that the import
    // really stored its result.
    int skipped = -1;
    ASSERT_TRUE(LoadForImport(imported, in, ImportType::ByExtension, {}, &skipped));
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(imported.Cards().CardsCount(), 1);
    // Two skipped rows give one warning that carries the total, not one message per row.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(ui.messages[0].text, "file " + in + ": 2 rows skipped: no Original record to make a card of");
}

TEST_F(XmlDatabaseTest, ImportFailuresSayWhyAndLeaveNothingToMerge)
{
    struct Case {
        const char* name;
        const char* content;
        const char* message;  // the whole text, or (when it ends in '*') its start
    };
    // In the icon case the first row is good and the second is not, and the import as a whole must
    // still fail.
    const Case cases[] = {
        {"no Manager", "<FDBS><TableList/></FDBS>", "Card records didn't find in file"},
        {"no row list", "<FDBS><Manager><TableList><Table/></TableList></Manager></FDBS>",
         "Card records didn't find in file"},
        {"another document", "<quiddex><cards/></quiddex>", "Card records didn't find in file"},
        {"not well-formed", "<FDBS><Manager>", "file *"},
        {"icon not a number",
         "<FDBS><Manager><TableList><Table><TableRowList><Row><Original title=\"A\"/></Row>"
         "<Row><Original title=\"B\" IconID=\"x1\"/></Row></TableRowList></Table></TableList></Manager></FDBS>",
         "\"x1\" is not a valid integer value (IconID)"},
        {"lock not a number",
         "<FDBS><Manager><TableList><Table><TableRowList><Row><Original Locked=\"yes\"/></Row></TableRowList>"
         "</Table></TableList></Manager></FDBS>",
         "\"yes\" is not a valid integer value (Locked)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompt lives as long as the test, so without this the second case would already find
        // two messages.
        ui.messages.clear();
        const QString in = path("bad.xmldb");
        ASSERT_TRUE(writeFile(in, c.content));
        tCardFile scratch;
        EXPECT_FALSE(LoadForImport(scratch, in, ImportType::XmlDatabase));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].kind, MessageKind::Error);
        const QString expected = QString::fromUtf8(c.message);
        // For "file *" the star is cut off and the path added, so the message must start with
        // "file " and the full path. The rest is the parser's own wording and is not compared.
        if (expected.endsWith(u'*'))
            EXPECT_TRUE(ui.messages[0].text.startsWith(expected.chopped(1) + in)) << ui.messages[0].text.toStdString();
        else EXPECT_EQ(ui.messages[0].text, expected);
    }
}

TEST_F(XmlDatabaseTest, DeepNestingIsReadWithoutRecursion)
{
    // Deep enough to overflow a recursive reader's stack.
    const int depth = 200000;
    // Every tag is closed, about 1.4 MB in all, so the text is well-formed and the failure has to
    // come from the absent Manager rather than from parsing. It is read from memory; the name
    // passed below belongs to no file on disk.
    const QByteArray deep = QByteArray("<FDBS>") + QByteArray("<a>").repeated(depth) +
                            QByteArray("</a>").repeated(depth) + QByteArray("</FDBS>");
    tCardFile scratch;
    const IoResult r = ReadXmlDatabase(scratch, deep, QStringLiteral("deep.xmldb"));
    EXPECT_FALSE(r);
    EXPECT_EQ(r.message, "Card records didn't find in file");
}

TEST_F(XmlDatabaseTest, TheSampleComesBackFromItsExport)
{
    ASSERT_TRUE(file.LoadFromFile(QStringLiteral(QDX_SAMPLE)));
    // Cards 1 and 2 are changed below, so they must exist, and at least two others stay as the
    // sample has them.
    ASSERT_GT(file.Cards().CardsCount(), 3);
    // Set by hand so that the round trip is certain to carry a lock, an icon and a phone number.
    file.Cards().GetCard(1)->setLocked(true);
    file.Cards().GetCard(2)->setIconID(4);
    file.Cards().GetCard(2)->setPhoneNr(QStringLiteral("+1 555 0199"));

    const QString out = path("sample.xmldb");
    ASSERT_TRUE(WriteXmlDatabase(file, kTemplate, out));
    tCardFile back;
    ASSERT_TRUE(LoadForImport(back, out, ImportType::XmlDatabase));
    // A fatal check, because the loop takes cards from both files by the same index.
    ASSERT_EQ(back.Cards().CardsCount(), file.Cards().CardsCount());
    for (int i = 0; i < file.Cards().CardsCount(); ++i) {
        const TCard* a = file.Cards().GetCard(i);
        const TCard* b = back.Cards().GetCard(i);
        SCOPED_TRACE(a->Title().toStdString());
        EXPECT_EQ(b->Title(), a->Title());
        EXPECT_EQ(b->CreatedAt(), a->CreatedAt());
        EXPECT_EQ(b->ModifiedAt(), a->ModifiedAt());
        EXPECT_EQ(b->PhoneNr(), a->PhoneNr());
        EXPECT_EQ(b->IconID(), a->IconID());
        EXPECT_EQ(b->Locked(), a->Locked());
        // Only the plain text of the bodies is compared; the export writes text alone, so
        // formatting is outside this check.
        EXPECT_EQ(cardPlainText(b->XMLtag()), cardPlainText(a->XMLtag()));
    }
}

}  // namespace
