/*
 * Finds, measures and resizes the picture that a selection covers. A picture is one character
 * whose format holds its file bytes and, when a size was given, a width and height.
 * selectedImage() is the single test for that; reading the sizes, locating the picture on the page
 * and resizing it all start there. Resizing changes the format alone and leaves the bytes as they
 * are.
 */
#include "richtext/PictureSize.h"

#include "richtext/RichDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qdx {

namespace {

std::optional<QTextImageFormat> selectedImage(const QTextCursor& cursor)
{
    if (cursor.selectionEnd() - cursor.selectionStart() != 1) return std::nullopt;
    QTextCursor at(cursor);
    // A cursor's charFormat() describes the character before it, so the copy is put at the end of
    // the selection, behind the picture.
    at.setPosition(cursor.selectionEnd());
    const QTextCharFormat f = at.charFormat();
    if (!f.isImageFormat() || !f.hasProperty(RichProp::PictureData)) return std::nullopt;
    return f.toImageFormat();
}

}  // namespace

std::optional<SelectedPicture> PictureInSelection(const QTextCursor& cursor)
{
    const auto f = selectedImage(cursor);
    if (!f) return std::nullopt;
    SelectedPicture p;
    // Bytes that cannot be decoded give a natural size of 0 x 0.
    p.natural = QImage::fromData(f->property(RichProp::PictureData).toByteArray()).size();
    p.shown = QSize(f->hasProperty(QTextFormat::ImageWidth) ? int(f->width()) : p.natural.width(),
                    f->hasProperty(QTextFormat::ImageHeight) ? int(f->height()) : p.natural.height());
    return p;
}

std::optional<QRectF> PictureRect(QTextDocument* document, int position)
{
    // characterCount() includes the closing paragraph end, so with a single picture in the
    // document only position 0 is accepted.
    if (position < 0 || position + 1 >= document->characterCount()) return std::nullopt;
    QTextCursor c(document);
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    const auto image = selectedImage(c);
    if (!image) return std::nullopt;
    const QTextBlock block = document->findBlock(position);
    const QTextLayout* layout = block.layout();
    const int at = position - block.position();
    const QTextLine line = layout ? layout->lineForTextPosition(at) : QTextLine();
    if (!line.isValid()) return std::nullopt;
    const QRectF box = document->documentLayout()->blockBoundingRect(block);
    // In right-to-left text the two edges are swapped, hence the minimum and the absolute width
    // below.
    const qreal x0 = line.cursorToX(at), x1 = line.cursorToX(at + 1);
    qreal height = image->height();
    if (!image->hasProperty(QTextFormat::ImageHeight)) {
        QByteArray bytes = image->property(RichProp::PictureData).toByteArray();
        QBuffer data(&bytes);
        height = QImageReader(&data).size().height();
    }
    height = std::clamp(height, qreal(1), line.ascent());
    // A picture stands on the line's base line.
    return QRectF(box.left() + std::min(x0, x1), box.top() + line.y() + line.ascent() - height, std::abs(x1 - x0),
                  height);
}

std::optional<QSize> ParsePictureSize(const QString& text, const QSize& natural)
{
    static const QRegularExpression percent(QStringLiteral("^\\s*(\\d{1,4})\\s*%\\s*$"));
    static const QRegularExpression pixels(QStringLiteral("^\\s*(\\d{1,5})\\s*(?:[xX×]\\s*(\\d{1,5}))?\\s*$"));
    QSize size;
    if (const auto m = percent.match(text); m.hasMatch()) {
        const double f = m.captured(1).toDouble() / 100.0;
        size = QSize(int(std::lround(natural.width() * f)), int(std::lround(natural.height() * f)));
    } else if (const auto m = pixels.match(text); m.hasMatch()) {
        const int w = m.captured(1).toInt();
        // With a natural size of 600 x 400, "300" gives 300 x 200. An unknown natural width leaves
        // the height at 0, which the range check refuses.
        const int h = m.captured(2).isEmpty() && natural.width() > 0
                          ? int(std::lround(double(w) * natural.height() / natural.width()))
                          : m.captured(2).toInt();
        size = QSize(w, h);
    } else {
        return std::nullopt;
    }
    const auto fits = [](int v) { return v >= 1 && v <= 10000; };
    // Rounding can give 0: 1% of 30 pixels is 0.3, and is refused.
    if (!fits(size.width()) || !fits(size.height())) return std::nullopt;
    return size;
}

bool ResizeSelectedPicture(QTextCursor& cursor, const QSize& size)
{
    auto f = selectedImage(cursor);
    if (!f) return false;
    // isEmpty() is true as soon as one side is below 1, so half a size also means the natural
    // size.
    if (size.isEmpty()) {
        f->clearProperty(QTextFormat::ImageWidth);
        f->clearProperty(QTextFormat::ImageHeight);
    } else {
        f->setWidth(size.width());
        f->setHeight(size.height());
    }
    // The whole format is set, so the cleared sizes are gone too.
    cursor.setCharFormat(*f);
    return true;
}

}  // namespace qdx
