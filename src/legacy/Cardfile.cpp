#include "legacy/Cardfile.h"

#include "core/AnsiCodePage.h"

#include <map>
#include <optional>

namespace qdx {

namespace {

// 6 bytes skipped, a 4-byte offset, 1 byte skipped and the 41-byte title: 6 + 4 + 1 + 41 = 52.
constexpr int kIndexEntrySize = 52;
constexpr int kTitleField = 41;

// Cursor over bytes it does not own, so the array must outlive it. A failed read or seek leaves
// the position unchanged.
class Reader {
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    bool seek(qint64 pos)
    {
        // The end itself is a valid position: a block reaching exactly to the end can be skipped,
        // and only the next read fails.
        if (pos < 0 || pos > m_data.size()) return false;
        m_pos = pos;
        return true;
    }
    qint64 pos() const { return m_pos; }
    bool skip(qint64 n) { return n >= 0 && seek(m_pos + n); }
    std::optional<quint32> u16()
    {
        if (m_pos + 2 > m_data.size()) return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        m_pos += 2;
        // Low byte first: the bytes 34 12 (hex) give 0x1234.
        return quint32(p[0]) | quint32(p[1]) << 8;
    }
    std::optional<quint32> u32()
    {
        if (m_pos + 4 > m_data.size()) return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        m_pos += 4;
        return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
    std::optional<QByteArray> bytes(qint64 n)
    {
        // A length of 0 yields an empty array, not a failure, so an empty text is accepted.
        if (n < 0 || m_pos + n > m_data.size()) return std::nullopt;
        QByteArray out = m_data.mid(m_pos, n);
        m_pos += n;
        return out;
    }

private:
    const QByteArray& m_data;
    qint64 m_pos = 0;
};

QByteArray upToZero(const QByteArray& b)
{
    const qsizetype z = b.indexOf('\0');
    return z < 0 ? b : b.left(z);
}

CardfileResult damaged(CardfileResult r, const QString& why)
{
    r.status = IoResult::BadDocument;
    r.message = QStringLiteral("The file is damaged: ") + why;
    r.cards.clear();
    return r;
}

CardfileResult damaged(CardfileResult r, int card)
{
    return damaged(std::move(r), QStringLiteral("card %1 lies beyond its end.").arg(card + 1));
}

// The byte ranges already claimed (start -> end and who claimed them: -1 the index, else a
// card). Each card's data is its own in a file Cardfile wrote; cards sharing bytes would let
// a small file stand for any number of copies of one long text.
class Claims {
public:
    // The claimant whose range overlaps [start, end), or nullopt after claiming it.
    std::optional<int> claim(qint64 start, qint64 end, int who)
    {
        auto next = m_ranges.lower_bound(start);
        if (next != m_ranges.end() && next->first < end) return next->second.who;
        if (next != m_ranges.begin()) {
            const auto before = std::prev(next);
            if (before->second.end > start) return before->second.who;
        }
        m_ranges.emplace_hint(next, start, Range{end, who});
        return std::nullopt;
    }

private:
    struct Range {
        qint64 end;
        int who;
    };
    std::map<qint64, Range> m_ranges;
};

// An OLE 1.0 object as the later kind stores it: skipped, but every length is checked.
bool skipOleString(Reader& in)
{
    const auto n = in.u32();
    return n && in.skip(qint64(*n));
}

// `found` tells whether the block held an object at all: an empty one needs no note.
bool skipOleObject(Reader& in, bool& found)
{
    // On success the position is just behind the object, where ReadCardfile goes on with the
    // card's remaining fields.
    const auto version = in.u32();
    const auto format = in.u32();
    if (!version || !format) return false;
    found = *format != 0;
    if (*format == 0) return true;         // no object
    if (!skipOleString(in)) return false;  // class name
    if (*format == 3) {                    // a presentation (static) object
        if (!in.skip(8)) return false;     // width, height
        const auto size = in.u32();
        return size && in.skip(qint64(*size));
    }
    if (!skipOleString(in) || !skipOleString(in)) return false;  // topic, item
    if (*format == 2) {                                          // embedded: native data, then its presentation
        const auto size = in.u32();
        if (!size || !in.skip(qint64(*size))) return false;
    } else if (*format == 1) {  // linked: a network name and a link update option
        if (!skipOleString(in) || !in.skip(8)) return false;
    } else {
        // The length of an unknown format cannot be told, so nothing behind it could be found.
        return false;
    }
    // The presentation that follows: none, a standard picture, or a clipboard format.
    const auto pVersion = in.u32();
    const auto pFormat = in.u32();
    if (!pVersion || !pFormat) return false;
    if (*pFormat == 0) return true;
    const auto nameSize = in.u32();
    if (!nameSize) return false;
    const auto name = in.bytes(qint64(*nameSize));
    if (!name) return false;
    const QByteArray kind = upToZero(*name);
    if (kind == "METAFILEPICT" || kind == "BITMAP" || kind == "DIB") {
        if (!in.skip(8)) return false;  // width, height
    } else {
        const auto clip = in.u32();
        if (!clip) return false;
        // A clipboard format of 0 means that a name follows in place of a number.
        if (*clip == 0 && !skipOleString(in)) return false;
    }
    const auto size = in.u32();
    return size && in.skip(qint64(*size));
}

}  // namespace

QString CardfilePictureNote() { return QStringLiteral("[picture not imported]"); }

CardfileResult ReadCardfile(const QByteArray& data)
{
    CardfileResult r;
    const bool mgc = data.startsWith("MGC");
    const bool rrg = data.startsWith("RRG");
    if (!mgc && !rrg) {
        r.status = IoResult::BadDocument;
        return r;
    }
    r.recognised = true;
    Reader in(data);
    in.seek(3);
    if (rrg && !in.skip(4)) return damaged(r, 0);  // last object id
    const auto count = in.u16();
    if (!count) return damaged(r, 0);
    const qint64 indexStart = in.pos();
    Claims claims;
    claims.claim(0, indexStart + qint64(*count) * kIndexEntrySize, -1);
    for (quint32 i = 0; i < *count; ++i) {
        CardfileCard card;
        if (!in.seek(indexStart + qint64(i) * kIndexEntrySize) || !in.skip(6)) return damaged(r, int(i));
        const auto offset = in.u32();
        if (!offset || !in.skip(1)) return damaged(r, int(i));
        const auto title = in.bytes(kTitleField);
        if (!title) return damaged(r, int(i));
        card.title = fromAnsi(upToZero(*title));

        if (!in.seek(qint64(*offset))) return damaged(r, int(i));
        if (mgc) {
            const auto picture = in.u16();
            if (!picture) return damaged(r, int(i));
            if (*picture != 0) {
                if (!in.skip(8) || !in.skip(qint64(*picture))) return damaged(r, int(i));
                card.hadPicture = true;
            }
        } else {
            const auto hasObject = in.u16();
            if (!hasObject) return damaged(r, int(i));
            if (*hasObject != 0) {
                // Object id, the object, character size, its place and its kind.
                bool found = false;
                if (!in.skip(4) || !skipOleObject(in, found) || !in.skip(4 + 8 + 2)) return damaged(r, int(i));
                card.hadPicture = found;
            }
        }
        const auto length = in.u16();
        if (!length) return damaged(r, int(i));
        const auto text = in.bytes(qint64(*length));
        if (!text) return damaged(r, int(i));
        if (const auto other = claims.claim(qint64(*offset), in.pos(), int(i))) {
            return damaged(
                r, *other < 0 ? QStringLiteral("card %1 lies inside the index.").arg(i + 1)
                              : QStringLiteral("card %1 shares its bytes with card %2.").arg(i + 1).arg(*other + 1));
        }
        card.text = fromAnsi(upToZero(*text));
        r.cards.push_back(std::move(card));
    }
    return r;
}

}  // namespace qdx
