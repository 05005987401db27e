#pragma once

// Cards of the older file versions 1 to 3. Every read and write passes through one form: a
// list of version-3 records (TCrd) whose bodies lie in the working heap. The heap is kept in
// memory, so no body of a protected file ever reaches the disk.

#include "core/IoResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QIODevice;

namespace qdx {

inline constexpr qint32 kNoColor = 0x1FFFFFFF;

// Day counts since 30 December 1899, the fraction being the time of day (local time).
// Values outside the years 1 to 9999, or not numbers, give an invalid date-time.
QDateTime DayCountToDateTime(double days);
double DateTimeToDayCount(const QDateTime& dt);
// Fixed point with exactly 10 decimals and "." whatever the locale.
QString FormatDayCount(double days);

// 3 for "<~QUIDDEX QDX FILE VERSION~>3", 1 or 2 for the version-1/2 signature, else 0.
int FirstLineVersion(const QString& line);

class TCrd {
public:
    // A new record: created now (made unique within the process), no colour, empty body.
    TCrd();

    QString UID;
    QString PUID;
    QString ID;  // title
    qint32 ADR = 1;
    qint32 SIZ = 0;
    qint32 Color = kNoColor;
    double CreatedAt = 0;
    double LastOpenAt = 0;
    QString PhoneNr;

    // Applies one index line ("<~MARKER~>value"); unknown lines change nothing.
    void ParseString(const QString& line);
    // The card's index lines, closed by an empty line.
    QStringList IndexLines() const;
};

// The old-card list with its working heap.
class TCrdList {
public:
    std::vector<TCrd> cards;
    QByteArray heap;

    void AddCrd(TCrd crd) { cards.push_back(std::move(crd)); }
    void ClearCards();
    // Appends the lines as the card's record (each line followed by CR LF) and sets ADR/SIZ.
    void StringListToHeap(TCrd& crd, const QList<QByteArray>& lines);
    // Appends raw bytes as the card's record.
    void BytesToHeap(TCrd& crd, const QByteArray& bytes);
    // The card's record; empty when ADR/SIZ do not lie inside the heap.
    QByteArray HeapToStringStream(const TCrd& crd) const;
    // Compacts the heap into list order.
    void CopyHeap();

    // Reads an index (the heap must be set already). Cards whose SIZ is 0 or less are dropped.
    // wrongVersion tells whether line 1 did not say version 3 (reading goes on).
    void ReadListFromIndex(const QByteArray& index, bool* wrongVersion);
    // The index: ANSI code page when every text fits it, else UTF-8 with a byte-order mark.
    QByteArray SaveListToIndex() const;

    // Takes the cards whose record does not lie inside the heap out of the list, in order.
    std::vector<TCrd> TakeCardsOutsideHeap();
    // Two cards (list positions) whose records share bytes of the heap, if any. A written heap
    // holds each record once; records that share would let a small file stand for any number
    // of copies of one long body.
    std::optional<std::pair<size_t, size_t>> SharedRecords() const;
};

// A version-1 text (also the entry of a version-2 package) into the list. Fails when line 1
// lacks the signature; the list is then left empty.
bool ReadVersion12Text(const QByteArray& text, TCrdList& list);

// Writes the list as a version-3 package into device: entries "<base>.~i" and "<base>.~h".
IoResult WriteVersion3Package(TCrdList& list, const QString& baseName, QIODevice& device);
// The same through the safe-file helper; an existing file of that name is replaced.
IoResult WriteVersion3File(TCrdList& list, const QString& path);

}  // namespace qdx
