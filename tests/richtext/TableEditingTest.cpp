// The editor's table commands on a body, what the body keeps of them after saving and
// loading, what the exports write of an edited table, and objects of other applications
// passing through edits and saves untouched.

#include "TestUtil.h"
#include "core/XmlTree.h"
#include "richtext/BodyText.h"
#include "richtext/HtmlWriter.h"
#include "richtext/MarkdownWriter.h"
#include "richtext/ObjectPlaceholder.h"
#include "richtext/PictureSize.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfWriter.h"
#include "richtext/TableEditing.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace qdx::test {
namespace {

// Text style 1 and paragraph style 1 differ from the defaults, so a new cell shows where it
// took its styles from.
StyleSheet twoStyles()
{
    StyleSheet s = StyleSheet::cardDefault();
    TextStyle bold = s.textStyles[0];
    bold.name = QStringLiteral("Bold");
    bold.bold = true;
    s.textStyles.append(bold);
    ParaStyle centred = s.paraStyles[0];
    centred.name = QStringLiteral("Centred");
    centred.alignment = ParaAlignment::Center;
    s.paraStyles.append(centred);
    return s;
}

class TableEditingTest : public ::testing::Test {
protected:
    // "before", then a rows x columns table whose cells read "r,c", in text style 1 and
    // paragraph style 1.
    void build(int rows, int columns)
    {
        doc.setStyleSheet(twoStyles());
        doc.appendParagraph(QStringLiteral("before"), 0, 0);
        doc.cursor().movePosition(QTextCursor::End);
        table = doc.insertTable(rows, columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                QTextCursor at = table->cellAt(r, c).firstCursorPosition();
                at.setBlockFormat(doc.blockFormatFor(1));
                at.insertText(QStringLiteral("%1,%2").arg(r).arg(c), doc.charFormatFor(1));
            }
    }
    QTextCursor caretIn(int row, int column)
    {
        QTextCursor c = table->cellAt(row, column).firstCursorPosition();
        c.movePosition(QTextCursor::EndOfBlock);
        return c;
    }
    // A selection over the cells of the rectangle's corners.
    QTextCursor cellsFrom(int row, int column, int toRow, int toColumn)
    {
        QTextCursor c(doc.textDocument());
        c.setPosition(table->cellAt(row, column).firstPosition());
        c.setPosition(table->cellAt(toRow, toColumn).firstPosition(), QTextCursor::KeepAnchor);
        return c;
    }
    QString text(int row, int column) const
    {
        const QTextTableCell cell = table->cellAt(row, column);
        QTextCursor c(doc.textDocument());
        c.setPosition(cell.firstPosition());
        c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
        return c.selectedText();
    }
    // The grid's texts row by row, "" for an empty cell.
    QStringList grid() const
    {
        QStringList out;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList row;
            for (int c = 0; c < table->columns(); ++c) row << text(r, c);
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
    // Saved and loaded again; the table of the copy.
    QTextTable* roundTrip(RichDocument& back)
    {
        CardXml x;
        doc.saveToCard(x.card);
        back.loadFromCard(x.card);
        for (const RichItem& i : back.items())
            if (i.kind == ItemKind::Table) return i.table;
        return nullptr;
    }

    RichDocument doc;
    QTextTable* table = nullptr;
};

TEST_F(TableEditingTest, InsertingRowsAndColumnsBesideTheCoveredCells)
{
    struct Case {
        const char* name;
        int row, column, toRow, toColumn;  // the covered cells
        bool (*command)(TableEditing&);
        QStringList grid;
    };
    const Case cases[] = {
        {"row below the caret",
         0,
         1,
         0,
         1,
         [](TableEditing& t) { return t.insertRows(true); },
         {"0,0|0,1", "|", "1,0|1,1"}},
        {"row above the caret",
         1,
         0,
         1,
         0,
         [](TableEditing& t) { return t.insertRows(false); },
         {"0,0|0,1", "|", "1,0|1,1"}},
        {"two rows above two selected",
         0,
         0,
         1,
         1,
         [](TableEditing& t) { return t.insertRows(false); },
         {"|", "|", "0,0|0,1", "1,0|1,1"}},
        {"column left", 0, 1, 0, 1, [](TableEditing& t) { return t.insertColumns(false); }, {"0,0||0,1", "1,0||1,1"}},
        {"column right of the last",
         1,
         1,
         1,
         1,
         [](TableEditing& t) { return t.insertColumns(true); },
         {"0,0|0,1|", "1,0|1,1|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.clear();
        build(2, 2);
        QTextCursor cursor = c.row == c.toRow && c.column == c.toColumn
                                 ? caretIn(c.row, c.column)
                                 : cellsFrom(c.row, c.column, c.toRow, c.toColumn);
        TableEditing editing(doc, cursor);
        ASSERT_TRUE(c.command(editing));
        EXPECT_EQ(grid(), c.grid);
        // Every new cell takes the styles of the cell it was made from.
        for (int r = 0; r < table->rows(); ++r)
            for (int col = 0; col < table->columns(); ++col) {
                const QTextCursor at = table->cellAt(r, col).firstCursorPosition();
                EXPECT_EQ(doc.paraNoOf(at.blockFormat()), 1) << r << "," << col;
                EXPECT_EQ(doc.styleNoOf(at.charFormat()), 1) << r << "," << col;
            }
    }
}

TEST_F(TableEditingTest, DeletingRowsColumnsAndTheTable)
{
    build(3, 3);
    QTextCursor c = cellsFrom(0, 1, 1, 1);
    TableEditing editing(doc, c);
    ASSERT_TRUE(editing.deleteRows());
    EXPECT_EQ(grid(), (QStringList{"2,0|2,1|2,2"}));
    c = caretIn(0, 2);
    ASSERT_TRUE(editing.deleteColumns());
    EXPECT_EQ(grid(), (QStringList{"2,0|2,1"}));
    EXPECT_EQ(TableEditing::tableAt(c), table) << "the caret stays in the table";

    // Deleting every row takes the table away and leaves the text around it.
    c = cellsFrom(0, 0, 0, 1);
    ASSERT_TRUE(editing.selectRows());
    ASSERT_TRUE(editing.deleteRows());
    EXPECT_EQ(TableEditing::tableAt(c), nullptr);
    int tables = 0;
    for (const RichItem& i : doc.items()) tables += i.kind == ItemKind::Table;
    EXPECT_EQ(tables, 0);
    EXPECT_TRUE(doc.textDocument()->toPlainText().startsWith(QStringLiteral("before")));
    EXPECT_FALSE(editing.deleteTable()) << "outside a table the commands do nothing";
}

TEST_F(TableEditingTest, SelectingPartsOfTheTable)
{
    build(3, 3);
    QTextCursor c = caretIn(1, 1);
    TableEditing editing(doc, c);
    struct Step {
        bool (TableEditing::*select)();
        CellRange expected;
    };
    const Step steps[] = {
        {&TableEditing::selectCell, {1, 1, 1, 1}},
        {&TableEditing::selectRows, {1, 0, 1, 3}},
        {&TableEditing::selectColumns, {0, 1, 3, 1}},
        {&TableEditing::selectTable, {0, 0, 3, 3}},
    };
    for (const Step& s : steps) {
        c = caretIn(1, 1);
        ASSERT_TRUE((editing.*s.select)());
        const auto r = editing.cells();
        ASSERT_TRUE(r);
        EXPECT_EQ(std::tuple(r->row, r->column, r->rows, r->columns),
                  std::tuple(s.expected.row, s.expected.column, s.expected.rows, s.expected.columns));
    }
}

TEST_F(TableEditingTest, MergedAndSplitCellsAsSaved)
{
    build(2, 3);
    QTextCursor c = cellsFrom(0, 0, 1, 1);
    TableEditing editing(doc, c);
    ASSERT_TRUE(editing.mergeCells());
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);

    RichDocument back;
    QTextTable* copy = roundTrip(back);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->cellAt(1, 1).row(), 0) << "the merged cell covers the block";
    EXPECT_EQ(copy->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(copy->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(copy->cellAt(0, 2).columnSpan(), 1);

    c = caretIn(0, 0);
    EXPECT_FALSE(editing.mergeCells()) << "one cell alone does not merge";
    ASSERT_TRUE(editing.splitCells());
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 3; ++col) EXPECT_EQ(table->cellAt(r, col).row(), r);
    EXPECT_FALSE(editing.splitCells()) << "nothing left to split";
}

TEST_F(TableEditingTest, CellAndTableFormatsSurviveTheBody)
{
    build(2, 2);
    QTextCursor c = caretIn(0, 0);
    TableEditing editing(doc, c);
    ASSERT_TRUE(editing.setVerticalAlignment(QTextCharFormat::AlignBottom));
    ASSERT_TRUE(editing.setCellColor(QColor(0x11, 0x88, 0x33)));
    ASSERT_TRUE(editing.setBorders(CellBorder::None));
    ASSERT_TRUE(editing.setBorders(CellBorder::Left));  // toggled back on alone
    c = caretIn(1, 1);
    ASSERT_TRUE(editing.setBorders(CellBorder::Top));  // shown by the table border: toggled off
    TableProperties p;
    p.border = 2;
    p.cellPadding = 5;
    p.cellSpacing = 1;
    p.widthPercent = 80;
    p.alignment = Qt::AlignHCenter;
    p.background = QColor(0xee, 0xee, 0xff);
    ASSERT_TRUE(editing.setProperties(p));

    RichDocument back;
    QTextTable* copy = roundTrip(back);
    ASSERT_NE(copy, nullptr);
    QTextCursor inCopy = copy->cellAt(0, 0).firstCursorPosition();
    TableEditing reread(back, inCopy);
    EXPECT_EQ(reread.properties(), p);
    const QTextTableCellFormat f00 = copy->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_EQ(f00.verticalAlignment(), QTextCharFormat::AlignBottom);
    EXPECT_EQ(reread.cellColor(), QColor(0x11, 0x88, 0x33));
    EXPECT_EQ(f00.leftBorder(), 1.0) << "the table's border when it was drawn";
    EXPECT_EQ(f00.rightBorder(), 0.0);
    EXPECT_EQ(f00.topBorder(), 0.0);
    EXPECT_EQ(f00.bottomBorder(), 0.0);
    const QTextTableCellFormat f11 = copy->cellAt(1, 1).format().toTableCellFormat();
    EXPECT_EQ(f11.topBorder(), 0.0);
    EXPECT_FALSE(f11.hasProperty(QTextFormat::TableCellLeftBorder)) << "untouched sides keep the table's";
    EXPECT_FALSE(copy->cellAt(0, 1).format().hasProperty(QTextFormat::TextVerticalAlignment));

    // Back to the default alignment and no colour.
    inCopy = copy->cellAt(0, 0).firstCursorPosition();
    ASSERT_TRUE(reread.setVerticalAlignment(std::nullopt));
    ASSERT_TRUE(reread.setCellColor(QColor()));
    EXPECT_FALSE(copy->cellAt(0, 0).format().hasProperty(QTextFormat::TextVerticalAlignment));
    EXPECT_FALSE(reread.cellColor().isValid());
}

TEST_F(TableEditingTest, AnEditedTableInTheExports)
{
    build(2, 2);
    QTextCursor c = caretIn(1, 1);
    TableEditing editing(doc, c);
    ASSERT_TRUE(editing.insertRows(true));  // 3 rows
    c = cellsFrom(0, 0, 0, 1);
    ASSERT_TRUE(editing.mergeCells());
    ASSERT_TRUE(editing.setCellColor(QColor(0xff, 0x00, 0x00)));

    RtfWriter rtf(doc);
    const QByteArray r = rtf.toByteArray();
    EXPECT_EQ(r.count("\\row"), 3) << r.constData();
    EXPECT_TRUE(r.contains("\\clcbpat"));

    HtmlWriter html(doc);
    const QString h = QString::fromUtf8(html.toByteArray());
    EXPECT_EQ(h.count(QStringLiteral("<tr")), 3);
    EXPECT_TRUE(h.contains(QStringLiteral("colspan=\"2\"")));
    EXPECT_TRUE(h.contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive));

    MarkdownWriter md(doc);
    const QStringList rows = QString::fromUtf8(md.toByteArray()).split(QLatin1Char('\n')).filter(QStringLiteral("|"));
    EXPECT_EQ(rows.size(), 4) << "three rows and the header rule";
}

TEST(PictureSize, ReadingTheSizeAsked)
{
    const QSize natural(200, 100);
    struct Case {
        const char* text;
        std::optional<QSize> size;
    };
    const Case cases[] = {
        {"120 x 80", QSize(120, 80)}, {"120x80", QSize(120, 80)}, {" 50 % ", QSize(100, 50)},
        {"150", QSize(150, 75)},  // the height follows the proportions
        {"0 x 10", std::nullopt},     {"20000x10", std::nullopt}, {"1%", QSize(2, 1)},
        {"wide", std::nullopt},       {"", std::nullopt},         {"-5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParsePictureSize(QString::fromUtf8(c.text), natural), c.size) << c.text;
    }
}

TEST(PictureSize, AResizedPictureKeepsItsBytesAndSavesItsSize)
{
    RichDocument doc;
    doc.loadPlainText(QStringLiteral("ab"));
    doc.cursor().setPosition(1);
    const QByteArray png = pngBytes(40, 20);
    doc.insertPicture(PictureData{png, QStringLiteral("png")});
    QTextCursor c(doc.textDocument());
    c.setPosition(1);
    EXPECT_FALSE(PictureInSelection(c)) << "a caret is no selection";
    c.setPosition(2, QTextCursor::KeepAnchor);
    const auto p = PictureInSelection(c);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->natural, QSize(40, 20));
    EXPECT_EQ(p->shown, QSize(40, 20));
    ASSERT_TRUE(ResizeSelectedPicture(c, QSize(80, 40)));

    CardXml x;
    doc.saveToCard(x.card);
    RichDocument back;
    back.loadFromCard(x.card);
    int index = -1;
    for (int i = 0; i < back.itemCount(); ++i)
        if (back.item(i).kind == ItemKind::Picture) index = i;
    ASSERT_GE(index, 0);
    EXPECT_EQ(back.picture(index).data, png);
    EXPECT_EQ(QSize(back.picture(index).width, back.picture(index).height), QSize(80, 40));

    ASSERT_TRUE(ResizeSelectedPicture(c, QSize()));  // back to its own size
    doc.saveToCard(x.card);
    const XmlElement* saved = x.card->findChild("document")->findChild("picture");
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->hasAttribute("width"));
    EXPECT_FALSE(saved->hasAttribute("height"));
}

// A body holding an object of another application, as older versions stored it.
const char kObjectBody[] =
    "<card><document>"
    "<text style=\"0\" para=\"0\">before </text>"
    "<object class=\"Excel.Sheet.8\" width=\"120\" height=\"60\" br=\"0\"><data enc=\"base64\">AAECAwQF&amp;+/=</data>"
    "<extent cx=\"3175\" cy=\"1587\" /></object>"
    "<text style=\"0\" br=\"0\"> after</text>"
    "</document></card>";

TEST(ForeignObjects, SurviveEditsAndSavesByteForByte)
{
    XmlDocument src;
    ASSERT_TRUE(src.loadFromBuffer(QByteArray(kObjectBody)));
    const XmlElement* original = src.documentElement()->findChild("document")->findChild("object");
    ASSERT_NE(original, nullptr);
    const std::string expected = written(original);

    RichDocument doc;
    doc.loadFromCard(src.documentElement());
    const QList<RichItem> items = doc.items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1].kind, ItemKind::Object);
    EXPECT_EQ(ObjectClassName(doc.foreignObject(1)), QStringLiteral("Excel.Sheet.8"));

    // Edits around it: text before and after, a table after it.
    QTextCursor c(doc.textDocument());
    c.insertText(QStringLiteral("new "));
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("!"));
    TableEditing(doc, c).insertTable(1, 1);

    for (int round = 0; round < 2; ++round) {
        CardXml x;
        doc.saveToCard(x.card);
        const XmlElement* saved = x.card->findChild("document")->findChild("object");
        ASSERT_NE(saved, nullptr) << round;
        EXPECT_EQ(written(saved), expected) << round;
        doc.loadFromCard(x.card);
    }
    EXPECT_TRUE(doc.textDocument()->toPlainText().startsWith(QStringLiteral("new before ")));
}

