// libFuzzer target for the RTF reader: any input ends in a document or an error.

#include "core/XmlTree.h"
#include "richtext/RichDocument.h"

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
    qdx::RichDocument doc;
    doc.loadRtf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // What was read must save as a body.
    qdx::XmlDocument xml;
    doc.saveToCard(xml.root()->appendChild("card"));
    return 0;
}
