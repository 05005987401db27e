// libFuzzer target for the Microsoft Cardfile reader: any input ends in cards or an error,
// never in a read outside the input, and the cards hold no more text than the input has bytes.

#include "legacy/Cardfile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const qdx::CardfileResult r = qdx::ReadCardfile(input);
    if (!r.ok() && !r.cards.empty()) __builtin_trap();
    qsizetype text = 0;
    for (const qdx::CardfileCard& c : r.cards) text += c.title.size() + c.text.size();
    if (text > qsizetype(size)) __builtin_trap();
    return 0;
}
