/*
 * Builds cardfiles byte by byte in two layouts, MGC and RRG, and checks what ReadCardfile and
 * LoadForImport make of them. The cardfile function writes a header, an index of 52-byte entries
 * and then the cards' data; for RRG cards the picture bytes come from OleWriter. The damage tests
 * take a correct image and patch or cut it, so their offsets depend on the exact layout written
 * here. The last test goes through files on disk and a scripted prompt to check paragraphs,
 * picture notes and messages.
 */
#include "core/CardModel.h"
#include "exchange/ImportMerge.h"
#include "legacy/Cardfile.h"
#include "richtext/BodyText.h"
#include "support/ScriptedPrompt.h"
#include "support/ZipFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;
using namespace qdx::fixture;

namespace {

// Title and text are raw bytes as the file holds them, not Unicode, so tests can give code page
// characters and embedded zeros. An empty picture means the card has none.
struct Card {
    QByteArray title;
    QByteArray text;
    QByteArray picture;  // MGC: a picture; RRG: an OLE object
};

// Low byte first. Bits above the sixteenth are dropped silently, so counts and lengths passed here
// must stay below 65536.
void put16(QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// OLE 1.0 objects as the later kind stores them. Every length field goes through size(), so a
// test can make any one of them lie.
enum class Presentation { None, Metafile, Bitmap, Dib, StandardClipboard, RegisteredClipboard };

// One writer makes one object: the bytes and the count of length fields both build up in members,
// so a second call to object would append to the first.
class OleWriter {
public:
    // The number picks which length field lies, counting from 0 in writing order. The default of
    // -1 matches none, so every length is true.
    explicit OleWriter(int lyingSize = -1) : m_lie(lyingSize) {}

    // format: 0 none, 1 linked, 2 embedded, 3 static.
    QByteArray object(quint32 format, Presentation presentation)
    {
        put32(m_out, 0x0501);
        put32(m_out, format);
        // An empty object is just these eight bytes, with no names and no data after them.
        if (format == 0) return m_out;
        // A static object has no class, topic or item names: one format name and one picture
        // follow directly, so it holds only two length fields.
        if (format == 3) {
            string("METAFILEPICT");
            picture("wxyz");
            return m_out;
        }
        string("Paint.Picture");
        string("");
        string("item");
        if (format == 2) {
            size(3);
            m_out += "abc";
        } else {
            string("\\\\server\\share\\pic.bmp");
            put32(m_out, 0);
            put32(m_out, 1);
        }
        // The presentation is a second object behind the first, with a version and a format of its
        // own. Format 0 ends it at once; 5 announces the data that follows.
        put32(m_out, 0x0501);
        if (presentation == Presentation::None) {
            put32(m_out, 0);
            return m_out;
        }
        put32(m_out, 5);
        switch (presentation) {
        case Presentation::Metafile:
            string("METAFILEPICT");
            picture("meta");
            break;
        case Presentation::Bitmap:
            string("BITMAP");
            picture("bits");
            break;
        case Presentation::Dib:
            string("DIB");
            picture("dib!");
            break;
        case Presentation::StandardClipboard:
            string("Text");
            put32(m_out, 1);  // CF_TEXT
            data("plain");
            break;
        case Presentation::RegisteredClipboard: {
            string("Rich");
            put32(m_out, 0);
            QByteArray name;
            put32(name, 17);
            name += QByteArray("Rich Text Format") + '\0';
            // The block holds a 4-byte number and the 17 bytes of the name with its zero, so the
            // length written is 21.
            size(quint32(name.size()));
            m_out += name;
            data("{\\rtf1 x}");
            break;
        }
        case Presentation::None: break;
        }
        return m_out;
    }

    // Lets a test write an honest object first and learn how many fields there are to falsify.
    int sizesWritten() const { return m_sizes; }

private:
    // The counter moves on with every field, lying or not, so field numbers are the same in an
    // honest object and a falsified one. The false value is close to 4 GB, and negative if a
    // reader takes it as signed.
    void size(quint32 v) { put32(m_out, m_sizes++ == m_lie ? 0xFFFFFFF0u : v); }
    // The length includes the closing zero, so an empty string is written as length 1 and one zero
    // byte.
    void string(const QByteArray& s)
    {
        size(quint32(s.size() + 1));
        m_out += s + '\0';
    }
    void data(const QByteArray& d)
    {
        size(quint32(d.size()));
        m_out += d;
    }
    // Width and height are plain values, not lengths, so they bypass size and can never be the
    // field that lies.
    void picture(const QByteArray& d)
    {
        put32(m_out, 10);  // width, height
        put32(m_out, 10);
        data(d);
    }

    QByteArray m_out;
    int m_lie;
    int m_sizes = 0;
};

QByteArray oleObject() { return OleWriter().object(2, Presentation::Metafile); }

// Index and data grow in separate buffers, because each index entry needs the offset of data that
// will stand behind the whole index. Joining them at the end makes those offsets true.
QByteArray cardfile(const char* kind, const std::vector<Card>& cards)
{
    const bool rrg = QByteArray(kind) == "RRG";
    QByteArray out(kind);
    if (rrg) put32(out, 7);
    put16(out, quint32(cards.size()));
    QByteArray data;
    // Two MGC cards give 5 + 2 * 52 = 109; the RRG header is four bytes longer, which gives 113.
    const int dataStart = out.size() + 52 * int(cards.size());
    for (const Card& c : cards) {
        out += QByteArray(6, '\0');
        // Taken before this card's data is added, so it names the card's first byte. After a first
        // card with no picture and four bytes of text, which takes 8 bytes, the second of two MGC
        // cards starts at 117.
        put32(out, quint32(dataStart + data.size()));
        out += '\0';
        // Padding before cutting fills the field to 41 bytes whatever the title's length. With the
        // 11 bytes before it, that makes the 52 of one entry.
        out += QByteArray(c.title + QByteArray(41, '\0')).left(41);
        if (rrg) {
            put16(data, c.picture.isEmpty() ? 0 : 1);
            if (!c.picture.isEmpty()) {
                put32(data, 1);
                data += c.picture;
                data += QByteArray(14, '\0');
            }
        } else {
            // The size counts the picture alone, not the 8 bytes ahead of it: "PP" is written as 2
            // but takes 12 bytes with its size field. With size 0 those 8 bytes are absent too.
            put16(data, quint32(c.picture.size()));
            if (!c.picture.isEmpty()) data += QByteArray(8, '\0') + c.picture;
        }
        put16(data, quint32(c.text.size()));
        data += c.text;
    }
    return out + data;
}

}  // namespace

// The same cards go through both layouts and must read alike. The bytes E9 and 80 have to come out
// as an accented e and the euro sign, which is Windows-1252 and not Latin-1.
TEST(Cardfile, ReadsTitlesAndTexts)
{
    // The longest title that still leaves a closing zero in the 41-byte field.
    const QByteArray title40(40, 'T');
    for (const char* kind : {"MGC", "RRG"}) {
        const CardfileResult r = ReadCardfile(cardfile(kind, {{"Caf\xE9", "one\r\ntwo \x80", ""},
                                                              {title40, "", ""},
                                                              {"Pic", "text", kind[0] == 'M' ? "PPPP" : oleObject()},
                                                              {"Zero", QByteArray("cut\0rest", 8), ""}}));
        ASSERT_TRUE(r.ok()) << kind << r.message.toStdString();
        ASSERT_EQ(r.cards.size(), 4u) << kind;
        EXPECT_EQ(r.cards[0].title, QStringLiteral("Caf\u00E9"));
        EXPECT_EQ(r.cards[0].text, QStringLiteral("one\r\ntwo \u20AC"));
        EXPECT_EQ(r.cards[1].title, QString::fromLatin1(title40));
        EXPECT_EQ(r.cards[1].text, "");
        EXPECT_EQ(r.cards[2].text, "text");
        EXPECT_TRUE(r.cards[2].hadPicture);
        EXPECT_FALSE(r.cards[0].hadPicture);
        // The stored text is eight bytes long, but reading stops at the zero inside it.
        EXPECT_EQ(r.cards[3].text, "cut");
    }
    // A header with a count of 0 is a valid file without cards, not damage.
    const CardfileResult empty = ReadCardfile(cardfile("MGC", {}));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.cards.empty());
}

