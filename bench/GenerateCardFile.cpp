// Writes a generated card file: qdx_bench_gen CARDS OUT(.qdx|.qdxx)

#include "BenchCommon.h"

#include "core/Container.h"

#include <QGuiApplication>

#include <cstdio>

// Exits with 2 for a wrong argument count, 1 when writing fails and 0 on success.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: qdx_bench_gen CARDS OUT.qdx|OUT.qdxx\n");
        return 2;
    }
    qdx::tCardFile file;
    // The seed keeps its default, so equal counts give equal content. Text that is not a number
    // becomes 0.
    qdx::bench::generateCardFile(file, QString::fromLocal8Bit(argv[1]).toInt());
    if (const qdx::IoResult r = qdx::WriteContainer(file, QString::fromLocal8Bit(argv[2])); !r) {
        std::fprintf(stderr, "error: %s\n", qPrintable(r.message));
        return 1;
    }
    return 0;
}
