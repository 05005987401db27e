// The card commands in the window: new card, delete and where the selection goes, cut and copy
// into the clipboard file, duplicate, rename and batch rename, icons and their picker, card
// properties, read-only mode and restoring a marked selection.

#include "core/Container.h"
#include "core/Helpers.h"
#include "core/XmlTree.h"
#include "exchange/ClipboardFile.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListModel.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/commands/CardCommands.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "richtext/BodyText.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleEngine.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace qdx::test {
namespace {

// Describes one card for open(). Left-out fields take their defaults, so {"Loose"} is a card with
// an empty body, no icon (-1) and no group. The group list only refers to its strings, so a
// CardSpec is meant to be used up within the call that creates it.
struct CardSpec {
    const char* title;
    const char* body = "";
    int icon = -1;
    std::initializer_list<const char*> groups = {};
};

// Remembers what each input box asked, then answers as the scripted prompt does.
class RecordingPrompt : public ScriptedPrompt {
public:
    struct Asked {
        QString caption, label, initial;
    };
    // Grows with each input box until a test clears it, so a size check counts the boxes since the
    // last clear.
    std::vector<Asked> asked;
    std::optional<QString> inputText(const QString& caption, const QString& label, const QString& initial) override
    {
        // The question is noted before the scripted answer is fetched, so a cancelled box is
        // recorded as well.
        asked.push_back({caption, label, initial});
        return ScriptedPrompt::inputText(caption, label, initial);
    }
};

// Runs the commands against a real window. A test calls open() first, which fills view and loads
// the cards. It then scripts the answers and triggers an action, because the questions are asked
// while the action runs. The helpers below read the result from three sides: the file, the visible
// list and the editor.
class CardCommandsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The clipboard file lives in the runtime folder: one of our own, so the test neither
        // meets the user's clipboard nor another test program's.
        ASSERT_TRUE(m_runtime.isValid());
        // Kept as raw bytes so that TearDown can put back the same value.
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        // Installed after the base class has set itself up, so that this prompt is the one in
        // force. The earlier one is kept for TearDown.
        m_previous = setPrompt(&ask);
    }
    // Undoes SetUp in reverse. The runtime folder is switched back last, so whatever the base
    // class still does while closing down sees the test's own folder.
    void TearDown() override
    {
        setPrompt(m_previous);
        GuiTest::TearDown();
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }
    QString runtimeDir() const { return m_runtime.path(); }

    // Opens a file of these cards in a shown window; groups are made as the cards name them.
    void open(std::initializer_list<CardSpec> cards)
    {
        // The cards are built in memory, written to disk and opened through the window, so a test
        // starts from the state a loaded file has. ASSERT_* needs a function returning void, which
        // is why the view is handed over through a member.
        tCardFile f;
        for (const CardSpec& s : cards) {
            TCard* c = f.Cards().AddNewCard(QString::fromUtf8(s.title));
            c->setIconID(s.icon);
            RichDocument d;
            d.appendParagraph(QString::fromUtf8(s.body), 0, 0);
            d.saveToCard(c->XMLtag());
            // A fixed stamp far in the past, set after the body is saved. A test can tell from it
            // whether a card was written back later.
            c->setCreatedAt(QStringLiteral("2001.02.03 04:05:06:007"));
            c->setModifiedAt(QStringLiteral("2001.02.03 04:05:06:007"));
            for (const char* g : s.groups) {
                // The group is made when the first card names it, and later cards with the same
                // name join it.
                tCardGroup* group = f.Groups().GetGroupbyTitle(QString::fromLatin1(g));
                if (!group) group = f.Groups().AddNewGroup(QString::fromLatin1(g));
                group->AddCard(c);
            }
        }
        // The counter gives each call a new name, such as cards1.qdx and then cards2.qdx, for
        // tests that open several files.
        const QString name = path(QStringLiteral("cards%1.qdx").arg(++m_files));
        const IoResult written = WriteContainer(f, name);
        ASSERT_TRUE(written) << written.message.toStdString();
        // The window is made on the first call only; later calls load their file into the same
        // one.
        if (!window) {
            makeWindow();
            showAndStart();
        }
        // Clears the mark left by an earlier case, so the next file is opened from an unmodified
        // state.
        window->Files().SetModified(false);
        ASSERT_TRUE(window->Files().OpenFile(name));
        view = window->findChild<CardListView*>(QStringLiteral("LV"));
        ASSERT_NE(view, nullptr);
    }

    // Titles as the list shows them, which means sorted and limited to the current tab and filter.
    // titlesOf(*file) gives the file's own order instead, so the two can differ after a rename.
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < view->model()->rowCount(); ++i) out << view->model()->index(i, 0).data().toString();
        return out;
    }
    QStringList selectedTitles() const
    {
        QStringList out;
        for (int row : list().SelectedRows()) out << list().GetCardFromList(row)->Title();
        return out;
    }
    QString current() const
    {
        const TCard* c = window->Card().CurrentCard();
        return c ? c->Title() : QStringLiteral("<none>");
    }
    // Going to the first row makes its card the current one, and the rows are then added to the
    // selection. At least one row is needed because the first is read unconditionally. The closing
    // check compares order too, so rows are given in ascending order.
    void select(std::initializer_list<int> rows)
    {
        list().GotoCardInd(*rows.begin());
        for (int row : rows) view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
        ASSERT_EQ(list().SelectedRows(), QList<int>(rows));
    }
    CardListArea& list() const { return window->CardList(); }
    CardCommands& commands() const { return window->CardCmds(); }
    QAction* action(const char* name) const { return Action(window.get(), QString::fromLatin1(name)); }
    TCard* card(const QString& title) const { return file->Cards().GetCardbyTitle(title); }
    // Trimmed, so blank space and line ends around the text do not count in comparisons.
    QString bodyOf(const TCard* c) const { return cardPlainText(c->XMLtag()).trimmed(); }
    bool modified() const { return window->Files().Modified(); }
    // Leaves an edit pending in the editor, not yet written to the card. Keyboard focus needs an
    // active window and arrives through events, hence the activation and the wait of up to two
    // seconds. After a card is opened the text lands in front of its body: "edited " typed into
    // "a" gives "edited a".
    void typeIntoEditor(const char* text)
    {
        QApplication::setActiveWindow(window.get());
        window->Card().Editor()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->Card().Editor()->hasFocus(); }, 2000));
        QTest::keyClicks(window->Card().Editor(), text);
    }

    RecordingPrompt ask;
    // Belongs to the window and is null until open() has run.
    CardListView* view = nullptr;