// One bad card costs the whole file: no case may return the cards read before the damage. The
// recognised flag separates a file of another kind from a damaged cardfile, and the three
// signature bytes are enough to set it.
TEST(Cardfile, DamagedFilesAreErrorsWithNoCards)
{
    const QByteArray good = cardfile("MGC", {{"A", "aaaa", ""}, {"B", "bbbb", "PP"}});
    QByteArray lyingOffset = good;
    // The offset 117 becomes 240, while the file is 135 bytes long.
    lyingOffset[5 + 52 + 6] = char(0xF0);  // card 2's data far beyond the end
    QByteArray lyingCount = good;
    // Nine entries would need 473 bytes for header and index alone.
    lyingCount[3] = 9;
    QByteArray hugeText = cardfile("MGC", {{"A", "aaaa", ""}});
    // Six bytes from the end is the low byte of the text length, ahead of the four text bytes. It
    // now claims 255 of them.
    hugeText[hugeText.size() - 6] = char(0xFF);
    QByteArray badObject = cardfile("RRG", {{"A", "aaaa", oleObject()}});
    // The sum walks over the header, one index entry, the picture flag, the 4-byte number after it
    // and the object's version, and lands on the object's format.
    badObject[9 + 52 + 2 + 4 + 4] = 9;  // an unknown object format
    // Index entries naming bytes that are already another's: a small file could stand for any
    // number of copies of one 64 KB text.
    QByteArray shared = cardfile("MGC", {{"A", "aaaa", ""}, {"B", "bbbb", ""}, {"C", "cccc", ""}});
    shared.replace(5 + 2 * 52 + 6, 4, shared.mid(5 + 6, 4));  // card 3 at card 1's data
    QByteArray inside = shared;
    // Card 3 now names card 2's bytes, so this image still has shared data as well as a card in
    // the index. The message expected below is the one about the index.
    inside.replace(5 + 2 * 52 + 6, 4, shared.mid(5 + 52 + 6, 4));
    inside.replace(5 + 6, 4, QByteArray("\x05\x00\x00\x00", 4));  // card 1 in the index itself
    const struct {
        const char* name;
        QByteArray data;
        bool recognised;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"other signature", "XYZ\x01\x00", false},
        {"header cut", "MGC\x01", true},
        {"index cut", good.left(40), true},
        {"text cut", good.left(good.size() - 1), true},
        {"lying offset", lyingOffset, true},
        {"lying count", lyingCount, true},
        {"text longer than the file", hugeText, true},
        {"unknown object", badObject, true},
        {"shared text", shared, true},
        {"text inside the index", inside, true},
    };
    for (const auto& c : cases) {
        const CardfileResult r = ReadCardfile(c.data);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.recognised, c.recognised) << c.name;
        EXPECT_TRUE(r.cards.empty()) << c.name;
    }
    // Cards are numbered from 1 in the messages, and the sharing message names both cards
    // involved.
    EXPECT_EQ(ReadCardfile(shared).message, "The file is damaged: card 3 shares its bytes with card 1.");
    EXPECT_EQ(ReadCardfile(inside).message, "The file is damaged: card 1 lies inside the index.");
    EXPECT_EQ(ReadCardfile(lyingOffset).message, "The file is damaged: card 2 lies beyond its end.");
}

