#include "core/XmlTree.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <string>

using namespace qdx;

namespace {

std::string saved(const XmlDocument& doc)
{
    QByteArray b = doc.toByteArray();
    return std::string(b.constData(), size_t(b.size()));
}

IoResult load(XmlDocument& doc, const std::string& text)
{
    return doc.loadFromBuffer(QByteArray(text.data(), qsizetype(text.size())));
}

}  // namespace

TEST(XmlTree, WritesTheFixedForm)
{
    XmlDocument doc;
    XmlElement* root = doc.root()->appendChild("quiddex");
    root->appendAttribute("version", "4");
    root->appendAttribute("subversion", "02");
    XmlElement* cards = root->appendChild("cards");
    XmlElement* card = cards->appendChild("card");
    card->appendAttribute("title", "A & B <c> \"q\" \t\r\n>");
    XmlElement* text = card->appendChild("document")->appendChild("text");
    text->setText("x < y & z > w");
    root->appendChild("groups");

    EXPECT_EQ(saved(doc),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<quiddex version=\"4\" subversion=\"02\">\r\n"
              "<cards>\r\n"
              "<card title=\"A &amp; B &lt;c> &quot;q&quot; &#9;&#13;&#10;>\">\r\n"
              "<document>\r\n"
              "<text>x &lt; y &amp; z &gt; w</text>\r\n"
              "</document>\r\n"
              "</card>\r\n"
              "</cards>\r\n"
              "<groups />\r\n"
              "</quiddex>");
}

TEST(XmlTree, WritesTheSameBytesInPieces)
{
    // Larger than one piece, so that nodes fall on both sides of the seams.
    XmlDocument doc;
    XmlElement* cards = doc.root()->appendChild("quiddex")->appendChild("cards");
    for (int i = 0; i < 3000; ++i) {
        XmlElement* card = cards->appendChild("card");
        card->appendAttribute("title", "card \"" + std::to_string(i) + "\" & more");
        card->appendChild("text")->setText(std::string(size_t(1000 + i % 700), i % 2 ? '<' : 'x') + "\r\n&");
    }
    const QByteArray whole = doc.toByteArray();
    const std::vector<std::string> pieces = doc.saveToChunks();
    EXPECT_GT(pieces.size(), 1u);
    std::string joined;
    for (const std::string& p : pieces) joined += p;
    EXPECT_EQ(joined, whole.toStdString());
}

TEST(XmlTree, RoundTripsWhatItWrites)
{
    XmlDocument doc;
    XmlElement* root = doc.root()->appendChild("quiddex");
    root->appendAttribute("title", "tab\there, ümlaut, \x01 ctrl, & amp, <lt>, \"q\"");
    root->appendChild("text")->setText(" ");
    root->appendChild("text")->setText("line1\r\nline2\ttab & <x>");
    root->appendChild("empty");
    const std::string first = saved(doc);

    XmlDocument again;
    const IoResult loaded = load(again, first);
    ASSERT_TRUE(loaded) << loaded.message.toStdString();
    EXPECT_EQ(saved(again), first);
    XmlElement* r = again.documentElement();
    EXPECT_EQ(r->attribute("TITLE"), "tab\there, ümlaut, \x01 ctrl, & amp, <lt>, \"q\"");
    EXPECT_EQ(r->childAt(0)->text(), " ");
    EXPECT_EQ(r->childAt(1)->text(), "line1\r\nline2\ttab & <x>");
    EXPECT_FALSE(r->childAt(2)->hasText());
}

