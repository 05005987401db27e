/*
 * Edits a card background through a small modal form. The caller's value is copied first, the
 * button handlers change the colour and picture of that copy, and the placement is read from its
 * combo box once the form is accepted. Only then is the copy written back, so Cancel leaves the
 * caller's background untouched.
 */
#include "mainwindow/editor/BackgroundDialog.h"

#include "mainwindow/widgets/DialogButtons.h"
#include "richtext/RichDocument.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qdx {

bool RunBackgroundDialog(QWidget* parent, Background& bg)
{
    QDialog dlg(parent, DialogFlags());
    dlg.setObjectName(QStringLiteral("dlg_Background"));
    dlg.setWindowTitle(QStringLiteral("Background"));
    auto* form = new QFormLayout(&dlg);
    form->setSizeConstraint(QLayout::SetFixedSize);
    Background work = bg;
    auto* colour = new QPushButton(&dlg);
    colour->setObjectName(QStringLiteral("b_Color"));
    const auto showColour = [&] {
        colour->setText(work.color.isValid() ? work.color.name() : QStringLiteral("(none)"));
    };
    showColour();
    QObject::connect(colour, &QPushButton::clicked, &dlg, [&] {
        // White stands in as the starting colour when none is set. A cancelled picker returns an
        // invalid colour, which leaves the old one in place.
        const QColor c = QColorDialog::getColor(work.color.isValid() ? work.color : Qt::white, &dlg);
        if (c.isValid()) work.color = c;
        showColour();
    });
    form->addRow(QStringLiteral("&Color:"), colour);
    auto* picRow = new QHBoxLayout;
    auto* picLabel = new QLabel(work.picture.isEmpty() ? QStringLiteral("(none)") : QStringLiteral("(picture)"), &dlg);
    auto* pick = new QPushButton(QStringLiteral("&Open..."), &dlg);
    auto* clearPic = new QPushButton(QStringLiteral("C&lear"), &dlg);
    picRow->addWidget(picLabel, 1);
    picRow->addWidget(pick);
    picRow->addWidget(clearPic);
    form->addRow(QStringLiteral("&Picture:"), picRow);
    auto* placement = new QComboBox(&dlg);
    placement->setObjectName(QStringLiteral("cb_Placement"));
    placement->addItems({QStringLiteral("None"), QStringLiteral("Color"), QStringLiteral("Stretch"),
                         QStringLiteral("Tile"), QStringLiteral("Fixed tile"), QStringLiteral("Center")});
    // The index is cast to and from BackgroundPlacement, so the entries above must keep the order
    // of the enum's values.
    placement->setCurrentIndex(int(work.placement));
    form->addRow(QStringLiteral("P&lacement:"), placement);
    QObject::connect(pick, &QPushButton::clicked, &dlg, [&] {
        const QString f = QFileDialog::getOpenFileName(&dlg, QStringLiteral("Open Picture"), QString(),
                                                       QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif)"));
        if (f.isEmpty()) return;
        QFile in(f);
        if (!in.open(QIODevice::ReadOnly)) return;
        const QByteArray data = in.readAll();
        // The picture is replaced only after the file was read and its format recognised;
        // otherwise the earlier picture and its label stay.
        if (detectPictureFormat(data).isEmpty()) return;
        work.picture = data;
        // Under None or Color the editor paints no picture, so a newly chosen one would stay
        // invisible. A placement that already shows pictures, such as Stretch, is kept.
        if (placement->currentIndex() <= int(BackgroundPlacement::Color))
            placement->setCurrentIndex(int(BackgroundPlacement::Tile));
        picLabel->setText(QFileInfo(f).fileName());
    });
    QObject::connect(clearPic, &QPushButton::clicked, &dlg, [&] {
        // The placement is left alone here; with no picture there is nothing for it to place.
        work.picture.clear();
        picLabel->setText(QStringLiteral("(none)"));
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted) return false;
    work.placement = BackgroundPlacement(placement->currentIndex());
    bg = work;
    return true;
}

}  // namespace qdx
