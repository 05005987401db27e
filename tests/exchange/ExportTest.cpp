#include "core/CardModel.h"
#include "core/XmlTree.h"
#include "exchange/Export.h"
#include "exchange/JoinCards.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleEngine.h"
#include "richtext/StyleSheet.h"
#include "support/FailingDevice.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace qdx;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = StyleSheet::factoryTemplates();
        header = StyleSheet::factoryHeader();
    }

    // A card whose body is plain paragraphs, saved through the component as the window does.
    TCard* add(const QString& title, const QString& body, int modifiedDay = 1)
    {
        TCard* c = file.Cards().AddNewCard(title);
        c->setModifiedAt(QStringLiteral("2025.01.%1 10:00:00:000").arg(modifiedDay, 2, 10, QLatin1Char('0')));
        if (!body.isNull()) {
            RichDocument d;
            d.setStyleSheet(base);
            d.loadPlainText(body);
            d.saveToCard(c->XMLtag());
        }
        return c;
    }
    QList<TCard*> all() const
    {
        QList<TCard*> out;
        for (int i = 0; i < file.Cards().CardsCount(); ++i) out << file.Cards().GetCard(i);
        return out;
    }
    ExportJob job(bool listOnly = false, bool pageBreaks = false)
    {
        ExportJob j;
        j.cards = all();
        j.listOnly = listOnly;
        j.pageBreaks = pageBreaks;
        j.baseSheet = &base;
        j.headerSheet = &header;
        j.page = PageLayoutFor(20, 20, 20, 20);
        j.file = &file;
        j.xmlDbTemplate = QStringLiteral(QDX_XMLDB_TEMPLATE);
        return j;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    tCardFile file;
    StyleSheet base, header;
    QTemporaryDir dir;
};

// Each paragraph of the joined document: its text, whether it is in the header style, and
// whether a page starts before it.
struct Para {
    QString text;
    bool header;
    bool breakBefore;
    bool operator==(const Para&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Para& p)
{
    return os << "{" << p.text.toStdString() << (p.header ? ",H" : "") << (p.breakBefore ? ",break" : "") << "}";
}

std::vector<Para> paragraphs(const RichDocument& doc)
{
    std::vector<Para> out;
    int headerPara = -1;
    for (int i = 0; i < doc.styleSheet().paraStyles.size(); ++i)
        if (doc.styleSheet().paraStyles[i].name == QLatin1String("Card Header")) headerPara = i;
    bool pendingBreak = false;
    for (const RichItem& item : doc.items()) {
        if (item.kind == ItemKind::PageBreak) {
            pendingBreak = true;
            continue;
        }
        if (item.startsParagraph || out.empty()) {
            const QTextBlock b = doc.textDocument()->findBlock(item.position);
            const bool policy = b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
            out.push_back({{}, item.paraNo == headerPara, pendingBreak || policy});
            pendingBreak = false;
        }
        out.back().text += item.text;
    }
    return out;
}

}  // namespace

TEST_F(ExportTest, JoinPutsTitlesInTheHeaderStyleAndBreaksBetweenCards)
{
    add(QStringLiteral("Alpha"), QStringLiteral("one\r\ntwo"));
    add(QStringLiteral("Beta"), QStringLiteral("three"));
    add(QStringLiteral("Gamma"), QString());  // no body at all

    RichDocument doc;
    JoinCards(doc, all(), false, true, {&base, &header});
    EXPECT_EQ(paragraphs(doc), (std::vector<Para>{{"Alpha", true, false},
                                                  {"one", false, false},
                                                  {"two", false, false},
                                                  {"Beta", true, true},
                                                  {"three", false, false},
                                                  {"Gamma", true, true}}));
    const int h = GetUpdatedHeaderTextStyle(doc.styleSheet(), header);
    EXPECT_TRUE(doc.styleSheet().textStyles[h].bold);
    EXPECT_EQ(doc.styleSheet().textStyles[h].color, header.textStyles[0].color);
    // The header styles are looked up by name, not added again.
    const qsizetype styles = doc.styleSheet().textStyles.size();
    GetUpdatedHeaderTextStyle(doc.styleSheet(), header);
    EXPECT_EQ(doc.styleSheet().textStyles.size(), styles);

    // The source cards are read, not changed.
    EXPECT_EQ(file.Cards().GetCard(2)->GetDocumentTag(), nullptr);

    JoinCards(doc, all(), false, false, {&base, &header});
    for (const Para& p : paragraphs(doc)) EXPECT_FALSE(p.breakBefore) << p;

    JoinCards(doc, all(), true, true, {&base, &header});
    EXPECT_EQ(paragraphs(doc),
              (std::vector<Para>{{"Alpha", false, false}, {"Beta", false, false}, {"Gamma", false, false}}));
    for (const RichItem& item : doc.items()) EXPECT_EQ(item.styleNo, 0);
}

