#include "richtext/ScanUrl.h"

#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"

namespace qdx {

int ScanUrls(QTextDocument& body)
{
    // Links take their style from the body's style sheet, which only a RichDocument has.
    RichDocument* rich = RichDocument::owning(&body);
    Q_ASSERT_X(rich, "ScanUrls", "the body is not a RichDocument's");
    return rich ? ScanUrls(*rich) : 0;
}

}  // namespace qdx