// An object carries no total length, so the reader has to work through its fields to find the text
// behind it. Each case takes a different path through OleWriter.
TEST(Cardfile, ObjectsOfTheLaterKindAreSkippedExactly)
{
    using P = Presentation;
    const struct {
        const char* name;
        quint32 format;
        Presentation presentation;
        bool noted;
    } cases[] = {
        {"embedded, no presentation", 2, P::None, true},
        {"embedded, metafile", 2, P::Metafile, true},
        {"embedded, bitmap", 2, P::Bitmap, true},
        {"embedded, DIB", 2, P::Dib, true},
        {"embedded, standard clipboard format", 2, P::StandardClipboard, true},
        {"embedded, registered clipboard format", 2, P::RegisteredClipboard, true},
        {"linked, metafile", 1, P::Metafile, true},
        {"linked, no presentation", 1, P::None, true},
        {"static", 3, P::None, true},
        {"flagged but empty", 0, P::None, false},
    };
    for (const auto& c : cases) {
        // The text right after the object arrives whole only when the object was skipped to its
        // last byte; the card after it shows the index is still read.
        const CardfileResult r = ReadCardfile(
            cardfile("RRG", {{"Obj", QByteArray("after ") + c.name, OleWriter().object(c.format, c.presentation)},
                             {"Next", "plain", ""}}));
        ASSERT_TRUE(r.ok()) << c.name << " " << r.message.toStdString();
        ASSERT_EQ(r.cards.size(), 2u) << c.name;
        EXPECT_EQ(r.cards[0].text, QStringLiteral("after ") + QLatin1String(c.name));
        EXPECT_EQ(r.cards[0].hadPicture, c.noted) << c.name;
        EXPECT_EQ(r.cards[1].text, "plain") << c.name;
        EXPECT_FALSE(r.cards[1].hadPicture) << c.name;
    }
}

