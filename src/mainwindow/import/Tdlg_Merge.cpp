/*
 * Asks what to do with a card whose title is already taken, and carries the answer in a
 * DuplicateChoice. The merge calls the asker from MakeDuplicateAsker for a duplicate; the asker
 * fills the dialog with load, runs it, and writes the controls back with store. One dialog serves
 * all calls of the same asker, so load has to set every control or an earlier answer would show
 * through. updateStates keeps the enabled controls in step with the choices, and store relies on
 * that state.
 */
#include "mainwindow/import/Tdlg_Merge.h"

#include "mainwindow/base/HelpTopic.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qdx {

Tdlg_Merge::Tdlg_Merge(QWidget* parent) : QDialog(parent, DialogFlags())
{
    SetHelpTopic(this, "card_files");
    setObjectName(QStringLiteral("Tdlg_Merge"));
    setWindowTitle(QStringLiteral("Duplicated cards"));

    auto* problem = new QGroupBox(QStringLiteral("Problem"), this);
    auto* problemRow = new QHBoxLayout(problem);
    lbl_Title = new QLabel(problem);
    lbl_Title->setObjectName(QStringLiteral("lbl_Title"));
    // Titles come from card files, so one that holds markup such as <b> must show as typed instead
    // of being rendered.
    lbl_Title->setTextFormat(Qt::PlainText);
    QFont bold = lbl_Title->font();
    bold.setBold(true);
    lbl_Title->setFont(bold);
    problemRow->addWidget(new QLabel(QStringLiteral("Card with title"), problem));
    problemRow->addWidget(lbl_Title);
    problemRow->addWidget(new QLabel(QStringLiteral("already exists"), problem));
    problemRow->addStretch();

    chb_Rename = new QCheckBox(QStringLiteral("Rename to"), this);
    chb_Rename->setObjectName(QStringLiteral("chb_Rename"));
    e_Rename = new QLineEdit(this);
    e_Rename->setObjectName(QStringLiteral("e_Rename"));
    auto* renameRow = new QHBoxLayout;
    renameRow->addWidget(chb_Rename);
    renameRow->addWidget(e_Rename, 1);

    rg = new QGroupBox(this);
    rg->setObjectName(QStringLiteral("rg"));
    auto* rgLayout = new QVBoxLayout(rg);
    m_solutions = new QButtonGroup(this);
    const struct {
        DuplicateChoice::Solution id;
        const char* caption;
        const char* name;
    } choices[] = {
        {DuplicateChoice::KeepMostRecent, "Keep most recent", "rb_KeepMostRecent"},
        {DuplicateChoice::Overwrite, "Overwrite", "rb_Overwrite"},
        {DuplicateChoice::Skip, "Skip", "rb_Skip"},
        {DuplicateChoice::AddAsNewCard, "Add as new card", "rb_AddAsNewCard"},
    };
    for (const auto& c : choices) {
        auto* b = new QRadioButton(QLatin1String(c.caption), rg);
        b->setObjectName(QLatin1String(c.name));
        // The button's id is the Solution value itself, which lets load find the button by the
        // value and store cast the id back.
        m_solutions->addButton(b, c.id);
        rgLayout->addWidget(b);
    }

    chb_AddToGroup = new QCheckBox(QStringLiteral("Add to Group"), this);
    chb_AddToGroup->setObjectName(QStringLiteral("chb_AddToGroup"));
    e_AddToGroup = new QLineEdit(this);
    e_AddToGroup->setObjectName(QStringLiteral("e_AddToGroup"));
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(chb_AddToGroup);
    groupRow->addWidget(e_AddToGroup, 1);

    chb_DoTheSame = new QCheckBox(QStringLiteral("Do the same with other duplicated cards"), this);
    chb_DoTheSame->setObjectName(QStringLiteral("chb_DoTheSame"));
    b_Ok = new QPushButton(QStringLiteral("Ok"), this);
    b_Ok->setObjectName(QStringLiteral("b_Ok"));
    b_Ok->setDefault(true);
    connect(b_Ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(b_Ok);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(problem);
    layout->addLayout(renameRow);
    layout->addWidget(rg);
    layout->addLayout(groupRow);
    layout->addWidget(chb_DoTheSame);
    layout->addLayout(okRow);

    connect(chb_Rename, &QCheckBox::toggled, this, &Tdlg_Merge::updateStates);
    connect(chb_AddToGroup, &QCheckBox::toggled, this, &Tdlg_Merge::updateStates);
    // Changing the solution toggles two buttons, the old one off and the new one on; reacting to
    // the second alone runs the update once, when checkedId is already the new one.
    connect(m_solutions, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) updateStates();
    });
    // Starts from the default choice, so a solution is picked and the enabled states fit before
    // the first load from outside.
    load(DuplicateChoice{});
}

