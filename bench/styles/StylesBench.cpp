// Times the style rewrites over every card of a large file and address scanning of long lines.

#include "BenchCommon.h"
#include "core/CardModel.h"
#include "core/XmlTree.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleEngine.h"
#include "richtext/StyleProperties.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

using namespace qdx;

namespace {

// Generates a card file in memory and times passes over its cards' style sheets, then address
// searches in long generated text. The two rewrites work on the same cards one after the other, so
// the second meets sheets the first has already changed. Apart from the read-only pass, each
// figure is a single run on one timer that is restarted after the input is ready.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

    tCardFile file;
    bench::generateCardFile(file, count);
    QList<TCard*> cards;
    // The list holds bare pointers to cards of the file, which must stay alive and keep them
    // throughout.
    for (int i = 0; i < file.Cards().CardsCount(); ++i) cards << file.Cards().GetCard(i);

    // What every walk pays: reading each card's sheet.
    const double readOnly = bench::bestOf(3, [&] { RewriteCardSheets(cards, [](StyleSheet&) { return false; }); });
    std::printf("read the style sheets of %d cards: %.0f ms\n", count, readOnly);

    DefaultRewrite d;
    d.oldText = DefaultTextStyle(StyleSheet::factoryTemplates());
    d.oldPara = DefaultParaStyle(StyleSheet::factoryTemplates());
    // Copying the old style first keeps its other properties: the text style changes in name, font
    // and size, the paragraph style in name alone.
    d.text = d.oldText;
    d.text.name = QStringLiteral("Default");
    d.text.fontName = QStringLiteral("Georgia");
    d.text.size = 11;
    d.para = d.oldPara;
    d.para.name = QStringLiteral("Default");
    QElapsedTimer t;
    t.start();
    int changed = RewriteCardSheets(cards, [&](StyleSheet& s) { return RewriteSheetToDefault(s, d); });
    std::printf("default formatting to all %d cards: %.0f ms (%d cards changed)\n", count, msSince(t), changed);

    StyleRewrite r;
    r.object = ApplyObject::LikeSelected;
    // Index 3 is the fourth style, so the factory templates must have at least four of each kind.
    r.templateText = StyleSheet::factoryTemplates().textStyles[3];
    r.templatePara = StyleSheet::factoryTemplates().paraStyles[3];
    // The caret styles are the new defaults from the pass before, so this rewrite depends on that
    // one having run.
    r.caretText = d.text;
    r.caretPara = d.para;
    r.textIgnore = defaultTextIgnoreSet();
    r.paraIgnore = defaultParaIgnoreSet();
    t.restart();
    changed = RewriteCardSheets(cards, [&](StyleSheet& s) { return RewriteSheet(s, r); });
    std::printf("template \"to all like selected\" in all %d cards: %.0f ms (%d cards changed)\n", count, msSince(t),
                changed);

    // A 1 MB line: words and addresses, then one word without a delimiter.
    QString mixed;
    // The size is checked before each addition, so the line ends at or just past 1,048,576
    // characters. Both %1 marks take the same number: i = 7 gives site7 and x7.
    for (int i = 0; mixed.size() < (1 << 20); ++i)
        mixed += QStringLiteral("some words (www.site%1.example.org), mail to x%1@example.org. ").arg(i);
    t.restart();
    const qsizetype found = FindAddresses(mixed).size();
    std::printf("find addresses in a 1 MB line: %.1f ms (%lld addresses)\n", msSince(t), static_cast<long long>(found));
    // With no space in 1,048,587 characters, a search that started over at each position would
    // show up here as a far longer time.
    const QString oneWord = QStringLiteral("http://") + QString(1 << 20, u'a') + QStringLiteral(".org");
    t.restart();
    FindAddresses(oneWord);
    std::printf("find addresses in a 1 MB word: %.1f ms\n", msSince(t));

    RichDocument body;
    body.appendParagraph(mixed, 0, 0);
    t.restart();
    // Scanning makes links in the body itself, so a repeat would not start from the same document.
    const int links = ScanUrls(body);
    std::printf("scan a card body of one 1 MB line: %.0f ms (%d links made)\n", msSince(t), links);
    return 0;
}
