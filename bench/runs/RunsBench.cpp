// One paragraph of many runs (links, bold words) through every path a card body takes: the HTML
// page read as `add` reads it, the card's XML written and read again (`cat`, the window's show),
// laid out as the editor shows it, and written as text, HTML and RTF, by the document and by the
// export's direct path. Linear means the time per 1,000 runs stays flat down each column.

#include "core/XmlTree.h"
#include "richtext/BodyParagraphs.h"
#include "richtext/BodyText.h"
#include "richtext/HtmlWriter.h"
#include "richtext/PlainTextWriter.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace qdx;

namespace {

// A page of one paragraph: n links, or n words every other one bold.
QString page(int n, bool links)
{
    QString html = QStringLiteral("<html><body><p>");
    for (int i = 0; i < n; ++i) {
        if (links) html += QStringLiteral("<a href=\"https://example.org/%1\">word%1</a> ").arg(i);
        else if (i % 2) html += QStringLiteral("<b>bold%1</b> ").arg(i);
        else html += QStringLiteral("plain%1 ").arg(i);
    }
    return html + QStringLiteral("</p></body></html>");
}

double ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) sizes << std::atoi(argv[i]);
    if (sizes.isEmpty()) sizes = {1000, 4000, 16000, 64000};

    std::printf("%-6s %7s %7s | %9s %9s %9s %9s %9s %9s %9s %9s %9s | %s\n", "shape", "runs", "items", "html in",
                "save xml", "load xml", "layout", "text", "html", "rtf", "direct", "xml text", "ms per 1000 runs");
    for (const bool links : {true, false}) {
        for (const int n : sizes) {
            const QString html = page(n, links);
            RichDocument imported, loaded;
            XmlDocument xml;
            XmlElement* card = xml.root()->appendChild("quiddex")->appendChild("cards")->appendChild("card");
            QString error;
            const double in = ms([&] {
                if (!imported.loadHtml(html, &error)) std::fprintf(stderr, "refused: %s\n", qPrintable(error));
            });
            const double save = ms([&] { imported.saveToCard(card); });
            const double load = ms([&] { loaded.loadFromCard(card); });
            // As the editor shows it: a page width, every line laid out.
            const double layout = ms([&] {
                loaded.textDocument()->setTextWidth(800);
                loaded.textDocument()->documentLayout()->documentSize();
            });
            qsizetype bytes = 0;
            const double text = ms([&] { bytes += PlainTextWriter(loaded).toString().size(); });
            const double out = ms([&] { bytes += HtmlWriter(loaded).toByteArray().size(); });
            const double rtf = ms([&] { bytes += RtfWriter(loaded).toByteArray().size(); });
            const double direct = ms([&] {
                RichDocument sheet;
                QList<BodyParagraph> paras;
                AppendBodyParagraphs(sheet, card, paras);
                bytes += HtmlBodyWriter(sheet, {}).write(paras, 0, nullptr).size();
                bytes += PlainTextOf(paras).size();
            });
            const double plain = ms([&] { bytes += cardPlainText(card).size(); });
            const double per = 1000.0 / n;
            std::printf(
                "%-6s %7d %7d | %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f | in %.1f, load %.1f, "
                "layout %.1f, html %.1f\n",
                links ? "links" : "bold", n, loaded.itemCount(), in, save, load, layout, text, out, rtf, direct, plain,
                in * per, load * per, layout * per, out * per);
            if (bytes == 0) std::printf("nothing written\n");
        }
    }
    return 0;
}
