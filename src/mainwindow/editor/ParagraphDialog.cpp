/*
 * Edits a copy of a paragraph style on two tab pages. The constructor puts the style's values into
 * widgets, the two colours live in members that their buttons change, and style() reads both back
 * onto the copy kept from the start. Fields without a widget therefore pass through unchanged. The
 * caller's style is overwritten on OK and left alone on Cancel.
 */
#include "mainwindow/editor/ParagraphDialog.h"

#include "mainwindow/base/HelpTopic.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qdx {

ParagraphDialog::ParagraphDialog(const ParaStyle& p, int page, QWidget* parent)
    : QDialog(parent, DialogFlags()), m_style(p), m_borderColor(p.borderColor), m_backColor(p.backgroundColor)
{
    SetHelpTopic(this, "Editing_Styles");
    setObjectName(QStringLiteral("dlg_Paragraph"));
    setWindowTitle(QStringLiteral("Paragraph"));
    auto* tabs = new QTabWidget(this);
    // The range is set before the value because a spin box clamps to its current range, and Qt's
    // default ends at 99.99. With 0 to 1000, an indent of 150 stays 150, while 1200 shows as 1000.
    // One decimal is kept, so 2.54 becomes 2.5.
    auto spin = [this](double v, double lo, double hi) {
        auto* s = new QDoubleSpinBox(this);
        s->setRange(lo, hi);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" pt"));
        s->setValue(v);
        return s;
    };
    auto* indents = new QWidget;
    auto* f1 = new QFormLayout(indents);
    m_align = new QComboBox;
    m_align->addItems(
        {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center"), QStringLiteral("Justify")});
    // The index is the enum value, cast here and back again in style(), so the items must stand in
    // the order of ParaAlignment. The border style box on the second page depends on BorderStyle
    // in the same way.
    m_align->setCurrentIndex(int(p.alignment));
    f1->addRow(QStringLiteral("&Alignment:"), m_align);
    m_left = spin(p.leftIndent, 0, 1000);
    m_right = spin(p.rightIndent, 0, 1000);
    // The one measure here that may be negative: the first line then starts left of the other
    // lines, as in a hanging indent.
    m_first = spin(p.firstIndent, -1000, 1000);
    m_before = spin(p.spaceBefore, 0, 1000);
    m_after = spin(p.spaceAfter, 0, 1000);
    f1->addRow(QStringLiteral("&Left indent:"), m_left);
    f1->addRow(QStringLiteral("&Right indent:"), m_right);
    f1->addRow(QStringLiteral("&First line:"), m_first);
    f1->addRow(QStringLiteral("Space &before:"), m_before);
    f1->addRow(QStringLiteral("Space a&fter:"), m_after);
    m_spacing = new QSpinBox;
    m_spacing->setRange(50, 500);
    m_spacing->setSuffix(QStringLiteral(" %"));
    // The box can show a percentage only. A style with another kind of spacing starts at 100 %,
    // and style() stores what the box holds as a percentage.
    m_spacing->setValue(p.lineSpacingType == LineSpacingType::Percent ? p.lineSpacing : 100);
    f1->addRow(QStringLiteral("Line &spacing:"), m_spacing);
    tabs->addTab(indents, QStringLiteral("Indents and Spacing"));

    auto* borders = new QWidget;
    auto* f2 = new QFormLayout(borders);
    m_borderStyle = new QComboBox;
    m_borderStyle->addItems({QStringLiteral("None"), QStringLiteral("Single"), QStringLiteral("Double"),
                             QStringLiteral("Triple"), QStringLiteral("Thick inside"),
                             QStringLiteral("Thick outside")});
    m_borderStyle->setCurrentIndex(int(p.borderStyle));
    f2->addRow(QStringLiteral("Border &style:"), m_borderStyle);
    m_borderWidth = new QSpinBox;
    m_borderWidth->setRange(1, 20);
    m_borderWidth->setValue(p.borderWidth);
    f2->addRow(QStringLiteral("Border &width:"), m_borderWidth);
    f2->addRow(QStringLiteral("Border &color:"), colourButton(m_borderColor));
    const char* names[4] = {"Left", "Top", "Right", "Bottom"};
    // Left, top, right, bottom: style() reads m_sides by the same positions, so names, flags and
    // that code must change together.
    const bool vis[4] = {p.borderVisLeft, p.borderVisTop, p.borderVisRight, p.borderVisBottom};
    auto* sideRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_sides[i] = new QCheckBox(QString::fromLatin1(names[i]));
        m_sides[i]->setChecked(vis[i]);
        sideRow->addWidget(m_sides[i]);
    }
    f2->addRow(QStringLiteral("Sides:"), sideRow);
    f2->addRow(QStringLiteral("&Background:"), colourButton(m_backColor));
    m_noBack = new QCheckBox(QStringLiteral("No background"));
    // An invalid colour stands for no background, so the box starts checked for a style that has
    // none.
    m_noBack->setChecked(!m_backColor.isValid());
    f2->addRow(QString(), m_noBack);
    tabs->addTab(borders, QStringLiteral("Borders and Background"));
    tabs->setCurrentIndex(page);

    auto* lay = new QVBoxLayout(this);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    lay->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
}

// The click handler keeps a reference to c and runs long after this method has returned. Pass a
// member of the dialog, as both callers do; a local of the constructor would be gone by then.
QPushButton* ParagraphDialog::colourButton(QColor& c)
{
    auto* b = new QPushButton(c.isValid() ? c.name() : QStringLiteral("(none)"));
    connect(b, &QPushButton::clicked, this, [this, &c, b] {
        const QColor n = QColorDialog::getColor(c.isValid() ? c : Qt::white, this);
        // A cancelled colour dialog returns an invalid colour, which leaves the earlier choice in
        // place. The button can therefore set or change a colour but not remove one.
        if (n.isValid()) c = n;
        b->setText(c.isValid() ? c.name() : QStringLiteral("(none)"));
    });
    return b;
}

// Starts from the style given to the constructor, then replaces the fields that have a widget. A
// new widget needs a line here as well as one in the constructor, or its value is lost on OK.
ParaStyle ParagraphDialog::style() const
{
    ParaStyle p = m_style;
    p.alignment = ParaAlignment(m_align->currentIndex());
    p.leftIndent = m_left->value();
    p.rightIndent = m_right->value();
    p.firstIndent = m_first->value();
    p.spaceBefore = m_before->value();
    p.spaceAfter = m_after->value();
    p.lineSpacingType = LineSpacingType::Percent;
    p.lineSpacing = m_spacing->value();
    p.borderStyle = BorderStyle(m_borderStyle->currentIndex());
    p.borderWidth = m_borderWidth->value();
    p.borderColor = m_borderColor;
    p.borderVisLeft = m_sides[0]->isChecked();
    p.borderVisTop = m_sides[1]->isChecked();
    p.borderVisRight = m_sides[2]->isChecked();
    p.borderVisBottom = m_sides[3]->isChecked();
    // The check box outranks the button: while it is checked no background is stored, whatever
    // colour the button shows.
    p.backgroundColor = m_noBack->isChecked() ? QColor() : m_backColor;
    return p;
}

bool ParagraphDialog::edit(QWidget* parent, ParaStyle& style, int page)
{
    ParagraphDialog dlg(style, page, parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    style = dlg.style();
    return true;
}

}  // namespace qdx
