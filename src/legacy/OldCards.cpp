/*
 * Converts the old card formats to and from TCrd records whose bodies lie in one in-memory heap.
 * Version-1/2 text is split into cards and each body is appended to the heap, while a version-3
 * index only brings offsets, which the caller must then check against the heap it loaded. ADR and
 * SIZ therefore mean something only together with the heap of the list that holds the card.
 * Writing compacts the heap first, builds the index from the new offsets, and zips both in memory
 * before the device gets a byte.
 */
#include "legacy/OldCards.h"

#include "core/AnsiCodePage.h"
#include "core/Helpers.h"
#include "core/SafeFile.h"

#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace qdx {

namespace {

const QDate kDayZero(1899, 12, 30);
// 1 January 0001 and 31 December 9999 as day counts.
constexpr double kMinDays = -693593;
// Exclusive bound: 31 December 9999 is day 2958465, so that whole day including its time still
// passes.
constexpr double kMaxDays = 2958466;

const QString kTitle = QStringLiteral("<~TITLE~>");
const QString kUid = QStringLiteral("<~UID~>");
const QString kPuid = QStringLiteral("<~PUID~>");
const QString kAdr = QStringLiteral("<~ADR~>");
const QString kSiz = QStringLiteral("<~SIZ~>");
const QString kColor = QStringLiteral("<~COLOR~>");
const QString kCreated = QStringLiteral("<~CREATED~>");
const QString kLastOpen = QStringLiteral("<~LAST OPEN~>");
const QString kPhone = QStringLiteral("<~PHONE~>");
const QString kVersionMarker = QStringLiteral("<~QUIDDEX QDX FILE VERSION~>");
const QString kSignature = QStringLiteral("QX4ZR Another cardfile");

std::atomic<int> crdCounter{0};

qint32 toInt32(const QString& s, qint32 fallback)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// "inf" and "nan" can parse as numbers, hence the finite check. Anything unusable becomes 0, the
// value IndexLines leaves out as "not set".
double toDays(const QString& s)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);  // "." whatever the locale
    return ok && std::isfinite(v) ? v : 0.0;
}

}  // namespace

