// Opening every kind of file, saving, backups, protection, autosave and the recent files.

#include "core/Container.h"
#include "core/FileAccess.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/SingleInstance.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/import/ImportArea.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "support/FailingDevice.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <zip.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace qdx::test {
namespace {

using OpenSaveTest = GuiTest;

// Drives the main window through opening, saving, backing up, protecting and listing card files,
// then checks both the window's state and the bytes on disk. Tests queue answers in the fixture's
// prompt before an action and read the recorded messages and requests after it. GatedWrites holds
// a background save at its first write, FailingWrites makes one fail, and TitlesOnDisk reads a
// file back apart from the window. A test that goes through several windows drops the window,
// releases the held file and replaces the card file before the next round.
QString WriteZipWithEntry(const QString& target, const char* entry, const char* password = nullptr,
                          const char* data = "old card data")
{
    int err = 0;
    // ZIP_TRUNCATE drops what an archive of this name held before, so the package ends up with
    // this one entry.
    zip_t* za = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(za, nullptr);
    // The final 0 leaves the buffer with the caller: libzip does not free it and reads it only in
    // zip_close, so data has to stay valid until then.
    zip_source_t* src = zip_source_buffer(za, data, std::strlen(data), 0);
    const zip_int64_t idx = zip_file_add(za, entry, src, ZIP_FL_OVERWRITE);
    // Encryption is set on the index that zip_file_add returned, so the entry has to be added
    // first. Without a password the entry stays in the clear.
    if (password) zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE, password);
    // The archive is written to disk only here, and a successful close also frees the handle.
    EXPECT_EQ(zip_close(za), 0);
    return target;
}

// Holds every SafeFile write at its first byte until opened: a save being written in the
// background, caught in the middle.
class GatedWrites {
public:
    GatedWrites()
    {
        // The lambda keeps a pointer to this object, so the object must stay where it is for as
        // long as the wrapper is installed.
        SafeFile::setDeviceWrapperForTests(
            [this](QIODevice* file) -> std::unique_ptr<QIODevice> { return std::make_unique<Gate>(*this, file); });
    }
    ~GatedWrites()
    {
        // Opens the gate first: after a failed ASSERT the writing thread may still be asleep in
        // writeData, and would stay there if nobody let it go.
        open();
        SafeFile::setDeviceWrapperForTests(nullptr);
    }
    // The installed wrapper points at one particular object, and the destructor of a copy would
    // remove it too early.
    GatedWrites(const GatedWrites&) = delete;
    GatedWrites& operator=(const GatedWrites&) = delete;

