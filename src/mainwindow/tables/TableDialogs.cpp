/*
 * Two modal dialogs that ask for the size of a new table and for the properties of an existing
 * one. Each lives on the stack, runs its own event loop in exec() and is read only after OK; any
 * other way out gives an empty optional. Neither touches a document, so applying the answer is the
 * caller's part.
 */
#include "mainwindow/tables/TableDialogs.h"

#include "mainwindow/widgets/DialogButtons.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

namespace qdx {

std::optional<TableSize> AskTableSize(QWidget* parent)
{
    QDialog dlg(parent, DialogFlags());
    dlg.setObjectName(QStringLiteral("dlg_InsertTable"));
    dlg.setWindowTitle(QStringLiteral("Insert Table"));
    auto* form = new QFormLayout;
    auto* columns = new QSpinBox(&dlg);
    columns->setObjectName(QStringLiteral("se_Columns"));
    columns->setRange(1, 64);
    columns->setValue(2);
    auto* rows = new QSpinBox(&dlg);
    rows->setObjectName(QStringLiteral("se_Rows"));
    rows->setRange(1, 500);
    rows->setValue(2);
    form->addRow(QStringLiteral("&Columns:"), columns);
    form->addRow(QStringLiteral("&Rows:"), rows);
    LayOutWithOkCancel(&dlg, form, QStringLiteral("OK"), QStringLiteral("b_OK"));
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    // Rows come first here, although the form asks for columns first.
    return TableSize{rows->value(), columns->value()};
}

std::optional<TableProperties> EditTableProperties(QWidget* parent, const TableProperties& current)
{
    QDialog dlg(parent, DialogFlags());
    dlg.setObjectName(QStringLiteral("dlg_TableProperties"));
    dlg.setWindowTitle(QStringLiteral("Table Properties"));
    auto* form = new QFormLayout;
    // The spin box clamps and rounds what it is given: a border of 25 shows as 20.0 and 1.26 as
    // 1.3, and OK returns the shown number.
    const auto spin = [&](double value, double max) {
        auto* s = new QDoubleSpinBox(&dlg);
        s->setRange(0, max);
        s->setDecimals(1);
        s->setValue(value);
        return s;
    };
    QDoubleSpinBox* border = spin(current.border, 20);
    QDoubleSpinBox* padding = spin(current.cellPadding, 50);
    QDoubleSpinBox* spacing = spin(current.cellSpacing, 50);
    auto* width = new QSpinBox(&dlg);
    width->setRange(0, 100);
    // The special text replaces the minimum, so a width of 0 reads "auto" and is returned as 0.
    width->setSpecialValueText(QStringLiteral("auto"));
    width->setSuffix(QStringLiteral(" %"));
    width->setValue(current.widthPercent);
    auto* align = new QComboBox(&dlg);
    align->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    // Tested as flags, centre before right. Any other alignment, justified for example, shows as
    // Left and comes back as AlignLeft on OK.
    align->setCurrentIndex(current.alignment & Qt::AlignHCenter ? 1 : current.alignment & Qt::AlignRight ? 2 : 0);
    QColor background = current.background;
    auto* colorRow = new QHBoxLayout;
    auto* pick = new QPushButton(QStringLiteral("&Color..."), &dlg);
    auto* clear = new QPushButton(QStringLiteral("&None"), &dlg);
    colorRow->addWidget(pick);
    colorRow->addWidget(clear);
    // The lambdas hold background by reference, which works because exec() returns before the
    // locals go away.
    const auto showColor = [&] {
        pick->setStyleSheet(background.isValid() ? QStringLiteral("background:%1").arg(background.name()) : QString());
    };
    showColor();
    QObject::connect(pick, &QPushButton::clicked, &dlg, [&] {
        const QColor c = QColorDialog::getColor(background.isValid() ? background : QColor(Qt::white), &dlg);
        // A cancelled colour dialog returns an invalid colour, and the earlier background then
        // stays.
        if (c.isValid()) background = c;
        showColor();
    });
    QObject::connect(clear, &QPushButton::clicked, &dlg, [&] {
        // An invalid colour stands for no background, both on the button and in the result.
        background = QColor();
        showColor();
    });
    form->addRow(QStringLiteral("&Border width:"), border);
    form->addRow(QStringLiteral("Cell &padding:"), padding);
    form->addRow(QStringLiteral("Cell &spacing:"), spacing);
    form->addRow(QStringLiteral("&Width:"), width);
    form->addRow(QStringLiteral("&Alignment:"), align);
    form->addRow(QStringLiteral("Background:"), colorRow);
    LayOutWithOkCancel(&dlg, form, QStringLiteral("OK"), QStringLiteral("b_OK"));
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    // Built afresh rather than copied from current, so a property needs a widget above and a line
    // here to survive the dialog.
    TableProperties p;
    p.border = border->value();
    p.cellPadding = padding->value();
    p.cellSpacing = spacing->value();
    p.widthPercent = width->value();
    p.alignment = align->currentIndex() == 1   ? Qt::AlignHCenter
                  : align->currentIndex() == 2 ? Qt::AlignRight
                                               : Qt::AlignLeft;
    p.background = background;
    return p;
}

}  // namespace qdx
