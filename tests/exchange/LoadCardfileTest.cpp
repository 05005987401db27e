/*
 * Reads small zip archives through LoadCardfile_v4 while a scripted prompt supplies the password
 * and records the messages. One target serves all the cases, so the protection given to it
 * beforehand can be checked again after each load, whether that load succeeded or failed.
 */
#include "core/CardModel.h"
#include "exchange/LoadCardfile.h"
#include "support/ScriptedPrompt.h"
#include "support/ZipFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;
using namespace qdx::fixture;

namespace {

const std::string& kDoc = kOneCardDoc;

class LoadCardfileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt ui;
    PromptScope scope{&ui};
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

}  // namespace

TEST_F(LoadCardfileTest, ImportReadingUsesItsOwnMessagesAndPassword)
{
    makeZip(path("p.qdx"), {{"qdxfile4.xml", kDoc}}, "pw");
    makeZip(path("noentry.qdx"), {{"other.xml", kDoc}});
    tCardFile target;
    target.setProtection(QStringLiteral("mine"), true);

    struct Case {
        const char* file;
        std::optional<QString> password;
        const char* message;  // "" when it succeeds
    };
    const Case cases[] = {
        {"p.qdx", QStringLiteral("pw"), ""},
        {"p.qdx", std::nullopt, "password not entered"},
        {"p.qdx", QStringLiteral("bad"), "wrong password"},
        {"noentry.qdx", std::nullopt, "zip stream error"},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        // Refilled for each case so that an unused answer can't serve the next load; nullopt
        // stands for a prompt that was left without a password.
        ui.passwords = {c.password};
        const bool ok = LoadCardfile_v4(target, path(c.file));
        EXPECT_EQ(ok, *c.message == 0) << c.file;
        if (*c.message) {
            ASSERT_EQ(ui.messages.size(), 1u) << c.file;
            EXPECT_EQ(ui.messages[0].text, c.message);
        } else {
            EXPECT_EQ(target.Cards().GetCard(0)->Title(), "One");
        }
        // "pw" opens the archive, but the target keeps "mine": a password typed for reading must
        // not replace the target's own.
        EXPECT_EQ(target.Password(), "mine");
    }
    EXPECT_TRUE(ui.progressCaptions.contains(QStringLiteral("Importing file")));
}