    void open() { m_open = true; }
    // Polls up to 5000 times, a millisecond or more apart, and gives false instead of hanging when
    // no write ever starts. After true, the writer is inside writeData, and it stays there until
    // open() is called.
    bool waitUntilWriting() const
    {
        for (int i = 0; i < 5000 && !m_writing; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_writing;
    }

private:
    class Gate : public FailingDevice {
    public:
        Gate(GatedWrites& owner, QIODevice* file) : FailingDevice(1LL << 40, file), m_owner(owner) {}

    protected:
        qint64 writeData(const char* data, qint64 len) override
        {
            // Raised before the wait, because a test opens the gate only after waitUntilWriting()
            // has seen this flag. Later writes find the gate open and pass straight through.
            m_owner.m_writing = true;
            while (!m_owner.m_open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return FailingDevice::writeData(data, len);
        }

    private:
        GatedWrites& m_owner;
    };
    // Atomic because two threads share the flags: the test sets m_open and reads m_writing, the
    // writer does the reverse. Neither goes back to false, so a second hold needs a new object.
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_writing{false};
};

// Loads the file into a card file of its own, so the answer does not depend on what the window has
// in memory. An unreadable file gives a marker entry, as an empty list would pass for a file
// without cards.
QStringList TitlesOnDisk(const QString& fileName)
{
    tCardFile f;
    if (!OpenInto(f, fileName)) return {"(unreadable)"};
    QStringList out;
    for (int i = 0; i < f.Cards().CardsCount(); ++i) out << f.Cards().GetCard(i)->Title();
    return out;
}

TEST_F(OpenSaveTest, OpensCompressedAndUncompressedFilesAndHoldsThem)
{
    for (const QString& name : {QStringLiteral("home.qdx"), QStringLiteral("plain.qdxx")}) {
        SCOPED_TRACE(name.toStdString());
        const QString f = writeCardFile(name, {"Alpha", "Beta"}, {"Family"});
        makeWindow();
        showAndStart();
        prompt.openFiles.push_back({f});
        trigger("ac_File_Open");

        EXPECT_EQ(window->Files().FileName(), f);
        EXPECT_EQ(window->windowTitle(), f + " - Quiddex 4.1.15");
        EXPECT_EQ(titlesOf(*file), (QStringList{"Alpha", "Beta"}));
        EXPECT_EQ(options->RecentFiles.at(0), f);
        EXPECT_FALSE(window->Files().Modified());
        EXPECT_FALSE(Action(window.get(), "ac_File_Save")->isEnabled());
        EXPECT_TRUE(window->NoFilePanel()->isHidden());
        EXPECT_NE(window->Groups().GetCardGruopFromTabName("Family"), nullptr);
        // Held: another writer is refused.
        EXPECT_EQ(HeldFileName(), f);
        EXPECT_EQ(TestFileAccess(f), FileAccessResult::InUse);
        EXPECT_TRUE(prompt.messages.empty()) << shownTexts().join('|').toStdString();
        // Clears the ground for the next round: first the window, then the hold on its file, then
        // the cards. Otherwise plain.qdxx would be opened over the state left by home.qdx.
        window.reset();
        ReleaseHeldFile();
        file = std::make_unique<tCardFile>();
    }
}

TEST_F(OpenSaveTest, FilesThatCannotBeOpenedLeaveThePreviousFileOpen)
{
    const QString good = writeCardFile("good.qdx", {"Kept"});
    const QString junk = path("junk.qdx");
    QFile j(junk);
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    j.write("this is not a card file\n");
    j.close();
    // A valid zip package whose only entry is cards.TMP; being a zip is not enough to be accepted
    // as a card file.
    const QString v2 = WriteZipWithEntry(path("old2.qdx"), "cards.TMP");
    // A protected version-3 file opened with a wrong password (the prompt is cancelled).
    const QString v3 = WriteZipWithEntry(path("old3.qdx"), "cards.~i", "pw");
    const QString missing = path("missing.qdx");

    struct Case {
        QString file;
        QString message;
        Buttons buttons;
    };
    // Each kind of failure has its own wording, compared to the letter, carriage returns included.
    // Only the missing file offers Cancel beside Ok.
    const Case cases[] = {
        {junk, "file " + junk + " is not Quiddex file", Button::Ok},
        {v2, v2 + " is not Quiddex file.", Button::Ok},
        {v3, "Index not found.\rIf file was protected, probably, you entered wrong password", Button::Ok},
        // The access test runs first and gives the system's reason.
        {missing, "\"missing.qdx\": \rNo such file or directory", Button::Ok | Button::Cancel},
    };
    // The window starts with a good file open, so that each failed attempt has something it could
    // damage.
    makeWindow({good});
    showAndStart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Messages pile up from one attempt to the next; cleared so that the first entry belongs
        // to this case.
        prompt.messages.clear();
        EXPECT_FALSE(window->Files().OpenFile(c.file));
        ASSERT_EQ(prompt.messages.size(), 1u) << shownTexts().join('|').toStdString();
        EXPECT_EQ(prompt.messages[0].text, c.message);
        EXPECT_EQ(prompt.messages[0].buttons, c.buttons);
        EXPECT_EQ(window->Files().FileName(), good);
        // The cards are checked besides the name, since a failed load could keep the old name and
        // still have emptied the list.
        EXPECT_EQ(titlesOf(*file), QStringList{"Kept"});
    }
}

TEST_F(OpenSaveTest, OlderVersionsOpenConvertedAndSaveInTheCurrentVersion)
{
    const QString good = writeCardFile("good.qdx", {"Kept"});
    const QString old = path("old.qdx");
    QFile o(old);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    // The old form is plain text: a header line, then a <TITLE> line for each card with its text
    // below. Two markers give the two cards expected further down.
    o.write("QX4ZR Another cardfile\r\n<TITLE>Alpha\r\nfirst\r\n<TITLE>Beta\r\nsecond\r\n");
    o.close();
    makeWindow({good});
    showAndStart();

    EXPECT_TRUE(window->Files().OpenFile(old));
    EXPECT_TRUE(prompt.messages.empty()) << shownTexts().join('|').toStdString();
    EXPECT_EQ(window->Files().FileName(), old);
    EXPECT_EQ(titlesOf(*file), (QStringList{"Alpha", "Beta"}));
    ASSERT_NE(window->Card().CurrentCard(), nullptr);
    EXPECT_EQ(window->Card().CurrentCard()->Title(), "Alpha");
    // Opening already makes the copy, with the version worked into the name: old.qdx gives
    // old.version1.qdx.bak. Both files have the same bytes here, so opening converts the cards in
    // memory only.
    EXPECT_EQ(ReadBytes(path("old.version1.qdx.bak")), ReadBytes(old));
    EXPECT_FALSE(window->Files().Modified());

    EXPECT_TRUE(window->Files().SaveFile(old));
    EXPECT_EQ(GetQDXfileVersion(old), FileVersion::Compressed);
    // The copy is checked again because, once old.qdx has been saved in the current version, it is
    // the one file still in the old form.
    EXPECT_EQ(GetQDXfileVersion(path("old.version1.qdx.bak")), FileVersion::Version1);
}

TEST_F(OpenSaveTest, ProtectedFileAsksForThePasswordAndRetryStartsAgain)
{
    const QString f = writeCardFile("secret.qdx", {"Hidden"}, {}, "pw1");
    makeWindow();
    showAndStart();
    // Cancel the prompt, choose Retry, then give the right password.
    prompt.passwords = {std::nullopt, QString("pw1")};
    // Retry answers the "password not entered" message; the second prompt then takes pw1. That
    // makes two prompts but one message.
    prompt.answers = {Button::Retry};
    EXPECT_TRUE(window->Files().OpenFile(f));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, "password not entered");
    EXPECT_EQ(prompt.messages[0].buttons, Button::Cancel | Button::Retry);
    EXPECT_EQ(titlesOf(*file), QStringList{"Hidden"});
    EXPECT_EQ(file->Password(), "pw1");
    EXPECT_TRUE(file->EncryptOnSave());
    EXPECT_EQ(prompt.passwordFiles, (QStringList{f, f})) << "each prompt names the file";

    // Saving keeps the password: the file on disk still needs it.
    window->Files().SetModified(true);
    trigger("ac_File_Save");
    EXPECT_TRUE(IsFileProtected(f));

    // A wrong password for another file leaves this one open, protection unchanged.
    const QString other = writeCardFile("other.qdx", {"Other"}, {}, "pw2");
    prompt.messages.clear();
    // This password is given but wrong, which is not the same as none given: the message speaks of
    // the zip stream, not of a password that was not entered.
    prompt.passwords = {QString("nope")};
    EXPECT_FALSE(window->Files().OpenFile(other));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, "zip stream error or wrong password");
    EXPECT_EQ(prompt.passwordFiles.last(), other);
    EXPECT_EQ(window->Files().FileName(), f);
    // The password typed for other.qdx must not replace the one kept for the open file, or the
    // next save would protect secret.qdx with it.
    EXPECT_EQ(file->Password(), "pw1");
}

TEST_F(OpenSaveTest, ReadOnlyFileOffersANewFileInstead)
{
    const QString current = writeCardFile("current.qdx", {"Current"});
    const QString ro = writeCardFile("readonly.qdx", {"Locked"});
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QStringList imported;
    makeWindow({current});
    // The importer is unhooked so that only the request is seen. With the signal caught in a list
    // no cards are copied, which is why the new file is expected to be empty.
    QObject::disconnect(&window->Files(), &FileWorkflow::copyCardsRequested, &window->Importer(),
                        &ImportArea::CopyCardsOf);
    QObject::connect(&window->Files(), &FileWorkflow::copyCardsRequested, [&](const QString& f) { imported << f; });
    showAndStart();

    const QString text = "\"readonly.qdx\": \rRead-only File.\rThe cards will be copied to the new file.";
    prompt.answers = {Button::Cancel};
    EXPECT_FALSE(window->Files().OpenFile(ro));
    EXPECT_EQ(shownTexts(), QStringList{text});
    EXPECT_EQ(window->Files().FileName(), current);
    EXPECT_TRUE(imported.isEmpty());

    prompt.messages.clear();
    prompt.answers = {Button::Ok};
    // False even though Ok was chosen and a new file made: the result tells whether the read-only
    // file itself was opened.
    EXPECT_FALSE(window->Files().OpenFile(ro));
    EXPECT_EQ(shownTexts(), QStringList{text});
    EXPECT_EQ(window->Files().FileName(), "Untitled");
    EXPECT_TRUE(titlesOf(*file).isEmpty());
    EXPECT_EQ(imported, QStringList{ro});
    // The untitled file has nothing on disk to hold, so the hold on current.qdx has to be gone.
    EXPECT_EQ(HeldFileName(), QString());
}

