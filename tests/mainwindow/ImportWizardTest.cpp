// The "Import text file" wizard, driven offscreen without the main window.

#include "exchange/DelimitedText.h"
#include "mainwindow/import/Tf_Import_txt.h"
#include "support/ScriptedPrompt.h"
#include "support/WidgetLookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

using namespace qdx;

namespace {

using qdx::test::child;

// SetDefaults fills a fresh settings object from the lines. The tests hand the result to the
// wizard together with the same lines joined by newlines, so the guessed settings belong to the
// text being imported.
TxtImportSettings defaultsFor(const QStringList& lines)
{
    TxtImportSettings s;
    SetDefaults(lines, s);
    return s;
}

// A header and two records of three fields, the second with an empty Phone. The list counts
// expected below follow from this shape.
const QStringList kLines = {"Name,Phone,Town", "Ann,555,Oslo", "Bob,,Rome"};

}  // namespace

TEST(ImportWizard, PagesFollowTheHeaderOption)
{
    Tf_Import_txt w(kLines.join(u'\n'), defaultsFor(kLines));
    auto* back = child<QPushButton>(w, "b_back");
    auto* next = child<QPushButton>(w, "b_next");
    EXPECT_EQ(w.windowTitle(), "Import text file");
    EXPECT_TRUE(child<QRadioButton>(w, "rb_Comma")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(w, "e_Delimiter")->isEnabled());
    EXPECT_EQ(child<QComboBox>(w, "cb_TextQualifier")->currentText(), "{none}");
    EXPECT_FALSE(back->isEnabled());

    next->click();
    EXPECT_EQ(w.Page(), 1);
    EXPECT_TRUE(back->isEnabled());
    // One checkable row per header field: Name, Phone and Town.
    EXPECT_EQ(child<QListWidget>(w, "chlb_fields")->count(), 3);
    next->click();
    EXPECT_EQ(w.Page(), 2);
    EXPECT_EQ(next->text(), "Finish");
    back->click();
    EXPECT_EQ(w.Page(), 1);
    back->click();

    // Without a header page 2 is skipped both ways, and field names cannot be included.
    child<QCheckBox>(w, "chb_FirstRow")->setChecked(false);
    next->click();
    EXPECT_EQ(w.Page(), 2);
    EXPECT_FALSE(child<QCheckBox>(w, "chb_IncludeFieldNames")->isEnabled());
    // With the header option off, the "Name,Phone,Town" line counts as a record too, hence three
    // titles instead of two.
    EXPECT_EQ(child<QListWidget>(w, "lb_titles")->count(), 3);
    back->click();
    EXPECT_EQ(w.Page(), 0);
    EXPECT_EQ(next->text(), "Next");
}

TEST(ImportWizard, ChoicesShapeThePreviewAndTheSettings)
{
    Tf_Import_txt w(kLines.join(u'\n'), defaultsFor(kLines));
    auto* next = child<QPushButton>(w, "b_next");
    next->click();
    auto* fields = child<QListWidget>(w, "chlb_fields");
    auto* title = child<QComboBox>(w, "cb_TitleField");
    title->setCurrentIndex(2);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand to make the wizard take the new title field.
    Q_EMIT title->activated(2);
    // Unchecking the title field makes the first field the title again.
    fields->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(title->currentIndex(), 0);
    fields->item(2)->setCheckState(Qt::Checked);
    // Checking Town again does not give it back its role as title, so it has to be chosen anew.
    title->setCurrentIndex(2);
    Q_EMIT title->activated(2);
    fields->item(1)->setCheckState(Qt::Unchecked);
    // Unchecking a field other than the title leaves the title alone. Index 2 still means Town
    // although Phone is unchecked, so the combo box is indexed by field, not by checked field.
    EXPECT_EQ(title->currentIndex(), 2);
    next->click();

    auto* titles = child<QListWidget>(w, "lb_titles");
    auto* card = child<QPlainTextEdit>(w, "m_Card");
    ASSERT_EQ(titles->count(), 2);
    EXPECT_EQ(titles->item(0)->text(), "Oslo");
    // Phone is unchecked, so the body of the first record holds Name and Town, each ended by a
    // newline, with the title field repeated in it.
    EXPECT_EQ(card->toPlainText(), "Ann\nOslo\n");
    child<QCheckBox>(w, "chb_IncludeTitleField")->setChecked(false);
    child<QCheckBox>(w, "chb_IncludeFieldNames")->setChecked(true);
    // Dropping the title field takes Town out of the body, and Name is left with its label in
    // front.
    EXPECT_EQ(card->toPlainText(), "Name:   Ann\n");
    titles->setCurrentRow(1);
    EXPECT_EQ(card->toPlainText(), "Name:   Bob\n");

    const TxtImportSettings s = w.Settings();
    EXPECT_EQ(s.delimiter, u',');
    EXPECT_EQ(s.titleField, 2);
    // One flag per field in file order; the false in the middle is Phone.
    EXPECT_EQ(s.checked, QList<bool>({true, false, true}));
    EXPECT_FALSE(s.includeTitleField);
    EXPECT_TRUE(s.includeFieldNames);
    next->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST(ImportWizard, DelimiterAndQualifierBoxes)
{
    ScriptedPrompt ui;
    // Locals are destroyed in reverse order, so the wizard goes first, then the scope, then the
    // prompt the scope points to.
    PromptScope scope(&ui);
    Tf_Import_txt w(kLines.join(u'\n'), defaultsFor(kLines));
    auto* edit = child<QLineEdit>(w, "e_Delimiter");
    child<QRadioButton>(w, "rb_Other")->click();
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->text(), ",");
    edit->clear();
    // The message is raised during clear() itself, and the field then falls back to a semicolon,
    // not to the comma it held before.
    EXPECT_EQ(ui.shownTexts(), QStringList({"Delimiter should not be empty"}));
    EXPECT_EQ(edit->text(), ";");
    edit->setText(QStringLiteral("|"));
    child<QComboBox>(w, "cb_TextQualifier")->setCurrentText(QStringLiteral("'"));
    EXPECT_EQ(w.Settings().delimiter, u'|');
    EXPECT_EQ(w.Settings().qualifier, u'\'');
    child<QRadioButton>(w, "rb_Tab")->click();
    EXPECT_FALSE(edit->isEnabled());
    // The Tab button decides the delimiter even though "|" was the last text typed in the edit.
    EXPECT_EQ(w.Settings().delimiter, u'\t');
    child<QComboBox>(w, "cb_TextQualifier")->setCurrentText(QStringLiteral("{none}"));
    // The "{none}" entry comes back as a null QChar, not as a character of its own.
    EXPECT_TRUE(w.Settings().qualifier.isNull());
}

