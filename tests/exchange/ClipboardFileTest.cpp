/*
 * Copies cards through ClipboardFile and reads them back into another card file, checking content,
 * file permissions and failure behaviour. Plain cards travel through a file that each copy
 * replaces. Secret cards go to that file only if a callback says the folder is in memory;
 * otherwise they stay in the process. A file that appears later takes precedence over the cards
 * held in memory. The tests look at the folder directly, so leftovers are noticed too.
 */
#include "core/CardModel.h"
#include "core/FileAccess.h"
#include "exchange/ClipboardFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qdx;

namespace {

// Builds the body by hand as a text element inside a document element, the same path that bodyOf()
// reads back.
TCard* addCard(tCardFile& f, const char* title, const char* body)
{
    TCard* c = f.Cards().AddNewCard(QString::fromUtf8(title));
    c->XMLtag()->appendChild("document")->appendChild("text")->setText(body);
    return c;
}

// The marker keeps a card without a text element distinct from one whose text is empty.
std::string bodyOf(const TCard* c)
{
    const XmlElement* d = c->GetDocumentTag();
    const XmlElement* t = d ? d->findChild("text") : nullptr;
    return t ? std::string(t->text()) : std::string("<none>");
}

// Returns the nine permission bits only. If stat fails, the failure is recorded and the zeroed
// struct makes the result 0.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

QStringList titles(const tCardFile& f)
{
    QStringList out;
    for (int i = 0; i < f.Cards().CardsCount(); ++i) out << f.Cards().GetCard(i)->Title();
    return out;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder, which
// QTemporaryDir deletes afterwards.
class ClipboardFileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("Quiddex.clipboard")); }
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(ClipboardFileTest, CopiedCardsComeBackWithEverythingButTheirUidsAndGroups)
{
    tCardFile source;
    // This card is never copied, so the source and the pasted file differ in card count and
    // positions.
    addCard(source, "First", "unused");
    TCard* a = addCard(source, "Alpha", "alpha body");
    a->setCreatedAt(QStringLiteral("2020.01.02 03:04:05:006"));
    a->setModifiedAt(QStringLiteral("2021.07.08 09:10:11:012"));
    a->setPhoneNr(QStringLiteral("+49 30 1234"));
    a->setIconID(42);
    a->setLocked(true);
    // The title holds characters that XML must escape, so it comes back intact only if writing and
    // reading agree on the escaping.
    TCard* b = addCard(source, "Beta <&> \"quoted\"", "beta body");
    source.Groups().AddNewGroup(QStringLiteral("Work"))->AddCard(a);

    ClipboardFile clip(path());
    // Selection order, not card-file order, decides the order in the file.
    ASSERT_TRUE(clip.write({b, a})) << clip.errorString().toStdString();

    tCardFile pasted;
    ASSERT_TRUE(clip.read(pasted)) << clip.errorString().toStdString();
    ASSERT_EQ(titles(pasted), QStringList({b->Title(), a->Title()}));
    const TCard* pb = pasted.Cards().GetCard(0);
    const TCard* pa = pasted.Cards().GetCard(1);
    EXPECT_EQ(bodyOf(pb), "beta body");
    EXPECT_EQ(bodyOf(pa), "alpha body");
    EXPECT_EQ(pa->CreatedAt(), a->CreatedAt());
    EXPECT_EQ(pa->ModifiedAt(), a->ModifiedAt());
    EXPECT_EQ(pb->ModifiedAt(), b->ModifiedAt());
    EXPECT_EQ(pa->PhoneNr(), a->PhoneNr());
    EXPECT_EQ(pa->IconID(), 42);
    EXPECT_TRUE(pa->Locked());
    EXPECT_EQ(pb->IconID(), -1);
    EXPECT_FALSE(pb->Locked());
    // Pasted cards need new identifiers, or they would clash with the originals when pasted into
    // the same card file. The comparison ignores case, so a mere change of letter case does not
    // count as new.
    for (const TCard* c : {pa, pb}) {
        EXPECT_FALSE(c->UID().isEmpty());
        EXPECT_NE(c->UID().compare(a->UID(), Qt::CaseInsensitive), 0);
        EXPECT_NE(c->UID().compare(b->UID(), Qt::CaseInsensitive), 0);
    }
    EXPECT_NE(pa->UID(), pb->UID());
    EXPECT_EQ(pasted.Groups().Count(), 0);
    // Copying leaves the source alone.
    EXPECT_EQ(source.Cards().CardsCount(), 3);
    EXPECT_EQ(source.Groups().GetGroup(0)->Count(), 1);
}

