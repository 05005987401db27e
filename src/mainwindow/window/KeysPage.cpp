/*
 * Turns the two command tables into one HTML text. Row() passes each key through KeysPageKey() and
 * each caption through KeysPageCaption() and escapes the results, Table() wraps the collected
 * rows, and KeysPageHtml() joins the parts. Nothing is written to disk here; the caller gets the
 * string.
 */
#include "mainwindow/window/KeysPage.h"

#include <QKeySequence>
#include <QStringList>

namespace qdx {

QString KeysPageCaption(const char* caption)
{
    QString text = QString::fromUtf8(caption);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" is a literal ampersand, a single one marks the accelerator.
        if (text[i] == QLatin1Char('&')) {
            // The second ampersand is consumed here, so it is not taken for a mark on the next
            // round: "A && B" gives "A & B", while "Save &As..." ends as "Save As". A lone
            // ampersand at the end is dropped.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) out += text[++i];
            continue;
        }
        out += text[i];
    }
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' '))) out.chop(1);
    // Inner runs of spaces shrink to one, as in "&Default  Formatting".
    return out.simplified();
}

QString KeysPageKey(const char* key)
{
    QStringList keys;
    // Written as Qt writes them, so "Shift+Alt+1" reads as the menus show it.
    for (const QKeySequence& k : QKeySequence::listFromString(QString::fromLatin1(key)))
        keys << k.toString(QKeySequence::PortableText);
    return keys.join(QStringLiteral(" or "));
}

namespace {

QString Row(const char* key, const char* caption)
{
    // Both texts go in through a single arg() call, so a percent sign with a digit inside the key
    // text is not taken for the second placeholder. Escaping comes last, after the ampersand marks
    // are gone.
    return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n")
        .arg(KeysPageKey(key).toHtmlEscaped(), KeysPageCaption(caption).toHtmlEscaped());
}

QString Table(const QString& rows)
{
    return QStringLiteral(
               "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\n"
               "<tr><th>Key</th><th>Command</th></tr>\n") +
           rows + QStringLiteral("</table>\n");
}

}  // namespace

QString KeysPageHtml(std::span<const MainActionSpec> window, std::span<const EditorActionSpec> editor)
{
    QString windowRows;
    for (const MainActionSpec& s : window) {
        // A null key means the command has none and gets no row.
        if (s.Key) windowRows += Row(s.Key, s.Caption);
    }
    QString editorRows;
    for (const EditorActionSpec& s : editor) {
        if (s.Key) editorRows += Row(s.Key, s.Caption);
    }
    return QStringLiteral("<html>\n<head><title>Keyboard keys</title></head>\n<body>\n<h1>Keyboard keys</h1>\n") +
           Table(windowRows) +
           QStringLiteral(
               "<h2>In the card editor</h2>\n"
               "<p>These keys act while the card's text has the focus. There, Ctrl+A selects the card's "
               "text and F3 finds the next match of Find in Card.</p>\n") +
           Table(editorRows) + QStringLiteral("<p><a href=\"index.html\">Contents</a></p>\n</body>\n</html>\n");
}

}  // namespace qdx
