// File > Import from Note Programs in the window: the dialog, the merge with its tabs and
// summary, and Cancel while the notes are read.

#include "mainwindow/base/MainActions.h"
#include "mainwindow/files/FileWorkflow.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/import/NotesImportArea.h"
#include "mainwindow/import/Tf_ImportNotes.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>

namespace qdx::test {
namespace {

// Runs note imports through the main window and checks what they leave behind: cards, group tabs,
// the modified flag and the messages shown. start() brings up a window and tabs() reads back the
// group captions; the tests then call ImportNotes or work the dialog directly. Two tests pass
// ImportNotes a progress callback whose return value decides whether reading goes on. The large
// import passes none, so there the cancel has to come from the progress window.
const QString kData = QStringLiteral(QDX_TEST_DATA_DIR "/exchange");

class NotesImportWindowTest : public GuiTest {
protected:
    void start()
    {
        makeWindow();
        showAndStart();
    }
    // Drops the two captions that belong to no group made by an import, so a test compares just
    // "all" and the tabs that came in. Tabs keep their order on the bar.
    QStringList tabs() const
    {
        QStringList out;
        for (int i = 0; i < window->GroupTabs()->count(); ++i) {
            const QString caption = window->GroupTabs()->tabText(i);
            if (caption != QLatin1String("ungrouped") && caption != QLatin1String("new...")) out << caption;
        }
        return out;
    }
};

}  // namespace

TEST_F(NotesImportWindowTest, AnImportMergesTheNotesGivesTheirTagsTabsAndSaysWhatCameIn)
{
    start();
    QList<qint64> seen;
    // The callback has to return true for reading to go on. The done values are collected only to
    // show that it was called at all.
    ASSERT_TRUE(window->NotesImporter().ImportNotes(ImportType::Evernote, kData + QStringLiteral("/awkward.enex"),
                                                    [&](qint64 done, qint64) {
                                                        seen << done;
                                                        return true;
                                                    }));
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_EQ(file->Cards().CardsCount(), 3);
    // List equality checks the order too: Travel has to stand before Family, so sorted captions
    // would fail.
    EXPECT_EQ(tabs(), (QStringList{"all", "Travel", "Family"}));
    EXPECT_TRUE(window->Files().Modified());
    EXPECT_TRUE(shownTexts().contains(
        QStringLiteral("Import from \"awkward.enex\" finished: 3 cards imported (3 added, 0 replaced), 0 skipped, 0 "
                       "renamed.")))
        << shownTexts().join(u'\n').toStdString();

    // The notes folder names the note it left out before the merge.
    prompt.messages.clear();
    ASSERT_TRUE(window->NotesImporter().ImportNotes(ImportType::NoteFolder, kData + QStringLiteral("/tomboy"),
                                                    [](qint64, qint64) { return true; }));
    // The second import goes into the same file, so its cards join those already there: 3 + 3 = 6.
    EXPECT_EQ(file->Cards().CardsCount(), 6);
    ASSERT_EQ(prompt.messages.size(), 2u);
    EXPECT_EQ(prompt.messages[0].kind, MessageKind::Warning);
    EXPECT_TRUE(prompt.messages[0].text.contains(QStringLiteral("bb-broken.note left out")));
}

TEST_F(NotesImportWindowTest, CancelAndUnreadableFilesImportNothing)
{
    start();
    // Returning false from the callback counts as Cancel. It ends in the plain "cancelled"
    // message, with no card merged and the file still unmodified.
    EXPECT_FALSE(window->NotesImporter().ImportNotes(ImportType::VCard, kData + QStringLiteral("/vcard/contacts.vcf"),
                                                     [](qint64, qint64) { return false; }));
    EXPECT_EQ(file->Cards().CardsCount(), 0);
    EXPECT_FALSE(window->Files().Modified());
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Import cancelled: nothing was imported.")});

    prompt.messages.clear();
    // The kind passed in picks the reader, not the file's extension. This callback never cancels,
    // so the refusal comes from the content and is reported as an error instead of a cancellation.
    EXPECT_FALSE(window->NotesImporter().ImportNotes(
        ImportType::Evernote, kData + QStringLiteral("/vcard/contacts.vcf"), [](qint64, qint64) { return true; }));
    EXPECT_EQ(file->Cards().CardsCount(), 0);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].kind, MessageKind::Error);
}

