// Times the advanced search over a generated card file, warm (the file open, one search run
// before timing), against reading the plain text of every body alone.

#include "BenchCommon.h"
#include "core/CardModel.h"
#include "richtext/BodyText.h"
#include "richtext/CardSearch.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

using namespace qdx;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    tCardFile file;
    if (!file.LoadFromFile(bench::generatedFile(count, QStringLiteral("qdxx"))).ok()) {
        std::fprintf(stderr, "cannot open the generated file\n");
        return 1;
    }
    const int cards = file.Cards().CardsCount();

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
        const CardMatcher m(QString::fromUtf8(c.query), *c.options);
        size_t found = SearchCards(file, m)->size();  // warm-up
        const double ms = bench::bestOf(3, [&] { found = SearchCards(file, m)->size(); });
        std::printf("%-58s %8.1f ms  %6zu cards\n", c.label, ms, found);
    }
    return 0;
}