TEST_F(ClipboardFileTest, EachCopyReplacesTheFileAndIsOwnerOnly)
{
    // A file left behind with wide permissions (an older copy, a different umask).
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stale");
    }
    // chmod is not subject to the umask, so the file really starts at 0666 and the 0600 below must
    // come from write().
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0666), 0);

    tCardFile source;
    TCard* a = addCard(source, "A", "a");
    TCard* b = addCard(source, "B", "b");
    ClipboardFile clip(path());
    ASSERT_TRUE(clip.write({a, b}));
    EXPECT_EQ(modeOf(path()), 0600u);
    // The second copy holds fewer cards than the first, so anything appended or left over would
    // show up as an extra title.
    ASSERT_TRUE(clip.write({b}));
    EXPECT_EQ(modeOf(path()), 0600u);

    tCardFile pasted;
    ASSERT_TRUE(clip.read(pasted));
    EXPECT_EQ(titles(pasted), QStringList({QStringLiteral("B")}));
    // Written through a temporary and a rename: nothing else is left in the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("Quiddex.clipboard")}));
}

TEST_F(ClipboardFileTest, TheProgramsFileLivesInThePrivateTemporaryFolder)
{
    const QString name = ClipboardFile::DefaultFileName();
    const QFileInfo info(name);
    EXPECT_EQ(info.fileName(), QStringLiteral("Quiddex.clipboard"));
    // absolutePath() has no slash at the end but GetTempFolder() does, so one is added before
    // comparing.
    EXPECT_EQ(info.absolutePath() + QLatin1Char('/'), GetTempFolder());
    // Masks the group and other bits: a folder with mode 0700 gives 0, one with 0755 gives 055 and
    // fails.
    EXPECT_EQ(modeOf(info.absolutePath()) & 077, 0u);

    ClipboardFile clip;
    tCardFile source;
    ASSERT_TRUE(clip.write({addCard(source, "X", "x")}));
    EXPECT_TRUE(clip.exists());
    EXPECT_EQ(modeOf(name), 0600u);
    EXPECT_TRUE(clip.remove());
    EXPECT_FALSE(clip.exists());
    EXPECT_TRUE(clip.remove());  // nothing to remove is not a failure
}

TEST_F(ClipboardFileTest, MissingDamagedOrUnwritableFilesFailWithoutHarm)
{
    tCardFile pasted;
    // Already in the target before the failing reads, so its title shows whether a failed read
    // changed the card file.
    addCard(pasted, "kept", "k");
    ClipboardFile missing(path());
    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(missing.read(pasted));
    EXPECT_TRUE(missing.errorString().isEmpty());  // paste without a file is silent

    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text breaks off inside the card tag. By then a title has been seen, but the
        // half-read card must not reach the target.
        f.write("<?xml version=\"1.0\"?>\r\n<root><cards><card title=\"x\"");
    }
    ClipboardFile damaged(path());
    EXPECT_FALSE(damaged.read(pasted));
    EXPECT_FALSE(damaged.errorString().isEmpty());
    EXPECT_EQ(titles(pasted), QStringList({QStringLiteral("kept")}));

    // A folder where a file should be: reading it is refused, not attempted.
    const QString folder = m_dir.filePath(QStringLiteral("folder.clipboard"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(ClipboardFile(folder).read(pasted));

    tCardFile source;
    ClipboardFile nowhere(m_dir.filePath(QStringLiteral("no/such/folder/Quiddex.clipboard")));
    // The parent folders do not exist and write() does not create them; it fails with a message
    // instead.
    EXPECT_FALSE(nowhere.write({addCard(source, "A", "a")}));
    EXPECT_FALSE(nowhere.errorString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(nowhere.fileName()));
}

namespace {
// Fixed answers to whether a folder is kept in memory, passed to ClipboardFile so that both ways
// of handling secret cards can run in the same temporary folder.
bool OnDisk(const QString&) { return false; }
bool InMemory(const QString&) { return true; }

// Every file in the folder whose bytes hold the text.
QStringList FilesHolding(const QString& folder, const QByteArray& text)
{
    QStringList out;
    // Hidden files are listed as well, so a temporary file whose name starts with a dot is
    // searched too.
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(fi.filePath());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) out << fi.fileName();
    }
    return out;
}
}  // namespace

