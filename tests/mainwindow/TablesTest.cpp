// The Table menu and the Tables toolbar in the window, and a card holding an object of another
// application shown, edited and saved.

#include "core/CardModel.h"
#include "core/XmlTree.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/editor/CardPane.h"
#include "richtext/PictureSize.h"
#include "richtext/RichDocument.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTextTable>
#include <QToolBar>

namespace qdx::test {
namespace {

class TablesTest : public GuiTest {
protected:
    CardPane& pane() { return window->Card(); }
    QTextEdit* rv() { return pane().Editor(); }
    TCard* card(const QString& title) { return file->Cards().GetCardbyTitle(title); }
    QAction* action(const char* name) { return Action(window.get(), name); }
    void caretAt(int pos)
    {
        QTextCursor c(rv()->document());
        c.setPosition(pos);
        rv()->setTextCursor(c);
    }
    QTextTable* tableInEditor() const
    {
        for (const RichItem& i : window->Card().Document().items())
            if (i.kind == ItemKind::Table) return i.table;
        return nullptr;
    }
    // A file of the given cards, each a paragraph of text, opened in the window.
    void openCards(const QStringList& titles, bool locked = false)
    {
        tCardFile f;
        for (const QString& t : titles) {
            TCard* c = f.Cards().AddNewCard(t);
            RichDocument d;
            d.loadPlainText(QStringLiteral("text of ") + t);
            d.saveToCard(c->XMLtag());
            c->setLocked(locked);
        }
        openWindowOn(writeFile(f, QStringLiteral("t.qdxx")));
        options->chb_AutoShowTablesToolbar__checked = true;
    }
    const XmlElement* savedTable(const QString& title)
    {
        pane().UpdateCurrentCard();
        const XmlElement* doc = card(title)->XMLtag()->findChild("document");
        return doc ? doc->findChild("table") : nullptr;
    }