QDateTime DayCountToDateTime(double days)
{
    if (!std::isfinite(days) || days < kMinDays || days >= kMaxDays) return QDateTime();
    // Negative counts keep the time of day as a positive fraction, as the old format had it.
    const double whole = std::trunc(days);
    // For -1.25 the whole part is -1 and the fraction 0.25, which gives 29 December 1899, 06:00.
    const double frac = std::fabs(days - whole);
    qint64 ms = qint64(std::llround(frac * 86400000.0));
    QDate date = kDayZero.addDays(qint64(whole));
    // A fraction just under 1 can round up to 86400000 ms, one past the last valid time of day, so
    // it is carried into midnight of the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double DateTimeToDayCount(const QDateTime& dt)
{
    const qint64 d = kDayZero.daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Mirrors DayCountToDateTime: before day zero the fraction is subtracted, so 29 December 1899,
    // 06:00 is -1 - 0.25 = -1.25.
    return d >= 0 ? double(d) + frac : double(d) - frac;
}

// Ten decimals are just enough to keep the 1e-10 step by which TCrd() tells records apart.
QString FormatDayCount(double days) { return QString::number(days, 'f', 10); }

int FirstLineVersion(const QString& line)
{
    if (line.startsWith(kVersionMarker)) {
        bool ok = false;
        const int v = line.mid(kVersionMarker.size()).trimmed().toInt(&ok);
        return ok ? v : 0;
    }
    // The bare signature means version 1; any further text after it on the line means version 2.
    if (line.startsWith(kSignature)) return line.mid(kSignature.size()).trimmed().isEmpty() ? 1 : 2;
    return 0;
}

TCrd::TCrd()
{
    // Records made within one tick still differ: a counter adds 1e-10 days per record.
    int n = crdCounter.load();
    // A failed exchange reloads n, so after the loop n is the number this record has claimed, even
    // with several threads. The counter wraps after 10001, which keeps the added time near 1e-6
    // days, under a tenth of a second.
    while (!crdCounter.compare_exchange_weak(n, n >= 10001 ? 0 : n + 1)) {
    }
    CreatedAt = DateTimeToDayCount(QDateTime::currentDateTime()) + n * 1e-10;
    const double whole = std::trunc(CreatedAt);
    // The UID is the whole days, a hyphen and the digits of the fraction: 45000.25 becomes
    // "45000-25", and an exact midnight leaves nothing after the hyphen.
    QString frac = QString::number(CreatedAt - whole, 'g', 15);
    if (frac.startsWith(QLatin1String("0."))) frac.remove(0, 2);
    else if (frac == QLatin1String("0")) frac.clear();
    UID = QString::number(qint64(whole)) + u'-' + frac;
}

void TCrd::ParseString(const QString& line)
{
    // No marker is the beginning of another, so the order of the tests does not matter. Texts are
    // kept exactly as they stand, spaces included; only numbers are trimmed.
    auto rest = [&line](const QString& marker) { return line.mid(marker.size()); };
    if (line.startsWith(kTitle)) ID = rest(kTitle);
    else if (line.startsWith(kUid)) UID = rest(kUid);
    else if (line.startsWith(kPuid)) PUID = rest(kPuid);
    else if (line.startsWith(kColor)) Color = toInt32(rest(kColor), kNoColor);
    else if (line.startsWith(kAdr)) ADR = toInt32(rest(kAdr), 0);
    else if (line.startsWith(kSiz)) SIZ = toInt32(rest(kSiz), 0);
    else if (line.startsWith(kCreated)) CreatedAt = toDays(rest(kCreated));
    else if (line.startsWith(kLastOpen)) LastOpenAt = toDays(rest(kLastOpen));
    else if (line.startsWith(kPhone)) PhoneNr = rest(kPhone);
}

QStringList TCrd::IndexLines() const
{
    QStringList out;
    // The title has to come first: ReadListFromIndex starts a new card at it, and a line written
    // earlier would be applied to the card before.
    out << kTitle + ID << kUid + UID;
    if (!PUID.isEmpty()) out << kPuid + PUID;
    out << kAdr + QString::number(ADR) << kSiz + QString::number(SIZ);
    if (Color != kNoColor) out << kColor + QString::number(Color);
    if (CreatedAt != 0) out << kCreated + FormatDayCount(CreatedAt);
    if (LastOpenAt != 0) out << kLastOpen + FormatDayCount(LastOpenAt);
    if (!PhoneNr.isEmpty()) out << kPhone + PhoneNr;
    out << QString();
    return out;
}

void TCrdList::ClearCards()
{
    cards.clear();
    heap.clear();
}

void TCrdList::StringListToHeap(TCrd& crd, const QList<QByteArray>& lines)
{
    QByteArray record;
    // Even a single empty line gives a record of 2 bytes. An empty list would give SIZ 0, and such
    // a card is dropped when the index is read back.
    for (const QByteArray& l : lines) record += l + "\r\n";
    BytesToHeap(crd, record);
}

void TCrdList::BytesToHeap(TCrd& crd, const QByteArray& bytes)
{
    // The offset is the heap size before appending, so it must be taken first. The card is not
    // added to the list here; the caller does that afterwards.
    crd.ADR = qint32(heap.size());
    crd.SIZ = qint32(bytes.size());
    heap += bytes;
}

QByteArray TCrdList::HeapToStringStream(const TCrd& crd) const
{
    // The sum is made in 64 bits because two large 32-bit values from a damaged index could
    // overflow. A record ending exactly at the heap's end is accepted.
    if (crd.ADR < 0 || crd.SIZ <= 0 || qint64(crd.ADR) + crd.SIZ > heap.size()) return QByteArray();
    return heap.mid(crd.ADR, crd.SIZ);
}

void TCrdList::CopyHeap()
{
    QByteArray out;
    for (TCrd& c : cards) {
        // The record is fetched before ADR and SIZ are overwritten, and from the old heap, which
        // stays untouched until the loop ends. Sizes 4 and 6 get offsets 0 and 4; bytes no card
        // refers to disappear, and a card outside the heap ends with SIZ 0.
        const QByteArray rec = HeapToStringStream(c);
        c.ADR = qint32(out.size());
        c.SIZ = qint32(rec.size());
        out += rec;
    }
    heap = out;
}

void TCrdList::ReadListFromIndex(const QByteArray& index, bool* wrongVersion)
{
    const QStringList lines = SplitTextLines(DecodeText(index));
    if (wrongVersion) *wrongVersion = lines.isEmpty() || FirstLineVersion(lines.first()) != 3;
    bool inCard = false;
    TCrd crd;
    // Stores the card collected so far. It runs at every title and once after the loop, since no
    // title follows the last card. The moved-from record is replaced before it is used again.
    auto finish = [&] {
        if (inCard && crd.SIZ > 0) AddCrd(std::move(crd));
    };
    for (const QString& line : lines) {
        if (line.startsWith(kTitle)) {
            finish();
            crd = TCrd();
            // Markers left out read as their defaults; a new record's own UID and offset are not.
            crd.UID.clear();
            crd.ADR = 0;
            inCard = true;
        }
        // The title line passes through here too, which is how the ID gets set. Lines before the
        // first title, such as the version line, are skipped.
        if (inCard) crd.ParseString(line);
    }
    finish();
}

std::vector<TCrd> TCrdList::TakeCardsOutsideHeap()
{
    std::vector<TCrd> outside;
    std::vector<TCrd> inside;
    inside.reserve(cards.size());
    for (TCrd& c : cards) {
        // The same test as in HeapToStringStream, so every card that stays in the list has a body
        // that can be fetched.
        const bool fits = c.ADR >= 0 && c.SIZ > 0 && qint64(c.ADR) + c.SIZ <= heap.size();
        (fits ? inside : outside).push_back(std::move(c));
    }
    cards = std::move(inside);
    return outside;
}

std::optional<std::pair<size_t, size_t>> TCrdList::SharedRecords() const
{
    std::vector<size_t> order(cards.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return cards[a].ADR < cards[b].ADR; });
    for (size_t k = 1; k < order.size(); ++k) {
        const TCrd& before = cards[order[k - 1]];
        // Comparing neighbours is enough: a record that reaches a later one must also reach the
        // one directly after it in offset order. With ADR 0 and SIZ 10, a next record at 8 shares
        // bytes and one at 10 does not.
        if (qint64(before.ADR) + std::max(before.SIZ, 0) > cards[order[k]].ADR)
            return std::make_pair(std::min(order[k - 1], order[k]), std::max(order[k - 1], order[k]));
    }
    return std::nullopt;
}

