#include "core/CardModel.h"
#include "core/Container.h"
#include "core/XmlTree.h"
#include "support/FailingDevice.h"
#include "support/ScriptedPrompt.h"
#include "support/ZipFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zip.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

using namespace qdx;
using namespace qdx::fixture;

namespace {

const std::string& kDoc = kOneCardDoc;

// Reads a card file back the way the program opens it.
IoResult readInto(tCardFile& target, const QString& fileName, const PasswordAsker& askPassword = {})
{
    ReadResult r = ReadCardFile(fileName, askPassword);
    if (r) Adopt(target, std::move(r));
    return r;
}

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
        {"missing.qdx", -1}, {"v40.qdxx", 40},   {"plain.qdx", 40}, {"oneline.qdxx", 0}, {"attrfirst.qdxx", 0},
        {"lf.qdxx", 40},     {"v1.txt", 1},      {"v1xml.txt", 1},  {"other.txt", 0},    {"empty.txt", 0},
        {"v4.qdx", 4},       {"v2.qdx", 2},      {"v2b.qdx", 2},    {"v3.qdx", 3},       {"last3.qdx", 3},
        {"last4.qdx", 4},    {"nomatch.zip", 0}, {"broken.zip", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(int(GetQDXfileVersion(path(c.file))), c.code) << c.file;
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
        const IoResult w = WriteContainer(f, path(name));
        ASSERT_TRUE(w) << name << w.message.toStdString();
        const bool plain = QString::fromUtf8(name).endsWith(QLatin1String("QDXX"));
        EXPECT_EQ(int(GetQDXfileVersion(path(name))), plain ? 40 : 4) << name;
        tCardFile g;
        ASSERT_TRUE(readInto(g, path(name))) << name;
        ASSERT_EQ(g.Cards().CardsCount(), 1);
        EXPECT_EQ(g.Cards().GetCard(0)->Title(), "Über & <more>");
        EXPECT_EQ(g.Groups().GetGroup(0)->Members().first(), c->UID());
        EXPECT_EQ(g.XMLTree().toByteArray(), f.XMLTree().toByteArray());
    }
    // Core reads and writes without a word to the user.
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

    int asked = 0;
    auto answer = [&asked](std::optional<QString> password) -> PasswordAsker {
        return [&asked, password] {
            ++asked;
            return password;
        };
    };

    // Right password: opened, protection state taken over, saved again with it.
    tCardFile g;
    ASSERT_TRUE(readInto(g, path("p.qdx"), answer(QStringLiteral("pässword"))));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g.Password(), "pässword");
    EXPECT_TRUE(g.EncryptOnSave());
    ASSERT_TRUE(WriteContainer(g, path("p2.qdx")));
    tCardFile h;
    ASSERT_TRUE(readInto(h, path("p2.qdx"), answer(QStringLiteral("pässword"))));
    EXPECT_EQ(h.Cards().GetCard(0)->Title(), "secret card");

    // Cancel and wrong password leave the open file and its protection alone.
    struct Case {
        std::optional<QString> password;
        IoResult::Status status;
    };
    const Case cases[] = {{std::nullopt, IoResult::PasswordNotEntered},
                          {QStringLiteral("wrong"), IoResult::WrongPasswordOrDamaged}};
    for (const auto& c : cases) {
        const IoResult r = readInto(h, path("p.qdx"), answer(c.password));
        EXPECT_FALSE(r);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(h.Password(), "pässword");
        EXPECT_EQ(h.Cards().GetCard(0)->Title(), "secret card");
    }
    EXPECT_EQ(asked, 4);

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

TEST_F(ContainerTest, DamagedDocumentsAreRefusedWithoutHarm)
{
    makeZip(path("bad.qdx"), {{"qdxfile4.xml", "<?xml version=\"1.0\"?>\r\n<quiddex version=\"4\">\r\n<cards>"}});
    writeFile(path("bad.qdxx"), "<?xml version=\"1.0\"?>\r\n<quiddex version=\"4\">\r\n<cards title=\"unclosed>");
    tCardFile f;
    f.Cards().AddNewCard(QStringLiteral("still here"));
    for (const char* name : {"bad.qdx", "bad.qdxx"}) {
        const IoResult r = readInto(f, path(name));
        EXPECT_EQ(r.status, IoResult::BadDocument) << name;
        EXPECT_FALSE(r.message.isEmpty()) << name;
    }
    EXPECT_EQ(f.Cards().CardsCount(), 1);
    EXPECT_EQ(f.Cards().GetCard(0)->Title(), "still here");
}