TEST_F(ExportTest, CardSetChoices)
{
    TCard* a = add(QStringLiteral("A"), {}, 3);
    TCard* b = add(QStringLiteral("B"), {}, 1);
    TCard* c = add(QStringLiteral("C"), {}, 2);
    CardSetContext ctx{&file, SortKey::Modified, {c, a}, {a}, b};
    EXPECT_EQ(CreateCardsFromJoinType(AllCards, ctx), (QList<TCard*>{b, c, a}));  // by modification
    EXPECT_EQ(CreateCardsFromJoinType(-1, ctx), (QList<TCard*>{b, c, a}));
    EXPECT_EQ(CreateCardsFromJoinType(AllGroup, ctx), (QList<TCard*>{c, a}));
    EXPECT_EQ(CreateCardsFromJoinType(FilteredCards, ctx), (QList<TCard*>{c, a}));
    EXPECT_EQ(CreateCardsFromJoinType(SelectedCards, ctx), (QList<TCard*>{a}));
    EXPECT_EQ(CreateCardsFromJoinType(SelectedText, ctx), (QList<TCard*>{b}));
    EXPECT_TRUE(CreateCardsFromJoinType(5, ctx).isEmpty());
    ctx.sortBy = SortKey::Title;
    EXPECT_EQ(CreateCardsFromJoinType(AllCards, ctx), (QList<TCard*>{a, b, c}));
}

TEST_F(ExportTest, RtfHasAPageBreakBeforeEveryCardButTheFirst)
{
    for (const char* t : {"First", "Second", "Third"}) add(QString::fromUtf8(t), QStringLiteral("body"));
    ExportJob j = job(false, true);
    ASSERT_TRUE(Export_rtf(j, path("a.rtf")));
    const QString rtf = QString::fromLatin1(readFile(path("a.rtf")));
    // A break is the "page break before" property of the title's paragraph.
    EXPECT_EQ(rtf.count(QStringLiteral("\\page")), 2);
    EXPECT_EQ(rtf.count(QStringLiteral("\\pagebb")), 2);
    const qsizetype first = rtf.indexOf(QStringLiteral("\\pagebb"));
    const qsizetype last = rtf.lastIndexOf(QStringLiteral("\\pagebb"));
    EXPECT_GT(first, rtf.indexOf(QStringLiteral("First")));
    EXPECT_LT(first, rtf.indexOf(QStringLiteral("Second")));
    EXPECT_GT(last, rtf.indexOf(QStringLiteral("Second")));
    EXPECT_LT(last, rtf.indexOf(QStringLiteral("Third")));

    // Titles only: never a page break.
    j = job(true, true);
    ASSERT_TRUE(Export_rtf(j, path("b.rtf")));
    EXPECT_FALSE(readFile(path("b.rtf")).contains("\\page"));
}

TEST_F(ExportTest, TextAndListOnlyText)
{
    add(QStringLiteral("Tea"), QStringLiteral("Green\r\nBlack"));
    add(QStringLiteral("日本"), QStringLiteral("茶"));
    ExportJob j = job();
    ASSERT_TRUE(Export_txt(j, path("a.txt")));
    EXPECT_EQ(QString::fromUtf8(readFile(path("a.txt"))), QStringLiteral("Tea\r\nGreen\r\nBlack\r\n日本\r\n茶\r\n"));
    j = job(true);
    ASSERT_TRUE(Export_txt(j, path("b.txt")));
    EXPECT_EQ(QString::fromUtf8(readFile(path("b.txt"))), QStringLiteral("Tea\r\n日本\r\n"));
    // The delimited-text type with List Only writes the same titles.
    ASSERT_TRUE(Export_csv(j, path("c.csv")));
    EXPECT_EQ(readFile(path("c.csv")), readFile(path("b.txt")));
}