private:
    // Removed with its contents when the fixture is destroyed, which is after TearDown.
    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
    UserPrompt* m_previous = nullptr;
    int m_files = 0;
};

// Acts on the next modal dialog as soon as it is up (act must close it).
void onNextModal(std::function<void(QDialog*)> act, int triesLeft = 300)
{
    // Call this before triggering the command: a modal dialog holds up the trigger until it
    // closes, and the timer fires inside the dialog's own event loop. Each miss starts a new 10 ms
    // timer, so 300 retries wait about three seconds before the test is marked as failed.
    QTimer::singleShot(10, [act, triesLeft] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dlg && dlg->isVisible()) act(dlg);
        else if (triesLeft > 0) onNextModal(act, triesLeft - 1);
        else ADD_FAILURE() << "no dialog was shown";
    });
}

// ---- new card

TEST_F(CardCommandsTest, NewCardAsksForATitleAndJoinsTheGroupOfTheTab)
{
    open({{"Alpha", "a", -1, {"Work"}}, {"Beta", "b", 3, {"Work"}}, {"Loose"}});
    ASSERT_TRUE(window->Groups().GoToTab(QStringLiteral("Work")));
    window->FilterBox()->setText(QStringLiteral("Al"));
    // Resets the mark after the tab and filter changes, so the checks below see only what the
    // command does.
    window->Files().SetModified(false);

    // No value stands for a cancelled input box: no card is added and the file stays unmodified.
    ask.texts = {std::nullopt};
    trigger("ac_Card_New");
    ASSERT_EQ(ask.asked.size(), 1u);
    EXPECT_EQ(ask.asked[0].caption, "New Card");
    EXPECT_EQ(ask.asked[0].label, "Enter card title");
    EXPECT_EQ(ask.asked[0].initial, "");
    EXPECT_EQ(file->Cards().CardsCount(), 3);
    EXPECT_FALSE(modified());

    // Stamps run from year to millisecond with fixed widths, so comparing them as text compares
    // their times. The second taken off leaves some slack.
    const QString before = FormatStamp(QDateTime::currentDateTime().addSecs(-1));
    ask.texts = {QStringLiteral("Gamma")};
    trigger("ac_Card_New");
    ASSERT_EQ(file->Cards().CardsCount(), 4);
    TCard* gamma = card("Gamma");
    ASSERT_NE(gamma, nullptr);
    EXPECT_TRUE(file->Groups().GetGroupbyTitle("Work")->ContainsCard(gamma));
    // Both stamps of a new card must be equal, so they have to come from one reading of the clock.
    EXPECT_EQ(gamma->CreatedAt(), gamma->ModifiedAt());
    EXPECT_GE(gamma->CreatedAt(), before);
    EXPECT_EQ(gamma->IconID(), -1);
    EXPECT_FALSE(gamma->Locked());
    EXPECT_NE(gamma->GetDocumentTag(), nullptr) << "the new card holds an empty document";
    // The filter "Al" would hide the new card Gamma, so the command has to clear it before the
    // card can be selected.
    EXPECT_EQ(window->FilterBox()->text(), "");
    EXPECT_EQ(listed(), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(selectedTitles(), QStringList{"Gamma"});
    EXPECT_EQ(current(), "Gamma");
    EXPECT_FALSE(window->Card().Editor()->isHidden());
    EXPECT_TRUE(modified());

    // An empty or blank title makes no card (the dialog's OK is off for it as well).
    window->Files().SetModified(false);
    // The current card is checked along with the count, because a refused title must not move the
    // selection either.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t")}) {
        ask.texts = {blank};
        trigger("ac_Card_New");
        EXPECT_EQ(file->Cards().CardsCount(), 4) << blank.size();
        EXPECT_EQ(current(), "Gamma");
    }
    EXPECT_FALSE(modified());

    // On the "all" tab a new card joins no group.
    ASSERT_TRUE(window->Groups().GoToTab(QStringLiteral("all")));
    ask.texts = {QStringLiteral("Delta")};
    trigger("ac_Card_New");
    ASSERT_EQ(file->Cards().CardsCount(), 5);
    EXPECT_EQ(current(), "Delta");
    // Asks the whole group collection, so membership in any group would be found, not just in
    // Work.
    EXPECT_FALSE(file->Groups().ContainsCard(window->Card().CurrentCard()));
}

// The filter text matches no card, so Enter offers to create one and Yes accepts. The document tag
// shows that this route builds the same complete card as the New Card command, not just a title.
TEST_F(CardCommandsTest, EnterInTheFilterBoxAddsTheSameFullCard)
{
    open({{"Alpha", "a"}});
    window->FilterBox()->setText(QStringLiteral("Zeta"));
    ask.answers = {Button::Yes};
    QTest::keyClick(window->FilterBox(), Qt::Key_Return);
    TCard* zeta = card("Zeta");
    ASSERT_NE(zeta, nullptr);
    EXPECT_NE(zeta->GetDocumentTag(), nullptr);
    EXPECT_EQ(current(), "Zeta");
    EXPECT_EQ(window->FilterBox()->text(), "");
}

// ---- delete