TEST_F(OpenSaveTest, AFileOpenInAnotherWindowBringsThatWindowForward)
{
    const QString mine = writeCardFile("mine.qdx", {"Mine"});
    const QString theirs = writeCardFile("theirs.qdx", {"Theirs"});
    // Stands for the other window. It has to claim the file before this window tries to open it.
    SingleInstance other;
    int shown = 0;
    QObject::connect(&other, &SingleInstance::showRequested, [&] { ++shown; });
    ASSERT_TRUE(other.claim(theirs));

    makeWindow({mine});
    showAndStart();
    EXPECT_FALSE(window->Files().OpenFile(theirs));
    EXPECT_TRUE(instanceEnded);
    // The request reaches the other instance through the event loop, so the test waits for it, up
    // to 3 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 3000));
    EXPECT_EQ(window->Files().FileName(), mine);
    EXPECT_EQ(titlesOf(*file), QStringList{"Mine"});

    // The file of this very window is not read again.
    instanceEnded = false;
    // An unsaved card makes a reread visible: had mine.qdx been loaded again, "Unsaved" would be
    // missing from the list.
    file->Cards().AddNewCard("Unsaved");
    EXPECT_FALSE(window->Files().OpenFile(mine));
    EXPECT_FALSE(instanceEnded);
    EXPECT_EQ(titlesOf(*file), (QStringList{"Mine", "Unsaved"}));
}

TEST_F(OpenSaveTest, SaveOfAnUntitledFileAsksForANameAndTheSampleNameIsConfirmed)
{
    makeWindow();
    showAndStart();
    file->Cards().AddNewCard("Fresh");
    window->Files().SetModified(true);

    // Cancelled dialog: nothing written, still modified.
    trigger("ac_File_Save");
    EXPECT_EQ(prompt.saveRequests.size(), 1u);
    EXPECT_TRUE(window->Files().Modified());

    // The name is recognised whatever its case: sample.QDX brings up the warning about Sample.qdx.
    const QString sample = cardFolder() + "/sample.QDX";
    prompt.saveFiles = {{sample}};
    prompt.answers = {Button::Cancel};
    trigger("ac_File_Save");
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text,
              "It is not recommended keep your data in file with name \"Sample.qdx\".\r\nWhen you "
              "upgrade to new Quiddex version, this file could be overwritten.\r\nDo you want to continue?");
    // The warning comes before any writing, so Cancel leaves no file behind.
    EXPECT_FALSE(QFile::exists(sample));

    prompt.saveFiles = {{sample}};
    prompt.answers = {Button::Ok};
    trigger("ac_File_Save");
    EXPECT_TRUE(QFile::exists(sample));
    EXPECT_FALSE(window->Files().Modified());
    // The default folder shows as "..".
    EXPECT_EQ(window->windowTitle(), "../sample.QDX - Quiddex 4.1.15");
    EXPECT_EQ(options->RecentFiles.at(0), sample);

    // Saving the sample file again goes through Save As.
    window->Files().SetModified(true);
    trigger("ac_File_Save");
    // Four requests in all: the cancelled dialog, the declined sample name, the confirmed one, and
    // this save, which asks again although the file now has a name.
    EXPECT_EQ(prompt.saveRequests.size(), 4u);
}

TEST_F(OpenSaveTest, FileDialogsStartInTheCardFolderMadeWhenMissing)
{
    // The card-file folder is made when a dialog needs it.
    ASSERT_TRUE(QDir(cardFolder()).removeRecursively());
    makeWindow();
    showAndStart();
    window->Files().SetModified(true);
    // Gives the folders the dialogs were asked to start in, open requests before save requests,
    // and empties both lists so that the second call reports the second round alone. Open requests
    // also carry the file name after a bar; an entry ending in the bar had no name filled in.
    const auto folders = [this] {
        QStringList out;
        for (const FileRequest& r : prompt.openRequests) out << r.folder + u'|' + r.file;
        for (const FileRequest& r : prompt.saveRequests) out << r.folder;
        prompt.openRequests.clear();
        prompt.saveRequests.clear();
        return out;
    };
    // Answers the question about unsaved changes, which Open raises because the untitled file was
    // marked modified.
    prompt.answers = {Button::No};
    trigger("ac_File_Open");
    trigger("ac_File_Import");
    trigger("ac_File_SaveAs");
    EXPECT_EQ(folders(), (QStringList{cardFolder() + u'|', cardFolder() + u'|', cardFolder()}));
    EXPECT_TRUE(QFileInfo(cardFolder()).isDir());

    const QString elsewhere = writeCardFile("home.qdx", {"One"});
    ASSERT_TRUE(window->Files().OpenFile(elsewhere));
    // The open file has to lie outside the card folder; otherwise dialogs that started beside the
    // open file would pass as well.
    ASSERT_NE(QFileInfo(elsewhere).absolutePath(), cardFolder());
    // The first round made the folder, so it is removed again to see it made while a named file is
    // open.
    ASSERT_TRUE(QDir(cardFolder()).removeRecursively());
    trigger("ac_File_Open");
    trigger("ac_File_Import");
    trigger("ac_File_SaveAs");
    EXPECT_EQ(folders(), (QStringList{cardFolder() + u'|', cardFolder() + u'|', cardFolder()}));
    EXPECT_TRUE(QFileInfo(cardFolder()).isDir());
}

