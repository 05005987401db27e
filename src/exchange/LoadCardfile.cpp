/*
 * Puts the progress window, the password prompt and the failure box around the card file reader.
 * ReadCardFileAsking makes a single attempt and reports in retry whether the user wants another;
 * LoadCardfile_v4 repeats it until a document is adopted or Retry is not chosen.
 */
#include "exchange/LoadCardfile.h"

#include "core/CardModel.h"
#include "core/FileAccess.h"
#include "core/UserPrompt.h"

namespace qdx {

std::optional<QString> AskPassword(const QString& fileName)
{
    return prompt().password(QStringLiteral("Password Dialog"), QStringLiteral("Enter password:"), fileName);
}

PromptedRead ReadCardFileAsking(const QString& fileName, ReadPurpose purpose)
{
    const bool forImport = purpose == ReadPurpose::Import;
    const QString caption = forImport ? QStringLiteral("Importing file") : QStringLiteral("Opening file");
    PromptedRead out;
    {
        // The progress window closes on every path, and steps aside for the password prompt.
        std::optional<ProgressGuard> progress(std::in_place, caption, 100);
        out.read = ReadCardFile(fileName, [&]() {
            progress.reset();
            auto pw = AskPassword(fileName);
            // A cancelled prompt leaves the window closed, as there is nothing more to show
            // progress for.
            if (pw) progress.emplace(caption, 100);
            return pw;
        });
    }
    if (out.read) return out;
    const bool package = out.read.version == FileVersion::Compressed;
    const bool large = package && !forImport && GetFileSizeOf(fileName) > kLargeFileSize;
    const QString msg = ReadFailureMessage(out.read, forImport, large);
    if (!package) {
        ShowError(msg);
        return out;
    }
    const Button b = prompt().message(MessageKind::Error, msg, Button::Cancel | Button::Retry, Button::Cancel);
    out.retry = b == Button::Retry;
    return out;
}

bool LoadCardfile_v4(tCardFile& target, const QString& fileName)
{
    for (;;) {
        PromptedRead r = ReadCardFileAsking(fileName, ReadPurpose::Import);
        if (r.read) {
            target.Adopt(std::move(r.read.document));
            return true;
        }
        // Only a package can come back with retry set, so a failed plain file ends the loop on its
        // first pass.
        if (!r.retry) return r.read.version == FileVersion::Uncompressed;
    }
}

}  // namespace qdx
