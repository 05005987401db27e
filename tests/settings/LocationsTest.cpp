/*
 * Checks which paths tLocations hands out for settings, dictionaries, card files and default
 * settings, and what it creates, moves or reports on the way. Apart from the marker and
 * running-program tests, each case fills a record through Installed() over its own temporary tree,
 * calls a getter, then inspects both the returned path and the disk. The boolean passed to a
 * getter asks for the target to be created; with false the path is still returned, but old
 * dictionaries are moved even then. Order matters within a test, because files made by earlier
 * steps decide what later calls find.
 */
#include "settings/tLocations.h"

#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;

namespace {

// Fills in paths without creating a folder, so whatever exists later was made by the test or by
// the call it checks. ProgramFolder and the DataFolders entry end in a slash because file names
// are appended to them directly; the other folders have none.
tLocations Installed(const QTemporaryDir& dir, bool portable)
{
    tLocations l;
    l.ProgramFolder = dir.filePath("stick/quiddex") + '/';
    l.Portable = portable;
    l.AppDataFolder = dir.filePath("home/.config");
    l.DataHomeFolder = dir.filePath("home/.local/share");
    l.CommonAppDataFolder = dir.filePath("etc/xdg");
    l.DocumentsFolder = dir.filePath("home/Documents");
    l.DataFolders = {dir.filePath("share/quiddex") + '/'};
    return l;
}

}  // namespace

TEST(Locations, FollowPortableMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const tLocations normal = Installed(dir, false);
    const tLocations portable = Installed(dir, true);
    const QString prog = normal.ProgramFolder;

    EXPECT_EQ(normal.GetSettingsFilePath(false), dir.filePath("home/.config/Quiddex/Quiddex Settings.ini"));
    EXPECT_EQ(portable.GetSettingsFilePath(false), prog + "Quiddex Settings.ini");
    EXPECT_EQ(normal.GetDefaultCardFolder(), dir.filePath("home/Documents/Quiddex Files"));
    EXPECT_EQ(portable.GetDefaultCardFolder(), prog);
    // Per user, as data: the all-users folder (/etc/xdg) is not writable, and downloads are no settings.
    EXPECT_EQ(normal.GetDictionariesFolder(false), dir.filePath("home/.local/share/Quiddex/dictionaries"));
    EXPECT_EQ(portable.GetDictionariesFolder(false), prog + "dictionaries");
    // On systems with slash-separated paths a backslash is an ordinary name character, so one left
    // in a path would give a single oddly named file instead of nested folders.
    for (const QString& p :
         {normal.GetSettingsFilePath(false), normal.GetDictionariesFolder(false), portable.GetSettingsFilePath(false)})
        EXPECT_FALSE(p.contains('\\')) << p.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("home")));  // asking creates nothing
}

TEST(Locations, DictionariesLeftInTheSettingsFolderMoveToTheDataFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const tLocations normal = Installed(dir, false);
    const QString old = dir.filePath("home/.config/Quiddex/dictionaries");
    const QString now = dir.filePath("home/.local/share/Quiddex/dictionaries");
    // Returns nothing because ASSERT_TRUE needs a void function; a failure leaves the lambda, not
    // the whole test. The data reaches the disk when f is destroyed at the end.
    const auto write = [](const QString& path, const QByteArray& data) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    // The marker text keeps an absent file apart from one that exists but is empty.
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    write(old + "/de_DE.dic", "old dic");
    write(old + "/de_DE.aff", "old aff");
    write(old + "/Custom Dictionary.txt", "old words");
    write(now + "/Custom Dictionary.txt", "new words");  // already in the new place: kept

    // The move happens inside this call, so the content checks have to come after it.
    EXPECT_EQ(normal.GetDictionariesFolder(false), now);
    EXPECT_EQ(read(now + "/de_DE.dic"), "old dic");
    EXPECT_EQ(read(now + "/de_DE.aff"), "old aff");
    EXPECT_EQ(read(now + "/Custom Dictionary.txt"), "new words");
    // Nothing is lost: the file that could not move stays where it was.
    EXPECT_EQ(read(old + "/Custom Dictionary.txt"), "old words");
    // Shows that the file was moved and not just copied.
    EXPECT_FALSE(QFileInfo::exists(old + "/de_DE.dic"));

    // With the clashing file gone the old folder is empty, so the next call can remove it.
    QFile::remove(old + "/Custom Dictionary.txt");
    normal.GetDictionariesFolder(false);
    EXPECT_FALSE(QFileInfo::exists(old));  // the emptied old folder goes
    // The settings folder itself stays untouched.
    EXPECT_TRUE(QFileInfo(dir.filePath("home/.config/Quiddex")).isDir());
}

