// The card list with a generated file open: rebuilding for a one-letter filter and changing the
// sort key, once through the plain displayed list and once through the window (offscreen).
// Cold runs key every card first; warm runs reuse the cached keys and ranks.
//
//   qdx_list_bench [COUNT...]     (default 100000)
//
// Each figure is wall time / processor time of this thread; "best of 5" takes the least of
// each. Given several counts, it ends with the processor time of each list operation per count
// and the ratio of the largest count to the smallest: a list that scales linearly stays near
// the ratio of the counts.

#include "BenchCommon.h"
#include "BenchWindow.h"
#include "core/CardListLogic.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/window/Tf_Main.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace qdx;

namespace {

struct Time {
    double wall = 0, cpu = 0;  // milliseconds
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

Time once(const std::function<void()>& fn)
{
    const double c0 = threadCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), threadCpuMs() - c0};
}

Time bestOf(int reps, const std::function<void()>& fn, double per = 1)
{
    Time best{1e300, 1e300};
    for (int i = 0; i < reps; ++i) {
        const Time t = once(fn);
        best.wall = std::min(best.wall, t.wall / per);
        best.cpu = std::min(best.cpu, t.cpu / per);
    }
    return best;
}

// Processor times of the list operations, per card count, for the closing table.
std::vector<std::string> g_order;
std::map<std::string, std::map<int, double>> g_cpu;

const char* g_part = "";  // "list" or "window", naming the rows of the closing table

void report(int n, const char* what, Time t, bool listOperation = false)
{
    std::printf("  %-52s %9.2f / %8.2f ms\n", what, t.wall, t.cpu);
    if (!listOperation) return;
    const std::string row = std::string(g_part) + ": " + what;
    if (!g_cpu.count(row)) g_order.push_back(row);
    g_cpu[row][n] = t.cpu;
}

void measure(int n, Tf_Main& window)
{
    const QString path = bench::generatedFile(n, QStringLiteral("qdxx"));
    {
        tCardFile file;
        const Time load = once([&] { file.LoadFromFile(path); });
        std::printf("%d cards (read in %.0f ms), locale %s; wall / processor time\n", file.Cards().CardsCount(),
                    load.wall, qPrintable(QLocale().name()));

        std::printf("displayed list alone:\n");
        g_part = "list";
        DisplayedList list(file);
        const TitleFilter none{};
        const TitleFilter a{FilterUpper(QStringLiteral("a")), false, false};
        report(n, "first rebuild, no filter (keys every card)", once([&] { list.Rebuild({}, none); }));
        report(n, "rebuild for filter \"a\" (best of 5)", bestOf(5, [&] { list.Rebuild({}, a); }), true);
        std::printf("    (%d of %d cards pass)\n", list.Count(), n);
        report(n, "sort key -> created, cold", once([&] { list.setSortBy(SortKey::Created); }), true);
        report(n, "sort key -> modified, cold", once([&] { list.setSortBy(SortKey::Modified); }), true);
        report(n, "sort key -> title, warm (best of 5)",
               bestOf(
                   5,
                   [&] {
                       list.setSortBy(SortKey::Modified);
                       list.setSortBy(SortKey::Title);
                   },
                   2),
               true);
        report(n, "rebuild for filter \"a\" by modified (best of 5)", bestOf(5, [&] {
                   list.setSortBy(SortKey::Modified);
                   list.Rebuild({}, a);
               }));
    }

    std::printf("main window (offscreen):\n");
    g_part = "window";
    CardListArea& list = window.CardList();
    QLineEdit* filter = window.FilterBox();
    filter->setText(QString());
    window.Files().SetModified(false);
    report(n, "opening the file (read, rebuild, first card)", once([&] { window.Files().OpenFile(path); }));
    std::printf("    (%d cards listed)\n", window.CardList().Displayed().Count());
    report(n, "typing \"a\" into the filter (whole reaction)", once([&] { filter->setText("a"); }), true);
    report(n, "UpdateList with filter \"a\" (best of 5)", bestOf(5, [&] { list.UpdateList(); }), true);
    report(n, "a keystroke and the repaint, \"a\" <-> \"\" (best of 5)",
           bestOf(
               5,
               [&] {
                   filter->setText(QString());
                   QApplication::processEvents();
                   filter->setText("a");
                   QApplication::processEvents();
               },
               2));
    report(n, "clearing the filter (whole reaction)", once([&] { filter->setText(QString()); }), true);
    const auto sortBy = [&](const char* name) { Action(&window, QString::fromLatin1(name))->trigger(); };
    report(n, "sort key -> created, cold", once([&] { sortBy("ac_SortByCreated"); }), true);
    report(n, "sort key -> modified, cold", once([&] { sortBy("ac_SortByModified"); }), true);
    report(n, "sort key -> title, warm (best of 5)",
           bestOf(
               5,
               [&] {
                   sortBy("ac_SortByModified");
                   sortBy("ac_SortbyTitle");
               },
               2),
           true);
    report(n, "descending, warm (best of 5)",
           bestOf(
               5,
               [&] {
                   sortBy("ac_SortDescending");
                   sortBy("ac_SortAscending");
               },
               2),
           true);
    filter->setText("a");
    report(n, "sort key change with filter \"a\", warm (best of 5)",
           bestOf(
               5,
               [&] {
                   sortBy("ac_SortByCreated");
                   sortBy("ac_SortbyTitle");
               },
               2),
           true);
    window.Files().SetModified(false);
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiddex"));
    // A real collation (ICU) rather than the C locale's byte order.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts.push_back(100000);

    QTemporaryDir dir;
    const tLocations loc = bench::privateLocations(dir);
    tOptions options(loc);
    tCardFile shown;
    Tf_Main window(shown, options, {}, {});
    window.show();
    QApplication::processEvents();  // the first show starts an untitled file
    for (const int n : counts) measure(n, window);

    if (counts.size() < 2) return 0;
    const auto [small, large] = std::minmax_element(counts.begin(), counts.end());
    std::printf("\nlist operations, processor time (ms), %d against %d cards:\n", *large, *small);
    for (const std::string& what : g_order) {
        const double a = g_cpu[what][*small], b = g_cpu[what][*large];
        std::printf("  %-60s %8.2f %8.2f  x%.1f\n", what.c_str(), a, b, a > 0 ? b / a : 0.0);
    }
    return 0;
}
