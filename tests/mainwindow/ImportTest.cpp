// Importing files into the open one through the window: the duplicate question, groups and
// tabs, the selection afterwards, pasting cards from the clipboard file, copying the cards of
// a file that cannot be opened, and files that cannot be imported.

#include "core/Container.h"
#include "core/FileAccess.h"
#include "exchange/ClipboardFile.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListModel.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/import/ImportArea.h"
#include "mainwindow/import/Tdlg_Merge.h"
#include "richtext/BodyText.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace qdx::test {
namespace {

// Builds card files with chosen modified stamps, opens one in a window, imports another and
// compares the outcome as short strings such as "A(open) B(open)". The day in a spec decides which
// of two duplicates is more recent; Stamp(3) gives "2025.01.03 10:00:00:000". Tests that call
// start() meet the real Duplicated cards dialog, which MergeDialogScript answers from a timer,
// while the two text import tests make the window themselves and answer through dialogs. Answers
// have to be queued before the import is triggered, since the questions come up while it runs.
// Tests that loop over cases drop the window, the file hold and the container after each round.
QString Stamp(int day) { return QStringLiteral("2025.01.%1 10:00:00:000").arg(day, 2, 10, QLatin1Char('0')); }

// A spec only points at its strings and group list, so it is meant to be used within the call that
// spells it out. Cards without groups can leave the last part off.
struct CardSpec {
    const char* title;
    int day;  // modified stamp
    const char* body;
    std::initializer_list<const char*> groups = {};
};

// Answers every Duplicated cards dialog as it opens, through its own controls, and notes what
// each one showed.
class MergeDialogScript : public QObject {
public:
    using Answer = std::function<void(Tdlg_Merge&)>;
    struct Shown {
        // Kept for comparing addresses only, to tell whether two questions came from one dialog
        // object; the dialog may be gone by the time the test looks.
        const Tdlg_Merge* dialog;
        QString title, renameTo;
        bool doTheSame;
    };

    MergeDialogScript()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        // The timer keeps firing inside the event loop of a modal dialog, so a question is
        // answered while the import that raised it is still waiting. The script must therefore
        // exist before the import starts.
        m_timer.start(5);
    }

    // Used up front to back, one for each question. Once it is empty, the dialog is confirmed just
    // as it opened, which is how the default choice is tested.
    std::deque<Answer> answers;
    // Grows across imports for as long as the script lives, so a second import adds to the entries
    // of the first.
    std::vector<Shown> shown;

    // Builds an answer that clicks one radio button and then runs more, if given, on the dialog as
    // that choice left it. The radio name is kept as a pointer, so it has to be a literal or
    // something else that lives as long as the answer.
    static Answer pick(const char* radio, std::function<void(Tdlg_Merge&)> more = {})
    {
        return [radio, more](Tdlg_Merge& d) {
            d.findChild<QRadioButton*>(QString::fromLatin1(radio))->click();
            if (more) more(d);
        };
    }
    static void check(Tdlg_Merge& d, const char* box)
    {
        // Setting the state rather than clicking leaves a box that is already ticked as it is.
        d.findChild<QCheckBox*>(QString::fromLatin1(box))->setChecked(true);
    }

private:
    void poll()
    {
        auto* d = qobject_cast<Tdlg_Merge*>(QApplication::activeModalWidget());
        // With no dialog up, another modal window in front or the dialog not visible yet, the poll
        // does nothing and the next tick tries again.
        if (!d || !d->isVisible()) return;
        // Noted before the answer touches the controls, so the entry holds the title, the proposed
        // name and the tick the dialog came up with.
        shown.push_back({d, d->findChild<QLabel*>(QStringLiteral("lbl_Title"))->text(),
                         d->findChild<QLineEdit*>(QStringLiteral("e_Rename"))->text(),
                         d->findChild<QCheckBox*>(QStringLiteral("chb_DoTheSame"))->isChecked()});
        if (!answers.empty()) {
            answers.front()(*d);
            // Removed only after the call, because the function object has to live while it runs.
            answers.pop_front();
        }
        // Ok is pressed here for every answer, so an answer only sets controls and must not close
        // the dialog itself.
        d->findChild<QPushButton*>(QStringLiteral("b_Ok"))->click();
    }

    QTimer m_timer;
};

class ImportTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The clipboard file lives in the temporary folder: a private one per test, so test
        // programs running side by side never share it.
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QString run = path(QStringLiteral("run"));
        QDir().mkpath(run);
        // The XDG rules want the runtime directory to be usable by its owner alone, mode 0700,
        // whatever mode mkpath gave it.
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    }
    void TearDown() override
    {
        // The base class tears down while the variable still points at this test's folder; only
        // then does the old value return for the next test.
        GuiTest::TearDown();
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }

    static void fill(tCardFile& f, std::initializer_list<CardSpec> cards)
    {
        for (const CardSpec& s : cards) {
            TCard* c = f.Cards().AddNewCard(QString::fromUtf8(s.title));
            // An explicit stamp makes the test, not the clock, decide which card is the more
            // recent one.
            c->setModifiedAt(Stamp(s.day));
            c->XMLtag()->appendChild("document")->appendChild("text")->setText(s.body);
            for (const char* g : s.groups) {
                // The group is looked up before it is made, so several cards can name one group.
                // Groups are created in the order they are first mentioned, and that is the order
                // in which tabs are expected later.
                tCardGroup* group = f.Groups().GetGroupbyTitle(QString::fromUtf8(g));
                if (!group) group = f.Groups().AddNewGroup(QString::fromUtf8(g));
                group->AddCard(c);
            }
        }
    }
    QString write(const QString& name, std::initializer_list<CardSpec> cards)
    {
        // The container lives only for this call, so the window under test meets the cards through
        // the file alone.
        tCardFile f;
        fill(f, cards);
        return writeFile(f, name);
    }
    // A shown window with the file open (none: untitled). Its Duplicated cards questions are
    // the real dialog, answered by MergeDialogScript.
    void start(const QString& fileName = {})
    {
        // Set before the window is made. Tests that call makeWindow() directly leave it alone and
        // answer through dialogs instead.
        realDialogs = true;
        // Forgets the file dialogs of earlier windows, so a test can expect exactly one request
        // after its import, even in the second round of a loop.
        prompt.openRequests.clear();
        makeWindow();
        showAndStart();
        if (!fileName.isEmpty()) {
            // A failure here leaves start() only, with view not yet set for this window.
            ASSERT_TRUE(window->Files().OpenFile(fileName));
        }
        view = window->findChild<CardListView*>(QStringLiteral("LV"));
        ASSERT_NE(view, nullptr);
    }
    void import(const QString& fileName, int fileType = 1)
    {
        // The file types count from 1 in the order of the dialog's filters.
        prompt.openFiles.push_back({fileName, fileType - 1});
        // The file chosen has to be queued before this, since the command asks for it while it
        // runs.
        trigger("ac_File_Import");
    }

    // "title(body)" of every card, in file order.
    QString cards() const
    {
        // The order is part of the check: a replaced card leaves its place and the imported one is
        // appended, so overwriting A in "A(open) B(open)" gives "B(open) A(old)".
        QStringList out;
        for (int i = 0; i < file->Cards().CardsCount(); ++i) {
            const TCard* c = file->Cards().GetCard(i);
            out << c->Title() + u'(' + cardPlainText(c->XMLtag()) + u')';
        }
        return out.join(u' ');
    }
    QStringList selectedTitles() const
    {
        QStringList out;
        // The rows come in the order of the list, which can differ from the file: New1, New2,
        // Loose in the file are expected here as Loose, New1, New2.
        for (int row : window->CardList().SelectedRows()) out << window->CardList().GetCardFromList(row)->Title();
        return out;
    }
    // "all" and the group tabs, without the optional "ungrouped" and "new..." tabs.
    QStringList tabs() const
    {
        QStringList out;
        for (int i = 0; i < window->GroupTabs()->count(); ++i) {
            const QString caption = window->GroupTabs()->tabText(i);
            if (caption != QLatin1String("ungrouped") && caption != QLatin1String("new...")) out << caption;
        }
        return out;
    }
    QStringList membersOf(const char* group) const
    {
        QStringList out;
        const tCardGroup* g = file->Groups().GetGroupbyTitle(QString::fromUtf8(group));
        // The marker tells a group that does not exist from one without members, which gives an
        // empty list.
        if (!g) return {QStringLiteral("<no group>")};
        for (const QString& uid : g->Members())
            if (const TCard* c = file->Cards().GetCardbyUID(uid)) out << c->Title();
        return out;
    }
    QString shownTitle() const
    {
        const TCard* c = window->Card().CurrentCard();
        return c ? c->Title() : QStringLiteral("<none>");
    }

    // Belongs to the window of the latest start() and must not be used once that window is reset.
    CardListView* view = nullptr;

private:
    QByteArray m_oldRuntime;
};

