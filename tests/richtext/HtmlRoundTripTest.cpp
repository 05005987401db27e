// Cards written as HTML and read back as a page: what the card holds comes back, through the
// page `cat` and the window write from the document and through the export's direct path.

#include "core/XmlTree.h"
#include "richtext/BodyParagraphs.h"
#include "richtext/HtmlWriter.h"
#include "richtext/RichDocument.h"
#include "richtext/TestUtil.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qdx;
using namespace qdx::test;

namespace {

// The body as PlainTextWriter shows it, with list paragraphs carrying their bullet and a space in
// front. The line end is set to "\n" so that the expected strings in the table hold whatever the
// writer's default is.
QString textOf(const RichDocument& d)
{
    PlainTextWriter w(d);
    w.setLineEnd(QStringLiteral("\n"));
    return w.toString();
}

// The card as stored, read back from its XML.
void storeAndLoad(const RichDocument& from, RichDocument& into)
{
    CardXml x;
    from.saveToCard(x.card);
    into.loadFromCard(x.card);
}

// One list style with a single bullet level. An empty string names no marker, and the last case of
// the table expects such a list to show U+2022.
ListStyle bullets(const QString& bullet)
{
    ListStyle ls;
    ListLevel lv;
    lv.type = ListType::Bullet;
    lv.bullet = bullet;
    ls.levels = {lv};
    return ls;
}

}  // namespace

TEST(HtmlRoundTrip, CardsWrittenAsHtmlReadBackTheSame)
{
    const auto paragraphs = [](QStringList texts) {
        return [=](RichDocument& d) {
            for (const QString& t : texts) d.appendParagraph(t, 0, 0);
        };
    };
    const auto list = [](const QString& bullet) {
        return [=](RichDocument& d) {
            StyleSheet s = StyleSheet::cardDefault();
            s.listStyles.append(bullets(bullet));
            d.setStyleSheet(s);
            d.appendParagraph(QStringLiteral("before"), 0, 0);
            d.appendParagraph(QStringLiteral("one"), 0, 0);
            // Position of "one", taken before "two" is added, so that the range handed to
            // applyListStyle starts behind "before" and covers both list paragraphs.
            const int from = d.item(d.itemCount() - 1).position;
            d.appendParagraph(QStringLiteral("two"), 0, 0);
            d.applyListStyle(0, 0, from, d.textDocument()->characterCount() - 1);
        };
    };
    const struct {
        const char* name;
        std::function<void(RichDocument&)> build;
        QString text;
        bool direct;  // also through the export's direct path (no lists there)
    } cases[] = {
        {"a tab between words and one leading", paragraphs({"a\tb", "\tindented"}), "a\tb\n\tindented", true},
        {"empty paragraphs stay empty", paragraphs({"one", "", "", "two"}), "one\n\n\ntwo", true},
        {"a no-break space of its own stays", paragraphs({"a\u00A0b", "\u00A0x"}), "a\u00A0b\n\u00A0x", true},
        {"a bullet of its own", list(QStringLiteral("\u25CF")), "before\n\u25CF one\n\u25CF two", false},
        {"a bullet CSS must escape", list(QStringLiteral("'")), "before\n' one\n' two", false},
        {"the usual bullet", list(QString()), "before\n\u2022 one\n\u2022 two", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument built, card;
        c.build(built);
        storeAndLoad(built, card);
        // Storing alone must already keep the text. Stopping here keeps a loss in the card's XML
        // from looking like a fault of the HTML.
        ASSERT_EQ(textOf(card), c.text);

        QStringList pages{QString::fromUtf8(HtmlWriter(card).toByteArray())};
        if (c.direct) {
            RichDocument sheet;
            CardXml x;
            card.saveToCard(x.card);
            QList<BodyParagraph> paras;
            ASSERT_TRUE(AppendBodyParagraphs(sheet, x.card, paras));
            HtmlBodyWriter direct(sheet, {});
            // The body writer's output is put between html and body tags, so that loadHtml gets a
            // page here as well.
            pages << QStringLiteral("<html><body>") + QString::fromUtf8(direct.write(paras, 0, nullptr)) +
                         QStringLiteral("</body></html>");
        }
        for (const QString& page : pages) {
            RichDocument read, back;
            QString error;
            ASSERT_TRUE(read.loadHtml(page, &error)) << error.toStdString();
            // The page goes through the card's XML once more after reading, because the comparison
            // is about what a card holds after the import, not about what the reader left in
            // memory.
            storeAndLoad(read, back);
            EXPECT_EQ(textOf(back), c.text) << page.toStdString();
        }
    }
}