TEST(ForeignObjects, DrawnAsAPlaceholderNamingTheClass)
{
    XmlDocument src;
    ASSERT_TRUE(src.loadFromBuffer(QByteArray(kObjectBody)));
    RichDocument doc;
    ShowObjectPlaceholders(doc.textDocument());
    doc.loadFromCard(src.documentElement());
    QAbstractTextDocumentLayout* layout = doc.textDocument()->documentLayout();
    QTextObjectInterface* handler = layout->handlerForObject(kForeignObjectType);
    ASSERT_NE(handler, nullptr);
    QTextCursor c(doc.textDocument());
    c.setPosition(doc.item(1).position + 1);
    const QSizeF size = handler->intrinsicSize(doc.textDocument(), c.position(), c.charFormat());
    const QFontMetricsF fm(c.charFormat().font());
    EXPECT_GE(size.width(), fm.horizontalAdvance(QStringLiteral("[Excel.Sheet.8]")));
    EXPECT_GT(size.height(), fm.height());

    // An element without a class names itself.
    XmlDocument bare;
    ASSERT_TRUE(bare.loadFromBuffer(QByteArray("<control kind=\"ole\" />")));
    EXPECT_EQ(ObjectClassName(bare.documentElement()), QStringLiteral("control"));
}

}  // namespace
}  // namespace qdx::test