TEST(ImportWizard, ThePreviewShowsALongTitleCut)
{
    const QString longTitle(1'000'000, u'T');
    // U+2028 is the Unicode line separator. It does not split the record, and the title list shows
    // it as a space.
    const QStringList lines = {"Name,Phone", longTitle + ",555", "Two\u2028lines,1"};
    Tf_Import_txt w(lines.join(u'\n'), defaultsFor(lines));
    auto* next = child<QPushButton>(w, "b_next");
    next->click();
    next->click();
    auto* titles = child<QListWidget>(w, "lb_titles");
    ASSERT_EQ(titles->count(), 2);
    // The cut title is 1000 characters plus an ellipsis. Comparing inside EXPECT_TRUE keeps a
    // failure from printing the whole strings.
    EXPECT_TRUE(titles->item(0)->text() == QString(1000, u'T') + QChar(0x2026));
    EXPECT_EQ(titles->item(1)->text(), "Two lines");
    // Painted, the list lays out only what it shows (the body preview is left out here).
    child<QCheckBox>(w, "chb_IncludeTitleField")->setChecked(false);
    EXPECT_FALSE(titles->grab().isNull());
}

// The reading of RFC 4180 is a choice on page 1: records then span the lines of a quoted field.
TEST(ImportWizard, Rfc4180ReadsQuotedLineBreaks)
{
    const QString text = QStringLiteral("Name,Note\n\"Books, to read\",\"Dune\n\nEmma\"\nTea,green");
    TxtImportSettings guessed;
    // TxtRecords runs first, with the settings still at their initial values, and SetDefaults then
    // guesses from the records it returned.
    SetDefaults(TxtRecords(text, guessed), guessed);
    EXPECT_FALSE(guessed.rfc4180);
    EXPECT_EQ(guessed.qualifier, u'"');

    Tf_Import_txt w(text, guessed);
    auto* rfc = child<QCheckBox>(w, "chb_Rfc4180");
    auto* next = child<QPushButton>(w, "b_next");
    auto* titles = child<QListWidget>(w, "lb_titles");
    EXPECT_FALSE(rfc->isChecked());
    next->click();
    next->click();
    // Read line by line, the header is followed by four lines, one of them blank. Three cards mean
    // that the blank line yields none.
    EXPECT_EQ(titles->count(), 3);  // a card per line

    child<QPushButton>(w, "b_back")->click();
    child<QPushButton>(w, "b_back")->click();
    child<QComboBox>(w, "cb_TextQualifier")->setCurrentText(QStringLiteral("{none}"));
    rfc->setChecked(true);
    // Turning the option on replaces "{none}" with the double quote, which RFC 4180 quoting
    // depends on.
    EXPECT_EQ(child<QComboBox>(w, "cb_TextQualifier")->currentText(), "\"");
    next->click();
    next->click();
    // The quoted Note now joins its three lines into one record, so Books and Tea are left, and
    // returning to the last page rebuilds the list.
    ASSERT_EQ(titles->count(), 2);
    EXPECT_EQ(titles->item(0)->text(), "Books, to read");
    EXPECT_EQ(child<QPlainTextEdit>(w, "m_Card")->toPlainText(), "Books, to read\nDune\n\nEmma\n");
    EXPECT_TRUE(w.Settings().rfc4180);

    // The export's header chooses it by itself.
    const QString exported = QStringLiteral("Title,Card Text\r\nTea,\"two\r\nlines\"\r\n");
    TxtImportSettings own;
    SetDefaults(TxtRecords(exported, own), own);
    Tf_Import_txt ours(exported, own);
    // The "Name,Note" text above also has quoted line breaks, yet its guess stayed off. Here the
    // guess turns the option on, and the wizard shows it checked from the start.
    EXPECT_TRUE(child<QCheckBox>(ours, "chb_Rfc4180")->isChecked());
}
