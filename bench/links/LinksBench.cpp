// How soon after a card file is open the cards that link to a card are known: each measure in
// a fresh process, the first with the page cache dropped where that is permitted (cold), then
// three more (warm).
//
//   qdx_links_bench [CARDS]            the driver (default 100,000 cards)
//   qdx_links_bench --run FILE         one process: the file opened, then the list for the card
//                                      shown first, headless (index built from nothing)
//   qdx_links_bench --window FILE      one process: the window (offscreen) with the page shown,
//                                      from the first card about to be shown to the page listing
//                                      the cards that link to it
//   qdx_links_bench --window-hidden FILE   the same with the page hidden: the card alone
//
// The file is the generated one with card links added: one card in four links to one to three
// others by title, and one card in twenty to the card the file shows first.

#include "BenchCommon.h"
#include "BenchWindow.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/links/BacklinksArea.h"
#include "mainwindow/window/Tf_Main.h"
#include "richtext/BodyText.h"
#include "richtext/CardLinks.h"
#include "settings/tOptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

using namespace qdx;

namespace {

QString linkedFile(int n)
{
    const QString path = bench::benchDataFolder() + QStringLiteral("/cards-links-%1.qdx").arg(n);
    if (QFileInfo::exists(path)) return path;
    std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
    tCardFile file;
    bench::generateCardFile(file, n);
    TCards& cards = file.Cards();
    const TCard* hub = cards.GetCardbyUID(cards.RecentCard());
    uint32_t s = 7;
    const auto below = [&s](int k) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return int(s % uint32_t(k));
    };
    for (int i = 0; i < cards.CardsCount(); ++i) {
        XmlElement* doc = cards.GetCard(i)->XMLtag()->findChild("document");
        QStringList targets;
        if (below(4) == 0)
            for (int k = 1 + below(3); k > 0; --k) targets << cards.GetCard(below(cards.CardsCount()))->Title();
        if (hub && below(20) == 0) targets << hub->Title();
        for (const QString& t : targets) {
            XmlElement* e = doc->appendChild("text");
            e->setAttribute("style", "4");
            e->setAttribute("para", "0");
            e->setAttribute("tag", QStringLiteral("card:") + t);
            e->setText(t);
        }
    }
    if (const IoResult r = WriteContainer(file, path); !r)
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(r.message));
    return path;
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

int runHeadless(const QString& path)
{
    QElapsedTimer t;
    t.start();
    tCardFile file;
    ReadResult read = ReadCardFile(path, {});
    if (!read.ok()) return 1;
    Adopt(file, std::move(read));
    const double open = ms(t);
    const TCard* first = file.Cards().GetCardbyUID(file.Cards().RecentCard());
    if (!first) return 1;
    t.start();
    CardLinkIndex index(file);
    const size_t listed = index.linksTo(*first).size();
    const double list = ms(t);
    // The index is there now: any other card's list.
    t.start();
    const size_t next = index.linksTo(*file.Cards().GetCard(file.Cards().CardsCount() / 3)).size();
    const double again = ms(t);
    // The build on one thread, for comparison (the tree is in memory by now).
    t.start();
    CardLinkIndex serial(file);
    serial.finish(1);
    const double oneThread = ms(t);
    // Baseline: the plain text of every body straight from the XML.
    t.start();
    qsizetype chars = 0;
    for (int i = 0; i < file.Cards().CardsCount(); ++i)
        chars += cardPlainText(file.Cards().GetCard(i)->XMLtag()).size();
    const double baseline = ms(t);
    std::printf("%.1f %.1f %zu %.3f %zu %.1f %.1f\n", open, list, listed, again, next, baseline, oneThread);
    return 0;
}