TEST_F(ImportTest, DuplicatesFollowTheAnswerOfTheDialogForBothKindsOfCardFile)
{
    using S = MergeDialogScript;
    struct Case {
        const char* name;
        // Left empty, it means that the dialog is confirmed with its defaults.
        S::Answer answer;
        const char* cards;
        QStringList selected;
        QStringList duplicatedGroup;
        const char* counts;  // of the one message at the end
    };
    // A is from day 3 in the open file and day 2 in the source, and C has no namesake, so C is
    // added in each case. In the counts, imported is added plus replaced, and imported plus
    // skipped gives the two source cards. A renamed card is also counted as added: the last case
    // has 2 added and 1 renamed.
    const Case cases[] = {
        // The source's A is older than the open one.
        {"keep most recent",
         {},
         "A(open) B(open) C(c)",
         {"C"},
         {"<no group>"},
         "1 card imported (1 added, 0 replaced), 1 skipped, 0 renamed"},
        {"overwrite",
         S::pick("rb_Overwrite"),
         "B(open) A(old) C(c)",
         {"A", "C"},
         {"<no group>"},
         "2 cards imported (1 added, 1 replaced), 0 skipped, 0 renamed"},
        {"skip",
         S::pick("rb_Skip"),
         "A(open) B(open) C(c)",
         {"C"},
         {"<no group>"},
         "1 card imported (1 added, 0 replaced), 1 skipped, 0 renamed"},
        {"add as new card, to a group",
         S::pick("rb_AddAsNewCard", [](Tdlg_Merge& d) { S::check(d, "chb_AddToGroup"); }),
         "A(open) B(open) A(old) C(c)",
         {"A", "C"},
         {"A"},
         "2 cards imported (2 added, 0 replaced), 0 skipped, 0 renamed"},
        {"rename",
         [](Tdlg_Merge& d) { S::check(d, "chb_Rename"); },
         "A(open) B(open) A 1(old) C(c)",
         {"A 1", "C"},
         {"<no group>"},
         "2 cards imported (2 added, 0 replaced), 0 skipped, 1 renamed"},
    };
    for (const char* ext : {"qdx", "qdxx"}) {
        const QString source = write(QStringLiteral("source.") + QLatin1String(ext), {{"A", 2, "old"}, {"C", 1, "c"}});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " ." + ext);
            // Written afresh for each case, so no round starts from what the one before did to it.
            const QString open = write(QStringLiteral("open.qdx"), {{"A", 3, "open"}, {"B", 3, "open"}});
            start(open);
            prompt.messages.clear();
            MergeDialogScript dialog;
            // An empty function must not be queued, because calling one throws; an empty queue
            // already means the defaults.
            if (c.answer) dialog.answers.push_back(c.answer);
            import(source);

            ASSERT_EQ(prompt.openRequests.size(), 1u);
            EXPECT_EQ(prompt.openRequests[0].caption, "Import");
            ASSERT_EQ(dialog.shown.size(), 1u);
            EXPECT_EQ(dialog.shown[0].title, "A");
            // The free name is proposed in each case, not just when renaming is chosen.
            EXPECT_EQ(dialog.shown[0].renameTo, "A 1");
            EXPECT_EQ(cards(), c.cards);
            EXPECT_EQ(selectedTitles(), c.selected);
            // The card in the editor is the first of the selected ones.
            EXPECT_EQ(shownTitle(), c.selected.first());
            EXPECT_EQ(membersOf("Duplicated"), c.duplicatedGroup);
            EXPECT_TRUE(window->Files().Modified());
            EXPECT_TRUE(Action(window.get(), "ac_File_Save")->isEnabled());
            EXPECT_EQ(shownTexts(), QStringList{"Import from \"source." + QLatin1String(ext) +
                                                "\" finished: " + QLatin1String(c.counts) + "."});
            // The window goes before the container it works on, and the hold is released because
            // the next round writes open.qdx again.
            window.reset();
            ReleaseHeldFile();
            file = std::make_unique<tCardFile>();
        }
    }
}

