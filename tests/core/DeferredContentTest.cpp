// A card's body kept as the bytes it was read from must be indistinguishable from the parsed
// tree: the same written bytes, the same reading, the same result of every edit.

#include "core/XmlTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using namespace qdx;

namespace {

std::string saved(const XmlDocument& doc)
{
    QByteArray b = doc.toByteArray();
    return std::string(b.constData(), size_t(b.size()));
}

IoResult load(XmlDocument& doc, const std::string& text, bool defer)
{
    doc.setDeferContent(defer);
    return doc.loadFromBuffer(QByteArray(text.data(), qsizetype(text.size())));
}

// Every element and attribute in document order, as the reader of the tree sees it.
std::string dump(const XmlElement* e)
{
    std::string out;
    std::function<void(const XmlElement*)> walk = [&](const XmlElement* n) {
        out += "<" + std::string(n->name());
        for (auto* a = n->firstAttribute(); a; a = a->next())
            out += " " + std::string(a->name()) + "=" + std::string(a->value());
        out += ">";
        if (n->hasText()) out += "[" + std::string(n->text()) + "]";
        for (auto* c = n->firstChild(); c; c = c->nextSibling()) walk(c);
        out += "</>";
    };
    walk(e);
    return out;
}

const XmlElement* firstCard(const XmlDocument& doc)
{
    const XmlElement* cards = doc.documentElement() ? doc.documentElement()->findChild("cards") : nullptr;
    return cards ? cards->findChild("card") : nullptr;
}

std::string readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}

// A card file of n cards in the shape the editor writes, with every kind of byte the writer
// escapes in texts and values, made through the tree and written by the writer.
std::string generated(int n)
{
    std::mt19937 rng(7);
    const char* pieces[] = {"word", " ", "&", "<", ">", "\"", "'", "\t", "\r\n", "\x01", "über", "=", "/>", "]]>"};
    auto text = [&](int parts) {
        std::string s;
        for (int i = 0; i < parts; ++i) s += pieces[rng() % std::size(pieces)];
        return s;
    };
    XmlDocument doc;
    XmlElement* root = doc.root()->appendChild("quiddex");
    root->appendAttribute("version", "4");
    XmlElement* cards = root->appendChild("cards");
    for (int i = 0; i < n; ++i) {
        XmlElement* card = cards->appendChild("card");
        card->appendAttribute("UID", "c" + std::to_string(i));
        card->appendAttribute("title", text(3));
        XmlElement* style = card->appendChild("style");
        style->appendChild("textstyle")->appendAttribute("name", text(2));
        XmlElement* body = card->appendChild("document");
        const int runs = 1 + int(rng() % 6);
        for (int r = 0; r < runs; ++r) {
            XmlElement* t = body->appendChild(r % 4 == 3 ? "tab" : "text");
            t->appendAttribute("style", std::to_string(r));
            if (r % 4 != 3) t->setText(text(1 + int(rng() % 5)));
        }
    }
    root->appendChild("groups")->appendChild("group")->appendAttribute("title", "G");
    return saved(doc);
}

std::string wrap(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<quiddex>\r\n<cards>\r\n<card title=\"t\">" + body +
           "\r\n</card>\r\n<card title=\"u\">\r\n<document />\r\n</card>\r\n</cards>\r\n</quiddex>";
}

}  // namespace

