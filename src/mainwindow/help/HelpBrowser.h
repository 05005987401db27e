#pragma once

// The in-app help: HTML pages installed with the program, shown by topic name in a browser
// window of our own. F1 and the Getting Started links open it.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTextBrowser;

namespace qdx {

struct tLocations;

class HelpBrowser : public QDialog {
    Q_OBJECT
public:
    static inline const QString ContentsTopic = QStringLiteral("index");

    // folders: where the pages may be, searched in order.
    explicit HelpBrowser(const QStringList& folders, QWidget* parent = nullptr);

    // The folder that holds the contents page, or empty.
    static QString FindHelpFolder(const QStringList& folders);
    static QStringList HelpFolders(const tLocations& locations);

    // Shows the page of the topic; false (with an error box) when there is none.
    bool showTopic(const QString& topic);
    QString currentTopic() const;
    QTextBrowser* browser() const { return m_browser; }

private:
    QString m_folder;
    QTextBrowser* m_browser;
};

// Owns the help commands of the window.
class HelpArea : public QObject {
    Q_OBJECT
public:
    HelpArea(QWidget& window, const QStringList& folders);
    void showContents() { showTopic(HelpBrowser::ContentsTopic); }
    void showTopic(const QString& topic);
    HelpBrowser* browser() const { return m_browser; }

protected:
    // F1 in a dialog that names its help topic opens that topic.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* m_window;
    QStringList m_folders;
    QPointer<HelpBrowser> m_browser;  // goes with a dialog it was opened from
};

}  // namespace qdx