QByteArray TCrdList::SaveListToIndex() const
{
    QStringList lines;
    lines << kVersionMarker + QStringLiteral("3");
    for (const TCrd& c : cards) lines << c.IndexLines();
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // Titles the code page cannot hold would come back as question marks.
    if (fitsAnsi(text, ansiCodePage())) return toAnsi(text);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool ReadVersion12Text(const QByteArray& text, TCrdList& list)
{
    list.ClearCards();
    const QList<QByteArray> lines = SplitTextLines(text);
    if (lines.isEmpty() || !lines.first().contains("QX4ZR Another cardfile")) return false;

    // Cards are collected here first because marker lines may stand between body lines, while the
    // heap needs each body in one piece.
    struct OldCard {
        QByteArray title;
        QList<QByteArray> body;
        qint32 color = kNoColor;
        double created = 0;
        double lastOpen = 0;
        QByteArray phone;
    };
    auto rest = [](const QByteArray& line, const char* marker) { return line.mid(qsizetype(std::strlen(marker))); };
    std::vector<OldCard> cards;
    // Lines before the first card (line 2's card count among them) are ignored.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.startsWith("<TITLE>")) {
            OldCard c;
            c.title = rest(line, "<TITLE>");
            // Stands until a <CREATED> line replaces it; an unreadable value there gives 0, not
            // the current time.
            c.created = DateTimeToDayCount(QDateTime::currentDateTime());
            cards.push_back(std::move(c));
            continue;
        }
        if (cards.empty()) continue;
        OldCard& c = cards.back();
        if (line.startsWith("<COLOR>")) c.color = toInt32(QString::fromLatin1(rest(line, "<COLOR>")), kNoColor);
        else if (line.startsWith("<CREATED>")) c.created = toDays(QString::fromLatin1(rest(line, "<CREATED>")));
        else if (line.startsWith("<LAST OPEN>")) c.lastOpen = toDays(QString::fromLatin1(rest(line, "<LAST OPEN>")));
        else if (line.startsWith("<PHONE>")) c.phone = rest(line, "<PHONE>");
        else if (line.startsWith("<CARDS>")) continue;
        else c.body << line;
    }
    for (OldCard& c : cards) {
        // A card without text still gets one empty line, so its SIZ is 2 and it survives being
        // saved and read again.
        if (c.body.isEmpty()) c.body << QByteArray();
        // The UID from the constructor is kept, so cards with equal <CREATED> values still get
        // their own.
        TCrd crd;
        crd.ID = fromAnsi(c.title);
        crd.CreatedAt = c.created;
        crd.LastOpenAt = c.lastOpen;
        crd.Color = c.color;
        crd.PhoneNr = fromAnsi(c.phone);
        // Must come before AddCrd, which takes the record away together with the ADR and SIZ set
        // here.
        list.StringListToHeap(crd, c.body);
        list.AddCrd(std::move(crd));
    }
    return true;
}