// Written files and fixtures read both ways, written back: the same bytes and the same tree.
TEST(DeferredContent, ReadsAndWritesAsTheFullParse)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"generated cards", generated(1000)},
        {"old fixture", readFile(QStringLiteral(QDX_TEST_DATA_DIR "/core/two-cards-old.qdxx"))},
        {"sample", readFile(QStringLiteral(QDX_TEST_DATA_DIR "/../../data/sample/Sample.qdxx"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        XmlDocument full, deferred, touched;
        ASSERT_TRUE(load(full, c.bytes, false));
        ASSERT_TRUE(load(deferred, c.bytes, true));
        ASSERT_TRUE(load(touched, c.bytes, true));
        ASSERT_NE(firstCard(deferred), nullptr);
        EXPECT_TRUE(firstCard(deferred)->isDeferred());
        EXPECT_FALSE(firstCard(full)->isDeferred());
        const std::string written = saved(full);
        EXPECT_EQ(saved(deferred), written);
        // Looking parses every body; the result still writes the same.
        EXPECT_EQ(dump(touched.documentElement()), dump(full.documentElement()));
        EXPECT_FALSE(firstCard(touched)->isDeferred());
        EXPECT_EQ(saved(touched), written);
        // And the written form, read again, is kept as bytes throughout.
        XmlDocument again;
        ASSERT_TRUE(load(again, written, true));
        EXPECT_EQ(saved(again), written);
    }
}

// Bodies one detail away from the written form: the full parse reads them differently from
// how they are written, so they must not be copied as they are.
TEST(DeferredContent, OnlyTheWrittenFormIsKeptAsBytes)
{
    struct Case {
        const char* body;
        bool keptAsBytes;
    };
    const Case cases[] = {
        {"\r\n<document>\r\n<text style=\"0\">a &amp; b &lt; c &gt; d</text>\r\n</document>", true},
        {"\r\n<text a=\"&quot;&amp;&lt;&#9;&#10;&#13;&#31;&#0;\" b=\">'\">x&#1;&#27;</text>", true},
        {"\r\n<tab style=\"0\" />\r\n<a>\r\n<b>\r\n<c />\r\n</b>\r\n</a>", true},
        {"\r\n<text a=\"&gt;\">x</text>", false},
        {"\r\n<text a=\"&apos;\">x</text>", false},
        {"\r\n<text>&#x41;</text>", false},
        {"\r\n<text>&#65;</text>", false},
        {"\r\n<text>&#09;</text>", false},
        {"\r\n<text>&#32;</text>", false},
        {"\r\n<text>a > b</text>", false},
        {"\r\n<text>a &unknown; b</text>", false},
        {"\r\n<text>line\r\nbreak</text>", false},
        {"\r\n<text a=\"tab\there\">x</text>", false},
        {"\r\n<text a='single'>x</text>", false},
        {"\r\n<text a = \"spaced\">x</text>", false},
        {"\r\n<text  a=\"two blanks\">x</text>", false},
        {"\r\n<text></text>", false},
        {"\r\n<tab/>", false},
        {"\r\n<tab  />", false},
        {"\r\n<text>x</TEXT>", false},
        {"\r\n<doc>\r\n<text>x</text>\r\n</DOC>", false},
        {"\r\n<!-- note -->\r\n<text>x</text>", false},
        {"\r\n<text><![CDATA[a<b]]></text>", false},
        {"\r\n<doc>between\r\n<text>x</text>\r\n</doc>", false},
        {"\r\n<doc>\r\n<text>x</text>\r\n \r\n</doc>", false},
        {"\n<text>x</text>", false},
        {"\r\n  <text>x</text>", false},
        {"\r\n<doc>\r\n</doc>", false},
        {"\r\n<?pi x?>\r\n<text>x</text>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string bytes = wrap(c.body);
        XmlDocument full, deferred;
        ASSERT_TRUE(load(full, bytes, false));
        ASSERT_TRUE(load(deferred, bytes, true));
        EXPECT_EQ(firstCard(deferred)->isDeferred(), c.keptAsBytes);
        EXPECT_EQ(saved(deferred), saved(full));
        EXPECT_EQ(dump(deferred.documentElement()), dump(full.documentElement()));
    }
}

// A broken body is refused with the same message and place as before.
TEST(DeferredContent, BrokenBodiesFailAsBefore)
{
    const char* bodies[] = {
        "\r\n<text>x</text>\r\n</cards>",  // the card is never closed
        "\r\n<text>x",
        "\r\n<text a=\"x>y</text>",
        "\r\n<doc>\r\n<text>x</text>",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const std::string bytes =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<quiddex>\r\n<cards>\r\n<card>" + std::string(body);
        XmlDocument full, deferred;
        const IoResult a = load(full, bytes, false);
        const IoResult b = load(deferred, bytes, true);
        EXPECT_FALSE(a);
        EXPECT_FALSE(b);
        EXPECT_EQ(b.message, a.message);
        EXPECT_EQ(deferred.errorOffset(), full.errorOffset());
    }
}

// Each edit made on a card still held as bytes gives what it gives on the parsed card.
TEST(DeferredContent, EditsActAsOnTheParsedTree)
{
    const std::string bytes = generated(3);
    using Edit = std::function<void(XmlElement * card, XmlDocument & doc)>;
    struct Case {
        const char* name;
        Edit edit;
    };
    const Case cases[] = {
        {"append a child", [](XmlElement* c, XmlDocument&) { c->appendChild("extra")->setText("new"); }},
        {"insert a child", [](XmlElement* c, XmlDocument&) { c->insertChild(1, "mid"); }},
        {"move a child", [](XmlElement* c, XmlDocument&) { c->moveChild(0, 1); }},
        {"delete a child", [](XmlElement* c, XmlDocument&) { c->deleteChild(0); }},
        {"clear the children", [](XmlElement* c, XmlDocument&) { c->clearChildren(); }},
        {"clear the card", [](XmlElement* c, XmlDocument&) { c->clear(); }},
        {"set a text", [](XmlElement* c, XmlDocument&) { c->setText("t"); }},
        {"clear the text", [](XmlElement* c, XmlDocument&) { c->clearText(); }},
        {"edit a run", [](XmlElement* c, XmlDocument&) { c->lastChild()->firstChild()->setText("edited & <ok>"); }},
        {"set an attribute", [](XmlElement* c, XmlDocument&) { c->setAttribute("title", "renamed"); }},
        {"copy another card",
         [](XmlElement* c, XmlDocument&) {
             XmlElement* other = c->nextSibling();
             other->copyChildrenFrom(*c);
         }},
        {"copy into a new card",
         [](XmlElement* c, XmlDocument& d) {
             XmlElement* n = d.createElement("card");
             n->copyContentFrom(*c);
             c->parent()->appendChild("card")->copyContentFrom(*n);
         }},
        {"copy the cards into another document",
         [](XmlElement* c, XmlDocument&) {
             XmlDocument other;
             other.root()->appendChild("x")->copyChildrenFrom(*c->parent());
             c->parent()->parent()->appendChild("copy")->copyChildrenFrom(*other.root()->firstChild());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument full, deferred;
        ASSERT_TRUE(load(full, bytes, false));
        ASSERT_TRUE(load(deferred, bytes, true));
        XmlElement* a = const_cast<XmlElement*>(firstCard(full));
        XmlElement* b = const_cast<XmlElement*>(firstCard(deferred));
        ASSERT_TRUE(b->isDeferred());
        c.edit(a, full);
        c.edit(b, deferred);
        EXPECT_EQ(saved(deferred), saved(full));
        EXPECT_EQ(dump(deferred.documentElement()), dump(full.documentElement()));
    }
}

// A save writes the kept bytes without parsing them: it runs on two threads over the halves of
// a long card list, and a parse there would race on the document's arena.
TEST(DeferredContent, SavingLeavesTheBodiesAsBytes)
{
    const std::string bytes = generated(5000);
    XmlDocument doc;
    ASSERT_TRUE(load(doc, bytes, true));
    std::string joined;
    for (const std::string& chunk : doc.saveToChunks()) joined += chunk;
    EXPECT_EQ(joined, bytes);
    int kept = 0;
    for (const XmlElement* c = firstCard(doc); c; c = c->nextSibling()) kept += c->isDeferred();
    EXPECT_EQ(kept, 5000);
}
