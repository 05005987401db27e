/*
 * Scans the shown card for URLs and carries out clicks on links. A click reaches RVJump from the
 * card pane; the dial and card handlers get the target first, then ClickAction decides between
 * anchors, refusals and questions. What is left goes through OpenableUrl to the replaceable
 * openUrl function. Scans run only with a card in an editor that is not read only.
 */
#include "mainwindow/links/LinksArea.h"

#include "core/UserPrompt.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/navigation/Navigation.h"
#include "richtext/Hyperlinks.h"
#include "richtext/ScanUrl.h"

#include <QAction>
#include <QDesktopServices>
#include <QMetaMethod>
#include <QTextDocument>
#include <QUrl>

namespace qdx {

LinksArea::LinksArea(QWidget& window, OpenCardFile& open, CardPane& pane, Navigation& nav, GroupTabArea& groups)
    : QObject(&window), m_window(&window), m_open(open), m_pane(pane), m_nav(nav), m_groups(groups)
{
    // Handed straight to the desktop: never through a shell.
    openUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    // The command starts a new undo history, while the scan the pane asks for keeps the user's
    // undo steps.
    connect(Action(&window, "ac_Edit_ScanURL"), &QAction::triggered, this, [this] { ScanURL(true, true); });
    connect(&m_pane, &CardPane::scanURLWanted, this, [this] { ScanURL(false, false); });
    connect(&m_pane, &CardPane::linkClicked, this, &LinksArea::RVJump);
    connect(&m_pane, &CardPane::cardShown, this, &LinksArea::UpdateScanAction);
    connect(&m_pane, &CardPane::lockApplied, this, &LinksArea::UpdateScanAction);
    UpdateScanAction();
}

void LinksArea::UpdateScanAction()
{
    Action(m_window, "ac_Edit_ScanURL")->setEnabled(m_pane.CurrentCard() && !m_pane.Editor()->isReadOnly());
}

void LinksArea::ScanURL(bool unhideHypertext, bool clearUndo)
{
    Q_UNUSED(unhideHypertext);
    if (!m_pane.CurrentCard() || m_pane.Editor()->isReadOnly()) return;
    RichDocument& doc = m_pane.Document();
    if (doc.isEmpty()) return;
    QTextDocument* text = doc.textDocument();
    const bool typing = !clearUndo;
    // A new QTextCursor stands at position 0, so the command moves the caret to the start; a scan
    // during typing must leave it where the user writes.
    if (!typing) {
        QTextCursor start(text);
        m_pane.Editor()->setTextCursor(start);
    }
    // When no link is found, neither the undo history nor the modified flags are touched.
    if (ScanUrls(*text) == 0) return;
    if (clearUndo) text->clearUndoRedoStacks();
    text->setModified(true);
    m_open.SetModified(true);
}

// True means the target was a dial link, not that a call went out: RVJump stops here even when
// openUrl fails.
bool LinksArea::Hyperlink_Dial(const QString& target)
{
    if (ClickAction(target) != LinkAction::Dial) return false;
    const QString number = ClickArgument(target);
    // The plus sign is exempt from encoding, so "+49 30" becomes "tel:+49%2030".
    if (isSignalConnected(QMetaMethod::fromSignal(&LinksArea::dialRequested))) Q_EMIT dialRequested(number);
    else openUrl(QStringLiteral("tel:") + QString::fromLatin1(QUrl::toPercentEncoding(number, "+")));
    return true;
}

bool LinksArea::Hyperlink_GoToCard(const QString& target)
{
    if (ClickAction(target) != LinkAction::GoToCard) return false;
    const QString title = ClickArgument(target);
    // The snapshot must come before the switch to all groups, because it records the tab being
    // left; when the title is not found, it leads back there.
    const tBookmark snapshot = m_nav.SetBookmark_sel();
    m_groups.GoToAllGroups();
    if (!m_nav.GoToCardByTitle(title)) {
        ShowInfo(QStringLiteral("card \"%1\" not found.").arg(title));
        m_nav.GoToBookmark_sel(snapshot);
    }
    return true;
}

void LinksArea::RVJump(const QString& target)
{
    if (Hyperlink_Dial(target) || Hyperlink_GoToCard(target)) return;
    switch (ClickAction(target)) {
    // The leading character is cut off: "#notes" scrolls to the anchor "notes".
    case LinkAction::Anchor: m_pane.Editor()->scrollToAnchor(target.trimmed().mid(1)); return;
    case LinkAction::Refuse:
        ShowWarning(QStringLiteral("This link is not opened, because it would run a script or inline data:\r\n") +
                    target);
        return;
    case LinkAction::AskFirst:
        if (!AskWarning(
                QStringLiteral("This link may start a program or open a file:\r\n%1\r\n\r\nOpen it?").arg(target)))
            return;
        break;
    default: break;
    }
    const QString url = OpenableUrl(target);
    if (!openUrl(url)) ShowError(QStringLiteral("Cannot open \"%1\".").arg(url));
}

}  // namespace qdx