    static constexpr const char* kChanging[] = {"rvActionTableInsertRowsBelow", "rvActionTableDeleteRows",
                                                "rvActionTableMergeCells",      "rvActionTableCellAllBorders",
                                                "rvActionTableCellColor",       "rvActionTableProperties"};
};

TEST_F(TablesTest, ANewTableIsPageWideAndTabMovesBetweenItsCells)
{
    openCards({QStringLiteral("Grid")});
    pane().ShowCard(card(QStringLiteral("Grid")));
    caretAt(rv()->document()->characterCount() - 1);
    dialogs.insertTables.answer(TableSize{2, 2});
    trigger("rvActionInsertTable");
    QTextTable* t = tableInEditor();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format().width(), QTextLength(QTextLength::PercentageLength, 100));
    rv()->setFocus();
    const auto at = [this, t] {
        const QTextTableCell cell = t->cellAt(rv()->textCursor());
        return std::pair(cell.row(), cell.column());
    };
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::pair<int, int> cell;
    };
    const Step steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, {0, 1}},
        {Qt::Key_Tab, Qt::NoModifier, {1, 0}},
        {Qt::Key_Backtab, Qt::ShiftModifier, {0, 1}},
        {Qt::Key_Tab, Qt::NoModifier, {1, 0}},
        {Qt::Key_Tab, Qt::NoModifier, {1, 1}},
        // Tab in the last cell adds a row.
        {Qt::Key_Tab, Qt::NoModifier, {2, 0}},
    };
    for (const Step& s : steps) {
        QTest::keyClick(rv(), Qt::Key(s.key), s.modifiers);
        EXPECT_EQ(at(), s.cell) << s.key;
    }
    EXPECT_EQ(t->rows(), 3);
    EXPECT_FALSE(rv()->toPlainText().contains(u'\t'));
    // Ctrl+Tab types a tab in the cell.
    QTest::keyClick(rv(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(at(), std::pair(2, 0));
    EXPECT_EQ(t->cellAt(2, 0).firstCursorPosition().block().text(), QStringLiteral("\t"));

    const XmlElement* saved = savedTable(QStringLiteral("Grid"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->attribute("width"), "100%");
}

TEST_F(TablesTest, TableCommandsEditTheCardEndToEnd)
{
    openCards({QStringLiteral("Grid")});
    pane().ShowCard(card(QStringLiteral("Grid")));
    QToolBar* tables = window->Toolbar(QStringLiteral("tb_Tables"));
    ASSERT_NE(tables, nullptr);
    caretAt(rv()->document()->characterCount() - 1);
    EXPECT_TRUE(action("rvActionInsertTable")->isEnabled());
    for (const char* n : kChanging) EXPECT_FALSE(action(n)->isEnabled()) << n << " outside a table";

    dialogs.insertTables.answer(TableSize{2, 3});
    trigger("rvActionInsertTable");
    ASSERT_NE(tableInEditor(), nullptr);
    EXPECT_TRUE(tables->isVisibleTo(window.get())) << "the caret went into the new table";
    for (const char* n : kChanging) EXPECT_TRUE(action(n)->isEnabled()) << n;
    rv()->textCursor().insertText(QStringLiteral("first"));

    trigger("rvActionTableInsertRowsBelow");
    trigger("rvActionTableSelectRows");  // the caret's row: all three cells
    trigger("rvActionTableMergeCells");
    dialogs.colors.answer(QColor(0xcc, 0x22, 0x22));
    trigger("rvActionTableCellColor");
    dialogs.tableProperties_.answerWith([](const TableProperties& shown) {
        EXPECT_EQ(shown.border, 1.0) << "the dialog shows the table as it is";
        TableProperties p = shown;
        p.border = 3;
        return std::optional(p);
    });
    trigger("rvActionTableProperties");
    EXPECT_TRUE(window->Files().Modified());

    caretAt(0);
    EXPECT_FALSE(tables->isVisibleTo(window.get()));
    for (const char* n : kChanging) EXPECT_FALSE(action(n)->isEnabled()) << n << " back outside";

    const XmlElement* t = savedTable(QStringLiteral("Grid"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->attribute("border"), "3");
    std::vector<const XmlElement*> rows;
    for (const XmlElement* r = t->findChild("row"); r; r = r->nextSibling()) rows.push_back(r);
    ASSERT_EQ(rows.size(), 3u);
    const XmlElement* merged = rows[0]->findChild("cell");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->attribute("colspan"), "3");
    EXPECT_EQ(merged->attributeQ("color").isEmpty(), false);
    EXPECT_EQ(merged->nextSibling(), nullptr) << "one cell covers the first row";
    EXPECT_EQ(rows[1]->childCount(), 3);
}

TEST_F(TablesTest, MenuOrderAndTheReadOnlyCard)
{
    openCards({QStringLiteral("Locked")}, true);
    QMenu* menu = window->MainMenu(QStringLiteral("mm_Table"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled());
    QStringList captions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) captions << a->text();
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.first(), QStringLiteral("&Insert Table..."));
    EXPECT_EQ(captions.last(), QStringLiteral("Table &Properties..."));
    EXPECT_TRUE(captions.contains(QStringLiteral("Select &Table")));
    EXPECT_TRUE(captions.contains(QStringLiteral("&No Borders")));
    EXPECT_FALSE(action("ac_Edit_InsertObject")->isVisible()) << "no object service here";

    // A locked card with a table: the table can be selected, not changed.
    RichDocument body;
    body.loadPlainText(QStringLiteral("x"));
    body.cursor().movePosition(QTextCursor::End);
    body.insertTable(2, 2);
    body.saveToCard(card(QStringLiteral("Locked"))->XMLtag());
    pane().ShowCard(card(QStringLiteral("Locked")));
    ASSERT_TRUE(rv()->isReadOnly());
    QTextTable* t = tableInEditor();
    ASSERT_NE(t, nullptr);
    caretAt(t->cellAt(1, 1).firstPosition());
    EXPECT_TRUE(action("rvActionTableSelectTable")->isEnabled());
    EXPECT_FALSE(action("rvActionInsertTable")->isEnabled());
    for (const char* n : kChanging) EXPECT_FALSE(action(n)->isEnabled()) << n;
    // Even when triggered from elsewhere, a change does not reach the locked card.
    action("rvActionTableInsertRowsBelow")->setEnabled(true);
    trigger("rvActionTableInsertRowsBelow");
    EXPECT_EQ(t->rows(), 2);
    trigger("rvActionTableSelectTable");
    EXPECT_TRUE(rv()->textCursor().hasComplexSelection());
}

TEST_F(TablesTest, ResizingTheSelectedPicture)
{
    openCards({QStringLiteral("Picture")});
    RichDocument body;
    body.loadPlainText(QStringLiteral("x"));
    body.cursor().movePosition(QTextCursor::End);
    QImage image(60, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    body.insertPicture(PictureData{png, QStringLiteral("png")});
    body.saveToCard(card(QStringLiteral("Picture"))->XMLtag());
    pane().ShowCard(card(QStringLiteral("Picture")));

    caretAt(1);
    EXPECT_FALSE(action("rvActionPictureSize")->isEnabled()) << "nothing selected";
    QTextCursor c(rv()->document());
    c.setPosition(1);
    c.setPosition(2, QTextCursor::KeepAnchor);
    rv()->setTextCursor(c);
    ASSERT_TRUE(action("rvActionPictureSize")->isEnabled());

    prompt.texts.push_back(QStringLiteral("wide"));
    trigger("rvActionPictureSize");
    EXPECT_EQ(shownTexts().value(0), QStringLiteral("\"wide\" is not a picture size"));
    prompt.texts.push_back(QStringLiteral("200%"));
    trigger("rvActionPictureSize");
    pane().UpdateCurrentCard();
    const XmlElement* saved = card(QStringLiteral("Picture"))->XMLtag()->findChild("document")->findChild("picture");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->attribute("width"), "120");
    EXPECT_EQ(saved->attribute("height"), "60");
}

TEST_F(TablesTest, AClickSelectsAPictureAndADoubleClickAsksItsSize)
{
    openCards({QStringLiteral("Picture")});
    RichDocument body;
    body.loadPlainText(QStringLiteral("before "));
    body.cursor().movePosition(QTextCursor::End);
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    body.insertPicture(PictureData{png, QStringLiteral("png")});
    body.cursor().insertText(QStringLiteral(" after"));
    body.saveToCard(card(QStringLiteral("Picture"))->XMLtag());
    window->show();
    pane().ShowCard(card(QStringLiteral("Picture")));
    QTest::qWait(50);

    const int at = QStringLiteral("before ").size();
    const auto rect = PictureRect(rv()->document(), at);
    ASSERT_TRUE(rect.has_value());
    EXPECT_NEAR(rect->width(), 80, 1);
    EXPECT_NEAR(rect->height(), 40, 1);
    EXPECT_FALSE(PictureRect(rv()->document(), 0).has_value()) << "a letter is no picture";
    QWidget* view = rv()->viewport();
    // Either half of the picture selects it; the text beside it places the caret.
    for (const qreal fx : {0.25, 0.75}) {
        SCOPED_TRACE(fx);
        caretAt(0);
        QTest::mouseClick(view, Qt::LeftButton, {},
                          QPointF(rect->left() + fx * rect->width(), rect->center().y()).toPoint());
        EXPECT_EQ(rv()->textCursor().selectionStart(), at);
        EXPECT_EQ(rv()->textCursor().selectionEnd(), at + 1);
        EXPECT_TRUE(action("rvActionPictureSize")->isEnabled());
    }
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(rect->right()) + 30, int(rect->bottom()) - 2));
    EXPECT_FALSE(rv()->textCursor().hasSelection());
    EXPECT_FALSE(action("rvActionPictureSize")->isEnabled());

    prompt.texts.push_back(QStringLiteral("50%"));
    QTest::mouseDClick(view, Qt::LeftButton, {}, rect->center().toPoint());
    pane().UpdateCurrentCard();
    const XmlElement* saved = card(QStringLiteral("Picture"))->XMLtag()->findChild("document")->findChild("picture");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->attribute("width"), "40");
    EXPECT_EQ(saved->attribute("height"), "20");
}

