#include "core/CardModel.h"
#include "core/Container.h"
#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>

using namespace qdx;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a package with libzip directly, independent of the writer under test.
void makeZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& entries,
             const char* password = nullptr)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : entries) {
        zip_source_t* s = zip_source_buffer(za, strdup(data.c_str()), data.size(), 1);
        zip_int64_t idx = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(idx, 0);
        if (password) zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE, password);
    }
    ASSERT_EQ(zip_close(za), 0);
}

const std::string kDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<quiddex version=\"4\" subversion=\"02\">\r\n<cards>\r\n"
    "<card UID=\"c1\" title=\"One\" />\r\n</cards>\r\n<groups />\r\n</quiddex>";

class ContainerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt ui;
    PromptScope scope{&ui};
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

}  // namespace

TEST_F(ContainerTest, VersionDetection)
{
    writeFile(path("v40.qdxx"), QByteArray::fromStdString(kDoc));
    writeFile(path("plain.qdx"), QByteArray::fromStdString(kDoc));  // extension plays no part
    writeFile(path("oneline.qdxx"), "<?xml version=\"1.0\"?><quiddex version=\"4\">");
    writeFile(path("attrfirst.qdxx"), "<?xml version=\"1.0\"?>\r\n<quiddex subversion=\"02\" version=\"4\">");
    writeFile(path("lf.qdxx"), "<?xml version=\"1.0\"?>\n<quiddex version=\"4\">");
    writeFile(path("v1.txt"), "QX4ZR Another cardfile 1.0\r\ncard");
    writeFile(path("v1xml.txt"), "<?xml QX4ZR Another cardfile\r\n<x/>");
    writeFile(path("other.txt"), "hello");
    writeFile(path("empty.txt"), "");
    makeZip(path("v4.qdx"), {{"qdxfile4.xml", kDoc}});
    makeZip(path("v2.qdx"), {{"card.TmP", "x"}});
    makeZip(path("v2b.qdx"), {{"card.~QD", "x"}});
    makeZip(path("v3.qdx"), {{"index.~i", "x"}, {"heap.~h", "y"}});
    makeZip(path("last3.qdx"), {{"qdxfile4.xml", kDoc}, {"x.~i", "x"}});
    makeZip(path("last4.qdx"), {{"x.~i", "x"}, {"qdxfile4.xml", kDoc}});
    makeZip(path("nomatch.zip"), {{"readme.txt", "x"}, {"a.~I", "x"}});
    writeFile(path("broken.zip"), "PK\x03\x04 not really");

    struct Case {
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"missing.qdx", -1}, {"v40.qdxx", 40},  {"plain.qdx", 40},  {"oneline.qdxx", 0}, {"attrfirst.qdxx", 0},
        {"lf.qdxx", 40},     {"v1.txt", 1},     {"v1xml.txt", 1},   {"other.txt", 0},    {"empty.txt", 0},
        {"v4.qdx", 4},       {"v2.qdx", 2},     {"v2b.qdx", 2},     {"v3.qdx", 3},       {"last3.qdx", 3},
        {"last4.qdx", 4},    {"nomatch.zip", 0}, {"broken.zip", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetQDXfileVersion(path(c.file)), c.code) << c.file;
}

TEST_F(ContainerTest, ProtectionTest)
{
    makeZip(path("open.qdx"), {{"qdxfile4.xml", kDoc}});
    makeZip(path("locked.qdx"), {{"qdxfile4.xml", kDoc}}, "secret");
    makeZip(path("empty.qdx"), {});
    writeFile(path("broken.qdx"), "PK\x03\x04 not really");
    EXPECT_FALSE(IsFileProtected(path("open.qdx")));
    EXPECT_TRUE(IsFileProtected(path("locked.qdx")));
    EXPECT_TRUE(IsFileProtected(path("broken.qdx")));
    // libzip refuses to write an archive without entries; an empty file is what remains.
    EXPECT_TRUE(IsFileProtected(path("empty.qdx")));
}

