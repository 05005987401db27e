// The card icons, the batch rename rules and the dialogs of the card and group commands,
// driven offscreen without the main window.

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "mainwindow/commands/BatchRename.h"
#include "mainwindow/commands/CardIcons.h"
#include "mainwindow/commands/Tdlg_Card_Properties.h"
#include "mainwindow/commands/Tf_Duplicate.h"
#include "mainwindow/commands/Tf_Rename.h"
#include "mainwindow/groups/Tdlg_Group_Properties.h"
#include "mainwindow/import/Tdlg_Merge.h"
#include "support/ScriptedPrompt.h"
#include "support/WidgetLookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

using namespace qdx;

namespace {

using qdx::test::child;

// Acts on the next modal dialog as soon as it is shown (act must close it).
void onNextModal(std::function<void(QDialog&)> act, int triesLeft = 500)
{
    // The first attempt is queued with no delay and later ones wait 10 ms. The timer can only fire
    // once an event loop runs, usually the one the dialog itself starts, so this must be called
    // before the code that opens the dialog. The callback is captured by value and so survives the
    // return of this function.
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, [act, triesLeft] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dlg && dlg->isVisible()) {
            // This runs inside the dialog's own event loop, which blocks the code that opened it.
            // No further attempt is queued afterwards, so each call handles one dialog.
            act(*dlg);
        } else if (triesLeft > 0) {
            // Passing 499 or less selects the 10 ms delay. With 500 retries the wait adds up to
            // about five seconds before it counts as a failure.
            onNextModal(act, triesLeft - 1);
        } else {
            ADD_FAILURE() << "no dialog was shown";
        }
    });
}

}  // namespace

// ---- card icons ----

