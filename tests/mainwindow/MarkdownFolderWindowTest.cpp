// Markdown folders through the window: File > Import Folder and File > Export to Markdown
// Folder with their dialog, the progress window's Cancel, and the help page from the dialog.

#include "core/CardModel.h"
#include "exchange/JoinCards.h"
#include "mainwindow/export/Tf_MarkdownFolder.h"
#include "mainwindow/help/HelpBrowser.h"
#include "support/GuiFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qdx::test {
namespace {

// Drives the folder import and export commands from end to end without a real dialog on screen. A
// test first queues the answer the folder dialog is to give, and if needed the number of progress
// reports after which to cancel, then triggers the command. Afterwards it checks the recorded
// request, the message texts, and the card file or the written folder. The answers must be in
// place before the trigger, since the command asks for them while it runs. The last test builds
// the dialog itself to check its buttons and help.
const QString kVault = QStringLiteral(QDX_TEST_DATA_DIR "/exchange/markdown-vault");

class MarkdownFolderWindowTest : public GuiTest {};

TEST_F(MarkdownFolderWindowTest, ImportFolderMergesTheNotesAndTheirGroups)
{
    openWindowOn(writeCardFile(QStringLiteral("cards.qdxx"), {QStringLiteral("Welcome")}));
    dialogs.markdownFolders.answer(FolderDialogResult{kVault, 0});
    // The answer is a copy of the question with only the solution changed, so the other fields go
    // back as they came.
    dialogs.duplicates.answerWith([](const DuplicateChoice& c) {
        DuplicateChoice skip = c;
        skip.solution = DuplicateChoice::Skip;
        return skip;
    });
    trigger("ac_File_ImportFolder");

    // Stops the test if no request was made, because the next line reads the first one.
    ASSERT_EQ(dialogs.markdownFolders.requests.size(), 1u);
    EXPECT_FALSE(dialogs.markdownFolders.requests[0].exporting);
    EXPECT_EQ(dialogs.progressCaptions, QStringList{QStringLiteral("Importing notes")});
    // One card was there and four notes were added, which makes five.
    EXPECT_EQ(file->Cards().CardsCount(), 5);  // "Welcome" was there and was skipped
    // The slash is part of the title: this is one group, not a group within another.
    EXPECT_TRUE(file->Groups().GetGroupbyTitle(QStringLiteral("project/alpha")));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral(
        "Import from \"markdown-vault\" finished: 4 cards imported (4 added, 0 replaced), 1 skipped, 0 renamed.")))
        << shownTexts().join('\n').toStdString();
    EXPECT_TRUE(window->Files().Modified());
}

TEST_F(MarkdownFolderWindowTest, CancelledImportBringsInNothing)
{
    openWindowOn(writeCardFile(QStringLiteral("cards.qdxx"), {QStringLiteral("Only")}));
    dialogs.markdownFolders.answer(FolderDialogResult{kVault, 0});
    // Cancels after the third report, when work is already under way. The checks below then show
    // that import is all or nothing: cards, groups and the modified flag are as before, and no
    // message appears.
    dialogs.cancelAfterReports = 3;
    trigger("ac_File_ImportFolder");
    EXPECT_EQ(titlesOf(*file), QStringList{QStringLiteral("Only")});
    EXPECT_EQ(file->Groups().Count(), 0);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('\n').toStdString();
    EXPECT_FALSE(window->Files().Modified());
}

TEST_F(MarkdownFolderWindowTest, ExportWritesTheChosenCardsAndCancelStopsIt)
{
    openWindowOn(writeCardFile(QStringLiteral("cards.qdxx"), {"One", "Two", "Three"}, {"Group"}));
    const QString out = path(QStringLiteral("notes"));
    dialogs.markdownFolders.answer(FolderDialogResult{out, AllCards});
    trigger("ac_File_ExportFolder");
    EXPECT_TRUE(dialogs.markdownFolders.requests[0].exporting);
    // Proposed: a folder named after the card file.
    EXPECT_TRUE(dialogs.markdownFolders.requests[0].folder.endsWith("/cards"))
        << dialogs.markdownFolders.requests[0].folder.toStdString();
    // QDir sorts by name, so Three comes before Two although the cards were created the other way
    // round.
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), (QStringList{"One.md", "Three.md", "Two.md"}));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("3 cards written to %1.").arg(out)))
        << shownTexts().join('\n').toStdString();

    const QString part = path(QStringLiteral("part"));
    dialogs.markdownFolders.answer(FolderDialogResult{part, AllCards});
    // Unlike a cancelled import, a cancelled export keeps what it has done: the one file written
    // before the stop stays, and the message says 1 of 3.
    dialogs.cancelAfterReports = 1;
    trigger("ac_File_ExportFolder");
    EXPECT_EQ(QDir(part).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Export cancelled: 1 of 3 cards were written to %1.").arg(part)))
        << shownTexts().join('\n').toStdString();
}

TEST_F(MarkdownFolderWindowTest, TheDialogAsksForAFolderAndOpensItsHelp)
{
    makeWindow();
    // Counts calls of the help callback, which the dialog receives in place of a real help window.
    int helped = 0;
    {
        Tf_MarkdownFolder importing({false, path(QStringLiteral("missing")), [&] { ++helped; }}, window.get());
        auto* ok = importing.findChild<QPushButton*>(QStringLiteral("b_Ok"));
        EXPECT_FALSE(ok->isEnabled());  // an import needs a folder that is there
        importing.findChild<QLineEdit*>(QStringLiteral("e_Folder"))->setText(kVault);
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(importing.findChild<QComboBox*>(), nullptr);
        importing.show();
        importing.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&importing));
        // F1 is sent to the line edit, so this also shows that the key works while a field inside
        // the dialog has the focus.
        QTest::keyClick(importing.findChild<QLineEdit*>(QStringLiteral("e_Folder")), Qt::Key_F1);
        EXPECT_EQ(helped, 1);
        importing.findChild<QPushButton*>(QStringLiteral("b_Help"))->click();
        EXPECT_EQ(helped, 2);
    }
    // An export may name a folder that does not exist yet, so OK is enabled from the start.
    Tf_MarkdownFolder exporting({true, path(QStringLiteral("new folder")), {}}, window.get());
    EXPECT_TRUE(exporting.findChild<QPushButton*>(QStringLiteral("b_Ok"))->isEnabled());
    auto* cards = exporting.findChild<QComboBox*>(QStringLiteral("cb_ExportCards"));
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->count(), 4);
    // The enum value serves as the row number, so the order of the entries in the box must match
    // the order of the enum; a new choice has to go into both at the same place.
    cards->setCurrentIndex(SelectedCards);
    EXPECT_EQ(exporting.Result().cards, SelectedCards);
    EXPECT_EQ(exporting.Result().folder, path(QStringLiteral("new folder")));

    // The area's help goes to the page on Markdown folders.
    dialogs.markdownFolders.answerWith([](const FolderDialogSetup& s) {
        // Calls the help the window passed in, then returns an empty optional, as if the dialog
        // had been cancelled, so no import follows.
        s.help();
        return std::optional<FolderDialogResult>();
    });
    trigger("ac_File_ImportFolder");
    ASSERT_NE(window->Help().browser(), nullptr);
    EXPECT_EQ(window->Help().browser()->currentTopic(), "markdown_folders");
}

}  // namespace
}  // namespace qdx::test
