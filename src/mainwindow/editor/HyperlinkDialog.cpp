/*
 * Shows a small modal form with two line edits and hands their contents back through the caller's
 * references. These are written after OK with a target that is not blank; otherwise they keep what
 * the caller passed in.
 */
#include "mainwindow/editor/HyperlinkDialog.h"

#include "mainwindow/base/HelpTopic.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace qdx {

HyperlinkDialog::HyperlinkDialog(const QString& text, const QString& target, QWidget* parent)
    : QDialog(parent, DialogFlags())
{
    SetHelpTopic(this, "Editing_Styles");
    setObjectName(QStringLiteral("dlg_Hyperlink"));
    setWindowTitle(QStringLiteral("Hyperlink"));
    auto* form = new QFormLayout(this);
    form->setSizeConstraint(QLayout::SetFixedSize);
    m_text = new QLineEdit(text);
    m_target = new QLineEdit(target);
    form->addRow(QStringLiteral("&Text:"), m_text);
    form->addRow(QStringLiteral("&Target:"), m_target);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QString HyperlinkDialog::text() const { return m_text->text(); }

// Trimmed here, so the emptiness test in edit() and the value handed back agree.
QString HyperlinkDialog::target() const { return m_target->text().trimmed(); }

bool HyperlinkDialog::edit(QWidget* parent, QString& text, QString& target)
{
    HyperlinkDialog dlg(text, target, parent);
    // A target of nothing but spaces trims to empty and counts as a cancel. The text is not
    // tested, so it can come back empty or with its outer spaces.
    if (dlg.exec() != QDialog::Accepted || dlg.target().isEmpty()) return false;
    text = dlg.text();
    target = dlg.target();
    return true;
}

}  // namespace qdx