TEST_F(CardCommandsTest, DeleteAsksThenSelectsWhatNowStandsAtTheSamePositions)
{
    const struct {
        const char* what;
        std::initializer_list<int> rows;
        QStringList left;
        QStringList selected;
    } cases[] = {
        {"first", {0}, {"B", "C", "D", "E"}, {"B"}},
        {"middle", {2}, {"A", "B", "D", "E"}, {"D"}},
        {"last: the new last card", {4}, {"A", "B", "C", "D"}, {"D"}},
        {"two, the last among them", {1, 4}, {"A", "C", "D"}, {"C"}},
        {"the two last: the new last card", {3, 4}, {"A", "B", "C"}, {"C"}},
        {"all", {0, 1, 2, 3, 4}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open({{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}, {"E", "e"}});
        select(c.rows);
        ask.messages.clear();
        ask.answers = {Button::Yes};
        trigger("ac_Card_Delete");
        ASSERT_EQ(ask.messages.size(), 1u);
        EXPECT_EQ(ask.messages[0].text, "Delete selected cards?");
        EXPECT_EQ(ask.messages[0].buttons, Button::Yes | Button::No);
        EXPECT_EQ(titlesOf(*file), c.left);
        EXPECT_EQ(listed(), c.left);
        EXPECT_EQ(selectedTitles(), c.selected);
        EXPECT_EQ(current(), c.selected.isEmpty() ? QStringLiteral("<none>") : c.selected.first());
        EXPECT_EQ(window->Card().Editor()->isHidden(), c.left.isEmpty());
        EXPECT_EQ(window->Card().Placeholder()->isHidden(), !c.left.isEmpty());
        EXPECT_TRUE(modified());
    }

    // No keeps everything.
    open({{"A", "a"}, {"B", "b"}});
    ask.answers = {Button::No};
    trigger("ac_Card_Delete");
    EXPECT_EQ(titlesOf(*file), (QStringList{"A", "B"}));
    EXPECT_FALSE(modified());
}

// C moves into the row of the deleted B while "typed " is still pending in the editor. The pending
// text must be dropped before the editor changes cards, or it would end up in C or A. C's old
// stamp shows that it was not written to at all.
TEST_F(CardCommandsTest, DeletingAnEditedCardWritesTheEditsNowhere)
{
    open({{"A", "first"}, {"B", "second"}, {"C", "third"}});
    list().GotoCardInd(1);
    typeIntoEditor("typed ");
    ask.answers = {Button::Yes};
    trigger("ac_Card_Delete");
    EXPECT_EQ(titlesOf(*file), (QStringList{"A", "C"}));
    EXPECT_EQ(current(), "C");
    EXPECT_EQ(bodyOf(card("A")), "first");
    EXPECT_EQ(bodyOf(card("C")), "third");
    EXPECT_EQ(card("C")->ModifiedAt(), "2001.02.03 04:05:06:007");
    EXPECT_FALSE(window->Card().Editor()->toPlainText().contains("typed"));
}

// ---- cut and copy

TEST_F(CardCommandsTest, CopyWritesTheSelectedCardsToTheClipboardFileInListOrder)
{
    open({{"A", "a", 4}, {"B", "b"}, {"C", "c", 7}});
    const QString clip = commands().GetClipboardFileName();
    EXPECT_EQ(clip, runtimeDir() + "/quiddex/Quiddex.clipboard");
    // A fresh runtime folder holds no clipboard file, which is also why Paste starts out disabled.
    EXPECT_FALSE(QFile::exists(clip));
    EXPECT_FALSE(action("ac_Card_Paste")->isEnabled());

    select({0, 2});
    ASSERT_EQ(current(), "A");
    typeIntoEditor("edited ");  // pending in the editor of A (the first selected)
    trigger("ac_Card_Copy");
    ASSERT_TRUE(QFile::exists(clip));
    EXPECT_TRUE(action("ac_Card_Paste")->isEnabled());
    // Card contents may be private, so neither the group nor other users may read the file.
    EXPECT_EQ(QFile::permissions(clip) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    tCardFile scratch;
    // A named reader, so that its error text is still available when reading fails.
    ClipboardFile reader(clip);
    ASSERT_TRUE(reader.read(scratch)) << reader.errorString().toStdString();
    EXPECT_EQ(titlesOf(scratch), (QStringList{"A", "C"}));
    // Only cards travel through the clipboard file; the groups they belong to stay behind.
    EXPECT_EQ(scratch.Groups().Count(), 0);
    const TCard* a = scratch.Cards().GetCard(0);
    // The copy needs an identifier of its own, and one that differs only in letter case would not
    // count as different.
    EXPECT_NE(a->UID().compare(card("A")->UID(), Qt::CaseInsensitive), 0);
    EXPECT_EQ(a->IconID(), 4);
    EXPECT_EQ(a->CreatedAt(), card("A")->CreatedAt());
    EXPECT_EQ(bodyOf(a), "edited a") << "the copy takes what the editor holds";
    EXPECT_EQ(bodyOf(scratch.Cards().GetCard(1)), "c");
    // Copying does not change the file (the editor's edits do).
    EXPECT_EQ(titlesOf(*file), (QStringList{"A", "B", "C"}));

    // The next copy replaces the file.
    list().GotoCardInd(1);
    // Reading back just B shows that the earlier A and C were overwritten and not added to.
    trigger("ac_Card_Copy");
    tCardFile again;
    ASSERT_TRUE(ClipboardFile(clip).read(again));
    EXPECT_EQ(titlesOf(again), QStringList{"B"});
}

TEST_F(CardCommandsTest, CutCopiesThenDeletesAndLeavesTheCardsWhenTheCopyFails)
{
    open({{"A", "a"}, {"B", "b"}, {"C", "c"}});
    const QString clip = commands().GetClipboardFileName();

    // No to the question: the clipboard file is written, the card stays.
    list().GotoCardInd(1);
    window->Files().SetModified(false);  // viewing another card counts as a change
    ask.answers = {Button::No};
    trigger("ac_Card_Cut");
    // The copy comes before the question, so the clipboard file exists even though the deletion
    // was refused.
    ASSERT_TRUE(QFile::exists(clip));
    EXPECT_EQ(titlesOf(*file), (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(modified());

    ask.answers = {Button::Yes};
    trigger("ac_Card_Cut");
    EXPECT_EQ(titlesOf(*file), (QStringList{"A", "C"}));
    tCardFile scratch;
    ASSERT_TRUE(ClipboardFile(clip).read(scratch));
    EXPECT_EQ(titlesOf(scratch), QStringList{"B"});
    EXPECT_TRUE(modified());

    // A clipboard file that cannot be written: a message, and nothing deleted.
    QFile::remove(clip);
    // A folder of the same name makes it impossible to write the clipboard file.
    ASSERT_TRUE(QDir().mkdir(clip));
    ask.messages.clear();
    ask.answers = {Button::Yes};
    list().GotoCardInd(0);
    trigger("ac_Card_Cut");
    EXPECT_EQ(titlesOf(*file), (QStringList{"A", "C"}));
    // Exactly one message means that the delete question was never reached, although a Yes was
    // waiting for it. Were the order of copying and deleting swapped, the card would be lost here.
    ASSERT_EQ(ask.messages.size(), 1u);
    EXPECT_EQ(ask.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(ask.messages[0].text.startsWith("The cards could not be copied to the clipboard file "));
    // Drops the Yes that was not used up, and the folder standing in for the file goes next.
    ask.answers.clear();
    QDir().rmdir(clip);
}

// ---- duplicate

TEST_F(CardCommandsTest, DuplicateOneCardWithOrWithoutItsContent)
{
    open({{"Alpha", "alpha body", 12, {"Work"}}, {"Beta", "b", -1, {"Work"}}});
    // Set only on the source, to show further down that a copy does not take over the phone
    // number.
    card("Alpha")->setPhoneNr(QStringLiteral("555"));
    ASSERT_TRUE(window->Groups().GoToTab(QStringLiteral("Work")));
    list().GotoCardInd(0);
    typeIntoEditor("new ");
    // Typing has marked the file as modified; the reset lets the later check speak for the
    // duplicate command.
    window->Files().SetModified(false);

    // A cancelled dialog adds nothing, but the request is recorded and shows what the dialog was
    // given.
    dialogs.duplicateCards.answer(std::nullopt);
    trigger("ac_Card_Duplicate");
    ASSERT_EQ(dialogs.duplicateCards.requests.size(), 1u);
    EXPECT_EQ(dialogs.duplicateCards.requests[0].title, "Alpha");
    EXPECT_EQ(dialogs.duplicateCards.requests[0].rows, 1);
    EXPECT_EQ(file->Cards().CardsCount(), 2);

    // The answer is worked out from the request, as the dialog would do it: the default title for
    // "Alpha" is "Alpha*". The last value says that the content is to be copied.
    dialogs.duplicateCards.answerWith([](const ScriptedDialogs::DuplicateAsked& a) {
        return std::optional<DuplicateRequest>(DuplicateRequest{true, DuplicateRequest::DefaultTitle(a.title), true});
    });
    trigger("ac_Card_Duplicate");
    TCard* copy = card("Alpha*");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(current(), "Alpha*");
    EXPECT_EQ(bodyOf(copy), "new alpha body") << "the body as the editor held it";
    // The pending edit is written to the source before the copy is made, so both cards have the
    // typed text.
    EXPECT_EQ(bodyOf(card("Alpha")), "new alpha body");
    EXPECT_EQ(copy->IconID(), 12);
    EXPECT_EQ(copy->PhoneNr(), "");
    // The copy gets a creation time of its own, unlike a card sent through the clipboard file,
    // which keeps the original one.
    EXPECT_NE(copy->CreatedAt(), card("Alpha")->CreatedAt());
    EXPECT_TRUE(file->Groups().GetGroupbyTitle("Work")->ContainsCard(copy));
    EXPECT_TRUE(modified());

    // Without the content: an empty body in the default styles; the source keeps its body.
    list().GotoCard(card("Alpha"));
    dialogs.duplicateCards.answer(DuplicateRequest{true, QStringLiteral("Empty"), false});
    trigger("ac_Card_Duplicate");
    TCard* empty = card("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(bodyOf(empty), "");
    RichDocument d;
    d.loadFromCard(empty->XMLtag());
    // The expected sheet is built from the template in the options, so the check holds for
    // whatever template is set.
    EXPECT_TRUE(d.styleSheet() ==
                ClearStyles(DefaultTextStyle(options->TemplateSheet), DefaultParaStyle(options->TemplateSheet)));
    EXPECT_EQ(bodyOf(card("Alpha")), "new alpha body");
    EXPECT_EQ(current(), "Empty");
}

// One dialog covers all three cards. Each copy takes its source's title with a star added and
// sorts right behind it. D is outside the group of the tab, so it is neither listed nor copied.
TEST_F(CardCommandsTest, DuplicateSeveralCardsCopiesEachInTheGroupOfTheTab)
{
    open({{"A", "a", 1, {"Work"}}, {"B", "b", 2, {"Work"}}, {"C", "c", -1, {"Work"}}, {"D", "d"}});
    ASSERT_TRUE(window->Groups().GoToTab(QStringLiteral("Work")));
    select({0, 1, 2});
    dialogs.duplicateCards.answer(DuplicateRequest{false, QString(), true});
    trigger("ac_Card_Duplicate");
    ASSERT_EQ(dialogs.duplicateCards.requests.size(), 1u);
    EXPECT_EQ(dialogs.duplicateCards.requests[0].rows, 3);
    EXPECT_EQ(listed(), (QStringList{"A", "A*", "B", "B*", "C", "C*"}));
    const struct {
        const char* title;
        int icon;
        const char* body;
    } copies[] = {{"A*", 1, "a"}, {"B*", 2, "b"}, {"C*", -1, "c"}};
    for (const auto& c : copies) {
        const TCard* copy = card(c.title);
        ASSERT_NE(copy, nullptr) << c.title;
        EXPECT_EQ(copy->IconID(), c.icon) << c.title;
        EXPECT_EQ(bodyOf(copy), c.body) << c.title;
        EXPECT_TRUE(file->Groups().GetGroupbyTitle("Work")->ContainsCard(copy)) << c.title;
    }
    EXPECT_TRUE(modified());
}

// Elsewhere the answers are scripted; here the real dialogs are filled in and closed through their
// own widgets. The switch is set before open(), which makes the window. Each step builds on the
// titles and the lock left by the one before.
TEST_F(CardCommandsTest, TheDialogsThemselvesDriveTheCommands)
{
    realDialogs = true;
    open({{"Alpha", "a"}});
    onNextModal([](QDialog* dlg) {
        auto* title = dlg->findChild<QLineEdit*>(QStringLiteral("e_Title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), "Alpha*");
        title->setText(QStringLiteral("Copy of Alpha"));
        dlg->findChild<QPushButton*>(QStringLiteral("b_Ok"))->click();
    });
    trigger("ac_Card_Duplicate");
    EXPECT_EQ(titlesOf(*file), (QStringList{"Alpha", "Copy of Alpha"}));

    select({0, 1});
    onNextModal([](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Rename Cards");
        // The text goes in front of every selected title, so "Alpha" becomes "> Alpha".
        dlg->findChild<QLineEdit*>(QStringLiteral("e_Before"))->setText(QStringLiteral("> "));
        dlg->findChild<QPushButton*>(QStringLiteral("b_Ok"))->click();
    });
    trigger("ac_Card_RenameBatch");
    EXPECT_EQ(titlesOf(*file), (QStringList{"> Alpha", "> Copy of Alpha"}));

    list().GotoCardInd(0);
    onNextModal([](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Card Properties");
        dlg->findChild<QCheckBox*>(QStringLiteral("chb_LockCard"))->setChecked(true);
        dlg->findChild<QPushButton*>(QStringLiteral("b_OK"))->click();
    });
    trigger("ac_Card_Properties");
    EXPECT_TRUE(card("> Alpha")->Locked());

    onNextModal([](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Warning");
        auto* box = dlg->findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Do not show this warning again");
        // Ticking the box must reach the options, where DontShowAgain_Lock keeps the choice.
        box->setChecked(true);
        dlg->accept();
    });
    // Row 1 holds the card that the previous step did not lock.
    list().GotoCardInd(1);
    trigger("ac_File_Lock");
    EXPECT_TRUE(options->DontShowAgain_Lock);
}

// ---- rename

TEST_F(CardCommandsTest, RenameOneCardTakesAnyTitleButABlankOne)
{
    open({{"Alpha", "a"}, {"Beta", "b"}});
    list().GotoCardInd(1);
    ask.texts = {std::nullopt};
    trigger("ac_Card_Rename");
    ASSERT_EQ(ask.asked.size(), 1u);
    EXPECT_EQ(ask.asked[0].caption, "Rename Card");
    EXPECT_EQ(ask.asked[0].label, "Enter new Title");
    // The box starts out with the present title, so a user edits it and need not type it again.
    EXPECT_EQ(ask.asked[0].initial, "Beta");
    EXPECT_EQ(card("Beta")->Title(), "Beta");
    EXPECT_FALSE(modified());

    // Spaces alone count as blank, although spaces around other text are accepted further down.
    for (const QString& blank : {QString(), QStringLiteral("  ")}) {
        ask.texts = {blank};
        trigger("ac_Card_Rename");
        EXPECT_EQ(listed(), (QStringList{"Alpha", "Beta"}));
        EXPECT_FALSE(modified());
    }

    // The title is taken as typed, with its outer spaces. It now sorts in front of "Alpha", so the
    // card moves from row 1 to row 0 and the selection has to follow the card, not the row.
    ask.texts = {QStringLiteral(" 1st ")};
    trigger("ac_Card_Rename");
    EXPECT_EQ(listed(), (QStringList{" 1st ", "Alpha"}));
    EXPECT_EQ(current(), " 1st ");
    EXPECT_EQ(selectedTitles(), QStringList{" 1st "});
    EXPECT_TRUE(modified());
}

TEST_F(CardCommandsTest, RenameKeepsATitleToOneLineOfBoundedLength)
{
    const std::string huge(50'000, 'H');
    open({{huge.c_str(), "h"}, {"Beta", "b"}});
    // The box gets the title's one-line form; taken back unchanged, the card keeps its title.
    list().GotoCard(file->Cards().GetCard(0));
    ask.texts = {QString(1000, u'H')};
    trigger("ac_Card_Rename");
    ASSERT_EQ(ask.asked.size(), 1u);
    EXPECT_TRUE(ask.asked[0].initial == QString(1000, u'H'));
    EXPECT_TRUE(file->Cards().GetCard(0)->Title() == QString::fromStdString(huge));
    EXPECT_FALSE(modified());

    list().GotoCard(card("Beta"));
    ask.texts = {"Two\r\nlines " + QString(2000, u'x')};
    trigger("ac_Card_Rename");
    const QString renamed = "Two lines " + QString(990, u'x');
    EXPECT_EQ(file->Cards().GetCard(1)->Title().toStdString(), renamed.toStdString());
    EXPECT_TRUE(current() == renamed);
    EXPECT_TRUE(modified());
}

TEST_F(CardCommandsTest, RenameOfSeveralCardsRunsTheBatchRename)
{
    // Sorting ignores letter case, so rows 0 and 1 are "Alpha" and "beta".
    open({{"Alpha", "a"}, {"beta", "b"}, {"Gamma", "g"}});
    select({0, 1});
    BatchRenameOptions o;
    // The search ignores case: "Alpha" becomes "XlphX" and "beta" becomes "betX". The dash and a
    // three-digit number from 7 follow in list order, giving "XlphX-007" and "betX-008". The
    // renamed cards then sort differently, with betX-008 first.
    o.findWhat = QStringLiteral("A");
    o.replaceWith = QStringLiteral("X");
    o.after = QStringLiteral("-");
    o.numbers = true;
    o.digits = 3;
    o.start = 7;
    dialogs.batchRename.answer(o);
    trigger("ac_Card_Rename");
    EXPECT_EQ(dialogs.batchRename.requests.size(), 1u);
    EXPECT_TRUE(ask.asked.empty()) << "no single-title prompt";
    EXPECT_EQ(listed(), (QStringList{"betX-008", "Gamma", "XlphX-007"}));
    // The last card renamed is the one selected and shown; no card keeps its mark.
    EXPECT_EQ(selectedTitles(), QStringList{"betX-008"});
    EXPECT_EQ(current(), "betX-008");
    // Marks serve to find the cards again after sorting. One left behind would add its card to a
    // later selection.
    for (int i = 0; i < file->Cards().CardsCount(); ++i) EXPECT_FALSE(file->Cards().GetCard(i)->NeedSelect());
    EXPECT_TRUE(modified());

    window->Files().SetModified(false);
    dialogs.batchRename.answer(std::nullopt);
    trigger("ac_Card_RenameBatch");
    EXPECT_EQ(listed(), (QStringList{"betX-008", "Gamma", "XlphX-007"}));
    EXPECT_FALSE(modified());
}

// Marked cards are added to the existing selection: row 0 stays selected beside rows 1 and 3. The
// marks are used up, and the progress display must be closed again at the end.
TEST_F(CardCommandsTest, SelectMarkedCardsSelectsAndUnmarksThem)
{
    open({{"A"}, {"B"}, {"C"}, {"D"}});
    list().GotoCardInd(0);
    card("B")->MarkForSelection();
    card("D")->MarkForSelection();
    ask.progressCaptions.clear();
    window->CardList().SelectMarkedCards();
    EXPECT_EQ(list().SelectedRows(), (QList<int>{0, 1, 3}));
    EXPECT_FALSE(card("B")->NeedSelect());
    EXPECT_FALSE(card("D")->NeedSelect());
    EXPECT_EQ(ask.progressCaptions, QStringList{"Selecting cards"});
    EXPECT_EQ(ask.progressOpen, 0);
    EXPECT_EQ(current(), "A") << "the card in the editor stays";
}

// ---- icons

TEST_F(CardCommandsTest, IconPickerListsNoIconThenEveryPicture)
{
    open({{"A", "a", 5}, {"B", "b"}});
    QListWidget* picker = window->findChild<QListWidget*>(QStringLiteral("lv_CardIcons"));
    ASSERT_NE(picker, nullptr);
    // One entry for "no icon" plus 316 pictures, so the last entry has the number 316.
    ASSERT_EQ(picker->count(), 317);
    EXPECT_EQ(picker->item(0)->text(), "0");
    EXPECT_TRUE(picker->item(0)->icon().isNull());
    EXPECT_EQ(picker->item(1)->text(), "1");
    EXPECT_FALSE(picker->item(1)->icon().isNull());
    EXPECT_EQ(picker->item(316)->text(), "316");
    EXPECT_EQ(picker->palette().color(QPalette::Base), view->palette().color(QPalette::Base));

    list().GotoCardInd(0);
    // The picker is shifted by one against IconID because entry 0 means no icon. Icon 5 is
    // therefore row 6, and -1 is row 0.
    EXPECT_EQ(picker->currentRow(), 6) << "entry IconID + 1";
    list().GotoCardInd(1);
    EXPECT_EQ(picker->currentRow(), 0);

    // Hidden first, to show that the command brings the panel back as well as choosing the page.
    window->TaskPanel()->hide();
    trigger("ac_Card_Icon");
    EXPECT_FALSE(window->TaskPanel()->isHidden());
    EXPECT_EQ(window->Tasks().chooser()->currentText(), "Card Icon");
    EXPECT_EQ(window->Tasks().pages()->currentWidget(), window->Tasks().page("Card Icon"));

    // Show Icons run by the user opens the picker page too.
    window->Tasks().chooser()->setCurrentIndex(0);
    // Switched off first where needed, so that the next trigger is a real switch on.
    if (action("ac_Card_ShowIcons")->isChecked()) trigger("ac_Card_ShowIcons");
    ASSERT_FALSE(action("ac_Card_ShowIcons")->isChecked());
    trigger("ac_Card_ShowIcons");
    EXPECT_EQ(window->Tasks().chooser()->currentText(), "Card Icon");
}

TEST_F(CardCommandsTest, ApplyRemoveAndDefaultIcons)
{
    open({{"A", "a", 5}, {"B", "b"}, {"C", "c", 8}});
    QListWidget* picker = commands().IconPicker();
    // The later checks look at the pictures in the list, so icons have to be shown.
    if (!action("ac_Card_ShowIcons")->isChecked()) trigger("ac_Card_ShowIcons");
    window->Files().SetModified(false);

    select({1, 2});
    // Entry 10 stands for icon 9, and only the selected B and C receive it.
    picker->setCurrentRow(10);
    trigger("ac_CardIcons_Apply");
    EXPECT_EQ(card("A")->IconID(), 5);
    EXPECT_EQ(card("B")->IconID(), 9);
    EXPECT_EQ(card("C")->IconID(), 9);
    EXPECT_TRUE(modified());

    // A double click in the picker applies too.
    list().GotoCardInd(0);
    picker->setCurrentRow(1);
    // The signal is sent directly, so the test does not depend on where the entry is drawn. Entry
    // 1 is icon 0, a real picture and not the same as no icon.
    Q_EMIT picker->itemDoubleClicked(picker->item(1));
    EXPECT_EQ(card("A")->IconID(), 0);

    window->Files().SetModified(false);
    select({0, 1});
    ASSERT_TRUE(action("ac_Card_RemoveIcon")->isEnabled());
    // The wording follows the selection: with two cards selected the action speaks of icons in the
    // plural.
    EXPECT_EQ(action("ac_Card_RemoveIcon")->text(), "Remove Icons");
    trigger("ac_Card_RemoveIcon");
    EXPECT_EQ(card("A")->IconID(), -1);
    EXPECT_EQ(card("B")->IconID(), -1);
    EXPECT_EQ(card("C")->IconID(), 9);
    EXPECT_TRUE(modified());

    // The default icon stands in for cards without one; entry 0 means no picture at all.
    const QModelIndex rowA = view->model()->index(0, 0);
    // Entry 3 gives default icon 2. A has just lost its own icon, so its row now shows the
    // default, while its IconID stays at -1.
    picker->setCurrentRow(3);
    trigger("ac_CardIcons_SetDefault");
    EXPECT_EQ(options->DefaultCardIcon, 2);
    EXPECT_FALSE(rowA.data(Qt::DecorationRole).value<QIcon>().isNull());
    picker->setCurrentRow(0);
    trigger("ac_CardIcons_SetDefault");
    EXPECT_EQ(options->DefaultCardIcon, -1);
    EXPECT_TRUE(view->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    // C has icon 9 of its own, so it keeps a picture even when the default is none.
    EXPECT_FALSE(view->model()->index(2, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
}

// ---- properties

TEST_F(CardCommandsTest, PropertiesOfOneCardAndOfSeveral)
{
    open({{"A", "a"}, {"B", "b"}, {"C", "c"}});
    list().GotoCardInd(0);
    typeIntoEditor("x");
    // All four values differ from the card's present ones, so each change can be seen.
    CardPropertiesValues v;
    v.title = QStringLiteral("Z");
    v.createdAt = QStringLiteral("1999.01.01 00:00:00:000");
    v.modifiedAt = QStringLiteral("1999.06.01 00:00:00:000");
    v.locked = true;
    dialogs.properties.answer(v);
    trigger("ac_Card_Properties");
    ASSERT_EQ(dialogs.properties.requests.size(), 1u);
    EXPECT_EQ(dialogs.properties.requests[0].rows, 1);
    EXPECT_NE(dialogs.properties.requests[0].shown.modifiedAt, "2001.02.03 04:05:06:007")
        << "the pending edit was written first";
    TCard* z = card("Z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(bodyOf(z), "xa");
    // The chosen times must be set after the pending edit is written, because writing the edit
    // puts a new modification time on the card.
    EXPECT_EQ(z->CreatedAt(), v.createdAt);
    EXPECT_EQ(z->ModifiedAt(), v.modifiedAt) << "no later write-back stamps over the chosen time";
    EXPECT_TRUE(z->Locked());
    EXPECT_EQ(current(), "Z");
    EXPECT_TRUE(window->Card().Editor()->isReadOnly()) << "the locked card is shown locked at once";
    EXPECT_TRUE(action("ac_File_Lock")->isChecked());

    // Several: stamps and lock on each, titles kept.
    select({0, 1});
    // The renamed card now sorts last, so rows 0 and 1 are B and C and Z is left out. The title in
    // the answer has no effect when several cards are selected.
    v.title = QStringLiteral("ignored");
    v.locked = false;
    dialogs.properties.answer(v);
    trigger("ac_Card_Properties");
    ASSERT_EQ(dialogs.properties.requests.size(), 2u);
    EXPECT_EQ(dialogs.properties.requests[1].rows, 2);
    EXPECT_EQ(titlesOf(*file), (QStringList{"Z", "B", "C"}));
    for (const char* t : {"B", "C"}) {
        EXPECT_EQ(card(t)->CreatedAt(), v.createdAt) << t;
        EXPECT_EQ(card(t)->ModifiedAt(), v.modifiedAt) << t;
        EXPECT_FALSE(card(t)->Locked()) << t;
    }
    EXPECT_TRUE(card("Z")->Locked()) << "not selected, not changed";

    // Only the lock changed: each card keeps its own times.
    card("B")->setCreatedAt(QStringLiteral("2010.01.01 00:00:00:000"));
    select({0, 1});
    // The answer returns the stamps as shown and changes only the lock. Unchanged stamps are not
    // applied to the cards, so B keeps 2010 and C keeps 1999; otherwise one card's time would
    // overwrite the other's.
    dialogs.properties.answerWith([](const ScriptedDialogs::PropertiesAsked& a) {
        return std::optional<CardPropertiesValues>(
            CardPropertiesValues{a.shown.title, a.shown.createdAt, a.shown.modifiedAt, true});
    });
    trigger("ac_Card_Properties");
    EXPECT_EQ(card("B")->CreatedAt(), "2010.01.01 00:00:00:000");
    EXPECT_EQ(card("C")->CreatedAt(), v.createdAt);
    EXPECT_TRUE(card("B")->Locked());
    EXPECT_TRUE(card("C")->Locked());

    window->Files().SetModified(false);
    dialogs.properties.answer(std::nullopt);
    trigger("ac_Card_Properties");
    EXPECT_FALSE(modified());

    // One card given a blank title: nothing changes.
    list().GotoCardInd(1);
    v.title = QStringLiteral(" ");
    dialogs.properties.answer(v);
    trigger("ac_Card_Properties");
    EXPECT_EQ(titlesOf(*file), (QStringList{"Z", "B", "C"}));
    EXPECT_FALSE(modified());
}

// ---- read-only mode

TEST_F(CardCommandsTest, ReadOnlyModeWarnsUntilSuppressedAndBlocksChanges)
{
    open({{"A", "a"}, {"B", "b"}});
    list().GotoCardInd(0);
    // Each warning answers whether "Do not show this warning again" was checked.
    const std::vector<QString>& warnings = dialogs.lockWarnings.requests;
    // False means that the box was left unchecked, so the warning has to come again next time.
    dialogs.lockWarnings.answer(false);
    const QString text = QStringLiteral(
        "Cards will be locked - read only.\nYou will not be able to modify them until unlock:\n"
        "Uncheck Lock button (or press F11).");
    QAction* lock = action("ac_File_Lock");
    ASSERT_TRUE(lock->isEnabled());
    EXPECT_EQ(lock->shortcut(), QKeySequence(QStringLiteral("F11")));

    trigger("ac_File_Lock");
    EXPECT_TRUE(lock->isChecked());
    // The mode is kept in the options as well as in the action, and the two must agree after each
    // switch.
    EXPECT_TRUE(options->ac_File_Lock__checked);
    EXPECT_EQ(warnings, std::vector<QString>{text});
    EXPECT_TRUE(window->Card().Editor()->isReadOnly());
    for (const char* n :
         {"ac_Card_New", "ac_Card_Delete", "ac_Card_Rename", "ac_Card_Cut", "ac_Card_Duplicate", "ac_CardIcons_Apply"})
        EXPECT_FALSE(action(n)->isEnabled()) << n;
    // Copying changes no card, so it stays available.
    EXPECT_TRUE(action("ac_Card_Copy")->isEnabled());
    // Without the editable flag a title cannot be changed in the list itself, which would get
    // round the disabled Rename.
    EXPECT_FALSE(view->model()->flags(view->model()->index(0, 0)) & Qt::ItemIsEditable);
    // A key of a disabled command does nothing.
    ask.texts = {QStringLiteral("Never")};
    trigger("ac_Card_New");
    EXPECT_EQ(file->Cards().CardsCount(), 2);
    // Moving to another card keeps the mode.
    list().GotoCardInd(1);
    // The editor has to take the mode into account for each card it loads, not only at the moment
    // of switching.
    EXPECT_TRUE(window->Card().Editor()->isReadOnly());

    trigger("ac_File_Lock");
    EXPECT_FALSE(lock->isChecked());
    EXPECT_FALSE(options->ac_File_Lock__checked);
    EXPECT_EQ(warnings.size(), 1u) << "switching off does not warn";
    EXPECT_FALSE(window->Card().Editor()->isReadOnly());
    EXPECT_TRUE(action("ac_Card_New")->isEnabled());
    EXPECT_TRUE(view->model()->flags(view->model()->index(0, 0)) & Qt::ItemIsEditable);

    // Each switch on warns again until the box is checked; then never.
    dialogs.lockWarnings.answer(true);
    trigger("ac_File_Lock");
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(options->DontShowAgain_Lock);
    // The mode is on at this point, so the first trigger switches it off and the second switches
    // it on without a warning. The count stays at 2.
    trigger("ac_File_Lock");
    trigger("ac_File_Lock");
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(lock->isChecked());
}

// ---- keys

TEST_F(CardCommandsTest, KeysInTheListReachTheCommands)
{
    open({{"A", "a"}, {"B", "b"}});
    window->activateWindow();
    // Shortcuts only reach the commands in an active window, and activation arrives through
    // events.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    list().GotoCardInd(0);
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->hasFocus(); }, 2000));

    // Each key asks its own question; the answers cancel, so nothing changes.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* caption;  // of the input box asked, or empty for a message
        const char* message;
    } keys[] = {
        {Qt::Key_Insert, Qt::NoModifier, "New Card", ""},
        {Qt::Key_F2, Qt::NoModifier, "Rename Card", ""},
        {Qt::Key_Delete, Qt::NoModifier, "", "Delete selected cards?"},
        {Qt::Key_X, Qt::ControlModifier, "", "Delete selected cards?"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        // Both logs are emptied and both answers set again for each key, so every round starts
        // from the same state.
        ask.asked.clear();
        ask.messages.clear();
        ask.texts = {std::nullopt};
        ask.answers = {Button::No};
        QTest::keyClick(view, k.key, k.mods);
        // An empty caption means that the key should raise a message and not an input box.
        if (*k.caption) {
            ASSERT_EQ(ask.asked.size(), 1u);
            EXPECT_EQ(ask.asked[0].caption, k.caption);
        } else {
            ASSERT_EQ(ask.messages.size(), 1u);
            EXPECT_EQ(ask.messages[0].text, k.message);
        }
    }
    EXPECT_EQ(titlesOf(*file), (QStringList{"A", "B"}));

    // Ctrl+C copies; F9 duplicates; F11 switches read-only mode.
    QFile::remove(commands().GetClipboardFileName());
    // Ctrl+X has already written this file, as cutting copies before it asks. It had to be removed
    // first, or its existence would say nothing about Ctrl+C.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(commands().GetClipboardFileName()));
    // Cancelled, so the recorded request alone shows that F9 reached the command.
    dialogs.duplicateCards.answer(std::nullopt);
    QTest::keyClick(view, Qt::Key_F9);
    EXPECT_EQ(dialogs.duplicateCards.requests.size(), 1u);
    dialogs.lockWarnings.answer(false);
    QTest::keyClick(view, Qt::Key_F11);
    EXPECT_TRUE(action("ac_File_Lock")->isChecked());
}

// ---- a new file empties everything through the card commands

TEST_F(CardCommandsTest, NewFileDeletesAllCardsAndShowsNone)
{
    open({{"A", "a"}, {"B", "b"}});
    list().GotoCardInd(1);
    typeIntoEditor("unsaved ");
    // The typed text is still unsaved. The answer No lets the new file go ahead without it, and
    // that text must not mark the emptied file as modified again.
    ask.answers = {Button::No};
    trigger("ac_File_New");
    EXPECT_EQ(file->Cards().CardsCount(), 0);
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_EQ(window->Card().CurrentCard(), nullptr);
    EXPECT_TRUE(window->Card().Editor()->isHidden());
    EXPECT_FALSE(modified());
}

}  // namespace
}  // namespace qdx::test
