#include "tools/FlashSync.h"

#include "settings/IniFile.h"
#include "support/FailingDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qdx {
namespace {

const QString NF = NotFoundText;
// T1 is earlier than T2; year first and zero padding make their text order the same as their time
// order.
const QString T1 = QStringLiteral("2026.01.05 10:00:00");
const QString T2 = QStringLiteral("2026.03.01 09:30:00");

TEST(SynchRowsTest, DirectionAndCheckFollowTheActionAndTheTimes)
{
    struct Case {
        SynchAction action;
        bool olderOnly;
        QString c, u;
        const char* to;
        bool checked;
    };
    using A = SynchAction;
    const Case cases[] = {
        // The newer side wins; a file on one side only goes to the other.
        {A::Synchronize, false, T2, T1, "-->", true},
        {A::Synchronize, false, T1, T2, "<--", true},
        {A::Synchronize, false, T1, T1, "-->", true},
        {A::Synchronize, false, T1, NF, "-->", true},
        {A::Synchronize, false, NF, T1, "<--", true},
        {A::Synchronize, true, T1, NF, "-->", false},
        {A::Synchronize, true, NF, T1, "<--", false},
        {A::Synchronize, true, T1, T2, "<--", true},
        {A::CopyToDrive, false, T1, T2, "-->", true},
        {A::CopyToDrive, false, NF, T2, "", false},
        {A::CopyToDrive, true, T2, T1, "-->", true},
        {A::CopyToDrive, true, T1, T2, "-->", false},
        {A::CopyToDrive, true, T1, T1, "-->", false},
        // Files missing on the drive are not copied when only older files are updated.
        {A::CopyToDrive, true, T1, NF, "-->", false},
        {A::RestoreToComputer, false, T2, T1, "<--", true},
        {A::RestoreToComputer, false, T1, NF, "", false},
        {A::RestoreToComputer, true, T1, T2, "<--", true},
        {A::RestoreToComputer, true, T2, T1, "<--", false},
        {A::RestoreToComputer, true, T1, T1, "<--", false},
        {A::RestoreToComputer, true, NF, T1, "<--", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("action %1 older %2: %3 | %4")
                         .arg(int(c.action))
                         .arg(c.olderOnly)
                         .arg(c.c, c.u)
                         .toStdString());
        QList<tSynchRow> rows{{QStringLiteral("a.qdx"), c.c, QStringLiteral("x"), c.u, !c.checked}};
        EvaluateRows(rows, c.action, c.olderOnly);
        EXPECT_EQ(rows[0].To, QString::fromLatin1(c.to));
        EXPECT_EQ(rows[0].Checked, c.checked);
    }
}

TEST(SynchRowsTest, ListJoinsNamesExactlyInComputerThenDriveOrder)
{
    const QList<CardFileEntry> computer{{"a.qdx", T1}, {"Cards.qdx", T2}};
    const QList<CardFileEntry> drive{{"cards.qdx", T1}, {"a.qdx", T2}, {"z.qdx", T1}};
    // Five names make four rows: a.qdx is on both sides and shares one, while Cards.qdx and
    // cards.qdx differ in case and stay two one-sided rows. Pairing them would let one file
    // overwrite another.
    const QList<tSynchRow> rows = BuildSynchList(computer, drive, SynchAction::Synchronize, false);
    ASSERT_EQ(rows.size(), 4);
    QStringList got;
    for (const tSynchRow& r : rows) got << r.File + u'|' + r.Computer + u'|' + r.To + u'|' + r.Drive;
    EXPECT_EQ(got, QStringList({"a.qdx|" + T1 + "|<--|" + T2, "Cards.qdx|" + T2 + "|-->|" + NF,
                                "cards.qdx|" + NF + "|<--|" + T1, "z.qdx|" + NF + "|<--|" + T1}));
}

class FlashCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* f : {"comp", "drive", "prog/help", "config", "dicts"}) QDir().mkpath(at(f));
        // The callbacks capture the fixture and read free and replaceNewer at the time of the
        // call, so a test can change either one between copies.
        env.driveRoot = [this](const QString&) { return at("drive"); };
        env.bytesFree = [this](const QString&) { return free; };
        env.askReplaceNewer = [this](const QString& q) {
            questions << q;
            return replaceNewer;
        };
    }

    QString at(const QString& name) const { return dir.filePath(name); }
    // Writes a file with the given age in days.
    void put(const QString& name, const QByteArray& data, int daysOld = 0)
    {
        QDir().mkpath(QFileInfo(at(name)).path());
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addDays(-daysOld).addSecs(-60), QFileDevice::FileModificationTime);
    }
    bool setModified(const QString& name, const QDateTime& time)
    {
        QFile f(at(name));
        return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
    }
    QByteArray read(const QString& name) const
    {
        QFile f(at(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    FlashCopyRequest request(SynchAction action, const QString& driveFolder)
    {
        FlashCopyRequest r;
        r.computerFolder = at("comp");
        r.driveFolder = driveFolder;
        r.action = action;
        // The rows are built with olderOnly off, so CopyToDrive checks a file even when the drive
        // holds a newer one. That is how a test reaches the question about replacing it.
        r.rows = BuildSynchList(ListCardFiles(r.computerFolder), ListCardFiles(r.driveFolder), action, false);
        // Each pair is a source path and the name it gets in the drive folder. An item may be a
        // file or a whole folder, and the sources exist only if the test has put them there.
        r.programItems = {{at("prog/quiddex"), "quiddex"}, {at("prog/help"), "help"}};
        r.programFileName = "quiddex";
        r.iconFileName = "quiddex.png";
        r.settingsFile = at("config/Quiddex Settings.ini");
        r.dictionariesFolder = at("dicts");
        return r;
    }
    // Runs the request with a new copier and returns the lines it reported, in order. What carries
    // over to a second run is on the disk or in the fixture.
    QStringList run(const FlashCopyRequest& r)
    {
        FlashCopier copier(env);
        QStringList lines;
        copier.onLine = [&](const QString& l) { lines << l; };
        copier.Run(r);
        return lines;
    }
    QStringList leftovers(const QString& folder) const
    {
        // Dot files are left out of a listing unless QDir::Hidden is given, so a temporary file
        // with such a name would go unnoticed without it.
        return QDir(at(folder)).entryList({"*.tmp", ".*"}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    FlashEnvironment env;
    // 1 << 30 is 1073741824 bytes, far more than these tests copy.
    qint64 free = 1 << 30;
    bool replaceNewer = false;
    QStringList questions;
};

TEST_F(FlashCopyTest, SynchronizeCopiesBothWaysAndPreparesThePortableProgram)
{
    put("comp/both.qdx", "new on computer", 0);
    put("comp/only-computer.qdx", "computer");
    put("comp/notes.txt", "not a card file");
    put("drive/Cards/both.qdx", "old on drive", 5);
    put("drive/Cards/only-drive.qdx", "drive");
    put("prog/quiddex", "#!program");
    // The owner's execute bit is set on the source so that the check on the drive shows the copy
    // carries permissions over as well as bytes.
    QFile::setPermissions(at("prog/quiddex"), QFile::permissions(at("prog/quiddex")) | QFileDevice::ExeOwner);
    put("prog/help/index.html", "<html>");
    put("dicts/en_US.dic", "words");
    // Both entries belong to this computer: on the drive the default location must become the
    // drive folder, and the list of recent files must be gone.
    put("config/Quiddex Settings.ini", "[General]\r\ne_DefaultLocation__Text=/home/me/cards\r\n[MRU]\r\n1=/x.qdx\r\n");

    FlashCopyRequest r = request(SynchAction::Synchronize, at("drive/Cards"));
    r.createAutorun = true;
    r.updateDictionaries = true;
    const QStringList lines = run(r);

    EXPECT_EQ(read("drive/Cards/both.qdx"), "new on computer");
    EXPECT_EQ(read("drive/Cards/only-computer.qdx"), "computer");
    EXPECT_EQ(read("comp/only-drive.qdx"), "drive");
    EXPECT_FALSE(QFileInfo::exists(at("drive/Cards/notes.txt")));
    // The copy keeps the time of its source, so the next run sees both sides equal.
    EXPECT_EQ(QFileInfo(at("drive/Cards/both.qdx")).lastModified().toSecsSinceEpoch(),
              QFileInfo(at("comp/both.qdx")).lastModified().toSecsSinceEpoch());
    EXPECT_TRUE(QFileInfo(at("drive/Cards/quiddex")).isExecutable());
    EXPECT_EQ(read("drive/Cards/help/index.html"), "<html>");
    EXPECT_EQ(read("drive/Cards/dicts/en_US.dic"), "words");
    EXPECT_TRUE(QFileInfo::exists(at("drive/Cards/portable")));

    IniFile ini;
    ASSERT_TRUE(ini.load(at("drive/Cards/Quiddex Settings.ini")));
    EXPECT_EQ(ini.readString("General", "e_DefaultLocation__Text", {}), at("drive/Cards"));
    EXPECT_FALSE(ini.sectionExists("MRU"));

    // The file goes to the drive root and not to the Cards folder, so its paths lead from the root
    // to the program with forward slashes.
    EXPECT_EQ(read("drive/AUTORUN.INF"), "[autorun]\r\nOPEN=Cards/quiddex\r\nICON=Cards/quiddex.png\r\n");
    const QString c = at("comp"), d = at("drive/Cards");
    for (const QString& expected :
         QStringList{"copy both.qdx from " + c + " to " + d, "copy only-computer.qdx from " + c + " to " + d,
                     "copy only-drive.qdx from " + d + " to " + c, "copy quiddex from " + at("prog") + " to " + d,
                     "copy dictionaries from " + at("dicts") + " to " + d, "created " + at("drive") + "/AUTORUN.INF"})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << lines.join('\n').toStdString();
    EXPECT_TRUE(leftovers("drive/Cards").isEmpty());
    // The file that was replaced was the older one, which needs no question.
    EXPECT_TRUE(questions.isEmpty());

    // Nothing differs any more: a second run copies no card file.
    const QList<tSynchRow> again = BuildSynchList(ListCardFiles(c), ListCardFiles(d), SynchAction::Synchronize, true);
    // A file missing on one side would show NotFoundText there, so equal texts also prove that
    // each listed file is now on both sides.
    for (const tSynchRow& row : again) EXPECT_EQ(row.Computer, row.Drive) << row.File.toStdString();
}

TEST_F(FlashCopyTest, RestoreCopiesOnlyCardFiles)
{
    put("drive/a.qdx", "from drive");
    put("prog/quiddex", "#!program");
    put("config/Quiddex Settings.ini", "[General]\r\n");
    FlashCopyRequest r = request(SynchAction::RestoreToComputer, at("drive"));
    // The extras are requested on purpose: restoring has to ignore them and leave the drive with
    // nothing but its card file.
    r.createAutorun = r.updateDictionaries = r.updateSettings = true;
    run(r);
    EXPECT_EQ(read("comp/a.qdx"), "from drive");
    EXPECT_EQ(QDir(at("drive")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a.qdx"});
}

TEST_F(FlashCopyTest, SettingsOnTheDriveStayUnlessUpdated)
{
    put("config/Quiddex Settings.ini", "[General]\r\nchb_AutoSave__checked=1\r\n[MRU]\r\n1=/x.qdx\r\n");
    put("drive/Quiddex Settings.ini", "[General]\r\nmine=1\r\n");
    run(request(SynchAction::CopyToDrive, at("drive")));
    // The drive already has settings and updateSettings is off, so they must remain byte for byte.
    EXPECT_EQ(read("drive/Quiddex Settings.ini"), "[General]\r\nmine=1\r\n");

    // Updated: the computer's settings with their recent files, pointed at the drive folder.
    FlashCopyRequest r = request(SynchAction::CopyToDrive, at("drive"));
    r.updateSettings = true;
    run(r);
    IniFile ini;
    ASSERT_TRUE(ini.load(at("drive/Quiddex Settings.ini")));
    // Updating replaces the whole file and does not merge, so a key found only on the drive
    // disappears.
    EXPECT_FALSE(ini.valueExists("General", "mine"));
    EXPECT_TRUE(ini.readBool("General", "chb_AutoSave__checked", false));
    EXPECT_EQ(ini.readString("General", "e_DefaultLocation__Text", {}), at("drive"));
    EXPECT_EQ(ini.readString("MRU", "1", {}), "/x.qdx");
}

TEST_F(FlashCopyTest, NewerFileIsReplacedOnlyWhenTheUserSaysSo)
{
    put("comp/a.qdx", "older", 3);
    put("drive/a.qdx", "newer", 1);
    // A copy of the same age is not newer: replaced without a question.
    put("comp/same.qdx", "from computer", 2);
    put("drive/same.qdx", "from drive", 2);
    ASSERT_TRUE(setModified("drive/same.qdx", QFileInfo(at("comp/same.qdx")).lastModified()));
    // "Copy to USB flash drive" sends every computer file, the older one too.
    FlashCopyRequest r = request(SynchAction::CopyToDrive, at("drive"));
    QStringList lines = run(r);
    EXPECT_EQ(read("drive/same.qdx"), "from computer");
    EXPECT_EQ(read("drive/a.qdx"), "newer");
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("\"a.qdx\" in " + at("drive") + " is newer")) << questions[0].toStdString();
    EXPECT_TRUE(lines.contains("copy a.qdx from " + at("comp") + " to " + at("drive") +
                               ": not copied, the file there is newer and was kept"));

    replaceNewer = true;
    run(r);
    EXPECT_EQ(read("drive/a.qdx"), "older");
    EXPECT_EQ(read("comp/a.qdx"), "older");
}

TEST_F(FlashCopyTest, FullOrVanishingDriveKeepsTheOlderCopy)
{
    // 100000 bytes is more than both limits used below, 50000 bytes of free space and 40000
    // written bytes.
    put("comp/a.qdx", QByteArray(100000, 'n'));
    put("comp/b.qdx", "small");
    put("drive/a.qdx", "old a", 2);
    FlashCopier copier(env);

    free = 50000;
    // CopyFile returns the reason for a refusal and an empty text on success. Here 100000 bytes do
    // not fit in 50000, while the 5 bytes of b.qdx do.
    EXPECT_EQ(copier.CopyFile(at("comp/a.qdx"), at("drive"), "a.qdx"), "not enough free space");
    EXPECT_EQ(read("drive/a.qdx"), "old a");
    EXPECT_TRUE(copier.CopyFile(at("comp/b.qdx"), at("drive"), "b.qdx").isEmpty());

    // Writes stop half way, as when the drive is pulled out.
    free = 1 << 30;
    {
        // The limit of 40000 lies inside a.qdx, so the copy breaks off after part of the data has
        // been written.
        FailingWrites failing(40000, EIO);
        const QStringList lines = run(request(SynchAction::CopyToDrive, at("drive")));
        EXPECT_TRUE(lines.value(0).startsWith("copy a.qdx from " + at("comp") + " to " + at("drive") + ": not copied"))
            << lines.join('\n').toStdString();
    }
    // The old copy must survive whole, which rules out writing straight over it, and the partial
    // data must not stay behind under another name.
    EXPECT_EQ(read("drive/a.qdx"), "old a");
    EXPECT_EQ(read("comp/a.qdx"), QByteArray(100000, 'n'));
    // This file was already copied by the direct CopyFile call above.
    EXPECT_EQ(read("drive/b.qdx"), "small");
    EXPECT_TRUE(leftovers("drive").isEmpty()) << leftovers("drive").join(' ').toStdString();
}

TEST_F(FlashCopyTest, NameClashesAreNotOverwritten)
{
    put("comp/Cards.qdx", "computer");
    // The two names are separate files only where the file system tells upper and lower case
    // apart; elsewhere the later check that Cards.qdx is absent could not hold.
    put("drive/cards.qdx", "drive, other case");
    QDir().mkpath(at("drive/folder.qdx"));
    put("comp/folder.qdx", "file");
    FlashCopier copier(env);
    // The message names the file found on the drive, not the one being copied, so the user can see
    // which file is in the way.
    EXPECT_EQ(copier.CopyFile(at("comp/Cards.qdx"), at("drive"), "Cards.qdx"), "\"cards.qdx\" is there already");
    EXPECT_EQ(read("drive/cards.qdx"), "drive, other case");
    EXPECT_FALSE(QFileInfo::exists(at("drive/Cards.qdx")));
    EXPECT_EQ(copier.CopyFile(at("comp/folder.qdx"), at("drive"), "folder.qdx"), "a folder of that name is in the way");
    EXPECT_TRUE(QFileInfo(at("drive/folder.qdx")).isDir());
}

TEST_F(FlashCopyTest, NewDriveFolderGetsSettingsPointingAtIt)
{
    put("config/Quiddex Settings.ini",
        "[General]\r\ne_DefaultLocation__Text=/home/me\r\n[MRU]\r\n1=/home/me/a.qdx\r\n");
    // The computer folder has no card files and drive/New does not exist yet, so there are no rows
    // to copy. The run still has to create the folder and its settings.
    const QStringList lines = run(request(SynchAction::CopyToDrive, at("drive/New")));
    IniFile ini;
    ASSERT_TRUE(ini.load(at("drive/New/Quiddex Settings.ini")));
    EXPECT_EQ(ini.readString("General", "e_DefaultLocation__Text", {}), at("drive/New"));
    // First settings for a folder drop the recent files, whereas an update with updateSettings
    // keeps them.
    EXPECT_FALSE(ini.sectionExists("MRU"));
    // A program file that is missing is named, and the rest still goes.
    EXPECT_TRUE(lines.contains("copy quiddex from " + at("prog") + " to " + at("drive/New") +
                               ": not copied, the file is not there"));

    // A computer that has not written its settings yet.
    QFile::remove(at("config/Quiddex Settings.ini"));
    // Without a source file the settings are created from nothing, with the default location
    // already pointing at the new folder.
    const QStringList second = run(request(SynchAction::CopyToDrive, at("drive/Other")));
    IniFile fresh;
    ASSERT_TRUE(fresh.load(at("drive/Other/Quiddex Settings.ini")));
    EXPECT_EQ(fresh.readString("General", "e_DefaultLocation__Text", {}), at("drive/Other"));
    EXPECT_TRUE(second.contains("created " + at("drive/Other") + "/Quiddex Settings.ini"));
}

TEST(AutorunTest, PathsAreRelativeToTheDriveRoot)
{
    EXPECT_EQ(FlashCopier::AutorunText("/media/me/STICK", "/media/me/STICK/Tools/Cards", "quiddex", "quiddex.png"),
              "[autorun]\r\nOPEN=Tools/Cards/quiddex\r\nICON=Tools/Cards/quiddex.png\r\n");
    // When the folder is the root itself, trailing slash included, the names stand alone with no
    // leading slash.
    EXPECT_EQ(FlashCopier::AutorunText("/media/me/STICK/", "/media/me/STICK/", "quiddex", "quiddex.png"),
              "[autorun]\r\nOPEN=quiddex\r\nICON=quiddex.png\r\n");
}

TEST(CardFileListTest, OnlyCardFilesByName)
{
    QTemporaryDir dir;
    // The extension matches in either case, so A.QDX counts, but it must match completely, so
    // c.qdxx does not.
    for (const char* name : {"b.qdx", "A.QDX", "c.qdxx", "d.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder with the right extension must not be taken for a card file.
    QDir().mkpath(dir.filePath("e.qdx"));
    QStringList names;
    for (const CardFileEntry& e : ListCardFiles(dir.path())) {
        names << e.name;
        EXPECT_EQ(e.modified, ModifiedText(QFileInfo(dir.filePath(e.name)).lastModified()));
    }
    EXPECT_EQ(names, QStringList({"A.QDX", "b.qdx"}));
}

}  // namespace
}  // namespace qdx
