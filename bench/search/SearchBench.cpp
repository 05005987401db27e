// Times the advanced search over a generated card file, warm (the file open, one search run
// before timing), against reading the plain text of every body alone; then the same search
// through the window's Advanced Search page (offscreen), results group and list included.

#include "BenchCommon.h"
#include "BenchWindow.h"
#include "core/CardModel.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/search/SearchArea.h"
#include "mainwindow/window/Tf_Main.h"
#include "richtext/BodyText.h"
#include "richtext/CardSearch.h"
#include "settings/tOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace qdx;

// Works in two halves on the same generated file. The first loads it without a window, times two
// passes that only extract text, then runs seven queries straight through SearchCards. The second
// opens it again in a window with its own card file and options, and sends three queries through
// the search page. Each query runs once untimed before three timed runs, and the best of those is
// printed.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform is chosen here, so the variable has to be set earlier; the 0 passed to setenv
    // keeps a value the caller has already set.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiddex"));
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    tCardFile file;
    if (!file.LoadFromFile(bench::generatedFile(count, QStringLiteral("qdxx"))).ok()) {
        std::fprintf(stderr, "cannot open the generated file\n");
        return 1;
    }
    const int cards = file.Cards().CardsCount();

    // Set back to zero inside each run, or the total would add up over the repeats. The baseline's
    // total is printed before the next pass uses the variable again.
    qsizetype chars = 0;
    const double baseline = bench::bestOf(3, [&] {
        chars = 0;
        for (int i = 0; i < cards; ++i) chars += cardPlainText(file.Cards().GetCard(i)->XMLtag()).size();
    });
    std::printf("%d cards, %lld characters of text\n", cards, static_cast<long long>(chars));
    std::printf("%-58s %8.1f ms\n", "baseline: plain text of every body", baseline);
    const double layout = bench::bestOf(3, [&] {
        chars = 0;
        for (int i = 0; i < cards; ++i) chars += SearchableBodyText(file.Cards().GetCard(i)->XMLtag()).size();
    });
    std::printf("%-58s %8.1f ms\n", "every body laid out for searching, no search", layout);

    // The cases below keep pointers to these option objects, so they must live as long as the
    // table.
    CardSearchOptions plain;
    CardSearchOptions words;
    words.wholeWords = true;
    CardSearchOptions exact;
    exact.matchCase = true;
    CardSearchOptions dated;
    dated.created = DayRange{QDate(2030, 1, 1), QDate(2080, 12, 31)};
    CardSearchOptions regex;
    regex.regex = true;
    struct Case {
        const char* label;
        const char* query;
        const CardSearchOptions* options;
    } cases[] = {
        {"one word: meeting", "meeting", &plain},
        {"one word found nowhere: zyxwv", "zyxwv", &plain},
        {"one word, whole words: café", "café", &words},
        {"one word, match case: Berlin", "Berlin", &exact},
        {"three terms and a created range: project +budget -hotel", "project +budget -hotel", &dated},
        {"a phrase: \"summer plan\"", "\"summer plan\"", &plain},
        {"regular expression: bud.et", "bud.et", &regex},
    };
    for (const Case& c : cases) {
        // Built once for each query, outside the timed runs, so preparing the query is not in the
        // printed time. The labels and queries are UTF-8, which "café" needs.
        const CardMatcher m(QString::fromUtf8(c.query), *c.options);
        size_t found = SearchCards(file, m)->size();  // warm-up
        const double ms = bench::bestOf(3, [&] { found = SearchCards(file, m)->size(); });
        std::printf("%-58s %8.1f ms  %6zu cards\n", c.label, ms, found);
    }

    // The window: the page's search, from the button to the first result shown.
    QTemporaryDir dir;
    // The folder is declared before the options and the window, so it is removed only after both
    // are gone.
    const tLocations loc = bench::privateLocations(dir);
    tOptions options(loc);
    tCardFile shown;
    Tf_Main window(shown, options, {}, {});
    window.show();
    QApplication::processEvents();  // the first show starts an untitled file
    // Opened after the first show has been handled, because the untitled file started there could
    // otherwise take its place.
    window.Files().OpenFile(bench::generatedFile(count, QStringLiteral("qdxx")));
    SearchArea& search = window.Search();
    const auto timed = [&](const char* label, const QString& query) {
        // The text is set once, before the clock starts, so the timings cover DoSearch alone.
        search.SearchBox()->setText(query);
        search.DoSearch();  // warm-up
        QElapsedTimer t;
        // Any real time in milliseconds is below this start value, so the first run always
        // replaces it.
        double best = 1e12;
        for (int i = 0; i < 3; ++i) {
            t.start();
            search.DoSearch();
            best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("%-58s %8.1f ms  %6d cards listed\n", label, best, window.CardList().Displayed().Count());
    };
    std::printf("window (offscreen), results group cleared before each search:\n");
    timed("one word: meeting", QStringLiteral("meeting"));
    timed("one word found nowhere: zyxwv", QStringLiteral("zyxwv"));
    // Ticked after the first two queries so that they run without a date filter. The box stays
    // ticked, so a query added below would be filtered too.
    window.findChild<QCheckBox*>(QStringLiteral("chb_AdvSearch_Created"))->setChecked(true);
    timed("three terms, created today: project +budget -hotel", QStringLiteral("project +budget -hotel"));
    // The window opened the generated file itself, not a copy, so its changed mark is cleared
    // before the window goes.
    window.Files().SetModified(false);
    return 0;
}
