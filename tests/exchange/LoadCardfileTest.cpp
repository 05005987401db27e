/*
 * Checks reading card files in two ways, importing into a file that already exists and opening one
 * as the window does, with prompts answered from a script. A test queues passwords and button
 * answers in ui, runs the read, then inspects the messages, progress captions and prompt counts
 * that ui gathered. The card files are first written to a temporary directory, by WriteContainer
 * or by hand. Since ui keeps its record throughout a test, loops that count messages clear them
 * before each read.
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
    // Declared before scope, which takes its address: members are set up in this order and torn
    // down in reverse, so ui outlives the scope that points to it.
    ScriptedPrompt ui;
    PromptScope scope{&ui};
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Opening as the window does: what was read goes into f with its protection.
    static PromptedRead open(tCardFile& f, const QString& fileName)
    {
        PromptedRead r = ReadCardFileAsking(fileName, ReadPurpose::Open);
        if (r.read) Adopt(f, std::move(r.read));
        return r;
    }
};

}  // namespace

TEST_F(LoadCardfileTest, ImportReadingUsesItsOwnMessagesAndPassword)
{
    makeZip(path("p.qdx"), {{"qdxfile4.xml", kDoc}}, "pw");
    // A package whose entry fails its CRC: damaged, not protected, so no password is asked.
    makeZip(path("damaged.qdx"), {{"qdxfile4.xml", kDoc}});
    QByteArray zip = readFile(path("damaged.qdx"));
    // The stored checksum sits 14 bytes into the local header and 16 into the central directory
    // record. Flipping the same bit in both keeps the two copies in agreement, so it is the data
    // that disagrees. The package has a single entry, hence the first match of each signature is
    // the right one.
    for (const auto& [signature, crcAt] :
         {std::pair{QByteArray("PK\x03\x04", 4), 14}, {QByteArray("PK\x01\x02", 4), 16}})
        zip[zip.indexOf(signature) + crcAt] ^= 1;
    writeFile(path("damaged.qdx"), zip);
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
        {"damaged.qdx", std::nullopt,
         "The card file is damaged: its document entry cannot be read (its data fails its CRC check)"},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        // nullopt plays a cancelled password prompt. In the damaged case it must stay unused: had
        // a prompt come up, the message would be the one for a missing password.
        ui.passwords = {c.password};
        const bool ok = LoadCardfile_v4(target, path(c.file));
        EXPECT_EQ(ok, *c.message == 0) << c.file;
        if (*c.message) {
            ASSERT_EQ(ui.messages.size(), 1u) << c.file;
            EXPECT_EQ(ui.messages[0].text, c.message);
        } else {
            EXPECT_EQ(target.Cards().GetCard(0)->Title(), "One");
        }
        EXPECT_EQ(target.Password(), "mine");
    }
    EXPECT_TRUE(ui.progressCaptions.contains(QStringLiteral("Importing file")));
}

TEST_F(LoadCardfileTest, OpeningShowsProgressAndNothingElse)
{
    tCardFile f;
    f.Cards().AddNewCard(QStringLiteral("One"));
    for (const char* name : {"out.qdx", "out.QDXX"}) {
        ASSERT_TRUE(WriteContainer(f, path(name)));
        tCardFile g;
        ASSERT_TRUE(open(g, path(name)).read.ok()) << name;
        EXPECT_EQ(g.XMLTree().toByteArray(), f.XMLTree().toByteArray());
    }
    EXPECT_EQ(ui.passwordPrompts, 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.progressCaptions, QStringList({"Opening file", "Opening file"}));
    EXPECT_EQ(ui.progressOpen, 0);
}

TEST_F(LoadCardfileTest, ProtectedFilesAskOnceAndKeepTheirPassword)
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
    ASSERT_TRUE(open(g, path("p.qdx")).read.ok());
    EXPECT_EQ(g.Password(), "pässword");
    EXPECT_TRUE(g.EncryptOnSave());
    EXPECT_EQ(g.Encryption(), ProtectionMethod::Aes256);
    // The test never sets a password on g, so p2.qdx asks for the same one below only if opening
    // p.qdx carried it over.
    ASSERT_TRUE(WriteContainer(g, path("p2.qdx")));
    tCardFile h;
    ui.passwords = {QStringLiteral("pässword")};
    ASSERT_TRUE(open(h, path("p2.qdx")).read.ok());
    EXPECT_EQ(h.Cards().GetCard(0)->Title(), "secret card");

    // Cancel and wrong password leave the open file and its protection alone.
    struct Case {
        std::optional<QString> password;
        const char* message;
    };
    const Case cases[] = {{std::nullopt, "password not entered"},
                          {QStringLiteral("wrong"), "zip stream error or wrong password"}};
    for (const auto& c : cases) {
        ui.messages.clear();
        ui.passwords = {c.password};
        // Retry is handed back to the caller, not acted on: one message appears and r.retry is
        // set.
        ui.answers = {Button::Retry};
        const PromptedRead r = open(h, path("p.qdx"));
        EXPECT_FALSE(r.read.ok());
        EXPECT_TRUE(r.retry);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_EQ(ui.messages[0].buttons, Button::Cancel | Button::Retry);
        EXPECT_EQ(h.Password(), "pässword");
        EXPECT_EQ(h.Cards().GetCard(0)->Title(), "secret card");
    }
    EXPECT_EQ(ui.progressOpen, 0);

    // Saving a protected file as .qdxx writes it plain.
    ASSERT_TRUE(WriteContainer(h, path("plain.QDXX")));
    // The title is found in the raw bytes although h still holds a password, and although the
    // extension is in capitals.
    EXPECT_TRUE(readFile(path("plain.QDXX")).contains("secret card"));
}

TEST_F(LoadCardfileTest, DamagedDocumentsAreRefusedWithoutHarm)
{
    // The package is well formed here and the XML inside breaks off, whereas the .qdxx is bare XML
    // cut within an attribute. Each must fail at the document and report once, which gives the two
    // messages counted below.
    makeZip(path("bad.qdx"), {{"qdxfile4.xml", "<?xml version=\"1.0\"?>\r\n<quiddex version=\"4\">\r\n<cards>"}});
    writeFile(path("bad.qdxx"), "<?xml version=\"1.0\"?>\r\n<quiddex version=\"4\">\r\n<cards title=\"unclosed>");
    tCardFile f;
    f.Cards().AddNewCard(QStringLiteral("still here"));
    EXPECT_FALSE(open(f, path("bad.qdx")).read.ok());
    EXPECT_FALSE(open(f, path("bad.qdxx")).read.ok());
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QLatin1String("The card file is damaged")));
    EXPECT_EQ(f.Cards().CardsCount(), 1);
    EXPECT_EQ(f.Cards().GetCard(0)->Title(), "still here");
}
