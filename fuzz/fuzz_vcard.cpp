// libFuzzer target for the vCard reader: any input ends in cards or a message.

#include "core/CardModel.h"
#include "exchange/VCard.h"

#include <QBuffer>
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
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    qdx::tCardFile scratch;
    const qdx::NotesReadResult r = qdx::ReadVCards(scratch, device, QStringLiteral("fuzz.vcf"));
    if (!r && r.message.isEmpty()) __builtin_trap();  // a failure always says why
    if (r.cards != scratch.Cards().CardsCount()) __builtin_trap();
    return 0;
}