TEST_F(TablesTest, TheEditorsContextMenuHoldsTheProgramsCommands)
{
    openCards({QStringLiteral("Menu")});
    caretAt(0);
    const auto names = [](QMenu* menu) {
        QStringList n;
        for (QAction* a : menu->actions())
            n << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->objectName() : a->objectName());
        return n;
    };
    std::unique_ptr<QMenu> plain(pane().Editor()->makeContextMenu(QPoint(5, 5)));
    const QStringList text = names(plain.get());
    const QStringList expected = {"rvActionUndo",
                                  "rvActionRedo",
                                  "-",
                                  "rvActionCut",
                                  "rvActionCopy",
                                  "rvActionPaste",
                                  "-",
                                  "rvActionFont",
                                  "rvActionParagraph",
                                  "rvActionBullets",
                                  "rvActionNumbering",
                                  "-",
                                  "rvActionInsertHyperlink",
                                  "-",
                                  "ac_CurrStyleToHeader",
                                  "rvActionSelectAll",
                                  "-",
                                  "rvActionPasteAsText",
                                  "rvActionPasteSpecial"};
    EXPECT_EQ(text, expected);
    for (QAction* a : plain->actions()) {
        if (a->isSeparator()) continue;
        EXPECT_EQ(a, Action(window.get(), a->objectName().toUtf8().constData()));
    }

    dialogs.insertTables.answer(TableSize{2, 2});
    trigger("rvActionInsertTable");
    ASSERT_NE(rv()->textCursor().currentTable(), nullptr);
    std::unique_ptr<QMenu> inTable(pane().Editor()->makeContextMenu(QPoint(5, 5)));
    EXPECT_TRUE(names(inTable.get()).contains(QStringLiteral("mm_Table")));
    EXPECT_FALSE(names(inTable.get()).contains(QStringLiteral("rvActionPictureSize")));
}

