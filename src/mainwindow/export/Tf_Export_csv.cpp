/*
 * Edits a CsvOptions value and shows the first cards as they would come out with it. The controls
 * themselves hold the state: Options() reads them into a value, SetOptions() spreads a value over
 * them, and a quick setting is a round trip through both. Signals of the controls lead to
 * ExportSample(), which rebuilds the preview from Options(), the cards and m_sampleCount. While
 * SetOptions() fills the controls one by one, m_filling silences those signals, so that a fill
 * ends in one rebuild.
 */
#include "mainwindow/export/Tf_Export_csv.h"

#include "mainwindow/base/HelpTopic.h"
#include "mainwindow/widgets/DialogButtons.h"
#include "mainwindow/widgets/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qdx {

namespace {

// A separator box where Ctrl+Tab types a tab instead of moving the focus.
class SeparatorEdit : public QLineEdit {
public:
    explicit SeparatorEdit(const char* name, QWidget* parent) : QLineEdit(parent)
    {
        setObjectName(QString::fromLatin1(name));
        setToolTip(QStringLiteral("Press Ctrl+Tab for TAB Character"));
    }

protected:
    // The key is taken here, before QLineEdit can handle it, and returning true ends its journey.
    // insert() replaces a selection and emits textChanged, so the preview follows a typed tab like
    // any other edit. Tab without Ctrl goes on to QLineEdit and moves the focus as usual.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ControlModifier)) {
                insert(QStringLiteral("\t"));
                return true;
            }
        }
        return QLineEdit::event(e);
    }
};

// The parent owns the box; the caller only has to place it in a layout.
QCheckBox* check(const char* name, const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

}  // namespace

// The list is copied but the cards are not: they have to outlive the dialog, since each rebuild of
// the preview goes through these pointers again.
Tf_Export_csv::Tf_Export_csv(const QList<TCard*>& cards, const CsvOptions& initial, QWidget* parent)
    : QDialog(parent, DialogFlags()), m_cards(cards)
{
    SetHelpTopic(this, "export_print");
    setObjectName(QStringLiteral("Tf_Export_csv"));
    setWindowTitle(QStringLiteral("Export to delimited file"));

    auto* type = new QGroupBox(QStringLiteral("Export Type"), this);
    // Both radio buttons have the group box as parent, which makes them exclusive: checking one
    // unchecks the other. SetOptions() relies on this and only ever checks one.
    m_single = new QRadioButton(QStringLiteral("&Single line card"), type);
    m_single->setObjectName(QStringLiteral("rb_SingleLine"));
    m_multi = new QRadioButton(QStringLiteral("&Multi line card"), type);
    m_multi->setObjectName(QStringLiteral("rb_MultiLine"));
    auto* typeLayout = new QVBoxLayout(type);
    typeLayout->addWidget(m_single);
    typeLayout->addWidget(m_multi);

    auto* fields = new QGroupBox(QStringLiteral("Fields"), this);
    m_title = check("chb_Title", QStringLiteral("Title"), fields);
    // The title is a fixed part of the export: the box is checked and disabled just to show that,
    // and Options() does not read it.
    m_title->setChecked(true);
    m_title->setEnabled(false);
    m_created = check("chb_CreatedAt", QStringLiteral("Date Created"), fields);
    m_modified = check("chb_ModifiedAt", QStringLiteral("Date Modified"), fields);
    m_phone = check("chb_PhoneNr", QStringLiteral("Phone Nr"), fields);
    m_text = check("chb_CardText", QStringLiteral("Card text"), fields);
    auto* fieldLayout = new QVBoxLayout(fields);
    for (QCheckBox* c : {m_title, m_created, m_modified, m_phone, m_text}) fieldLayout->addWidget(c);

    m_firstLine = check("chb_FirstLine", QStringLiteral("First Line Contains Field Names"), this);
    // Some spreadsheet programs take a file for UTF-8 only when it starts with the mark.
    m_bom = check("chb_ByteOrderMark", QStringLiteral("UTF-8 byte-order mark"), this);
    m_bf = new SeparatorEdit("e_bf", this);
    m_af = new SeparatorEdit("e_af", this);
    m_bc = new SeparatorEdit("e_bc", this);
    m_ac = new SeparatorEdit("e_ac", this);
    m_lineOn = check("chb_Line", QStringLiteral("Line between Cards:"), this);
    m_line = new QLineEdit(this);
    m_line->setObjectName(QStringLiteral("e_Line"));
    m_count = new QLineEdit(QStringLiteral("5"), this);
    m_count->setObjectName(QStringLiteral("e_SampleCardsCount"));
    // Only digits can be typed, so a minus sign never gets in, but an empty box and a number too
    // large for an int do. SampleCountChanged() deals with those.
    m_count->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_count));
    m_quick = new QComboBox(this);
    m_quick->setObjectName(QStringLiteral("cb_QuickSettings"));
    m_quick->addItems(CsvOptions::QuickSettingNames());
    m_quick->setCurrentIndex(-1);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Before Field:"), m_bf);
    form->addRow(QStringLiteral("After Field:"), m_af);
    form->addRow(QStringLiteral("Before each Card line:"), m_bc);
    form->addRow(QStringLiteral("After each Card line:"), m_ac);
    form->addRow(m_lineOn, m_line);
    form->addRow(QStringLiteral("Quick settings:"), m_quick);
    form->addRow(QStringLiteral("Preview cards count:"), m_count);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(type);
    left->addWidget(fields);
    left->addWidget(m_firstLine);
    left->addWidget(m_bom);
    left->addStretch();
    top->addLayout(left);
    top->addLayout(form);

    m_previewBox = new QGroupBox(this);
    m_preview = new QPlainTextEdit(m_previewBox);
    m_preview->setObjectName(QStringLiteral("m_Sample"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* previewLayout = new QVBoxLayout(m_previewBox);
    previewLayout->addWidget(m_preview);

    auto* content = new QVBoxLayout;
    content->addLayout(top);
    content->addWidget(m_previewBox, 1);
    LayOutWithOkCancel(this, content, QStringLiteral("OK"), QStringLiteral("b_OK"));

    // This ends in ExportSample(), so it has to come after every control, the preview included,
    // has been created. The connections follow it, since the first fill needs none of them.
    SetOptions(initial);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_single, m_multi, m_created, m_modified, m_phone,
                                                                      m_text, m_firstLine, m_lineOn})
        connect(b, &QAbstractButton::toggled, this, &Tf_Export_csv::ExportSample);
    for (QLineEdit* e : {m_bf, m_af, m_bc, m_ac, m_line})
        connect(e, &QLineEdit::textChanged, this, &Tf_Export_csv::ExportSample);
    connect(m_count, &QLineEdit::textChanged, this, &Tf_Export_csv::SampleCountChanged);
    // activated comes only from a choice by the user, also when the same entry is chosen again,
    // which puts a setting back after its strings were edited by hand.
    connect(m_quick, &QComboBox::activated, this, &Tf_Export_csv::QuickSetting);
    resize(640, 560);
    // Gives the preview box its first title, from the 5 the count box starts with.
    SampleCountChanged();
}

