/*
 * Writes card files into a temporary directory with WriteContainer, or plants broken ones by hand,
 * then reads them back through OpenFile_v4 for .qdx and OpenFile_v40 for .qdxx. A scripted prompt
 * stands in for the user: tests load it with passwords and answers beforehand and afterwards
 * inspect the messages and progress it recorded. Failed opens are aimed at a tCardFile that
 * already holds a card, so any partial overwrite shows up.
 */
#include "core/CardModel.h"
#include "core/Container.h"
#include "mainwindow/files/OpenVersion4.h"
#include "support/ScriptedPrompt.h"
#include "support/ZipFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;
using namespace qdx::fixture;

namespace {

class OpenVersion4Test : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt ui;
    // Holds a pointer to ui, so it must stay declared after it: members are destroyed in reverse
    // order, and the scope has to go first.
    PromptScope scope{&ui};
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

}  // namespace

TEST_F(OpenVersion4Test, OpeningShowsProgressAndNothingElse)
{
    tCardFile f;
    f.Cards().AddNewCard(QStringLiteral("One"));
    for (const char* name : {"out.qdx", "out.QDXX"}) {
        ASSERT_TRUE(WriteContainer(f, path(name)));
        tCardFile g;
        // The comparison is case-sensitive: "out.QDXX" gives true and goes to OpenFile_v40,
        // "out.qdx" gives false and goes to OpenFile_v4.
        const bool plain = QString::fromUtf8(name).endsWith(QLatin1String("QDXX"));
        const OpenResult r = plain ? OpenFile_v40(g, path(name)) : OpenFile_v4(g, path(name));
        ASSERT_TRUE(r.ok) << name;
        EXPECT_EQ(r.status, ReadResult::Ok);
        EXPECT_EQ(g.XMLTree().toByteArray(), f.XMLTree().toByteArray());
    }
    EXPECT_EQ(ui.passwordPrompts, 0);
    EXPECT_TRUE(ui.messages.empty());
    // One caption per loop pass, so changing the list of names changes this expectation too.
    EXPECT_EQ(ui.progressCaptions, QStringList({"Opening file", "Opening file"}));
    EXPECT_EQ(ui.progressOpen, 0);
}

TEST_F(OpenVersion4Test, ProtectedFilesAskOnceAndKeepTheirPassword)
{
    tCardFile f;
    f.Cards().AddNewCard(QStringLiteral("secret card"));
    f.setProtection(QStringLiteral("pässword"), true);
    ASSERT_TRUE(WriteContainer(f, path("p.qdx")));
    EXPECT_TRUE(IsFileProtected(path("p.qdx")));
    EXPECT_EQ(readFile(path("p.qdx")).indexOf("secret card"), -1);

    // Right password: opened, protection state taken over, saved again with it.
    tCardFile g;
    ui.passwords = {QStringLiteral("pässword")};
    ASSERT_TRUE(OpenFile_v4(g, path("p.qdx")).ok);
    EXPECT_EQ(g.Password(), "pässword");
    EXPECT_TRUE(g.EncryptOnSave());
    EXPECT_EQ(g.Encryption(), ProtectionMethod::Aes256);
    ASSERT_TRUE(WriteContainer(g, path("p2.qdx")));
    tCardFile h;
    ui.passwords = {QStringLiteral("pässword")};
    ASSERT_TRUE(OpenFile_v4(h, path("p2.qdx")).ok);
    EXPECT_EQ(h.Cards().GetCard(0)->Title(), "secret card");

    // Cancel and wrong password leave the open file and its protection alone.
    struct Case {
        // nullopt stands for a cancelled prompt, which is distinct from entering a wrong or empty
        // string.
        std::optional<QString> password;
        const char* message;
    };
    const Case cases[] = {{std::nullopt, "password not entered"},
                          {QStringLiteral("wrong"), "zip stream error or wrong password"}};
    for (const auto& c : cases) {
        // The messages pile up across opens, so without this the second case would count two
        // instead of one.
        ui.messages.clear();
        ui.passwords = {c.password};
        ui.answers = {Button::Retry};
        // h still holds the card and password loaded from p2.qdx, which the checks below expect to
        // survive.
        OpenResult r = OpenFile_v4(h, path("p.qdx"));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.retry);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_EQ(ui.messages[0].buttons, int(Button::Cancel) | int(Button::Retry));
        EXPECT_EQ(h.Password(), "pässword");
        EXPECT_EQ(h.Cards().GetCard(0)->Title(), "secret card");
    }
    EXPECT_EQ(ui.progressOpen, 0);

    // Saving a protected file as .qdxx writes it plain.
    ASSERT_TRUE(WriteContainer(h, path("plain.QDXX")));
    EXPECT_TRUE(readFile(path("plain.QDXX")).contains("secret card"));
}

TEST_F(OpenVersion4Test, DamagedDocumentsAreRefusedWithoutHarm)
{
    // The XML breaks off with cards and quiddex still open; the .qdxx below instead breaks inside
    // an attribute value.
    makeZip(path("bad.qdx"), {{"qdxfile4.xml", "<?xml version=\"1.0\"?>\r\n<quiddex version=\"4\">\r\n<cards>"}});
    writeFile(path("bad.qdxx"), "<?xml version=\"1.0\"?>\r\n<quiddex version=\"4\">\r\n<cards title=\"unclosed>");
    tCardFile f;
    f.Cards().AddNewCard(QStringLiteral("still here"));
    EXPECT_FALSE(OpenFile_v4(f, path("bad.qdx")).ok);
    EXPECT_FALSE(OpenFile_v40(f, path("bad.qdxx")).ok);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QLatin1String("The card file is damaged")));
    EXPECT_EQ(f.Cards().CardsCount(), 1);
    EXPECT_EQ(f.Cards().GetCard(0)->Title(), "still here");
}
