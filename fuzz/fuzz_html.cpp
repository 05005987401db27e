// libFuzzer target for the HTML importer: any input ends in a document (or a refusal of one
// too big to lay out) that saves as a card body.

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
    QString error;
    if (!doc.loadHtml(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)), &error)) return 0;
    qdx::XmlDocument xml;
    doc.saveToCard(xml.root()->appendChild("card"));
    return 0;
}
