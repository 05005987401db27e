/*
 * Builds a row of export options and fits it into Qt's own file dialog. The dialog is the panel's
 * parent, so the three getters have to be read while the dialog still exists. They report the
 * current state of the controls and store nothing.
 */
#include "mainwindow/export/Tf_Export.h"

#include "exchange/JoinCards.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace qdx {

Tf_Export::Tf_Export(bool pageBreaks, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Tf_Export"));
    auto* label = new QLabel(QStringLiteral("Export cards:"), this);
    m_cards = new QComboBox(this);
    m_cards->setObjectName(QStringLiteral("cb_ExportCards"));
    m_cards->addItems(CardSetChoiceNames());
    m_cards->setCurrentIndex(AllCards);
    label->setBuddy(m_cards);
    m_listOnly = new QCheckBox(QStringLiteral("List Only"), this);
    m_listOnly->setObjectName(QStringLiteral("chb_ExportListOnly"));
    m_pageBreaks = new QCheckBox(QStringLiteral("Page &break after each card"), this);
    m_pageBreaks->setObjectName(QStringLiteral("chb_export_PageBreaks"));
    m_pageBreaks->setChecked(pageBreaks);
    // Disabling the box leaves its tick in place, so PageBreaks() can be true together with
    // ListOnly(); a caller has to look at both.
    connect(m_listOnly, &QCheckBox::toggled, m_pageBreaks, [this](bool on) { m_pageBreaks->setEnabled(!on); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_cards);
    layout->addSpacing(12);
    layout->addWidget(m_listOnly);
    layout->addWidget(m_pageBreaks);
    layout->addStretch();
}

Tf_Export* Tf_Export::CreateForDialog(QFileDialog* dialog, bool pageBreaks)
{
    // Has to come before layout() is asked for, because a native dialog has no Qt layout to add
    // to.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    auto* panel = new Tf_Export(pageBreaks, dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        // rowCount() is one past the last row: in a grid of 4 rows and 3 columns the panel goes to
        // row 4 and spans columns 0 to 2.
        grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (dialog->layout()) {
        dialog->layout()->addWidget(panel);
    }
    dialog->resize(dialog->width(), dialog->height() + panel->sizeHint().height());
    return panel;
}

// The 0-based position in CardSetChoiceNames().
int Tf_Export::Cards() const { return m_cards->currentIndex(); }
bool Tf_Export::ListOnly() const { return m_listOnly->isChecked(); }
bool Tf_Export::PageBreaks() const { return m_pageBreaks->isChecked(); }

}  // namespace qdx