TEST(XmlTree, ALargeDocumentRoundTripsAcrossItsBlocks)
{
    // Some 20 MB: the buffer and the later blocks of the arena are mapped on their own.
    XmlDocument doc;
    XmlElement* cards = doc.root()->appendChild("quiddex")->appendChild("cards");
    const int count = 120000;
    for (int i = 0; i < count; ++i) {
        XmlElement* card = cards->appendChild("card");
        card->appendAttribute("UID", "c" + std::to_string(i));
        card->appendAttribute("title", std::string(size_t(i % 97), 'a' + char(i % 26)));
        card->appendChild("document")->appendChild("text")->setText("body of card " + std::to_string(i) + " & more");
    }
    const std::string first = saved(doc);
    ASSERT_GT(first.size(), 16u << 20);

    XmlDocument again;
    for (int round = 0; round < 2; ++round) {  // a reload frees the blocks and maps new ones
        const IoResult loaded = load(again, first);
        ASSERT_TRUE(loaded) << loaded.message.toStdString();
        const XmlElement* loadedCards = again.documentElement()->firstChild();
        ASSERT_EQ(loadedCards->childCount(), count);
        const XmlElement* last = loadedCards->lastChild();
        EXPECT_EQ(last->attribute("uid"), "c" + std::to_string(count - 1));
        EXPECT_EQ(last->firstChild()->firstChild()->text(), "body of card " + std::to_string(count - 1) + " & more");
        EXPECT_EQ(saved(again), first);
    }
}

TEST(XmlTree, LenientReaderAcceptsWhatOldFilesHold)
{
    struct Case {
        const char* name;
        std::string input;
        std::string attr;  // value of attribute a on element e
        std::string text;  // text of element e
    };
    const Case cases[] = {
        {"unescaped & < > in value", "<e a=\"x & y < z > w\" />", "x & y < z > w", ""},
        {"CR LF and TAB become blanks", "<e a=\"1\r\n2\t3\n4\" />", "1 2 3 4", ""},
        {"named and numeric references", "<e a=\"&lt;&gt;&apos;&amp;&quot;&#65;&#x42;&#252;\" />", "<>'&\"AB\xC3\xBC",
         ""},
        {"unknown reference kept literally", "<e a=\"&nbsp; &#; &#xZZ;\" />", "&nbsp; &#; &#xZZ;", ""},
        {"single quotes", "<e a='say \"hi\"' />", "say \"hi\"", ""},
        {"comments skipped", "<!-- c --><e a=\"1\"><!-- inner --></e>", "1", ""},
        {"CDATA is the text", "<e a=\"1\"><![CDATA[<b>&amp;</b>]]></e>", "1", "<b>&amp;</b>"},
        {"declaration and BOM", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<e a=\"v\">t</e>", "v", "t"},
        {"space-only text kept", "<e a=\"\"> </e>", "", " "},
        {"text split by comments and CDATA is joined", "<e a=\"\">ab<!--x-->cd<![CDATA[ef]]>g</e>", "", "abcdefg"},
        {"mixed content joins the element's own text", "<e a=\"\">ab<c>in</c>cd<!---->ef</e>", "", "abcdef"},
    };
    for (const auto& c : cases) {
        XmlDocument doc;
        const IoResult loaded = load(doc, c.input);
        ASSERT_TRUE(loaded) << c.name << ": " << loaded.message.toStdString();
        XmlElement* e = doc.documentElement();
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->attribute("a"), c.attr) << c.name;
        EXPECT_EQ(e->text(), c.text) << c.name;
    }
}

TEST(XmlTree, TextInManyPiecesCostsItsLengthNotItsSquare)
{
    // 20,000 pieces of 10 bytes: joined once that is 200 KB; joined again at every piece it
    // was 2 GB.
    std::string input = "<e>";
    for (int i = 0; i < 20000; ++i) input += "0123456789<!---->";
    input += "</e>";
    XmlDocument doc;
    ASSERT_TRUE(load(doc, input));
    EXPECT_EQ(doc.documentElement()->text().size(), 200000u);
    EXPECT_LT(doc.memoryUsed(), 4 * input.size());
}

