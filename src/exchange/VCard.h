#pragma once

// Contacts exchanged with address books and phones as vCards (RFC 6350, vCard 4.0; RFC 2426,
// vCard 3.0; and the 2.1 habits phones still write: bare type names, quoted-printable values,
// CHARSET). Reading makes a card per contact: titled by FN (or N), the preferred or first voice
// number as the card's phone, the other fields as lines of the body. Writing gives vCard 3.0,
// which every address book reads.

#include "exchange/NoteImport.h"

#include <QList>
#include <QString>

class QIODevice;

namespace qdx {

class TCard;
class tCardFile;

// Appends a card per contact to target, reading the device a line at a time.
NotesReadResult ReadVCards(tCardFile& target, QIODevice& device, const QString& name,
                           const ReadProgress& progress = {});
NotesReadResult ReadVCards(tCardFile& target, const QString& path, const ReadProgress& progress = {});

// One vCard per card: FN and N from the title, TEL from the phone, NOTE from the text, UID
// and REV from the card; lines folded at 75 octets, CRLF.
QByteArray VCardOf(const TCard& card);
IoResult WriteVCards(const QList<TCard*>& cards, QIODevice& device);

}  // namespace qdx
