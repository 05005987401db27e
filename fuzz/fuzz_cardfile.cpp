// libFuzzer target for the Microsoft Cardfile reader: any input ends in cards or an error,
// never in a read outside the input.

#include "legacy/Cardfile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const qdx::CardfileResult r = qdx::ReadCardfile(input);
    if (!r.ok() && !r.cards.empty()) __builtin_trap();
    return 0;
}
