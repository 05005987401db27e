/*
 * Drives the wizard that copies a program, its settings and its card files to a removable drive,
 * with real file operations inside folders of the test. The fixture replaces the drive list and
 * the program paths through a setup hook, then starts the wizard from its menu command. The steps
 * of each test run inside that command, while the dialog exists, and the files left behind are
 * checked after it returns. One test walks through all pages, one types the target folder without
 * a drive, and one makes writes fail during the copying.
 */
#include "mainwindow/portable/FlashArea.h"
#include "mainwindow/portable/Tf_flash.h"
#include "settings/IniFile.h"
#include "support/FailingDevice.h"
#include "support/GuiFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace qdx::test {
namespace {

// The wizard over folders of the test: "stick" stands in for the removable drive.
class FlashWizardTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        for (const char* f : {"stick", "prog/help", "dicts"}) QDir().mkpath(path(f));
        put("prog/quiddex", "#!program");
        put("prog/help/index.html", "<html>");
        // The location and the recent file both name places on the computer, so the tests can see
        // that the copied settings get a new location and lose the MRU section.
        put("settings.ini", "[General]\r\ne_DefaultLocation__Text=/home/me\r\n[MRU]\r\n1=/home/me/a.qdx\r\n");
    }

    // Writes a file, making its parent folder when needed. daysOld sets the modification time that
    // the wizard compares: with 4 against 0, the copy on the stick is four days older.
    void put(const QString& name, const QByteArray& data, int daysOld = 0)
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        // The buffered data must be written out before the time is set, since a later write would
        // change the modification time again.
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addDays(-daysOld).addSecs(-60), QFileDevice::FileModificationTime);
    }

    // Runs the wizard from its command; drive lists the drives it finds.
    void runWizard(const std::function<void(Tf_flash&)>& steps, QList<RemovableDrive> drives = {})
    {
        // The window is made on the first call, so options a test needs at start must be set
        // before runWizard.
        if (!window) {
            makeWindow();
            showAndStart();
        }
        FlashArea& area = window->Flash();
        // The hook stays in the area after this function returns, so it holds its own copy of
        // drives.
        area.adjustSetup = [this, drives](FlashSetup& s) {
            s.drives = [drives] { return drives; };
            s.env.driveRoot = [this](const QString&) { return path("stick"); };
            s.env.bytesFree = [](const QString&) { return qint64(1) << 30; };
            s.env.askReplaceNewer = [](const QString&) { return false; };
            s.programItems = {{path("prog/quiddex"), "quiddex"}, {path("prog/help"), "help"}};
            s.programFileName = "quiddex";
            s.iconFileName = "quiddex.svg";
            s.settingsFile = path("settings.ini");
            s.dictionariesFolder = path("dicts");
        };
        bool ran = false;
        // This hook refers to the local ran and to steps, so the command must be triggered before
        // this function returns.
        area.runWizard = [&](Tf_flash& w) {
            ran = true;
            steps(w);
        };
        trigger("ac_Tools_Flash");
        // Without this check a wizard that never opened would skip every expectation in steps and
        // the test would still pass.
        EXPECT_TRUE(ran);
    }

    template <class T>
    static T* child(Tf_flash& w, const char* name)
    {
        T* c = w.findChild<T*>(name);
        EXPECT_TRUE(c) << name;
        return c;
    }
    // Gives one text per row, such as "home.qdx --> [x]". A row without a direction has an empty
    // To, which leaves two spaces: "work.qdx  [ ]".
    static QStringList rowsOf(Tf_flash& w)
    {
        QStringList out;
        for (const tSynchRow& r : w.Rows()) out << r.File + u' ' + r.To + (r.Checked ? " [x]" : " [ ]");
        return out;
    }
};

