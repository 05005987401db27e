// libFuzzer target for the Evernote export reader: any input ends in cards or a message.

#include "core/CardModel.h"
#include "exchange/EnexImport.h"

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
    // Small bounds, so the fuzzer reaches them.
    qdx::EnexLimits limits;
    limits.maxResource = 4096;
    limits.maxNoteResources = 8192;
    limits.maxContent = 16384;
    const qdx::NotesReadResult r = qdx::ReadEnex(scratch, device, QStringLiteral("fuzz.enex"), {}, limits);
    if (!r && r.message.isEmpty()) __builtin_trap();  // a failure always says why
    if (r.cards != scratch.Cards().CardsCount()) __builtin_trap();
    return 0;
}
