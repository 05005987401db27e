// The card list with 100,000 cards open: rebuilding for a one-letter filter and changing the
// sort key, once through the plain displayed list and once through the window (offscreen).
// Cold runs key every card first; warm runs reuse the cached keys and ranks.

#include "BenchCommon.h"
#include "BenchWindow.h"
#include "core/CardListLogic.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/window/MainActions.h"
#include "mainwindow/window/Tf_Main.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace qdx;

namespace {

double once(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char* what, double ms) { std::printf("  %-52s %9.2f ms\n", what, ms); }

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiddex"));
    // A real collation (ICU) rather than the C locale's byte order.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;

    const QString path = bench::generatedFile(n, QStringLiteral("qdxx"));
    tCardFile file;
    const double load = once([&] { file.LoadFromFile(path); });
    std::printf("%d cards (read in %.0f ms), locale %s\n", file.Cards().CardsCount(), load,
                qPrintable(QLocale().name()));

    std::printf("displayed list alone:\n");
    {
        DisplayedList list(file);
        const TitleFilter none{};
        const TitleFilter a{FilterUpper(QStringLiteral("a")), false, false};
        report("first rebuild, no filter (keys every card)", once([&] { list.Rebuild({}, none); }));
        report("rebuild for filter \"a\" (best of 5)", bench::bestOf(5, [&] { list.Rebuild({}, a); }));
        std::printf("    (%d of %d cards pass)\n", list.Count(), n);
        report("sort key -> created, cold", once([&] { list.setSortBy(1); }));
        report("sort key -> modified, cold", once([&] { list.setSortBy(2); }));
        report("sort key -> title, warm (best of 5)", bench::bestOf(5, [&] {
                                                          list.setSortBy(2);
                                                          list.setSortBy(0);
                                                      }) / 2);
        report("rebuild for filter \"a\" by modified (best of 5)", bench::bestOf(5, [&] {
                   list.setSortBy(2);
                   list.Rebuild({}, a);
               }));
    }

    std::printf("main window (offscreen):\n");
    QTemporaryDir dir;
    const tLocations loc = bench::privateLocations(dir);
    tOptions options(loc);
    tCardFile shown;
    Tf_Main window(shown, options, {}, {});
    window.show();
    QApplication::processEvents();  // the first show starts an untitled file
    CardListArea& list = window.CardList();
    QLineEdit* filter = window.FilterBox();
    report("opening the file (read, rebuild, first card)", once([&] { window.Files().OpenFile(path); }));
    std::printf("    (%d cards listed)\n", window.CardList().Displayed().Count());
    report("typing \"a\" into the filter (whole reaction)", once([&] { filter->setText("a"); }));
    report("UpdateList with filter \"a\" (best of 5)", bench::bestOf(5, [&] { list.UpdateList(); }));
    report("clearing the filter (whole reaction)", once([&] { filter->setText(QString()); }));
    const auto sortBy = [&](const char* name) { Action(&window, QString::fromLatin1(name))->trigger(); };
    report("sort key -> created, cold", once([&] { sortBy("ac_SortByCreated"); }));
    report("sort key -> modified, cold", once([&] { sortBy("ac_SortByModified"); }));
    report("sort key -> title, warm (best of 5)", bench::bestOf(5, [&] {
                                                      sortBy("ac_SortByModified");
                                                      sortBy("ac_SortbyTitle");
                                                  }) / 2);
    report("descending, warm (best of 5)", bench::bestOf(5, [&] {
                                               sortBy("ac_SortDescending");
                                               sortBy("ac_SortAscending");
                                           }) / 2);
    filter->setText("a");
    report("sort key change with filter \"a\", warm (best of 5)", bench::bestOf(5, [&] {
                                                                      sortBy("ac_SortByCreated");
                                                                      sortBy("ac_SortbyTitle");
                                                                  }) / 2);
    window.Files().SetModified(false);
    return 0;
}
