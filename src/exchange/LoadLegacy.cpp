/*
 * Reads version 1-3 card files and Microsoft Cardfile files and turns their cards into cards of
 * the current model. Old files go through readOld, which talks to the user and keeps the password,
 * and then through convert; the import and the window differ in what they do after a failure and
 * with the password. Cardfile files skip that path: their cards are appended one by one as plain
 * text.
 */
#include "exchange/LoadLegacy.h"
#include "exchange/PlainTextCard.h"

#include "core/CardModel.h"
#include "core/Container.h"
#include "core/UserPrompt.h"
#include "exchange/LoadCardfile.h"
#include "legacy/Cardfile.h"
#include "legacy/OldCardsConvert.h"
#include "legacy/OldFile.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QFile>
#include <QTextDocument>

#include <optional>

namespace qdx {

namespace {

struct OldRead {
    TCrdList list;
    OldReadResult result;
    // The last answer to the password prompt; Open_v1_3 needs it to protect the converted file.
    std::optional<QString> password;
};

OldRead readOld(const QString& path)
{
    OldRead r;
    // The progress window steps aside for the password prompt.
    std::optional<ProgressGuard> progress;
    if (GetQDXfileVersion(path) == FileVersion::Version3) progress.emplace(QStringLiteral("Open version 3 file"), 100);
    r.result = ReadOldFile(path, r.list, [&] {
        const bool shown = progress.has_value();
        progress.reset();
        r.password = AskPassword(path);
        // Reopened only if it was showing, so a file that started without a progress window does
        // not gain one.
        if (shown) progress.emplace(QStringLiteral("Open version 3 file"), 100);
        return r.password;
    });
    progress.reset();
    if (!r.result) {
        ShowError(r.result.message);
        return r;
    }
    if (r.result.wrongIndexVersion) ShowInfo(OldIncorrectVersionMessage());
    if (!r.result.skippedTitles.isEmpty()) ShowWarning(OldSkippedMessage(path, r.result.skippedTitles));
    return r;
}

void convert(const TCrdList& list, tCardFile& target, bool forOpen)
{
    ProgressGuard progress(QStringLiteral("Converting to version 4"), int(list.cards.size()) - 1, false);
    ConvertOptions options;
    options.forOpen = forOpen;
    options.progress = [](int i) { SetProgress(i); };
    ConvertOldCards(list, target, options);
}

}  // namespace

bool LoadCardfile_v1_3(tCardFile& target, const QString& path, int* skipped)
{
    const OldRead r = readOld(path);
    if (skipped) *skipped = int(r.result.skippedTitles.size());
    convert(r.list, target, false);
    return r.result.ok();
}

bool Open_v1_3(tCardFile& target, const QString& path, int* skipped)
{
    const OldRead r = readOld(path);
    if (skipped) *skipped = int(r.result.skippedTitles.size());
    // Left before Reset, so a failed read keeps the target's present content.
    if (!r.result) return false;
    target.Reset();
    convert(r.list, target, true);
    // All three conditions must hold: without a non-empty password the converted file is set
    // unprotected with the default method.
    const bool keepPassword = r.result.wasProtected && r.password && !r.password->isEmpty();
    target.setProtection(keepPassword ? *r.password : QString(), keepPassword);
    // The converted file keeps the traditional method of its old package until the user
    // chooses another in File > Protect.
    target.setEncryption(keepPassword ? ProtectionMethod::ZipCrypto : kDefaultProtection);
    return true;
}

bool LoadCardfile_CRD(tCardFile& target, const QString& path)
{
    QFile f(path);
    QByteArray data;
    if (f.open(QIODevice::ReadOnly)) data = f.readAll();
    const CardfileResult r = ReadCardfile(data);
    if (!r.recognised) {
        ShowError(QStringLiteral("Probably ") + path + QStringLiteral(" is not Microsoft CRD file."));
        return false;
    }
    if (!r) {
        ShowError(path + QStringLiteral(": ") + r.message);
        return false;
    }
    // The maximum is the last index, not the count: five cards report 0 to 4.
    ProgressGuard progress(QStringLiteral("Importing file"), int(r.cards.size()) - 1, false);
    RichDocument body;
    const StyleSheet sheet = StyleSheet::factoryTemplates();
    for (size_t i = 0; i < r.cards.size(); ++i) {
        SetProgress(int(i));
        const CardfileCard& c = r.cards[i];
        QString text = c.text;
        // The picture note gets a line of its own after the text, or stands alone when the card
        // has no text.
        if (c.hadPicture) text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + CardfilePictureNote();
        AddPlainTextCard(target, body, sheet, c.title, text);
    }
    return true;
}

}  // namespace qdx