TEST_F(ExportTest, HtmlPageWithPicturesBesideIt)
{
    TCard* c = add(QStringLiteral("Pic <1>"), QStringLiteral("before"));
    RichDocument d;
    d.loadFromCard(c->XMLtag());
    d.cursor().movePosition(QTextCursor::End);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    d.insertPicture({png, QStringLiteral("png")});
    d.saveToCard(c->XMLtag());

    ExportJob j = job();
    ASSERT_TRUE(Export_html(j, path("page.html")));
    const QString html = QString::fromUtf8(readFile(path("page.html")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Quiddex</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Pic &lt;1&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"img_1.png\"")));
    EXPECT_EQ(readFile(path("img_1.png")), png);
}

// Cards after the first bring styles of their own, one read straight from its XML and one
// with a table: the page's head, written before any card, still has a rule for every class the
// body uses.
TEST_F(ExportTest, HtmlHeadHasTheStylesOfLaterCards)
{
    add(QStringLiteral("First"), QStringLiteral("plain"));
    const auto withOwnStyle = [&](const QString& title, const QColor& color, const char* body) {
        TCard* c = add(title, QString());
        StyleSheet own = base;
        TextStyle t = own.textStyles.first();
        t.name = title;
        t.color = color;
        own.textStyles.append(t);
        XmlElement* card = c->XMLtag();
        own.saveToXml(card->appendChild("style"));
        XmlDocument parsed;
        EXPECT_TRUE(parsed.loadFromBuffer(QByteArray(body)));
        card->appendChild("document")->copyContentFrom(*parsed.documentElement());
    };
    const QString styleNo = QString::number(base.textStyles.size());
    withOwnStyle(QStringLiteral("Direct"), QColor(1, 2, 3),
                 QStringLiteral("<document><text style=\"%1\" para=\"0\">green</text></document>")
                     .arg(styleNo)
                     .toUtf8()
                     .constData());
    withOwnStyle(QStringLiteral("Table"), QColor(4, 5, 6),
                 QStringLiteral("<document><table cols=\"1\"><row><cell><text style=\"%1\" para=\"0\">cell</text>"
                                "</cell></row></table></document>")
                     .arg(styleNo)
                     .toUtf8()
                     .constData());
    ExportJob j = job();
    ASSERT_TRUE(Export_html(j, path("page.html")));
    const QString html = QString::fromUtf8(readFile(path("page.html")));
    const qsizetype bodyAt = html.indexOf(QLatin1String("<body>"));
    ASSERT_GT(bodyAt, 0);
    const QString head = html.left(bodyAt), body = html.mid(bodyAt);
    EXPECT_TRUE(body.contains(QLatin1String("green")));
    EXPECT_TRUE(body.contains(QLatin1String("cell")));
    EXPECT_TRUE(head.contains(QLatin1String("color:#010203;")));
    EXPECT_TRUE(head.contains(QLatin1String("color:#040506;")));
    QSet<QString> used;
    static const QRegularExpression spanClass(QStringLiteral("<span class=\"(t\\d+)\""));
    for (auto it = spanClass.globalMatch(body); it.hasNext();) used.insert(it.next().captured(1));
    EXPECT_GE(used.size(), 4);  // titles, plain text and the two new styles
    for (const QString& c : used)
        EXPECT_TRUE(head.contains(QLatin1String("span.") + c + QLatin1Char('{'))) << c.toStdString();
}

