/*
 * Builds the About box and handles its two links. The constructor creates the widgets as children
 * of the dialog and fills the credits from CreditsHtml, which is static and needs no dialog. The
 * home page link opens its address directly, while the mail link first asks whether the contact
 * form can be reached and falls back to a mailto address. Both go through the openUrl function
 * handed in by the caller.
 */
#include "mainwindow/about/tf_About.h"

#include "core/UserPrompt.h"
#include "mainwindow/base/AppIcon.h"
#include "mainwindow/base/AppInfo.h"
#include "mainwindow/base/HelpTopic.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "tools/WebAccess.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <zip.h>
#include <pugixml.hpp>

namespace qdx {

namespace {

// A literal of its own: a change of QDX_VERSION does not change this date.
const QString kVersionDate = QStringLiteral("(2015.05.12)");

}  // namespace

// The site and the function are the box's own copies, but web is kept by reference and must
// outlive the box.
tf_About::tf_About(WebAccess& web, WebSite site, std::function<bool(const QString&)> openUrl, QWidget* parent)
    : QDialog(parent), m_web(web), m_site(std::move(site)), m_openUrl(std::move(openUrl))
{
    // Stored as a property on the dialog, where HelpTopicOf finds it when it climbs from a focused
    // child widget.
    SetHelpTopic(this, "updates_about");
    setObjectName(QStringLiteral("tf_About"));
    setWindowTitle(QStringLiteral("About"));

    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    auto* name = new QLabel(kAppName, this);
    name->setObjectName(QStringLiteral("ProductName"));
    QFont big = name->font();
    // Scaled from the label's own font, so the name follows the desktop's font size: 10 points
    // become 18.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    name->setFont(big);
    auto* version = new QLabel(QStringLiteral("Version ") + kAppVersion, this);
    version->setObjectName(QStringLiteral("lbl_Version"));
    auto* date = new QLabel(kVersionDate, this);
    date->setObjectName(QStringLiteral("lbl_VersionDate"));
    m_url = new LinkLabel(QStringLiteral("visit Quiddex Web Site"), this);
    m_url->setObjectName(QStringLiteral("lbl_URL"));
    m_mail = new LinkLabel(QStringLiteral("mail to author"), this);
    m_mail->setObjectName(QStringLiteral("lbl_MailTo"));
    connect(m_url, &LinkLabel::clicked, this, &tf_About::VisitWebSite);
    connect(m_mail, &LinkLabel::clicked, this, &tf_About::MailToAuthor);

    auto* credits = new QTextBrowser(this);
    credits->setObjectName(QStringLiteral("tb_Credits"));
    // The credits carry their addresses as plain text. With this off, the browser would not leave
    // the page even if a link were added to them.
    credits->setOpenLinks(false);
    credits->setHtml(CreditsHtml());
    credits->setMinimumHeight(180);

    auto* buttons = new QDialogButtonBox(this);
    // The accept role makes the button box emit accepted, which closes the dialog below; the
    // explicit text keeps the caption "OK" on desktops that would translate it.
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    text->addWidget(date);
    text->addSpacing(8);
    text->addWidget(m_url);
    text->addWidget(m_mail);
    text->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(text, 1);
    // Given the dialog as parent, this becomes its layout; the nested layouts pass to it through
    // addLayout and need no parent of their own.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The stretch factor gives the credits the extra height when the dialog grows.
    layout->addWidget(credits, 1);
    layout->addWidget(buttons);
    resize(520, 440);
}

QString tf_About::CreditsHtml()
{
    const int pugi = PUGIXML_VERSION;
    // The macro holds the major version in thousands and the minor one in tens: 1140 gives 1140 /
    // 1000 = 1 and 140 / 10 = 14, shown as "1.14".
    const QString pugiVersion = QStringLiteral("%1.%2").arg(pugi / 1000).arg(pugi % 1000 / 10);
    // Qt and libzip report the version loaded at run time, while the pugixml number is fixed when
    // the program is compiled. A new library needs only another row here.
    const QString rows[][3] = {
        {QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
         QStringLiteral("GNU LGPL version 3 (The Qt Company Ltd. and other contributors)"),
         QStringLiteral("https://www.qt.io/")},
        {QStringLiteral("libzip ") + QString::fromLatin1(zip_libzip_version()),
         QStringLiteral("3-clause BSD licence (Dieter Baron and Thomas Klausner)"),
         QStringLiteral("https://libzip.org/")},
        {QStringLiteral("pugixml ") + pugiVersion, QStringLiteral("MIT licence (Arseny Kapoulkine)"),
         QStringLiteral("https://pugixml.org/")},
        {QStringLiteral("Hunspell"),
         QStringLiteral("GPL 2 / LGPL 2.1 / MPL 1.1 tri-licence (László Németh and others)"),
         QStringLiteral("https://hunspell.github.io/")},
        {QStringLiteral("Adwaita icon theme (card icons, toolbar icons)"),
         QStringLiteral("CC BY-SA 3.0 US or LGPL 3 (the GNOME Project)"),
         QStringLiteral("https://gitlab.gnome.org/GNOME/adwaita-icon-theme")},
    };
    QString html = QStringLiteral("<p>%1 %2 is built with:</p><table cellspacing=\"4\">").arg(kAppName, kAppVersion);
    for (const auto& r : rows)
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2<br>%3</td></tr>")
                    .arg(r[0].toHtmlEscaped(), r[1].toHtmlEscaped(), r[2].toHtmlEscaped());
    html += QStringLiteral("</table>");
    return html;
}

void tf_About::VisitWebSite()
{
    // Calling an empty std::function throws, so a box made without one ignores the click.
    if (m_openUrl) m_openUrl(m_site.HomePage());
}

void tf_About::MailToAuthor()
{
    // The answer comes later, when the box may be closed: the callback holds copies only.
    const QString form = m_site.ContactForm();
    // A local copy for the lambda to capture; capturing m_openUrl itself would capture this.
    const std::function<bool(const QString&)> open = m_openUrl;
    m_web.TestReachable(form, [form, open](bool reachable) {
        if (!open) return;
        if (reachable) {
            open(form);
            return;
        }
        // The form cannot be reached, so the user sees these tips before the mail program starts.
        // Declining the prompt ends here without opening anything.
        const QString tips =
            QStringLiteral("Some tips that will speed up answering process: ") + QStringLiteral("\r\n\r\n") +
            QStringLiteral(
                "Be precise: include the Quiddex and Windows versions in your message. Describe in detail "
                "what steps you take and what happens (or does not) and exactly what error messages you "
                "get.");
        if (!AskInfo(tips)) return;
        // The subject contains a space and must be percent-encoded to stay one valid address:
        // "Quiddex 2.0" becomes "Quiddex%202.0". The encoded bytes are plain ASCII, so fromLatin1
        // loses nothing.
        const QString subject = kAppName + u' ' + kAppVersion;
        open(QStringLiteral("mailto:") + WebSite::ContactAddress + QStringLiteral("?subject=") +
             QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    });
}

}  // namespace qdx