TEST(Locations, FoldersAndSettingsFileAreCreatedWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const tLocations normal = Installed(dir, false);
    const QString settings = normal.GetSettingsFilePath(true);
    EXPECT_TRUE(QFileInfo(settings).isFile());
    EXPECT_EQ(QFileInfo(settings).size(), 0);
    EXPECT_TRUE(QFileInfo(normal.GetDictionariesFolder(true)).isDir());

    // An existing settings file is left as it is.
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Window]\n");
    // QFile buffers writes, so without closing, the size on disk could still be 0 when it is
    // checked below.
    f.close();
    normal.GetSettingsFilePath(true);
    // "[Window]" plus the newline makes 9 bytes; recreating the file would have brought the size
    // back to 0.
    EXPECT_EQ(QFileInfo(settings).size(), 9);
}

TEST(Locations, DefaultSettingsFileBesideTheProgramOrInTheDataFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const tLocations l = Installed(dir, false);
    ScriptedPrompt prompt;
    PromptScope scope(&prompt);

    // Neither place holds the file yet, so the result is empty and one error is recorded. The path
    // it names depends on the mode: the data folder here, the program folder for the portable copy
    // below.
    EXPECT_EQ(l.GetDefaultSettingsFilePath(), QString());
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompt.messages[0].text,
              "file \"" + dir.filePath("share/quiddex/Quiddex Default Settings.ini") + "\" not found");
    tLocations portable = l;
    portable.Portable = true;
    EXPECT_EQ(portable.GetDefaultSettingsFilePath(), QString());
    ASSERT_EQ(prompt.messages.size(), 2u);
    EXPECT_EQ(prompt.messages[1].text, "file \"" + l.ProgramFolder + "Quiddex Default Settings.ini\" not found");

    const QString installed = dir.filePath("share/quiddex/Quiddex Default Settings.ini");
    QDir().mkpath(QFileInfo(installed).path());
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // enough since the lookup does not need any content.
    QFile(installed).open(QIODevice::WriteOnly);
    EXPECT_EQ(l.GetDefaultSettingsFilePath(), installed);

    const QString beside = l.ProgramFolder + "Quiddex Default Settings.ini";
    QDir().mkpath(l.ProgramFolder);
    QFile(beside).open(QIODevice::WriteOnly);
    // Both files exist now, and the one beside the program wins even though this record is not
    // portable.
    EXPECT_EQ(l.GetDefaultSettingsFilePath(), beside);
    EXPECT_EQ(prompt.messages.size(), 2u);
}

TEST(Locations, MarkerFileBesideTheProgramMeansPortable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(tLocations::IsPortableProgramFolder(dir.path()));
    // An empty file suffices as the marker.
    QFile(dir.filePath("portable")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(tLocations::IsPortableProgramFolder(dir.path()));
    EXPECT_TRUE(tLocations::IsPortableProgramFolder(dir.path() + '/'));
}

TEST(Locations, TheRunningProgramIsNotPortableHere)
{
    // Takes the locations of the live process instead of a temporary tree, so the result depends
    // on where the test program lies and on its home folder.
    const tLocations l = tLocations::System();
    EXPECT_TRUE(l.ProgramFolder.endsWith('/'));
    EXPECT_TRUE(QFileInfo(l.ProgramFolder).isDir());
    EXPECT_FALSE(l.Portable);
    // The pinned test environment puts the per-user folders under its private home.
    EXPECT_TRUE(l.AppDataFolder.startsWith(QDir::homePath())) << l.AppDataFolder.toStdString();
}
