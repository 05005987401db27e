// File > Synchronize against a real WebDAV server, and the conflict copies a sync program
// leaves beside the open file, in the window.

#include "core/CardModel.h"
#include "core/Container.h"
#include "exchange/WebDavSync.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/sync/ConflictCopiesArea.h"
#include "mainwindow/sync/SyncArea.h"
#include "support/GuiFixture.h"
#include "support/WebDavServer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace qdx::test {
namespace {

using Cards = std::vector<std::pair<QString, QString>>;

QString writeCards(const QString& path, const Cards& cards)
{
    tCardFile f;
    for (const auto& [uid, title] : cards) f.Cards().AddNewCard(title)->setUID(uid);
    EXPECT_TRUE(WriteContainer(f, path));
    return path;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

QStringList titlesOnDisk(const QString& path)
{
    tCardFile f;
    if (!OpenInto(f, path)) return {QStringLiteral("unreadable")};
    QStringList out;
    for (int i = 0; i < f.Cards().CardsCount(); ++i) out << f.Cards().GetCard(i)->Title();
    return sorted(out);
}

class SyncWindowTest : public GuiTest {
protected:
    // The other machine's card file goes to the server first.
    void otherMachineSends(const Cards& cards)
    {
        writeCards(m_other.filePath(QStringLiteral("cards.qdx")), cards);
        WebDavSyncRequest req;
        req.localPath = m_other.filePath(QStringLiteral("cards.qdx"));
        req.url = QUrl(server.url(QStringLiteral("cards.qdx")));
        req.stateFolder = m_other.filePath(QStringLiteral("sync"));
        WebDavSync s(req);
        s.askServerPassword = [](const QString&, const QString&, bool again) -> std::optional<QString> {
            if (again) return std::nullopt;
            return kDavPassword;
        };
        const WebDavSyncResult r = RunWebDavSync(s);
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
    }

    WebDavServer server;

private:
    QTemporaryDir m_other;
};

// The synchronisation runs while the window goes on; a card added in the window meanwhile is
// merged with the result, and the file then saves without a question about changes on disk.
TEST_F(SyncWindowTest, SynchronizeRunsInTheBackgroundAndKeepsEditsMadeMeanwhile)
{
    otherMachineSends({{"u1", "Shared"}, {"o1", "From the other machine"}});
    openWindowOn(writeCards(path(QStringLiteral("cards.qdx")), {{"u1", "Shared"}, {"h1", "Written here"}}));
    SyncArea& sync = window->Sync();
    QSignalSpy done(&sync, &SyncArea::synchronized);
    prompt.passwords.push_back(kDavPassword);

    ASSERT_TRUE(sync.Synchronize(QUrl(server.url(QStringLiteral("cards.qdx"))), false));
    EXPECT_TRUE(sync.Running());
    EXPECT_FALSE(Action(window.get(), "ac_File_Synchronize")->isEnabled());
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("lb_SyncProgress"))->isVisible());

    OpenCardFile& open = window->Open();
    open.BeginCardChange(OpenCardFile::Edits::Keep);
    TCard* typed = open.File().Cards().AddNewCard(QStringLiteral("Typed during the synchronisation"));
    open.EndCardChange({typed});
    open.SetModified(true);

    ASSERT_TRUE(done.wait(30000));
    const auto result = done.takeFirst().at(0).value<WebDavSyncResult>();
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_FALSE(sync.Running());
    EXPECT_TRUE(Action(window.get(), "ac_File_Synchronize")->isEnabled());
    EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("lb_SyncProgress"))->isVisible());

    EXPECT_EQ(sorted(titlesOf(open.File())),
              (QStringList{"From the other machine", "Shared", "Typed during the synchronisation", "Written here"}));
    EXPECT_TRUE(open.Modified());
    EXPECT_EQ(titlesOnDisk(server.pathOf(QStringLiteral("cards.qdx"))),
              (QStringList{"From the other machine", "Shared", "Written here"}));

    ASSERT_TRUE(window->Files().Save(SaveMode::Wait));
    for (const QString& text : shownTexts()) EXPECT_FALSE(text.contains(QLatin1String("changed on disk")));
    EXPECT_EQ(titlesOnDisk(path(QStringLiteral("cards.qdx"))),
              (QStringList{"From the other machine", "Shared", "Typed during the synchronisation", "Written here"}));
}

TEST_F(SyncWindowTest, AFailedSynchronisationSaysWhyAndChangesNothing)
{
    otherMachineSends({{"u1", "Shared"}});
    const QString file = writeCards(path(QStringLiteral("cards.qdx")), {{"u1", "Shared, edited here"}});
    openWindowOn(file);
    const QByteArray before = ReadBytes(file);
    SyncArea& sync = window->Sync();
    QSignalSpy done(&sync, &SyncArea::synchronized);
    prompt.passwords.push_back(QStringLiteral("wrong"));  // and nothing when asked again

    ASSERT_TRUE(sync.Synchronize(QUrl(server.url(QStringLiteral("cards.qdx"))), false));
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(done.takeFirst().at(0).value<WebDavSyncResult>().status, WebDavSyncResult::Failed);
    ASSERT_FALSE(shownTexts().isEmpty());
    EXPECT_TRUE(shownTexts().last().contains(QLatin1String("refused the user name or password")))
        << shownTexts().last().toStdString();
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(titlesOnDisk(server.pathOf(QStringLiteral("cards.qdx"))), QStringList{"Shared"});
    EXPECT_EQ(titlesOf(window->Open().File()), QStringList{"Shared, edited here"});
}

