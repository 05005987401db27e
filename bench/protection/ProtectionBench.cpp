// What strong protection costs: saving and opening the generated card file protected with
// AES-256 against the traditional zip encryption, and unprotected. The methods take turns, so
// a load that comes and goes on the machine falls on each alike. Prints times and ratios;
// never fails a build.

#include "BenchCommon.h"

#include "core/Container.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

using namespace qdx;
using namespace qdx::bench;

namespace {

// One way of saving, with its least times so far in milliseconds. The times start at the largest
// double, so the first round replaces them through std::min whatever it measures. save and open
// are wall time, saveCpu is processor time; opening has no processor figure.
struct Method {
    const char* name;
    bool protect;
    ProtectionMethod method;
    double save = std::numeric_limits<double>::max();
    double open = std::numeric_limits<double>::max();
    double saveCpu = std::numeric_limits<double>::max();
};

// Counts the processor time of all threads of the process, so work spread over several threads can
// add up to more than the wall time.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty()) sizes = {100000};
    const int rounds = 3;
    const QString out = benchDataFolder();
    const QString password = QStringLiteral("correct horse battery staple");

    for (int n : sizes) {
        tCardFile file;
        // Read once per size and outside the timed spans; all three methods then save this same
        // document.
        file.LoadFromFile(generatedFile(n, QStringLiteral("qdxx")));
        Method methods[] = {{"unprotected", false, ProtectionMethod::ZipCrypto},
                            {"traditional", true, ProtectionMethod::ZipCrypto},
                            {"AES-256", true, ProtectionMethod::Aes256}};
        qint64 packageBytes[3] = {};
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < 3; ++i) {
                Method& m = methods[i];
                const QString target = out + QStringLiteral("/protected-%1.qdx").arg(i);
                // The one file object serves every turn, so both settings are made anew each time;
                // otherwise the previous method's would still hold.
                file.setProtection(m.protect ? password : QString(), m.protect);
                file.setEncryption(m.method);
                QElapsedTimer t;
                const double cpu0 = cpuMs();
                t.start();
                if (!WriteContainer(file, target)) return 1;
                m.save = std::min(m.save, t.nsecsElapsed() / 1e6);
                m.saveCpu = std::min(m.saveCpu, cpuMs() - cpu0);
                packageBytes[i] = QFileInfo(target).size();

                // Restarting the timer keeps the save and the size lookup out of the opening time.
                t.start();
                ReadResult r = ReadCardFile(target, [&] { return std::optional<QString>(password); });
                if (!r) return 1;
                // Handing the document over counts as part of opening. Destroying it does not: the
                // timer is read before this scope ends.
                tCardFile opened;
                opened.Adopt(std::move(r.document));
                m.open = std::min(m.open, t.nsecsElapsed() / 1e6);
            }
        }
        std::printf("%d cards, best of %d rounds taken in turns\n", n, rounds);
        for (int i = 0; i < 3; ++i)
            std::printf("  %-12s save %8.0f ms (cpu %8.0f ms)  open %8.0f ms  package %.1f MB\n", methods[i].name,
                        methods[i].save, methods[i].saveCpu, methods[i].open, packageBytes[i] / 1e6);
        // These positions follow the order of the methods array; reordering it would change what
        // is compared. For example, saves of 1080 ms against 1000 ms give 1.080 and "ok", 1110 ms
        // gives "OVER". The verdict is only printed and leaves the exit status alone.
        const Method& zc = methods[1];
        const Method& aes = methods[2];
        std::printf("  AES-256 / traditional: save %.3f (cpu %.3f), open %.3f  (target save <= 1.10) %s\n\n",
                    aes.save / zc.save, aes.saveCpu / zc.saveCpu, aes.open / zc.open,
                    aes.save / zc.save <= 1.10 ? "ok" : "OVER");
        std::fflush(stdout);
    }
    return 0;
}
