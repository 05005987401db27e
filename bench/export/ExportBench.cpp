// Exporting every card of a generated file to HTML, plain text and CSV, as quiddex-cli export
// does: card by card for HTML and text (each read from its XML, or through a small document when
// it holds a table), record by record for CSV. Prints the time of each and the peak memory.

#include "BenchCommon.h"
#include "core/CardModel.h"
#include "exchange/Export.h"
#include "exchange/JoinCards.h"
#include "richtext/StyleSheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace qdx;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString path = bench::generatedFile(n, QStringLiteral("qdxx"));
    tCardFile file;
    if (!file.LoadFromFile(path)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    QTemporaryDir out;
    const StyleSheet base = StyleSheet::factoryTemplates();
    const StyleSheet header = StyleSheet::factoryHeader();
    std::printf("%d cards (%s)\n", n, qPrintable(QFileInfo(path).fileName()));
    for (const char* name : {"html", "txt", "csv"}) {
        const ExportFormat* format = ExportFormatNamed(QString::fromLatin1(name));
        ExportJob job;
        job.cards = CreateCardsFromJoinType(AllCards, {&file, SortKey::Title, {}, {}, nullptr});
        job.baseSheet = &base;
        job.headerSheet = &header;
        job.csv.ApplyQuickSetting(0);
        const QString target = out.filePath(QStringLiteral("all.") + QString::fromLatin1(name));
        // Wall and processor time: on a shared machine the second says what the export costs.
        QElapsedTimer t;
        t.start();
        const std::clock_t cpu = std::clock();
        const IoResult r = format->write(job, target);
        const qint64 ms = t.elapsed();
        const double cpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
        std::printf("%-5s %8lld ms wall %8.0f ms cpu  %7.1f MB written%s\n", name, static_cast<long long>(ms), cpuMs,
                    QFileInfo(target).size() / 1048576.0, r ? "" : "  FAILED");
    }
    std::printf("peak resident memory %.0f MB\n", bench::residentPeak() / 1048576.0);
    return 0;
}
