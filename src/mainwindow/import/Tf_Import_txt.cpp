/*
 * Guides the import of a delimited text through three pages: how the lines split, which fields to
 * take, and how the cards look. The controls hold the user's choices until a readPage method
 * copies them into m_s, and m_lines holds the records that the page 1 settings give. Next must
 * read the page it leaves before it fills the following one, because the field list and the card
 * previews are worked out from m_s and m_lines. Without a header row page 2 is skipped in both
 * directions. RunTextImportWizard runs the dialog and hands the settings back when it is finished.
 */
#include "mainwindow/import/Tf_Import_txt.h"

#include "core/Helpers.h"
#include "core/UserPrompt.h"
#include "mainwindow/base/HelpTopic.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qdx {

namespace {

// Stands for "no qualifier" in the combo box; readPage1 turns it back into a null QChar.
const QString kNone = QStringLiteral("{none}");
// Indexed by the radio button ids 0 to 2, so the order must match the captions in the constructor.
// Id 3, Other, has no entry here.
const QChar kDelimiterOf[] = {u';', u',', u'\t'};

template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

}  // namespace

Tf_Import_txt::Tf_Import_txt(const QString& text, const TxtImportSettings& defaults, QWidget* parent)
    : QDialog(parent, DialogFlags()), m_text(text), m_lines(TxtRecords(text, defaults)), m_s(defaults)
{
    SetHelpTopic(this, "import_text");
    setObjectName(QStringLiteral("Tf_Import_txt"));
    setWindowTitle(QStringLiteral("Import text file"));
    m_pages = new QStackedWidget(this);

    // Page 1: how the lines split.
    auto* p1 = new QWidget;
    auto* rg = named(new QGroupBox(QStringLiteral("Choose the delimiter that separates Fields"), p1), "rg_Delimiter");
    auto* rgRow = new QHBoxLayout(rg);
    auto* options = new QButtonGroup(this);
    const char* captions[] = {"Semicolon", "Comma", "Tab", "Other"};
    for (int i = 0; i < 4; ++i) {
        m_delimiters[i] = new QRadioButton(QLatin1String(captions[i]), rg);
        m_delimiters[i]->setObjectName(QStringLiteral("rb_") + QLatin1String(captions[i]));
        options->addButton(m_delimiters[i], i);
        rgRow->addWidget(m_delimiters[i]);
    }
    e_Delimiter = named(new QLineEdit(rg), "e_Delimiter");
    // The delimiter is kept as a single QChar, so one character is all the box may take.
    e_Delimiter->setMaxLength(1);
    e_Delimiter->setFixedWidth(e_Delimiter->fontMetrics().horizontalAdvance(u'W') * 3);
    rgRow->addWidget(e_Delimiter);
    rgRow->addStretch();
    chb_FirstRow = named(new QCheckBox(QStringLiteral("First &Row Contains Field Names"), p1), "chb_FirstRow");
    cb_TextQualifier = named(new QComboBox(p1), "cb_TextQualifier");
    cb_TextQualifier->setEditable(true);
    cb_TextQualifier->addItems({kNone, QStringLiteral("\""), QStringLiteral("'")});
    auto* qualifierLabel = new QLabel(QStringLiteral("Text &Qualifier:"), p1);
    qualifierLabel->setBuddy(cb_TextQualifier);
    chb_Rfc4180 =
        named(new QCheckBox(QStringLiteral("RFC &4180: quoted fields may hold delimiters and line breaks"), p1),
              "chb_Rfc4180");
    m_Text = named(new QPlainTextEdit(p1), "m_Text");
    m_Text->setReadOnly(true);
    m_Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Split with default settings and filled once: this preview does not follow the choices made
    // on the page.
    m_Text->setPlainText(TxtRecords(text, {}).join(u'\n'));
    auto* l1 = new QVBoxLayout(p1);
    l1->addWidget(rg);
    auto* row = new QHBoxLayout;
    row->addWidget(chb_FirstRow);
    row->addStretch();
    row->addWidget(qualifierLabel);
    row->addWidget(cb_TextQualifier);
    l1->addLayout(row);
    l1->addWidget(chb_Rfc4180);
    l1->addWidget(new QLabel(QStringLiteral("Preview file:"), p1));
    l1->addWidget(m_Text, 1);

    // Page 2: the fields.
    auto* p2 = new QWidget;
    chlb_fields = named(new QListWidget(p2), "chlb_fields");
    b_CheckAll = named(new QPushButton(QStringLiteral("Check All"), p2), "b_CheckAll");
    b_UncheckAll = named(new QPushButton(QStringLiteral("Uncheck All"), p2), "b_UncheckAll");
    cb_TitleField = named(new QComboBox(p2), "cb_TitleField");
    auto* l2 = new QVBoxLayout(p2);
    l2->addWidget(new QLabel(QStringLiteral("Select fields you want to import to the cards:"), p2));
    auto* fieldsRow = new QHBoxLayout;
    fieldsRow->addWidget(chlb_fields, 1);
    auto* checkButtons = new QVBoxLayout;
    checkButtons->addWidget(b_CheckAll);
    checkButtons->addWidget(b_UncheckAll);
    checkButtons->addStretch();
    fieldsRow->addLayout(checkButtons);
    l2->addLayout(fieldsRow, 1);
    l2->addWidget(new QLabel(QStringLiteral("Select Card Title field:"), p2));
    l2->addWidget(cb_TitleField);

    // Page 3: the cards.
    auto* p3 = new QWidget;
    chb_IncludeFieldNames = named(new QCheckBox(QStringLiteral("Include Field Names"), p3), "chb_IncludeFieldNames");
    chb_IncludeTitleField = named(new QCheckBox(QStringLiteral("Include Title Field"), p3), "chb_IncludeTitleField");
    chb_IgnoreEmptyLines = named(new QCheckBox(QStringLiteral("Ignore Empty Lines"), p3), "chb_IgnoreEmptyLines");
    lb_titles = named(new QListWidget(p3), "lb_titles");
    m_Card = named(new QPlainTextEdit(p3), "m_Card");
    m_Card->setReadOnly(true);
    auto* l3 = new QVBoxLayout(p3);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(chb_IncludeFieldNames);
    boxes->addWidget(chb_IncludeTitleField);
    boxes->addWidget(chb_IgnoreEmptyLines);
    boxes->addStretch();
    l3->addLayout(boxes);
    l3->addWidget(new QLabel(QStringLiteral("Preview Cards:"), p3));
    auto* preview = new QHBoxLayout;
    preview->addWidget(lb_titles, 1);
    preview->addWidget(m_Card, 2);
    l3->addLayout(preview, 1);

    m_pages->addWidget(p1);
    m_pages->addWidget(p2);
    m_pages->addWidget(p3);

    b_back = named(new QPushButton(QStringLiteral("Back"), this), "b_back");
    b_next = named(new QPushButton(QStringLiteral("Next"), this), "b_next");
    b_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "b_Cancel");
    b_next->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(b_back);
    buttons->addWidget(b_next);
    buttons->addWidget(b_Cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_pages, 1);
    main->addLayout(buttons);
    resize(560, 420);

    // The defaults as guessed from the first line.
    int option = 3;
    // A delimiter outside the table leaves option at 3. A comma gives 1 and locks the edit, while
    // '|' selects Other and leaves the edit open.
    for (int i = 0; i < 3; ++i)
        if (m_s.delimiter == kDelimiterOf[i]) option = i;
    m_delimiters[option]->setChecked(true);
    e_Delimiter->setText(QString(m_s.delimiter));
    e_Delimiter->setEnabled(option == 3);
    chb_FirstRow->setChecked(m_s.firstRow);
    cb_TextQualifier->setCurrentText(m_s.qualifier.isNull() ? kNone : QString(m_s.qualifier));
    chb_Rfc4180->setChecked(m_s.rfc4180);
    chb_IncludeFieldNames->setChecked(m_s.includeFieldNames);
    chb_IncludeTitleField->setChecked(m_s.includeTitleField);
    chb_IgnoreEmptyLines->setChecked(m_s.ignoreEmptyLines);

    // The signals are connected after the defaults have been set, so filling the controls above
    // runs none of these handlers.
    connect(options, &QButtonGroup::idClicked, this, &Tf_Import_txt::delimiterChosen);
    // The reading quotes with double quotes unless another qualifier was chosen.
    connect(chb_Rfc4180, &QCheckBox::toggled, this, [this](bool on) {
        // A qualifier the user has chosen, such as ', is kept; an empty box or {none} is replaced.
        // Unticking the box does not bring {none} back.
        if (on && (cb_TextQualifier->currentText().isEmpty() || cb_TextQualifier->currentText() == kNone))
            cb_TextQualifier->setCurrentText(QStringLiteral("\""));
    });
    connect(e_Delimiter, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) return;
        ShowInfo(QStringLiteral("Delimiter should not be empty"));
        // Setting the text calls this handler once more, but the text is no longer empty, so the
        // second call returns at once.
        e_Delimiter->setText(QStringLiteral(";"));
    });
    connect(b_CheckAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < chlb_fields->count(); ++i) chlb_fields->item(i)->setCheckState(Qt::Checked);
    });
    connect(b_UncheckAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < chlb_fields->count(); ++i) chlb_fields->item(i)->setCheckState(Qt::Unchecked);
    });
    connect(chlb_fields, &QListWidget::itemChanged, this, &Tf_Import_txt::titleRule);
    // The activated signal comes from the user's picks alone, so the setCurrentIndex in titleRule
    // does not call titleRule again.
    connect(cb_TitleField, &QComboBox::activated, this, &Tf_Import_txt::titleRule);
    connect(lb_titles, &QListWidget::currentRowChanged, this, &Tf_Import_txt::ShowSelectedCard);
    for (QCheckBox* b : {chb_IncludeFieldNames, chb_IncludeTitleField, chb_IgnoreEmptyLines})
        connect(b, &QCheckBox::toggled, this, &Tf_Import_txt::ShowSelectedCard);
    connect(b_next, &QPushButton::clicked, this, &Tf_Import_txt::Next);
    connect(b_back, &QPushButton::clicked, this, &Tf_Import_txt::Back);
    connect(b_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    setPage(0);
}

