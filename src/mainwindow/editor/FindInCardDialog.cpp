/*
 * Collects a search text, a replacement and two search options, and hands them back only once the
 * user confirms with something to find. The static edit() runs the whole exchange: it fills the
 * form from the caller's values, waits in exec() and copies the fields back through the getters.
 * The replace flag turns one form into either dialog, changing the title, the OK button's label
 * and whether the replacement row appears.
 */
#include "mainwindow/editor/FindInCardDialog.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace qdx {

FindInCardDialog::FindInCardDialog(const QString& text, const QString& replacement, bool matchCase, bool wholeWords,
                                   bool replace, QWidget* parent)
    : QDialog(parent, DialogFlags())
{
    setObjectName(replace ? QStringLiteral("dlg_ReplaceInCard") : QStringLiteral("dlg_FindInCard"));
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto* form = new QFormLayout(this);
    form->setSizeConstraint(QLayout::SetFixedSize);
    m_what = new QLineEdit(text);
    form->addRow(QStringLiteral("Fi&nd what:"), m_what);
    // Without replacing, the replacement stays as it was, just not shown.
    m_with = new QLineEdit(replacement, this);
    // In find mode the field gets no row but is still a child of the dialog, so without hide() it
    // would be drawn over the form.
    if (replace) form->addRow(QStringLiteral("Re&place with:"), m_with);
    else m_with->hide();
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"));
    m_matchCase->setChecked(matchCase);
    m_wholeWords = new QCheckBox(QStringLiteral("Match &whole word only"));
    m_wholeWords->setChecked(wholeWords);
    form->addRow(m_matchCase);
    form->addRow(m_wholeWords);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(replace ? QStringLiteral("Replace &All") : QStringLiteral("&Find Next"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QString FindInCardDialog::text() const { return m_what->text(); }
QString FindInCardDialog::replacement() const { return m_with->text(); }
bool FindInCardDialog::matchCase() const { return m_matchCase->isChecked(); }
bool FindInCardDialog::wholeWords() const { return m_wholeWords->isChecked(); }

bool FindInCardDialog::edit(QWidget* parent, QString& text, QString& replacement, bool& matchCase, bool& wholeWords,
                            bool replace)
{
    FindInCardDialog dlg(text, replacement, matchCase, wholeWords, replace, parent);
    // The text is not trimmed, so a single space can be searched for. The arguments are written
    // only below this check, so a false return leaves all four as they were.
    if (dlg.exec() != QDialog::Accepted || dlg.text().isEmpty()) return false;
    text = dlg.text();
    replacement = dlg.replacement();
    matchCase = dlg.matchCase();
    wholeWords = dlg.wholeWords();
    return true;
}

}  // namespace qdx