TEST_F(ImportTest, OneDialogPerImportWhoseSettingsLastForThatImportOnly)
{
    const QString open = write(QStringLiteral("open.qdx"), {{"A", 1, "open"}, {"B", 1, "open"}, {"C", 1, "open"}});
    const QString source = write(QStringLiteral("more.qdxx"), {{"A", 5, "a"}, {"B", 5, "b"}, {"C", 5, "c"}});
    start(open);
    MergeDialogScript dialog;
    // A: skipped. B: renamed, and the same for the rest (C), without asking again.
    dialog.answers = {MergeDialogScript::pick("rb_Skip"), [](Tdlg_Merge& d) {
                          MergeDialogScript::check(d, "chb_Rename");
                          MergeDialogScript::check(d, "chb_DoTheSame");
                      }};
    import(source);
    EXPECT_EQ(cards(), "A(open) B(open) C(open) B 1(b) C 1(c)");
    ASSERT_EQ(dialog.shown.size(), 2u);
    // One dialog object asks both questions.
    EXPECT_EQ(dialog.shown[0].dialog, dialog.shown[1].dialog);
    EXPECT_EQ(dialog.shown[1].title, "B");
    EXPECT_EQ(dialog.shown[1].renameTo, "B 1");

    // The next import asks afresh for each duplicate, with the defaults: "Keep most recent"
    // replaces the older open cards.
    import(source);
    // Three new questions on top of the two before, one for each of A, B and C. No answers are
    // left, so the defaults decide: day 5 beats day 1, and all three open cards are replaced. The
    // replacements line up behind B 1 and C 1, which clash with nothing.
    ASSERT_EQ(dialog.shown.size(), 5u);
    EXPECT_FALSE(dialog.shown[2].doTheSame);
    EXPECT_EQ(dialog.shown[2].title, "A");
    EXPECT_EQ(cards(), "B 1(b) C 1(c) A(a) B(b) C(c)");
}

TEST_F(ImportTest, GroupsMergeByTitleNewOnesGetTabsAndTheCardsJoinTheSelectedTab)
{
    const QString open = write(QStringLiteral("open.qdx"), {{"Kept", 1, "k", {"Work"}}, {"Other", 1, "o", {"Tab"}}});
    // New2 spells its group "work" in lower case. It still has to end up in Work, without a second
    // tab for that spelling.
    const QString source = write(QStringLiteral("groups.qdx"),
                                 {{"New1", 1, "1", {"Work", "Home"}}, {"New2", 1, "2", {"work"}}, {"Loose", 1, "l"}});
    start(open);
    ASSERT_EQ(tabs(), (QStringList{"all", "Work", "Tab"}));
    // The tab is chosen before the import because it decides what the cards join: all three land
    // in Tab in addition to their own groups, even Loose, which has none.
    ASSERT_TRUE(window->Groups().GoToTab(QStringLiteral("Tab")));  // every imported card joins it
    import(source);

    EXPECT_EQ(tabs(), (QStringList{"all", "Work", "Tab", "Home"}));
    EXPECT_EQ(membersOf("Work"), (QStringList{"Kept", "New1", "New2"}));
    EXPECT_EQ(membersOf("Home"), QStringList{"New1"});
    EXPECT_EQ(membersOf("Tab"), (QStringList{"Other", "New1", "New2", "Loose"}));
    // On the "all" tab afterwards, with exactly the imported cards selected.
    EXPECT_EQ(window->Groups().GetCurrentTab(), "all");
    // Two cards from before and three imported, whichever groups they are in.
    EXPECT_EQ(window->CardList().Displayed().Count(), 5);
    EXPECT_EQ(selectedTitles(), (QStringList{"Loose", "New1", "New2"}));
    EXPECT_EQ(shownTitle(), "Loose");
    EXPECT_TRUE(window->Files().Modified());
}

TEST_F(ImportTest, IntoAnEmptyFileTheFirstCardIsShownAndNothingElseSelected)
{
    const QString source = write(QStringLiteral("source.qdx"), {{"b", 1, "b"}, {"a", 1, "a"}, {"c", 1, "c"}});
    start();
    import(source);
    // The three cards are not left selected, unlike in an import into a file that has cards. The
    // one shown is "a", first in the list, although "b" comes first in the file.
    EXPECT_EQ(selectedTitles(), QStringList{"a"});
    EXPECT_EQ(shownTitle(), "a");
    EXPECT_TRUE(window->NoFilePanel()->isHidden());
    // No card may keep its mark for selection once the import is over, or a later pass could act
    // on it.
    for (int i = 0; i < file->Cards().CardsCount(); ++i) EXPECT_FALSE(file->Cards().GetCard(i)->NeedSelect());
}

