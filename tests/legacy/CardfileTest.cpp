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

struct Card {
    QByteArray title;
    QByteArray text;
    QByteArray picture;  // MGC: a picture; RRG: an OLE object
};

void put16(QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// An embedded OLE 1.0 object with a standard presentation, as the later kind stores it.
QByteArray oleObject()
{
    QByteArray o;
    auto str = [&o](const QByteArray& s) {
        put32(o, quint32(s.size() + 1));
        o += s + '\0';
    };
    put32(o, 0x0501);
    put32(o, 2);
    str("Paint.Picture");
    str("");
    str("");
    put32(o, 3);
    o += "abc";
    put32(o, 0x0501);
    put32(o, 5);
    str("METAFILEPICT");
    put32(o, 10);
    put32(o, 10);
    put32(o, 4);
    o += "wxyz";
    return o;
}

QByteArray cardfile(const char* kind, const std::vector<Card>& cards)
{
    const bool rrg = QByteArray(kind) == "RRG";
    QByteArray out(kind);
    if (rrg) put32(out, 7);
    put16(out, quint32(cards.size()));
    QByteArray data;
    const int dataStart = out.size() + 52 * int(cards.size());
    for (const Card& c : cards) {
        out += QByteArray(6, '\0');
        put32(out, quint32(dataStart + data.size()));
        out += '\0';
        out += QByteArray(c.title + QByteArray(41, '\0')).left(41);
        if (rrg) {
            put16(data, c.picture.isEmpty() ? 0 : 1);
            if (!c.picture.isEmpty()) {
                put32(data, 1);
                data += c.picture;
                data += QByteArray(14, '\0');
            }
        } else {
            put16(data, quint32(c.picture.size()));
            if (!c.picture.isEmpty()) data += QByteArray(8, '\0') + c.picture;
        }
        put16(data, quint32(c.text.size()));
        data += c.text;
    }
    return out + data;
}

}  // namespace

TEST(Cardfile, ReadsTitlesAndTexts)
{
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
        EXPECT_EQ(r.cards[3].text, "cut");
    }
    const CardfileResult empty = ReadCardfile(cardfile("MGC", {}));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.cards.empty());
}

TEST(Cardfile, DamagedFilesAreErrorsWithNoCards)
{
    const QByteArray good = cardfile("MGC", {{"A", "aaaa", ""}, {"B", "bbbb", "PP"}});
    QByteArray lyingOffset = good;
    lyingOffset[5 + 52 + 6] = char(0xF0);  // card 2's data far beyond the end
    QByteArray lyingCount = good;
    lyingCount[3] = 9;
    QByteArray hugeText = cardfile("MGC", {{"A", "aaaa", ""}});
    hugeText[hugeText.size() - 6] = char(0xFF);
    QByteArray badObject = cardfile("RRG", {{"A", "aaaa", oleObject()}});
    badObject[9 + 52 + 2 + 4 + 4] = 9;  // an unknown object format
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
    };
    for (const auto& c : cases) {
        const CardfileResult r = ReadCardfile(c.data);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.recognised, c.recognised) << c.name;
        EXPECT_TRUE(r.cards.empty()) << c.name;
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
    ASSERT_TRUE(LoadForImport(scratch, crd, 1));
    ASSERT_EQ(scratch.Cards().CardsCount(), 2);
    EXPECT_EQ(cardPlainText(scratch.Cards().GetCard(0)->XMLtag(), QStringLiteral("|")), "one|two");
    EXPECT_EQ(cardPlainText(scratch.Cards().GetCard(1)->XMLtag(), QStringLiteral("|")),
              "text|" + CardfilePictureNote());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.progressCaptions.contains(QStringLiteral("Importing file")));

    const QString bad = dir.filePath(QStringLiteral("bad.crd"));
    writeFile(bad, "not a cardfile");
    tCardFile other;
    EXPECT_FALSE(LoadForImport(other, bad, 4));
    EXPECT_EQ(ui.shownTexts().value(0),
              QStringLiteral("Probably ") + bad + QStringLiteral(" is not Microsoft CRD file."));
    writeFile(bad, cardfile("MGC", {{"A", "aaaa", ""}}).left(62));
    EXPECT_FALSE(LoadForImport(other, bad, 4));
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(other.Cards().CardsCount(), 0);
}
