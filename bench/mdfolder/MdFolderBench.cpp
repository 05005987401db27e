// The Markdown folder round trip on a generated file (default 10,000 cards): every card
// written as a .md file into a temporary folder, then the folder read into an empty card file
// as the import does. Prints the time of each way and how many cards came back with their
// title, stamps, groups, links and words unchanged, naming the first that did not.

#include "BenchCommon.h"
#include "core/CardModel.h"
#include "exchange/MarkdownFolder.h"
#include "richtext/BodyText.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace qdx;

namespace {

QStringList groupsOf(const tCardFile& file, const TCard* card)
{
    QStringList out;
    for (int i = 0; i < file.Groups().Count(); ++i)
        if (file.Groups().GetGroup(i)->ContainsCard(card)) out << file.Groups().GetGroup(i)->Title();
    out.sort();  // the order of the file's groups is not the folder's
    return out;
}

QStringList linksOf(const TCard* card)
{
    RichDocument d;
    d.loadFromCard(card->XMLtag());
    QStringList out;
    for (const BodyLink& l : LinksOf(d)) out << l.target;
    return out;
}

// The words of the body; line breaks, tabs and list marks are the layout's.
QString wordsOf(const TCard* card)
{
    return cardPlainText(card->XMLtag(), QStringLiteral(" ")).simplified().remove(QChar(0x2022)).simplified();
}

// What differs, or empty.
QString difference(const tCardFile& a, const TCard* x, const tCardFile& b, const TCard* y)
{
    if (!y) return QStringLiteral("missing");
    if (x->Title() != y->Title()) return QStringLiteral("title");
    if (x->CreatedAt() != y->CreatedAt() || x->ModifiedAt() != y->ModifiedAt()) return QStringLiteral("stamps");
    if (groupsOf(a, x) != groupsOf(b, y)) return QStringLiteral("groups");
    if (linksOf(x) != linksOf(y)) return QStringLiteral("links");
    if (wordsOf(x) != wordsOf(y)) return QStringLiteral("text");
    return {};
}

double cpuMs(std::clock_t since) { return double(std::clock() - since) * 1000.0 / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString path = bench::generatedFile(n, QStringLiteral("qdxx"));
    tCardFile file;
    if (!file.LoadFromFile(path)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    QList<TCard*> cards;
    for (int i = 0; i < file.Cards().CardsCount(); ++i) cards << file.Cards().GetCard(i);
    QTemporaryDir out;
    std::printf("%d cards (%s)\n", n, qPrintable(QFileInfo(path).fileName()));

    QElapsedTimer t;
    t.start();
    std::clock_t cpu = std::clock();
    const MdFolderResult written = WriteMarkdownFolder(cards, &file, out.path());
    std::printf("export %8lld ms wall %8.0f ms cpu  %d files%s\n", static_cast<long long>(t.elapsed()), cpuMs(cpu),
                written.cards, written ? "" : "  FAILED");

    tCardFile back;
    t.restart();
    cpu = std::clock();
    const MdFolderResult read = ReadMarkdownFolder(back, out.path());
    std::printf("import %8lld ms wall %8.0f ms cpu  %d cards, %lld problems%s\n", static_cast<long long>(t.elapsed()),
                cpuMs(cpu), read.cards, static_cast<long long>(read.problems.size()), read ? "" : "  FAILED");

    int kept = 0;
    QString first;
    for (const TCard* c : std::as_const(cards)) {
        const QString d = difference(file, c, back, back.Cards().GetCardbyUID(c->UID()));
        if (d.isEmpty()) {
            ++kept;
        } else if (first.isEmpty()) {
            first = QStringLiteral("%1 (%2)").arg(c->Title(), d);
            if (const TCard* b = back.Cards().GetCardbyUID(c->UID()); b && d == QLatin1String("text")) {
                const QString x = wordsOf(c), y = wordsOf(b);
                qsizetype at = 0;
                while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
                std::printf("written: ...%s\nread:    ...%s\n", qPrintable(x.mid(std::max<qsizetype>(0, at - 40), 120)),
                            qPrintable(y.mid(std::max<qsizetype>(0, at - 40), 120)));
            }
        }
    }
    std::printf("round trip: %d of %lld cards kept%s%s\n", kept, static_cast<long long>(cards.size()),
                first.isEmpty() ? "" : "; first that was not: ", qPrintable(first));
    std::printf("peak resident memory %.0f MB\n", bench::residentPeak() / 1048576.0);
    return kept == cards.size() ? 0 : 1;
}