// Patches the uncompressed size of a package's only entry in both of its headers.
void declareSize(const QString& path, quint32 size)
{
    QByteArray zip = readFile(path);
    for (const auto& [signature, offset] :
         {std::pair{QByteArray("PK\x03\x04", 4), 22}, {QByteArray("PK\x01\x02", 4), 24}}) {
        const qsizetype at = zip.indexOf(signature);
        ASSERT_GE(at, 0);
        for (int i = 0; i < 4; ++i) zip[at + offset + i] = char((size >> (8 * i)) & 0xFF);
    }
    writeFile(path, zip);
}

TEST_F(ContainerTest, ZipBombsStopWhileInflatingWithAReason)
{
    // A package that claims more than deflate can pack into its bytes, or whose entry holds
    // more than it declares, lies; both stop before the claimed memory is taken.
    makeZip(path("claims.qdx"), {{"qdxfile4.xml", kDoc}});
    declareSize(path("claims.qdx"), 1000000000);
    makeZip(path("liar.qdx"), {{"qdxfile4.xml", kDoc}});
    declareSize(path("liar.qdx"), 10);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"claims.qdx", "declares 1000000000 bytes, more than its"},
                 {"liar.qdx", "more than the 10 bytes it declares"}};
    for (const auto& c : cases) {
        const ReadResult r = ReadCompressedDocument(path(c.name), {});
        EXPECT_EQ(r.status, ReadResult::BadDocument) << c.name;
        EXPECT_TRUE(r.message.contains(QLatin1String(c.reason))) << c.name << ": " << r.message.toStdString();
        EXPECT_EQ(r.document, nullptr) << c.name;
    }
}

TEST_F(ContainerTest, EveryFileWrittenOpensAgainHoweverTightlyItPacks)
{
    // Honest documents pack a thousand times tighter than their text: a padded document made
    // elsewhere, and cards of separator lines written here, plain and protected.
    makeZip(path("blanks.qdx"), {{"qdxfile4.xml", "<?xml version=\"1.0\"?>\r\n<quiddex version=\"4\">" +
                                                      std::string(40u << 20, ' ') + "<cards /></quiddex>"}});
    EXPECT_TRUE(ReadCardFile(path("blanks.qdx"), {}));

    tCardFile f;
    std::string lines;
    for (int i = 0; i < 125000; ++i) lines += "========================================\n";
    for (int i = 0; i < 4; ++i) {
        TCard* c = f.Cards().AddNewCard(QStringLiteral("lines %1").arg(i));
        c->XMLtag()->appendChild("document")->appendChild("text")->setText(lines);
    }
    for (const auto& [name, method] : {std::pair{"plain.qdx", std::optional<ProtectionMethod>()},
                                       {"aes.qdx", ProtectionMethod::Aes256},
                                       {"zipcrypto.qdx", ProtectionMethod::ZipCrypto}}) {
        f.setProtection(method ? QStringLiteral("pw") : QString(), method.has_value());
        if (method) f.setEncryption(*method);
        ASSERT_TRUE(WriteContainer(f, path(name))) << name;
        EXPECT_LT(QFileInfo(path(name)).size() * 100, qint64(4 * lines.size())) << name;  // tighter than 100 to 1
        tCardFile g;
        ASSERT_TRUE(readInto(g, path(name), [] { return std::optional<QString>(QStringLiteral("pw")); })) << name;
        EXPECT_EQ(g.XMLTree().toByteArray(), f.XMLTree().toByteArray()) << name;
    }
}

namespace {

// Text that does not compress, so the package outgrows every limit below too.
void addIncompressibleCard(tCardFile& f)
{
    QByteArray noise;
    quint32 x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.append(char('a' + (x >> 16) % 26));
    }
    f.Cards().AddNewCard(QString::fromLatin1(noise));
}

}  // namespace

