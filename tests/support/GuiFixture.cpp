/*
 * Builds and takes down the surroundings of a window test: private folders, options, an empty card
 * file and a scripted prompt installed in place of the current one. Windows are made on demand
 * over that file and those options, then shown, and driven through their named actions. Test files
 * are built in memory and written as containers, to be opened through the window or read back
 * directly.
 */
#include "support/GuiFixture.h"

#include "core/Container.h"
#include "core/FileAccess.h"
#include "exchange/LoadCardfile.h"
#include "mainwindow/base/MainActions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace qdx::test {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray ReadBytes(const QString& fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// f is touched only after a successful read; on failure it keeps its former content.
bool OpenInto(tCardFile& f, const QString& fileName)
{
    PromptedRead r = ReadCardFileAsking(fileName, ReadPurpose::Open);
    if (!r.read) return false;
    Adopt(f, std::move(r.read));
    return true;
}

void GuiTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    loc.ProgramFolder = m_dir.filePath(QStringLiteral("prog")) + u'/';
    loc.AppDataFolder = m_dir.filePath(QStringLiteral("config"));
    loc.DataHomeFolder = m_dir.filePath(QStringLiteral("data"));
    loc.CommonAppDataFolder = m_dir.filePath(QStringLiteral("common"));
    loc.DocumentsFolder = m_dir.filePath(QStringLiteral("docs"));
    QDir().mkpath(loc.ProgramFolder);
    QDir().mkpath(cardFolder());
    // Made after the folders are filled in, since the options are built from them.
    options = std::make_unique<tOptions>(loc);
    file = std::make_unique<tCardFile>();
    // The previous prompt is kept so that TearDown can put it back.
    m_previousPrompt = setPrompt(&prompt);
}

void GuiTest::TearDown()
{
    EXPECT_FALSE(dialogs.pending()) << "an answer was queued for a dialog that never opened";
    if (window) {
        // The window goes while the scripted prompt is still installed and the file and options it
        // refers to still exist.
        window->hide();
        window.reset();
    }
    ReleaseHeldFile();
    // The scripted prompt is a member of the fixture; left installed, it would be used after its
    // destruction.
    setPrompt(m_previousPrompt);
    // Files marked read-only by a test must not stop the folder from going away.
    QDir dir(m_dir.path());
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        QFile::setPermissions(fi.filePath(),
                              QFile::permissions(fi.filePath()) | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// realDialogs is read here, so a test has to set it before the window is made.
Tf_Main& GuiTest::makeWindow(const QStringList& args)
{
    window = std::make_unique<Tf_Main>(*file, *options, args, QStringList{QStringLiteral(QDX_HELP_DIR)},
                                       realDialogs ? nullptr : &dialogs);
    FileWorkflow& f = window->Files();
    // Records the request to end the instance in a flag the test can look at.
    f.EndInstance = [this] { instanceEnded = true; };
    return *window;
}

void GuiTest::showAndStart()
{
    window->show();
    // A failed assertion leaves only this function; the calling test continues with the failure
    // recorded.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->FirstShowPending(); }, 5000));
}

// Answers for dialogs the command opens have to be queued before this call.
void GuiTest::trigger(const char* action)
{
    Action(window.get(), QString::fromLatin1(action))->trigger();
    // A save the command left running in the background ends before the test looks at the file.
    window->Files().WaitForSave();
}

void GuiTest::closeWindow() { window->close(); }

QString GuiTest::writeCardFile(const QString& name, const QStringList& titles, const QStringList& groups,
                               const QString& password)
{
    tCardFile f;
    for (const QString& t : titles) f.Cards().AddNewCard(t);
    for (const QString& g : groups) {
        tCardGroup* group = f.Groups().AddNewGroup(g);
        // Each group takes all the cards: two titles and two groups give four memberships.
        for (int i = 0; i < f.Cards().CardsCount(); ++i) group->AddCard(f.Cards().GetCard(i));
    }
    f.setProtection(password, !password.isEmpty());
    return writeFile(f, name);
}

// A failed write is reported but does not stop the test, and the path is returned all the same.
QString GuiTest::writeFile(tCardFile& f, const QString& name)
{
    const QString target = QFileInfo(name).isAbsolute() ? name : path(name);
    const IoResult written = WriteContainer(f, target);
    EXPECT_TRUE(written) << written.message.toStdString();
    return target;
}

// If the file asks for a password, its answer has to be queued beforehand.
void GuiTest::openWindowOn(const QString& fileName)
{
    makeWindow();
    showAndStart();
    ASSERT_TRUE(window->Files().OpenFile(fileName));
}

QStringList GuiTest::titlesOf(const tCardFile& f) const
{
    QStringList out;
    for (int i = 0; i < f.Cards().CardsCount(); ++i) out << f.Cards().GetCard(i)->Title();
    return out;
}

}  // namespace qdx::test
