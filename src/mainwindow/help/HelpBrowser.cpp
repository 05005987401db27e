/*
 * Finds the folder of HTML help pages, shows a page by topic name, and routes the contents command
 * and F1 to it. HelpBrowser settles its folder once, when it is built, and turns a topic into a
 * file path below it. HelpArea creates that window on the first request and reuses it afterwards.
 * Each request first moves the window to the right owner, then loads the page, and only then
 * brings it to the front.
 */
#include "mainwindow/help/HelpBrowser.h"

#include "core/UserPrompt.h"
#include "mainwindow/base/HelpTopic.h"
#include "mainwindow/base/MainActions.h"
#include "settings/tLocations.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace qdx {

HelpBrowser::HelpBrowser(const QStringList& folders, QWidget* parent)
    : QDialog(parent), m_folder(FindHelpFolder(folders))
{
    setObjectName(QStringLiteral("Tf_Help"));
    setWindowTitle(QStringLiteral("Quiddex Help"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("tb_Help"));
    m_browser->setOpenExternalLinks(true);
    if (!m_folder.isEmpty()) m_browser->setSearchPaths({m_folder});

    auto* back = new QPushButton(QStringLiteral("Back"), this);
    auto* contents = new QPushButton(QStringLiteral("Contents"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // No page has been visited yet; backwardAvailable switches the button from here on.
    back->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(contents, &QPushButton::clicked, this, [this] { showTopic(ContentsTopic); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(contents);
    bar->addStretch(1);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);
    resize(720, 560);
}

QStringList HelpBrowser::HelpFolders(const tLocations& locations)
{
    // The program's own folder is searched before the data folders. The parts are joined without a
    // separator, so each location must already end in a slash: "/opt/app/" gives "/opt/app/help/".
    QStringList folders{locations.ProgramFolder + QStringLiteral("help/")};
    for (const QString& d : locations.DataFolders) folders << d + QStringLiteral("help/");
    return folders;
}

QString HelpBrowser::FindHelpFolder(const QStringList& folders)
{
    // The first folder with a contents page wins; one that holds other pages but no index.html is
    // passed over.
    for (const QString& f : folders)
        if (QFileInfo::exists(f + ContentsTopic + QStringLiteral(".html"))) return f;
    return QString();
}

bool HelpBrowser::showTopic(const QString& topic)
{
    const QString page = m_folder + topic + QStringLiteral(".html");
    // The empty folder is tested by itself because page would then be a bare "index.html", looked
    // up in the working directory.
    if (m_folder.isEmpty() || !QFileInfo::exists(page)) {
        ShowError(QStringLiteral("Help topic \"%1\" not found").arg(topic));
        return false;
    }
    m_browser->setSource(QUrl::fromLocalFile(page));
    return true;
}

// Only the last suffix is cut, so "a.b.html" gives "a.b". Before a page is loaded the result is
// empty.
QString HelpBrowser::currentTopic() const { return QFileInfo(m_browser->source().toLocalFile()).completeBaseName(); }

HelpArea::HelpArea(QWidget& window, const QStringList& folders)
    : QObject(&window), m_window(&window), m_folders(folders)
{
    QAction* contents = Action(&window, QStringLiteral("ac_Help_Contents"));
    contents->setEnabled(true);
    contents->setToolTip(QStringLiteral("Help Contents"));
    connect(contents, &QAction::triggered, this, &HelpArea::showContents);
    // Installed on the application, the filter sees events for every widget, dialogs included,
    // before they do.
    qApp->installEventFilter(this);
}

bool HelpArea::eventFilter(QObject* watched, QEvent* e)
{
    // The type test must precede the cast to QKeyEvent below. Objects that are not widgets, such
    // as native window objects, are let through.
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_F1 || k->modifiers() != Qt::NoModifier) return false;
    // The main window keeps its own F1 (the contents, or a page's topic).
    const QString topic = HelpTopicOf(static_cast<QWidget*>(watched), m_window);
    // Returning false lets the key travel on as usual; true, below, consumes it.
    if (topic.isEmpty()) return false;
    showTopic(topic);
    return true;
}

void HelpArea::showTopic(const QString& topic)
{
    // The QPointer turns null when an owning dialog deletes the browser with its children, so a
    // later request builds a new one.
    if (!m_browser) m_browser = new HelpBrowser(m_folders, m_window);
    // Asked from a modal dialog (Options), the help must not open behind it, blocked until the
    // dialog closes: it becomes the dialog's own window while the dialog is there.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* owner = modal && modal != m_browser ? modal : m_window;
    if (m_browser->parentWidget() != owner) {
        const bool visible = m_browser->isVisible();
        // Changing the parent hides a window, and the flags are passed again to keep it a separate
        // window; hence the show() after it.
        m_browser->setParent(owner, m_browser->windowFlags());
        if (visible) m_browser->show();
    }
    if (!m_browser->showTopic(topic)) return;
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
}

}  // namespace qdx