TEST_F(FlashWizardTest, WalksThroughEveryPageAndCopies)
{
    options->e_DefaultLocation__Text = cardFolder();
    // The four files cover the cases of the list: home.qdx is on both sides and newer on the
    // computer, work.qdx is on the computer alone, trip.qdx on the stick alone.
    put("docs/Quiddex Files/home.qdx", "home, newer", 0);
    put("docs/Quiddex Files/work.qdx", "work", 0);
    put("stick/Portable/home.qdx", "home, older", 4);
    put("stick/Portable/trip.qdx", "trip");
    const RemovableDrive other{path("other"), "OTHER", 1000};
    const RemovableDrive stick{path("stick"), "STICK", 8 * 1024 * 1024};

    runWizard(
        [&](Tf_flash& w) {
            auto* next = child<QPushButton>(w, "b_Next");
            auto* back = child<QPushButton>(w, "b_Back");
            auto* cancel = child<QPushButton>(w, "b_Cancel");
            EXPECT_EQ(w.windowTitle(), "Copy to USB Flash Drive");
            EXPECT_EQ(w.currentPage(), Tf_flash::pg_start);
            EXPECT_FALSE(back->isEnabled());
            EXPECT_EQ(next->text(), "Next");
            EXPECT_TRUE(w.Description().startsWith("Using this Wizard you can place Quiddex application"));
            EXPECT_EQ(child<QLineEdit>(w, "e_CompFolder")->text(), cardFolder());

            next->click();
            // The last removable drive found is chosen, with its label and free space shown.
            EXPECT_EQ(w.currentPage(), Tf_flash::pg_USBfolder);
            EXPECT_TRUE(back->isEnabled());
            auto* usb = child<QLineEdit>(w, "e_USBfolder");
            EXPECT_EQ(usb->text(), path("stick"));
            EXPECT_EQ(child<QListWidget>(w, "lb_Drives")->currentItem()->text(),
                      "STICK (" + path("stick") + "), 8 MB free");
            // A subfolder is chosen so that the target and the drive's root differ: the program
            // goes to Portable, while AUTORUN.INF goes to the root and names Portable/quiddex.
            usb->setText(path("stick/Portable"));

            next->click();
            EXPECT_EQ(w.currentPage(), Tf_flash::pg_CompFolder);
            EXPECT_EQ(w.Description(), "Select Quiddex Data files (.qdx) folder in your computer.");

            next->click();
            EXPECT_EQ(w.currentPage(), Tf_flash::pg_Synch);
            EXPECT_EQ(rowsOf(w), QStringList({"home.qdx --> [x]", "work.qdx --> [x]", "trip.qdx <-- [x]"}));
            auto* list = child<QTreeWidget>(w, "lv_Synch");
            EXPECT_EQ(list->topLevelItem(2)->text(1), "-not found-");
            auto* action = child<QComboBox>(w, "cb_Synch_Action");
            auto* updateIni = child<QCheckBox>(w, "chb_UpdateINI");
            // This mode copies towards the computer alone. home.qdx turns round although the
            // stick's copy is older, and work.qdx has nothing to fetch, so it loses its arrow and
            // its tick.
            action->setCurrentIndex(2);
            EXPECT_FALSE(updateIni->isEnabled());
            EXPECT_EQ(rowsOf(w), QStringList({"home.qdx <-- [x]", "work.qdx  [ ]", "trip.qdx <-- [x]"}));
            // The opposite mode: now trip.qdx, which the computer lacks, has no direction.
            action->setCurrentIndex(1);
            EXPECT_TRUE(updateIni->isEnabled());
            // After this click work.qdx keeps its arrow but loses its tick, so a direction alone
            // does not mean that a file is chosen. The second click below undoes it.
            child<QCheckBox>(w, "chb_synch_MR")->click();
            EXPECT_EQ(rowsOf(w), QStringList({"home.qdx --> [x]", "work.qdx --> [ ]", "trip.qdx  [ ]"}));
            child<QCheckBox>(w, "chb_synch_MR")->click();
            action->setCurrentIndex(0);
            // The user's own check mark counts: work.qdx stays behind.
            list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            child<QCheckBox>(w, "chb_CreateAutorun")->setChecked(true);

            next->click();
            EXPECT_EQ(w.currentPage(), Tf_flash::pg_finish);
            EXPECT_EQ(next->text(), "Finish");
            EXPECT_FALSE(cancel->isEnabled());
            EXPECT_TRUE(next->isEnabled());
            EXPECT_TRUE(back->isEnabled());
            EXPECT_EQ(w.Description(), "File transfer finished.\nYou can run Quiddex from your portable device.");
            // An override cursor applies to the whole application, so one left over from the
            // copying would stay after the wizard closes.
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            const QString log = child<QPlainTextEdit>(w, "mm_Console")->toPlainText();
            EXPECT_TRUE(log.contains("copy home.qdx from " + cardFolder() + " to " + path("stick/Portable")));
            EXPECT_TRUE(log.contains("created " + path("stick") + "/AUTORUN.INF"));

            // Back shows the list as it was; nothing is built or copied again.
            back->click();
            EXPECT_EQ(rowsOf(w), QStringList({"home.qdx --> [x]", "work.qdx --> [ ]", "trip.qdx <-- [x]"}));
            // The first click returns to the last page, the second is Finish and accepts the
            // dialog.
            next->click();
            next->click();
            EXPECT_EQ(w.result(), QDialog::Accepted);
        },
        {other, stick});

    EXPECT_EQ(ReadBytes(path("stick/Portable/home.qdx")), "home, newer");
    EXPECT_FALSE(QFileInfo::exists(path("stick/Portable/work.qdx")));
    EXPECT_EQ(ReadBytes(cardFolder() + "/trip.qdx"), "trip");
    EXPECT_EQ(ReadBytes(path("stick/Portable/quiddex")), "#!program");
    EXPECT_TRUE(QFileInfo::exists(path("stick/Portable/portable")));
    EXPECT_EQ(ReadBytes(path("stick/AUTORUN.INF")),
              "[autorun]\r\nOPEN=Portable/quiddex\r\nICON=Portable/quiddex.svg\r\n");
    IniFile ini;
    ASSERT_TRUE(ini.load(path("stick/Portable/Quiddex Settings.ini")));
    // The location now names the folder on the stick instead of /home/me.
    EXPECT_EQ(ini.readString("General", "e_DefaultLocation__Text", {}), path("stick/Portable"));
    EXPECT_FALSE(ini.sectionExists("MRU"));
}