TEST_F(ExportTest, XmlWithListOnlyKeepsUidsAndDropsBodies)
{
    TCard* a = add(QStringLiteral("Tea"), QStringLiteral("Green"));
    a->setPhoneNr(QStringLiteral("555"));
    add(QStringLiteral("Coffee"), QStringLiteral("Black"));
    ExportJob j = job(true);
    ASSERT_TRUE(Export_xml(j, path("list.xml")));
    tCardFile back;
    ASSERT_TRUE(back.LoadFromFile(path("list.xml")));
    ASSERT_EQ(back.Cards().CardsCount(), 2);
    const TCard* t = back.Cards().GetCardbyUID(a->UID());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Title(), QStringLiteral("Tea"));
    EXPECT_EQ(t->PhoneNr(), QStringLiteral("555"));
    EXPECT_EQ(t->GetDocumentTag(), nullptr);
    EXPECT_EQ(back.Groups().Count(), 0);

    // Full cards are copies under new UIDs with their bodies.
    j = job(false);
    ASSERT_TRUE(Export_xml(j, path("full.xml")));
    ASSERT_TRUE(back.LoadFromFile(path("full.xml")));
    ASSERT_EQ(back.Cards().CardsCount(), 2);
    EXPECT_EQ(back.Cards().GetCardbyUID(a->UID()), nullptr);
    EXPECT_NE(back.Cards().GetCard(0)->GetDocumentTag(), nullptr);
}

TEST_F(ExportTest, SelectedTextReplacesTheJoin)
{
    add(QStringLiteral("Tea"), QStringLiteral("Green"));
    ExportJob j = job();
    j.copySelection = [](RichDocument& d) {
        d.clear();
        d.insertText(QStringLiteral("just this"));
    };
    ASSERT_TRUE(Export_txt(j, path("sel.txt")));
    EXPECT_EQ(readFile(path("sel.txt")), "just this\r\n");
    ASSERT_TRUE(Export_xml(j, path("sel.xml")));
    const QByteArray xml = readFile(path("sel.xml"));
    EXPECT_TRUE(xml.contains("just this"));
    EXPECT_FALSE(xml.contains("<cards"));
}

TEST_F(ExportTest, PdfHasOnePagePerCardWithPageBreaks)
{
    for (int i = 0; i < 3; ++i) add(QStringLiteral("Card %1").arg(i), QStringLiteral("short"));
    const auto pages = [](const QByteArray& pdf) {
        return pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page>") +
               pdf.count("/Type /Page/");
    };
    ExportJob j = job(false, true);
    ASSERT_TRUE(Export_pdf(j, path("a.pdf")));
    const QByteArray pdf = readFile(path("a.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pages(pdf), 3);
    j = job(false, false);
    ASSERT_TRUE(Export_pdf(j, path("b.pdf")));
    EXPECT_EQ(pages(readFile(path("b.pdf"))), 1);
}

TEST_F(ExportTest, FailedExportLeavesTheTargetAndSaysWhy)
{
    for (int i = 0; i < 20; ++i) add(QStringLiteral("Card %1").arg(i), QStringLiteral("some text to write"));
    for (const ExportFormat& f : ExportFormats()) {
        const QString target = path(QStringLiteral("out.") + f.cliName);
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        ExportJob j = job();
        const FailingWrites failing(64);
        const IoResult r = f.write(j, target);
        EXPECT_FALSE(r) << f.cliName.toStdString();
        EXPECT_FALSE(r.message.isEmpty()) << f.cliName.toStdString();
        EXPECT_EQ(readFile(target), "old") << f.cliName.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(ExportFormats().size()));
}

TEST_F(ExportTest, MarkdownHeadingsEmphasisListsLinksAndTables)
{
    TCard* c = file.Cards().AddNewCard(QStringLiteral("Notes"));
    RichDocument d;
    d.setStyleSheet(base);
    d.loadHtml(
        QStringLiteral("<p>Plain <b>bold</b> and <i>slanted </i>with a <a href=\"https://example.org/\">link</a> "
                       "and 2*3</p><ul><li>one</li><li>two</li></ul>"
                       "<table><tr><td>a</td><td>b|c</td></tr><tr><td>1</td><td>2</td></tr></table>"));
    d.saveToCard(c->XMLtag());
    add(QStringLiteral("Second"), QStringLiteral("end"));

    ExportJob j = job(false, true);
    ASSERT_TRUE(Export_md(j, path("a.md")));
    EXPECT_EQ(QString::fromUtf8(readFile(path("a.md"))).toStdString(),
              QStringLiteral("## Notes\n\n"
                             "Plain **bold** and *slanted* with a [link](<https://example.org/>) and 2\\*3\n\n"
                             "- one\n- two\n\n"
                             "| a | b\\|c |\n| --- | --- |\n| 1 | 2 |\n\n"
                             "## Second\n\nend\n")
                  .toStdString());
}
