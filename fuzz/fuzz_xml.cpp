// The card-file XML reader and the model on top of it, fed arbitrary bytes.

#include "core/CardModel.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qdx::XmlBuffer buf = qdx::allocateXmlBuffer(size);
    std::memcpy(buf.get(), data, size);
    buf[size] = 0;
    qdx::tCardFile file;
    if (file.LoadFromBuffer(std::move(buf), size)) {
        file.RemoveDeletedCardsFromGroups();
        file.UpdateSubversion();
        (void)file.XMLTree().toByteArray();
    }
    return 0;
}
