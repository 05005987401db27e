/*
 * Reads version-4 card files, compressed or not, into a target that adopts the document only after
 * a successful read. Failures are reported through the user prompt.
 */
#include "exchange/LoadCardfile.h"

#include "core/CardModel.h"
#include "core/Container.h"
#include "core/UserPrompt.h"

namespace qdx {

std::optional<QString> AskPassword(const QString& fileName)
{
    return prompt().password(QStringLiteral("Password Dialog"), QStringLiteral("Enter password:"), fileName);
}

bool LoadCardfile_v4(tCardFile& target, const QString& fileName)
{
    // The result describes the first attempt alone: when a Retry succeeds, the target is filled
    // and false is still returned. LoadForImport therefore also checks whether the scratch file
    // holds anything.
    bool first = true;
    bool firstOk = false;
    for (;;) {
        ReadResult r;
        {
            ProgressGuard progress(QStringLiteral("Importing file"), 100);
            r = ReadCompressedDocument(fileName, [&fileName] { return AskPassword(fileName); });
        }
        if (r.status == ReadResult::Ok) {
            target.Adopt(std::move(r.document));
            if (first) firstOk = true;
            return firstOk;
        }
        const QString msg = ReadFailureMessage(r, true, false);
        const Button b =
            prompt().message(MessageKind::Error, msg, int(Button::Cancel) | int(Button::Retry), Button::Cancel);
        if (b != Button::Retry) return firstOk;
        first = false;
    }
}

bool LoadCardfile_v40(tCardFile& target, const QString& fileName)
{
    ReadResult r;
    {
        ProgressGuard progress(QStringLiteral("Importing file"), 100);
        r = ReadUncompressedDocument(fileName);
    }
    if (r.status == ReadResult::Ok) {
        target.Adopt(std::move(r.document));
    } else {
        // The import goes on with an empty target; say why nothing came in.
        ShowError(ReadFailureMessage(r, true, false));
    }
    return true;
}

}  // namespace qdx