TEST_F(OpenSaveTest, BackupHoldsThePreviousVersionInTheBackupFolder)
{
    const QString f = writeCardFile("home.qdx", {"One"});
    // Kept as hex, so that a failed comparison prints readable text.
    const QString firstVersion = QString::fromLatin1(ReadBytes(f).toHex());
    options->chb_Backup__checked = true;
    makeWindow({f});
    showAndStart();
    // Set once more because starting the window reads the options from the settings file, which
    // can undo a value set before.
    options->chb_Backup__checked = true;

    // Beside the file.
    file->Cards().AddNewCard("Two");
    window->Files().SetModified(true);
    trigger("ac_File_Save");
    EXPECT_EQ(QString::fromLatin1(ReadBytes(f + ".bak").toHex()), firstVersion);
    // Read between the two saves: this is the content the next save replaces, and so what its
    // backup has to hold.
    const QByteArray secondVersion = ReadBytes(f);

    // In a backup folder created with its missing parents.
    options->e_BackupLocation__Text = path("bak/deeper");
    file->Cards().AddNewCard("Three");
    window->Files().SetModified(true);
    trigger("ac_File_Save");
    EXPECT_EQ(ReadBytes(path("bak/deeper/home.qdx.bak")), secondVersion);

    // Off: no new backup.
    options->chb_Backup__checked = false;
    // The backup of the last save has to go first, or finding a file there would say nothing about
    // this save.
    QFile::remove(path("bak/deeper/home.qdx.bak"));
    window->Files().SetModified(true);
    trigger("ac_File_Save");
    EXPECT_FALSE(QFile::exists(path("bak/deeper/home.qdx.bak")));
}

TEST_F(OpenSaveTest, AFailedSaveLeavesTheFileAsItWasAndStaysModified)
{
    // A big body so the new file cannot fit under the size limit.
    QStringList titles;
    // The letter changes with i % 26, so card 27 gets forty times "b" (27 % 26 = 1). Varied titles
    // keep compression from shrinking the file too far.
    for (int i = 0; i < 300; ++i) titles << QString("Card %1 %2").arg(i).arg(QString(40, QChar('a' + i % 26)));
    const QString f = writeCardFile("big.qdx", titles);
    const QByteArray before = ReadBytes(f);
    options->chb_Backup__checked = false;
    makeWindow({f});
    showAndStart();
    for (int i = 0; i < 200; ++i) file->Cards().AddNewCard(QString::number(i * 7919));
    window->Files().SetModified(true);

    // The disk takes 2048 bytes of the new file, then refuses with EFBIG.
    {
        // Kept in a block of its own so that the limit ends with the save and does not touch what
        // follows.
        FailingWrites tooLarge(2048, EFBIG);
        trigger("ac_File_Save");
    }

    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].kind, MessageKind::Error);
    // The system's own text for EFBIG has to reach the user, not just a general failure.
    EXPECT_TRUE(prompt.messages[0].text.contains("File too large")) << prompt.messages[0].text.toStdString();
    EXPECT_EQ(ReadBytes(f), before);
    EXPECT_TRUE(window->Files().Modified());
    EXPECT_TRUE(Action(window.get(), "ac_File_Save")->isEnabled());
    // A save that breaks off halfway still has to wind up: the status is idle again and no
    // progress display stays open.
    EXPECT_EQ(window->Files().Status(), tStatus::st_Idle);
    EXPECT_EQ(prompt.progressOpen, 0);
    // No temporary file is left beside the target.
    EXPECT_EQ(QDir(path("")).entryList({"big*"}, QDir::Files), QStringList{"big.qdx"});
}

TEST_F(OpenSaveTest, ASaveThatCannotGoAheadLeavesTheFileAsItWas)
{
    const QString f = writeCardFile("home.qdx", {"One"});
    const QByteArray before = ReadBytes(f);
    options->chb_Backup__checked = true;
    makeWindow({f});
    showAndStart();
    options->chb_Backup__checked = true;
    file->Cards().AddNewCard("Two");
    window->Files().SetModified(true);

    // The backup cannot be written (a folder holds its name): the save stops there.
    ASSERT_TRUE(QDir().mkdir(f + ".bak"));
    trigger("ac_File_Save");
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].text.contains("The backup copy")) << prompt.messages[0].text.toStdString();
    EXPECT_EQ(ReadBytes(f), before);
    EXPECT_TRUE(window->Files().Modified());
    // Moved out of the way, as the next save could otherwise stop at the backup again and never
    // get as far as the read-only check.
    ASSERT_TRUE(QDir().rmdir(f + ".bak"));

    // Made read-only since it was opened: Save asks for another name instead of replacing it.
    ASSERT_TRUE(QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    prompt.messages.clear();
    const std::size_t asked = prompt.saveRequests.size();
    trigger("ac_File_Save");
    // One more request than before. No name is queued for it, so the dialog counts as cancelled,
    // and the old file and the modified flag stay as they are.
    EXPECT_EQ(prompt.saveRequests.size(), asked + 1);
    EXPECT_EQ(ReadBytes(f), before);
    EXPECT_TRUE(window->Files().Modified());
}

TEST_F(OpenSaveTest, TheOpenFileIsLockedAndAChangeOnDiskIsAskedAboutBeforeSaving)
{
    const QString f = writeCardFile("shared.qdx", {"Mine"});
    makeWindow({f});
    showAndStart();
    // The lock beside the file is the window's while the file is open.
    QLockFile other(path(".shared.qdx.lock"));
    // A timeout of 0 tries once without waiting. This second QLockFile stands for another program
    // that wants the file.
    EXPECT_FALSE(other.tryLock(0));

    // Someone else writes the file meanwhile.
    const QString theirs = writeCardFile("theirs.qdx", {"Theirs", "And more of theirs"});
    // QFile::copy does not overwrite an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(f));
    ASSERT_TRUE(QFile::copy(theirs, f));
    const QByteArray written = ReadBytes(f);
    file->Cards().AddNewCard("Two");
    window->Files().SetModified(true);

    prompt.answers = {Button::Cancel};
    trigger("ac_File_Save");
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].text.contains("was changed on disk")) << prompt.messages[0].text.toStdString();
    EXPECT_EQ(ReadBytes(f), written);
    EXPECT_TRUE(window->Files().Modified());

    prompt.answers = {Button::Overwrite};
    trigger("ac_File_Save");
    // The list is not cleared in between: the second question makes 2, and the save after it must
    // leave the count there.
    EXPECT_EQ(prompt.messages.size(), 2u);
    EXPECT_NE(ReadBytes(f), written);
    EXPECT_FALSE(window->Files().Modified());

    // Our own save is no change on disk.
    window->Files().SetModified(true);
    trigger("ac_File_Save");
    EXPECT_EQ(prompt.messages.size(), 2u);
    EXPECT_FALSE(window->Files().Modified());
    // Still refused after the saves: replacing the file's contents does not give up the lock
    // beside it.
    EXPECT_FALSE(other.tryLock(0));
}

