// Synchronising a large card file with a real WebDAV server (lighttpd on the loopback address,
// started here with a private document root): the wall time of each round and the longest
// time the owner's event loop went without turning, which is what a window would feel. The
// window's own part after a round, reading the file again, is the opening measured by
// start-times.
//
//   qdx_sync_bench [CARDS]   (default 100000; the generated file is kept between runs)

#include "BenchCommon.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "exchange/WebDavSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace qdx;

namespace {

struct Round {
    WebDavSyncResult result;
    double wallMs = 0;
    double longestStallMs = 0;
};

// One round, with a timer that should fire every 5 ms: the longest gap between its turns is
// the longest the event loop was held.
Round syncOnce(const QString& local, const QString& url, const QString& state)
{
    WebDavSyncRequest req;
    req.localPath = local;
    req.url = QUrl(url);
    req.stateFolder = state;
    req.timeoutMs = 600000;
    WebDavSync sync(req);
    QElapsedTimer wall, gap;
    Round r;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        r.longestStallMs = std::max(r.longestStallMs, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    wall.start();
    gap.start();
    tick.start();
    r.result = RunWebDavSync(sync);
    r.wallMs = wall.nsecsElapsed() / 1e6;
    return r;
}

void print(const char* what, const Round& r)
{
    std::printf("%-44s %9.0f ms   longest stall %6.1f ms   %s\n", what, r.wallMs, r.longestStallMs,
                r.result.ok() ? "ok" : r.result.message.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int cards = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString source = bench::generatedFile(cards, QStringLiteral("qdx"));

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("root")));
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QFile conf(dir.filePath(QStringLiteral("lighttpd.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("server.document-root = \"%1/root\"\nserver.bind = \"127.0.0.1\"\nserver.port = %2\n"
                              "server.errorlog = \"%1/error.log\"\nserver.upload-dirs = ( \"%1\" )\n"
                              "server.modules = ( \"mod_webdav\" )\nwebdav.activate = \"enable\"\n")
                   .arg(dir.path())
                   .arg(port)
                   .toUtf8());
    conf.close();
    QProcess server;
    server.start(QStringLiteral("/usr/sbin/lighttpd"), {QStringLiteral("-D"), QStringLiteral("-f"), conf.fileName()});
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        up = s.waitForConnected(50);
        if (!up) QThread::msleep(20);
    }
    if (!up) {
        std::fprintf(stderr, "lighttpd does not start\n");
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/cards.qdx").arg(port);
    const QString a = dir.filePath(QStringLiteral("a.qdx")), b = dir.filePath(QStringLiteral("b.qdx"));
    QFile::copy(source, a);
    std::printf("%d cards, %lld bytes\n", cards, QFileInfo(a).size());

    print("first round: the server gets the file", syncOnce(a, url, dir.filePath(QStringLiteral("sa"))));
    print("another machine makes its copy", syncOnce(b, url, dir.filePath(QStringLiteral("sb"))));

    // One card changed on each machine: both rounds merge every card.
    for (const QString& path : {a, b}) {
        ReadResult read = ReadCardFile(path, {});
        tCardFile f;
        Adopt(f, std::move(read));
        f.Cards().GetCard(path == a ? 10 : 20)->setTitle(QStringLiteral("Changed on ") + QFileInfo(path).baseName());
        WriteContainer(f, path);
    }
    print("a merges and uploads", syncOnce(a, url, dir.filePath(QStringLiteral("sa"))));
    print("b merges and uploads", syncOnce(b, url, dir.filePath(QStringLiteral("sb"))));
    print("a takes b's result", syncOnce(a, url, dir.filePath(QStringLiteral("sa"))));
    server.kill();
    server.waitForFinished();
    return 0;
}
