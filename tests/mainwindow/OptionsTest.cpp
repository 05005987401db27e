// The Options dialog: its controls against the settings keys, its pages, and what it does to the
// window through the commands that open it.

#include "core/DateTimeMask.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/options/ColorChoice.h"
#include "mainwindow/options/OptionsArea.h"
#include "mainwindow/options/Tf_Options.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "mainwindow/window/TrayArea.h"
#include "richtext/RichDocument.h"
#include "settings/IniFile.h"
#include "settings/OptionsCompare.h"
#include "support/GuiFixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <map>

namespace qdx::test {
namespace {

// Looks a widget up by object name at any depth below parent. A name that is not found records a
// test failure and yields null instead of ending the test: ASSERT needs a void function, so a
// helper that returns a value has to use EXPECT.
template <class W = QWidget>
W* Find(const QWidget* parent, const char* name)
{
    W* w = parent->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QString L1(const char* s) { return QString::fromLatin1(s); }

// The buttons that open the font and colour dialogs for each sample.
const std::map<QString, std::pair<const char*, const char*>> kSampleButtons = {
    {QStringLiteral("d_LV"), {"b_ListFont", "b_ListColor"}},
    {QStringLiteral("d_e_Filter"), {"b_FilterFont", "b_FilterColor"}},
    {QStringLiteral("d_ts_Groups"), {"b_GroupsFont", nullptr}},
};

// Fixture for the dialog on its own, without a main window. Tests fill it through SetToDialog,
// work its controls and read them back through GetFromDialog. Font and colour choices come from
// answers queued in dialogs, folder and port choices from the two callbacks set in makeDialog, so
// no test waits for a modal dialog.
class OptionsDialogTest : public GuiTest {
protected:
    // The same sheet object goes into every dialog that makeDialog builds during one test, so two
    // dialogs made in a row are given the same header sheet.
    StyleSheet header = StyleSheet::builtinDefault();

    // Builds a dialog with two groups and two task panels, but no option values: a test that
    // depends on those calls SetToDialog itself. The group names matter elsewhere, because
    // change() picks between "Family" and "Work", and "Gone" in a later test is a name that is not
    // in this list.
    std::unique_ptr<Tf_Options> makeDialog()
    {
        auto d = std::make_unique<Tf_Options>(dialogs, header);
        d->SetGroups({QStringLiteral("Family"), QStringLiteral("Work")});
        d->SetTaskPanels({QStringLiteral("Getting Started"), QStringLiteral("Advanced Search")});
        // Reads chosenFolder when the button is pressed, not when the dialog is made, so a test
        // may set the folder at any time before the click.
        d->chooseFolder = [this](const QString&, const QString&) { return chosenFolder; };
        d->choosePort = [](const QString&) { return QStringLiteral("ttyS7"); };
        return d;
    }

    // Moves the control of k to a value other than the one it shows, the way a user would:
    // ticking, choosing, typing, or through the buttons and dialogs that set it.
    void change(Tf_Options& d, const tOptionKey& k, int serial)
    {
        // ASSERT leaves only change(), not the test that called it. A key whose control is not
        // found is therefore reported here and the caller goes on with its next key.
        QWidget* w = d.Control(k);
        ASSERT_NE(w, nullptr) << k.Control;
        const QString name = w->objectName();
        // The samples come first because the key's control is the sample widget itself, which a
        // user cannot edit directly. Two keys can share one sample, so the key's type decides
        // which button is pressed. d_ts_Groups has no colour button, so this relies on its key
        // being a font key.
        if (auto it = kSampleButtons.find(name); it != kSampleButtons.end()) {
            if (k.Type == tOptionType::Font) {
                // Sizes run from 11 to 17: serial 9 gives 11 + 2 = 13, serial 14 gives 11 again.
                QFont f(QStringLiteral("Courier"), 11 + serial % 7);
                f.setItalic(true);
                // The answer has to be queued before the click, since the click is what opens the
                // font dialog and collects it. The colour branch below follows the same order.
                dialogs.fonts.answer(f);
                Find<QAbstractButton>(&d, it->second.first)->click();
            } else {
                // The serial goes into the red part, so two colour keys changed in one run get
                // different colours: serials 4 and 5 give reds 14 and 15. A colour that came back
                // from the file under the wrong key would then not compare equal.
                dialogs.colors.answer(QColor(10 + serial, 20, 30));
                Find<QAbstractButton>(&d, it->second.second)->click();
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            check->click();
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            // The start-up key names one widget, but its value is which of the two radio buttons
            // is down. Clicking the second one changes the value as long as it was not already
            // chosen, whichever button w happens to be.
            Find<QRadioButton>(&d, "rb_StartupGroup_2")->click();
            Q_UNUSED(radio);
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            // Goes to the top of the range, or to the bottom when already there, so the value
            // moves whenever the range holds more than one number.
            spin->setValue(spin->value() == spin->maximum() ? spin->minimum() : spin->maximum());
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) {
            // The editable box has to be handled before the other combo branches, which choose
            // from existing entries. The text is a complete date mask, and the round trip test
            // expects exactly this string back.
            combo->setEditText(QStringLiteral("yyyy/mm/dd"));
        } else if (combo && combo->itemData(0).isValid()) {  // entries carry the stored value
            // Steps to the next entry and wraps at the end: with five entries, index 4 goes to 0.
            // A box with nothing selected, at index -1, also goes to 0.
            combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
        } else if (combo && k.Type == tOptionType::String) {
            // Here the stored value is the entry's text, so the choice is made by text. Both names
            // come from makeDialog; "Work" is taken unless it is already showing.
            combo->setCurrentText(combo->currentText() == QLatin1String("Work") ? QStringLiteral("Family")
                                                                                : QStringLiteral("Work"));
        } else if (combo) {
            // Here the stored value is the index. With five entries this picks index 3, or index 1
            // when 3 is already showing.
            combo->setCurrentIndex(combo->currentIndex() == combo->count() - 2 ? 1 : combo->count() - 2);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->isReadOnly()) {
            // A read-only field cannot be typed into, so its value comes through the port button,
            // whose callback answers "ttyS7".
            Find<QAbstractButton>(&d, "b_SelectModem")->click();
        } else if (edit && name == QLatin1String("e_DefaultLocation")) {
            // The folder button returns chosenFolder, so the test must have set that before this
            // key is reached.
            Find<QAbstractButton>(&d, "b_DefaultLocation")->click();
        } else if (edit) {
            // Gives each text key its own value, so a mix-up between two keys shows: serial 3
            // gives "93", serial 12 gives "912".
            edit->setText(QStringLiteral("9%1").arg(serial));
        } else {
            ADD_FAILURE() << "no way to change " << k.Control;
        }
    }

    QString chosenFolder;
};

// Every key with a control on a page goes from the dialog into the record, through the file,
// into a new record and back into a new dialog unchanged; and each such change was a change.
TEST_F(OptionsDialogTest, EveryKeyOnAPageRoundTripsThroughTheFile)
{
    // Set before the loop below, because the change to the default location reads it through the
    // folder callback.
    chosenFolder = path(QStringLiteral("cards"));
    QDir().mkpath(chosenFolder);
    const tOptions defaults(loc);

    auto first = makeDialog();
    first->SetToDialog(defaults);
    int serial = 0;
    // Keys without a control are passed over and do not use up a serial. A sample that carries
    // both a font and a colour is visited once for each of its keys.
    for (const tOptionKey& k : tOptions::Keys())
        if (k.Control) change(*first, k, ++serial);
    // Read into a fresh record, so a field the dialog does not write keeps its initial value and
    // fails the difference check further down.
    tOptions taken(loc);
    first->GetFromDialog(taken);

    const QString ini = path(QStringLiteral("round.ini"));
    ASSERT_TRUE(taken.SaveToINI(ini)) << taken.LastError().toStdString();
    tOptions read(loc);
    ASSERT_TRUE(read.ReadFromINI(false, ini));

    // A second dialog instead of the first one again: the first still shows the changed values, so
    // reading it back would prove nothing about SetToDialog.
    auto second = makeDialog();
    second->SetToDialog(read);
    tOptions again(loc);
    second->GetFromDialog(again);

    for (const tOptionKey& k : tOptions::Keys()) {
        if (!k.Control) continue;
        SCOPED_TRACE(k.Control);
        // Proves the control reached its key: the value is no longer the initial one.
        const auto differs = [&](const tOptions& a, const tOptions& b) {
            // k.Field is a variant of pointers to members of tOptions. The visit hands over the
            // pointer with its real type, so one lambda compares fields of any type. Negating ==
            // means the field types need no != of their own.
            return std::visit([&](auto m) { return !(a.*m == b.*m); }, k.Field);
        };
        EXPECT_TRUE(differs(taken, defaults)) << "the control did not change its key";
        // The two comparisons separate the possible causes. A difference between taken and read
        // points to saving or loading the file; if only the second one fails, the fault lies in
        // filling the new dialog or reading it out.
        ExpectSameField(k, taken, read);
        ExpectSameField(k, taken, again);
    }
    // The comparisons above show only that the records agree. These three check actual values, one
    // each for a typed text, a chosen entry and an answer from a callback.
    EXPECT_EQ(read.cb_DTformat__text, QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(read.cb_StartupGroup__text, QStringLiteral("Work"));
    EXPECT_EQ(read.e_Modem__Text, QStringLiteral("ttyS7"));
}

// Each key's control exists and is on a page, and every input of the dialog edits a key, apart
// from the few that act on the window at once.
TEST_F(OptionsDialogTest, ControlsAndKeysMatchOneToOne)
{
    auto d = makeDialog();
    QSet<QString> keyed;
    for (const tOptionKey& k : tOptions::Keys()) {
        if (!k.Control) continue;
        QWidget* w = d->Control(k);
        ASSERT_NE(w, nullptr) << k.Control;
        keyed.insert(w->objectName());
        bool onPage = false;
        // isAncestorOf finds the control however deeply it is nested in group boxes or in the
        // stacked topics of the View page.
        for (int i = 0; i < d->Notebook()->count(); ++i) onPage = onPage || d->Notebook()->widget(i)->isAncestorOf(w);
        EXPECT_TRUE(onPage) << k.Control;
    }
    // Control() gives a single widget for the start-up key, while both radio buttons edit it, so
    // the two names are added by hand.
    keyed.insert(QStringLiteral("rb_StartupGroup_1"));
    keyed.insert(QStringLiteral("rb_StartupGroup_2"));
    // The header colour changes the header sheet at once and is not read from the dialog on OK, so
    // it is allowed to have no key.
    const QSet<QString> immediate = {QStringLiteral("cb_HeaderColor")};
    QList<QWidget*> inputs;
    // Combo boxes and line edits count only with the name prefixes the dialog uses. This leaves
    // out the line edits that Qt itself creates inside spin boxes and editable combo boxes, which
    // belong to no key of their own.
    for (QWidget* w : d->findChildren<QWidget*>())
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) || qobject_cast<QSpinBox*>(w) ||
            (qobject_cast<QComboBox*>(w) && w->objectName().startsWith(QLatin1String("cb_"))) ||
            (qobject_cast<QComboBox*>(w) && w->objectName().startsWith(QLatin1String("d_"))) ||
            (qobject_cast<QLineEdit*>(w) && w->objectName().startsWith(QLatin1String("e_"))))
            inputs << w;
    for (QWidget* w : inputs)
        EXPECT_TRUE(keyed.contains(w->objectName()) || immediate.contains(w->objectName()))
            << w->objectName().toStdString() << " edits no key";
}

// Within one page (each topic of View on its own) no two captions answer the same Alt key, and
// each label's key leads to a control.
TEST_F(OptionsDialogTest, MnemonicsAreUniquePerPage)
{
    auto d = makeDialog();
    QList<QWidget*> pages;
    // The View page is replaced by its topics. They lie in a stack and one shows at a time, so two
    // topics may use the same letter without a clash.
    for (int i = 0; i < d->Notebook()->count(); ++i)
        if (i != Tf_Options::ts_View) pages << d->Notebook()->widget(i);
    for (int i = 0; i < d->ViewPages()->count(); ++i) pages << d->ViewPages()->widget(i);
    for (QWidget* page : pages) {
        std::map<QChar, QString> seen;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            QString text;
            if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
            // Finds an ampersand followed by some other character. A lone one at the very end does
            // not match, so reading the character at amp + 1 below stays inside the text. "&Open"
            // gives position 0 and the letter o.
            const int amp = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            if (amp < 0) continue;
            if (auto* l = qobject_cast<QLabel*>(w)) {
                // A label cannot take the focus itself; its Alt key goes to its buddy, and without
                // one the key would lead nowhere.
                EXPECT_NE(l->buddy(), nullptr) << l->text().toStdString();
            }
            // Alt keys ignore case, so "&Save" and "a&s" would claim the same key and must be
            // compared in one case.
            const QChar key = text.at(amp + 1).toLower();
            EXPECT_EQ(seen.count(key), 0u) << page->objectName().toStdString() << ": \"" << text.toStdString()
                                           << "\" and \"" << seen[key].toStdString() << "\"";
            seen[key] = text;
        }
    }
}

// Tab walks each page from the top down and, within a row, from left to right.
void ExpectTabOrderFollowsLayout(QWidget* dialog, QWidget* page)
{
    // Starts above and to the left of the page so that the first control passes: at y = 5 it
    // counts as the same row and x > -1 holds, at y = 30 it counts as a lower row.
    QPoint last(-1, -1);
    // The focus chain is a ring through every widget of the dialog, so the walk ends when it comes
    // back to the dialog. It covers the other pages too, which is why the next line filters by
    // page.
    for (QWidget* w = dialog->nextInFocusChain(); w != dialog; w = w->nextInFocusChain()) {
        // The visibility test requires the dialog to be shown and the page to be the current one.
        // On a hidden page every widget would be skipped and the check would pass without looking
        // at anything.
        if (!page->isAncestorOf(w) || !w->isVisible() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        // The line edit inside a spin or combo box is part of its box.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        // Positions are taken relative to the page, since pos() would be relative to a group box
        // and could not be compared between boxes.
        const QPoint at = w->mapTo(page, QPoint(0, 0));
        // Controls of different height in one row have slightly different tops, so a gap under 12
        // pixels still counts as one row: tops at 40 and 46 are compared by x, tops at 40 and 52
        // by y.
        const bool sameRow = std::abs(at.y() - last.y()) < 12;
        EXPECT_TRUE(sameRow ? at.x() > last.x() : at.y() > last.y())
            << page->objectName().toStdString() << ": " << w->objectName().toStdString();
        last = at;
    }
}

// Shows the dialog at a fixed size so that the layouts have placed the controls, then makes each
// page current before checking it. The View page is checked topic by topic, on the stacked page
// that SelectViewTopic brings up.
TEST_F(OptionsDialogTest, TabOrderFollowsTheLayout)
{
    auto d = makeDialog();
    d->resize(760, 560);
    d->show();
    for (int p = 0; p < d->Notebook()->count(); ++p) {
        d->SelectPage(Tf_Options::Page(p));
        if (p != Tf_Options::ts_View) {
            ExpectTabOrderFollowsLayout(d.get(), d->Notebook()->widget(p));
            continue;
        }
        for (int t = 0; t < d->ViewTopics()->count(); ++t) {
            d->SelectViewTopic(Tf_Options::ViewTopic(t));
            ExpectTabOrderFollowsLayout(d.get(), d->ViewPages()->currentWidget());
        }
    }
}

// The check boxes that switch other controls on and off.
TEST_F(OptionsDialogTest, EnablingRules)
{
    // One state of one check box, with the controls that must then be enabled and those that must
    // be disabled. The rows run in order on the same dialog, so the box is switched both ways in
    // turn.
    struct Rule {
        const char* check;
        bool checked;
        std::vector<const char*> enabled, disabled;
    };
    const Rule rules[] = {
        {"chb_AutoSave", true, {"e_Autosave", "lbl_Autosave"}, {}},
        {"chb_AutoSave", false, {}, {"e_Autosave", "lbl_Autosave"}},
        {"chb_backup", true, {"e_BackupLocation", "b_BackupLocation", "lbl_BackupLocation"}, {}},
        {"chb_backup", false, {}, {"e_BackupLocation", "b_BackupLocation", "lbl_BackupLocation"}},
        {"chb_AltDial", true, {}, {"e_Modem", "d_Modem__MaxAttempts", "lbl_MaxAttempts", "b_SelectModem"}},
        {"chb_AltDial", false, {"e_Modem", "d_Modem__MaxAttempts", "lbl_MaxAttempts", "b_SelectModem"}, {}},
        {"chb_LV_Columns", true, {}, {"chb_LV_Gridlines"}},
        {"chb_LV_Columns", false, {"chb_LV_Gridlines"}, {}},
    };
    auto d = makeDialog();
    d->SetToDialog(tOptions(loc));
    for (const Rule& r : rules) {
        SCOPED_TRACE(std::string(r.check) + (r.checked ? " on" : " off"));
        auto* c = Find<QCheckBox>(d.get(), r.check);
        // click() toggles, so it is used only when the state is not yet right. A row whose state
        // already holds checks what SetToDialog left behind, without any click.
        if (c->isChecked() != r.checked) c->click();
        for (const char* n : r.enabled) EXPECT_TRUE(Find(d.get(), n)->isEnabled()) << n;
        for (const char* n : r.disabled) EXPECT_FALSE(Find(d.get(), n)->isEnabled()) << n;
    }
    // The group choice only with "Specific"; the radio buttons set the index.
    auto* group = Find<QComboBox>(d.get(), "cb_StartupGroup");
    // With the initial options the box starts disabled; the two clicks then cover both directions.
    // The last click is on the first radio button, which is why the record ends at index 1.
    EXPECT_FALSE(group->isEnabled());
    Find<QRadioButton>(d.get(), "rb_StartupGroup_2")->click();
    EXPECT_TRUE(group->isEnabled());
    Find<QRadioButton>(d.get(), "rb_StartupGroup_1")->click();
    EXPECT_FALSE(group->isEnabled());
    tOptions o(loc);
    d->GetFromDialog(o);
    EXPECT_EQ(o.d_gb_StartGroup_ItemIndex, 1);
}

// A start-up index the dialog does not know, or a list choice out of range, survives OK.
TEST_F(OptionsDialogTest, ValuesWithoutAChoiceAreKept)
{
    // 7, 9 and "Gone" match nothing the dialog offers. Pressing OK without touching those controls
    // must not replace them with the first entry or with an empty value.
    tOptions o(loc);
    o.d_gb_StartGroup_ItemIndex = 7;
    o.RulerUnits = 9;
    o.cb_StartupGroup__text = QStringLiteral("Gone");
    auto d = makeDialog();
    d->SetToDialog(o);
    EXPECT_EQ(Find<QComboBox>(d.get(), "cb_RulerUnits")->currentIndex(), -1);
    // Cleared so that "Gone" can come back only from the dialog. Without this the final check
    // would also pass if GetFromDialog left the field alone.
    o.cb_StartupGroup__text.clear();
    d->GetFromDialog(o);
    EXPECT_EQ(o.d_gb_StartGroup_ItemIndex, 7);
    EXPECT_EQ(o.RulerUnits, 9);
    EXPECT_EQ(o.cb_StartupGroup__text, QStringLiteral("Gone"));
}

// The sample follows the mask as it is typed; "Long Date" is the locale's long date.
TEST_F(OptionsDialogTest, DateSampleFollowsTheMask)
{
    auto d = makeDialog();
    d->SetToDialog(tOptions(loc));
    auto* mask = Find<QComboBox>(d.get(), "cb_DTformat");
    EXPECT_EQ(d->DateSample()->text(), QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
    // Cleared and then typed key by key, so the sample has to keep up with unfinished masks on the
    // way to the complete one.
    mask->lineEdit()->clear();
    QTest::keyClicks(mask->lineEdit(), QStringLiteral("yyyy/mm/dd"));
    const QDate today = QDate::currentDate();
    // The slash in a mask stands for the date separator, not for itself, so the expected text is
    // built with the separator in use. With "-" as separator, 5 March 2024 reads 2024-03-05; %2
    // occurs twice and one arg() call fills both places.
    const QChar sep = DateTimeMask().dateSeparator();
    EXPECT_EQ(d->DateSample()->text(), QStringLiteral("%1%2%3%2%4")
                                           .arg(today.year())
                                           .arg(sep)
                                           .arg(today.month(), 2, 10, QLatin1Char('0'))
                                           .arg(today.day(), 2, 10, QLatin1Char('0')));
    tOptions o(loc);
    d->GetFromDialog(o);
    EXPECT_EQ(o.cb_DTformat__text, QStringLiteral("yyyy/mm/dd"));
}

// The samples show what the font, colour and check boxes choose, and that is what OK takes.
TEST_F(OptionsDialogTest, SamplesShowTheChoices)
{
    auto d = makeDialog();
    d->SetToDialog(tOptions(loc));
    // Each click changes a sample directly, with no OK in between; the record is read just once,
    // at the end.
    dialogs.colors.answer(QColor(0, 128, 0));
    Find<QAbstractButton>(d.get(), "b_ListColor")->click();
    EXPECT_EQ(d->ListSample()->palette().color(QPalette::Base), QColor(0, 128, 0));
    dialogs.fonts.answer(std::nullopt);  // cancelled: nothing changes
    const QFont before = d->ListSample()->font();
    Find<QAbstractButton>(d.get(), "b_ListFont")->click();
    EXPECT_EQ(d->ListSample()->font(), before);

    Find<QCheckBox>(d.get(), "chb_LV_Columns")->click();
    EXPECT_TRUE(d->ListSample()->isWrapping());
    // Columns must be switched off first, because the grid lines box is disabled while columns are
    // on, and click() does nothing on a disabled button.
    Find<QCheckBox>(d.get(), "chb_LV_Columns")->click();
    Find<QCheckBox>(d.get(), "chb_LV_Gridlines")->click();
    EXPECT_TRUE(d->ListSample()->gridLines());
    Find<QCheckBox>(d.get(), "chb_LV_Icons")->click();
    // The icons arrive while the box is already ticked. Switching it off and on again then has to
    // show them in the sample, which the first row's decoration proves.
    d->SetCardIcons({QIcon(QPixmap(16, 16))});
    Find<QCheckBox>(d.get(), "chb_LV_Icons")->click();
    Find<QCheckBox>(d.get(), "chb_LV_Icons")->click();
    EXPECT_FALSE(d->ListSample()->model()->index(0, 0).data(Qt::DecorationRole).isNull());

    Find<QCheckBox>(d.get(), "d_b_Filter__Visible")->click();
    // isHidden() asks for the button's own state. isVisible() would be false here in any case,
    // since this dialog is never shown.
    EXPECT_TRUE(d->FilterSampleButton()->isHidden());

    tOptions o(loc);
    d->GetFromDialog(o);
    EXPECT_EQ(o.LV__Color, RGBToColor(0, 128, 0));
    EXPECT_FALSE(o.b_Filter__Visible);
}

// "Show Hints" switches the dialog's own hints at once.
TEST_F(OptionsDialogTest, ShowHintsSwitchesTheDialogsHints)
{
    auto d = makeDialog();
    d->SetToDialog(tOptions(loc));
    d->show();
    auto* live = Find<QCheckBox>(d.get(), "chb_LiveSpellChecking");
    // Sends the tooltip event straight to the check box instead of waiting for the mouse to rest
    // on it, then reports whether that control's own hint came up. An earlier hint must be gone
    // first, or it would be taken for the new one.
    const auto hintShown = [&] {
        QToolTip::hideText();
        // A hint hides after a short delay.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), live->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(live, &e);
        return QToolTip::isVisible() && QToolTip::text() == live->toolTip();
    };
    EXPECT_TRUE(hintShown());
    Find<QCheckBox>(d.get(), "chb_ShowHints")->click();
    EXPECT_FALSE(hintShown());
    // The tooltip belongs to the whole application, so it is put away here and not left for the
    // next test.
    QToolTip::hideText();
}

// Files are matched by name alone, so empty ones will do. en_US lies in both folders but is listed
// once, the .aff file is not a dictionary entry, the folder that does not exist adds nothing, and
// the result is sorted: de_DE comes before en_US although it was created later.
TEST_F(OptionsDialogTest, DictionariesFromEveryFolderOnce)
{
    const QString a = path(QStringLiteral("system")), b = path(QStringLiteral("mine"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    const QStringList files = {a + QStringLiteral("/en_US.dic"), a + QStringLiteral("/de_DE.dic"),
                               a + QStringLiteral("/en_US.aff"), b + QStringLiteral("/en_US.dic"),
                               b + QStringLiteral("/fr.dic")};
    for (const QString& f : files) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(AvailableDictionaries({a, b, path(QStringLiteral("missing"))}),
              (QStringList{QStringLiteral("de_DE"), QStringLiteral("en_US"), QStringLiteral("fr")}));

    auto d = makeDialog();
    // The first list is what can be ticked, the second what is ticked already. Row 0 is de_DE, so
    // ticking it gives both names, in the order of the list.
    d->SetDictionaries({QStringLiteral("de_DE"), QStringLiteral("en_US")}, {QStringLiteral("en_US")});
    EXPECT_EQ(d->CheckedDictionaries(), QStringList{QStringLiteral("en_US")});
    d->DictionaryList()->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(d->CheckedDictionaries(), (QStringList{QStringLiteral("de_DE"), QStringLiteral("en_US")}));
}

// ------------------------------------------------------------------ in the window

class OptionsWindowTest : public GuiTest {
protected:
    // Goes through the window, so makeWindow or openWindowOn has to run before area(), dlg() or
    // run() is used.
    OptionsArea& area() { return window->OptionsDialog(); }
    Tf_Options& dlg() { return window->OptionsDialog().Dialog(); }

    // Opens the dialog through a command; act drives it while it is up; true presses OK.
    void run(const char* command, const std::function<bool(Tf_Options&)>& act)
    {
        // The callback takes the place of the modal loop, so it must be set before the command
        // fires. The tests check the outcome right after run() returns and so depend on the
        // command finishing the dialog within trigger().
        area().runDialog = act;
        trigger(command);
    }
    // Reads the settings file into a fresh record, so a check on it concerns what was written and
    // not the live record the window works with.
    tOptions saved() const
    {
        tOptions o(loc);
        o.ReadFromINI(false, settingsFile());
        return o;
    }
};

TEST_F(OptionsWindowTest, CommandsOpenTheirPageAndTopic)
{
    struct Row {
        const char* command;
        Tf_Options::Page page;
        int topic;  // -1: any
    };
    const Row rows[] = {
        {"ac_CustomizeToolbars", Tf_Options::ts_Toolbars, -1},
        {"ac_CustomizeHeader", Tf_Options::ts_View, Tf_Options::ts_Header},
        {"ac_CustomizeList", Tf_Options::ts_View, Tf_Options::ts_List},
        {"ac_CustomizeFilter", Tf_Options::ts_View, Tf_Options::ts_Filter},
        {"ac_CustomizeGroups", Tf_Options::ts_View, Tf_Options::ts_Groups},
        {"ac_CustomizeCards", Tf_Options::ts_View, Tf_Options::ts_Card},
    };
    makeWindow();
    showAndStart();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        // Starts on a page and topic that no row asks for. Otherwise a command that failed to
        // switch could pass because the dialog, kept between runs, was already in the right place.
        dlg().SelectPage(Tf_Options::ts_Print);
        dlg().SelectViewTopic(Tf_Options::ts_StatusBar);
        // The expectations sit inside the callback. If the command never opened the dialog they
        // would not run at all, so the flag makes that case fail.
        bool ran = false;
        run(r.command, [&](Tf_Options& d) {
            ran = true;
            EXPECT_EQ(d.CurrentPage(), r.page);
            if (r.topic >= 0) {
                EXPECT_EQ(d.CurrentViewTopic(), r.topic);
            }
            return false;
        });
        EXPECT_TRUE(ran);
    }
    // The View menu's "Toolbars ..." is the same command.
    QAction* viewToolbars = window->findChild<QAction*>(QStringLiteral("mi_ViewToolbars"));
    ASSERT_NE(viewToolbars, nullptr);
    EXPECT_EQ(viewToolbars->text(), QStringLiteral("Toolbars ..."));
    dlg().SelectPage(Tf_Options::ts_Print);
    area().runDialog = [](Tf_Options& d) {
        EXPECT_EQ(d.CurrentPage(), Tf_Options::ts_Toolbars);
        return false;
    };
    viewToolbars->trigger();
    // The same dialog object serves every command, so the page set here is what ac_Options must
    // still find.
    dlg().SelectPage(Tf_Options::ts_View);
    // Without a page the dialog opens where it was left.
    bool ran = false;
    run("ac_Options", [&](Tf_Options& d) {
        ran = true;
        EXPECT_EQ(d.CurrentPage(), Tf_Options::ts_View);
        EXPECT_EQ(d.Notebook()->tabText(d.CurrentPage()), QStringLiteral("View"));
        return false;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(Action(window.get(), "ac_Options")->text(), QStringLiteral("&Options ..."));
}

// OK applies each control to the window at once and writes it to the settings file.
TEST_F(OptionsWindowTest, OkAppliesEachControlToTheWindowAndSaves)
{
    // One control and its effects: act works the control, shown tells whether the window has the
    // new look, and inFile whether the saved file has the new value.
    struct Row {
        const char* what;
        std::function<void(Tf_Options&)> act;
        std::function<bool(Tf_Main&)> shown;
        std::function<bool(const tOptions&)> inFile;
    };
    const auto check = [](const char* name) {
        return [name](Tf_Options& d) { d.findChild<QCheckBox*>(L1(name))->click(); };
    };
    const auto pick = [](const char* name, int index) {
        return [name, index](Tf_Options& d) { d.findChild<QComboBox*>(L1(name))->setCurrentIndex(index); };
    };
    // Uses the widget's own hidden flag, so the answer does not depend on whether its parents are
    // showing.
    const auto hidden = [](const char* name) {
        return [name](Tf_Main& w) { return w.findChild<QWidget*>(L1(name))->isHidden(); };
    };
    const auto checked = [](const char* name) { return [name](Tf_Main& w) { return Action(&w, name)->isChecked(); }; };
    // Each shown test is written to be false with the initial options and true after act, and the
    // loop asserts the first half. That is why some rows ask for hidden and others for not hidden:
    // the status bar starts visible, the ruler does not.
    const Row rows[] = {
        {"status bar", check("d_StatusBar__Visible"), [](Tf_Main& w) { return w.statusBar()->isHidden(); },
         [](const tOptions& o) { return !o.StatusBar__Visible; }},
        {"header", check("d_rv_Header__Visible"), hidden("RV_header"),
         [](const tOptions& o) { return !o.RV_Header__Visible; }},
        {"ruler", check("d_RVRuler__Visible"),
         [](Tf_Main& w) { return !w.findChild<QWidget*>(L1("RVRuler"))->isHidden(); },
         [](const tOptions& o) { return o.RVRuler__Visible; }},
        {"groups", check("d_pn_Groups__Visible"), hidden("pn_Groups"),
         [](const tOptions& o) { return !o.pn_Groups__Visible; }},
        {"clear filter button", check("d_b_Filter__Visible"), hidden("b_Filter"),
         [](const tOptions& o) { return !o.b_Filter__Visible; }},
        {"new tab", check("d_Groups_ShowNewTab"),
         [](Tf_Main& w) { return !Action(&w, "ac_Groups_ShowNewTab")->isChecked(); },
         [](const tOptions& o) { return !o.ac_Groups_ShowNewTab__checked; }},
        {"icons", check("chb_LV_Icons"), checked("ac_Card_ShowIcons"),
         [](const tOptions& o) { return o.ac_Card_ShowIcons__checked; }},
        {"grid lines", check("chb_LV_Gridlines"),
         [](Tf_Main& w) { return w.findChild<CardListView*>(L1("LV"))->gridLines(); },
         [](const tOptions& o) { return o.chb_LV_Gridlines__checked; }},
        {"columns", check("chb_LV_Columns"),
         [](Tf_Main& w) { return w.findChild<CardListView*>(L1("LV"))->isWrapping(); },
         [](const tOptions& o) { return o.chb_LV_Columns__checked; }},
        {"sort key", pick("cb_SortCards", 2), checked("ac_SortByModified"),
         [](const tOptions& o) { return o.cb_SortCards__ItemIndex == 2; }},
        {"sort order", pick("cb_SortOrder", 1), checked("ac_SortDescending"),
         [](const tOptions& o) { return o.cb_SortOrder__ItemIndex == 1; }},
        {"stay on top", check("chb_stayOnTop"), checked("ac_Tools_StayOnTop"),
         [](const tOptions& o) { return o.chb_stayOnTop__checked; }},
        {"lock toolbars", check("d_chb_LockToolbars"),
         [](Tf_Main& w) { return !w.Toolbar(L1("tb_Standard"))->isMovable(); },
         [](const tOptions& o) { return o.ac_LockToolbars__checked; }},
        {"tab side", pick("d_cb_Groups_Position", 1),
         [](Tf_Main& w) { return w.GroupTabs()->shape() == QTabBar::RoundedNorth; },
         [](const tOptions& o) { return o.d_cb_Groups_Position__ItemIndex == 1; }},
        {"list caption", check("d_pn_List__ShowCaption"),
         [](Tf_Main& w) { return w.ListPanel()->titleBarWidget() == nullptr; },
         [](const tOptions& o) { return o.pn_List__ShowCaption; }},
        {"system tray", check("chb_SystemTray"), [](Tf_Main& w) { return w.Tray().minimizeToTray(); },
         [](const tOptions& o) { return o.chb_SystemTray__checked; }},
        {"recent files", [](Tf_Options& d) { d.findChild<QSpinBox*>(L1("e_MRU"))->setValue(3); },
         [](Tf_Main& w) { return w.Options().RecentFiles.maxEntries() == 3; },
         [](const tOptions& o) { return o.e_MRU__value == 3; }},
        {"autosave",
         [](Tf_Options& d) {
             d.findChild<QCheckBox*>(L1("chb_AutoSave"))->click();
             d.findChild<QSpinBox*>(L1("e_Autosave"))->setValue(7);
         },
         [](Tf_Main& w) {
             // The option counts minutes and the timer milliseconds, so 7 becomes 7 * 60000 =
             // 420000.
             return w.Files().AutoSaveTimer()->isActive() && w.Files().AutoSaveTimer()->interval() == 7 * 60000;
         },
         [](const tOptions& o) { return o.chb_AutoSave__checked && o.e_Autosave__value == 7; }},
        {"card background",
         [](Tf_Options& d) {
             // Chosen by its name instead of a fixed index, so the order of the colours in the
             // list does not matter. Teal is 0, 128, 128.
             auto* c = d.findChild<ColorChoice*>(L1("cb_CardBackground"));
             c->setCurrentIndex(c->findText(QStringLiteral("Teal")));
         },
         [](Tf_Main& w) { return w.Card().Editor()->palette().color(QPalette::Base) == QColor(0, 128, 128); },
         [](const tOptions& o) { return o.cb_CardBackground__Selected == RGBToColor(0, 128, 128); }},
        {"list colour",
         [this](Tf_Options& d) {
             dialogs.colors.answer(QColor(0, 0, 128));
             d.findChild<QAbstractButton*>(L1("b_ListColor"))->click();
         },
         [](Tf_Main& w) {
             return w.findChild<QWidget*>(L1("LV"))->palette().color(QPalette::Base) == QColor(0, 0, 128);
         },
         [](const tOptions& o) { return o.LV__Color == RGBToColor(0, 0, 128); }},
        {"filter font",
         [this](Tf_Options& d) {
             dialogs.fonts.answer(QFont(QStringLiteral("Courier"), 15));
             d.findChild<QAbstractButton*>(L1("b_FilterFont"))->click();
         },
         [](Tf_Main& w) { return w.FilterBox()->font().pointSize() == 15; },
         [](const tOptions& o) { return o.e_Filter__Font.Size == 15; }},
        {"group tab font",
         [this](Tf_Options& d) {
             dialogs.fonts.answer(QFont(QStringLiteral("Courier"), 14));
             d.findChild<QAbstractButton*>(L1("b_GroupsFont"))->click();
         },
         [](Tf_Main& w) { return w.GroupTabs()->font().pointSize() == 14; },
         [](const tOptions& o) { return o.ts_Groups__Font.Size == 14; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Every row starts from a new record, no settings file and a new window, so one row's
        // change cannot make another row pass. The record and the file have to be reset before
        // makeWindow.
        options = std::make_unique<tOptions>(loc);
        QFile::remove(settingsFile());
        makeWindow();
        showAndStart();
        ASSERT_FALSE(r.shown(*window)) << "already so before the dialog";
        run("ac_Options", [&](Tf_Options& d) {
            r.act(d);
            return true;
        });
        EXPECT_TRUE(r.shown(*window));
        EXPECT_TRUE(r.inFile(saved()));
        // The window goes before the next round replaces options, so it does not outlive the
        // record it was working with.
        window.reset();
    }
}

// Cancel keeps the record and the window; a toolbar switched off on the Toolbars page stays off
// and is saved with the next save.
TEST_F(OptionsWindowTest, CancelKeepsAllButTheImmediateControls)
{
    makeWindow();
    showAndStart();
    QToolBar* edit = window->Toolbar(QStringLiteral("tb_Edit"));
    ASSERT_FALSE(edit->isHidden());
    run("ac_CustomizeToolbars", [&](Tf_Options& d) {
        QStringList captions;
        for (int i = 0; i < d.ToolbarList()->count(); ++i) captions << d.ToolbarList()->item(i)->text();
        EXPECT_FALSE(captions.contains(QStringLiteral("Menu")));
        EXPECT_EQ(d.ToolbarList()->currentItem()->text(), QStringLiteral("Standard"));
        // The row is found by caption. The list leaves out the menu bar, so a position among the
        // window's toolbars need not be the row here.
        d.ToolbarList()->item(int(captions.indexOf(QStringLiteral("Edit"))))->setCheckState(Qt::Unchecked);
        // Buttons of the toolbar just chosen, by their hints, with their icons.
        EXPECT_EQ(d.ButtonList()->item(0)->text(), Action(window.get(), "ac_Card_New")->toolTip());
        EXPECT_FALSE(d.ButtonList()->item(0)->icon().isNull());
        // Two ordinary controls, changed along with the toolbar. Cancel must drop these and keep
        // the toolbar's change, which the checks after run() tell apart.
        d.findChild<QCheckBox*>(L1("d_StatusBar__Visible"))->click();
        d.findChild<QComboBox*>(L1("cb_SortOrder"))->setCurrentIndex(1);
        return false;
    });
    EXPECT_TRUE(edit->isHidden());
    EXPECT_FALSE(window->statusBar()->isHidden());
    EXPECT_FALSE(Action(window.get(), "ac_SortDescending")->isChecked());
    EXPECT_EQ(options->cb_SortOrder__ItemIndex, 0);
    // Cancel writes nothing. The file appears when the window closes, and the hidden toolbar must
    // be in it by then.
    EXPECT_FALSE(QFile::exists(settingsFile()));
    closeWindow();
    IniFile ini;
    ASSERT_TRUE(ini.load(settingsFile()));
    // The fallback is true, so a missing entry fails the check as well; it passes only when the
    // file says the toolbar is off.
    EXPECT_FALSE(ini.readBool(QStringLiteral("tb_Edit"), QStringLiteral("Layout_Visible"), true));
}

// Unticking a button hides it on its toolbar and in the record at once, and the Toolbars page
// starts at the first toolbar whenever it is switched to.
TEST_F(OptionsWindowTest, ToolbarButtonsHideAtOnce)
{
    makeWindow();
    showAndStart();
    QToolBar* standard = window->Toolbar(QStringLiteral("tb_Standard"));
    QAction* save = Action(window.get(), "ac_File_Save");
    run("ac_CustomizeToolbars", [&](Tf_Options& d) {
        QListWidgetItem* item = nullptr;
        // Finds the button by the action name kept in the item's user data, because the visible
        // text is a caption meant for the user.
        for (int i = 0; i < d.ButtonList()->count(); ++i)
            if (d.ButtonList()->item(i)->data(Qt::UserRole).toString() == QLatin1String("ac_File_Save"))
                item = d.ButtonList()->item(i);
        // ASSERT cannot be used in a callback that returns bool, so the null case is reported here
        // and then guarded by the if.
        EXPECT_NE(item, nullptr);
        if (item) item->setCheckState(Qt::Unchecked);
        // Checked while the dialog is still up, which proves that the button disappears before OK
        // or Cancel is pressed.
        EXPECT_TRUE(standard->widgetForAction(save)->isHidden());
        d.SelectPage(Tf_Options::ts_General);
        d.SelectPage(Tf_Options::ts_Toolbars);
        EXPECT_EQ(d.ToolbarList()->currentRow(), 0);
        // Every button is listed by what it does, also one that is a box or a menu button.
        for (int t = 0; t < d.ToolbarList()->count(); ++t) {
            d.ToolbarList()->setCurrentRow(t);
            for (int i = 0; i < d.ButtonList()->count(); ++i) {
                const QString caption = d.ButtonList()->item(i)->text();
                // An empty caption, or one with an object name prefix, would mean that the list
                // fell back to an internal name for that button.
                EXPECT_FALSE(caption.isEmpty() || caption.startsWith(QLatin1String("b_")) ||
                             caption.startsWith(QLatin1String("ac_")) || caption.startsWith(QLatin1String("cb_")) ||
                             caption.startsWith(QLatin1String("e_")))
                    << caption.toStdString();
            }
        }
        return false;
    });
    // Stays false when the button is not in the record at all, so the test fails both for a
    // missing entry and for one still marked visible. The dialog was cancelled, so the value must
    // have been stored at the click.
    bool recorded = false;
    for (const tToolbarButtons& bar : options->ToolbarButtons)
        for (const tToolbarButton& b : bar.Buttons)
            if (bar.Toolbar == QLatin1String("tb_Standard") && b.Name == QLatin1String("ac_File_Save"))
                recorded = !b.Visible;
    EXPECT_TRUE(recorded);
}

// The Header topic changes the header sheet and the window's header at once, also on Cancel.
TEST_F(OptionsWindowTest, HeaderLookActsAtOnce)
{
    openWindowOn(writeCardFile(QStringLiteral("h.qdxx"), {QStringLiteral("Anna")}));
    run("ac_CustomizeHeader", [&](Tf_Options& d) {
        QFont f(QStringLiteral("Courier"), 17);
        f.setBold(true);
        dialogs.fonts.answer(f);
        d.findChild<QAbstractButton*>(L1("b_HeaderFont"))->click();
        auto* colour = d.findChild<ColorChoice*>(L1("cb_HeaderColor"));
        colour->setCurrentIndex(colour->findText(QStringLiteral("Aqua")));
        // Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so the
        // test sends it to stand for the user's pick.
        Q_EMIT colour->activated(colour->currentIndex());
        d.findChild<QAbstractButton*>(L1("b_HeaderRight"))->click();
        EXPECT_EQ(d.HeaderSample()->toPlainText(), QStringLiteral("Header Sample"));
        return false;
    });
    // The callback returned false, so these values can have reached the sheet only while the
    // dialog was open. The first text style and the first paragraph style carry the font and the
    // alignment.
    const StyleSheet& h = options->HeaderSheet;
    EXPECT_EQ(h.textStyles[0].fontName, QStringLiteral("Courier"));
    EXPECT_EQ(h.textStyles[0].size, 17);
    EXPECT_TRUE(h.textStyles[0].bold);
    EXPECT_EQ(h.color, QColor(0, 255, 255));
    EXPECT_EQ(h.paraStyles[0].alignment, ParaAlignment::Right);
    QTextEdit* header = window->Card().Header();
    EXPECT_EQ(header->palette().color(QPalette::Base), QColor(0, 255, 255));
    // Masked down to the three horizontal flags, because the alignment value can carry other bits
    // that would spoil the comparison.
    EXPECT_EQ(header->document()->firstBlock().blockFormat().alignment() &
                  (Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignRight),
              Qt::AlignRight);
    // Shown again, the topic shows the sheet's values.
    run("ac_CustomizeHeader", [&](Tf_Options& d) {
        EXPECT_EQ(d.findChild<ColorChoice*>(L1("cb_HeaderColor"))->currentText(), QStringLiteral("Aqua"));
        EXPECT_TRUE(d.findChild<QAbstractButton*>(L1("b_HeaderRight"))->isChecked());
        return false;
    });
}

TEST_F(OptionsWindowTest, RestoreDefaultListPositionDocksLeftAt200)
{
    makeWindow();
    showAndStart();
    window->resize(1000, 700);
    QDockWidget* list = window->ListPanel();
    // Moved to the right side first, so the button has something to undo. The window was made 1000
    // wide to leave room for a panel of 200.
    window->addDockWidget(Qt::RightDockWidgetArea, list);
    run("ac_CustomizeList", [&](Tf_Options& d) {
        d.findChild<QAbstractButton*>(L1("b_RestoreListPosition"))->click();
        return true;  // OK keeps what the button did
    });
    // Dock areas and widths settle once the event loop has run, so both checks are repeated until
    // they hold or time out.
    QTRY_COMPARE(window->dockWidgetArea(list), Qt::LeftDockWidgetArea);
    QTRY_COMPARE(list->width(), 200);
}

// Loading settings takes every key of the file into the dialog, but leaves the window where it
// is and the recently-used list as it was; Save writes the record to the chosen file.
TEST_F(OptionsWindowTest, SaveAndLoadSettingsFiles)
{
    makeWindow();
    showAndStart();
    // Put into the live record before loading. The file names a different recent file, so a list
    // taken over from it would show.
    options->RecentFiles.add(path(QStringLiteral("a.qdx")));
    const QRect before = window->geometry();

    tOptions other(loc);
    // A position and size the test window should not take over. The other values differ from the
    // initial ones, so each can be recognised in the dialog after loading.
    other.f_Main__Left = other.f_Main__Top = 3;
    other.f_Main__Width = 500;
    other.cb_SortCards__ItemIndex = 3;
    other.chb_OpenLast__checked = true;
    other.e_DialPrefix__text = QStringLiteral("0w");
    other.HeaderSheet = StyleSheet::factoryHeader();
    other.RecentFiles.add(path(QStringLiteral("other.qdx")));
    const QString loaded = path(QStringLiteral("load.ini"));
    ASSERT_TRUE(other.SaveToINI(loaded));
    const QString written = path(QStringLiteral("written.ini"));

    run("ac_Options", [&](Tf_Options& d) {
        prompt.openFiles.push_back({loaded, 0});
        d.findChild<QAbstractButton*>(L1("b_LoadFromFile"))->click();
        // The controls must show the loaded values while the dialog is still open, without it
        // being closed and opened again.
        EXPECT_EQ(d.findChild<QComboBox*>(L1("cb_SortCards"))->currentIndex(), 3);
        EXPECT_TRUE(d.findChild<QCheckBox*>(L1("chb_OpenLast"))->isChecked());
        EXPECT_EQ(d.findChild<QLineEdit*>(L1("e_DialPrefix"))->text(), QStringLiteral("0w"));
        // Saved in the same session, after the load, so the written file must hold the loaded
        // values. The checks on sort key and dial prefix at the end rely on this order.
        prompt.saveFiles.push_back({written, 0});
        d.findChild<QAbstractButton*>(L1("b_SaveToFile"))->click();
        return false;
    });
    EXPECT_EQ(prompt.openRequests.at(0).filters, QStringLiteral("ini file (*.ini)"));
    EXPECT_EQ(prompt.saveRequests.at(0).defaultSuffix, QStringLiteral("ini"));
    EXPECT_EQ(window->geometry(), before);
    EXPECT_EQ(options->RecentFiles.files(), QStringList{path(QStringLiteral("a.qdx"))});
    // Holds although the dialog was cancelled: loading changes the live record at once.
    EXPECT_TRUE(options->HeaderSheet == StyleSheet::factoryHeader());

    tOptions fromSaved(loc);
    ASSERT_TRUE(fromSaved.ReadFromINI(false, written));
    EXPECT_EQ(fromSaved.cb_SortCards__ItemIndex, 3);
    EXPECT_EQ(fromSaved.e_DialPrefix__text, QStringLiteral("0w"));
    // The width of 500 was in the loaded file but must not have entered the record, so it must not
    // come out again in the saved one.
    EXPECT_NE(fromSaved.f_Main__Width, 500);
}

TEST_F(OptionsWindowTest, RestoreDefaults)
{
    makeWindow();
    showAndStart();
    const QString defaults = loc.ProgramFolder + tLocations::DefaultSettingsFileName;
    // Sets the sort key to 2, answers the question and checks the box while the dialog is up.
    // After Ok it must show 1, the value in the defaults file, and after Cancel still 2. The
    // signal is emitted directly, and the answer must be queued before that.
    const auto restore = [&](Button answer) {
        run("ac_Options", [&](Tf_Options& d) {
            d.findChild<QComboBox*>(L1("cb_SortCards"))->setCurrentIndex(2);
            prompt.answers.push_back(answer);
            Q_EMIT d.restoreDefaultsRequested();
            EXPECT_EQ(d.findChild<QComboBox*>(L1("cb_SortCards"))->currentIndex(), answer == Button::Ok ? 1 : 2);
            return false;
        });
    };
    // Cancel: nothing happens.
    restore(Button::Cancel);
    EXPECT_EQ(prompt.messages.back().text, QStringLiteral("All Settings settings will be changed to Default"));
    EXPECT_EQ(prompt.messages.back().buttons, Button::Ok | Button::Cancel);
    // One message means that Cancel stopped before the defaults file was looked for. That file
    // does not exist yet at this point, and looking for it would have added a second message.
    EXPECT_EQ(prompt.messages.size(), 1u);

    // Written only after the Cancel case. Its 1 differs both from the initial 0 and from the 2 set
    // in the dialog, so the result can have come from nowhere else.
    tOptions installed(loc);
    installed.cb_SortCards__ItemIndex = 1;
    ASSERT_TRUE(installed.SaveToINI(defaults));
    restore(Button::Ok);
    EXPECT_EQ(options->cb_SortCards__ItemIndex, 1);
}

// Ok is answered but there is no defaults file: a second message names the file, and the control
// keeps the 2 it was given instead of going back to some other value.
TEST_F(OptionsWindowTest, RestoreDefaultsWithoutTheFileSaysSo)
{
    makeWindow();
    showAndStart();
    run("ac_Options", [&](Tf_Options& d) {
        d.findChild<QComboBox*>(L1("cb_SortCards"))->setCurrentIndex(2);
        prompt.answers.push_back(Button::Ok);
        Q_EMIT d.restoreDefaultsRequested();
        EXPECT_EQ(d.findChild<QComboBox*>(L1("cb_SortCards"))->currentIndex(), 2);
        return false;
    });
    // ASSERT, because the lines below index the second message. The first is the question, the
    // second the notice.
    ASSERT_EQ(prompt.messages.size(), 2u);
    EXPECT_TRUE(prompt.messages[1].text.startsWith(QStringLiteral("file \""))) << prompt.messages[1].text.toStdString();
    EXPECT_TRUE(prompt.messages[1].text.endsWith(QStringLiteral("\" not found")));
}

// The dialog fills from the window: group titles, task panels, the active dictionaries; OK
// makes the ticked dictionaries active.
TEST_F(OptionsWindowTest, DialogIsFilledFromTheWindowAndFile)
{
    openWindowOn(writeCardFile(QStringLiteral("g.qdxx"), {QStringLiteral("Anna")},
                               {QStringLiteral("Family"), QStringLiteral("Work")}));
    const QString dicts = path(QStringLiteral("dicts"));
    QDir().mkpath(dicts);
    QFile(dicts + QStringLiteral("/xx_YY.dic")).open(QIODevice::WriteOnly);
    // Set before the command, since the dialog's dictionary list is filled when it opens. A single
    // entry in the list shows that no other folder was searched.
    area().dictionaryFolders = {dicts};
    run("ac_Options", [&](Tf_Options& d) {
        auto* groups = d.findChild<QComboBox*>(L1("cb_StartupGroup"));
        EXPECT_EQ(groups->itemText(0), QStringLiteral("Family"));
        EXPECT_EQ(groups->itemText(1), QStringLiteral("Work"));
        auto* tasks = d.findChild<QComboBox*>(L1("d_cb_Tasks"));
        EXPECT_EQ(tasks->count(), window->Tasks().chooser()->count());
        EXPECT_EQ(tasks->itemText(0), window->Tasks().chooser()->itemText(0));
        EXPECT_EQ(d.DictionaryList()->count(), 1);
        d.DictionaryList()->item(0)->setCheckState(Qt::Checked);
        return true;
    });
    EXPECT_EQ(options->Dictionaries, QStringList{QStringLiteral("xx_YY")});
}

TEST_F(OptionsWindowTest, FitsASmallScreen)
{
    makeWindow();
    Tf_Options& d = dlg();
    // Takes the larger of the two hints in each direction: 900 by 600 against a minimum of 950 by
    // 500 gives 950 by 600. The height may then be at most 700 - 40 = 660.
    const QSize hint = d.sizeHint().expandedTo(d.minimumSizeHint());
    EXPECT_LE(hint.width(), 1024);
    EXPECT_LE(hint.height(), 700 - 40);  // room for a title bar and a panel
}

}  // namespace
}  // namespace qdx::test
