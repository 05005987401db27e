// New cards from templates and the history of the open file, in the window: the template menu
// beside New Card, the versions a save keeps, and restoring a card's body, a new card and a
// copy of the whole file.

#include "core/CardHistory.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "core/XmlTree.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/help/HelpBrowser.h"
#include "mainwindow/history/HistoryArea.h"
#include "mainwindow/templates/TemplatesArea.h"
#include "richtext/BodyText.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace qdx::test {
namespace {

// Runs each test in a real window opened on a file the test writes first, then reads the outcome
// back from the window's cards, from the messages collected in prompt and from bytes on disk. The
// fixture class holds the shared steps: writeFixture builds the file, editAndSave replaces the
// body in the editor and saves, and byTitle and textOf read the result. Order counts: a file must
// be open before byTitle is called, the wanted card must be current before editAndSave, and
// history is looked up only after a save, because saving is what leaves the previous state behind
// as a version.
void setText(TCard* card, const char* text)
{
    // The old document element goes first, so the text replaces the body instead of standing
    // beside it.
    if (XmlElement* d = card->XMLtag()->findChild("document")) card->XMLtag()->removeChild(d);
    card->XMLtag()->appendChild("document")->appendChild("text")->setText(text);
}

class HistoryTemplatesTest : public GuiTest {
protected:
    // Plan; the template "Call {date}" in Templates, and the group Work the test starts in.
    QString writeFixture()
    {
        tCardFile f;
        TCard* plan = f.Cards().AddNewCard(QStringLiteral("Plan"));
        setText(plan, "first");
        TCard* tpl = f.Cards().AddNewCard(QStringLiteral("Call {date}"));
        setText(tpl, "Call with {title}");
        tpl->setPhoneNr(QStringLiteral("555-0100"));
        // Membership in the group Templates is what puts a card in the menu. Plan stays out of it,
        // so the menu is expected to hold exactly one entry.
        f.Groups().AddNewGroup(QStringLiteral("Templates"))->AddCard(tpl);
        f.Groups().AddNewGroup(QStringLiteral("Work"))->AddCard(plan);
        return writeFile(f, QStringLiteral("cards.qdx"));
    }
    TCard* byTitle(const char* title) const
    {
        return window->CardFile().Cards().GetCardbyTitle(QString::fromUtf8(title));
    }
    QString textOf(const TCard* card) const { return cardPlainText(card->XMLtag()); }
    // Types text as the card's whole body and saves.
    void editAndSave(const char* text)
    {
        CardEditor* editor = window->Card().Editor();
        // With everything selected, the first typed character replaces the old body. Without this
        // the text would be inserted into it, and "second" would be mixed with "first".
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(text));
        trigger("ac_File_Save");
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // with the unsaved card.
        ASSERT_FALSE(window->Files().Modified());
    }
};

TEST_F(HistoryTemplatesTest, TheMenuOfTheNewCardButtonMakesCardsFromTemplates)
{
    openWindowOn(writeFixture());
    QAction* command = Action(window.get(), QStringLiteral("ac_Card_NewFromTemplate"));
    ASSERT_TRUE(command->isEnabled());
    // The toolbar makes its own widget for an action, so the button is looked up through
    // ac_Card_New. The cast gives null for another kind of widget, which is why it is asserted
    // before use.
    auto* button =
        qobject_cast<QToolButton*>(window->Toolbar(QStringLiteral("tb_Edit"))
                                       ->widgetForAction(Action(window.get(), QStringLiteral("ac_Card_New"))));
    ASSERT_NE(button, nullptr);
    // In this mode the button keeps its own click, and only the arrow beside it opens the menu.
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    QMenu* menu = window->Templates().TemplatesMenu();
    EXPECT_EQ(button->menu(), menu);
    // The menu is not popped up here, so the signal is sent by hand to let anything that waits for
    // it run before the entries are counted.
    Q_EMIT menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Call {date}"));

    // The title asked for fills {title}; a cancelled title makes no card.
    const int before = window->CardFile().Cards().CardsCount();
    // An empty optional plays the user cancelling the title question.
    prompt.texts = {std::nullopt};
    menu->actions()[0]->trigger();
    EXPECT_EQ(window->CardFile().Cards().CardsCount(), before);
    prompt.texts = {QStringLiteral("Ann")};
    menu->actions()[0]->trigger();
    TCard* made = window->Card().CurrentCard();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Title(), QStringLiteral("Ann"));
    // The body "Call with {title}" becomes "Call with Ann", while the title is the answer itself
    // and not the template's "Call {date}". The phone number comes over unchanged.
    EXPECT_EQ(textOf(made), QStringLiteral("Call with Ann"));
    EXPECT_EQ(made->PhoneNr(), QStringLiteral("555-0100"));
    EXPECT_TRUE(window->Files().Modified());
    // A card that stayed in the template group would be offered as a template itself the next
    // time.
    EXPECT_FALSE(window->CardFile().Groups().FindGroup(QStringLiteral("Templates"))->ContainsCard(made));
}

TEST_F(HistoryTemplatesTest, WithoutTemplatesTheCommandSaysWhereTheyComeFrom)
{
    openWindowOn(writeCardFile(QStringLiteral("plain.qdx"), {QStringLiteral("Plan")}));
    const int before = window->CardFile().Cards().CardsCount();
    trigger("ac_Card_NewFromTemplate");
    ASSERT_EQ(prompt.messages.size(), 1u);
    // Only the quoted group name is required, so the rest of the sentence can be reworded; on
    // failure the whole text is printed.
    EXPECT_TRUE(prompt.messages[0].text.contains(QStringLiteral("\"Templates\"")))
        << prompt.messages[0].text.toStdString();
    EXPECT_EQ(window->CardFile().Cards().CardsCount(), before);
}