TEST_F(FlashWizardTest, WithoutADriveTheTypedFolderIsUsed)
{
    runWizard([&](Tf_flash& w) {
        w.Next();
        EXPECT_EQ(child<QListWidget>(w, "lb_Drives")->count(), 0);
        auto* usb = child<QLineEdit>(w, "e_USBfolder");
        EXPECT_TRUE(usb->text().isEmpty());
        usb->setText(path("stick/Typed"));
        w.Next();
        w.Next();
        // This fourth step starts the copying, which also has to create the typed folder.
        w.Next();
        EXPECT_TRUE(QFileInfo(path("stick/Typed/quiddex")).isFile());
        // Cancel is over on the last page; Finish closes.
        EXPECT_FALSE(child<QPushButton>(w, "b_Cancel")->isEnabled());
    });
}

TEST_F(FlashWizardTest, FailingDriveLeavesTheWindowUsable)
{
    // The file is far larger than the 1000 given to FailingWrites below, so its copy cannot
    // complete.
    put("docs/Quiddex Files/home.qdx", QByteArray(50000, 'h'));
    put("stick/home.qdx", "old", 3);
    runWizard(
        [&](Tf_flash& w) {
            for (int i = 0; i < 3; ++i) w.Next();
            // Made only after three steps, on the list page, so that the failures hit the copying.
            // It ends with the lambda, before the stick is read again.
            FailingWrites failing(1000, EIO);
            w.Next();
            EXPECT_EQ(w.currentPage(), Tf_flash::pg_finish);
            EXPECT_TRUE(child<QPushButton>(w, "b_Next")->isEnabled());
            EXPECT_TRUE(child<QPushButton>(w, "b_Back")->isEnabled());
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            // The closing text is the same as after a full success; the log names the file that
            // was not copied.
            EXPECT_EQ(w.Description(), "File transfer finished.\nYou can run Quiddex from your portable device.");
            EXPECT_TRUE(child<QPlainTextEdit>(w, "mm_Console")
                            ->toPlainText()
                            .contains("copy home.qdx from " + cardFolder() + " to " + path("stick") + ": not copied"));
        },
        {{path("stick"), "", 1 << 30}});
    // A copy that breaks off must leave the earlier file on the drive whole, neither cut short nor
    // replaced by a part.
    EXPECT_EQ(ReadBytes(path("stick/home.qdx")), "old");
}

}  // namespace
}  // namespace qdx::test