TEST_F(ClipboardFileTest, SecretCardsReachADiskFolderNeverAndGoAtExit)
{
    tCardFile source;
    TCard* a = addCard(source, "Bank", "PIN 4711 secret");
    const QByteArray secret("PIN 4711");

    // A folder on a disk: the cards stay in this process; the file of an earlier copy goes, as
    // the clipboard now holds these cards.
    {
        tCardFile plain;
        ASSERT_TRUE(ClipboardFile(path()).write({addCard(plain, "Old", "old")}));
        ClipboardFile clip(path(), &OnDisk);
        // The second argument marks the cards as secret. With OnDisk, write() succeeds without
        // leaving a file, so exists() is false while hasContent() is true.
        ASSERT_TRUE(clip.write({a}, true)) << clip.errorString().toStdString();
        EXPECT_FALSE(clip.exists());
        EXPECT_TRUE(FilesHolding(m_dir.path(), secret).isEmpty());
        EXPECT_TRUE(clip.hasContent());
        EXPECT_TRUE(clip.holdsSecret());
        tCardFile pasted;
        ASSERT_TRUE(clip.read(pasted)) << clip.errorString().toStdString();
        EXPECT_EQ(titles(pasted), QStringList{"Bank"});
        EXPECT_EQ(bodyOf(pasted.Cards().GetCard(0)), "PIN 4711 secret");

        // Another running copy writes the shared file: it is newer, pasting takes it, and
        // forgetting the secret cards leaves it alone.
        tCardFile other;
        addCard(other, "Theirs", "t");
        ASSERT_TRUE(bool(other.SaveToFile(path())));
        // The cards in memory stop counting as soon as the other file is there, even before
        // anything is read from it.
        EXPECT_FALSE(clip.holdsSecret());
        tCardFile again;
        ASSERT_TRUE(clip.read(again));
        EXPECT_EQ(titles(again), QStringList{"Theirs"});
        clip.forgetSecret();
        EXPECT_TRUE(clip.exists());
        // With the file gone, content could only come from memory, so this exposes cards that
        // forgetSecret() had left there.
        QFile::remove(path());
        EXPECT_FALSE(clip.hasContent()) << "nothing secret is kept after forgetting";
    }

    // A folder in memory: the file is shared with other copies, and removed at exit unless
    // another copy has replaced it since.
    for (const bool replacedByOther : {false, true}) {
        SCOPED_TRACE(replacedByOther);
        ClipboardFile clip(path(), &InMemory);
        ASSERT_TRUE(clip.write({a}, true));
        EXPECT_EQ(FilesHolding(m_dir.path(), secret), QStringList{"Quiddex.clipboard"});
        EXPECT_TRUE(clip.holdsSecret());
        if (replacedByOther) {
            QFile f(path());
            // Rewrites the file under the same name with other content, so the name alone cannot
            // tell whether it is still the one this object wrote.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<cardfile/>");
            f.close();
            EXPECT_FALSE(clip.holdsSecret());
        }
        clip.forgetSecret();
        // The file must survive exactly when another copy replaced it; otherwise forgetSecret()
        // has to delete it, as it holds the secret text.
        EXPECT_EQ(clip.exists(), replacedByOther);
        QFile::remove(path());
    }

    // A plain copy after a secret one: nothing secret is left in memory.
    ClipboardFile clip(path(), &OnDisk);
    ASSERT_TRUE(clip.write({a}, true));
    tCardFile plain;
    ASSERT_TRUE(clip.write({addCard(plain, "Plain", "p")}));
    EXPECT_FALSE(clip.holdsSecret());
    // Removes the plain file so that hasContent() depends on memory alone; secret cards kept from
    // the first write would make it true.
    QFile::remove(path());
    EXPECT_FALSE(clip.hasContent());
}