// Behind the Duplicated cards dialog the user sees the list and the card the duplicate clashes
// with, also after an earlier answer replaced a card.
TEST_F(ImportTest, TheListAndTheClashingCardStayInSightDuringTheQuestion)
{
    const QString open = write(QStringLiteral("open.qdx"), {{"A", 1, "old a"}, {"B", 1, "b"}, {"C", 1, "old c"}});
    const QString source = write(QStringLiteral("source.qdx"), {{"A", 5, "new a"}, {"C", 5, "new c"}});
    start(open);
    // Starting from B, seeing A during the first question shows that the import moved there by
    // itself.
    window->CardList().GotoCard(file->Cards().GetCardbyTitle(QStringLiteral("B")));
    ASSERT_EQ(shownTitle(), "B");
    struct Seen {
        int rows;
        QStringList selected;
        QString shown, body;
        bool editorShown;
    };
    std::vector<Seen> seen;
    // Runs as part of an answer, after the radio click and before Ok, so it sees the window while
    // the question is still open.
    const auto look = [&](Tdlg_Merge&) {
        const TCard* c = window->Card().CurrentCard();
        seen.push_back({window->CardList().Model()->rowCount(), selectedTitles(), shownTitle(),
                        window->Card().Editor()->toPlainText(), window->Card().Editor()->isVisible() && c});
    };
    MergeDialogScript dialog;
    dialog.answers = {MergeDialogScript::pick("rb_Overwrite", look), MergeDialogScript::pick("rb_Skip", look)};
    import(source);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].rows, 3);
    EXPECT_EQ(seen[0].selected, QStringList{"A"});
    EXPECT_EQ(seen[0].shown, "A");
    EXPECT_EQ(seen[0].body, "old a");
    EXPECT_TRUE(seen[0].editorShown);
    // Still three rows at the second question, after A was answered with overwrite, so the list
    // neither loses a row nor shows one twice.
    EXPECT_EQ(seen[1].rows, 3);
    EXPECT_EQ(seen[1].selected, QStringList{"C"});
    EXPECT_EQ(seen[1].shown, "C");
    EXPECT_EQ(seen[1].body, "old c");
    EXPECT_TRUE(seen[1].editorShown);
    // A was replaced and moved to the end; C was skipped and keeps its old text although the
    // source's C is newer.
    EXPECT_EQ(cards(), "B(b) C(old c) A(new a)");
    EXPECT_EQ(selectedTitles(), QStringList{"A"});  // the imported card
}

// The card in the editor takes its pending edits before the merge: they make it the most
// recent, and a card the merge overwrites is never written to afterwards.
TEST_F(ImportTest, PendingEditsCountBeforeTheMerge)
{
    struct Case {
        const char* name;
        MergeDialogScript::Answer answer;
        const char* cards;
    };
    // On disk the open A is from day 1 and the imported one from day 5, so without the pending
    // edit the default would take the imported card. The edit makes the open A the newer one and
    // it stays as "edited open". With overwrite the edit is lost on purpose, and it must not
    // return through the editor.
    const Case cases[] = {
        {"keep most recent", {}, "A(edited open) B(b)"},
        {"overwrite", MergeDialogScript::pick("rb_Overwrite"), "B(b) A(imported)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString open = write(QStringLiteral("open.qdx"), {{"A", 1, "open"}, {"B", 1, "b"}});
        const QString source = write(QStringLiteral("source.qdx"), {{"A", 5, "imported"}});
        start(open);
        ASSERT_EQ(shownTitle(), "A");
        // Changes the editor only; nothing is saved before the import, so the merge has to collect
        // the text itself.
        window->Card().Editor()->textCursor().insertText("edited ");
        MergeDialogScript dialog;
        if (c.answer) dialog.answers.push_back(c.answer);
        import(source);
        EXPECT_EQ(dialog.shown.size(), 1u);
        EXPECT_EQ(cards(), c.cards);
        // Saving writes the editor back once more: nothing changes.
        prompt.saveFiles.push_back({path(QStringLiteral("saved.qdx"))});
        // For the overwritten card this is the risky moment: an editor still tied to the old A
        // would bring "edited open" back.
        trigger("ac_File_SaveAs");
        EXPECT_EQ(cards(), c.cards);
        window.reset();
        ReleaseHeldFile();
        file = std::make_unique<tCardFile>();
    }
}

TEST_F(ImportTest, PastedCardsComeFromTheClipboardFileWithNewUids)
{
    // Stays alive to the end of the test, since alpha and beta point into it and their UIDs are
    // compared after pasting.
    tCardFile other;
    // Unused is not written to the clipboard file, so a paste that brought it along would show in
    // the card list.
    fill(other, {{"Alpha", 4, "alpha body"}, {"Beta", 5, "beta body"}, {"Unused", 1, "x"}});
    TCard* alpha = other.Cards().GetCard(0);
    TCard* beta = other.Cards().GetCard(1);
    // Created on day 2 and modified on day 4: with different days, a mix-up of the two stamps
    // would be noticed.
    alpha->setCreatedAt(Stamp(2));

    const QString target = write(QStringLiteral("target.qdx"), {{"Gamma", 1, "g"}});
    start(target);
    QAction* paste = Action(window.get(), "ac_Card_Paste");
    EXPECT_FALSE(paste->isEnabled());  // no clipboard file yet
    ClipboardFile clip(window->ClipboardFileName());
    ASSERT_TRUE(clip.write({alpha, beta})) << clip.errorString().toStdString();
    // Written by another copy of the program: noticed when this window becomes active.
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers at once, so the state of the command can be checked on the next line.
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_TRUE(paste->isEnabled());

    view->setFocus();
    // This paste goes by the shortcut in the card list; the later ones trigger the command
    // directly.
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cards(), "Gamma(g) Alpha(alpha body) Beta(beta body)");
    const TCard* a = file->Cards().GetCard(1);
    const TCard* b = file->Cards().GetCard(2);
    // Pasting makes new cards: the UIDs differ from the originals and from each other, while both
    // dates are carried over.
    EXPECT_NE(a->UID(), alpha->UID());
    EXPECT_NE(b->UID(), beta->UID());
    EXPECT_NE(a->UID(), b->UID());
    EXPECT_EQ(a->CreatedAt(), Stamp(2));
    EXPECT_EQ(a->ModifiedAt(), Stamp(4));
    EXPECT_EQ(selectedTitles(), (QStringList{"Alpha", "Beta"}));
    EXPECT_TRUE(window->Files().Modified());

    // Pasting again meets duplicates; "Add as new card" for both gives two more copies.
    MergeDialogScript dialog;
    // The single answer covers Alpha and then Beta through the ticked box. Three cards plus two
    // copies make five, with the second Alpha at index 3.
    dialog.answers = {MergeDialogScript::pick("rb_AddAsNewCard",
                                              [](Tdlg_Merge& d) { MergeDialogScript::check(d, "chb_DoTheSame"); })};
    trigger("ac_Card_Paste");
    EXPECT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(file->Cards().CardsCount(), 5);
    EXPECT_EQ(file->Cards().GetCard(3)->Title(), "Alpha");
    EXPECT_NE(file->Cards().GetCard(3)->UID(), a->UID());

    // Gone meanwhile: paste does nothing and is offered no more.
    ASSERT_TRUE(clip.remove());
    trigger("ac_Card_Paste");
    EXPECT_EQ(file->Cards().CardsCount(), 5);
    EXPECT_FALSE(paste->isEnabled());
    // The failed paste is silent: no message may have come up.
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
}