// "Rename to" takes the place of the four solutions, so ticking it greys them out. The picked
// solution stays picked, though, and store still reports it beside rename.
void Tdlg_Merge::updateStates()
{
    const bool rename = chb_Rename->isChecked();
    e_Rename->setEnabled(rename);
    rg->setEnabled(!rename);
    // Unchecking "Rename to" gives "Add to Group" back to the solution's rule rather than
    // always disabling it, so "Add as new card" keeps its group.
    chb_AddToGroup->setEnabled(rename || m_solutions->checkedId() == DuplicateChoice::AddAsNewCard);
    // Needs the box's new enabled state, so it comes after the line above. With Skip picked and no
    // rename, a ticked box is disabled and its edit is too.
    e_AddToGroup->setEnabled(chb_AddToGroup->isEnabled() && chb_AddToGroup->isChecked());
}

void Tdlg_Merge::load(const DuplicateChoice& choice)
{
    lbl_Title->setText(choice.title);
    chb_Rename->setChecked(choice.rename);
    e_Rename->setText(choice.renameTo);
    // A value without a button leaves the current pick as it is.
    if (QAbstractButton* b = m_solutions->button(choice.solution)) b->setChecked(true);
    chb_AddToGroup->setChecked(choice.addToGroup);
    e_AddToGroup->setText(choice.groupTitle);
    chb_DoTheSame->setChecked(choice.doTheSame);
    updateStates();
}

void Tdlg_Merge::store(DuplicateChoice& choice) const
{
    choice.rename = chb_Rename->isChecked();
    choice.renameTo = e_Rename->text();
    const int id = m_solutions->checkedId();
    // checkedId is -1 when no button is checked; that counts as KeepMostRecent.
    choice.solution = id < 0 ? DuplicateChoice::KeepMostRecent : DuplicateChoice::Solution(id);
    choice.addToGroup = chb_AddToGroup->isEnabled() && chb_AddToGroup->isChecked();
    choice.groupTitle = e_AddToGroup->text();
    choice.doTheSame = chb_DoTheSame->isChecked();
}

DuplicateAsker MakeDuplicateAsker(QWidget* parent)
{
    // Shared by all copies of the returned function, since a std::function may be copied; the
    // dialog goes when the last copy does. If the parent has deleted the dialog before that, the
    // QPointer is null and the delete does nothing.
    struct Holder {
        QPointer<QWidget> parent;
        QPointer<Tdlg_Merge> dialog;  // the parent may delete it first
        ~Holder() { delete dialog.data(); }
    };
    auto holder = std::make_shared<Holder>();
    holder->parent = parent;
    return [holder](DuplicateChoice& choice) {
        // Created on the first call, and again if the earlier dialog has been deleted meanwhile.
        // Should the parent be gone as well, the new dialog simply has none.
        if (!holder->dialog) holder->dialog = new Tdlg_Merge(holder->parent);
        holder->dialog->load(choice);
        holder->dialog->exec();
        holder->dialog->store(choice);
    };
}

}  // namespace qdx