TEST(CardIcons, EveryIdHasItsOwnSixteenPixelPictureAndOthersHaveNone)
{
    // The count is asserted first because the list of invalid ids below is built on it: 0 to 315
    // are valid and 316 is the first id past the end.
    ASSERT_EQ(CardIcons::count(), 316);
    QSet<QByteArray> seen;
    for (int id = 0; id < CardIcons::count(); ++id) {
        const QPixmap p = CardIcons::pixmap(id);
        ASSERT_FALSE(p.isNull()) << id;
        EXPECT_EQ(p.size(), QSize(16, 16)) << id;
        // A common pixel format makes the raw bytes comparable from one picture to the next. At 16
        // by 16 pixels and four bytes each, a key is 1024 bytes with no padding between rows.
        const QImage img = p.toImage().convertToFormat(QImage::Format_ARGB32);
        // This constructor copies the bytes, so the key stays valid in the set after the image is
        // gone at the end of the round.
        const QByteArray bits(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
        // Two ids showing the same picture would be a fault of the icon set.
        EXPECT_FALSE(seen.contains(bits)) << "picture of id " << id << " repeats an earlier one";
        seen.insert(bits);
        EXPECT_FALSE(CardIcons::icon(id).isNull()) << id;
    }
    // The ids just below and just above the valid range, one far beyond it and the smallest int
    // must give null or empty results from each of the three lookups.
    for (int id : {-1, 316, 1000, std::numeric_limits<int>::min()}) {
        EXPECT_TRUE(CardIcons::pixmap(id).isNull()) << id;
        EXPECT_TRUE(CardIcons::icon(id).isNull()) << id;
        EXPECT_TRUE(CardIcons::resourcePath(id).isEmpty()) << id;
    }
}

// ---- batch rename ----

TEST(BatchRename, TitlesFollowReplaceAddAndNumberInThatOrder)
{
    // One row of the table: the titles go in together, so that a number can run on from one to the
    // next, and the label is printed when the row fails.
    struct Case {
        const char* what;
        QStringList titles;
        BatchRenameOptions o;
        QStringList expected;
    };
    // Builds the options for one row. The trailing defaults are two digits, a start of 1 and
    // numbers at the end, so rows without numbering can leave them out.
    auto opts = [](QString what, QString with, bool matchCase, QString before, QString after, bool numbers,
                   int digits = 2, qint64 start = 1, BatchRenameOptions::Position pos = BatchRenameOptions::End) {
        BatchRenameOptions o;
        o.findWhat = what;
        o.replaceWith = with;
        o.matchCase = matchCase;
        o.before = before;
        o.after = after;
        o.numbers = numbers;
        o.digits = digits;
        o.start = start;
        o.position = pos;
        return o;
    };
    // In the first row Alpha becomes XlphX by replacing both letters, then XlphX- by the text
    // after, then XlphX-007 by the number; the next title takes 8. In the Beginning row the number
    // is added last too, which puts it outside the bracket: 09[a]. The last row guards a
    // case-insensitive search that upper-cases the text: ß becomes SS there, which would make Maße
    // seem to contain SSE and move the later positions by one.
    const Case cases[] = {
        {"replace ignoring case, text after, numbers at the end",
         {"Alpha", "beta"},
         opts("A", "X", false, "", "-", true, 3, 7),
         {"XlphX-007", "betX-008"}},
        {"match case replaces only the exact letters",
         {"Alpha", "beta"},
         opts("A", "X", true, "", "", false),
         {"Xlpha", "beta"}},
        {"empty find-what changes nothing; before and after still apply",
         {"Alpha", ""},
         opts("", "X", false, "<", ">", false),
         {"<Alpha>", "<>"}},
        {"numbers at the beginning go in front of the before text, no separator",
         {"a", "b"},
         opts("", "", false, "[", "]", true, 2, 9, BatchRenameOptions::Beginning),
         {"09[a]", "10[b]"}},
        {"negative numbers keep the sign in front of the padding",
         {"x", "x", "x"},
         opts("", "", false, "", "", true, 3, -2),
         {"x-002", "x-001", "x000"}},
        {"a number longer than the digits is not cut", {"x"}, opts("", "", false, "", "", true, 1, 12345), {"x12345"}},
        {"numbering off ignores the number settings",
         {"x", "y"},
         opts("", "", false, "", "", false, 5, 100),
         {"x", "y"}},
        {"replace with empty removes every occurrence", {"a-b-c"}, opts("-", "", false, "", "", false), {"abc"}},
        {"matches do not overlap and the replacement is not searched again",
         {"aaa", "ab"},
         opts("a", "aa", false, "", "", false),
         {"aaaaaa", "aab"}},
        {"letters beyond ASCII match in either case",
         {"Ärger ärger"},
         opts("äR", "-", false, "", "", false),
         {"-ger -ger"}},
        {"an upper case longer than its letter does not shift the kept text",
         {"Maße Masse"},
         opts("SSE", "X", false, "", "", false),
         {"Maße MaX"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BatchRenameTitles(c.titles, c.o), c.expected) << c.what;
    }
}

// The digit count is a minimum width for the digits alone: the sign is not counted, so -7 with one
// digit stays -7, and a longer number is kept whole. The smallest qint64 has no positive
// counterpart in that type, so simply negating it to get at its digits would overflow.
TEST(BatchRename, PaddingClampsTheDigitsAndHandlesTheExtremes)
{
    const struct {
        qint64 n;
        int digits;
        const char* expected;
    } cases[] = {
        {7, 3, "007"},
        {0, 1, "0"},
        {-7, 1, "-7"},
        {5, 0, "5"},                                  // below the minimum counts as one digit
        {5, 40, "00000000000000000000000000000005"},  // above the maximum counts as 32
        {std::numeric_limits<qint64>::min(), 2, "-9223372036854775808"},
        {std::numeric_limits<qint64>::max(), 2, "9223372036854775807"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PadNumber(c.n, c.digits), QLatin1String(c.expected)) << c.n << " " << c.digits;
    }
}

// The unselected card stands between the two selected ones. Numbers count the cards passed in and
// not their places in the file, so beta, third in the file, gets 02.
TEST(BatchRename, RenamesTheSelectedCardsAndMarksThemForSelection)
{
    tCardFile file;
    TCard* a = file.Cards().AddNewCard(QStringLiteral("Alpha"));
    TCard* skipped = file.Cards().AddNewCard(QStringLiteral("Gamma"));
    TCard* b = file.Cards().AddNewCard(QStringLiteral("beta"));
    BatchRenameOptions o;
    // Match case is left at its default, so the capital A is replaced as well: Alpha becomes
    // olpho, and 01 goes in front. Digits and start also keep their defaults of 2 and 1.
    o.findWhat = QStringLiteral("a");
    o.replaceWith = QStringLiteral("o");
    o.numbers = true;
    o.position = BatchRenameOptions::Beginning;
    // The return value is the last card of the list passed in, or null when that list is empty, as
    // the final check shows.
    EXPECT_EQ(ApplyBatchRename({a, b}, o), b);
    EXPECT_EQ(a->Title(), QStringLiteral("01olpho"));
    EXPECT_EQ(b->Title(), QStringLiteral("02beto"));
    EXPECT_EQ(skipped->Title(), QStringLiteral("Gamma"));
    EXPECT_TRUE(a->NeedSelect());
    EXPECT_TRUE(b->NeedSelect());
    EXPECT_FALSE(skipped->NeedSelect());
    // The titles are written through to the elements that get saved.
    EXPECT_EQ(GetTagAttr(a->XMLtag(), "title"), QStringLiteral("01olpho"));
    EXPECT_EQ(ApplyBatchRename({}, o), nullptr);
}

TEST(BatchRename, DialogDefaultsCaptionsAndNumberingSwitch)
{
    Tf_Rename dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Rename Cards"));
    auto* numbers = child<QCheckBox>(dlg, "chb_numbers");
    auto* digits = child<QSpinBox>(dlg, "se_digits");
    auto* start = child<QSpinBox>(dlg, "se_start");
    auto* position = child<QComboBox>(dlg, "cb_position");
    // Stops here if a widget was not found under its object name, since the pointers are
    // dereferenced from here on.
    ASSERT_TRUE(numbers && digits && start && position);
    EXPECT_EQ(numbers->text(), QStringLiteral("Add sequential numbers"));
    EXPECT_EQ(digits->value(), 2);
    EXPECT_EQ(digits->minimum(), 1);
    EXPECT_EQ(digits->maximum(), 32);
    EXPECT_EQ(start->value(), 1);
    EXPECT_EQ(position->count(), 2);
    EXPECT_EQ(position->itemText(0), QStringLiteral("Begining of the title"));
    EXPECT_EQ(position->currentText(), QStringLiteral("End of the title"));

    // The labels are listed with their fields because they must be greyed out together.
    const char* numbering[] = {"se_digits", "se_start", "cb_position", "lbl_digits", "lbl_start", "lbl_position"};
    // Setting a check box to the state it already has emits no toggled signal. If the box starts
    // unticked, the first round therefore checks the state the dialog set up by itself, and the
    // other two check the switch in both directions.
    for (bool on : {false, true, false}) {
        numbers->setChecked(on);
        for (const char* name : numbering) {
            QWidget* w = child<QWidget>(dlg, name);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->isEnabled(), on) << name << " with numbering " << on;
        }
    }

    // The last round of the loop left numbering off, so these options are again those of an
    // untouched dialog.
    const BatchRenameOptions defaults = dlg.options();
    EXPECT_TRUE(defaults.findWhat.isEmpty());
    EXPECT_FALSE(defaults.matchCase);
    EXPECT_FALSE(defaults.numbers);
    EXPECT_EQ(defaults.position, BatchRenameOptions::End);

    child<QLineEdit>(dlg, "e_What")->setText(QStringLiteral("A"));
    child<QLineEdit>(dlg, "e_With")->setText(QStringLiteral("X"));
    child<QLineEdit>(dlg, "e_After")->setText(QStringLiteral("-"));
    numbers->setChecked(true);
    digits->setValue(3);
    start->setValue(-7);  // the start has no lower bound
    // Index 0 is the beginning of the title, and the list opens on index 1, the end.
    position->setCurrentIndex(0);
    const BatchRenameOptions o = dlg.options();
    EXPECT_EQ(o.start, -7);
    EXPECT_EQ(o.position, BatchRenameOptions::Beginning);
    // Checks the path from the widgets to the titles: Alpha gives XlphX with match case off, the
    // text after makes it XlphX-, and -7 padded to three digits goes in front as -007.
    EXPECT_EQ(BatchRenameTitles({QStringLiteral("Alpha")}, o), QStringList({QStringLiteral("-007XlphX-")}));
}

// ---- duplicate ----

TEST(DuplicateDialog, OneRowAsksForTitleAndContentSeveralOnlyConfirm)
{
    Tf_Duplicate dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Duplicate Card"));
    auto* title = child<QLineEdit>(dlg, "e_Title");
    auto* copy = child<QCheckBox>(dlg, "chb_CopyCardContents");
    ASSERT_TRUE(title && copy);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy Card content"));

    // The second argument is the number of selected rows. With one row the title is proposed with
    // a star added, and both fields can be changed.
    dlg.prepare(QStringLiteral("Alpha"), 1);
    EXPECT_EQ(title->text(), QStringLiteral("Alpha*"));
    EXPECT_TRUE(title->isEnabled());
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(copy->isChecked());
    title->setText(QStringLiteral("Copy"));
    copy->setChecked(false);
    // The request is read from the widgets, so it carries the edited title and the cleared box and
    // not the values prepare put there.
    DuplicateRequest r = dlg.request();
    EXPECT_TRUE(r.single);
    EXPECT_EQ(r.title, QStringLiteral("Copy"));
    EXPECT_FALSE(r.copyContent);

    // Preparing again starts from the defaults, whatever the last use left.
    dlg.prepare(QStringLiteral("Beta"), 3);
    EXPECT_EQ(title->text(), QStringLiteral("Beta*"));
    EXPECT_TRUE(copy->isChecked());
    // With three rows the proposed title and the tick are still shown but are locked, because each
    // copy gets a title from its own source card.
    EXPECT_FALSE(title->isEnabled());
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(dlg.request().single);
}

// Follows three cards through the copy, with different data on each so that a mix-up between them
// would show. The originals must stay as they were and outside the group.
TEST(DuplicateDialog, SeveralRowsGetFullCopiesWithAStarInTheCurrentGroup)
{
    tCardFile file;
    TCard* a = file.Cards().AddNewCard(QStringLiteral("A"));
    a->setIconID(5);
    a->setPhoneNr(QStringLiteral("123"));
    a->setLocked(true);
    // A fixed stamp in the past, so that a copy stamped with the current time would differ from
    // its source in the check below.
    a->setModifiedAt(QStringLiteral("2020.01.01 00:00:00:001"));
    // Gives the card a content element with a text inside, to show that the copy takes over nested
    // elements and not just the plain fields.
    a->XMLtag()->appendChild("document")->appendChild("text")->setText("body of a");
    TCard* b = file.Cards().AddNewCard(QStringLiteral("B"));
    b->setIconID(200);
    TCard* c = file.Cards().AddNewCard(QStringLiteral("C"));
    tCardGroup* work = file.Groups().AddNewGroup(QStringLiteral("Work"));

    // The cards are passed in an order that differs from the file, and the copies come back in the
    // order passed: C, A, B.
    const auto copies = DuplicateSeveral(file.Cards(), {c, a, b}, work);
    // Both sizes are asserted before the copies are indexed. Six cards are the three originals
    // plus one copy of each.
    ASSERT_EQ(copies.size(), 3u);
    ASSERT_EQ(file.Cards().CardsCount(), 6);
    EXPECT_EQ(copies[0]->Title(), QStringLiteral("C*"));
    EXPECT_EQ(copies[1]->Title(), QStringLiteral("A*"));
    EXPECT_EQ(copies[2]->Title(), QStringLiteral("B*"));
    EXPECT_EQ(copies[1]->IconID(), 5);
    EXPECT_EQ(copies[2]->IconID(), 200);
    // C was never given an icon, and -1 is what such a card reports, so the copy must not pick up
    // an icon from its neighbours.
    EXPECT_EQ(copies[0]->IconID(), -1);
    EXPECT_EQ(copies[1]->PhoneNr(), QStringLiteral("123"));
    EXPECT_TRUE(copies[1]->Locked());
    EXPECT_EQ(copies[1]->ModifiedAt(), a->ModifiedAt());
    ASSERT_NE(copies[1]->GetDocumentTag(), nullptr);
    EXPECT_EQ(copies[1]->GetDocumentTag()->findChild("text")->text(), "body of a");
    for (const TCard* copy : copies) {
        EXPECT_TRUE(work->ContainsCard(copy));
        // Each copy is compared with all three sources, not just its own. The comparison ignores
        // letter case, so an id that differs from a source only in case would count as the same.
        for (const TCard* src : {a, b, c}) EXPECT_NE(copy->UID().compare(src->UID(), Qt::CaseInsensitive), 0);
    }
    EXPECT_FALSE(work->ContainsCard(a));
    EXPECT_EQ(a->Title(), QStringLiteral("A"));

    // Without a current group the copies join none.
    const auto loose = DuplicateSeveral(file.Cards(), {b}, nullptr);
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_FALSE(file.Groups().ContainsCard(loose[0]));
}

// ---- card properties ----

TEST(CardProperties, PickersKeepTheStoredStampUntilTheyAreChanged)
{
    const QString original = QStringLiteral("2024.03.05 14:07:09:123");
    // The date and time as the pickers show them. They stop at whole seconds, so the 123
    // milliseconds of the stamp exist only in the stored text.
    const QDate d(2024, 3, 5);
    const QTime t(14, 7, 9);
    // The date and time of a row are what the pickers hold when OK is pressed; what they showed at
    // first is worked out in the loop.
    const struct {
        const char* what;
        QString original;
        QDate date;
        QTime time;
        QString expected;
    } cases[] = {
        {"unchanged keeps the milliseconds", original, d, t, original},
        {"unchanged keeps a stamp that does not parse", QString(), QDate(2000, 1, 1), QTime(0, 0), QString()},
        {"a changed time", original, d, QTime(15, 0, 0), QStringLiteral("2024.03.05 15:00:00:000")},
        {"a changed date", original, QDate(2023, 12, 31), t, QStringLiteral("2023.12.31 14:07:09:000")},
    };
    for (const auto& c : cases) {
        // A stamp that cannot be parsed is shown as midnight on 1 January 2000. The second row
        // hands back exactly those values, and the result must be the empty original and not a
        // stamp for the year 2000.
        const QDate shownDate = c.original.isEmpty() ? QDate(2000, 1, 1) : d;
        const QTime shownTime = c.original.isEmpty() ? QTime(0, 0) : t;
        // A change is found by comparing the pickers with what they showed at first. Changing
        // either one rebuilds the whole stamp from both pickers, so 14:07:09:123 ends in 000 even
        // when only the date was changed.
        EXPECT_EQ(StampFromPickers(c.original, shownDate, shownTime, c.date, c.time), c.expected) << c.what;
    }
}

// Uses one dialog in sequence: load and read back, edit and apply, check the OK button, then load
// again for several cards. Later steps depend on the stamps and the lock that the first apply left
// on the card.
TEST(CardProperties, DialogShowsTheCardAndOkWritesOnlyWhatChanged)
{
    tCardFile file;
    TCard* card = file.Cards().AddNewCard(QStringLiteral("Alpha"));
    card->setCreatedAt(QStringLiteral("2020.01.02 03:04:05:678"));
    card->setModifiedAt(QStringLiteral("2024.03.05 14:07:09:123"));
    TCard* other = file.Cards().AddNewCard(QStringLiteral("Beta"));

    Tdlg_Card_Properties dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Card Properties"));
    // The second argument is the number of selected rows. With 1 the title can be edited and
    // written back; with 2, further down, it cannot.
    dlg.load(*card, 1);
    auto* title = child<QLineEdit>(dlg, "e_CardTitle");
    auto* createdDate = child<QDateEdit>(dlg, "dt_CreatedAt_Date");
    auto* createdTime = child<QTimeEdit>(dlg, "dt_CreatedAt_Time");
    auto* modifiedTime = child<QTimeEdit>(dlg, "dt_ModifiedAt_Time");
    auto* lock = child<QCheckBox>(dlg, "chb_LockCard");
    ASSERT_TRUE(title && createdDate && createdTime && modifiedTime && lock);
    ASSERT_NE(child<QDateEdit>(dlg, "dt_ModifiedAt_Date"), nullptr);
    EXPECT_EQ(lock->text(), QStringLiteral("Lock Card"));
    EXPECT_EQ(title->text(), QStringLiteral("Alpha"));
    EXPECT_TRUE(title->isEnabled());
    EXPECT_EQ(createdDate->date(), QDate(2020, 1, 2));
    // The picker has no milliseconds, so the 678 of the stored stamp is not visible here but must
    // come back when the values are read.
    EXPECT_EQ(createdTime->time(), QTime(3, 4, 5));
    EXPECT_FALSE(lock->isChecked());

    // OK without a change gives back exactly the stored stamps.
    CardPropertiesValues v = dlg.values();
    EXPECT_EQ(v.createdAt, card->CreatedAt());
    EXPECT_EQ(v.modifiedAt, card->ModifiedAt());

    title->setText(QStringLiteral("Renamed"));
    modifiedTime->setTime(QTime(8, 0, 0));
    lock->setChecked(true);
    v = dlg.values();
    // Only the modified time was changed, so the created stamp keeps its 678 milliseconds while
    // the modified stamp is rebuilt and ends in 000.
    ApplyCardProperties(*card, v, dlg.setsTitle());
    EXPECT_EQ(card->Title(), QStringLiteral("Renamed"));
    EXPECT_EQ(card->CreatedAt(), QStringLiteral("2020.01.02 03:04:05:678"));
    EXPECT_EQ(card->ModifiedAt(), QStringLiteral("2024.03.05 08:00:00:000"));
    EXPECT_TRUE(card->Locked());

    // OK stays off while the one card's title is empty or blank.
    auto* ok = child<QPushButton>(dlg, "b_OK");
    ASSERT_NE(ok, nullptr);
    // A title counts as blank when it holds nothing but white space, tabs included. Blanks around
    // other text do not turn OK off.
    const std::pair<const char*, bool> titles[] = {{"", false}, {"  ", false}, {"\t", false}, {" x ", true}};
    for (const auto& [text, enabled] : titles) {
        title->setText(QString::fromLatin1(text));
        EXPECT_EQ(ok->isEnabled(), enabled) << '"' << text << '"';
    }
    // Clearing the title turns OK off first, so the check after loading shows that load works out
    // the button's state afresh.
    title->clear();
    dlg.load(*card, 1);
    EXPECT_TRUE(ok->isEnabled()) << "loading a card with a title";

    // Several rows: the title cannot be edited and is not written to the other cards.
    dlg.load(*card, 2);
    EXPECT_FALSE(title->isEnabled());
    EXPECT_FALSE(dlg.setsTitle());
    title->clear();
    EXPECT_TRUE(ok->isEnabled()) << "several cards keep their own titles";
    // The dialog was loaded from the first card, so the other card takes over that card's two
    // stamps, unchanged to the millisecond, and its lock. Its title stays because setsTitle is
    // false for several rows.
    ApplyCardProperties(*other, dlg.values(), dlg.setsTitle());
    EXPECT_EQ(other->Title(), QStringLiteral("Beta"));
    EXPECT_EQ(other->CreatedAt(), card->CreatedAt());
    EXPECT_EQ(other->ModifiedAt(), card->ModifiedAt());
    EXPECT_TRUE(other->Locked());
}

// ---- group properties ----

TEST(GroupProperties, NamesAreRefusedWhenEmptyOrAlreadyATab)
{
    // The first list has the three special captions next to two ordinary groups. The second lacks
    // two of them, for the rows in which those tabs are hidden.
    const QStringList tabs = {QStringLiteral("all"), QStringLiteral("ungrouped"), QStringLiteral("Work"),
                              QStringLiteral("Home"), QStringLiteral("new...")};
    const QStringList onlyAll = {QStringLiteral("all"), QStringLiteral("Work")};
    const QString empty = QStringLiteral("Group name can not be empty");
    // The message repeats the name as it was typed, so wORK is reported as wORK although the tab
    // is called Work.
    auto exists = [](const char* n) -> QString {
        return QStringLiteral("Group ") + QLatin1String(n) +
               QStringLiteral(" already exists. Specify a different Group.");
    };
    // The own caption is empty for a new group. When a group is being renamed it holds the present
    // name, which is the one taken caption that is allowed.
    const struct {
        const char* name;
        QStringList tabs;
        const char* own;
        QString error;
    } cases[] = {
        {"", tabs, "", empty},
        {"", tabs, "Work", empty},
        {"Work", tabs, "", exists("Work")},
        {"wORK", tabs, "", exists("wORK")},
        {"ALL", tabs, "", exists("ALL")},
        {"Ungrouped", tabs, "", exists("Ungrouped")},
        {"NEW...", tabs, "", exists("NEW...")},
        // A special caption stays refused while its tab is hidden.
        {"ungrouped", onlyAll, "", exists("ungrouped")},
        {"new...", onlyAll, "", exists("new...")},
        {"Travel", tabs, "", {}},
        {"group 5", tabs, "", {}},
        // Renaming: its own caption in any letter case is fine, another tab's is not.
        {"Work", tabs, "Work", {}},
        {"work", tabs, "Work", {}},
        {"home", tabs, "Work", exists("home")},
        {"all", tabs, "Work", exists("all")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GroupNameError(QString::fromUtf8(c.name), c.tabs, QString::fromUtf8(c.own)), c.error)
            << c.name << " / own " << c.own;
    }
}

TEST(GroupProperties, SetupsForNewAndExistingGroups)
{
    // The number of tabs other than "new..."; never a name already taken.
    const std::pair<QStringList, const char*> proposals[] = {
        {{"all"}, "group 1"},
        {{"all", "ungrouped", "new..."}, "group 2"},
        {{"all", "ungrouped", "A", "B", "C", "new..."}, "group 5"},
        {{"all", "A", "B", "C"}, "group 4"},
        {{"all", "group 1", "group 3", "new..."}, "group 4"},
        {{"all", "ungrouped", "Group 4", "x"}, "group 5"},
        {{"all", "group 4", "group 5", "group 6"}, "group 7"},
    };
    // The number starts at the count of tabs without new... and goes up while the name is taken,
    // ignoring letter case. With all, group 1 and group 3 the count is 3, group 3 is taken, and
    // group 4 is proposed. With all and groups 4 to 6 the count is 4, and the first free name is
    // group 7.
    for (const auto& [tabs, expected] : proposals)
        EXPECT_EQ(ProposedGroupName(tabs), QString::fromLatin1(expected)) << tabs.join(u',').toStdString();
    const GroupPropertiesSetup n = NewGroupSetup({QStringLiteral("all"), QStringLiteral("Work")});
    EXPECT_EQ(n.caption, QStringLiteral("Create New Group"));
    EXPECT_EQ(n.name, QStringLiteral("group 2"));
    EXPECT_TRUE(n.description.isEmpty());

    // The third argument is the name of the present default group; the tick is set when it equals
    // the group's own name.
    const GroupPropertiesSetup e =
        GroupPropertiesSetupFor(QStringLiteral("Work"), QStringLiteral("office"), QStringLiteral("Work"));
    EXPECT_EQ(e.caption, QStringLiteral("Group Work Properties"));
    EXPECT_EQ(e.name, QStringLiteral("Work"));
    EXPECT_EQ(e.description, QStringLiteral("office"));
    EXPECT_TRUE(e.isDefault);
    // The default group is compared exactly.
    EXPECT_FALSE(GroupPropertiesSetupFor(QStringLiteral("Work"), {}, QStringLiteral("work")).isDefault);
}

TEST(GroupProperties, RefusedNamesShowTheErrorAndAskAgainFromTheStart)
{
    ScriptedPrompt prompt;
    // The messages go to the scripted prompt from here on, which records them instead of showing a
    // box. The one used before is kept so that it can be put back.
    UserPrompt* previous = setPrompt(&prompt);
    const QStringList tabs = {QStringLiteral("all"), QStringLiteral("Work"), QStringLiteral("new...")};
    const GroupPropertiesSetup setup = NewGroupSetup(tabs);
    // The answers are given in this order: an empty name, a taken name in other letter case, then
    // a good one. The fourth must stay unused; if the loop asked once too often, it would turn up
    // in the result or in the list of shown names.
    std::deque<std::optional<GroupPropertiesResult>> answers = {
        GroupPropertiesResult{QString(), QStringLiteral("d"), false},
        GroupPropertiesResult{QStringLiteral("WORK"), QStringLiteral("d"), false},
        GroupPropertiesResult{QStringLiteral("Travel"), QStringLiteral("trips"), false},
        GroupPropertiesResult{QStringLiteral("never asked"), {}, false},
    };
    QStringList shownNames;
    // Stands in for the dialog: it notes the name proposed in this round and hands out the next
    // answer. An answer without a value means cancel. The queue must hold an answer for every
    // round, since front and pop_front need one.
    auto ask = [&](const GroupPropertiesSetup& s) {
        shownNames << s.name;
        auto a = answers.front();
        answers.pop_front();
        return a;
    };
    const auto r = AskGroupProperties(ask, setup, tabs);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->name, QStringLiteral("Travel"));
    EXPECT_EQ(r->description, QStringLiteral("trips"));
    // The user's input is lost: each round proposes the same name again.
    EXPECT_EQ(shownNames, QStringList(3, QStringLiteral("group 2")));
    // One message for each refusal and none for the accepted name, in the order of the answers.
    ASSERT_EQ(prompt.messages.size(), 2u);
    EXPECT_EQ(prompt.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompt.messages[0].text, QStringLiteral("Group name can not be empty"));
    EXPECT_EQ(prompt.messages[1].text, QStringLiteral("Group WORK already exists. Specify a different Group."));

    // Cancel after a refusal ends the loop with nothing.
    prompt.messages.clear();
    // The lambda holds the queue by reference, so the new answers replace the unused fourth one.
    // The name all is refused with one message, and the cancel after it adds none.
    answers = {GroupPropertiesResult{QStringLiteral("all"), {}, false}, std::nullopt};
    EXPECT_FALSE(AskGroupProperties(ask, setup, tabs).has_value());
    EXPECT_EQ(prompt.messages.size(), 1u);
    setPrompt(previous);
}

