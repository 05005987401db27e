// Listing the versions of one card across the kept versions of a large card file, as
// "quiddex-cli history FILE CARD" does it in a fresh process, cold (the history and the card
// file dropped from the page cache) and warm. Floor: "quiddex-cli cards FILE", the same
// process opening the same file without the history.

#include "BenchCommon.h"
#include "core/CardHistory.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "core/XmlTree.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

using namespace qdx;

namespace {

// Asks the kernel to forget the file's pages; drop_caches needs root, this does not.
void evict(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void evictTree(const QString& folder)
{
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) evict(it.next());
}

void editCard(TCard* card, int round)
{
    XmlElement* doc = card->XMLtag()->findChild("document");
    if (!doc) doc = card->XMLtag()->appendChild("document");
    doc->appendChild("text")->setText(QStringLiteral("edited in round %1").arg(round));
    card->SetModifiedNow();
}

struct Run {
    double ms = 0;
    int lines = 0;
};

Run runCli(const QStringList& args, const QString& dataHome)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dataHome + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quiddex-cli"), args);
    p.waitForFinished(600000);
    Run r{double(t.nsecsElapsed()) / 1e6, int(p.readAllStandardOutput().count('\n'))};
    if (p.exitCode() != 0) std::fprintf(stderr, "quiddex-cli failed: %s\n", p.readAllStandardError().constData());
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int cards = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int versions = argc > 2 ? std::atoi(argv[2]) : 200;
    const QString work = bench::benchDataFolder() + QStringLiteral("/history-%1-%2").arg(cards).arg(versions);
    const QString dataHome = work + QStringLiteral("/data");
    const QString file = work + QStringLiteral("/cards.qdx");
    const QString folder = HistoryFolderOf(dataHome + QStringLiteral("/quiddex/history"), file);
    const QString uidFile = work + QStringLiteral("/card-uid");

    if (!QFileInfo::exists(uidFile)) {
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        std::printf("making %d versions of a %d-card file in %s ...\n", versions, cards, qPrintable(work));
        ReadResult read = ReadCardFile(bench::generatedFile(cards, QStringLiteral("qdx")), {});
        if (!read.ok()) return 1;
        tCardFile f;
        Adopt(f, std::move(read));
        TCard* watched = f.Cards().GetCard(cards / 2);
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-10 * (versions + 1));
        QElapsedTimer t;
        t.start();
        for (int v = 0; v <= versions; ++v) {
            // A few cards change on every save; the watched one on every tenth.
            for (int k = 0; k < 5; ++k) editCard(f.Cards().GetCard((v * 37 + k * 1009) % cards), v);
            if (v % 10 == 0) editCard(watched, v);
            if (QFileInfo::exists(file)) {
                // Saves ten seconds apart, all within the hour that keeps every save.
                QFile disk(file);
                if (disk.open(QIODevice::ReadWrite))
                    disk.setFileTime(start.addSecs(10 * v), QFileDevice::FileModificationTime);
            }
            PreparedSave save = PrepareSave(f, file);
            save.history = HistoryKeep{folder, 0, QString(), 0};
            if (const IoResult r = WritePreparedSave(save); !r) {
                std::fprintf(stderr, "save failed: %s\n", qPrintable(r.message));
                return 1;
            }
        }
        std::printf("made in %.1f s\n", double(t.elapsed()) / 1000);
        QFile out(uidFile);
        if (!out.open(QIODevice::WriteOnly)) return 1;
        out.write(watched->UID().toUtf8());
    }
    QFile in(uidFile);
    if (!in.open(QIODevice::ReadOnly)) return 1;
    const QString uid = QString::fromUtf8(in.readAll());

    qint64 bytes = 0;
    const std::vector<HistoryVersion> kept = ListHistoryVersions(folder);
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) bytes += f.size();
    std::printf("%d cards, %zu kept versions, %.1f MB of history, card file %.1f MB\n", cards, kept.size(),
                double(bytes) / 1e6, double(QFileInfo(file).size()) / 1e6);

    const QStringList history{QStringLiteral("history"), file, uid};
    const QStringList floor{QStringLiteral("cards"), file};
    for (const char* mode : {"cold", "warm"}) {
        for (int round = 0; round < 3; ++round) {
            const bool cold = mode[0] == 'c';
            if (cold) {
                evictTree(folder);
                evict(file);
            }
            const Run h = runCli(history, dataHome);
            if (cold) evict(file);
            const Run c = runCli(floor, dataHome);
            std::printf("%s: history FILE CARD %.0f ms (%d versions of the card listed); cards FILE %.0f ms\n", mode,
                        h.ms, h.lines, c.ms);
        }
    }

    // What the history costs a save: the previous file read, compared and indexed beside the
    // copy, on the save's own thread. A scratch copy, so the kept versions stay as they are.
    ReadResult read = ReadCardFile(file, {});
    if (!read.ok()) return 1;
    tCardFile f;
    Adopt(f, std::move(read));
    const QString scratch = work + QStringLiteral("/scratch.qdx");
    const QString scratchHistory = work + QStringLiteral("/scratch-history");
    QFile::remove(scratch);
    QFile::copy(file, scratch);
    for (int round = 0; round < 3; ++round) {
        for (const bool history : {false, true}) {
            editCard(f.Cards().GetCard(round), 1000 + round * 2 + int(history));
            PreparedSave save = PrepareSave(f, scratch);
            if (history) save.history = HistoryKeep{scratchHistory, 0, QString(), 0};
            QElapsedTimer t;
            t.start();
            if (!WritePreparedSave(save)) return 1;
            std::printf("save of %d cards %s history: %.0f ms\n", cards, history ? "with" : "without",
                        double(t.nsecsElapsed()) / 1e6);
        }
    }
    QDir(scratchHistory).removeRecursively();
    QFile::remove(scratch);
    return 0;
}
