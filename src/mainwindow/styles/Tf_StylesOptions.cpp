/*
 * Shows two tabs of checkable property names, one for text and one for paragraph styles, and turns
 * the ticks back into ignore sets. The list widgets themselves hold the state: fill writes a set
 * into the check marks, and ignoreOf reads the marks whenever a set is asked for. The sets can
 * therefore be read after the dialog has closed, as long as the dialog object exists.
 */
#include "mainwindow/styles/Tf_StylesOptions.h"

#include "core/UserPrompt.h"
#include "mainwindow/base/HelpTopic.h"
#include "richtext/StyleProperties.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qdx {

tf_StylesOptions::tf_StylesOptions(const QSet<QString>& textIgnore, const QSet<QString>& paraIgnore, QWidget* parent)
    : QDialog(parent)
{
    SetHelpTopic(this, "Editing_Styles");
    setObjectName(QStringLiteral("tf_StylesOptions"));
    setWindowTitle(QStringLiteral("Apply Styles Options"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->addTab(buildPage(true), QStringLiteral("Text"));
    tabs->addTab(buildPage(false), QStringLiteral("Paragraph"));
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // buildPage has to run first: it sets m_text and m_para, which are null until then and which
    // fill uses at once.
    fill(m_text, true, textIgnore);
    fill(m_para, false, paraIgnore);
}

QWidget* tf_StylesOptions::buildPage(bool text)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    const QString what = text ? QStringLiteral("text") : QStringLiteral("paragraph");
    const QString selected = text ? QStringLiteral("selected text") : QStringLiteral("selected paragraph");
    auto* note = new QLabel(QStringLiteral("Only checked attributes will be used for %1 comparision, when apply style "
                                           "\"to all like selected\".\r\n\r\nIf these attributes are the same as in "
                                           "%2, it is considered, that style should be applied.")
                                .arg(what, selected),
                            page);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* list = new QListWidget(page);
    list->setObjectName(text ? QStringLiteral("clb_Text") : QStringLiteral("clb_Para"));
    layout->addWidget(list, 1);
    auto* restore = new QLabel(QStringLiteral("<a href=\"#\">Restore Defaults</a>"), page);
    restore->setObjectName(text ? QStringLiteral("lbl_RestoreText") : QStringLiteral("lbl_RestorePara"));
    // Refusing the warning leaves both the ticks and the flag alone. Confirming refills just this
    // page, so ticks changed by hand here are lost while the other page keeps its own.
    connect(restore, &QLabel::linkActivated, this, [this, text, list] {
        if (!AskWarning(text ? QStringLiteral("All Text style settings will be changed to Default")
                             : QStringLiteral("All Paragraph style settings will be changed to Default")))
            return;
        fill(list, text, text ? defaultTextIgnoreSet() : defaultParaIgnoreSet());
        (text ? m_textRestored : m_paraRestored) = true;
    });
    layout->addWidget(restore);
    (text ? m_text : m_para) = list;
    return page;
}

// Clearing first lets Restore Defaults refill the same list without doubled rows. Rows come from
// the known property names, so a name in ignore that is not among them gets no row and is missing
// from the set read back later.
void tf_StylesOptions::fill(QListWidget* list, bool text, const QSet<QString>& ignore)
{
    list->clear();
    for (const QString& name : text ? sameTextPropertyNames() : sameParaPropertyNames()) {
        auto* item = new QListWidgetItem(name, list);
        // Without ItemIsSelectable a row can be ticked but not selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(ignore.contains(name) ? Qt::Unchecked : Qt::Checked);
    }
}

// The inverse of fill: with rows A, B and C and only B ticked, the result is {A, C}. With all rows
// ticked it is empty.
QSet<QString> tf_StylesOptions::ignoreOf(const QListWidget* list)
{
    QSet<QString> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() != Qt::Checked) out.insert(list->item(i)->text());
    return out;
}

QSet<QString> tf_StylesOptions::TextIgnoreSet() const { return ignoreOf(m_text); }
QSet<QString> tf_StylesOptions::ParaIgnoreSet() const { return ignoreOf(m_para); }

}  // namespace qdx
