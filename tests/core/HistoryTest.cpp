/*
 * Tests how earlier states of a card file are kept, thinned out, listed and restored. ThinVersions
 * is checked alone, with invented times against a fixed now. The fixture tests save a real file in
 * a temporary folder, where a save puts the file it replaces into the history folder. They change
 * a card, save, set the file's time back with age, change and save again, so a state shows up as a
 * version only with the save after it. ListHistoryVersions then gives whole files, and
 * ListCardVersions the versions of one card.
 */
#include "core/CardHistory.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "core/HistoryThinning.h"
#include "core/XmlTree.h"
#include "core/ZipPackage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace qdx;

namespace {

constexpr qint64 kMinute = 60, kHour = 3600, kDay = 86400;
// A Monday noon, UTC: 2027-01-04 12:00.
constexpr qint64 kNow = 1799064000;

TEST(HistoryThinningTest, GeneratedSavesKeepOnePerBucketOfEachTier)
{
    // A save every 7 minutes for 100 days: the four tiers, each boundary crossed many times.
    std::vector<KeptVersion> versions;
    // That makes 20572 saves, oldest first, the newest three minutes before kNow; nine of them
    // fall in the last hour. Seven minutes does not divide an hour, so the saves sit at changing
    // places in their buckets.
    for (qint64 t = kNow - 100 * kDay; t <= kNow; t += 7 * kMinute) versions.push_back({t, 1000});
    const std::vector<bool> keep = ThinVersions(versions, kNow, 0);

    struct Tier {
        const char* name;
        qint64 minAge, maxAge, bucket, offset;
    };
    // The age ranges are half open, and each starts where the one before ends; 1000 days is just
    // an upper end beyond the 100 generated. The week offset moves the bucket edge to Monday:
    // 1970-01-01 was a Thursday, so day 4 is the first Monday, and (4 + 3) / 7 begins bucket 1.
    const Tier tiers[] = {
        {"hour", 1 * kHour, kDay, kHour, 0},
        {"day", kDay, 30 * kDay, kDay, 0},
        {"week", 30 * kDay, 1000 * kDay, 7 * kDay, 3 * kDay},
    };
    size_t recent = 0, recentKept = 0;
    for (size_t i = 0; i < versions.size(); ++i)
        if (kNow - versions[i].savedAt < kHour) {
            ++recent;
            recentKept += keep[i] ? 1 : 0;
        }
    EXPECT_GT(recent, 5u);
    EXPECT_EQ(recentKept, recent) << "every save of the last hour stays";

    for (const Tier& tier : tiers) {
        // For each bucket of the tier: the newest save in it, and what was kept of it.
        std::map<qint64, qint64> newest;
        std::map<qint64, std::vector<qint64>> kept;
        for (size_t i = 0; i < versions.size(); ++i) {
            const qint64 age = kNow - versions[i].savedAt;
            // A day or week that straddles two tiers is judged here only by its saves inside this
            // tier, so the same stretch of time may keep further saves for the younger tier.
            if (age < tier.minAge || age >= tier.maxAge) continue;
            const qint64 b = (versions[i].savedAt + tier.offset) / tier.bucket;
            newest[b] = std::max(newest[b], versions[i].savedAt);
            if (keep[i]) kept[b].push_back(versions[i].savedAt);
        }
        // Guards the loop below, which would pass without a single bucket.
        EXPECT_GT(newest.size(), 3u) << tier.name;
        for (const auto& [b, t] : newest) {
            ASSERT_EQ(kept[b].size(), 1u) << tier.name << " bucket " << b;
            EXPECT_EQ(kept[b][0], t) << tier.name << ": the newest of its bucket stays";
        }
    }
}

TEST(HistoryThinningTest, SizeCapDropsTheOldestAndKeepsTheNewest)
{
    struct Case {
        const char* name;
        std::vector<KeptVersion> versions;  // ages in minutes, sizes
        qint64 cap;
        std::vector<bool> keep;
    };
    const auto at = [](qint64 minutesAgo, qint64 size) { return KeptVersion{kNow - minutesAgo * kMinute, size}; };
    // The result follows the order of the input, while the cap is used up from the newest back. A
    // sum equal to the cap still fits: 50 + 50 is 100. With 60, 60 and 10 the second goes over,
    // and the 10 is dropped although 60 + 10 would fit. Ages of 180 and 170 minutes mean 09:00 and
    // 09:10, the same hour.
    const Case cases[] = {
        {"no cap", {at(1, 50), at(2, 50), at(3, 50)}, 0, {true, true, true}},
        {"cap fits two", {at(1, 50), at(2, 50), at(3, 50)}, 100, {true, true, false}},
        {"order given does not matter", {at(3, 50), at(1, 50), at(2, 50)}, 100, {false, true, true}},
        {"a newest larger than the cap still stays", {at(1, 500), at(2, 50)}, 100, {true, false}},
        {"once over, no older one squeezes in", {at(1, 60), at(2, 60), at(3, 10)}, 100, {true, false, false}},
        {"two saves of one second both stay", {at(0, 1), at(0, 1)}, 0, {true, true}},
        {"two in one old hour: the newer stays", {at(180, 1), at(170, 1)}, 0, {false, true}},
        {"nothing kept of nothing", {}, 100, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ThinVersions(c.versions, kNow, c.cap), c.keep) << c.name;
}

// A card file on disk saved through the writer with history, the way the window and the
// CLI save.
class HistoryTest : public ::testing::Test {
protected:
    // Must stay ahead of name and folder: their initializers use its path, and members are
    // initialized in order of declaration.
    QTemporaryDir dir;
    tCardFile file;
    QString name = dir.filePath(QStringLiteral("cards.qdx"));
    QString folder = dir.filePath(QStringLiteral("history"));

    TCard* addCard(const QString& title, const QString& text)
    {
        TCard* card = file.Cards().AddNewCard(title);
        setText(card, text);
        return card;
    }
    static void setText(TCard* card, const QString& text)
    {
        // Drops the earlier body first, so that the card keeps a single document element.
        if (XmlElement* d = card->XMLtag()->findChild("document")) card->XMLtag()->removeChild(d);
        card->XMLtag()->appendChild("document")->appendChild("text")->setText(text);
    }
    // The previousPassword belongs to the file already on disk, whose protection can differ from
    // what the new file gets. The history settings have to be in the PreparedSave before it is
    // written, since the version is made during that write.
    IoResult save(const QString& previousPassword = QString())
    {
        PreparedSave s = PrepareSave(file, name);
        s.history = HistoryKeep{folder, 0, previousPassword, 0};
        return WritePreparedSave(s);
    }
    // Consecutive saves get distinct times, as they would a user's.
    void age(qint64 secondsAgo)
    {
        QFile f(name);
        // ReadWrite keeps the content, and setFileTime works only on an open file.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    }
    QByteArray bytesOf(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(HistoryTest, EachSaveKeepsThePreviousFileAndAnUnchangedSaveKeepsNothing)
{
    TCard* card = addCard(QStringLiteral("Plan"), QStringLiteral("first"));
    ASSERT_TRUE(save());
    EXPECT_TRUE(ListHistoryVersions(folder).empty()) << "a new file has no previous version";
    age(600);
    // Read now, because the next save replaces the file; these are the bytes the history must hold
    // afterwards.
    const QByteArray first = bytesOf(name);

    setText(card, QStringLiteral("second"));
    ASSERT_TRUE(save());
    std::vector<HistoryVersion> versions = ListHistoryVersions(folder);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(bytesOf(versions[0].path), first) << "the compressed file is kept byte for byte";
    EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    age(300);
    ASSERT_TRUE(save());  // nothing changed
    EXPECT_EQ(ListHistoryVersions(folder).size(), 1u);

    setText(card, QStringLiteral("third"));
    ASSERT_TRUE(save());
    versions = ListHistoryVersions(folder);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_GT(versions[0].savedAt, versions[1].savedAt);
}

TEST_F(HistoryTest, AHistoryThatCannotBeWrittenFailsTheSaveAndLeavesTheFile)
{
    TCard* card = addCard(QStringLiteral("Plan"), QStringLiteral("first"));
    ASSERT_TRUE(save());
    const QByteArray first = bytesOf(name);
    // A file where the history folder would be.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setText(card, QStringLiteral("second"));
    // A failed copy into the history ends the save while the old file is still in place, so a
    // state is not replaced without having been kept.
    const IoResult r = save();
    EXPECT_EQ(r.status, IoResult::CannotWrite);
    EXPECT_TRUE(r.message.contains(QStringLiteral("history copy of \"cards.qdx\""))) << r.message.toStdString();
    EXPECT_EQ(bytesOf(name), first);
}

TEST_F(HistoryTest, ThePlainContainerIsKeptCompressed)
{
    name = dir.filePath(QStringLiteral("cards.qdxx"));
    TCard* card = addCard(QStringLiteral("Plan"), QStringLiteral("first"));
    ASSERT_TRUE(save());
    age(60);
    const QByteArray first = bytesOf(name);
    setText(card, QStringLiteral("second"));
    ASSERT_TRUE(save());
    const std::vector<HistoryVersion> versions = ListHistoryVersions(folder);
    ASSERT_EQ(versions.size(), 1u);
    // The kept version differs in form from the .qdxx file but not in content: it is a compressed
    // package whose data equals the plain file's bytes.
    EXPECT_EQ(GetQDXfileVersion(versions[0].path), FileVersion::Compressed);
    EXPECT_EQ(ReadPackageData(versions[0].path, QString()), first);
}

TEST_F(HistoryTest, CardVersionsSkipSavesThatLeftTheCardAlone)
{
    TCard* plan = addCard(QStringLiteral("Plan"), QStringLiteral("one"));
    TCard* other = addCard(QStringLiteral("Other"), QStringLiteral("a"));
    const QString uid = plan->UID();
    ASSERT_TRUE(save());
    // plan: one -> one (other changes) -> two -> "Plan B" two (other changes) -> three, now.
    const char* planTexts[] = {"one", "two", "two", "three"};
    const char* otherTexts[] = {"b", "b", "c", "c"};
    // Each turn sets the time of the file on disk and then replaces it, so each version holds the
    // state from the turn before: one, one, two, then two under the title Plan B. The times lie 5,
    // 4, 3 and 2 hours back, which leaves one save to an hour and nothing for thinning to drop.
    // The text three is only in the current file.
    for (int i = 0; i < 4; ++i) {
        age(3600 * (5 - i));
        setText(plan, QString::fromLatin1(planTexts[i]));
        setText(other, QString::fromLatin1(otherTexts[i]));
        if (i == 2) plan->setTitle(QStringLiteral("Plan B"));  // the title alone makes a version
        ASSERT_TRUE(save());
    }
    ASSERT_EQ(ListHistoryVersions(folder).size(), 4u);
    const quint64 now = CardDigest(plan->XMLtag());

    // Opens the file behind each entry and checks the listed title against the card in it. An
    // empty string stands for a card that is not there.
    const auto texts = [&](const CardVersions& found) {
        std::vector<QString> out;
        for (const CardVersion& v : found.versions) {
            ReadResult read = ReadCardFile(v.version.path, {});
            const XmlElement* card = FindCardElement(read, uid);
            out.push_back(card ? card->attributeQ("title") + u':' +
                                     card->findChild("document")->findChild("text")->textQ()
                               : QString());
            EXPECT_EQ(v.title, card ? card->attributeQ("title") : QString());
        }
        return out;
    };
    // Four versions shrink to three: the two oldest differ only in the other card. The renamed
    // card counts as changed although its text is still two.
    const std::vector<QString> expected{QStringLiteral("Plan B:two"), QStringLiteral("Plan:two"),
                                        QStringLiteral("Plan:one")};
    CardVersions found = ListCardVersions(folder, uid.toLower(), now, QString());
    EXPECT_EQ(found.unreadable, 0);
    EXPECT_EQ(texts(found), expected);

    // Without the indexes the versions are opened whole, to the same answer.
    for (const HistoryVersion& v : ListHistoryVersions(folder))
        ASSERT_TRUE(QFile::remove(v.path.chopped(4) + QStringLiteral(".idx")));
    // An index sits beside its version under the same name, with the last four characters replaced
    // by .idx. It is only a shortcut, so removing it must not change the answer.
    found = ListCardVersions(folder, uid, now, QString());
    EXPECT_EQ(texts(found), expected);

    EXPECT_TRUE(ListCardVersions(folder, QStringLiteral("no-such-card"), 0, QString()).versions.empty());
}

TEST_F(HistoryTest, ProtectedVersionsStayProtected)
{
    const QString password = QStringLiteral("s3cret");
    TCard* card = addCard(QStringLiteral("Bank"), QStringLiteral("PIN 4711"));
    file.setProtection(password, true);
    ASSERT_TRUE(save());
    age(120);
    const QByteArray first = bytesOf(name);
    setText(card, QStringLiteral("PIN 1234"));
    ASSERT_TRUE(save(password));
    const std::vector<HistoryVersion> versions = ListHistoryVersions(folder);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(bytesOf(versions[0].path), first);
    // Nothing of the cards in clear beside it: not the title in the index either.
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        EXPECT_FALSE(bytesOf(folder + u'/' + f).contains("Bank")) << f.toStdString();

    const quint64 now = CardDigest(card->XMLtag());
    const CardVersions found = ListCardVersions(folder, card->UID(), now, password);
    ASSERT_EQ(found.versions.size(), 1u);
    EXPECT_EQ(found.versions[0].title, QStringLiteral("Bank"));
    // A wrong password shows in the count of unreadable versions, so an empty list alone does not
    // mean that the card has no history.
    const CardVersions wrong = ListCardVersions(folder, card->UID(), now, QStringLiteral("guess"));
    EXPECT_TRUE(wrong.versions.empty());
    EXPECT_EQ(wrong.unreadable, 1);

    // A .qdxx copy would hold the cards in clear, so the restore refuses and leaves no file. The
    // .qdx copy stays protected and equals the version byte for byte.
    EXPECT_FALSE(RestoreFileVersion(versions[0], dir.filePath(QStringLiteral("copy.qdxx"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("copy.qdxx"))));
    ASSERT_TRUE(RestoreFileVersion(versions[0], dir.filePath(QStringLiteral("copy.qdx"))));
    EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("copy.qdx"))), first);
}

TEST_F(HistoryTest, AFileProtectedNowLeavesNoClearCopyOfItsLastUnprotectedState)
{
    TCard* card = addCard(QStringLiteral("Bank"), QStringLiteral("PIN 4711"));
    ASSERT_TRUE(save());
    age(60);
    setText(card, QStringLiteral("PIN 1234"));
    file.setProtection(QStringLiteral("new"), true);
    // No previous password is passed because the file on disk has none. The version kept from it
    // still takes on the new password, as the checks below show.
    ASSERT_TRUE(save());
    const std::vector<HistoryVersion> versions = ListHistoryVersions(folder);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_TRUE(PackageProtection(versions[0].path).has_value());
    ReadResult read = ReadCardFile(versions[0].path, [] { return std::optional<QString>(QStringLiteral("new")); });
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(FindCardElement(read, card->UID())->findChild("document")->findChild("text")->textQ(),
              QStringLiteral("PIN 4711"));
}

TEST_F(HistoryTest, RestoredBodyReplacesStyleAndDocumentOnly)
{
    TCard* card = addCard(QStringLiteral("Plan"), QStringLiteral("old text"));
    card->XMLtag()->appendChild("style")->appendAttribute("name", "old");
    card->XMLtag()->findChild("document")->setAttribute("bgcolor", "red");
    ASSERT_TRUE(save());
    age(60);
    card->XMLtag()->removeChild(card->XMLtag()->findChild("style"));
    setText(card, QStringLiteral("new text"));
    // The new state has lost the style, has another document and has gained a phone number, so the
    // checks can tell what the restore replaced from what it left alone.
    card->setPhoneNr(QStringLiteral("555"));
    ASSERT_TRUE(save());

    ReadResult read = ReadCardFile(ListHistoryVersions(folder).at(0).path, {});
    const XmlElement* old = FindCardElement(read, card->UID());
    ASSERT_NE(old, nullptr);
    RestoreCardBody(card->XMLtag(), old);
    EXPECT_EQ(card->XMLtag()->findChild("document")->findChild("text")->textQ(), QStringLiteral("old text"));
    EXPECT_EQ(card->XMLtag()->findChild("document")->attribute("bgcolor"), "red");
    EXPECT_EQ(card->XMLtag()->findChild("style")->attribute("name"), "old");
    EXPECT_EQ(card->XMLtag()->attributeQ("phone"), QStringLiteral("555"));
    int documents = 0;
    // Counting shows that the current document was replaced and not joined by the old one.
    for (XmlElement* c = card->XMLtag()->firstChild(); c; c = c->nextSibling()) documents += c->name() == "document";
    EXPECT_EQ(documents, 1);
}

TEST(HistoryFolderTest, NamedAfterTheFileAndItsPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString a = HistoryFolderOf(root, dir.filePath(QStringLiteral("a/Cards.qdx")));
    const QString b = HistoryFolderOf(root, dir.filePath(QStringLiteral("b/Cards.qdx")));
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QStringLiteral("Cards.qdx-")));
    EXPECT_EQ(QFileInfo(a).path(), root);
    // A detour through .. leads to the same folder, so one file does not end up with two
    // histories.
    EXPECT_EQ(HistoryFolderOf(root, dir.filePath(QStringLiteral("a/../a/Cards.qdx"))), a);
}

}  // namespace
