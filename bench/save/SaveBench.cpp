// Saving a large card file from the window as a user meets it: how long the window is blocked
// (the cards taken and serialised on its thread) and how long until the file is written in the
// background, beside the floor of deflating the same document once with zlib at the level
// saves use.
//
//   qdx_save_bench [CARDS]   (default 100000; the generated file is kept between runs)

#include "BenchCommon.h"
#include "BenchWindow.h"
#include "core/Container.h"
#include "core/FileAccess.h"
#include "core/UserPrompt.h"
#include "core/XmlTree.h"
#include "mainwindow/window/Tf_Main.h"
#include "settings/tOptions.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace qdx;

namespace {

double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// zlib over the whole document at level 6 into memory: what any writer of the same package
// pays at the least.
double deflateFloorMs(const std::vector<std::string>& pieces, size_t* outSize)
{
    QElapsedTimer t;
    t.start();
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> out(1 << 20);
    size_t total = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pieces[i].data()));
        z.avail_in = uInt(pieces[i].size());
        const int flush = i + 1 == pieces.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            total += out.size() - z.avail_out;
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    *outSize = total;
    return double(t.nsecsElapsed()) / 1e6;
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
    options.chb_Backup__checked = false;
    tCardFile file;
    Tf_Main window(file, options, {}, {});
    window.resize(1200, 800);
    window.show();
    while (window.FirstShowPending()) QCoreApplication::processEvents();

    const QString target = dir.filePath(QStringLiteral("saved.qdx"));
    QFile::copy(source, target);
    if (!window.Files().OpenFile(target)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(target));
        return 1;
    }
    std::printf("%d cards\n", file.Cards().CardsCount());
    for (int round = 1; round <= 3; ++round) {
        window.Files().SetModified(true);
        QElapsedTimer t;
        t.start();
        const double cpu0 = cpuSeconds();
        window.Files().SaveCommand();
        const double blocked = double(t.nsecsElapsed()) / 1e6;
        const double blockedCpu = cpuSeconds() - cpu0;
        QEventLoop loop;
        QObject::connect(&window.Files(), &FileWorkflow::saveFinished, &loop, &QEventLoop::quit);
        if (window.Files().SaveRunning()) loop.exec();
        const double total = double(t.nsecsElapsed()) / 1e6;
        const double cpu = cpuSeconds() - cpu0;
        std::printf(
            "round %d: window blocked %.0f ms (processor %.0f ms), written after %.0f ms (processor %.2f s), "
            "%s, %.1f MB\n",
            round, blocked, blockedCpu * 1000, total, cpu, window.Files().Modified() ? "FAILED" : "saved",
            QFileInfo(target).size() / 1e6);
    }
    size_t deflated = 0;
    const std::vector<std::string> pieces = file.XMLTree().saveToChunks();
    size_t docSize = 0;
    for (const std::string& p : pieces) docSize += p.size();
    const double floor = deflateFloorMs(pieces, &deflated);
    std::printf("floor: zlib level 6 over the %.1f MB document in memory %.0f ms, %.1f MB\n", docSize / 1e6, floor,
                deflated / 1e6);
    ReleaseHeldFile();
    return 0;
}