// pageShown false: the same open with the page hidden, for the time the card alone takes.
int runWindow(int argc, char** argv, const QString& path, bool pageShown)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiddex"));
    QTemporaryDir dir;
    const tLocations loc = bench::privateLocations(dir);
    tOptions options(loc);
    tCardFile shown;
    Tf_Main window(shown, options, {}, {});
    window.show();
    QApplication::processEvents();
    if (pageShown) Action(&window, QStringLiteral("ac_Card_LinksHere"))->trigger();
    QListWidget* list = window.Backlinks().List();
    // The file is open when the window is about to show its first card; from then to the card
    // shown (connected last, this runs after the page has listed the cards that link to it).
    QElapsedTimer open, sinceCard;
    double openAt = -1, lastRow = -1, cardShown = -1;
    QObject::connect(&window.Card(), &CardPane::aboutToShowCard, [&] {
        if (sinceCard.isValid() || !open.isValid()) return;
        openAt = ms(open);
        sinceCard.start();
    });
    QObject::connect(&window.Card(), &CardPane::cardShown, [&](TCard* c) {
        if (c && sinceCard.isValid() && cardShown < 0) cardShown = ms(sinceCard);
    });
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (sinceCard.isValid()) lastRow = ms(sinceCard);
    });
    open.start();
    if (!window.Files().OpenFile(path)) return 1;
    // Whatever the page still has to do runs in the events after the open.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000) QApplication::processEvents();
    std::printf("%.1f %.1f %d %.1f\n", openAt, lastRow, list->count(), cardShown);
    window.Files().SetModified(false);
    return 0;
}

QString dropCaches()
{
    QFile f(QStringLiteral("/proc/sys/vm/drop_caches"));
    ::sync();
    if (!f.open(QIODevice::WriteOnly) || f.write("3\n") != 2) return QStringLiteral("not permitted");
    return QStringLiteral("dropped");
}

QList<double> fresh(const QString& mode, const QString& file)
{
    QProcess p;
    p.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), {mode, file});
    p.waitForFinished(-1);
    QList<double> out;
    for (const QByteArray& f : p.readAllStandardOutput().trimmed().split(' ')) out << f.toDouble();
    return out;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && QByteArrayView(argv[1]) == "--run") return runHeadless(QString::fromLocal8Bit(argv[2]));
    if (argc > 2 && QByteArrayView(argv[1]) == "--window")
        return runWindow(argc, argv, QString::fromLocal8Bit(argv[2]), true);
    if (argc > 2 && QByteArrayView(argv[1]) == "--window-hidden")
        return runWindow(argc, argv, QString::fromLocal8Bit(argv[2]), false);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString file = linkedFile(n);

    std::printf("%d cards, fresh processes; times in ms\n", n);
    std::printf(
        "| run | page cache | open | list for the first card (index built) | cards listed | next card's list | "
        "index built on one thread | baseline: plain text of every body |\n|---|---|---|---|---|---|---|---|\n");
    for (int run = 0; run < 4; ++run) {
        const QString cache = run == 0 ? dropCaches() : QStringLiteral("warm");
        const QList<double> r = fresh(QStringLiteral("--run"), file);
        if (r.size() < 7) return 1;
        std::printf("| %s | %s | %.0f | %.1f | %.0f | %.3f | %.1f | %.1f |\n", run == 0 ? "cold" : "warm",
                    qPrintable(cache), r[0], r[1], r[2], r[3], r[6], r[5]);
    }
    std::printf(
        "\n| run | page cache | window: file read, about to show its card | page shown: then to the card and its "
        "list shown | cards listed | page hidden: then to the card shown | what the list adds |\n"
        "|---|---|---|---|---|---|---|\n");
    QList<double> warm;
    for (int run = 0; run < 4; ++run) {
        const QString cache = run == 0 ? dropCaches() : QStringLiteral("warm");
        const QList<double> r = fresh(QStringLiteral("--window"), file);
        const QList<double> h = fresh(QStringLiteral("--window-hidden"), file);
        if (r.size() < 4 || h.size() < 4) return 1;
        std::printf("| %s | %s | %.0f | %.1f | %.0f | %.1f | %.1f |\n", run == 0 ? "cold" : "warm", qPrintable(cache),
                    r[0], r[3], r[2], h[3], r[3] - h[3]);
        if (run > 0) warm << r[3] - h[3];
    }
    std::printf("window, warm median of what the list adds to showing the card: %.1f ms (goal 50 ms)\n", median(warm));
    return 0;
}
