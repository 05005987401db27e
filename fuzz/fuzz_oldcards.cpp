// libFuzzer target for the version 1/2 text reader and the version-3 index and heap: the
// first byte picks the reader, the rest is its input; every record kept must lie inside the
// heap, apart from every other, and convert into cards.

#include "core/CardModel.h"
#include "legacy/OldCards.h"
#include "legacy/OldCardsConvert.h"

#include <QGuiApplication>

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    qdx::TCrdList list;
    if (data[0] & 1) {
        qdx::ReadVersion12Text(input, list);
    } else {
        // Index and heap split at the first NUL.
        const qsizetype cut = input.indexOf('\0');
        list.heap = cut < 0 ? QByteArray() : input.mid(cut + 1);
        bool wrongVersion = false;
        list.ReadListFromIndex(cut < 0 ? input : input.left(cut), &wrongVersion);
        // As the file reader does: records outside the heap are left out, shared ones refused.
        list.TakeCardsOutsideHeap();
        if (list.SharedRecords()) return 0;
        qint64 total = 0;
        for (const qdx::TCrd& c : list.cards) {
            if (c.ADR < 0 || c.SIZ <= 0 || qint64(c.ADR) + c.SIZ > list.heap.size()) __builtin_trap();
            total += c.SIZ;
        }
        if (total > list.heap.size()) __builtin_trap();
    }
    if (list.cards.size() > 64) return 0;  // conversion time is not what is fuzzed here
    qdx::tCardFile file;
    qdx::ConvertOldCards(list, file);
    return 0;
}