TEST_F(ContainerTest, AFailedWriteLeavesTheTargetUntouched)
{
    tCardFile f;
    addIncompressibleCard(f);
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (const char* name : {"keep.qdx", "keep.qdxx"}) {
        // Nothing written, a header's worth, a good part of the package.
        for (qint64 limit : {0, 30, 4096}) {
            writeFile(path(name), "previous content");
            IoResult r;
            {
                FailingWrites diskFull(limit);
                r = WriteContainer(f, path(name));
            }
            EXPECT_EQ(r.status, IoResult::CannotWrite) << name << " " << limit;
            EXPECT_EQ(r.message.count(full), 1) << r.message.toStdString();  // the reason, said once
            EXPECT_EQ(readFile(path(name)), "previous content") << name << " " << limit;
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ContainerTest, AFileThatTakesOnlyPartOfTheBytesNamesTheCause)
{
    // The system takes part of a write and refuses the rest (a full disk, a quota, a size
    // limit); here a file-size limit, so the cause is "File too large".
    tCardFile f;
    QByteArray noise;
    quint32 x = 987654321;
    for (int i = 0; i < 400000; ++i) {
        x = x * 1664525u + 1013904223u;
        noise.append(char('a' + (x >> 16) % 26));
    }
    f.Cards().AddNewCard(QString::fromLatin1(noise));
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const char* name : {"limited.qdx", "limited.qdxx"}) {
        writeFile(path(name), "previous content");
        struct rlimit limit = saved;
        limit.rlim_cur = 100 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const IoResult r = WriteContainer(f, path(name));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(r.status, IoResult::CannotWrite) << name;
        EXPECT_TRUE(r.message.contains(tooLarge)) << name << ": " << r.message.toStdString();
        EXPECT_EQ(readFile(path(name)), "previous content") << name;
    }
    std::signal(SIGXFSZ, oldHandler);
}

TEST_F(ContainerTest, AFileChangedByAnotherProgramSinceItWasReadIsNotReplaced)
{
    tCardFile f;
    f.Cards().AddNewCard(QStringLiteral("mine"));
    const QString other = path("other.qdx");
    const struct {
        const char* what;
        std::function<void(const QString&)> change;  // nullptr: nothing happens meanwhile
    } cases[] = {
        {"untouched", nullptr},
        {"replaced by a rename",
         [&](const QString& name) {
             QFile::copy(other, name + ".new");
             QFile::remove(name);
             QFile::rename(name + ".new", name);
         }},
        {"written in place", [](const QString& name) { writeFile(name, "their content"); }},
        {"removed", [](const QString& name) { QFile::remove(name); }},
    };
    for (const char* name : {"card.qdx", "card.qdxx"}) {
        for (const auto& c : cases) {
            ASSERT_TRUE(WriteContainer(f, other));
            ASSERT_TRUE(WriteContainer(f, path(name)));
            const DiskStamp read = DiskStamp::Of(path(name));
            if (c.change) c.change(path(name));
            const QByteArray theirs = readFile(path(name));
            const bool exists = QFileInfo::exists(path(name));
            const IoResult r = WriteContainer(f, path(name), read);
            if (!c.change) {
                EXPECT_TRUE(r) << name << " " << c.what;
                continue;
            }
            EXPECT_EQ(r.status, IoResult::ChangedOnDisk) << name << " " << c.what;
            EXPECT_TRUE(r.message.contains(QLatin1String("changed on disk"))) << r.message.toStdString();
            EXPECT_EQ(QFileInfo::exists(path(name)), exists) << name << " " << c.what;
            EXPECT_EQ(readFile(path(name)), theirs) << name << " " << c.what;
        }
    }
    // A file that was missing when read must still be missing.
    const DiskStamp missing = DiskStamp::Of(path("new.qdx"));
    writeFile(path("new.qdx"), "someone else's");
    EXPECT_EQ(WriteContainer(f, path("new.qdx"), missing).status, IoResult::ChangedOnDisk);
    EXPECT_EQ(readFile(path("new.qdx")), "someone else's");
    // No temporary is left behind.
    for (const QString& entry : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(entry.startsWith(QLatin1Char('.'))) << entry.toStdString();
}

TEST_F(ContainerTest, ThePackageGoesIntoAnyDevice)
{
    tCardFile f;
    addIncompressibleCard(f);
    f.UpdateSubversion();
    FailingDevice roomy(1 << 30);
    ASSERT_TRUE(WritePackage(f.XMLTree(), QStringLiteral("pw"), roomy));
    writeFile(path("copy.qdx"), roomy.data());
    tCardFile g;
    ASSERT_TRUE(readInto(g, path("copy.qdx"), [] { return std::optional<QString>(QStringLiteral("pw")); }));
    EXPECT_EQ(g.XMLTree().toByteArray(), f.XMLTree().toByteArray());

    // Cut short anywhere, the writer says so with the device's reason.
    for (qint64 limit : {qint64(0), qint64(10), roomy.accepted() / 2, roomy.accepted() - 1}) {
        FailingDevice tight(limit, nullptr, EFBIG);
        const IoResult r = WritePackage(f.XMLTree(), QStringLiteral("pw"), tight);
        EXPECT_EQ(r.status, IoResult::CannotWrite) << limit;
        EXPECT_TRUE(r.message.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << r.message.toStdString();
    }
}

namespace {

PasswordAsker answer(std::optional<QString> password)
{
    return [password] { return password; };
}

// Where the encrypted bytes of a one-entry package lie: from the first byte after the local
// header to the end of the entry (salt, password verifier, data, authentication code for AES).
std::pair<qsizetype, qsizetype> entryData(const QByteArray& zip)
{
    const auto u16 = [&zip](qsizetype at) { return qsizetype(quint8(zip[at])) | qsizetype(quint8(zip[at + 1])) << 8; };
    const qsizetype compSize = u16(18) | u16(20) << 16;
    const qsizetype start = 30 + u16(26) + u16(28);
    return {start, start + compSize};
}

}  // namespace

// A plain package's entry is inflated at once into a buffer of its declared size: what its
// headers declare must agree with what really comes out.
TEST_F(ContainerTest, PlainPackagesThatContradictTheirHeadersAreRefused)
{
    makeZip(path("good.qdx"), {{"qdxfile4.xml", kDoc}});
    {
        const ReadResult r = ReadCompressedDocument(path("good.qdx"), {});
        ASSERT_TRUE(r);
        EXPECT_EQ(r.document->toByteArray().toStdString(), kDoc);
    }
    const QByteArray zip = readFile(path("good.qdx"));
    const auto [start, end] = entryData(zip);
    // A 32-bit field at the same place of both headers (the central one is 2 bytes further).
    const auto patch = [&zip](int localOffset, quint32 value) {
        QByteArray z = zip;
        for (const auto& [signature, offset] :
             {std::pair{QByteArray("PK\x03\x04", 4), localOffset}, {QByteArray("PK\x01\x02", 4), localOffset + 2}}) {
            const qsizetype at = z.indexOf(signature);
            for (int i = 0; i < 4; ++i) z[at + offset + i] = char((value >> (8 * i)) & 0xFF);
        }
        return z;
    };
    const auto flipped = [&zip](qsizetype at) {
        QByteArray z = zip;
        z[at] = char(z[at] ^ 0x20);
        return z;
    };
    const struct {
        const char* what;
        QByteArray zip;
        bool opens;
    } cases[] = {
        // The declared size is only a bound; the CRC vouches for the data.
        {"larger size declared", patch(22, quint32(kDoc.size() + 100)), true},
        {"CRC changed", patch(14, 0x12345678u), false},
        {"packed size cut short", patch(18, quint32(end - start - 4)), false},
        {"a packed byte changed", flipped(start + (end - start) / 2), false},
    };
    for (const auto& c : cases) {
        writeFile(path("bad.qdx"), c.zip);
        int asked = 0;
        const ReadResult r = ReadCompressedDocument(path("bad.qdx"), [&asked] {
            ++asked;
            return std::optional<QString>(QStringLiteral("pw"));
        });
        if (c.opens) {
            ASSERT_TRUE(r) << c.what;
            EXPECT_EQ(r.document->toByteArray().toStdString(), kDoc);
            EXPECT_EQ(asked, 0) << c.what;
        } else {
            // An entry that does not inflate without a password counts as protected: the
            // prompt comes, and no password helps.
            EXPECT_NE(r.status, ReadResult::Ok) << c.what;
            EXPECT_EQ(r.document, nullptr) << c.what;
        }
    }
}

// Packages made by libzip directly, in each AES strength and in the two header versions other
// zip programs write.
TEST_F(ContainerTest, AesPackagesOpenWithTheirPasswordOnly)
{
    struct Case {
        const char* name;
        zip_uint16_t zipMethod;
        ProtectionMethod method;
        int vendorVersion;
        bool crc;
    };
    const Case cases[] = {
        {"aes128-ae1.qdx", ZIP_EM_AES_128, ProtectionMethod::Aes128, 1, true},
        {"aes192-ae1.qdx", ZIP_EM_AES_192, ProtectionMethod::Aes192, 1, true},
        {"aes256-ae1.qdx", ZIP_EM_AES_256, ProtectionMethod::Aes256, 1, true},
        {"aes128-ae2.qdx", ZIP_EM_AES_128, ProtectionMethod::Aes128, 2, false},
        {"aes256-ae2.qdx", ZIP_EM_AES_256, ProtectionMethod::Aes256, 2, false},
    };
    for (const auto& c : cases) {
        makeZip(path(c.name), {{"qdxfile4.xml", kDoc}}, "pässword", c.zipMethod);
        setAesVersion(path(c.name), c.vendorVersion, c.crc);
        EXPECT_EQ(int(GetQDXfileVersion(path(c.name))), 4) << c.name;
        EXPECT_TRUE(IsFileProtected(path(c.name))) << c.name;
        EXPECT_EQ(PackageProtection(path(c.name)), c.method) << c.name;

        ReadResult r = ReadCompressedDocument(path(c.name), answer(QStringLiteral("pässword")));
        ASSERT_TRUE(r) << c.name << ": " << r.message.toStdString();
        EXPECT_TRUE(r.wasProtected);
        EXPECT_EQ(r.method, c.method) << c.name;
        EXPECT_EQ(r.document->toByteArray().toStdString(), kDoc) << c.name;

        for (const auto& [pw, status] :
             {std::pair{std::optional<QString>(QStringLiteral("passwort")), IoResult::WrongPasswordOrDamaged},
              {std::optional<QString>(), IoResult::PasswordNotEntered}}) {
            const ReadResult wrong = ReadCompressedDocument(path(c.name), answer(pw));
            EXPECT_EQ(wrong.status, status) << c.name;
            EXPECT_EQ(wrong.document, nullptr) << c.name;
        }
    }
}

TEST_F(ContainerTest, TamperedAesDataIsRefusedByItsAuthenticationCode)
{
    // Without a CRC (AE-2) the authentication code is all that tells a changed byte.
    for (const bool crc : {true, false}) {
        makeZip(path("good.qdx"), {{"qdxfile4.xml", kDoc}}, "pw", ZIP_EM_AES_256);
        setAesVersion(path("good.qdx"), crc ? 1 : 2, crc);
        ASSERT_TRUE(ReadCompressedDocument(path("good.qdx"), answer(QStringLiteral("pw"))));
        const QByteArray zip = readFile(path("good.qdx"));
        const auto [start, end] = entryData(zip);
        const qsizetype salt = 16, verifier = 2, mac = 10;
        // A byte of the encrypted data, and the last byte of the authentication code.
        for (const qsizetype at : {start + salt + verifier + (end - mac - start - salt - verifier) / 2, end - 1}) {
            QByteArray bad = zip;
            bad[at] = char(bad[at] ^ 0x01);
            writeFile(path("bad.qdx"), bad);
            const ReadResult r = ReadCompressedDocument(path("bad.qdx"), answer(QStringLiteral("pw")));
            EXPECT_EQ(r.status, IoResult::WrongPasswordOrDamaged) << "crc " << crc << " byte " << at;
            EXPECT_EQ(r.document, nullptr);
        }
    }
}

TEST_F(ContainerTest, SavingUsesTheFilesMethodAndKeepsIt)
{
    tCardFile f;
    f.Cards().AddNewCard(QStringLiteral("secret card"));
    f.setProtection(QStringLiteral("pässword"), true);
    EXPECT_EQ(f.Encryption(), ProtectionMethod::Aes256);  // new protection is strong

    for (const ProtectionMethod method : {ProtectionMethod::Aes256, ProtectionMethod::ZipCrypto}) {
        f.setEncryption(method);
        ASSERT_TRUE(WriteContainer(f, path("p.qdx")));
        EXPECT_EQ(PackageProtection(path("p.qdx")), method);
        EXPECT_EQ(readFile(path("p.qdx")).indexOf("secret card"), -1);
        // AES entries are AE-2: no CRC of the plain text in either header. The traditional
        // encryption needs its CRC.
        const QByteArray zip = readFile(path("p.qdx"));
        for (const auto& [signature, crcAt] :
             {std::pair{QByteArray("PK\x03\x04", 4), 14}, {QByteArray("PK\x01\x02", 4), 16}}) {
            const qsizetype at = zip.indexOf(signature);
            ASSERT_GE(at, 0);
            const bool zeroCrc = zip.mid(at + crcAt, 4) == QByteArray(4, '\0');
            EXPECT_EQ(zeroCrc, method != ProtectionMethod::ZipCrypto) << signature.toHex().toStdString();
        }

        // Opened and saved again, it keeps its method and password.
        tCardFile g;
        ASSERT_TRUE(readInto(g, path("p.qdx"), answer(QStringLiteral("pässword"))));
        EXPECT_EQ(g.Encryption(), method);
        ASSERT_TRUE(WriteContainer(g, path("again.qdx")));
        EXPECT_EQ(PackageProtection(path("again.qdx")), method);
        tCardFile h;
        ASSERT_TRUE(readInto(h, path("again.qdx"), answer(QStringLiteral("pässword"))));
        EXPECT_EQ(h.Cards().GetCard(0)->Title(), "secret card");
        EXPECT_FALSE(readInto(h, path("again.qdx"), answer(QStringLiteral("password"))));
    }

    // An unprotected file says so, whatever method it would get.
    f.setProtection(QString(), false);
    ASSERT_TRUE(WriteContainer(f, path("open.qdx")));
    EXPECT_EQ(PackageProtection(path("open.qdx")), std::nullopt);
    EXPECT_FALSE(IsFileProtected(path("open.qdx")));
}

TEST_F(ContainerTest, PackageDataMovesBetweenMethodsInMemory)
{
    makeZip(path("weak.qdx"), {{"qdxfile4.xml", kDoc}}, "old");
    EXPECT_EQ(ReadPackageData(path("weak.qdx"), QStringLiteral("wrong")), std::nullopt);
    const std::optional<QByteArray> data = ReadPackageData(path("weak.qdx"), QStringLiteral("old"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->toStdString(), kDoc);

    FailingDevice out(1 << 20);
    ASSERT_TRUE(WritePackageData(*data, QStringLiteral("new"), ProtectionMethod::Aes256, out));
    writeFile(path("strong.qdx"), out.data());
    EXPECT_EQ(PackageProtection(path("strong.qdx")), ProtectionMethod::Aes256);
    const ReadResult r = ReadCompressedDocument(path("strong.qdx"), answer(QStringLiteral("new")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r.document->toByteArray().toStdString(), kDoc);
}

// Other zip programs read what we write: 7-Zip the strong package, unzip the compatible one.
TEST_F(ContainerTest, ZipProgramsOpenProtectedPackagesWithThePassword)
{
    struct Case {
        ProtectionMethod method;
        const char* tool;
        const char* password;
    };
    // unzip takes the password as an argument, in the bytes of the locale; ours are the code
    // page's, so its password stays ASCII.
    const Case cases[] = {{ProtectionMethod::Aes256, "7z", "pässword"}, {ProtectionMethod::ZipCrypto, "unzip", "pw"}};
    tCardFile f;
    f.Cards().AddNewCard(QStringLiteral("secret card"));
    int ran = 0;
    for (const auto& c : cases) {
        const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(c.tool));
        if (tool.isEmpty()) {
            std::cout << "[  SKIPPED ] " << c.tool << " is not installed (Debian: p7zip-full, unzip)\n";
            continue;
        }
        ++ran;
        f.setProtection(QString::fromUtf8(c.password), true);
        f.setEncryption(c.method);
        ASSERT_TRUE(WriteContainer(f, path("p.qdx")));
        for (const QString& pw : {QString::fromUtf8(c.password), QStringLiteral("wrong")}) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
            p.setProcessEnvironment(env);
            if (c.method == ProtectionMethod::Aes256) {
                // 7-Zip reads the password from standard input when none is given.
                p.start(tool, {QStringLiteral("x"), QStringLiteral("-so"), path("p.qdx")});
                ASSERT_TRUE(p.waitForStarted());
                p.write(pw.toUtf8() + "\n");
                p.closeWriteChannel();
            } else {
                p.start(tool, {QStringLiteral("-p"), QStringLiteral("-P"), pw, path("p.qdx"),
                               QStringLiteral("qdxfile4.xml")});
                ASSERT_TRUE(p.waitForStarted());
            }
            ASSERT_TRUE(p.waitForFinished(30000));
            const QByteArray out = p.readAllStandardOutput();
            const bool right = pw != QLatin1String("wrong");
            EXPECT_EQ(out.contains("title=\"secret card\""), right) << c.tool << " " << pw.toStdString() << "\n"
                                                                    << p.readAllStandardError().toStdString();
            if (right) EXPECT_EQ(p.exitCode(), 0) << c.tool;
            else EXPECT_NE(p.exitCode(), 0) << c.tool;
        }
    }
    if (ran == 0) GTEST_SKIP() << "neither 7z nor unzip is installed";
}

// 7-Zip writes AES entries as AE-2, without a CRC: they open with the password only.
TEST_F(ContainerTest, PackagesProtectedBy7ZipOpen)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("7z"));
    if (tool.isEmpty()) GTEST_SKIP() << "7z is not installed (Debian: p7zip-full)";
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("in")));
    writeFile(path("in/qdxfile4.xml"), QByteArray::fromStdString(kDoc));
    QProcess p;
    p.setWorkingDirectory(path("in"));
    // Only a test password goes on this command line; 7-Zip reads none from a pipe when adding.
    p.start(tool, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"),
                   QStringLiteral("-pseven"), path("made.qdx"), QStringLiteral("qdxfile4.xml")});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    EXPECT_EQ(int(GetQDXfileVersion(path("made.qdx"))), 4);
    EXPECT_TRUE(IsFileProtected(path("made.qdx")));
    ReadResult r = ReadCompressedDocument(path("made.qdx"), answer(QStringLiteral("seven")));
    ASSERT_TRUE(r) << r.message.toStdString();
    EXPECT_EQ(r.method, ProtectionMethod::Aes256);
    EXPECT_EQ(r.document->toByteArray().toStdString(), kDoc);
    EXPECT_EQ(ReadCompressedDocument(path("made.qdx"), answer(QStringLiteral("eight"))).status,
              IoResult::WrongPasswordOrDamaged);
}

