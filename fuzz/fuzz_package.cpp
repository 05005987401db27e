// libFuzzer target for the package (zip) reader: version probe, protection probe and the
// document read, with a password offered once. Any input ends in a document or an error.

#include "core/CardModel.h"
#include "core/Container.h"

#include <QFile>

#include <unistd.h>

#include <cstdint>
#include <optional>

namespace {

// The readers take a file name; a file in memory keeps the disk out of the loop.
QString InputFile()
{
    static const QString name = QStringLiteral("/dev/shm/qdx-fuzz-package-%1.qdx").arg(::getpid());
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile f(InputFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    (void)qdx::GetQDXfileVersion(InputFile());
    (void)qdx::IsFileProtected(InputFile());
    int asked = 0;
    qdx::ReadResult r = qdx::ReadCompressedDocument(InputFile(), [&asked]() -> std::optional<QString> {
        if (asked++ > 0) return std::nullopt;
        return QStringLiteral("password");
    });
    if (r.ok() && r.document) {
        qdx::tCardFile file;
        file.Adopt(std::move(r.document));
        file.RemoveDeletedCardsFromGroups();
        (void)file.XMLTree().toByteArray();
    }
    return 0;
}