TEST(XmlTree, MalformedInputIsAnErrorWithAPosition)
{
    const std::string inputs[] = {
        "<quiddex version=\"4\"",              // start tag cut off
        "<quiddex version=\"4\">\r\n<cards>",  // elements left open
        "<quiddex version=\"4>",               // attribute value never closed
        "<quiddex version=4 />",               // unquoted value
        "<a></b>",                             // mismatched end tag
        "</a>",                                // end tag without start
        "<a><!-- never closed",
        "<a><![CDATA[ never closed",
        "<>",
    };
    for (const auto& in : inputs) {
        XmlDocument doc;
        const IoResult loaded = load(doc, in);
        EXPECT_EQ(loaded.status, IoResult::BadDocument) << in;
        EXPECT_FALSE(loaded.message.isEmpty()) << in;
        EXPECT_GE(doc.errorOffset(), 0) << in;
        EXPECT_EQ(doc.documentElement(), nullptr) << in;
    }
}

TEST(XmlTree, DeepNestingIsRefusedWithoutRecursion)
{
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    XmlDocument doc;
    const IoResult loaded = load(doc, deep);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(loaded.message.contains("deep"));
}

TEST(XmlTree, ChildAndAttributeOperations)
{
    XmlDocument doc;
    XmlElement* g = doc.root()->appendChild("groups");
    for (const char* t : {"A", "B", "C", "D"}) g->appendChild("group")->appendAttribute("title", t);
    auto titles = [&] {
        std::string s;
        for (auto* c = g->firstChild(); c; c = c->nextSibling()) s += c->attribute("title");
        return s;
    };
    g->moveChild(3, 0);
    EXPECT_EQ(titles(), "DABC");
    g->moveChild(0, 3);
    EXPECT_EQ(titles(), "ABCD");
    g->moveChild(1, 2);
    EXPECT_EQ(titles(), "ACBD");
    g->deleteChild(1);
    EXPECT_EQ(titles(), "ABD");
    g->removeChild(g->lastChild());
    EXPECT_EQ(titles(), "AB");
    EXPECT_EQ(g->findChild("GROUP"), g->firstChild());
    EXPECT_EQ(g->indexOf(g->lastChild()), 1);
    EXPECT_EQ(g->childAt(5), nullptr);

    XmlElement* e = g->firstChild();
    e->appendAttribute("UID", "g1");
    e->setAttribute("Title", "Z");  // case-insensitive, keeps position
    EXPECT_EQ(e->attributeAt(0)->name(), "title");
    EXPECT_EQ(e->attributeAt(0)->value(), "Z");
    EXPECT_TRUE(e->removeAttribute("TITLE"));
    EXPECT_EQ(e->attributeCount(), 1);
    e->setAttribute("title", "again");
    EXPECT_EQ(e->attributeAt(1)->name(), "title");
    e->clearAttributes();
    EXPECT_EQ(e->firstAttribute(), nullptr);
}

TEST(XmlTree, CopyContentIsDeepAndWorksAcrossDocuments)
{
    XmlDocument src;
    ASSERT_TRUE(load(src,
                     "<card UID=\"c1\" title=\"T\"><document backstyle=\"tile\"><text style=\"1\">hi</text>"
                     "<table><row><cell><text>c</text></cell></row></table></document><style /></card>"));
    XmlDocument dst;
    XmlElement* copy = dst.root()->appendChild("card");
    copy->copyContentFrom(*src.documentElement());
    src.clear();  // the copy must not point into the source
    EXPECT_EQ(saved(dst),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<card UID=\"c1\" title=\"T\">\r\n"
              "<document backstyle=\"tile\">\r\n<text style=\"1\">hi</text>\r\n<table>\r\n<row>\r\n"
              "<cell>\r\n<text>c</text>\r\n</cell>\r\n</row>\r\n</table>\r\n</document>\r\n<style />\r\n"
              "</card>");

    // Copying an element into its own child terminates and copies the original content once.
    XmlElement* inner = copy->appendChild("inner");
    inner->copyContentFrom(*copy);
    EXPECT_EQ(inner->childCount(), 3);
    EXPECT_EQ(inner->lastChild()->name(), "inner");
    EXPECT_FALSE(inner->lastChild()->hasChildren());
}