TEST(GroupProperties, DialogLimitsTheNameAndOffersDefaultOnlyForExistingGroups)
{
    Tdlg_Group_Properties dlg;
    auto* name = child<QLineEdit>(dlg, "e_GroupName");
    auto* description = child<QLineEdit>(dlg, "e_GroupDescription");
    auto* isDefault = child<QCheckBox>(dlg, "chb_DefaultGroup");
    ASSERT_TRUE(name && description && isDefault);
    EXPECT_EQ(isDefault->text(), QStringLiteral("Default Group"));

    dlg.setup(NewGroupSetup({QStringLiteral("all")}));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Create New Group"));
    EXPECT_EQ(name->text(), QStringLiteral("group 1"));
    EXPECT_FALSE(isDefault->isEnabled());
    name->clear();
    // All 26 letters are typed, and the field keeps the first 16, a to p.
    QTest::keyClicks(name, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(name->text(), QStringLiteral("abcdefghijklmnop"));
    isDefault->setChecked(true);  // even if set somehow, a new group is never made default
    EXPECT_FALSE(dlg.values().isDefault);

    // The same dialog is set up a second time, so setup must enable the box again and set the tick
    // from the new data, whatever the new group left behind.
    dlg.setup(GroupPropertiesSetupFor(QStringLiteral("Work"), QStringLiteral("office"), QStringLiteral("Work")));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Group Work Properties"));
    EXPECT_TRUE(isDefault->isEnabled());
    EXPECT_TRUE(isDefault->isChecked());
    isDefault->setChecked(false);
    description->setText(QStringLiteral("desk"));
    const GroupPropertiesResult r = dlg.values();
    EXPECT_EQ(r.name, QStringLiteral("Work"));
    EXPECT_EQ(r.description, QStringLiteral("desk"));
    // The result follows the box and not the setup, which had named this group as the default.
    EXPECT_FALSE(r.isDefault);
}

// ---- duplicated cards ----

namespace {

// Finds the dialog's widgets once by object name and keeps plain pointers to them. The dialog owns
// the widgets, so this must not be used after the dialog is gone.
struct MergeControls {
    explicit MergeControls(const Tdlg_Merge& d)
        : title(child<QLabel>(d, "lbl_Title")), rename(child<QCheckBox>(d, "chb_Rename")),
          renameTo(child<QLineEdit>(d, "e_Rename")), rg(child<QGroupBox>(d, "rg")),
          keep(child<QRadioButton>(d, "rb_KeepMostRecent")), overwrite(child<QRadioButton>(d, "rb_Overwrite")),
          skip(child<QRadioButton>(d, "rb_Skip")), addNew(child<QRadioButton>(d, "rb_AddAsNewCard")),
          addToGroup(child<QCheckBox>(d, "chb_AddToGroup")), group(child<QLineEdit>(d, "e_AddToGroup")),
          doTheSame(child<QCheckBox>(d, "chb_DoTheSame"))
    {
    }
    // e_Rename, rg, chb_AddToGroup, e_AddToGroup
    std::string enabled() const
    {
        // Packs the four states into one string in a fixed order, so that a step can be compared
        // at once and a failure shows all of them. For example, 0100 means that only the box with
        // the four options can be used.
        std::string s;
        // The pointers have different types, and a braced list in a range-for needs a single one,
        // hence the casts to the common base.
        for (const QWidget* w : {static_cast<const QWidget*>(renameTo), static_cast<const QWidget*>(rg),
                                 static_cast<const QWidget*>(addToGroup), static_cast<const QWidget*>(group)}) {
            s += w->isEnabled() ? '1' : '0';
        }
        return s;
    }
    QLabel* title;
    QCheckBox* rename;
    QLineEdit* renameTo;
    QGroupBox* rg;
    QRadioButton *keep, *overwrite, *skip, *addNew;
    QCheckBox* addToGroup;
    QLineEdit* group;
    QCheckBox* doTheSame;
};

}  // namespace

TEST(DuplicatedCardsDialog, DefaultsAndCaptions)
{
    Tdlg_Merge dlg;
    MergeControls c(dlg);
    // Covers every lookup in the helper, as the checks below dereference the pointers directly.
    ASSERT_TRUE(c.title && c.rename && c.renameTo && c.rg && c.keep && c.overwrite && c.skip && c.addNew &&
                c.addToGroup && c.group && c.doTheSame);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Duplicated cards"));
    EXPECT_EQ(c.rename->text(), QStringLiteral("Rename to"));
    EXPECT_EQ(c.keep->text(), QStringLiteral("Keep most recent"));
    EXPECT_EQ(c.overwrite->text(), QStringLiteral("Overwrite"));
    EXPECT_EQ(c.skip->text(), QStringLiteral("Skip"));
    EXPECT_EQ(c.addNew->text(), QStringLiteral("Add as new card"));
    EXPECT_EQ(c.addToGroup->text(), QStringLiteral("Add to Group"));
    EXPECT_EQ(c.doTheSame->text(), QStringLiteral("Do the same with other duplicated cards"));
    EXPECT_EQ(child<QPushButton>(dlg, "b_Ok")->text(), QStringLiteral("Ok"));

    DuplicateChoice choice;
    choice.title = QStringLiteral("Alpha");
    choice.renameTo = QStringLiteral("Alpha 1");
    dlg.load(choice);
    EXPECT_EQ(c.title->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(c.renameTo->text(), QStringLiteral("Alpha 1"));
    EXPECT_TRUE(c.keep->isChecked());
    EXPECT_FALSE(c.rename->isChecked());
    EXPECT_FALSE(c.addToGroup->isChecked());
    EXPECT_FALSE(c.doTheSame->isChecked());
    EXPECT_EQ(c.group->text(), QStringLiteral("Duplicated"));
    // With the rename box unticked and the first option chosen, only the box with the options is
    // enabled.
    EXPECT_EQ(c.enabled(), "0100");
}

TEST(DuplicatedCardsDialog, EnableRulesFollowEachClick)
{
    Tdlg_Merge dlg;
    dlg.show();
    MergeControls c(dlg);
    // The steps build on each other, so their order matters. Rename locks the options and frees
    // the group box whatever option is chosen. The group name field needs both an enabled and a
    // ticked group box: the tick from the second step survives Skip and Overwrite, which is why
    // Rename gives 1011 at once and a return to the new-card option gives 0111.
    const struct {
        const char* step;
        std::function<void()> act;
        const char* enabled;  // e_Rename, rg, chb_AddToGroup, e_AddToGroup
    } steps[] = {
        {"add as new card", [&] { c.addNew->click(); }, "0110"},
        {"tick add to group", [&] { c.addToGroup->click(); }, "0111"},
        {"skip", [&] { c.skip->click(); }, "0100"},
        {"overwrite", [&] { c.overwrite->click(); }, "0100"},
        {"rename to", [&] { c.rename->click(); }, "1011"},
        {"rename off again under overwrite", [&] { c.rename->click(); }, "0100"},
        {"add as new card again", [&] { c.addNew->click(); }, "0111"},
        {"rename to under add as new card", [&] { c.rename->click(); }, "1011"},
        {"rename off keeps the group under add as new card", [&] { c.rename->click(); }, "0111"},
        {"untick add to group", [&] { c.addToGroup->click(); }, "0110"},
    };
    // A click on a disabled button does nothing, so the table turns Rename off before it clicks
    // another option.
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(c.enabled(), s.enabled) << s.step;
    }
}

TEST(DuplicatedCardsDialog, StoredChoiceCountsOnlyAnEnabledGroupBox)
{
    Tdlg_Merge dlg;
    dlg.show();
    MergeControls c(dlg);
    // The new-card option has to come first: the group box is greyed out under options such as
    // Skip, and a click on it would then have no effect.
    c.addNew->click();
    c.addToGroup->click();
    c.group->setText(QStringLiteral("Clashes"));
    c.doTheSame->click();
    DuplicateChoice choice;
    dlg.store(choice);
    EXPECT_EQ(choice.solution, DuplicateChoice::AddAsNewCard);
    EXPECT_TRUE(choice.addToGroup);
    EXPECT_EQ(choice.groupTitle, QStringLiteral("Clashes"));
    EXPECT_TRUE(choice.doTheSame);
    EXPECT_FALSE(choice.rename);

    // Still ticked but greyed out under Skip: the skipped card joins no group.
    c.skip->click();
    ASSERT_TRUE(c.addToGroup->isChecked());
    // The same choice object is filled again, so store must set the flag back to false and not
    // merely leave it alone when the box is greyed out.
    dlg.store(choice);
    EXPECT_EQ(choice.solution, DuplicateChoice::Skip);
    EXPECT_FALSE(choice.addToGroup);

    // Rename enables the group box again with its old tick, so the group counts once more although
    // Skip is still the chosen option.
    c.rename->click();
    c.renameTo->setText(QStringLiteral("Other"));
    dlg.store(choice);
    EXPECT_TRUE(choice.rename);
    EXPECT_EQ(choice.renameTo, QStringLiteral("Other"));
    EXPECT_TRUE(choice.addToGroup);
}

TEST(DuplicatedCardsDialog, AskerDrivesOneDialogThroughAWholeMerge)
{
    tCardFile target;
    target.Cards().AddNewCard(QStringLiteral("A"));
    target.Cards().AddNewCard(QStringLiteral("B"));
    tCardFile scratch;
    // A and B clash with cards of the target and lead to a question each; C clashes with nothing
    // and is added without one.
    for (const char* t : {"A", "B", "C"}) scratch.Cards().AddNewCard(QLatin1String(t));

    // A set, so the dialog that answers both questions is counted once.
    QSet<QDialog*> dialogs;
    QStringList asked;
    // First duplicate: "Add as new card" into a group, closed with Escape (which cannot
    // cancel the import). Second: Skip, closed with Ok.
    onNextModal([&](QDialog& d) {
        dialogs << &d;
        MergeControls c(static_cast<Tdlg_Merge&>(d));
        asked << c.title->text();
        EXPECT_EQ(c.renameTo->text(), QStringLiteral("A 1"));
        c.addNew->click();
        c.addToGroup->click();
        // The handler for the second question is queued before the first dialog is closed, because
        // the merge goes straight on to the next duplicate. Escape hides the first dialog before
        // control returns to the event loop, so the timer does not find that one again.
        onNextModal([&](QDialog& d2) {
            dialogs << &d2;
            MergeControls c2(static_cast<Tdlg_Merge&>(d2));
            asked << c2.title->text();
            // The dialog kept the first answer's settings.
            EXPECT_TRUE(c2.addNew->isChecked());
            EXPECT_TRUE(c2.addToGroup->isChecked());
            // The group box stays ticked from the first answer, but under Skip it must not count,
            // which the group's size confirms at the end.
            c2.skip->click();
            d2.findChild<QPushButton*>(QStringLiteral("b_Ok"))->click();
        });
        QTest::keyClick(&d, Qt::Key_Escape);
    });

    // Declared before the merger, so it is destroyed after the merger and the asker that was given
    // its address.
    QWidget parent;
    CardMerger merger(target, MakeDuplicateAsker(&parent));
    // Does not return until both dialogs are closed; the two handlers above run inside this call
    // and use the local variables by reference.
    merger.MergeCards(scratch);

    EXPECT_EQ(asked, QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(dialogs.size(), 1);
    QStringList titles;
    // The originals A and B keep their places, the second A is added behind them, B is skipped,
    // and C comes last.
    for (int i = 0; i < target.Cards().CardsCount(); ++i) titles << target.Cards().GetCard(i)->Title();
    EXPECT_EQ(titles,
              QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
    // The name is the dialog's preset, which no step changed. The target was given no group
    // beforehand, so the merge must have created this one.
    const tCardGroup* g = target.Groups().GetGroupbyTitle(QStringLiteral("Duplicated"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Count(), 1);
    // Index 2 is the added A. Neither the original A nor C may be in the group, hence the count of
    // 1.
    EXPECT_TRUE(g->ContainsCard(target.Cards().GetCard(2)));
}
