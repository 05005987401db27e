/*
 * Checks the handling of conflict copies that sync programs leave beside a card file. A copy's
 * name is parsed into a host and a date, the folder of the card file is searched for such names,
 * and the ".bak" file beside the card file is loaded as the common base. The parsing test works on
 * strings alone; the others build a temporary folder of their own, so they share no files.
 */
#include "exchange/ConflictCopies.h"

#include "core/CardModel.h"
#include "core/Container.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

using namespace qdx;

namespace {

// gtest's ASSERT macros return from the enclosing function, which is why this helper has to be
// void. Without a password the file is written unprotected.
void writeCards(const QString& path, const QStringList& titles, const QString& password = QString())
{
    tCardFile f;
    for (const QString& t : titles) f.Cards().AddNewCard(t);
    if (!password.isEmpty()) f.setProtection(password, true);
    ASSERT_TRUE(WriteContainer(f, path));
}

}  // namespace

TEST(ConflictCopies, NamesOfTheSyncPrograms)
{
    struct Case {
        const char* card;
        const char* copy;
        bool matches;
        const char* host = "";  // empty: the copy's own name stands for it
        const char* date = "";  // ISO, empty: none in the name
    };
    // The extension matches in either case, as ".QDX" shows, but the name before it must agree
    // exactly: "cards" is no copy of "Cards". A longer extension such as ".qdxx" or a further
    // ".bak" rules a name out.
    const Case cases[] = {
        {"Cards.qdx", "Cards.sync-conflict-20270103-104530-ABCDEFG.qdx", true, "ABCDEFG", "2027-01-03T10:45:30"},
        {"Cards.qdx", "Cards.sync-conflict-20270103-104530-ABCDEFG.QDX", true, "ABCDEFG", "2027-01-03T10:45:30"},
        {"Cards.qdx", "Cards (conflicted copy 2027-01-03).qdx", true, "", "2027-01-03T00:00:00"},
        {"Cards.qdx", "Cards (conflicted copy 2027-01-03 104530).qdx", true, "", "2027-01-03T10:45:30"},
        {"Cards.qdx", "Cards (laptop's conflicted copy 2027-01-03).qdx", true, "laptop", "2027-01-03T00:00:00"},
        {"Cards.qdx", "Cards (Jane Doe\u2019s conflicted copy 2027-01-03).Qdx", true, "Jane Doe",
         "2027-01-03T00:00:00"},
        {"Cards.qdx", "Cards_conflict-20270103-104530.qdx", true, "", "2027-01-03T10:45:30"},
        {"my.cards.qdxx", "my.cards.sync-conflict-20270103-104530-XYZ1234.qdxx", true, "XYZ1234",
         "2027-01-03T10:45:30"},
        {"a (b).qdx", "a (b) (conflicted copy 2027-01-03).qdx", true, "", "2027-01-03T00:00:00"},
        // A date that is no date still makes a copy; its file time stands in.
        {"Cards.qdx", "Cards_conflict-99999999.qdx", true, "", ""},

        {"Cards.qdx", "Other.sync-conflict-20270103-104530-ABCDEFG.qdx", false},
        {"Cards.qdx", "Cards.qdx.bak", false},
        {"Cards.qdx", "Cards.sync-conflict-20270103-104530-ABCDEFG.qdx.bak", false},
        {"Cards.qdx", "Cards.sync-conflict-20270103-104530-ABCDEFG.qdxx", false},
        {"Cards.qdx", "cards.sync-conflict-20270103-104530-ABCDEFG.qdx", false},
        {"Cards.qdx", "MyCards (conflicted copy 2027-01-03).qdx", false},
        {"Cards.qdx", "Cards (conflicted copy).qdx", false},
        {"Cards.qdx", "Cards.qdx", false},
        {"Cards.qdx", ".Cards.qdx.lock", false},
        // The name is matched as text, not as a pattern.
        {"a+b.qdx", "aab_conflict-20270103.qdx", false},
        {"a.b.qdx", "axb.sync-conflict-20270103-104530-ABCDEFG.qdx", false},
    };
    for (const Case& c : cases) {
        // The trace names the pair at work, since the failure lines below are the same for each
        // case.
        SCOPED_TRACE(std::string(c.card) + " / " + c.copy);
        const auto copy = ParseConflictCopyName(QString::fromUtf8(c.card), QString::fromUtf8(c.copy));
        ASSERT_EQ(copy.has_value(), c.matches);
        if (!copy) continue;
        // A name without a host is reported by the whole file name of the copy, so that the user
        // still has something to tell copies apart by.
        EXPECT_EQ(copy->host.toStdString(), *c.host ? c.host : c.copy);
        EXPECT_EQ(copy->dateFromName, *c.date != 0);
        // Without a date in the name there is no file here to take a time from, so just the flag
        // is checked.
        if (*c.date) {
            EXPECT_EQ(copy->date.toString(Qt::ISODate).toStdString(), c.date);
        }
    }
}

