// Reading the older formats: a version-3 file written from the generated card file, and a
// Microsoft Cardfile file of as many cards, each read into a scratch card file as the import
// does. Baseline: opening the same cards from a current .qdx file.

#include "BenchCommon.h"
#include "core/Container.h"
#include "exchange/LoadLegacy.h"
#include "legacy/OldCardsConvert.h"
#include "richtext/BodyText.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace qdx;

namespace {

void put16(QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }

// The cards' titles and plain texts as a Cardfile file (titles cut to 40 bytes, texts to
// what fits in its 16-bit length).
QByteArray cardfileOf(const tCardFile& file)
{
    const int n = std::min(file.Cards().CardsCount(), 65535);
    QByteArray head("MGC");
    put16(head, quint32(n));
    QByteArray data;
    const qint64 start = head.size() + 52LL * n;
    for (int i = 0; i < n; ++i) {
        const TCard* c = file.Cards().GetCard(i);
        const qint64 at = start + data.size();
        head += QByteArray(6, '\0');
        for (int k = 0; k < 4; ++k) head += char((at >> (8 * k)) & 0xFF);
        head += '\0';
        head += QByteArray(c->Title().toLatin1().left(40) + QByteArray(41, '\0')).left(41);
        const QByteArray text = cardPlainText(c->XMLtag()).toLatin1().left(60000);
        put16(data, 0);
        put16(data, quint32(text.size()));
        data += text;
    }
    return head + data;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString qdx = bench::generatedFile(n, QStringLiteral("qdx"));
    tCardFile source;
    ReadResult r = ReadCardFile(qdx, {});
    source.Adopt(std::move(r.document));

    const QString folder = bench::benchDataFolder();
    const QString v3 = folder + QStringLiteral("/legacy-%1.qdx").arg(n);
    const QString crd = folder + QStringLiteral("/legacy-%1.crd").arg(n);
    std::vector<const TCard*> cards;
    for (int i = 0; i < source.Cards().CardsCount(); ++i) cards.push_back(source.Cards().GetCard(i));
    // Both files are made once and kept with the generated card files.
    double write3 = -1;
    if (!QFile::exists(v3)) write3 = bench::bestOf(1, [&] { Export_qdx_3(cards, v3); });
    if (!QFile::exists(crd)) {
        QFile f(crd);
        f.open(QIODevice::WriteOnly);
        f.write(cardfileOf(source));
    }

    const double openV4 = bench::bestOf(3, [&] { ReadCardFile(qdx, {}); });
    // Processor time as well: on a shared machine the wall clock also counts other programs.
    auto cpuOf = [](const std::function<void()>& fn) {
        const std::clock_t start = std::clock();
        fn();
        return 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC;
    };
    double cpu3 = 0, cpuCrd = 0;
    const double read3 = bench::bestOf(3, [&] {
        tCardFile scratch;
        cpu3 = cpuOf([&] { LoadCardfile_v1_3(scratch, v3); });
    });
    // Opening also drops the styles no card uses.
    double cpuOpen3 = 0;
    const double open3 = bench::bestOf(3, [&] {
        tCardFile scratch;
        cpuOpen3 = cpuOf([&] { Open_v1_3(scratch, v3); });
    });
    const double readCrd = bench::bestOf(3, [&] {
        tCardFile scratch;
        cpuCrd = cpuOf([&] { LoadCardfile_CRD(scratch, crd); });
    });
    std::printf("cards: %d\n", n);
    if (write3 >= 0) std::printf("write version 3:        %8.0f ms\n", write3);
    std::printf("open .qdx (baseline):   %8.0f ms\n", openV4);
    std::printf("read version 3:         %8.0f ms  (%.2f x), processor %.0f ms\n", read3, read3 / openV4, cpu3);
    std::printf("open version 3:         %8.0f ms  (%.2f x), processor %.0f ms\n", open3, open3 / openV4, cpuOpen3);
    std::printf("read Cardfile:          %8.0f ms  (%.2f x), processor %.0f ms\n", readCrd, readCrd / openV4, cpuCrd);
    QFile::remove(folder + QStringLiteral("/legacy-%1.version3.qdx.bak").arg(n));
    return 0;
}