namespace {

struct ZipSourceFree {
    void operator()(zip_source_t* s) const
    {
        if (s) zip_source_free(s);
    }
};

// Builds the package in memory; the entries' data must outlive the call.
IoResult buildPackage(const std::vector<std::pair<QByteArray, const QByteArray*>>& entries, QByteArray* out)
{
    zip_error_t err;
    zip_error_init(&err);
    std::unique_ptr<zip_source_t, ZipSourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &err));
    auto fail = [&](const QString& why) { return IoResult::failure(IoResult::CannotWrite, why); };
    if (!buffer) return fail(QString::fromUtf8(zip_error_strerror(&err)));
    // Opening the archive takes over one reference and closing it releases that one. This extra
    // reference keeps the buffer alive so the finished package can be read from it.
    zip_source_keep(buffer.get());
    zip_t* za = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &err);
    if (!za) {
        zip_source_free(buffer.get());  // drop the reference zip_open_from_source did not take
        return fail(QString::fromUtf8(zip_error_strerror(&err)));
    }
    for (const auto& [name, data] : entries) {
        // The final 0 leaves the bytes with the caller; libzip reads them only in zip_close.
        zip_source_t* s = zip_source_buffer(za, data->constData(), zip_uint64_t(data->size()), 0);
        if (!s || zip_file_add(za, name.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // The archive owns the source only once zip_file_add has succeeded. The error text
            // must be fetched before zip_discard destroys the archive.
            if (s) zip_source_free(s);
            const QString why = QString::fromUtf8(zip_strerror(za));
            zip_discard(za);
            return fail(why);
        }
    }
    if (zip_close(za) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(za));
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(za);
        return fail(why);
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer.get(), &st) != 0 || zip_source_open(buffer.get()) != 0)
        return fail(QStringLiteral("the package could not be built"));
    out->resize(qsizetype(st.size));
    const zip_int64_t n = zip_source_read(buffer.get(), out->data(), st.size);
    zip_source_close(buffer.get());
    if (n != zip_int64_t(st.size)) return fail(QStringLiteral("the package could not be built"));
    return IoResult::success();
}

}  // namespace

IoResult WriteVersion3Package(TCrdList& list, const QString& baseName, QIODevice& device)
{
    // This changes the caller's list: its cards get new offsets. It must precede SaveListToIndex,
    // or the index would describe the old heap.
    list.CopyHeap();
    const QByteArray index = list.SaveListToIndex();
    const QByteArray base = baseName.toUtf8();
    QByteArray package;
    const IoResult built = buildPackage({{base + ".~i", &index}, {base + ".~h", &list.heap}}, &package);
    if (!built) return built;
    if (device.write(package) != package.size()) return WriteFailure(device);
    return IoResult::success();
}

IoResult WriteVersion3File(TCrdList& list, const QString& path)
{
    // Only the last extension is cut: "my.cards.qdx" gives entries named after "my.cards".
    const QString base = QFileInfo(path).completeBaseName();
    return WriteFileSafely(path, [&](QIODevice& device) { return WriteVersion3Package(list, base, device); });
}

}  // namespace qdx