TEST(Cardfile, LyingOrCutObjectsAreErrors)
{
    // Each length field of each kind of object in turn claims more than the file holds.
    const struct {
        quint32 format;
        Presentation presentation;
    } kinds[] = {{2, Presentation::Metafile},
                 {2, Presentation::StandardClipboard},
                 {2, Presentation::RegisteredClipboard},
                 {1, Presentation::Dib},
                 {3, Presentation::None}};
    for (const auto& k : kinds) {
        // A trial object, written only to count its length fields: a static one has 2, an embedded
        // one with a metafile has 6.
        OleWriter honest;
        honest.object(k.format, k.presentation);
        const int sizes = honest.sizesWritten();
        ASSERT_GT(sizes, 1);
        // One field lies per round and the rest are true, so a failure names the very length that
        // was not checked. The second card is intact, and it must not be returned either.
        for (int lie = 0; lie < sizes; ++lie) {
            const CardfileResult r = ReadCardfile(
                cardfile("RRG", {{"A", "text", OleWriter(lie).object(k.format, k.presentation)}, {"B", "b", ""}}));
            EXPECT_FALSE(r.ok()) << k.format << " size " << lie;
            EXPECT_TRUE(r.recognised);
            EXPECT_TRUE(r.cards.empty()) << k.format << " size " << lie;
        }
    }

    // The object block running past the end, wherever the file stops.
    const QByteArray whole = cardfile("RRG", {{"A", "text", OleWriter().object(2, Presentation::RegisteredClipboard)}});
    // The uncut file has to read well first, or the failures in the loop would prove nothing.
    ASSERT_TRUE(ReadCardfile(whole).ok());
    // Starts at 3, where the signature is whole, and stops one byte short of the full file, so the
    // cuts fall in the header, index, object and text in turn.
    for (qsizetype n = 3; n < whole.size(); ++n) {
        const CardfileResult r = ReadCardfile(whole.left(n));
        EXPECT_FALSE(r.ok()) << "cut at " << n;
        EXPECT_TRUE(r.cards.empty()) << "cut at " << n;
    }
}

TEST(Cardfile, ImportMakesParagraphsAndNotesPictures)
{
    QTemporaryDir dir;
    ScriptedPrompt ui;
    PromptScope scope(&ui);
    const QString crd = dir.filePath(QStringLiteral("old.crd"));
    writeFile(crd, cardfile("MGC", {{"A", "one\r\ntwo", ""}, {"B", "text", "PPPP"}}));
    tCardFile scratch;
    ASSERT_TRUE(LoadForImport(scratch, crd, ImportType::ByExtension));
    ASSERT_EQ(scratch.Cards().CardsCount(), 2);
    // The separator makes the paragraph break visible: the CR LF has become two paragraphs, with
    // neither character left in the text.
    EXPECT_EQ(cardPlainText(scratch.Cards().GetCard(0)->XMLtag(), QStringLiteral("|")), "one|two");
    EXPECT_EQ(cardPlainText(scratch.Cards().GetCard(1)->XMLtag(), QStringLiteral("|")),
              "text|" + CardfilePictureNote());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.progressCaptions.contains(QStringLiteral("Importing file")));

    // A card of the later kind that holds only an object keeps the note alone.
    writeFile(crd, cardfile("RRG", {{"Obj", "", oleObject()}, {"Text", "words", oleObject()}}));
    tCardFile later;
    ASSERT_TRUE(LoadForImport(later, crd, ImportType::ByExtension));
    ASSERT_EQ(later.Cards().CardsCount(), 2);
    // No empty paragraph stands before the note when the card has no text.
    EXPECT_EQ(cardPlainText(later.Cards().GetCard(0)->XMLtag(), QStringLiteral("|")), CardfilePictureNote());
    EXPECT_EQ(cardPlainText(later.Cards().GetCard(1)->XMLtag(), QStringLiteral("|")), "words|" + CardfilePictureNote());

    const QString bad = dir.filePath(QStringLiteral("bad.crd"));
    writeFile(bad, "not a cardfile");
    tCardFile other;
    EXPECT_FALSE(LoadForImport(other, bad, ImportType::Cardfile));
    // The first message in the list is this one, so neither successful import before it showed
    // anything. value gives an empty string if there is none, where plain indexing would be out of
    // range.
    EXPECT_EQ(ui.shownTexts().value(0),
              QStringLiteral("Probably ") + bad + QStringLiteral(" is not Microsoft CRD file."));
    // The full image has 65 bytes and its text starts at 61, so only one of four text bytes is
    // left. The signature is intact, which makes this a damaged file rather than one of another
    // kind.
    writeFile(bad, cardfile("MGC", {{"A", "aaaa", ""}}).left(62));
    EXPECT_FALSE(LoadForImport(other, bad, ImportType::Cardfile));
    // One message for each of the two failed imports; the list is not cleared in between.
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(other.Cards().CardsCount(), 0);
}
