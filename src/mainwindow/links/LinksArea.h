#pragma once

// Links in the card editor: "Scan URL", the rescan after a finished word or a paste, and what
// a click on a link does (open it, dial it, go to a card), asking before anything that could
// start a program.

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace qdx {

class CardPane;
class GroupTabArea;
class Navigation;
class OpenCardFile;

class LinksArea : public QObject {
    Q_OBJECT
public:
    LinksArea(QWidget& window, OpenCardFile& open, CardPane& pane, Navigation& nav, GroupTabArea& groups);

    // Scans the current card. clearUndo: the scan starts a fresh undo history.
    void ScanURL(bool unhideHypertext, bool clearUndo);
    void RVJump(const QString& target);
    bool Hyperlink_Dial(const QString& target);
    bool Hyperlink_GoToCard(const QString& target);

    // Opens a URL on the desktop; tests put a recorder here.
    std::function<bool(const QString&)> openUrl;

Q_SIGNALS:
    // A number to dial; without a listener the system dialer gets a tel: URL.
    void dialRequested(const QString& number);

private:
    void UpdateScanAction();

    QWidget* m_window;
    OpenCardFile& m_open;
    CardPane& m_pane;
    Navigation& m_nav;
    GroupTabArea& m_groups;
};

}  // namespace qdx
