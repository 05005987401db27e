/*
 * Builds a fixed-size dialog with groups for replacing text, adding text and numbering, and turns
 * its fields into a BatchRenameOptions. The constructor sets the defaults, and options copies the
 * current state of the widgets without checking it. The numbering checkbox drives updateNumbering,
 * which only enables or disables the numbering fields; their values are returned either way, so
 * the receiver must look at numbers first.
 */
#include "mainwindow/commands/Tf_Rename.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace qdx {

namespace {

// Names the widget and returns the same pointer with its own type, so a widget can be created,
// named and assigned in one expression.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

}  // namespace

Tf_Rename::Tf_Rename(QWidget* parent) : QDialog(parent, DialogFlags())
{
    setObjectName(QStringLiteral("Tf_Rename"));
    setWindowTitle(QStringLiteral("Rename Cards"));

    auto* replace = new QGroupBox(QStringLiteral("Replace text in Titles"), this);
    auto* replaceForm = new QFormLayout(replace);
    e_What = named(new QLineEdit(replace), "e_What");
    e_With = named(new QLineEdit(replace), "e_With");
    chb_matchCase = named(new QCheckBox(QStringLiteral("Match case"), replace), "chb_matchCase");
    replaceForm->addRow(QStringLiteral("Find what:"), e_What);
    replaceForm->addRow(QStringLiteral("Replace with:"), e_With);
    replaceForm->addRow(chb_matchCase);

    auto* add = new QGroupBox(QStringLiteral("Add text in Titles"), this);
    auto* addForm = new QFormLayout(add);
    e_Before = named(new QLineEdit(add), "e_Before");
    e_After = named(new QLineEdit(add), "e_After");
    addForm->addRow(QStringLiteral("Before:"), e_Before);
    addForm->addRow(QStringLiteral("After:"), e_After);

    auto* numbering = new QGroupBox(QStringLiteral("Automatic numbering"), this);
    auto* numberForm = new QFormLayout(numbering);
    chb_numbers = named(new QCheckBox(QStringLiteral("Add sequential numbers"), numbering), "chb_numbers");
    se_digits = named(new QSpinBox(numbering), "se_digits");
    // The range comes before the value, because a spin box clamps a value to the range it has at
    // that moment.
    se_digits->setRange(BatchRenameOptions::MinDigits, BatchRenameOptions::MaxDigits);
    se_digits->setValue(2);
    se_start = named(new QSpinBox(numbering), "se_start");
    // A spin box starts with the range 0 to 99; the full int range also lets numbering start at a
    // negative or a large number.
    se_start->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    se_start->setValue(1);
    cb_position = named(new QComboBox(numbering), "cb_position");
    // The order of the items must match the values of the position constants, which are used
    // directly as combo box indexes below and in options.
    cb_position->addItems({QStringLiteral("Begining of the title"), QStringLiteral("End of the title")});
    cb_position->setCurrentIndex(BatchRenameOptions::End);
    // The labels are made here rather than by addRow, so that updateNumbering can grey them
    // together with their fields.
    lbl_digits = named(new QLabel(QStringLiteral("Number of digits:"), numbering), "lbl_digits");
    lbl_start = named(new QLabel(QStringLiteral("Start numbering at:"), numbering), "lbl_start");
    lbl_position = named(new QLabel(QStringLiteral("Display in this position:"), numbering), "lbl_position");
    lbl_digits->setBuddy(se_digits);
    lbl_start->setBuddy(se_start);
    lbl_position->setBuddy(cb_position);
    numberForm->addRow(chb_numbers);
    numberForm->addRow(lbl_digits, se_digits);
    numberForm->addRow(lbl_start, se_start);
    numberForm->addRow(lbl_position, cb_position);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = named(buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole), "b_Ok");
    ok->setDefault(true);
    named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "b_Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(replace);
    layout->addWidget(add);
    layout->addWidget(numbering);
    layout->addWidget(buttons);

    connect(chb_numbers, &QCheckBox::toggled, this, &Tf_Rename::updateNumbering);
    // toggled fires only on a change, so the unchecked starting state has to be applied by hand.
    updateNumbering();
}

void Tf_Rename::updateNumbering()
{
    const bool on = chb_numbers->isChecked();
    // The casts give the list one element type; the compiler cannot deduce one from different
    // widget pointers.
    for (QWidget* w :
         {static_cast<QWidget*>(se_digits), static_cast<QWidget*>(se_start), static_cast<QWidget*>(cb_position),
          static_cast<QWidget*>(lbl_digits), static_cast<QWidget*>(lbl_start), static_cast<QWidget*>(lbl_position)}) {
        w->setEnabled(on);
    }
}

BatchRenameOptions Tf_Rename::options() const
{
    BatchRenameOptions o;
    // The texts are taken as typed, without trimming: a space can be searched for, and "Work "
    // before a title keeps its gap.
    o.findWhat = e_What->text();
    o.replaceWith = e_With->text();
    o.matchCase = chb_matchCase->isChecked();
    o.before = e_Before->text();
    o.after = e_After->text();
    o.numbers = chb_numbers->isChecked();
    o.digits = se_digits->value();
    o.start = se_start->value();
    // Every index other than Beginning gives End, including -1 for no selection.
    o.position = cb_position->currentIndex() == BatchRenameOptions::Beginning ? BatchRenameOptions::Beginning
                                                                              : BatchRenameOptions::End;
    return o;
}

}  // namespace qdx
