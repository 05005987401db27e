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
    };
    for (const auto& c : cases) {
        QStringList expected;
        for (const QString& l : c.lines) expected << l;
        EXPECT_EQ(storedLines(QString::fromUtf8(c.html)), expected) << c.what;
    }
}
