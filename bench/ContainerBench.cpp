// Open and save of both card-file containers against baselines run in the same process on
// the same document: pugixml for the plain file, libzip inflate/deflate plus pugixml for the
// package. Prints times and ratios; never fails a build.

#include "BenchCommon.h"

#include "core/Container.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <zip.h>
#include <pugixml.hpp>

#include <cstdio>
#include <memory>
#include <string_view>

using namespace qdx;
using namespace qdx::bench;

namespace {

// Times opening and saving in matched pairs, the program's own container code beside a bare
// library version of the same step. For each card count, main gets both generated files, reads
// them back as a check, has a child process measure memory, then times opens and saves and prints
// each pair through row. The same executable is that child: started with --memory it opens one
// file, prints one number and exits.
void baselineOpenZip(const QString& path)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    zip_stat_t st;
    zip_stat(za, kEntryName, 0, &st);
    std::unique_ptr<char[]> buf(new char[st.size]);
    zip_file_t* zf = zip_fopen(za, kEntryName, 0);
    zip_uint64_t got = 0;
    // zip_fread may hand back less than asked for, so reading goes on until the entry's full size
    // is reached or it reports an end or an error.
    while (got < st.size) {
        const zip_int64_t n = zip_fread(zf, buf.get() + got, st.size - got);
        if (n <= 0) break;
        got += zip_uint64_t(n);
    }
    zip_fclose(zf);
    zip_discard(za);
    // Parsing in place leaves the tree pointing into buf, so buf is declared first and is
    // destroyed after doc.
    pugi::xml_document doc;
    doc.load_buffer_inplace(buf.get(), got);
}

void baselineSaveZip(const QByteArray& bytes, const QString& path)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // The last argument 0 leaves the memory with the caller. libzip reads it only in zip_close,
    // where the compressing and writing happen, so bytes must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    const zip_int64_t idx = zip_file_add(za, kEntryName, src, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 0);
    zip_close(za);
}

// Lower is better, and the verdict uses the unrounded ratio: 150.4 ms against 100 ms prints as
// 1.50 but is OVER a target of 1.5.
void row(const char* what, double ours, double base, double target)
{
    std::printf("  %-14s ours %9.1f ms   baseline %9.1f ms   ratio %5.2f  (target <= %.1f) %s\n", what, ours, base,
                ours / base, target, ours / base <= target ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform while the application object is constructed, so this has to come
    // first; no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::string_view(argv[1]) == "--memory") {
        // A fresh process: what opening a package costs, and nothing else.
        const qint64 before = residentNow();
        tCardFile f;
        ReadResult r = ReadCardFile(QString::fromLocal8Bit(argv[2]), {});
        if (r.status != ReadResult::Ok) return 1;
        f.Adopt(std::move(r.document));
        // The peak is a high-water mark for the whole life of the process, so earlier work would
        // hide the cost of the open. Only the number goes to standard output, where the parent
        // reads it.
        std::printf("%lld\n", residentPeak() - before);
        return 0;
    }
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty()) sizes = {10000, 100000};
    const int reps = 3;
    const QString out = benchDataFolder();

    for (int n : sizes) {
        const QString qdx = generatedFile(n, QStringLiteral("qdx"));
        const QString qdxx = generatedFile(n, QStringLiteral("qdxx"));
        const qint64 docSize = QFileInfo(qdxx).size();
        std::printf("%d cards: document %.1f MB, package %.1f MB\n", n, docSize / 1e6, QFileInfo(qdx).size() / 1e6);

        // Every file written opens again, whatever its size: both containers, read back whole.
        for (const QString& written : {qdx, qdxx}) {
            ReadResult r = ReadCardFile(written, {});
            // The message is built before r is moved from below. A failed read leaves back empty,
            // so the count check catches that case too.
            const QString why = r ? QStringLiteral("wrong number of cards") : ReadFailureMessage(r, false, true);
            tCardFile back;
            if (r) Adopt(back, std::move(r));
            if (back.Cards().CardsCount() != n) {
                std::printf("  READ BACK FAILED for %s: %s\n", qPrintable(QFileInfo(written).fileName()),
                            qPrintable(why));
                return 1;
            }
        }
        std::printf("  written and read back: %d cards in each container\n", n);

        const qint64 peak = peakMemoryOfOpening(qdx);

        const double oursOpenX = bestOf(reps, [&] {
            tCardFile f;
            f.LoadFromFile(qdxx);
        });
        const double baseOpenX = bestOf(reps, [&] {
            pugi::xml_document d;
            d.load_file(QFile::encodeName(qdxx).constData());
        });
        const double oursOpenZ = bestOf(reps, [&] {
            tCardFile f;
            ReadResult r = ReadCardFile(qdx, {});
            f.Adopt(std::move(r.document));
        });
        const double baseOpenZ = bestOf(reps, [&] { baselineOpenZip(qdx); });

        // Loaded once outside the timed runs, so the save figures below contain no reading.
        tCardFile file;
        file.LoadFromFile(qdxx);
        const double oursSaveX = bestOf(reps, [&] { WriteContainer(file, out + QStringLiteral("/out.qdxx")); });
        pugi::xml_document pdoc;
        pdoc.load_file(QFile::encodeName(qdxx).constData());
        const double baseSaveX = bestOf(reps, [&] {
            pdoc.save_file(QFile::encodeName(out + QStringLiteral("/out-pugi.xml")).constData(), "", pugi::format_raw);
        });
        // Frees the baseline's tree before the package saves are timed.
        pdoc.reset();
        const double oursSaveZ = bestOf(reps, [&] { WriteContainer(file, out + QStringLiteral("/out.qdx")); });
        // Serialised ahead of the timing, so this baseline counts only compressing and writing.
        const QByteArray bytes = file.XMLTree().toByteArray();
        const double baseSaveZ = bestOf(reps, [&] { baselineSaveZip(bytes, out + QStringLiteral("/out-base.qdx")); });

        row("open .qdxx", oursOpenX, baseOpenX, 1.5);
        row("save .qdxx", oursSaveX, baseSaveX, 1.5);
        row("open .qdx", oursOpenZ, baseOpenZ, 1.5);
        row("save .qdx", oursSaveZ, baseSaveZ, 1.5);
        // The peak is set against the plain document, not the smaller package: 140 MB for a 50 MB
        // document gives 2.80 and passes.
        std::printf("  %-14s %.1f MB = %.2f x document  (target <= 3.0) %s\n\n", "peak after open", peak / 1e6,
                    double(peak) / double(docSize), double(peak) / double(docSize) <= 3.0 ? "ok" : "OVER");
        std::fflush(stdout);
    }
    return 0;
}
