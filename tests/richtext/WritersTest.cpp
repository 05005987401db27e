/*
 * Builds one sample document that holds each construct the writers treat specially and runs it
 * through the plain text, HTML and RTF writers. The tests compare the output with literal text or
 * look for fragments of markup in it. The RTF is also read back into a second document, and its
 * plain text must match that of the first. Device failures are tested with a small QIODevice that
 * accepts a set number of bytes. Many expectations depend on the order of items and style numbers
 * in buildSample, so a change there affects several tests.
 */
#include "core/AnsiCodePage.h"
#include "richtext/HtmlWriter.h"
#include "richtext/PlainTextWriter.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"
#include "richtext/TestUtil.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace qdx;
using namespace qdx::test;

namespace {

// A body with something of every kind the writers treat specially.
void buildSample(RichDocument& doc)
{
    // Text styles are referred to by their index in the list, so the order of the appends below
    // matters: 1 is the heading, 2 the link, 3 the superscript. The HTML test looks for class
    // "t2", which is the link's index.
    StyleSheet s = StyleSheet::cardDefault();
    TextStyle big = s.textStyles[0];
    big.fontName = QStringLiteral("Arial");
    big.size = 14;
    big.bold = true;
    big.color = QColor(0, 0, 255);
    s.textStyles.append(big);  // 1
    TextStyle link = s.textStyles[0];
    link.jump = true;
    link.underline = true;
    s.textStyles.append(link);  // 2
    TextStyle sup = s.textStyles[0];
    sup.scriptType = ScriptType::Superscript;
    sup.italic = true;
    sup.strikeout = true;
    s.textStyles.append(sup);  // 3
    // Becomes the paragraph style numbered 1, which the heading uses. The RTF test finds its
    // alignment as \qc.
    ParaStyle centred = s.paraStyles[0];
    centred.alignment = ParaAlignment::Center;
    centred.spaceAfter = 6;
    s.paraStyles.append(centred);
    ListStyle numbers;
    ListLevel lv;
    lv.type = ListType::Decimal;
    numbers.levels = {lv};
    s.listStyles.append(numbers);
    doc.setStyleSheet(s);

    // The accented letter, the euro sign and the Chinese character take three different paths in
    // the RTF writer, and the braces and the backslash are RTF syntax that must be escaped.
    doc.appendParagraph(QStringLiteral("Heading \u00e9\u20ac\u4e2d {x} \\"), 1, 1);
    doc.appendParagraph(QStringLiteral("Go "), 0, 0);
    // The first argument is the index of the item to insert after. The heading is 0 and "Go " is
    // 1, so the link becomes 2 and the superscript "2" follows it. All three stay in one
    // paragraph, which reads "Go here2" as plain text.
    doc.insertTextItemAfter(1, QStringLiteral("here"), 2, QStringLiteral("https://example.org/a?b=1"));
    doc.insertTextItemAfter(2, QStringLiteral("2"), 3);
    doc.appendParagraph(QStringLiteral("a\tb"), 0, 0);
    doc.appendParagraph(QStringLiteral("first\r\nsecond"), 0, 0);
    // The line break in the text above makes two paragraphs, so the item second from the end is
    // "first", where the list has to begin.
    const int listStart = doc.item(doc.itemCount() - 2).position;
    // characterCount() includes the final paragraph separator, so one less is the last valid
    // cursor position. The list covers "first" and "second" and must be applied before "after
    // list" is added.
    doc.applyListStyle(0, 0, listStart, doc.textDocument()->characterCount() - 1);
    doc.appendParagraph(QStringLiteral("after list"), 0, 0);
    doc.cursor().movePosition(QTextCursor::End);
    // Only two diagonal cells get text. The empty ones show that the writers keep the column
    // positions: "cell D" comes after a tab in the plain text.
    QTextTable* t = doc.insertTable(2, 2);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("cell A"), doc.charFormatFor(0));
    t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("cell D"), doc.charFormatFor(1));
    doc.appendParagraph(QStringLiteral("new page"), 0, 0, true);
    doc.insertPictureAfter(doc.itemCount() - 1, {pngBytes(4, 3), QStringLiteral("png"), 0, 0}, 0);
    doc.cursor().movePosition(QTextCursor::End);
    doc.insertHorizontalLine();
}