TEST(XmlTree, ConvertsADeclaredSingleByteEncoding)
{
    XmlDocument doc;
    ASSERT_TRUE(load(doc, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<e a=\"caf\xE9 \x80\" />"));
    EXPECT_EQ(doc.documentElement()->attribute("a"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(doc.encoding(), "windows-1252");
}

TEST(XmlTree, TheBytesDecideTheEncodingAndWhatIsWrittenIsValidUtf8)
{
    const auto utf16 = [](const char16_t* text, bool bigEndian, bool mark) {
        std::string out;
        if (mark) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t* c = text; *c; ++c) {
            const char hi = char(*c >> 8), lo = char(*c & 0xFF);
            out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    struct Case {
        const char* name;
        std::string input;
        std::string attr;  // value of attribute a on element e, as UTF-8
    };
    const Case cases[] = {
        {"UTF-16 declared over single bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<e a=\"plain\" />",
         "plain"},
        {"UTF-16LE with a mark",
         utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><e a=\"caf\u00E9\" />", false, true), "caf\xC3\xA9"},
        {"UTF-16BE without a mark", utf16(u"<e a=\"\u65E5\u672C\" />", true, false), "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"stray bytes among UTF-8", "<e a=\"caf\xC3\xA9 \xFF\xC3\" />", "caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"only the ANSI code page", "<e a=\"caf\xE9 \x80\" />", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"overlong and surrogate forms", "<e a=\"\xC0\xAF\xED\xA0\x80\xC3\xA9\" />",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9"},
    };
    for (const auto& c : cases) {
        XmlDocument doc;
        const IoResult loaded = load(doc, c.input);
        ASSERT_TRUE(loaded) << c.name << ": " << loaded.message.toStdString();
        ASSERT_NE(doc.documentElement(), nullptr) << c.name;
        EXPECT_EQ(doc.documentElement()->attribute("a"), c.attr) << c.name;
        // What we write, another XML reader reads.
        QXmlStreamReader other(doc.toByteArray());
        while (!other.atEnd()) other.readNext();
        EXPECT_FALSE(other.hasError()) << c.name << ": " << other.errorString().toStdString();
    }
    // A file that yields no element is an error, never an empty document to save over.
    for (const char* empty : {"", "just text", "<?xml version=\"1.0\"?>\r\n<!-- nothing -->"}) {
        XmlDocument doc;
        const IoResult r = load(doc, empty);
        EXPECT_EQ(r.status, IoResult::BadDocument) << empty;
    }
}

TEST(XmlTree, AttributesGrowAndShrinkInOrder)
{
    XmlDocument doc;
    XmlElement* e = doc.root()->appendChild("e");
    for (int i = 0; i < 40; ++i) e->appendAttribute("a" + std::to_string(i), std::to_string(i));
    e->removeAttribute("a0");
    e->removeAttribute("A39");
    e->deleteAttribute(10);  // a11
    e->setAttribute("a20", "twenty");
    std::string seen;
    int n = 0;
    for (auto* a = e->firstAttribute(); a; a = a->next(), ++n) seen += std::string(a->value()) + ",";
    EXPECT_EQ(n, 37);
    EXPECT_EQ(e->attributeCount(), 37);
    EXPECT_EQ(seen.substr(0, 30), "1,2,3,4,5,6,7,8,9,10,12,13,14,");
    EXPECT_NE(seen.find("19,twenty,21"), std::string::npos);
    EXPECT_EQ(seen.substr(seen.size() - 3), "38,");
    while (e->firstAttribute()) e->deleteAttribute(0);
    e->appendAttribute("again", "1");
    EXPECT_EQ(e->attributeCount(), 1);
    EXPECT_EQ(e->attribute("AGAIN"), "1");
}
