#include "mainwindow/about/WebLinksArea.h"
#include "mainwindow/about/tf_About.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "settings/IniFile.h"
#include "support/GuiFixture.h"
#include "support/TinyHttpServer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

namespace qdx::test {
namespace {

class WebLinksTest : public GuiTest {
protected:
    // A window whose settings name the test's server as the maker's site.
    WebLinksArea& start()
    {
        IniFile ini;
        QDir().mkpath(QFileInfo(options->sIniFile).path());
        ini.writeString("Web", "Address", server.address());
        EXPECT_TRUE(ini.save(options->sIniFile));
        makeWindow();
        showAndStart();
        WebLinksArea& area = window->WebLinks();
        area.openUrl = [this](const QString& url) {
            opened << url;
            return true;
        };
        return area;
    }

    TinyHttpServer server;
    QStringList opened;
};

TEST_F(WebLinksTest, AboutBoxShowsNameVersionAndCredits)
{
    WebLinksArea& area = start();
    bool shown = false;
    area.runDialog = [&](QDialog& d) {
        shown = true;
        EXPECT_EQ(d.objectName(), "tf_About");
        EXPECT_EQ(d.windowTitle(), "About");
        const struct {
            const char* name;
            const char* text;
        } labels[] = {{"ProductName", "Quiddex"},
                      {"lbl_Version", "Version 4.1.15"},
                      {"lbl_VersionDate", "(2015.05.12)"},
                      {"lbl_URL", "visit Quiddex Web Site"},
                      {"lbl_MailTo", "mail to author"}};
        for (const auto& l : labels) {
            auto* label = d.findChild<QLabel*>(l.name);
            ASSERT_TRUE(label) << l.name;
            EXPECT_EQ(label->text(), l.text);
        }
        const QString credits = d.findChild<QTextBrowser*>("tb_Credits")->toPlainText();
        for (const char* what : {"Qt 6.", "libzip 1.", "pugixml 1.", "Hunspell", "Adwaita", "LGPL", "BSD", "MIT"})
            EXPECT_TRUE(credits.contains(what)) << what;
        auto* ok = d.findChild<QPushButton*>("OKButton");
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->text(), "OK");
        d.show();
        QTest::mouseClick(d.findChild<LinkLabel*>("lbl_URL"), Qt::LeftButton);
        EXPECT_EQ(opened, QStringList{server.address() + "/"});
        ok->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    };
    trigger("ac_Help_About");
    EXPECT_TRUE(shown);
    EXPECT_EQ(Action(window.get(), "ac_Help_About")->toolTip(), "About");
}

TEST_F(WebLinksTest, MailToAuthorOpensTheFormOrOffersAMail)
{
    WebLinksArea& area = start();
    tf_About about(area.Web(), area.Site(), area.openUrl, window.get());

    // No contact form: the tips, then a mail with the version as subject.
    prompt.answers = {Button::Ok};
    about.MailToAuthor();
    QTRY_COMPARE(opened.size(), 1);
    EXPECT_EQ(opened[0], "mailto:author@quiddex.example?subject=Quiddex%204.1.15");
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_EQ(shownTexts()[0],
              "Some tips that will speed up answering process: \r\n\r\nBe precise: include the Quiddex "
              "and Windows versions in your message. Describe in detail what steps you take and what "
              "happens (or does not) and exactly what error messages you get.");

    // Cancel writes no mail.
    about.MailToAuthor();
    QTRY_COMPARE(int(prompt.messages.size()), 2);
    QTest::qWait(50);
    EXPECT_EQ(opened.size(), 1);

    server.set("/FORMS/form_contact.htm", TinyHttpServer::Ok("<form>"));
    about.MailToAuthor();
    QTRY_COMPARE(opened.size(), 2);
    EXPECT_EQ(opened[1], server.address() + "/FORMS/form_contact.htm");
    EXPECT_EQ(prompt.messages.size(), 2u);
}

TEST_F(WebLinksTest, CheckForUpdatesRunsWhileTheWindowWorks)
{
    WebLinksArea& area = start();
    server.set("/QuiddexVersion.txt", TinyHttpServer::Ok("[Quiddex Version]\nVersionFull=4.1.15\n"));
    QSignalSpy done(&area, &WebLinksArea::versionChecked);
    QAction* command = Action(window.get(), "ac_Help_CheckVersion");
    trigger("ac_Help_CheckVersion");
    // Back from the command before the answer; a second start is not possible meanwhile.
    EXPECT_EQ(done.count(), 0);
    EXPECT_FALSE(command->isEnabled());
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done[0][0].value<VersionCheck::Outcome>(), VersionCheck::Outcome::UpToDate);
    EXPECT_TRUE(command->isEnabled());
    EXPECT_EQ(shownTexts(), QStringList{"Quiddex installed on your computer is up to date"});
    EXPECT_TRUE(server.userAgents.contains(window->windowTitle().toUtf8()));
}

TEST_F(WebLinksTest, HomePageAndSampleFile)
{
    start();
    trigger("ac_Help_HomePage");
    EXPECT_EQ(opened, QStringList{server.address() + "/"});

    // The sample file of the default card-file folder opens like any card file.
    options->e_DefaultLocation__Text = cardFolder();
    const QString sample = writeCardFile("Sample.qdx", {"First steps", "Links"});
    ASSERT_TRUE(QFile::copy(sample, cardFolder() + "/Sample.qdx"));
    trigger("ac_Help_OpenSampleFile");
    EXPECT_EQ(window->Files().FileName(), cardFolder() + "/Sample.qdx");
    EXPECT_EQ(titlesOf(*file), QStringList({"First steps", "Links"}));
}

TEST_F(WebLinksTest, OnAFreshProfileTheSampleFileIsACopyOfTheInstalledOne)
{
    // Installed where the program's data lives, read-only as a package leaves it.
    ASSERT_TRUE(QDir().mkpath(path("share")));
    const QString installed = writeCardFile("share/Sample.qdx", {"Welcome", "Recipes"});
    ASSERT_TRUE(QFile::setPermissions(installed, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    loc.DataFolders = {QFileInfo(installed).path() + u'/'};
    options = std::make_unique<tOptions>(loc);
    start();
    const QString folder = options->e_DefaultLocation__Text;
    const QString own = QDir(folder.isEmpty() ? cardFolder() : folder).filePath("Sample.qdx");
    ASSERT_FALSE(QFile::exists(own));

    trigger("ac_Help_OpenSampleFile");
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
    EXPECT_EQ(window->Files().FileName(), own);
    EXPECT_EQ(titlesOf(*file), QStringList({"Welcome", "Recipes"}));
    EXPECT_TRUE(QFileInfo(own).isWritable());

    // Once there, the user's own copy is what opens, changes and all.
    trigger("ac_File_New");
    const QString changed = writeCardFile("changed.qdx", {"Mine"});
    ASSERT_TRUE(QFile::remove(own) && QFile::copy(changed, own));
    trigger("ac_Help_OpenSampleFile");
    EXPECT_EQ(titlesOf(*file), QStringList({"Mine"}));
}

}  // namespace
}  // namespace qdx::test