// Takes the first `room` bytes, then refuses like a full disk.
class FullDevice : public QIODevice {
public:
    // open() only sets the mode here, since nothing real is behind the device. Without it
    // QIODevice::write() would refuse before reaching writeData().
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    // QIODevice declares this pure virtual, so it must exist even though the device is opened for
    // writing only.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        // With room for 100 and a first write of 250 bytes, n is 100: the error text is set but
        // 100 is returned, a short write. The next call finds no room left and returns -1. A
        // writer therefore has to notice a short count as well as a negative one.
        const qint64 n = std::min(len, m_room - qint64(written.size()));
        if (n < len) setErrorString(QStringLiteral("No space left on device"));
        if (n <= 0) return -1;
        written.append(data, n);
        return n;
    }

private:
    qint64 m_room;
};

}  // namespace

// Every writer reports a device that fails, whether it takes nothing or part of the bytes,
// and a device not open for writing; a good write clears the error again.
TEST(Writers, DeviceFailuresAreReported)
{
    RichDocument doc;
    buildSample(doc);
    PlainTextWriter plain(doc);
    HtmlWriter html(doc);
    RtfWriter rtf(doc);
    // The type is spelled out because a braced list of three different pointer types has no common
    // type to deduce.
    for (DocumentWriter* w : std::initializer_list<DocumentWriter*>{&plain, &html, &rtf}) {
        const QByteArray all = w->toByteArray();
        // Output of 100 bytes or less would fit into the second device below, and the partial
        // write would not be tested.
        ASSERT_GT(all.size(), 100);
        EXPECT_FALSE(w->hasError());

        for (const qint64 room : {qint64(0), qint64(100)}) {
            FullDevice full(room);
            EXPECT_FALSE(w->write(&full)) << room;
            EXPECT_TRUE(w->hasError());
            EXPECT_EQ(w->errorString(), QStringLiteral("No space left on device"));
            // left(0) is empty and left(100) is the start of the good output, so the bytes that
            // got through must be an unaltered prefix.
            EXPECT_EQ(full.written, all.left(room));
        }

        // Never opened, so QIODevice itself rejects the write. The wording of the error is left
        // free and only has to be present.
        QBuffer closed;
        EXPECT_FALSE(w->write(&closed));
        EXPECT_TRUE(w->hasError());
        EXPECT_FALSE(w->errorString().isEmpty());

        QBuffer good;
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
        EXPECT_TRUE(w->write(&good));
        EXPECT_FALSE(w->hasError());
        EXPECT_TRUE(w->errorString().isEmpty());
        EXPECT_EQ(good.data(), all);
    }
    EXPECT_EQ(QString::fromUtf8(plain.toByteArray()), plain.toString());
}

// The width of 10 sets the length of the horizontal line, ten hyphens, and does not wrap text: the
// heading has 17 characters and stays on one line. Cells are separated by tabs and rows by line
// ends, and the picture leaves no trace.
TEST(Writers, PlainTextWithLineWidth)
{
    RichDocument doc;
    buildSample(doc);
    const QString text = plainText(doc, 10);
    EXPECT_EQ(text, QStringLiteral("Heading \u00e9\u20ac\u4e2d {x} \\\r\nGo here2\r\na\tb\r\n1. first\r\n2. second\r\n"
                                   "after list\r\ncell A\t\r\n\tcell D\r\n\r\nnew page\r\n----------\r\n"));
}

