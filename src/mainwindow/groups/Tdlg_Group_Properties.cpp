#include "mainwindow/groups/Tdlg_Group_Properties.h"

#include "mainwindow/widgets/DialogButtons.h"

#include "core/UserPrompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qdx {

QString ProposedGroupName(const QStringList& tabCaptions)
{
    // Numbered after the tabs other than "new..."; a name already taken (a group deleted from
    // the middle, or named so by hand) moves on to the next free number.
    qsizetype n = tabCaptions.size() - (tabCaptions.contains(NewTabCaption()) ? 1 : 0);
    // With "all", "work" and "new..." the count is 3 - 1 = 2, giving "group 2". If "Group 2" is
    // already there, the comparison ignores case and "group 3" is proposed.
    const auto taken = [&](const QString& name) { return tabCaptions.contains(name, Qt::CaseInsensitive); };
    while (taken(QStringLiteral("group ") + QString::number(n))) ++n;
    return QStringLiteral("group ") + QString::number(n);
}

GroupPropertiesSetup NewGroupSetup(const QStringList& tabCaptions)
{
    GroupPropertiesSetup s;
    s.caption = QStringLiteral("Create New Group");
    s.name = ProposedGroupName(tabCaptions);
    s.isNew = true;
    return s;
}

GroupPropertiesSetup GroupPropertiesSetupFor(const QString& ownCaption, const QString& description,
                                             const QString& defaultGroup)
{
    GroupPropertiesSetup s;
    s.caption = QStringLiteral("Group ") + ownCaption + QStringLiteral(" Properties");
    s.name = ownCaption;
    s.description = description;
    s.isDefault = defaultGroup == ownCaption;
    s.isNew = false;
    return s;
}

std::optional<GroupPropertiesResult> AskGroupProperties(const GroupPropertiesAsker& ask,
                                                        const GroupPropertiesSetup& setup,
                                                        const QStringList& tabCaptions, const QString& ownCaption)
{
    for (;;) {
        // Each round passes the same setup, so after a refused name the dialog starts again from
        // the original values.
        std::optional<GroupPropertiesResult> r = ask(setup);
        if (!r) return std::nullopt;
        const QString error = GroupNameError(r->name, tabCaptions, ownCaption);
        if (error.isEmpty()) return r;
        ShowError(error);
    }
}

Tdlg_Group_Properties::Tdlg_Group_Properties(QWidget* parent) : QDialog(parent, DialogFlags())
{
    setObjectName(QStringLiteral("Tdlg_Group_Properties"));
    setWindowTitle(QStringLiteral("Group Properties"));

    e_GroupName = new QLineEdit(this);
    e_GroupName->setObjectName(QStringLiteral("e_GroupName"));
    // QLineEdit applies the limit to text set by the program too, so setup can't put in a longer
    // name.
    e_GroupName->setMaxLength(GroupPropertiesSetup::MaxNameLength);
    e_GroupDescription = new QLineEdit(this);
    e_GroupDescription->setObjectName(QStringLiteral("e_GroupDescription"));
    chb_DefaultGroup = new QCheckBox(QStringLiteral("Default Group"), this);
    chb_DefaultGroup->setObjectName(QStringLiteral("chb_DefaultGroup"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Group Name"), e_GroupName);
    form->addRow(QStringLiteral("Group Description"), e_GroupDescription);
    form->addRow(chb_DefaultGroup);

    LayOutWithOkCancel(this, form, QStringLiteral("OK"), QStringLiteral("b_OK"));
}

void Tdlg_Group_Properties::setup(const GroupPropertiesSetup& s)
{
    setWindowTitle(s.caption);
    e_GroupName->setText(s.name);
    // With the name selected, typing replaces the proposed or current name at once.
    e_GroupName->selectAll();
    e_GroupDescription->setText(s.description);
    // A new group can't be made the default here: the box is cleared and disabled, and values
    // reports false for a disabled box.
    chb_DefaultGroup->setChecked(!s.isNew && s.isDefault);
    chb_DefaultGroup->setEnabled(!s.isNew);
}

GroupPropertiesResult Tdlg_Group_Properties::values() const
{
    GroupPropertiesResult r;
    r.name = e_GroupName->text();
    r.description = e_GroupDescription->text();
    r.isDefault = chb_DefaultGroup->isEnabled() && chb_DefaultGroup->isChecked();
    return r;
}

GroupPropertiesAsker Tdlg_Group_Properties::Asker(QWidget* parent)
{
    // The asker may be kept longer than the parent widget. The QPointer then turns null and the
    // dialog simply opens without a parent.
    QPointer<QWidget> owner(parent);
    return [owner](const GroupPropertiesSetup& s) -> std::optional<GroupPropertiesResult> {
        // A fresh dialog is made for each call, so no input carries over, and the values are read
        // before it is destroyed.
        Tdlg_Group_Properties dlg(owner);
        dlg.setup(s);
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.values();
    };
}

}  // namespace qdx