TEST_F(HistoryTemplatesTest, SavedVersionsOfTheCardAreRestoredAsBodyOrNewCard)
{
    openWindowOn(writeFixture());
    ASSERT_TRUE(window->CardList().GotoCard(byTitle("Plan")));
    // The fixture holds "first". Saving "second" keeps "first" as a version, and saving "third"
    // keeps "second". That gives two versions, newest first, and the current text is not among
    // them.
    editAndSave("second");
    editAndSave("third");

    HistoryArea& history = window->History();
    const CardVersions versions = history.CurrentCardVersions();
    ASSERT_EQ(versions.versions.size(), 2u);
    EXPECT_EQ(history.VersionLines(versions.versions[0]), QStringList{"second"});
    EXPECT_EQ(history.VersionLines(versions.versions[1]), QStringList{"first"});
    EXPECT_EQ(history.CurrentCardLines(), QStringList{"third"});

    TCard* plan = byTitle("Plan");
    // Nothing is restored in read-only mode, nor over a locked card.
    Action(window.get(), QStringLiteral("ac_File_Lock"))->setChecked(true);
    // The flag chooses the target: false puts the version into the card's body, true makes a new
    // card of it. Read-only mode has to refuse both.
    EXPECT_FALSE(history.RestoreCardVersion(versions.versions[1], false));
    EXPECT_FALSE(history.RestoreCardVersion(versions.versions[1], true));
    Action(window.get(), QStringLiteral("ac_File_Lock"))->setChecked(false);
    plan->setLocked(true);
    EXPECT_FALSE(history.RestoreCardVersion(versions.versions[1], false));
    EXPECT_EQ(textOf(plan), QStringLiteral("third"));
    plan->setLocked(false);
    prompt.messages.clear();

    ASSERT_TRUE(history.RestoreCardVersion(versions.versions[1], false));
    EXPECT_EQ(window->Card().CurrentCard(), plan);
    // The editor is checked as well as the card, because a save writes the editor back: one still
    // showing "third" would undo the restore.
    EXPECT_EQ(window->Card().Editor()->toPlainText(), QStringLiteral("first"));
    EXPECT_EQ(textOf(plan), QStringLiteral("first"));
    EXPECT_TRUE(window->Files().Modified());

    const int before = window->CardFile().Cards().CardsCount();
    // This uses the other version, "second", so the new card can be told from Plan, which was just
    // set back to "first". The titles are equal, and only the UIDs keep the two apart.
    ASSERT_TRUE(history.RestoreCardVersion(versions.versions[0], true));
    ASSERT_EQ(window->CardFile().Cards().CardsCount(), before + 1);
    TCard* added = window->Card().CurrentCard();
    ASSERT_NE(added, plan);
    EXPECT_EQ(added->Title(), QStringLiteral("Plan"));
    EXPECT_NE(added->UID(), plan->UID());
    EXPECT_EQ(textOf(added), QStringLiteral("second"));
    EXPECT_EQ(textOf(plan), QStringLiteral("first"));
}

TEST_F(HistoryTemplatesTest, AWholeVersionIsRestoredBesideTheOpenFileOnly)
{
    openWindowOn(writeFixture());
    ASSERT_TRUE(window->CardList().GotoCard(byTitle("Plan")));
    // Read before the edit, these bytes are what the single version must hold after the save.
    const QByteArray first = ReadBytes(window->Open().FileName());
    editAndSave("second");
    const std::vector<HistoryVersion> versions = ListHistoryVersions(window->History().Folder());
    ASSERT_EQ(versions.size(), 1u);

    const QString open = window->Open().FileName();
    const QByteArray now = ReadBytes(open);
    // The open file is refused as the target, and the bytes read just before show that it was not
    // touched.
    EXPECT_FALSE(window->History().RestoreFileVersionAs(versions[0], open));
    EXPECT_EQ(ReadBytes(open), now);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].text.contains(QStringLiteral("never over it")));

    const QString copy = path(QStringLiteral("copy.qdx"));
    ASSERT_TRUE(window->History().RestoreFileVersionAs(versions[0], copy));
    // Comparing bytes rather than cards shows that the version comes back exactly as it was on
    // disk.
    EXPECT_EQ(ReadBytes(copy), first);
}

TEST_F(HistoryTemplatesTest, TheHistoryDialogsOpenTheirHelpPage)
{
    openWindowOn(writeFixture());
    ASSERT_TRUE(window->CardList().GotoCard(byTitle("Plan")));
    for (const char* command : {"ac_File_History", "ac_Card_History"}) {
        QString topic, dialog;
        // A modal dialog keeps trigger() from returning, so the steps are queued beforehand and
        // run inside the dialog's own event loop. Closing the dialog at the end lets trigger()
        // return.
        QTimer::singleShot(0, window.get(), [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // Without a dialog both strings stay empty, and the two expectations below fail for
            // that command.
            if (!modal) return;
            dialog = modal->objectName();
            if (auto* help = modal->findChild<QPushButton*>(QStringLiteral("b_Help"))) help->click();
            if (HelpBrowser* browser = window->Help().browser()) topic = browser->currentTopic();
            modal->close();
        });
        trigger(command);
        EXPECT_FALSE(dialog.isEmpty()) << command;
        EXPECT_EQ(topic, QStringLiteral("history")) << command;
    }
}

}  // namespace
}  // namespace qdx::test
