#pragma once

// The About box: name, version, the two links to the maker, and the licences of what the
// program is built with.

#include "tools/VersionCheck.h"

#include <QDialog>

#include <functional>

class QLabel;
class QTextBrowser;

namespace qdx {

class LinkLabel;
class WebAccess;

class tf_About : public QDialog {
    Q_OBJECT
public:
    tf_About(WebAccess& web, WebSite site, std::function<bool(const QString&)> openUrl, QWidget* parent = nullptr);

    LinkLabel* UrlLink() const { return m_url; }
    LinkLabel* MailLink() const { return m_mail; }

    // The libraries and pictures the program uses, with their licences, as HTML.
    static QString CreditsHtml();

    // "visit Quiddex Web Site" and "mail to author".
    void VisitWebSite();
    void MailToAuthor();

private:
    WebAccess& m_web;
    WebSite m_site;
    std::function<bool(const QString&)> m_openUrl;
    LinkLabel* m_url = nullptr;
    LinkLabel* m_mail = nullptr;
};

}  // namespace qdx