TEST(Writers, HtmlWritesPicturesAsPrefixedFiles)
{
    RichDocument doc;
    buildSample(doc);
    // The blue part 200 is c8 in hexadecimal, which gives the #ffffc8 looked for below.
    doc.background() = {QColor(255, 255, 200), BackgroundPlacement::Color, {}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath(QStringLiteral("out.html"));
    HtmlWriter writer(doc);
    writer.setTitle(QStringLiteral("Quiddex & co"));
    // With a prefix set, pictures are named prefix, number, extension and handed over through
    // images(). Without one they are embedded in the page, as the last part of the test shows.
    writer.setImagePrefix(QStringLiteral("img_"));
    {
        // QSaveFile puts the page in place only on commit(), so this must succeed before the page
        // is opened for reading.
        QSaveFile out(page);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writer.write(&out)) << writer.errorString().toStdString();
        ASSERT_TRUE(out.commit());
    }
    // The caller writes the pictures the page refers to beside it.
    for (const HtmlWriter::Image& image : writer.images()) {
        QSaveFile out(dir.filePath(image.fileName));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(image.data), image.data.size());
        ASSERT_TRUE(out.commit());
    }
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains(QLatin1String("<title>Quiddex &amp; co</title>")));
    EXPECT_TRUE(html.contains(QLatin1String("<a href=\"https://example.org/a?b=1\"><span class=\"t2\" style=\"")));
    EXPECT_TRUE(html.contains(QLatin1String("<img src=\"img_1.png\"")));
    EXPECT_TRUE(html.contains(QLatin1String("page-break-before:always")));
    EXPECT_TRUE(html.contains(QLatin1String("background-color:#ffffc8")));
    EXPECT_TRUE(html.contains(QStringLiteral("Heading \u00e9\u20ac\u4e2d {x} \\")));
    EXPECT_TRUE(html.contains(QLatin1String("<td>")));
    // The exact list also proves that nothing else was left in the folder, such as a temporary
    // file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"img_1.png", "out.html"}));
    QFile img(dir.filePath(QStringLiteral("img_1.png")));
    ASSERT_TRUE(img.open(QIODevice::ReadOnly));
    // Starts at -1 because the counter is raised before the check, so at the break it holds the
    // index of the picture item.
    int picture = -1;
    for (const RichItem& i : doc.items()) {
        ++picture;
        if (i.kind == ItemKind::Picture) break;
    }
    EXPECT_EQ(img.readAll(), doc.picture(picture).data);

    // Another prefix, and pictures embedded for a single stream.
    HtmlWriter prefixed(doc);
    prefixed.setTitle(QStringLiteral("t"));
    prefixed.setImagePrefix(QStringLiteral("pic_"));
    // Numbering starts again at 1 for another writer on the same document.
    EXPECT_TRUE(QString::fromUtf8(prefixed.toByteArray()).contains(QLatin1String("src=\"pic_1.png\"")));
    EXPECT_EQ(prefixed.images().size(), 1);
    HtmlWriter embedded(doc);
    embedded.setTitle(QStringLiteral("t"));
    EXPECT_TRUE(QString::fromUtf8(embedded.toByteArray()).contains(QLatin1String("src=\"data:image/png;base64,")));
    EXPECT_TRUE(embedded.images().isEmpty());
}

TEST(Writers, RtfCarriesFormattingLinksAndReadsBack)
{
    setAnsiCodePage(QStringLiteral("CP1252"));
    RichDocument doc;
    buildSample(doc);
    // Font sizes in RTF are in half points, so the heading's 14 points appear as \fs28.
    const QByteArray rtf = RtfWriter(doc).toByteArray();
    for (const char* part :
         {"\\ansicpg1252", "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a?b=1\"}}", "\\b", "\\fs28", "\\qc",
          "\\super", "\\strike", "\\pagebb", "\\trowd", "\\cell", "\\row", "{\\pict\\pngblip", "\\u233\\'e9",
          "\\u8364\\'80", "\\u20013?", "\\{x\\} \\\\", "\\levelnfc0", "\\ls1\\ilvl0", "\\tab"})
        EXPECT_TRUE(rtf.contains(part)) << part;

    RichDocument back;
    QString error;
    ASSERT_TRUE(back.loadRtf(rtf, &error)) << error.toStdString();
    // RTF has no horizontal line: it goes as a bottom border and comes back as a line.
    EXPECT_EQ(plainText(back, 10).toStdString(), plainText(doc, 10).toStdString());
    const QList<RichItem> items = back.items();
    // Finds an item by its exact text and returns a default one if there is none. Styles are then
    // looked up through the found item's styleNo, so the test does not require the reader to keep
    // the original style numbers.
    auto find = [&](const QString& text) {
        for (const RichItem& i : items)
            if (i.text == text) return i;
        return RichItem();
    };
    EXPECT_EQ(find(QStringLiteral("here")).tag, QStringLiteral("https://example.org/a?b=1"));
    const TextStyle heading =
        back.styleSheet().textStyles[find(QStringLiteral("Heading \u00e9\u20ac\u4e2d {x} \\")).styleNo];
    EXPECT_EQ(heading.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(heading.size, 14);
    EXPECT_TRUE(heading.bold);
    EXPECT_EQ(heading.color, QColor(0, 0, 255));
    EXPECT_EQ(back.styleSheet().textStyles[find(QStringLiteral("2")).styleNo].scriptType, ScriptType::Superscript);
    // Adding a comparison adds 1 or 0. Plain text shows neither the picture nor the page break as
    // such, so these are counted separately.
    int pictures = 0, tables = 0, breaks = 0;
    for (const RichItem& i : items) {
        pictures += i.kind == ItemKind::Picture;
        tables += i.kind == ItemKind::Table;
        breaks += i.kind == ItemKind::PageBreak;
    }
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(tables, 1);
    EXPECT_EQ(breaks, 1);
}
