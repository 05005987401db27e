// The XML database round trip: every card of the generated file (default 10,000) exported
// into a copy of the template, and that file imported into an empty card file as the import
// does (plain text bodies with addresses scanned). Baseline: pugixml parsing the written file.

#include "BenchCommon.h"
#include "core/Container.h"
#include "exchange/XmlDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <pugixml.hpp>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace qdx;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString qdx = bench::generatedFile(n, QStringLiteral("qdx"));
    tCardFile source;
    ReadResult r = ReadCardFile(qdx, {});
    source.Adopt(std::move(r.document));
    const QString tpl = QStringLiteral(QDX_XMLDB_TEMPLATE);
    const QString out = bench::benchDataFolder() + QStringLiteral("/roundtrip-%1.xmldb").arg(n);

    auto cpuOf = [](const std::function<void()>& fn) {
        const std::clock_t start = std::clock();
        fn();
        return 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC;
    };
    bool ok = true;
    double cpuExport = 0, cpuImport = 0;
    const double exported =
        bench::bestOf(3, [&] { cpuExport = cpuOf([&] { ok = ok && WriteXmlDatabase(source, tpl, out).ok(); }); });
    int imported = 0;
    const double read = bench::bestOf(3, [&] {
        tCardFile scratch;
        cpuImport = cpuOf([&] { ok = ok && ReadXmlDatabase(scratch, out).ok(); });
        imported = scratch.Cards().CardsCount();
    });
    const double parse = bench::bestOf(3, [&] {
        pugi::xml_document doc;
        doc.load_file(out.toLocal8Bit().constData());
    });
    std::printf("cards: %d, file %.1f MB%s\n", n, double(QFileInfo(out).size()) / 1e6, ok ? "" : "  FAILED");
    std::printf("export:                %8.0f ms, processor %.0f ms\n", exported, cpuExport);
    std::printf("import:                %8.0f ms, processor %.0f ms, %d cards\n", read, cpuImport, imported);
    std::printf("pugixml parse (base):  %8.0f ms  (import %.1f x)\n", parse, read / parse);
    QFile::remove(out);
    return ok && imported == n ? 0 : 1;
}
