// HTML as pages, editors and web frameworks write it, read to the text a browser shows. Each row
// is a small reduction of a real page.

#include "core/XmlTree.h"
#include "richtext/RichDocument.h"
#include "richtext/TestUtil.h"

#include <gtest/gtest.h>

using namespace qdx;
using namespace qdx::test;

namespace {

// The body's non-empty lines as the card stores them: saved and read back, as `cat` shows them.
QStringList storedLines(const QString& html)
{
    RichDocument doc;
    QString error;
    if (!doc.loadHtml(html, &error)) return {QStringLiteral("refused: ") + error};
    CardXml x;
    doc.saveToCard(x.card);
    RichDocument back;
    back.loadFromCard(x.card);
    PlainTextWriter w(back);
    w.setLineEnd(QStringLiteral("\n"));
    QStringList out;
    for (const QString& l : w.toString().split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty()) out << l.trimmed();
    return out;
}

}  // namespace

TEST(HtmlFromProducers, ReadsTheTextBrowsersShow)
{
    const struct {
        const char* what;
        const char* html;
        QStringList lines;
    } cases[] = {
        // Characters outside the BMP where a named anchor starts.
        {"emoji after an id on a heading", "<h2 id=\"features\">🚀 Features</h2><p>text</p>", {"🚀 Features", "text"}},
        {"emoji after an empty named anchor", "<p><a name=\"a\"></a>👤 x</p>", {"👤 x"}},
        {"emoji alone in a span with an id", "<p><span id=\"a\">👤</span></p>", {"👤"}},
        // Attributes as the tokenizer reads them.
        {"stray quote after a value",
         "<p>one</p><p class=\"x\"\">two</p><p>three</p><p>four</p>",
         {"one", "two", "three", "four"}},
        {"stray quote as an attribute name", "<div \"=\"\">Lorem ipsum</div>", {"Lorem ipsum"}},
        // Scripts are never text and never end the page.
        {"script comparing with <", "<p>a</p><script>if (a<b) {x()}</script><p>b</p>", {"a", "b"}},
        {"script writing a script",
         "<p>a</p><script>document.write(\"<script>x<\\/script>\")</script><p>b</p>",
         {"a", "b"}},
        {"script hiding its inner end tag in a comment",
         "<p>a</p><script><!--\ndocument.write(\"<script>x</script>\");\n--></script><p>b</p>",
         {"a", "b"}},
        // Comments hold no text, and take none of it with them.
        {"space after a comment", "<p>By<!-- --> <a href=\"x\">Corey</a></p>", {"By Corey"}},
        {"comments ending as browsers end them", "<p>a<!---->b <!-- x -- y --!> c<!-->d</p>", {"ab cd"}},
        {"declarations and processing instructions",
         "<!DOCTYPE html><?xml version=\"1.0\"?><p>a<![CDATA[x]]>b</p>",
         {"ab"}},
        // A block ends its line.
        {"text after a div", "<div>Anton</div>Maria", {"Anton", "Maria"}},
        {"div inside a paragraph", "<p>Thomas<div>Anton</div>Maria</p>", {"Thomas", "Anton", "Maria"}},
        {"inline element after a div", "<div>Anton</div><b>Maria</b> Weber", {"Anton", "Maria Weber"}},
        {"sections, headers and footers",
         "<header>Title</header><section>one</section><footer>two</footer>three",
         {"Title", "one", "two", "three"}},
        // What a table holds outside its cells goes before it.
        {"text inside a table", "x<table>stray<tr><td>a</td></tr></table>y", {"xstray", "a", "y"}},
        {"text inside a row", "<table><tr>before<td>a</td>after</tr></table>", {"beforeafter", "a"}},
        {"table holding only text", "<table>only text</table>", {"only text"}},
        {"table holding a paragraph and no cells", "<table><p>para</p></table><p>next</p>", {"para", "next"}},
        {"cells without a row", "<table><td>a</td><td>b</td></table>", {"a\tb"}},
    };
    for (const auto& c : cases) {
        QStringList expected;
        for (const QString& l : c.lines) expected << l;
        EXPECT_EQ(storedLines(QString::fromUtf8(c.html)), expected) << c.what;
    }
}

// Attribute values as the tokenizer reads them: an unquoted one ending in '/', references in
// single quotes, a '>' inside quotes before the style.
TEST(HtmlFromProducers, AttributeValuesReachTheirElements)
{
    RichDocument doc;
    ASSERT_TRUE(
        doc.loadHtml(QStringLiteral("<p><a href=/a/b/>one</a> <a href='https://example.org/?q=1&amp;r=2'>two</a>"
                                    "</p><p title=\"a > b\" style=\"margin-left: 1in\">indented</p>")));
    QStringList tags;
    for (const RichItem& i : doc.items())
        if (!i.tag.isEmpty()) tags << i.text + QLatin1Char(' ') + i.tag;
    EXPECT_EQ(tags, (QStringList{QStringLiteral("one /a/b/"), QStringLiteral("two https://example.org/?q=1&r=2")}));
    bool seen = false;
    for (const RichItem& i : doc.items()) {
        if (i.text != QLatin1String("indented")) continue;
        seen = true;
        EXPECT_NEAR(doc.styleSheet().paraStyles[i.paraNo].leftIndent, 72, 0.5);
    }
    EXPECT_TRUE(seen);
}

// The cells of a table inside a cell keep their text; what stands between the inner table's
// rows goes before the inner table, still in the outer cell.
TEST(HtmlFromProducers, NestedTableKeepsStrayTextInTheOuterCell)
{
    RichDocument doc;
    ASSERT_TRUE(doc.loadHtml(
        QStringLiteral("<table><tr><td>outer<table>stray<tr><td>inner</td></tr></table></td><td>b</td></tr></table>")));
    int table = -1;
    for (int i = 0; i < doc.items().size(); ++i)
        if (doc.items()[i].kind == ItemKind::Table) {
            table = i;
            break;
        }
    ASSERT_GE(table, 0);
    QString first;
    bool nested = false;
    for (const RichItem& i : doc.cellItems(table, 0, 0)) {
        first += i.text;
        nested = nested || i.kind == ItemKind::Table;
    }
    EXPECT_EQ(first.trimmed(), QStringLiteral("outerstray"));
    EXPECT_TRUE(nested);
    const QString all = plainText(doc);
    EXPECT_EQ(all.count(QLatin1String("stray")), 1) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("inner"))) << all.toStdString();
    QString second;
    for (const RichItem& i : doc.cellItems(table, 0, 1)) second += i.text;
    EXPECT_EQ(second.trimmed(), QStringLiteral("b"));
}