TEST_F(OpenSaveTest, SaveIsNotReenteredAndTheWindowDoesNotCloseDuringASave)
{
    const QString f = writeCardFile("busy.qdx", {"Busy"});
    makeWindow({f});
    showAndStart();
    int writes = 0;
    // Starts as true, so that the check below fails if the handler never runs.
    bool closedDuringSave = true;
    // Runs in the middle of the save. Both calls made here have to be turned away: the nested Save
    // without a second writingCards signal, and close() with false.
    QObject::connect(&window->Files(), &FileWorkflow::writingCards, [&] {
        ++writes;
        trigger("ac_File_Save");  // as the autosave timer would
        closedDuringSave = window->close();
    });
    window->Files().SetModified(true);
    trigger("ac_File_Save");
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(closedDuringSave);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->Files().Modified());
}

TEST_F(OpenSaveTest, SaveWritesInTheBackgroundAndChangesMeanwhileStayUnsaved)
{
    for (const QString& name : {QStringLiteral("busy.qdx"), QStringLiteral("busy.qdxx")}) {
        SCOPED_TRACE(name.toStdString());
        const QString f = writeCardFile(name, {"First"});
        makeWindow({f});
        showAndStart();
        file->Cards().AddNewCard("Second");
        window->Files().SetModified(true);
        {
            // Has to be in place before SaveCommand, so that the background write runs into the
            // gate.
            GatedWrites gate;
            window->Files().SaveCommand();  // Ctrl+S returns while the file is being written
            ASSERT_TRUE(window->Files().SaveRunning());
            ASSERT_TRUE(gate.waitUntilWriting());
            // While the new contents are being written, a reader still finds the complete previous
            // file under the name.
            EXPECT_EQ(TitlesOnDisk(f), QStringList{"First"});
            // Comes after the running save has taken its cards. It must neither slip into that
            // file nor count as saved, so the file ends with two titles and the window stays
            // modified.
            file->Cards().AddNewCard("Third");
            window->Files().SetModified(true);
            gate.open();
            // The window hears of the end through its own event loop.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Files().SaveRunning(); }, 10000));
        }
        EXPECT_EQ(TitlesOnDisk(f), (QStringList{"First", "Second"}));
        EXPECT_TRUE(window->Files().Modified());
        EXPECT_TRUE(Action(window.get(), "ac_File_Save")->isEnabled());

        trigger("ac_File_Save");
        EXPECT_EQ(TitlesOnDisk(f), (QStringList{"First", "Second", "Third"}));
        EXPECT_FALSE(window->Files().Modified());
        EXPECT_TRUE(prompt.messages.empty());
        window.reset();
        ReleaseHeldFile();
        file = std::make_unique<tCardFile>();
    }
}

TEST_F(OpenSaveTest, TypingSavedStaysSavedUntilTheNextEdit)
{
    const QString f = writeCardFile("typed.qdx", {"Card"});
    // With live checking on, the misspelt words typed below give the underlining something to do
    // after the save.
    options->chb_LiveSpellChecking__checked = true;
    makeWindow({f});
    showAndStart();
    window->Card().Editor()->setFocus();
    // Focus arrives through the event loop, so the test waits for it before typing.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->Card().Editor()->hasFocus(); }, 2000));
    QTest::keyClicks(window->Card().Editor(), "recieve teh words");
    ASSERT_TRUE(window->Files().Modified());
    trigger("ac_File_Save");
    EXPECT_FALSE(window->Files().Modified());
    // What runs after a save (underlining, layout) is no edit.
    QTest::qWait(300);
    EXPECT_FALSE(window->Files().Modified());
    // One more key shows that the flag still reacts to edits and has not just been stuck at
    // unmodified.
    QTest::keyClicks(window->Card().Editor(), "x");
    EXPECT_TRUE(window->Files().Modified());
}

TEST_F(OpenSaveTest, ClosingAndSaveAsWaitForASaveBeingWritten)
{
    const QString f = writeCardFile("closing.qdx", {"First"});
    makeWindow({f});
    showAndStart();

    // Save As: the new name is written only after the old one is complete.
    file->Cards().AddNewCard("Second");
    window->Files().SetModified(true);
    const QString copy = path("copy.qdx");
    {
        GatedWrites gate;
        window->Files().SaveCommand();
        ASSERT_TRUE(gate.waitUntilWriting());
        // Save As does not come back before the first save is complete, so the gate has to be
        // opened from a timer. This works because the wait goes on processing events.
        QTimer::singleShot(100, [&] { gate.open(); });
        prompt.saveFiles = {{copy}};
        trigger("ac_File_SaveAs");
    }
    // Both files hold the two titles: the running save was finished, not dropped in favour of the
    // new name.
    EXPECT_EQ(TitlesOnDisk(f), (QStringList{"First", "Second"}));
    EXPECT_EQ(TitlesOnDisk(copy), (QStringList{"First", "Second"}));
    EXPECT_EQ(window->Files().FileName(), copy);
    EXPECT_FALSE(window->Files().SaveRunning());

    // Closing: waits, and asks nothing, since the save has all the changes.
    file->Cards().AddNewCard("Third");
    window->Files().SetModified(true);
    {
        GatedWrites gate;
        window->Files().SaveCommand();
        ASSERT_TRUE(gate.waitUntilWriting());
        QTimer::singleShot(100, [&] { gate.open(); });
        // Same arrangement as for Save As: the close waits inside this call while the timer opens
        // the gate. A question about unsaved changes would show up in the messages checked below.
        EXPECT_TRUE(window->close());
    }
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_EQ(TitlesOnDisk(copy), (QStringList{"First", "Second", "Third"}));
}

