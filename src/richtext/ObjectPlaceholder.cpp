/*
 * Draws embedded foreign objects as dashed grey boxes labelled with their class name.
 * ShowObjectPlaceholders registers one handler per document layout, which the layout then asks for
 * the size and the drawing of each such object. The label is looked up anew on each call through
 * the object's number in the text format, so the handler keeps no state of its own.
 */
#include "richtext/ObjectPlaceholder.h"

#include "core/XmlTree.h"
#include "richtext/RichDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>

namespace qdx {

// Takes the first of the three attributes that is not empty, in this order, then the element's own
// name; null gives an empty string.
QString ObjectClassName(const XmlElement* object)
{
    if (!object) return {};
    for (const char* name : {"class", "classname", "progid"})
        if (const QString v = object->attributeQ(name); !v.isEmpty()) return v;
    return object->nameQ();
}

namespace {

// The layout finds the interface by qobject_cast, so both macros are required for registration to
// work.
class Placeholder : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override
    {
        const QFontMetricsF fm(format.toCharFormat().font());
        // At least 80 wide: a label of 50 gives 80, one of 100 gives 116. drawObject must use the
        // same font and label to fit.
        return {std::max<qreal>(80, fm.horizontalAdvance(label(doc, format)) + 16), fm.height() + 8};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int, const QTextFormat& format) override
    {
        painter->save();
        painter->setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
        painter->setBrush(QColor(0xf0, 0xf0, 0xf0));
        // Moving the edges in by half a pixel keeps the one pixel outline inside the rectangle.
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->setPen(QColor(0x40, 0x40, 0x40));
        painter->setFont(format.toCharFormat().font());
        painter->drawText(rect, Qt::AlignCenter, label(doc, format));
        painter->restore();
    }

private:
    static QString label(QTextDocument* doc, const QTextFormat& format)
    {
        const RichDocument* rich = RichDocument::owning(doc);
        const QString name =
            rich ? ObjectClassName(rich->storedObject(format.intProperty(RichProp::ObjectId))) : QString();
        return name.isEmpty() ? QStringLiteral("[object]") : QLatin1Char('[') + name + QLatin1Char(']');
    }
};

}  // namespace

void ShowObjectPlaceholders(QTextDocument* document)
{
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    // Makes repeated calls harmless. A document given a new layout needs another call, as handlers
    // belong to the layout.
    if (layout->handlerForObject(kForeignObjectType)) return;
    // The layout is the parent and deletes the handler with itself.
    layout->registerHandler(kForeignObjectType, new Placeholder(layout));
}

}  // namespace qdx

#include "ObjectPlaceholder.moc"
