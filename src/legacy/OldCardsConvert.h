#pragma once

// Old-card records into cards of the current model, and cards back into a version-3 file.

#include "core/IoResult.h"

#include <QString>

#include <functional>
#include <vector>

namespace qdx {

class TCrdList;
class tCardFile;
class TCard;

struct ConvertOptions {
    bool forOpen = false;  // opening (not importing): unused styles go, the icon is none
    std::function<void(int index)> progress;
};

// Appends one card per record, in list order. Bodies starting with "{\rtf" are RTF, any other
// body plain text, one paragraph per line.
void ConvertOldCards(const TCrdList& list, tCardFile& target, const ConvertOptions& options = {});

// Writes the cards as a version-3 file at path (replacing it). With listOnly every record is a
// single empty line. A card whose stamp cannot be read as a time stops the export and nothing
// is written.
IoResult Export_qdx_3(const std::vector<const TCard*>& cards, const QString& path, bool listOnly = false);

}  // namespace qdx