TEST_F(OpenSaveTest, UnsavedCardsStayWhenTheirSaveIsDeclinedOrFails)
{
    // "Save changes?" Yes, and then no name is given: the cards are kept, not dropped.
    makeWindow();
    showAndStart();
    file->Cards().AddNewCard("Fresh");
    window->Files().SetModified(true);
    prompt.answers = {Button::Yes};
    trigger("ac_File_New");
    EXPECT_EQ(titlesOf(*file), QStringList{"Fresh"});
    EXPECT_TRUE(window->Files().Modified());
    prompt.answers = {Button::Yes};
    EXPECT_FALSE(window->close());
    // One request from New and one from closing: both went as far as asking for a name and stopped
    // when none was given.
    EXPECT_EQ(prompt.saveRequests.size(), 2u);

    // A background save that fails says so and leaves the file modified.
    const QString f = writeCardFile("full.qdx", {"Card"});
    // This time the unsaved card is given up on purpose, so that Open can go on to the next file.
    prompt.answers = {Button::No};
    prompt.openFiles.push_back({f});
    trigger("ac_File_Open");
    ASSERT_EQ(window->Files().FileName(), f);
    const QByteArray before = ReadBytes(f);
    file->Cards().AddNewCard("Lost?");
    window->Files().SetModified(true);
    prompt.messages.clear();
    {
        FailingWrites full(100);
        window->Files().SaveCommand();
        // SaveCommand has already returned, so the failure can reach the window only through the
        // event loop. The wait also keeps the write limit in force until the save has ended.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Files().SaveRunning(); }, 10000));
    }
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(ReadBytes(f), before);
    EXPECT_TRUE(window->Files().Modified());
}

TEST_F(OpenSaveTest, ProtectAndUnprotectTakeEffectOnDisk)
{
    const QString f = writeCardFile("guard.qdx", {"Card"});
    makeWindow({f});
    showAndStart();
    prompt.passwords = {QString("s3cret")};
    trigger("ac_File_Protect");
    // Protect writes the file at once; no save is triggered in between.
    EXPECT_TRUE(IsFileProtected(f));
    EXPECT_EQ(file->Password(), "s3cret");

    prompt.passwords = {std::nullopt};  // Cancel changes nothing
    trigger("ac_File_Protect");
    EXPECT_TRUE(IsFileProtected(f));

    // An empty password is an answer of its own and removes the protection, while std::nullopt
    // stands for a cancelled prompt.
    prompt.passwords = {QString()};  // Unprotect
    trigger("ac_File_Protect");
    EXPECT_FALSE(IsFileProtected(f));
    EXPECT_FALSE(file->EncryptOnSave());
}

TEST_F(OpenSaveTest, ProtectOffersTheFilesMethodAndSavingKeepsIt)
{
    const QString f = writeCardFile("guard.qdx", {"Card"});
    makeWindow({f});
    showAndStart();
    // Marks the file modified first, because the Save action is disabled for an unmodified one.
    const auto save = [&] {
        window->Files().SetModified(true);
        trigger("ac_File_Save");
    };

    // New protection is strong unless chosen otherwise, and stays so when saved again.
    prompt.passwords = {QString("one")};
    trigger("ac_File_Protect");
    EXPECT_EQ(PackageProtection(f), ProtectionMethod::Aes256);
    save();
    EXPECT_EQ(PackageProtection(f), ProtectionMethod::Aes256);

    // Choosing the compatible method; a later new password keeps it, since it is offered.
    prompt.passwords = {QString("two"), QString("three")};
    // Only the first of the two Protect commands finds a method queued; the second takes what the
    // dialog offers. With the strong protection above, that makes three offers: Aes256, Aes256 and
    // then ZipCrypto.
    prompt.protectMethods = {ProtectionMethod::ZipCrypto};
    trigger("ac_File_Protect");
    EXPECT_EQ(PackageProtection(f), ProtectionMethod::ZipCrypto);
    trigger("ac_File_Protect");
    EXPECT_EQ(PackageProtection(f), ProtectionMethod::ZipCrypto);
    EXPECT_EQ(prompt.offeredMethods,
              (std::vector{ProtectionMethod::Aes256, ProtectionMethod::Aes256, ProtectionMethod::ZipCrypto}));

    // Opened again, it is still compatible: saving and the next protect dialog keep it.
    window.reset();
    ReleaseHeldFile();
    file = std::make_unique<tCardFile>();
    makeWindow();
    showAndStart();
    prompt.passwords = {QString("three")};
    ASSERT_TRUE(window->Files().OpenFile(f));
    // The card file object is new, so the method can only have come from the file on disk.
    EXPECT_EQ(file->Encryption(), ProtectionMethod::ZipCrypto);
    save();
    EXPECT_EQ(PackageProtection(f), ProtectionMethod::ZipCrypto);
    prompt.passwords = {QString()};  // Unprotect
    trigger("ac_File_Protect");
    EXPECT_EQ(prompt.offeredMethods.back(), ProtectionMethod::ZipCrypto);
    EXPECT_FALSE(IsFileProtected(f));
    // Protecting the file anew offers the strong method again.
    prompt.passwords = {QString("four")};
    trigger("ac_File_Protect");
    // ZipCrypto was offered while the file still had it. Removing the protection also forgets the
    // method, so the offer is back at the strong one.
    EXPECT_EQ(prompt.offeredMethods.back(), ProtectionMethod::Aes256);
    EXPECT_EQ(PackageProtection(f), ProtectionMethod::Aes256);
}

