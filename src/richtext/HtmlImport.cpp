// HTML in: QTextDocument parses it, and its formats become styles of our sheet.

#include "richtext/HtmlLimits.h"
#include "richtext/RichDocument.h"
#include "richtext/RichInternal.h"

#include <QBuffer>
#include <QImage>

namespace qdx {

using namespace detail;

namespace {

struct Importer {
    RichDocument& doc;
    const QTextDocument& src;

    int textStyle(const QTextCharFormat& f)
    {
        StyleSheet& sheet = doc.styleSheet();
        TextStyle base = sheet.textStyles.value(0);
        base.name = QStringLiteral("Font Style");
        base.standard = false;
        const TextStyle s = TextStyle::fromFormat(f, base);
        const int found = sheet.findTextStyle(s);
        if (found >= 0) return found;
        sheet.textStyles.append(s);
        return int(sheet.textStyles.size() - 1);
    }

    int paraStyle(const QTextBlockFormat& f)
    {
        StyleSheet& sheet = doc.styleSheet();
        ParaStyle base = sheet.paraStyles.value(0);
        base.name = QStringLiteral("Paragraph Style");
        base.standard = false;
        const ParaStyle p = ParaStyle::fromFormat(f, base);
        const int found = sheet.findParaStyle(p);
        if (found >= 0) return found;
        sheet.paraStyles.append(p);
        return int(sheet.paraStyles.size() - 1);
    }

    int listStyle(const QTextListFormat& f)
    {
        ListStyle ls;
        ls.name = QStringLiteral("List Style");
        ls.standard = false;
        ListLevel level;
        switch (f.style()) {
        case QTextListFormat::ListDecimal: level.type = ListType::Decimal; break;
        case QTextListFormat::ListLowerAlpha: level.type = ListType::LowerAlpha; break;
        case QTextListFormat::ListUpperAlpha: level.type = ListType::UpperAlpha; break;
        case QTextListFormat::ListLowerRoman: level.type = ListType::LowerRoman; break;
        case QTextListFormat::ListUpperRoman: level.type = ListType::UpperRoman; break;
        default: level.type = ListType::Bullet; break;
        }

        ls.levels.append(level);
        return doc.styleSheet().findOrAddListStyle(ls);
    }

    void scope(QTextFrame::iterator it, BodyBuilder& b, int depth)
    {
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* frame = it.currentFrame()) {
                auto* t = qobject_cast<QTextTable*>(frame);
                if (!t || depth > 16) continue;
                QTextTable* dst = b.table(t->rows(), t->columns(), defaultTableFormat());
                for (int r = 0; r < t->rows(); ++r)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        if (cell.row() != r || cell.column() != c) continue;
                        if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                            dst->mergeCells(r, c, cell.rowSpan(), cell.columnSpan());
                    }
                for (int r = 0; r < t->rows(); ++r)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        if (cell.row() != r || cell.column() != c) continue;
                        BodyBuilder cb = b.cell(dst, r, c);
                        scope(cell.begin(), cb, depth + 1);
                    }
                b.endTable(dst);
                continue;
            }
            const QTextBlock block = it.currentBlock();
            const QTextBlockFormat bf = block.blockFormat();
            if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) b.pageBreak();
            int listNo = -1, level = 0;
            if (QTextList* l = block.textList()) {
                listNo = listStyle(l->format());
                level = std::max(0, l->format().indent() - 1);
            }
            b.startParagraph(paraStyle(bf), textStyle(block.charFormat()), listNo, level);
            for (auto fit = block.begin(); !fit.atEnd(); ++fit) {
                const QTextFragment fr = fit.fragment();
                const QTextCharFormat cf = fr.charFormat();
                const QString tag = cf.isAnchor() ? cf.anchorHref() : QString();
                if (cf.isImageFormat()) {
                    const QTextImageFormat imf = cf.toImageFormat();
                    const QVariant res = src.resource(QTextDocument::ImageResource, QUrl(imf.name()));
                    PictureData p;
                    if (res.userType() == QMetaType::QByteArray) p.data = res.toByteArray();
                    else if (res.userType() == QMetaType::QImage) {
                        QBuffer buf(&p.data);
                        buf.open(QIODevice::WriteOnly);
                        res.value<QImage>().save(&buf, "PNG");
                    }
                    p.format = detectPictureFormat(p.data);
                    if (p.format.isEmpty()) continue;
                    if (imf.hasProperty(QTextFormat::ImageWidth)) p.width = int(imf.width());
                    if (imf.hasProperty(QTextFormat::ImageHeight)) p.height = int(imf.height());
                    b.picture(p, textStyle(cf), tag);
                    continue;
                }
                QString text = fr.text();
                text.remove(QChar::ObjectReplacementCharacter);
                b.text(text, textStyle(cf), tag);
            }
            if (isHorizontalLine(bf)) b.horizontalLine();
        }
    }
};

}  // namespace

bool RichDocument::loadHtml(const QString& html, QString* error)
{
    clear();
    if (const QString beyond = HtmlBeyondLimits(html); !beyond.isEmpty()) {
        if (error) *error = QStringLiteral("the HTML is too complex to import: %1").arg(beyond);
        return false;
    }
    QTextDocument src;
    src.setHtml(html);
    Importer imp{*this, src};
    BodyBuilder b(*this, QTextCursor(m_doc.get()), true);
    imp.scope(src.rootFrame()->begin(), b, 0);
    m_cursor = QTextCursor(m_doc.get());
    m_doc->setModified(false);
    return true;
}

}  // namespace qdx
