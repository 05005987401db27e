#include "richtext/ScanUrl.h"

namespace qdx {

// Finds nothing yet: readers of old and foreign files already call it where links belong.
int ScanUrls(QTextDocument&) { return 0; }

}  // namespace qdx