TEST_F(SyncWindowTest, TheStatusBarsCancelStopsTheSynchronisation)
{
    otherMachineSends({{"u1", "Shared"}, {"o1", "From the other machine"}});
    const QString file = writeCards(path(QStringLiteral("cards.qdx")), {{"u1", "Shared"}});
    openWindowOn(file);
    const QByteArray before = ReadBytes(file);
    SyncArea& sync = window->Sync();
    QSignalSpy done(&sync, &SyncArea::synchronized);
    prompt.passwords.push_back(kDavPassword);
    ASSERT_TRUE(sync.Synchronize(QUrl(server.url(QStringLiteral("cards.qdx"))), false));
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("bt_SyncCancel"));
    ASSERT_TRUE(cancel && cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The request in flight may end within the click.
    ASSERT_TRUE(!done.isEmpty() || done.wait(30000));
    EXPECT_EQ(done.takeFirst().at(0).value<WebDavSyncResult>().status, WebDavSyncResult::Cancelled);
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(titlesOf(window->Open().File()), QStringList{"Shared"});
}

// Set to synchronise on its own, the file does so after each save: what was saved here reaches
// the server without the command.
TEST_F(SyncWindowTest, AFileSetToSynchronizeOnItsOwnDoesSoAfterASave)
{
    otherMachineSends({{"u1", "Shared"}});
    const QString file = writeCards(path(QStringLiteral("cards.qdx")), {{"u1", "Shared"}});
    openWindowOn(file);
    SyncArea& sync = window->Sync();
    QSignalSpy done(&sync, &SyncArea::synchronized);
    prompt.passwords.push_back(kDavPassword);
    ASSERT_TRUE(sync.Synchronize(QUrl(server.url(QStringLiteral("cards.qdx"))), false));
    ASSERT_TRUE(done.wait(30000));
    sync.SetAutomatic(file, true);
    done.clear();

    OpenCardFile& open = window->Open();
    open.BeginCardChange(OpenCardFile::Edits::Keep);
    TCard* added = open.File().Cards().AddNewCard(QStringLiteral("Saved here"));
    open.EndCardChange({added});
    open.SetModified(true);
    // One password for the round after the save, and one a needless further round would take.
    prompt.passwords.push_back(kDavPassword);
    prompt.passwords.push_back(kDavPassword);
    ASSERT_TRUE(window->Files().Save(SaveMode::Wait));
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done.takeFirst().at(0).value<WebDavSyncResult>().ok());
    EXPECT_EQ(titlesOnDisk(server.pathOf(QStringLiteral("cards.qdx"))), (QStringList{"Saved here", "Shared"}));
    // Its own reload is no occasion for another round.
    EXPECT_FALSE(done.wait(1000));
    EXPECT_EQ(prompt.passwords.size(), 1u);
}

// A conflict copy that appears beside the open file is offered; merged, saved and removed on
// yes; kept, and not asked about again, on no.
TEST_F(SyncWindowTest, ConflictCopiesBesideTheOpenFileAreOfferedAndRemovedAfterTheMerge)
{
    const QString file = writeCards(path(QStringLiteral("cards.qdx")), {{"u1", "Shared"}});
    openWindowOn(file);
    QSignalSpy merged(&window->ConflictCopies(), &ConflictCopiesArea::copyMerged);

    const QString copy = path(QStringLiteral("cards.sync-conflict-20270103-104500-LAPTOP.qdx"));
    prompt.answers.push_back(Button::Ok);
    writeCards(copy, {{"u1", "Shared"}, {"l1", "From the laptop"}});
    ASSERT_TRUE(merged.wait(10000));
    EXPECT_TRUE(merged.takeFirst().at(1).toBool());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(sorted(titlesOf(window->Open().File())), (QStringList{"From the laptop", "Shared"}));
    EXPECT_EQ(titlesOnDisk(file), (QStringList{"From the laptop", "Shared"}));
    EXPECT_TRUE(shownTexts().last().contains(QLatin1String("LAPTOP"))) << shownTexts().last().toStdString();

    const size_t asked = prompt.messages.size();
    const QString declined = path(QStringLiteral("cards (conflicted copy 2027-01-03).qdx"));
    writeCards(declined, {{"u1", "Shared"}, {"d1", "Declined"}});  // the empty queue answers no
    QTRY_COMPARE_WITH_TIMEOUT(prompt.messages.size(), asked + 1, 10000);
    writeCards(path(QStringLiteral("unrelated.qdx")), {{"x", "Other file"}});
    QTest::qWait(1500);
    EXPECT_EQ(prompt.messages.size(), asked + 1);
    EXPECT_TRUE(QFileInfo::exists(declined));
    EXPECT_EQ(titlesOnDisk(file), (QStringList{"From the laptop", "Shared"}));
}

}  // namespace
}  // namespace qdx::test
