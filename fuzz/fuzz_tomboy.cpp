// libFuzzer target for the Tomboy and Gnote note reader: any input ends in a card or a warning.

#include "core/CardModel.h"
#include "exchange/TomboyImport.h"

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
    qdx::tCardFile scratch;
    const qdx::NotesReadResult r = qdx::ReadTomboyNote(
        scratch, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("fuzz.note"));
    if (r.cards + r.skipped > 1 || r.cards != scratch.Cards().CardsCount()) __builtin_trap();
    if (r.skipped == 1 && r.warnings.isEmpty()) __builtin_trap();  // a note left out is named
    return 0;
}
