// Times loading and saving a typical card body and extracting the plain text of many bodies.

#include "core/XmlTree.h"
#include "richtext/BodyText.h"
#include "richtext/RichDocument.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTextTable>

#include <cstdio>

using namespace qdx;

namespace {

// 30 paragraphs in a few styles, a 3x3 table and a picture.
void buildTypical(RichDocument& doc)
{
    StyleSheet s = StyleSheet::factoryTemplates();
    doc.setStyleSheet(s);
    const QString words =
        QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor. ");
    for (int i = 0; i < 30; ++i) {
        // The two style numbers run through six pairs and then repeat; i = 4 passes 1 and 0.
        doc.appendParagraph(words, i % 3, i % 2);
        // The last index is worked out afresh for each call, so the second insertion follows
        // whatever the first one left at the end.
        doc.insertTextItemAfter(doc.itemCount() - 1, QStringLiteral("emphasis "), 3);
        doc.insertTextItemAfter(doc.itemCount() - 1, words, 0);
        if (i == 10) {
            // insertTable is given no position, so the cursor is first moved behind the eleven
            // paragraphs made so far; nineteen more are appended after the table.
            doc.cursor().movePosition(QTextCursor::End);
            QTextTable* t = doc.insertTable(3, 3);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    t->cellAt(r, c).firstCursorPosition().insertText(QStringLiteral("cell %1/%2").arg(r).arg(c),
                                                                     doc.charFormatFor(0));
        }
    }
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    // The format has to be named, since a buffer has no file name whose suffix could tell it.
    img.save(&b, "PNG");
    doc.insertPictureAfter(3, {png, QStringLiteral("png"), 0, 0}, 0);
}

// Gives the mean over n calls, not the best one: 500 calls in 250 ms come out as 0.5 ms. It is the
// divisor, so n must be above zero.
template <typename F>
double perCallMs(int n, F&& f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) f();
    return double(t.nsecsElapsed()) / 1e6 / n;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is built, which chooses the platform then;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    RichDocument doc;
    buildTypical(doc);
    XmlDocument xml;
    XmlElement* cards = xml.root()->appendChild("quiddex")->appendChild("cards");
    XmlElement* card = cards->appendChild("card");
    // This saved card is the input of the timed loads and later the larger of the two bodies that
    // get copied.
    doc.saveToCard(card);

    RichDocument target;
    // One document takes all 500 loads, so from the second on each load meets the contents of the
    // one before. The last load leaves the contents that the save timing below writes out.
    const double load = perCallMs(500, [&] { target.loadFromCard(card); });
    XmlDocument out;
    XmlElement* outCard = out.root()->appendChild("card");
    const double save = perCallMs(500, [&] { target.saveToCard(outCard); });
    std::printf("typical card (%d items, %lld bytes of XML): load %.3f ms, save %.3f ms\n", doc.itemCount(),
                static_cast<long long>(xml.toByteArray().size()), load, save);

    // 100,000 bodies of a realistic mix: copies of a few smaller cards.
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    RichDocument small;
    small.loadPlainText(
        QStringLiteral("Phone 555-0100\r\nMeeting notes\tfor Tuesday\r\nBring the report and the slides."));
    XmlElement* smallCard = cards->appendChild("card");
    small.saveToCard(smallCard);
    // Every tenth copy, from i = 0 on, is the typical card: a count of 100,000 makes 10,000 large
    // bodies and 90,000 small ones. The copying is done before the clock starts.
    for (int i = 0; i < count; ++i) cards->appendChild("card")->copyContentFrom(i % 10 == 0 ? *card : *smallCard);
    QElapsedTimer t;
    t.start();
    qsizetype chars = 0;
    for (XmlElement* c = cards->firstChild(); c; c = c->nextSibling()) chars += cardPlainText(c).size();
    // The walk also meets the two source cards, which are siblings of their copies, hence count +
    // 2.
    std::printf("plain text of %d bodies: %.1f ms (%lld characters)\n", count + 2, double(t.nsecsElapsed()) / 1e6,
                static_cast<long long>(chars));
    return 0;
}
