// libFuzzer target for the Markdown note reader: front matter, md4c and the HTML import on any
// bytes end in a card (or its plain text), whose body saves.

#include "core/CardModel.h"
#include "exchange/MarkdownFolder.h"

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
    qdx::tCardFile file;
    QStringList problems;
    qdx::AddMarkdownNote(file, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                         QStringLiteral("note.md"), &problems);
    return 0;
}