TEST_F(ImportTest, PasteIsOfferedAtStartExactlyWhenTheClipboardFileExists)
{
    for (bool exists : {false, true}) {
        SCOPED_TRACE(exists);
        const QString clip = GetTempFolder() + QStringLiteral("Quiddex.clipboard");
        // A file left by the round before would spoil the case where none exists.
        QFile::remove(clip);
        if (exists) {
            tCardFile f;
            fill(f, {{"x", 1, "x"}});
            // Written before the window is made, because it is the state at start that is tested;
            // no activation event follows here that could correct it.
            ASSERT_TRUE(ClipboardFile(clip).write({f.Cards().GetCard(0)}));
        }
        makeWindow();
        EXPECT_EQ(window->ClipboardFileName(), clip);
        EXPECT_EQ(Action(window.get(), "ac_Card_Paste")->isEnabled(), exists);
        window.reset();
    }
}

TEST_F(ImportTest, AFileThatCannotBeOpenedGivesAnUntitledFileWithItsCardsAndGroups)
{
    struct Case {
        const char* name;
        // Makes the file at the given path impossible to open; called once the window is up, so
        // that the window starts normally with current.qdx.
        std::function<void(const QString&)> lock;
        const char* why;
    };
    const Case cases[] = {
        {"read-only", [](const QString& f) { QFile::setPermissions(f, QFileDevice::ReadOwner); },
         "Read-only File.\rThe cards will be copied to the new file."},
        // Held by someone else: this program's own hold stands in for another copy's.
        {"held", [](const QString& f) { HoldFileOpen(f); },
         "File is being used by another User in Network.\rThe cards will be copied to the new file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString current = write(QStringLiteral("current.qdx"), {{"Current", 1, "current"}});
        const QString locked =
            write(QStringLiteral("locked.qdx"), {{"One", 1, "1", {"Work"}}, {"Two", 1, "2", {"Work", "Home"}}});
        start(current);
        c.lock(locked);
        // The one question, whether to copy the cards, is answered with Ok.
        prompt.answers = {Button::Ok};
        // False although the cards arrive, because the named file itself was not opened; its
        // contents went into an untitled one.
        EXPECT_FALSE(window->Files().OpenFile(locked));

        EXPECT_EQ(shownTexts(), QStringList{"\"locked.qdx\": \r" + QString::fromUtf8(c.why)});
        EXPECT_EQ(window->Files().FileName(), "Untitled");
        // Current is gone: the cards of the locked file take the place of the open file's and are
        // not merged into it.
        EXPECT_EQ(cards(), "One(1) Two(2)");
        EXPECT_EQ(membersOf("Work"), (QStringList{"One", "Two"}));
        EXPECT_EQ(membersOf("Home"), QStringList{"Two"});
        EXPECT_EQ(tabs(), (QStringList{"all", "Work", "Home"}));
        EXPECT_EQ(shownTitle(), "One");
        EXPECT_TRUE(window->Files().Modified());
        // The untitled file has nothing on disk behind it, so no file may be held, neither the
        // locked one nor the one open before.
        EXPECT_EQ(HeldFileName(), QString());

        window.reset();
        ReleaseHeldFile();
        prompt.messages.clear();
        // The next round writes locked.qdx again, so it is made writable and removed first.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(locked);
        file = std::make_unique<tCardFile>();
    }
}

// Delimited text goes through the wizard, which starts from the guessed settings; a Cardfile
// file needs no question. Both merge like any other import.
TEST_F(ImportTest, TextAndCardfileFilesComeInThroughTheMerge)
{
    const QString open = write(QStringLiteral("open.qdx"), {{"Ann", 1, "old Ann"}});
    const QString csv = path(QStringLiteral("people.csv"));
    QFile t(csv);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("Name,Phone\r\nAnn,555\r\nBob,777\r\n");
    t.close();
    makeWindow();
    showAndStart();
    ASSERT_TRUE(window->Files().OpenFile(open));

    dialogs.textImport.answerWith([](const ScriptedDialogs::TextImportAsked& asked) {
        EXPECT_EQ(asked.lines, (QStringList{"Name,Phone", "Ann,555", "Bob,777"}));
        EXPECT_EQ(asked.defaults.delimiter, u',');
        TxtImportSettings s = asked.defaults;
        // Leaves the title out of the body, so Ann's card reads "555" alone. With the defaults the
        // title would be repeated above it, as the test of rows sharing a title shows.
        s.includeTitleField = false;
        return std::optional(s);
    });
    dialogs.duplicates.answerWith([](const DuplicateChoice& c) {
        DuplicateChoice answer = c;
        // Bob has no namesake, so this answer matters for Ann alone and puts the new Ann beside
        // the old one.
        answer.solution = DuplicateChoice::AddAsNewCard;
        return answer;
    });
    import(csv);
    EXPECT_EQ(cards(), "Ann(old Ann) Ann(555) Bob(777)");
    EXPECT_EQ(selectedTitles(), (QStringList{"Ann", "Bob"}));
    EXPECT_TRUE(window->Files().Modified());

    // A cancelled wizard brings nothing.
    dialogs.textImport.answer(std::nullopt);
    import(csv);
    EXPECT_EQ(file->Cards().CardsCount(), 3);

    // A Cardfile file: "MGC", one card titled Cy with the text "x".
    QByteArray crd("MGC\x01\x00", 5);
    // The lengths are given because the data contains zero bytes; without them each literal would
    // be cut at its first zero.
    crd += QByteArray(6, '\0') + QByteArray("\x39\0\0\0\0", 5) + QByteArray("Cy") + QByteArray(39, '\0');
    crd += QByteArray("\0\0\x01\0x", 5);
    const QString crdPath = path(QStringLiteral("old.crd"));
    QFile c(crdPath);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(crd);
    c.close();
    import(crdPath);
    EXPECT_EQ(cards(), "Ann(old Ann) Ann(555) Bob(777) Cy(x)");
    EXPECT_FALSE(dialogs.textImport.pending());
}

// Rows of one title never replace each other; only the card the file held before is a
// duplicate. The summary says what became of every row, and of a title that was too long.
TEST_F(ImportTest, RowsSharingATitleAllComeInAndTheSummarySaysHow)
{
    const QString open = write(QStringLiteral("open.qdx"), {{"B", 1, "b"}, {"Meeting", 1, "old"}});
    // Ten characters repeated 120 times make 1200, which is 200 more than the 1000 kept in a
    // title.
    const QString longTitle = QStringLiteral("0123456789").repeated(120);
    const QString csv = path(QStringLiteral("rows.csv"));
    QFile t(csv);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("Title;Room\nMeeting;1\nMeeting;2\n" + longTitle.toUtf8() + ";3\n");
    t.close();
    makeWindow();
    showAndStart();
    ASSERT_TRUE(window->Files().OpenFile(open));
    dialogs.textImport.answerWith(
        [](const ScriptedDialogs::TextImportAsked& asked) { return std::optional(asked.defaults); });
    // Counts the questions. Two rows are titled Meeting, but only the first may ask, about the
    // card that was in the file before. If the second asked too, overwriting would lose the first
    // row.
    int asked = 0;
    dialogs.duplicates.answerWith([&](const DuplicateChoice& c) {
        ++asked;
        EXPECT_EQ(c.title, "Meeting");
        DuplicateChoice answer = c;
        answer.solution = DuplicateChoice::Overwrite;
        return answer;
    });
    prompt.messages.clear();
    import(csv);
    EXPECT_EQ(asked, 1);
    // The default settings keep the title in the body, so each card reads title, line break, room.
    // The long title is cut to 1000 characters as a title and stays whole in the body.
    const QString expected =
        "B(b) Meeting(Meeting\r\n1) Meeting(Meeting\r\n2) " + longTitle.left(1000) + u'(' + longTitle + "\r\n3)";
    EXPECT_EQ(cards().toStdString(), expected.toStdString());
    EXPECT_EQ(selectedTitles(), (QStringList{longTitle.left(1000), "Meeting", "Meeting"}));  // in list order
    // Three rows: the first Meeting replaces the old card, while the second and the long one are
    // added. The heading row is not counted.
    EXPECT_EQ(shownTexts(), QStringList{"Import from \"rows.csv\" finished: 3 cards imported (2 added, 1 replaced), 0 "
                                        "skipped, 0 renamed. 1 title was cut to 1000 characters; its whole text is in "
                                        "the card."});
}

TEST_F(ImportTest, FilesThatCannotBeImportedSayWhyAndLeaveTheOpenFileAlone)
{
    const QString open = write(QStringLiteral("open.qdx"), {{"A", 1, "a", {"Work"}}, {"B", 1, "b"}});
    const auto junk = [this](const char* name, const char* bytes) {
        const QString f = path(QString::fromUtf8(name));
        QFile out(f);
        // EXPECT is used because a lambda that returns a value cannot hold an ASSERT, which
        // returns without one.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return f;
    };
    struct Case {
        QString file;
        int fileType;
        QString message;  // empty: nothing is said
    };
    const QString notCards = junk("junk.qdx", "not a card file");
    const QString brokenXml = junk("broken.xml", "<quiddex><cards><card");
    const QString doc = junk("notes.doc", "text");
    const QString crd = junk("old.crd", "MGC");
    const QString missing = path(QStringLiteral("missing.qdx"));
    // The same junk.qdx goes in under two file types and gets one message. notes.doc and old.crd
    // share type 1 with it, yet each gets a message of its own, so the chosen type alone does not
    // decide how a file is read. A missing file is passed over in silence.
    const Case cases[] = {
        {notCards, 1, "file " + notCards + " is not Quiddex file"},
        {notCards, 2, "file " + notCards + " is not Quiddex file"},
        {brokenXml, 3, "file " + brokenXml + ": "},
        {doc, 1, "file " + doc + ": this kind of file cannot be imported"},
        {crd, 1, crd + ": The file is damaged"},
        {missing, 2, {}},
    };
    // One window serves all the cases, so anything a failed import left behind would also show in
    // the cases after it.
    start(open);
    window->CardList().GotoCardInd(1);
    window->Files().SetModified(false);  // viewing another card counts as a change
    // The whole tree as text, so a change to any card or group would show, not just a different
    // number of cards.
    const QByteArray before = file->XMLTree().toByteArray();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        prompt.messages.clear();
        import(c.file, c.fileType);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompt.messages.empty()) << shownTexts().join('|').toStdString();
        } else {
            ASSERT_EQ(prompt.messages.size(), 1u);
            // Only the beginning is compared, which leaves room for details after it, such as what
            // is wrong with the XML.
            EXPECT_TRUE(prompt.messages[0].text.startsWith(c.message)) << prompt.messages[0].text.toStdString();
        }
        EXPECT_EQ(file->XMLTree().toByteArray(), before);
        EXPECT_FALSE(window->Files().Modified());
        EXPECT_EQ(tabs(), (QStringList{"all", "Work"}));
        EXPECT_EQ(shownTitle(), "B");
    }
}

}  // namespace
}  // namespace qdx::test