TEST_F(ContainerTest, WritesAndReadsBothContainers)
{
    tCardFile f;
    TCard* c = f.Cards().AddNewCard(QStringLiteral("Über & <more>"));
    c->XMLtag()->appendChild("document")->appendChild("text")->setText("body");
    f.Groups().AddNewGroup(QStringLiteral("G"))->AddCard(c);

    for (const char* name : {"out.qdx", "out.QDXX", "noext"}) {
        QString err;
        ASSERT_TRUE(WriteContainer(f, path(name), &err)) << name << err.toStdString();
        const bool plain = QString::fromUtf8(name).endsWith(QLatin1String("QDXX"));
        EXPECT_EQ(GetQDXfileVersion(path(name)), plain ? 40 : 4) << name;
        tCardFile g;
        OpenResult r = plain ? OpenFile_v40(g, path(name)) : OpenFile_v4(g, path(name));
        ASSERT_TRUE(r.ok) << name;
        ASSERT_EQ(g.Cards().CardsCount(), 1);
        EXPECT_EQ(g.Cards().GetCard(0)->Title(), "Über & <more>");
        EXPECT_EQ(g.Groups().GetGroup(0)->Members().first(), c->UID());
        EXPECT_EQ(g.XMLTree().toByteArray(), f.XMLTree().toByteArray());
    }
    EXPECT_EQ(ui.passwordPrompts, 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.progressOpen, 0);
    // No temporary files are left beside the targets.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(ContainerTest, ProtectedFilesAskOnceAndKeepTheirPassword)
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
    ASSERT_TRUE(WriteContainer(g, path("p2.qdx")));
    tCardFile h;
    ui.passwords = {QStringLiteral("pässword")};
    ASSERT_TRUE(OpenFile_v4(h, path("p2.qdx")).ok);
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
        ui.answers = {Button::Retry};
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

TEST_F(ContainerTest, WrongPasswordThatPassesTheCheckByteIsStillRefused)
{
    makeZip(path("p.qdx"), {{"qdxfile4.xml", kDoc}}, "right");
    // Find a wrong password whose check byte matches by chance (about 1 in 256).
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path("p.qdx")).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    QString lucky;
    for (int i = 0; i < 100000 && lucky.isEmpty(); ++i) {
        const std::string pw = "wrong" + std::to_string(i);
        if (zip_file_t* zf = zip_fopen_index_encrypted(za, 0, 0, pw.c_str())) {
            zip_fclose(zf);
            lucky = QString::fromStdString(pw);
        }
    }
    zip_discard(za);
    ASSERT_FALSE(lucky.isEmpty());
    ReadResult r = ReadCompressedDocument(path("p.qdx"), [&] { return std::optional<QString>(lucky); });
    EXPECT_EQ(r.status, ReadResult::WrongPasswordOrDamaged);
    EXPECT_EQ(r.document, nullptr);
}

TEST_F(ContainerTest, ImportReadingUsesItsOwnMessagesAndPassword)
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

TEST_F(ContainerTest, DamagedDocumentsAreRefusedWithoutHarm)
{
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

TEST_F(ContainerTest, AFailedWriteLeavesTheTargetUntouched)
{
    tCardFile f;
    // Text that does not compress, so the package outgrows the limit below too.
    QByteArray noise;
    quint32 x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.append(char('a' + (x >> 16) % 26));
    }
    f.Cards().AddNewCard(QString::fromLatin1(noise));
    for (const char* name : {"keep.qdx", "keep.qdxx"}) {
        writeFile(path(name), "previous content");
        // A file-size limit makes the write fail half-way, as a full disk would.
        struct rlimit old;
        ::getrlimit(RLIMIT_FSIZE, &old);
        auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        QString err;
        const bool ok = WriteContainer(f, path(name), &err);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(ok) << name;
        EXPECT_FALSE(err.isEmpty()) << name;
        EXPECT_EQ(readFile(path(name)), "previous content") << name;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
