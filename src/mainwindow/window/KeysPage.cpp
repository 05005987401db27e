#include "mainwindow/window/KeysPage.h"

namespace qdx {

QString KeysPageCaption(const char* caption)
{
    QString text = QString::fromUtf8(caption);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" is a literal ampersand, a single one marks the accelerator.
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) out += text[++i];
            continue;
        }
        out += text[i];
    }
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' '))) out.chop(1);
    return out.simplified();
}

QString KeysPageHtml(std::span<const MainActionSpec> table)
{
    QString rows;
    for (const MainActionSpec& s : table) {
        if (!s.Key) continue;
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n")
                    .arg(QString::fromLatin1(s.Key).toHtmlEscaped(), KeysPageCaption(s.Caption).toHtmlEscaped());
    }
    return QStringLiteral(
               "<html>\n<head><title>Keyboard keys</title></head>\n<body>\n<h1>Keyboard keys</h1>\n"
               "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\n"
               "<tr><th>Key</th><th>Command</th></tr>\n") +
           rows +
           QStringLiteral(
               "</table>\n"
               "<p>While the card editor has the focus, Ctrl+A selects the card's text and F3 finds the "
               "next match of Find in Card; the editor's own keys (Ctrl+B, Ctrl+Z and the others) are "
               "shown beside its commands in the menus.</p>\n"
               "<p><a href=\"index.html\">Contents</a></p>\n</body>\n</html>\n");
}

}  // namespace qdx