int Tf_Import_txt::Page() const { return m_pages->currentIndex(); }

void Tf_Import_txt::delimiterChosen(int option)
{
    e_Delimiter->setEnabled(option == 3);
    // The fixed options write their character into the edit, which lets readPage1 take the
    // delimiter from there whichever button is chosen. Other keeps the character already shown,
    // ready to be changed.
    if (option < 3) e_Delimiter->setText(QString(kDelimiterOf[option]));
}

// Copies page 1 into m_s and splits the text again, since the records depend on these settings.
// Anything built from the old m_lines, such as the field list and the titles, has to be rebuilt
// afterwards.
void Tf_Import_txt::readPage1()
{
    const QString d = e_Delimiter->text();
    m_s.delimiter = d.isEmpty() ? QChar(u';') : d[0];
    const QString q = cb_TextQualifier->currentText();
    // The box is editable, so it may hold more than one character; the first one counts.
    m_s.qualifier = q.isEmpty() || q == kNone ? QChar() : q[0];
    m_s.firstRow = chb_FirstRow->isChecked();
    m_s.rfc4180 = chb_Rfc4180->isChecked();
    m_lines = TxtRecords(m_text, m_s);
}

void Tf_Import_txt::readPage2()
{
    // Without a header row page 2 is not shown and its controls may be empty or left from an
    // earlier pass, so they must not overwrite the fields in m_s.
    if (!m_s.firstRow) return;
    for (int i = 0; i < chlb_fields->count() && i < m_s.checked.size(); ++i)
        m_s.checked[i] = chlb_fields->item(i)->checkState() == Qt::Checked;
    // An empty combo box has index -1, which is read as field 0.
    m_s.titleField = std::max(0, cb_TitleField->currentIndex());
}