TEST_F(NotesImportWindowTest, TheProgressWindowsCancelStopsALargeImport)
{
    start();
    QByteArray enex = "<en-export>";
    // 6000 notes of 4000 letters make about 24 MB, so that the import is still running when the
    // timer below finds its window.
    for (int i = 0; i < 6000; ++i)
        enex += "<note><title>Note " + QByteArray::number(i) + "</title><content><![CDATA[<en-note><p>" +
                QByteArray(4000, 'w') + "</p></en-note>]]></content></note>";
    enex += "</en-export>";
    const QString large = path(QStringLiteral("large.enex"));
    QFile f(large);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(enex);
    f.close();

    // Cancel as soon as the progress window shows.
    bool pressed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* progress = window->findChild<QProgressDialog*>(QStringLiteral("ImportNotesProgress"));
        // The timer goes on firing every 10 ms while the import winds down; pressed keeps cancel()
        // to a single call.
        if (progress && progress->isVisible() && !pressed) {
            pressed = true;
            progress->cancel();
        }
    });
    // ImportNotes does not return before the import is over, so the cancel has to come from a
    // timer that fires while it runs.
    watch.start(10);
    EXPECT_FALSE(window->NotesImporter().ImportNotes(ImportType::Evernote, large));
    // Tells a real Cancel from an import that returned false before its window ever showed.
    EXPECT_TRUE(pressed);
    EXPECT_EQ(file->Cards().CardsCount(), 0);
    EXPECT_FALSE(window->Files().Modified());
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Import cancelled: nothing was imported.")});
}

TEST_F(NotesImportWindowTest, TheDialogWantsAFileOrAFolderAsTheKindSaysAndOffersItsHelp)
{
    start();
    QAction* command = Action(window.get(), QStringLiteral("ac_File_ImportNotes"));
    EXPECT_TRUE(command->isEnabled());
    const QMenu* fileMenu = window->findChild<QMenu*>(QStringLiteral("mm_File"));
    ASSERT_TRUE(fileMenu);
    EXPECT_TRUE(fileMenu->actions().contains(command));

    Tf_ImportNotes dialog(window.get());
    struct Case {
        ImportType kind;
        QString path;
        bool ok;
    };
    // Evernote and VCard want an existing file, NoteFolder an existing folder. So the tomboy
    // folder is refused for Evernote and taken for NoteFolder, and awkward.enex the other way
    // round.
    const Case cases[] = {
        {ImportType::Evernote, QString(), false},
        {ImportType::Evernote, kData + QStringLiteral("/awkward.enex"), true},
        {ImportType::Evernote, kData + QStringLiteral("/tomboy"), false},
        {ImportType::NoteFolder, kData + QStringLiteral("/tomboy"), true},
        {ImportType::NoteFolder, kData + QStringLiteral("/awkward.enex"), false},
        {ImportType::VCard, kData + QStringLiteral("/vcard/contacts.vcf"), true},
        {ImportType::VCard, kData + QStringLiteral("/vcard/none.vcf"), false},
    };
    // One dialog serves all the cases, so the button must also go back to disabled: the third case
    // changes only the path of the second.
    for (const Case& c : cases) {
        dialog.setKind(c.kind);
        dialog.setPath(c.path);
        EXPECT_EQ(dialog.kind(), c.kind);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok) << int(c.kind) << " " << c.path.toStdString();
    }
    QSignalSpy help(&dialog, &Tf_ImportNotes::helpRequested);
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
    ASSERT_EQ(help.size(), 1);
    EXPECT_EQ(help[0][0].toString(), QStringLiteral("import_notes"));
}

}  // namespace qdx::test
