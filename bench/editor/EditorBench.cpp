// Showing cards in the window's editor with a large card file open: the time from asking for a
// card to its body laid out in the editor, with and without a pending edit to write back.
//
//   qdx_editor_bench [CARDS]   (default 100000; the generated file is kept between runs)

#include "BenchCommon.h"
#include "BenchWindow.h"
#include "core/FileAccess.h"
#include "core/UserPrompt.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/window/Tf_Main.h"
#include "settings/tOptions.h"
#include "support/ScriptedPrompt.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qdx;

namespace {

struct Stats {
    double median = 0, p95 = 0, max = 0;
};

Stats Summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    Stats s;
    s.median = ms[ms.size() / 2];
    s.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    s.max = ms.back();
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString source = bench::generatedFile(n, QStringLiteral("qdx"));

    QTemporaryDir dir;
    const tLocations loc = bench::privateLocations(dir);
    ScriptedPrompt prompt;
    setPrompt(&prompt);
    tOptions options(loc);
    tCardFile file;
    Tf_Main window(file, options, {}, {});
    window.resize(1200, 800);
    window.show();
    while (window.FirstShowPending()) QCoreApplication::processEvents();

    QElapsedTimer open;
    open.start();
    if (!window.Files().OpenFile(source)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(source));
        return 1;
    }
    std::printf("cards: %d, opening: %.0f ms\n", file.Cards().CardsCount(), double(open.elapsed()));

    CardPane& pane = window.Card();
    QTextDocument* doc = pane.Document().textDocument();
    const int count = file.Cards().CardsCount();
    const int samples = std::min(count, 500);
    std::vector<double> plain, edited;
    for (int i = 0; i < samples; ++i) {
        TCard* card = file.Cards().GetCard(int((qint64(i) * 7919) % count));
        QElapsedTimer t;
        t.start();
        window.Card().ShowCard(card);
        doc->documentLayout()->documentSize();  // laid out, as for painting
        QCoreApplication::processEvents();
        plain.push_back(t.nsecsElapsed() / 1e6);

        // The same with an edit pending on the card being left.
        QTextCursor c(doc);
        c.insertText(QStringLiteral("x"));
        TCard* next = file.Cards().GetCard(int((qint64(i) * 104729 + 13) % count));
        t.restart();
        window.Card().ShowCard(next);
        doc->documentLayout()->documentSize();
        QCoreApplication::processEvents();
        edited.push_back(t.nsecsElapsed() / 1e6);
    }
    // Baseline in the same process: loading the same bodies into a headless document.
    std::vector<double> headless;
    RichDocument scratch;
    for (int i = 0; i < samples; ++i) {
        TCard* card = file.Cards().GetCard(int((qint64(i) * 7919) % count));
        QElapsedTimer t;
        t.start();
        scratch.loadFromCard(card->XMLtag());
        scratch.textDocument()->documentLayout()->documentSize();
        headless.push_back(t.nsecsElapsed() / 1e6);
    }
    const Stats h = Summarise(headless);
    std::printf("headless load+layout:   median %.2f ms, p95 %.2f ms, max %.2f ms\n", h.median, h.p95, h.max);
    const Stats a = Summarise(plain), b = Summarise(edited);
    std::printf("show card:              median %.2f ms, p95 %.2f ms, max %.2f ms (%d cards)\n", a.median, a.p95, a.max,
                samples);
    std::printf("show card after an edit: median %.2f ms, p95 %.2f ms, max %.2f ms\n", b.median, b.p95, b.max);
    window.Files().SetModified(false);
    ReleaseHeldFile();
    return 0;
}