// A save prepared on one thread and written on another gives the same document as the
// one-pass writer, in every container and protection, also when the document is deflated in
// several pieces at once.
TEST_F(ContainerTest, APreparedSaveWritesTheSameDocumentAsWriteContainer)
{
    tCardFile f;
    quint32 x = 7;
    for (int i = 0; i < 2000; ++i) {
        // Titles of repeating words, so the pieces' shared history matters to the size.
        QString title;
        for (int w = 0; w < 400; ++w) {
            x = x * 1103515245u + 12345u;
            title += QStringLiteral("word%1 ").arg((x >> 16) % 300);
        }
        f.Cards().AddNewCard(title);
    }
    const QByteArray document = f.XMLTree().toByteArray();
    ASSERT_GT(document.size(), 5 << 20);  // more than one piece
    const QString onePass = path("one-pass.qdx");
    ASSERT_TRUE(WriteContainer(f, onePass));

    struct Case {
        const char* name;
        QString password;
        ProtectionMethod method;
    };
    const Case cases[] = {{"plain.qdx", {}, ProtectionMethod::Aes256},
                          {"aes.qdx", QStringLiteral("pw"), ProtectionMethod::Aes256},
                          {"zipcrypto.qdx", QStringLiteral("pw"), ProtectionMethod::ZipCrypto},
                          {"plain.qdxx", {}, ProtectionMethod::Aes256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.setProtection(c.password, !c.password.isEmpty());
        f.setEncryption(c.method);
        const PreparedSave save = PrepareSave(f, path(c.name));
        ASSERT_TRUE(WritePreparedSave(save));
        const bool plain = QString::fromUtf8(c.name).endsWith(QLatin1String("qdxx"));
        ReadResult r =
            plain ? ReadUncompressedDocument(path(c.name)) : ReadCompressedDocument(path(c.name), answer(c.password));
        ASSERT_TRUE(r) << r.message.toStdString();
        EXPECT_EQ(r.document->toByteArray(), document);
        if (plain) continue;
        EXPECT_EQ(r.wasProtected, !c.password.isEmpty());
        if (r.wasProtected) {
            EXPECT_EQ(r.method, c.method);
        }
        // About the size of one pass over the whole document.
        EXPECT_LT(QFile(path(c.name)).size(), QFile(onePass).size() * 101 / 100);
    }
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) return;
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), path("plain.qdx")});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
}