CsvOptions Tf_Export_csv::Options() const
{
    CsvOptions o;
    o.singleLine = m_single->isChecked();
    o.createdAt = m_created->isChecked();
    o.modifiedAt = m_modified->isChecked();
    o.phoneNr = m_phone->isChecked();
    o.cardText = m_text->isChecked();
    o.firstLine = m_firstLine->isChecked();
    o.beforeField = m_bf->text();
    o.afterField = m_af->text();
    o.beforeLine = m_bc->text();
    o.afterLine = m_ac->text();
    o.lineBetween = m_lineOn->isChecked();
    // Read even when the line is switched off, so the text survives a quick setting's round trip.
    o.lineText = m_line->text();
    o.byteOrderMark = m_bom->isChecked();
    return o;
}

void Tf_Export_csv::SetOptions(const CsvOptions& o)
{
    // Without the flag each changed control would rebuild the preview from a mix of old and new
    // options. It must be cleared before the call at the end, which would otherwise return at
    // once.
    m_filling = true;
    (o.singleLine ? m_single : m_multi)->setChecked(true);
    m_created->setChecked(o.createdAt);
    m_modified->setChecked(o.modifiedAt);
    m_phone->setChecked(o.phoneNr);
    m_text->setChecked(o.cardText);
    m_firstLine->setChecked(o.firstLine);
    m_bf->setText(o.beforeField);
    m_af->setText(o.afterField);
    m_bc->setText(o.beforeLine);
    m_ac->setText(o.afterLine);
    m_lineOn->setChecked(o.lineBetween);
    m_line->setText(o.lineText);
    m_bom->setChecked(o.byteOrderMark);
    m_filling = false;
    ExportSample();
}

void Tf_Export_csv::QuickSetting(int index)
{
    // Starting from the current controls keeps whatever the quick setting does not touch.
    CsvOptions o = Options();
    o.ApplyQuickSetting(index);
    SetOptions(o);
}

void Tf_Export_csv::SampleCountChanged()
{
    bool ok = false;
    // Digits beyond the range of int, such as 99999999999, fail here just like an empty box, and
    // m_sampleCount keeps the last good number.
    const int n = m_count->text().toInt(&ok);
    if (!ok) return;  // an emptied box: the preview stays as it is
    // A typed 0 is replaced by 1; the nested call then stores 1 and rebuilds, so m_sampleCount is
    // never below 1.
    if (n <= 0) {
        m_count->setText(QStringLiteral("1"));
        return;  // setText calls back with the corrected count
    }
    m_sampleCount = n;
    m_previewBox->setTitle(QStringLiteral("Preview Sample (first %1 cards)").arg(n));
    ExportSample();
}

void Tf_Export_csv::ExportSample()
{
    if (m_filling) return;
    const WaitCursor wait;
    // The preview shows tabs and line ends inside a field as they are in the file.
    m_preview->setPlainText(CsvLines(Options(), m_cards, m_sampleCount).join(QLatin1Char('\n')));
}

QString Tf_Export_csv::PreviewText() const { return m_preview->toPlainText(); }

}  // namespace qdx
