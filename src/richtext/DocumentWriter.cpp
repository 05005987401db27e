/*
 * Holds what document writers share: a base that turns a rendered document into bytes, and the
 * helpers that spell list markers. Both toByteArray() and write() clear the last error and then
 * call render(), which the derived writer supplies. The marker helpers work on the toolkit's list
 * objects and keep no state, with listMarker() counting the item and listNumberText() spelling the
 * number.
 */
#include "richtext/DocumentWriter.h"

#include "core/SafeFile.h"
#include "richtext/RichInternal.h"

#include <QIODevice>

namespace qdx {

DocumentWriter::DocumentWriter(const RichDocument& doc) : m_doc(doc) {}

DocumentWriter::~DocumentWriter() = default;

QByteArray DocumentWriter::toByteArray()
{
    m_error.clear();
    return render();
}

bool DocumentWriter::write(QIODevice* device)
{
    m_error.clear();
    // Checked before render(), so a null or read-only device costs no rendering.
    if (!device || !device->isWritable()) {
        m_error = QStringLiteral("The output is not open for writing.");
        return false;
    }
    const QByteArray bytes = render();
    // A short count is a failure too; the bytes the device did accept stay in it.
    if (device->write(bytes) != bytes.size()) {
        m_error = WriteErrorText(*device);
        if (m_error.isEmpty() || m_error == QLatin1String("Unknown error"))
            m_error = QStringLiteral("The output could not be written.");
        return false;
    }
    return true;
}

namespace detail {

QString listNumberText(int n, QTextListFormat::Style style)
{
    auto alpha = [](int v, bool upper) {
        QString s;
        // There is no zero digit, hence the v - 1 in both places: 28 gives 'b', then 27 / 26 = 1
        // gives 'a', so "ab". Values below 1 read as 1.
        for (v = std::max(v, 1); v > 0; v = (v - 1) / 26) s.prepend(QChar((upper ? 'A' : 'a') + (v - 1) % 26));
        return s;
    };
    auto roman = [](int v, bool upper) {
        static const std::pair<int, const char*> table[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        QString s;
        // Numbers outside 1 to 3999 take the nearest end: 0 gives "i".
        v = std::clamp(v, 1, 3999);
        for (const auto& [value, text] : table)
            while (v >= value) {
                s += QLatin1String(text);
                v -= value;
            }
        return upper ? s.toUpper() : s;
    };
    switch (style) {
    case QTextListFormat::ListLowerAlpha: return alpha(n, false);
    case QTextListFormat::ListUpperAlpha: return alpha(n, true);
    case QTextListFormat::ListLowerRoman: return roman(n, false);
    case QTextListFormat::ListUpperRoman: return roman(n, true);
    default: return QString::number(n);
    }
}

QString listMarker(const QTextBlock& block)
{
    QTextList* l = block.textList();
    if (!l) return {};
    const QTextListFormat f = l->format();
    // itemNumber() counts from 0, so the third item of a list starting at 5 is 2 + 5 = 7.
    const int n = l->itemNumber(block) + (f.hasProperty(RichProp::ListStart) ? f.intProperty(RichProp::ListStart) : 1);
    switch (f.style()) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman: return f.numberPrefix() + listNumberText(n, f.style()) + f.numberSuffix();
    default: {
        const QString bullet = f.stringProperty(RichProp::ListBullet);
        return bullet.isEmpty() ? QStringLiteral("\u2022") : bullet;
    }
    }
}

}  // namespace detail

}  // namespace qdx