TEST_F(TablesTest, AnObjectInACardSurvivesShowingEditingAndSaving)
{
    const QByteArray object =
        "<object class=\"Paint.Picture\" br=\"0\"><data>iVBORw0KGgo=&amp;&lt;x&gt;</data><extent cx=\"10\" /></object>";
    tCardFile f;
    TCard* c = f.Cards().AddNewCard(QStringLiteral("Embedded"));
    XmlDocument body;
    ASSERT_TRUE(body.loadFromBuffer("<card><document><text style=\"0\" para=\"0\">see </text>" + object +
                                    "</document></card>"));
    c->XMLtag()->copyChildrenFrom(*body.documentElement());
    f.Cards().AddNewCard(QStringLiteral("Other"));
    const QString path = writeFile(f, QStringLiteral("o.qdxx"));
    openWindowOn(path);

    pane().ShowCard(card(QStringLiteral("Embedded")));
    QTextCursor at(rv()->document());
    at.movePosition(QTextCursor::End);
    rv()->setTextCursor(at);
    rv()->textCursor().insertText(QStringLiteral(" and more"));
    pane().ShowCard(card(QStringLiteral("Other")));
    trigger("ac_File_Save");

    tCardFile saved;
    ASSERT_TRUE(saved.LoadFromFile(path));
    const XmlElement* doc = saved.Cards().GetCardbyTitle(QStringLiteral("Embedded"))->XMLtag()->findChild("document");
    ASSERT_NE(doc, nullptr);
    const XmlElement* kept = doc->findChild("object");
    ASSERT_NE(kept, nullptr);
    XmlDocument expected;
    ASSERT_TRUE(expected.loadFromBuffer(object));
    const auto form = [](const XmlElement* e) {
        XmlDocument d;
        XmlElement* copy = d.root()->appendChild(e->name());
        copy->copyContentFrom(*e);
        return d.toByteArray();
    };
    EXPECT_EQ(form(kept), form(expected.documentElement()));
    QString text;
    for (const XmlElement* e = doc->firstChild(); e; e = e->nextSibling()) text += e->textQ();
    EXPECT_TRUE(text.contains(QStringLiteral("and more")));
}

}  // namespace
}  // namespace qdx::test
