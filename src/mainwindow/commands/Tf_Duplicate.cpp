/*
 * Collects the choices for duplicating a card, and makes the copies when several rows are
 * duplicated. prepare sets the fields before the dialog is shown and request reads them
 * afterwards. DuplicateSeveral needs no dialog and builds its titles with the same DefaultTitle
 * that prepare proposes.
 */
#include "mainwindow/commands/Tf_Duplicate.h"

#include "mainwindow/widgets/DialogButtons.h"

#include "core/CardModel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qdx {

std::vector<TCard*> DuplicateSeveral(TCards& cards, const std::vector<const TCard*>& sources, tCardGroup* group)
{
    std::vector<TCard*> copies;
    copies.reserve(sources.size());
    for (const TCard* src : sources) {
        TCard* copy = cards.ImportCard(src);
        // A source that yields no copy is skipped, so the result can be shorter than sources and
        // its indexes need not match.
        if (!copy) continue;
        copy->setTitle(DuplicateRequest::DefaultTitle(src->Title()));
        if (group) group->AddCard(copy);
        copies.push_back(copy);
    }
    return copies;
}

Tf_Duplicate::Tf_Duplicate(QWidget* parent) : QDialog(parent, DialogFlags())
{
    setObjectName(QStringLiteral("Tf_Duplicate"));
    setWindowTitle(QStringLiteral("Duplicate Card"));

    e_Title = new QLineEdit(this);
    e_Title->setObjectName(QStringLiteral("e_Title"));
    chb_CopyCardContents = new QCheckBox(QStringLiteral("Copy Card content"), this);
    chb_CopyCardContents->setObjectName(QStringLiteral("chb_CopyCardContents"));
    chb_CopyCardContents->setChecked(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("New Title:"), e_Title);
    form->addRow(chb_CopyCardContents);

    LayOutWithOkCancel(this, form, QStringLiteral("Ok"), QStringLiteral("b_Ok"));
}

void Tf_Duplicate::prepare(const QString& currentTitle, int selectedRows)
{
    m_single = selectedRows == 1;
    e_Title->setText(DuplicateRequest::DefaultTitle(currentTitle));
    e_Title->selectAll();
    // Resets a choice left from an earlier use; with several rows the box is disabled and the user
    // could not change it back.
    chb_CopyCardContents->setChecked(true);
    e_Title->setEnabled(m_single);
    chb_CopyCardContents->setEnabled(m_single);
}

DuplicateRequest Tf_Duplicate::request() const
{
    DuplicateRequest r;
    // The title and the content flag are filled in for several rows too; the receiver has to go by
    // single before using them.
    r.single = m_single;
    r.title = e_Title->text();
    r.copyContent = chb_CopyCardContents->isChecked();
    return r;
}

}  // namespace qdx