// A backup is the file before the save; when the save protects it more strongly (or at all),
// the backup may not stay behind weaker.
TEST_F(OpenSaveTest, TheBackupOfAProtectedFileIsProtectedTheSameWay)
{
    struct Case {
        const char* name;
        const char* oldPassword;  // nullptr: not protected before
        std::optional<ProtectionMethod> oldMethod;
        ProtectionMethod newMethod;
        const char* backupPassword;
        std::optional<ProtectionMethod> backupMethod;
    };
    // The backup gets the stronger of the two methods, under the old password where there was one.
    // So weak.qdx, going from ZipCrypto to Aes256, leaves an Aes256 backup that opens with "old";
    // plain.qdx had no password, so its backup takes the new one.
    const Case cases[] = {
        {"plain.qdx", nullptr, std::nullopt, ProtectionMethod::Aes256, "new", ProtectionMethod::Aes256},
        {"weak.qdx", "old", ProtectionMethod::ZipCrypto, ProtectionMethod::Aes256, "old", ProtectionMethod::Aes256},
        // Already protected this way: the backup is the file as it was, byte for byte.
        {"strong.qdx", "old", ProtectionMethod::Aes256, ProtectionMethod::Aes256, "old", ProtectionMethod::Aes256},
        // Made weaker on purpose: the old, stronger file is the backup as it is.
        {"down.qdx", "old", ProtectionMethod::Aes256, ProtectionMethod::ZipCrypto, "old", ProtectionMethod::Aes256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tCardFile before;
        before.Cards().AddNewCard(QStringLiteral("Before"));
        if (c.oldPassword) before.setProtection(QString::fromLatin1(c.oldPassword), true);
        if (c.oldMethod) before.setEncryption(*c.oldMethod);
        const QString f = writeFile(before, c.name);
        const QByteArray original = ReadBytes(f);

        makeWindow();
        showAndStart();
        options->chb_Backup__checked = true;
        if (c.oldPassword) prompt.passwords.push_back(QString::fromLatin1(c.oldPassword));
        ASSERT_TRUE(window->Files().OpenFile(f));
        // Replaces the queue now that the file is open: the next password asked for is the new
        // one, for Protect.
        prompt.passwords = {QString("new")};
        prompt.protectMethods = {c.newMethod};
        trigger("ac_File_Protect");
        EXPECT_EQ(PackageProtection(f), c.newMethod);

        const QString bak = f + ".bak";
        EXPECT_EQ(PackageProtection(bak), c.backupMethod);
        // The two sides must agree: strong.qdx and down.qdx keep their old method, so the backup
        // matches byte for byte, while plain.qdx and weak.qdx had to be protected afresh and must
        // differ.
        EXPECT_EQ(ReadBytes(bak) == original, c.oldMethod == c.backupMethod);
        // Reading the backup with the expected password shows which one it carries; the method
        // alone would not tell old from new.
        ReadResult r = ReadCompressedDocument(bak, [&] { return std::optional<QString>(c.backupPassword); });
        ASSERT_TRUE(r) << r.message.toStdString();
        tCardFile back;
        back.Adopt(std::move(r.document));
        EXPECT_EQ(titlesOf(back), QStringList{"Before"});

        window.reset();
        ReleaseHeldFile();
        file = std::make_unique<tCardFile>();
    }
}

TEST_F(OpenSaveTest, UnsavedChangesQuestionDecidesWhetherNewGoesOn)
{
    const QString f = writeCardFile("dirty.qdx", {"Card"});
    struct Case {
        Button answer;
        QString fileAfter;
        bool savedOnDisk;
    };
    // Cancel stays with dirty.qdx, while No and Yes go on to an untitled file. Only Yes has
    // written the added card, so the disk then holds 2 cards, otherwise 1.
    const Case cases[] = {{Button::Cancel, f, false}, {Button::No, "Untitled", false}, {Button::Yes, "Untitled", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        makeWindow({f});
        showAndStart();
        file->Cards().AddNewCard("Added");
        window->Files().SetModified(true);
        prompt.messages.clear();
        prompt.answers = {c.answer};
        trigger("ac_File_New");
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text, "Save changes to \"" + f + "\" ?");
        EXPECT_EQ(prompt.messages[0].buttons, Button::Yes | Button::No | Button::Cancel);
        EXPECT_EQ(window->Files().FileName(), c.fileAfter);
        window.reset();
        // After Cancel the window still had the file open, so the hold is given up before the file
        // is read back.
        ReleaseHeldFile();
        tCardFile check;
        ASSERT_TRUE(OpenInto(check, f));
        EXPECT_EQ(check.Cards().CardsCount(), c.savedOnDisk ? 2 : 1);
        file = std::make_unique<tCardFile>();
        // The Yes case changes the file on disk; writing it anew keeps the rounds independent of
        // their order.
        writeCardFile("dirty.qdx", {"Card"});
    }
}

TEST_F(OpenSaveTest, AutosaveSavesModifiedFilesAndAsksANameForUntitledOnes)
{
    const QString f = writeCardFile("auto.qdx", {"Card"});
    options->chb_Backup__checked = false;
    makeWindow({f});
    showAndStart();
    QTimer* timer = window->Files().AutoSaveTimer();
    window->Files().SetAutoSave(true, 10);
    // The second argument counts minutes: 10 × 60 × 1000 = 600000 ms.
    EXPECT_EQ(timer->interval(), 600000);
    // Shortened so that a wait of 100 ms spans about five ticks.
    timer->setInterval(20);

    const QByteArray before = ReadBytes(f);
    QTest::qWait(100);
    EXPECT_EQ(ReadBytes(f), before);  // nothing changed, nothing written

    file->Cards().AddNewCard("Later");
    window->Files().SetModified(true);
    {
        // Not while another operation holds a modal window open.
        QDialog busy(window.get());
        busy.setWindowModality(Qt::ApplicationModal);
        busy.show();
        QTest::qWait(100);
        // Several ticks have gone by and the change is still unsaved. The dialog goes away at the
        // end of the block, and a later tick then does the save.
        EXPECT_TRUE(window->Files().Modified());
        EXPECT_EQ(ReadBytes(f), before);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Files().Modified(); }, 3000));
    EXPECT_NE(ReadBytes(f), before);

    trigger("ac_File_New");
    window->Files().SetModified(true);
    // Two requests show that a cancelled dialog does not switch autosave off: the file stays
    // modified, and a later tick asks again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return prompt.saveRequests.size() >= 2; }, 3000));
    // The untitled file is still modified, so each further tick would ask for a name again.
    timer->stop();
}

