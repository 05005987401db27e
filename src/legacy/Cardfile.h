#pragma once

// Microsoft Cardfile files (.crd): the "MGC" kind, and the later "RRG" kind whose cards may
// carry an embedded object before their text. Only titles and texts are taken over; a picture
// or an object is noted in the card's text. Every offset and length is checked against the
// file: a truncated or lying file is an error, never a read past its end.

#include "core/IoResult.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace qdx {

struct CardfileCard {
    QString title;
    QString text;  // lines separated by CR LF
    bool hadPicture = false;
};

struct CardfileResult : IoResult {
    bool recognised = false;  // the signature was "MGC" or "RRG"
    std::vector<CardfileCard> cards;
};

CardfileResult ReadCardfile(const QByteArray& data);

// The line a card's text gets where a picture or an object was left out.
QString CardfilePictureNote();

}  // namespace qdx
