#pragma once

// Resizing a picture of a card body: the picture keeps its file bytes and is shown at the
// width and height stored with it (none stored: its natural size).

#include <QRectF>
#include <QSize>
#include <QString>
#include <QTextCursor>

#include <optional>

namespace qdx {

// The picture the selection is exactly (one picture selected), with its shown and natural size.
struct SelectedPicture {
    QSize shown;
    QSize natural;
};
std::optional<SelectedPicture> PictureInSelection(const QTextCursor& cursor);

// Where the picture at that document position is drawn, in document coordinates; nullopt when
// the character there is not a picture or is not laid out yet.
std::optional<QRectF> PictureRect(QTextDocument* document, int position);

// "W x H" in pixels, "W" alone (the height follows the picture's proportions) or "N%" of the
// natural size; nullopt for anything else or a size outside 1..10000 pixels.
std::optional<QSize> ParsePictureSize(const QString& text, const QSize& natural);

// Shows the selected picture at size (an empty size: its natural size). False when the
// selection is not one picture.
bool ResizeSelectedPicture(QTextCursor& cursor, const QSize& size);

}  // namespace qdx