TEST_F(OpenSaveTest, RecentFilesListsLabelsAndDeleteLink)
{
    const QString a = writeCardFile("a.qdx", {"A"});
    const QString b = writeCardFile("b.qdx", {"B"});
    const QString c = writeCardFile("c.qdx", {"C"});
    options->e_MRU__value = 2;
    makeWindow();
    showAndStart();
    // The settings file said 5 entries (absent key); make the record's maximum count.
    options->e_MRU__value = 2;
    window->SetToForm(true);
    // Four openings with room for two entries: after a, b and c the list is c, b; opening a again
    // puts it in front and pushes b out, which leaves a, c.
    for (const QString& f : {a, b, c, a}) window->Files().OpenFile(f);

    EXPECT_EQ(options->RecentFiles.files(), (QStringList{a, c}));
    TasksPanel& tasks = window->Tasks();
    EXPECT_EQ(tasks.mruLabel(0)->text(), "a.qdx");
    EXPECT_EQ(tasks.mruLabel(0)->toolTip(), a);
    EXPECT_EQ(tasks.mruLabel(1)->text(), "c.qdx");
    EXPECT_FALSE(tasks.mruLabel(1)->isHidden());
    EXPECT_TRUE(tasks.mruLabel(2)->isHidden());
    EXPECT_EQ(window->RecentMenu()->actions().size(), 2);
    EXPECT_EQ(window->OpenButtonMenu()->actions().size(), 2);

    // Clicking label 1 opens its file; the recent menus open theirs.
    QTest::mouseClick(tasks.mruLabel(1), Qt::LeftButton);
    EXPECT_EQ(window->Files().FileName(), c);
    // Opening c moved it to the front, so a is now the second entry, at index 1.
    window->OpenButtonMenu()->actions().at(1)->trigger();
    EXPECT_EQ(window->Files().FileName(), a);

    // Delete link of label 1 from its pop-up menu.
    Q_EMIT tasks.mruLabel(1)->customContextMenuRequested(QPoint(1, 1));
    // Hiding the menu must not lose the label it was opened for, because the delete command below
    // still acts on it. By now the list runs a, c again, so label 1 stands for c.
    tasks.mruMenu()->hide();
    EXPECT_EQ(tasks.mruMenu()->defaultAction(), Action(window.get(), "ac_MRU_Open"));
    trigger("ac_MRU_Delete");
    EXPECT_EQ(options->RecentFiles.files(), QStringList{a});
    EXPECT_TRUE(tasks.mruLabel(1)->isHidden());
    EXPECT_EQ(window->RecentMenu()->actions().size(), 1);
    // The command takes the entry off the list and leaves the file on disk.
    EXPECT_TRUE(QFile::exists(c));
}

TEST_F(OpenSaveTest, NewKeepsProtectionAndConvertToUnicodeMarksTheFileModified)
{
    const QString f = writeCardFile("prot.qdx", {"Card"}, {"G"}, "pw");
    makeWindow();
    showAndStart();
    prompt.passwords = {QString("pw")};
    ASSERT_TRUE(window->Files().OpenFile(f));
    trigger("ac_File_New");
    EXPECT_EQ(window->Files().FileName(), "Untitled");
    EXPECT_EQ(file->Cards().CardsCount(), 0);
    EXPECT_EQ(file->Groups().Count(), 0);
    EXPECT_EQ(window->windowTitle(), "Untitled - Quiddex 4.1.15");

    trigger("ac_Tools_ConvertToUnicode");
    EXPECT_EQ(shownTexts().last(), "Cards converted to Unicode (UTF-8)");
    // The save below relies on this flag: Save is disabled for an unmodified file.
    EXPECT_TRUE(window->Files().Modified());

    // The new file saved as .qdx carries the old password.
    prompt.saveFiles = {{path("new.qdx")}};
    trigger("ac_File_Save");
    // No password was entered for new.qdx; its protection is what New carried over from prot.qdx.
    EXPECT_TRUE(IsFileProtected(path("new.qdx")));
}

// Every file under the folder (recursively) whose bytes hold the text.
QStringList FilesHolding(const QString& folder, const QByteArray& text)
{
    QStringList out;
    // QDir::Files alone passes over hidden files, and a stray temporary copy could well have a
    // name that starts with a dot.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Finds the text only in the clear, since compressed or encrypted bytes do not match. A
        // file that cannot be opened counts as no hit.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) out << f.fileName();
    }
    return out;
}

TEST_F(OpenSaveTest, AProtectedFileLeavesNoCardTextInTheClearAnywhere)
{
    const QString f = writeCardFile("vault.qdx", {"Vault"}, {}, "pw");
    prompt.passwords = {QString("pw")};
    openWindowOn(f);
    ASSERT_EQ(file->Cards().CardsCount(), 1);
    // A string unlikely to occur elsewhere, so a hit in one of the searched folders points to this
    // card.
    const QByteArray secret("zebra-4711-plaintext");
    window->Card().Editor()->insertPlainText(QString::fromLatin1(secret));
    window->Files().SetModified(true);
    trigger("ac_File_Save");
    ASSERT_TRUE(IsFileProtected(f));
    // Copied cards of a protected file are pasted in this window without a file in the clear.
    trigger("ac_Card_Copy");
    EXPECT_TRUE(Action(window.get(), "ac_Card_Paste")->isEnabled());
    // Pasting a card into the file it was copied from raises the question about duplicates. The
    // answer keeps both, which gives the two cards expected below.
    dialogs.duplicates.answerWith([](const DuplicateChoice& c) {
        DuplicateChoice r = c;
        r.solution = DuplicateChoice::AddAsNewCard;
        return r;
    });
    trigger("ac_Card_Paste");
    EXPECT_EQ(file->Cards().CardsCount(), 2);
    trigger("ac_File_Save");

    // The home, temporary and runtime folders are searched, as these are where saves, temporary
    // files and the clipboard file could leave a copy.
    const QStringList places = {QDir::homePath(), QDir::tempPath(), qEnvironmentVariable("XDG_RUNTIME_DIR")};
    // Collects the hits from all the places. The exception needs both conditions: the hit is the
    // clipboard file and its folder is in memory, so the same file in a folder on disk is
    // reported.
    auto holding = [&] {
        QStringList found;
        for (const QString& p : places) {
            const bool memory = IsMemoryFileSystem(p);
            for (const QString& hit : FilesHolding(p, secret)) {
                // Only a folder in memory may hold the shared clipboard while the window runs.
                if (!(memory && hit == Tf_Main::ClipboardFileName())) found << hit;
            }
        }
        return found;
    };
    // Joined into one string so that a failure prints the paths that were found.
    EXPECT_EQ(holding().join('\n').toStdString(), "");

    prompt.messages.clear();
    trigger("ac_File_Exit");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(shownTexts().join('\n').toStdString(), "") << "cards of a protected file go without a question";
    EXPECT_FALSE(QFile::exists(Tf_Main::ClipboardFileName()));
    // Searched again because closing could itself write something. The clipboard file is gone by
    // now, so the exception no longer hides anything.
    EXPECT_EQ(holding().join('\n').toStdString(), "");
}

}  // namespace
}  // namespace qdx::test
