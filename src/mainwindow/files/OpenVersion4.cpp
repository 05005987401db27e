/*
 * Reads a version-4 file into a separate ReadResult and hands its document to the card file only
 * when the status is Ok. The compressed path can ask for a password and offer Retry, the
 * uncompressed one does neither. Retry is only reported in the result, so the caller has to start
 * the next attempt.
 */
#include "mainwindow/files/OpenVersion4.h"

#include "core/CardModel.h"
#include "core/FileAccess.h"
#include "core/UserPrompt.h"
#include "exchange/LoadCardfile.h"

#include <optional>

namespace qdx {

OpenResult OpenFile_v4(tCardFile& file, const QString& fileName)
{
    OpenResult result;
    ReadResult r;
    {
        // The progress window closes on every path, and steps aside for the password prompt.
        std::optional<ProgressGuard> progress(std::in_place, QStringLiteral("Opening file"), 100);
        r = ReadCompressedDocument(fileName, [&]() {
            // Runs when the reader wants a password. If the prompt yields none, the progress
            // window stays closed.
            progress.reset();
            auto pw = AskPassword(fileName);
            if (pw) progress.emplace(QStringLiteral("Opening file"), 100);
            return pw;
        });
    }
    result.status = r.status;
    if (r.status == ReadResult::Ok) {
        file.Adopt(std::move(r.document));
        // Both settings are written for an unprotected file too, with an empty password and the
        // default method, so the previous file's values do not carry over.
        file.setProtection(r.wasProtected ? r.password : QString(), r.wasProtected);
        file.setEncryption(r.wasProtected ? r.method : kDefaultProtection);
        result.ok = true;
        return result;
    }
    const QString msg = ReadFailureMessage(r, false, GetFileSizeOf(fileName) > kLargeFileSize);
    const Button b =
        prompt().message(MessageKind::Error, msg, int(Button::Cancel) | int(Button::Retry), Button::Cancel);
    result.retry = b == Button::Retry;
    return result;
}

OpenResult OpenFile_v40(tCardFile& file, const QString& fileName)
{
    OpenResult result;
    ReadResult r;
    {
        ProgressGuard progress(QStringLiteral("Opening file"), 100);
        r = ReadUncompressedDocument(fileName);
    }
    result.status = r.status;
    if (r.status == ReadResult::Ok) {
        file.Adopt(std::move(r.document));
        result.ok = true;
        return result;
    }
    ShowError(ReadFailureMessage(r, false, false));
    return result;
}

}  // namespace qdx
