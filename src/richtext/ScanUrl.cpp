/*
 * Finds addresses in the body's text and formats them as links. A body owned by a RichDocument
 * goes to that document's overload; otherwise the text fragments are searched first and the hits
 * are then formatted in one edit block.
 */
#include "richtext/ScanUrl.h"

#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace qdx {

int ScanUrls(QTextDocument& body)
{
    // This has to come first, because plain anchors would bypass the style sheet of a rich body.
    if (RichDocument* rich = RichDocument::owning(&body)) return ScanUrls(*rich);
    // A document without a style sheet: the links are plain Qt anchors.
    struct Link {
        int from, to;
        QString target;
    };
    // Gathered before any change: formatting a range splits fragments, which would upset the
    // iterators below. Formatting adds no characters, so the stored positions stay right.
    QList<Link> links;
    for (QTextBlock b = body.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat cf = fr.charFormat();
            // Existing links, images and other objects are passed over, so a second run does not
            // link the same address again.
            if (cf.isAnchor() || cf.isImageFormat() || cf.objectType() != QTextFormat::NoObject) continue;
            for (const FoundAddress& a : FindAddresses(fr.text()))
                links.append({fr.position() + a.start, fr.position() + a.start + a.length, a.target});
        }
    QTextCursor c(&body);
    c.beginEditBlock();
    for (const Link& l : links) {
        c.setPosition(l.from);
        c.setPosition(l.to, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setAnchor(true);
        f.setAnchorHref(l.target);
        f.setProperty(RichProp::Tag, l.target);
        f.setFontUnderline(true);
        f.setForeground(QColor(0, 0, 255));
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
    return int(links.size());
}

}  // namespace qdx