void Tf_Import_txt::readPage3()
{
    m_s.includeFieldNames = chb_IncludeFieldNames->isChecked();
    m_s.includeTitleField = chb_IncludeTitleField->isChecked();
    m_s.ignoreEmptyLines = chb_IgnoreEmptyLines->isChecked();
}

// Reads the controls of all pages, so the result is current whichever page is showing. Despite the
// const it updates m_s and m_lines. Page 1 goes first because readPage2 depends on firstRow.
TxtImportSettings Tf_Import_txt::Settings() const
{
    auto* self = const_cast<Tf_Import_txt*>(this);
    self->readPage1();
    self->readPage2();
    self->readPage3();
    return m_s;
}

// Runs when a field is ticked or unticked or a title field is picked: the controls go into m_s,
// CheckTitleField applies its rule there, and the resulting title field goes back into the combo
// box.
void Tf_Import_txt::titleRule()
{
    if (m_filling) return;
    readPage2();
    CheckTitleField(m_s);
    cb_TitleField->setCurrentIndex(m_s.titleField);
}

// Runs each time page 2 is reached from page 1, and starts it afresh with all fields ticked and
// the first one as title. Going back from page 3 does not come through here, so the choices
// survive that.
void Tf_Import_txt::enterPage2()
{
    RebuildFieldList(m_lines, m_s);
    // Setting an item's flags and check state emits itemChanged. Without this guard titleRule
    // would read a half-filled list, for example a new item as unticked just before it is ticked.
    m_filling = true;
    chlb_fields->clear();
    cb_TitleField->clear();
    for (const QString& name : m_s.fieldNames) {
        auto* item = new QListWidgetItem(name, chlb_fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        cb_TitleField->addItem(name);
    }
    cb_TitleField->setCurrentIndex(0);
    m_filling = false;
}

void Tf_Import_txt::enterPage3()
{
    chb_IncludeFieldNames->setEnabled(m_s.firstRow);
    // GetCard works from m_s, so the boxes of this page must be in it before the titles are built.
    readPage3();
    // Changing the list would call ShowSelectedCard on the way; with its signals blocked, the call
    // at the end shows the card once.
    const QSignalBlocker block(lb_titles);
    lb_titles->clear();
    // Record 0 is the header when there is one, so the cards then begin at record 1.
    for (int i = m_s.firstRow ? 1 : 0; i < m_lines.size(); ++i)
        lb_titles->addItem(ShownTitle(GetCard(m_lines, i, m_s).title));
    lb_titles->setCurrentRow(lb_titles->count() > 0 ? 0 : -1);
    ShowSelectedCard();
}

// Rebuilds the card at the current row from m_s, so a toggled box shows at once. The titles in the
// list are not rebuilt here.
void Tf_Import_txt::ShowSelectedCard()
{
    readPage3();
    const int row = lb_titles->currentRow();
    if (row < 0) {
        m_Card->clear();
        return;
    }
    // Turns a list row into a record index by stepping over the header: row 4 is record 5 with a
    // header and record 4 without.
    QString body = GetCard(m_lines, row + (m_s.firstRow ? 1 : 0), m_s).body;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_Card->setPlainText(body);
}

void Tf_Import_txt::setPage(int page)
{
    m_pages->setCurrentIndex(page);
    b_back->setEnabled(page > 0);
    b_next->setText(page == 2 ? QStringLiteral("Finish") : QStringLiteral("Next"));
}

void Tf_Import_txt::Next()
{
    switch (Page()) {
    case 0:
        readPage1();
        // Without a header there are no field names to choose from.
        if (m_s.firstRow) {
            enterPage2();
            setPage(1);
        } else {
            // enterPage2, which normally does this, is skipped here, yet the cards still need a
            // field list that fits the new records.
            RebuildFieldList(m_lines, m_s);
            enterPage3();
            setPage(2);
        }
        break;
    case 1:
        readPage2();
        enterPage3();
        setPage(2);
        break;
    default:
        // The last page has nothing to fill after it, so its boxes are read and the dialog closes
        // as accepted.
        readPage3();
        accept();
        break;
    }
}

void Tf_Import_txt::Back()
{
    // Goes back the way Next came: from page index 2 to 0 without a header, otherwise one page.
    // Nothing is read or cleared, since Next reads each page again when it is left.
    if (Page() == 2 && !m_s.firstRow) setPage(0);
    else if (Page() > 0) setPage(Page() - 1);
}

// settings supplies the defaults and receives the result. On cancel it returns false and leaves
// settings as they were.
bool RunTextImportWizard(QWidget* parent, const QString& text, TxtImportSettings& settings)
{
    Tf_Import_txt wizard(text, settings, parent);
    if (wizard.exec() != QDialog::Accepted) return false;
    settings = wizard.Settings();
    return true;
}

}  // namespace qdx
