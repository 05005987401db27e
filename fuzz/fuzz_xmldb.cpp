// libFuzzer target for the XML database reader: any input ends in cards or a message.

#include "core/CardModel.h"
#include "exchange/XmlDatabase.h"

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
    const qdx::IoResult r = qdx::ReadXmlDatabase(
        scratch, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("fuzz.xmldb"));
    if (!r && r.message.isEmpty()) __builtin_trap();  // a failure always says why
    return 0;
}
