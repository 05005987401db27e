// LibreOffice reading what we write: run by `make interop`, which needs soffice and the poppler
// tools (scripts/install-deps --interop). The card is the office text of tests/data/richtext/office
// as a card body; it goes out as RTF or HTML, LibreOffice saves that as RTF (and text and PDF),
// and what comes back is compared with the card.

#include "core/XmlTree.h"
#include "richtext/HtmlWriter.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfWriter.h"
#include "richtext/TestUtil.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace qdx;
using namespace qdx::test;

namespace {

QByteArray run(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(180000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// A converted copy of file, made by LibreOffice in dir/out.
QString convert(const QString& file, const QString& filter, const QString& extension, const QString& dir,
                const QStringList& extra = {})
{
    const QString out = dir + QStringLiteral("/out");
    QDir().mkpath(out);
    run(QStringLiteral("soffice"),
        extra + QStringList{QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                            QStringLiteral("--outdir"), out, file},
        dir);
    return out + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QLatin1Char('.') + extension;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList lines(const RichDocument& doc)
{
    PlainTextWriter w(doc);
    w.setLineEnd(QStringLiteral("\n"));
    QStringList out;
    for (QString l : w.toString().split(QLatin1Char('\n'))) {
        l = l.simplified();
        if (!l.isEmpty()) out << l;
    }
    return out;
}

RichItem itemWithText(const RichDocument& doc, const QString& text)
{
    for (const RichItem& i : doc.items())
        if (i.text.trimmed() == text) return i;
    ADD_FAILURE() << "no item " << text.toStdString();
    return {};
}

// The office text as a card body: through the card's XML, as the program keeps it.
void loadCard(RichDocument& doc)
{
    RichDocument source;
    ASSERT_TRUE(source.loadRtf(fixture("office/writer.rtf")));
    CardXml card;
    source.saveToCard(card.card);
    doc.loadFromCard(card.card);
}

bool toolsPresent()
{
    for (const char* tool : {"soffice", "pdftoppm", "pdftotext", "pdfimages"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
}

class LibreOfficeReads : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!toolsPresent()) FAIL() << "soffice and poppler-utils are needed: scripts/install-deps --interop";
        ASSERT_TRUE(dir.isValid());
        loadCard(card);
        // Our export, as a file of its kind.
        const bool rtf = QLatin1String(GetParam()) == QLatin1String("rtf");
        exported = dir.path() + (rtf ? QStringLiteral("/card.rtf") : QStringLiteral("/card.html"));
        writeFile(exported, rtf ? RtfWriter(card).toByteArray() : HtmlWriter(card).toByteArray());
        // HTML opens as a text document, not as a web page, to be saved as RTF.
        if (!rtf) extra = {QStringLiteral("--infilter=HTML (StarWriter)")};
    }
    QTemporaryDir dir;
    RichDocument card;
    QString exported;
    QStringList extra;
};

INSTANTIATE_TEST_SUITE_P(Export, LibreOfficeReads, testing::Values("rtf", "html"));

}  // namespace

TEST_P(LibreOfficeReads, RoundTripKeepsTheCard)
{
    const QString rtf =
        convert(exported, QStringLiteral("rtf:Rich Text Format"), QStringLiteral("rtf"), dir.path(), extra);
    RichDocument back;
    QString error;
    ASSERT_TRUE(back.loadRtf(readFile(rtf), &error)) << error.toStdString();

    // Text, list numbers and markers, cells, the footnote kept as text.
    QStringList expected = lines(card), got = lines(back);
    for (QStringList* l : {&expected, &got})
        for (QString& s : *l) s.replace(QChar(0x2003), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    // HTML has no way to say "a)" rather than "a.".
    if (!extra.isEmpty())
        expected.replaceInStrings(QRegularExpression(QStringLiteral("^([a-z])\\) ")), QStringLiteral("\\1. "));
    EXPECT_EQ(got, expected);

    // Character formatting.
    const StyleSheet& s = back.styleSheet();
    EXPECT_TRUE(s.textStyles[itemWithText(back, QStringLiteral("bold")).styleNo].bold);
    EXPECT_TRUE(s.textStyles[itemWithText(back, QStringLiteral("italic")).styleNo].italic);
    EXPECT_TRUE(s.textStyles[itemWithText(back, QStringLiteral("struck")).styleNo].strikeout);
    const TextStyle& red = s.textStyles[itemWithText(back, QStringLiteral("red mono")).styleNo];
    EXPECT_EQ(red.color, QColor(0xc0, 0, 0));
    EXPECT_EQ(red.fontName, QStringLiteral("Liberation Mono"));
    EXPECT_EQ(red.size, 14);
    EXPECT_EQ(s.textStyles[itemWithText(back, QStringLiteral("marked")).styleNo].backColor, QColor(255, 255, 0));

    // Paragraph formatting and headings.
    const ParaStyle& justified =
        s.paraStyles[itemWithText(back, QStringLiteral("A justified paragraph indented by one centimetre, long enough "
                                                       "to wrap across the line so that the justification shows in "
                                                       "the result."))
                         .paraNo];
    EXPECT_EQ(justified.alignment, ParaAlignment::Justify);
    EXPECT_NEAR(justified.leftIndent, 28.35, 1);
    EXPECT_EQ(s.paraStyles[itemWithText(back, QStringLiteral("First heading")).paraNo].name,
              QStringLiteral("Heading 1"));

    // Lists keep their levels.
    const auto level = [&](const char* text) {
        const RichItem i = itemWithText(back, QString::fromUtf8(text));
        return back.textDocument()->findBlock(i.position).blockFormat().intProperty(RichProp::ListLevel);
    };
    EXPECT_EQ(level("Two b"), 1);
    EXPECT_EQ(level("Square"), 2);
    EXPECT_EQ(level("Three"), 0);

    // The table with its merge and shading, the picture with its size.
    const QList<RichItem> items = back.items();
    int pictures = 0;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].kind == ItemKind::Table) {
            QTextTable* t = items[i].table;
            EXPECT_EQ(t->rows(), 2);
            EXPECT_EQ(t->columns(), 3);
            EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
            EXPECT_EQ(t->cellAt(0, 2).format().background().color(), QColor(0xcc, 0xff, 0xcc));
        }
        if (items[i].kind == ItemKind::Picture) {
            ++pictures;
            const PictureData p = back.picture(i);
            EXPECT_FALSE(QImage::fromData(p.data).isNull());
            EXPECT_NEAR(p.width, 76, 2);
            EXPECT_NEAR(p.height, 38, 2);
        }
    }
    EXPECT_EQ(pictures, 1);
}

TEST_P(LibreOfficeReads, TextAndPdfShowWhatTheCardShows)
{
    const QString txt =
        convert(exported, QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("txt"), dir.path(), extra);
    const QString text = QString::fromUtf8(readFile(txt));
    for (const char* part : {"First heading", "3.", "Three", "Two b", "Wide", "C2", "The note text.", "On a new page."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();

    const QString pdf = convert(exported, QStringLiteral("pdf"), QStringLiteral("pdf"), dir.path(), extra);
    const QString pdfText = QString::fromUtf8(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, dir.path()));
    EXPECT_TRUE(pdfText.contains(QLatin1String("First heading"))) << pdfText.toStdString();
    EXPECT_TRUE(pdfText.contains(QLatin1String("red mono")));
    // The page break: the last paragraph is on a page of its own.
    EXPECT_GE(pdfText.count(QLatin1Char('\f')), 2);
    const QString images =
        QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, dir.path()));
    EXPECT_GE(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3)
        << images.toStdString();  // a header of two lines
    // And it renders.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), pdf, dir.path() + QStringLiteral("/page")},
        dir.path());
    EXPECT_GT(QFileInfo(dir.path() + QStringLiteral("/page-1.png")).size(), 0);
}