TEST(ConflictCopies, FoundBesideTheFileOldestFirst)
{
    QTemporaryDir dir;
    const QString card = dir.filePath("Cards.qdx");
    // The files stay empty, so finding and sorting has to work from names and dates without
    // reading any cards. They are made in the order 3, 2, 4 January, while 2, 3, 4 is expected, so
    // the order of creation cannot pass for the sorted one.
    for (const char* name : {"Cards.qdx", "Cards.qdx.bak", "Other.sync-conflict-20270101-000000-AAAAAAA.qdx",
                             "Cards_conflict-20270103-090000.qdx", "Cards.sync-conflict-20270102-120000-BBBBBBB.qdx",
                             "Cards (conflicted copy 2027-01-04).qdx"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A copy in a folder of its own is not beside the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Cards (laptop's conflicted copy 2027-01-01).qdx"));

    QStringList found;
    for (const ConflictCopy& c : FindConflictCopies(card)) found << QFileInfo(c.path).fileName();
    EXPECT_EQ(found, (QStringList{"Cards.sync-conflict-20270102-120000-BBBBBBB.qdx",
                                  "Cards_conflict-20270103-090000.qdx", "Cards (conflicted copy 2027-01-04).qdx"}));
    // The path comes back with its folder, ready to be opened.
    EXPECT_EQ(FindConflictCopies(card).front().path, dir.filePath("Cards.sync-conflict-20270102-120000-BBBBBBB.qdx"));
}

TEST(ConflictCopies, CopyWithoutADateTakesItsFileTime)
{
    QTemporaryDir dir;
    // Four digits are too few for a date, yet the name still counts as a copy.
    const QString copy = dir.filePath("Cards_conflict-2027.qdx");
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A day in 2026 cannot be mistaken for something read from the "2027" in the name.
    const QDateTime when(QDate(2026, 5, 6), QTime(7, 8, 9));
    // Qt sets a file time through the open file, so this has to come before close(). Nothing is
    // written, so closing does not move the time on.
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    const auto found = FindConflictCopies(dir.filePath("Cards.qdx"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].dateFromName);
    EXPECT_EQ(found[0].date, when);
}

TEST(ConflictCopies, BaseIsTheBackupWhenItReads)
{
    QTemporaryDir dir;
    const QString card = dir.filePath("Cards.qdx");
    struct Case {
        const char* what;
        // Builds the backup for the case; it runs inside the loop, after the backup of the case
        // before has been removed.
        std::function<void()> make;
        QString password;
        int cards;  // -1: no base
    };
    const Case cases[] = {
        {"no backup", [] {}, {}, -1},
        {"a backup",
         [&] {
             writeCards(card + ".bak", {"a", "b"});
         },
         {},
         2},
        {"a protected backup, the file's password", [&] { writeCards(card + ".bak", {"a"}, "pw"); }, "pw", 1},
        {"a protected backup, another password", [&] { writeCards(card + ".bak", {"a"}, "pw"); }, "other", -1},
        {"a backup that is not a card file",
         [&] {
             QFile f(card + ".bak");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("not cards\n");
         },
         {},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, "no backup" or a failed write could pass on what an earlier case left.
        // There is nothing to remove the first time, so the result is not checked.
        QFile::remove(card + ".bak");
        c.make();
        tCardFile base;
        // The card file itself is not written in any case, so the base can come from the ".bak"
        // file alone.
        EXPECT_EQ(LoadConflictBase(card, c.password, base), c.cards >= 0);
        // A failed load must leave the base without cards: -1 becomes an expected count of 0.
        EXPECT_EQ(base.Cards().CardsCount(), std::max(c.cards, 0));
    }
}
