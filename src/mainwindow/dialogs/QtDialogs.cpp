/*
 * Shows each dialog modally over m_window and hands the user's choice back to the caller. A call
 * fills the dialog or a copy of the current values, runs it, and returns the result, or nullopt
 * when the user cancels; the caller's own values are never touched, so a cancelled dialog leaves
 * nothing to undo. Two methods show nothing themselves but return a callable that asks later,
 * during an import.
 */
#include "mainwindow/dialogs/QtDialogs.h"

#include "mainwindow/commands/Tf_Rename.h"
#include "mainwindow/editor/BackgroundDialog.h"
#include "mainwindow/editor/FindInCardDialog.h"
#include "mainwindow/editor/HyperlinkDialog.h"
#include "mainwindow/editor/ParagraphDialog.h"
#include "mainwindow/editor/SymbolDialog.h"
#include "mainwindow/import/Tdlg_Merge.h"
#include "mainwindow/import/Tf_Import_txt.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace qdx {

std::optional<DuplicateRequest> QtDialogs::duplicateCard(const QString& currentTitle, int selectedRows)
{
    // The dialog lives on the stack, so its request has to be read out before the method returns.
    // Filling it comes before exec, which blocks until the user closes it.
    Tf_Duplicate dlg(m_window);
    dlg.prepare(currentTitle, selectedRows);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.request();
}

std::optional<BatchRenameOptions> QtDialogs::renameCards()
{
    Tf_Rename dlg(m_window);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.options();
}

std::optional<CardPropertiesValues> QtDialogs::cardProperties(const TCard& card, int selectedRows)
{
    Tdlg_Card_Properties dlg(m_window);
    dlg.load(card, selectedRows);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.values();
}

bool QtDialogs::lockWarning(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, m_window);
    auto* dontShow = new QCheckBox(QStringLiteral("Do not show this warning again"), &box);
    box.setCheckBox(dontShow);
    box.exec();
    // The tick counts however the box was closed, by OK or by Escape. The check box belongs to the
    // box, so it is read while the box still exists.
    return dontShow->isChecked();
}

std::optional<GroupPropertiesResult> QtDialogs::groupProperties(const GroupPropertiesSetup& setup)
{
    return Tdlg_Group_Properties::Asker(m_window)(setup);
}

DuplicateAsker QtDialogs::duplicatesAsker() { return MakeDuplicateAsker(m_window); }

TxtWizard QtDialogs::textImportWizard()
{
    // Captures the window pointer rather than this, so the returned wizard may outlive this
    // object, though not the window. The settings pass through by reference.
    return [window = m_window](const QStringList& lines, TxtImportSettings& settings) {
        return RunTextImportWizard(window, lines, settings);
    };
}

std::optional<QFont> QtDialogs::font(const QFont& current)
{
    bool ok = false;
    const QFont r = QFontDialog::getFont(&ok, current, m_window);
    return ok ? std::optional<QFont>(r) : std::nullopt;
}

std::optional<QColor> QtDialogs::color(const QColor& current)
{
    // An invalid current colour opens the dialog on black. Qt reports Cancel as an invalid colour,
    // so validity decides between a value and nullopt.
    const QColor r = QColorDialog::getColor(current.isValid() ? current : Qt::black, m_window);
    return r.isValid() ? std::optional<QColor>(r) : std::nullopt;
}

std::optional<ParaStyle> QtDialogs::paragraph(const ParaStyle& current, int page)
{
    // The edit works on a copy, so what a cancelled dialog changed is thrown away with it.
    ParaStyle p = current;
    if (!ParagraphDialog::edit(m_window, p, page)) return std::nullopt;
    return p;
}

std::optional<QString> QtDialogs::symbol() { return SymbolDialog::choose(m_window); }

std::optional<HyperlinkValues> QtDialogs::hyperlink(const HyperlinkValues& current)
{
    HyperlinkValues v = current;
    if (!HyperlinkDialog::edit(m_window, v.text, v.target)) return std::nullopt;
    return v;
}

std::optional<int> QtDialogs::pasteFormat(const QStringList& kinds)
{
    bool ok = false;
    const QString k =
        QInputDialog::getItem(m_window, QStringLiteral("Paste Special"), QStringLiteral("As:"), kinds, 0, false, &ok);
    // The list is not editable, so the text is one of kinds; its position there is the answer.
    // With kinds A, B, C, choosing B gives 1.
    return ok ? std::optional<int>(int(kinds.indexOf(k))) : std::nullopt;
}

std::optional<FindValues> QtDialogs::find(const FindValues& current, bool replace)
{
    FindValues v = current;
    if (!FindInCardDialog::edit(m_window, v.text, v.replacement, v.matchCase, v.wholeWords, replace))
        return std::nullopt;
    return v;
}

std::optional<Background> QtDialogs::background(const Background& current)
{
    Background bg = current;
    if (!RunBackgroundDialog(m_window, bg)) return std::nullopt;
    return bg;
}

}  // namespace qdx
