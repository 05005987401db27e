// Cards exported as CSV and imported back: the same titles and texts for every export option.

#include "core/CardModel.h"
#include "exchange/CsvExport.h"
#include "exchange/DelimitedText.h"
#include "richtext/BodyText.h"
#include "richtext/RichDocument.h"
#include "support/ScriptedPrompt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace qdx;

namespace {

// One card as the user sees it; fill() turns it into a real card.
struct Original {
    QString title, text;  // the text as typed: paragraphs by "\n", tabs as tabs
};

// Separators, quotes of both kinds, tabs, an empty paragraph, trailing blanks and a card without text.
const Original kCards[] = {
    {QStringLiteral("Books to read, 2027"),
     QStringLiteral("Dune, Emma\n\n\"Quoted\" and 'single'\n\tindented\tand tabbed")},
    {QStringLiteral("Say \"cheese\""), QStringLiteral("one line")},
    {QStringLiteral("semi;colon|pipe"), QStringLiteral("a;b|c, d\nlast line ")},
    {QStringLiteral("Nothing inside"), QString()},
    {QStringLiteral("Ünïcode 日本"), QStringLiteral("grüße")},
};

void fill(tCardFile& f)
{
    for (const Original& o : kCards) {
        TCard* c = f.Cards().AddNewCard(o.title);
        // The comma in the number needs quotes in a comma separated file, so the phone column
        // tests the quoting as well.
        c->setPhoneNr(QStringLiteral("+1 555, ext. 2"));
        // Leaves the card without a document element, so that an empty text column is part of the
        // round trip.
        if (o.text.isEmpty()) continue;
        // Going through RichDocument gives the card the same body elements that saving a document
        // writes, in place of elements made up for the test.
        RichDocument d;
        d.loadPlainText(o.text);
        d.saveToCard(c->XMLtag());
    }
}

QList<TCard*> all(tCardFile& f)
{
    QList<TCard*> out;
    for (int i = 0; i < f.Cards().CardsCount(); ++i) out << f.Cards().GetCard(i);
    return out;
}

}  // namespace

TEST(CsvRoundTrip, EveryExportOptionImportsBackToTheSameCards)
{
    // The returned function outlives the call, so it has to capture by value; a reference to index
    // or singleLine would dangle by the time a case runs.
    const auto quick = [](int index, bool singleLine) {
        return [=](CsvOptions& o) {
            o.ApplyQuickSetting(index);
            o.singleLine = singleLine;
        };
    };
    const auto separated = [](const char* before, const char* after) {
        return [=](CsvOptions& o) {
            o.firstLine = true;
            o.beforeField = QString::fromUtf8(before);
            o.afterField = QString::fromUtf8(after);
        };
    };
    struct Case {
        const char* name;
        std::function<void(CsvOptions&)> set;
        // What the import should find from the header, or has to be told when there is none.
        QChar separator;
    } cases[] = {
        {"comma separated values, single line", quick(0, true), u','},
        {"comma separated values, multi line", quick(0, false), u','},
        {"tab separated values, multi line", quick(1, false), u'\t'},
        {"tab separated values, single line", quick(1, true), u'\t'},
        {"semicolon", separated("", ";"), u';'},
        {"pipe", separated("", "|"), u'|'},
        {"every field quoted", separated("\"", "\","), u','},
        {"every field",
         [](CsvOptions& o) {
             o.ApplyQuickSetting(0);
             o.singleLine = false;
             o.createdAt = o.modifiedAt = o.phoneNr = true;
         },
         u','},
        {"byte-order mark",
         [](CsvOptions& o) {
             o.ApplyQuickSetting(0);
             o.byteOrderMark = true;
         },
         u','},
        {"an empty line between cards",
         [](CsvOptions& o) {
             o.ApplyQuickSetting(0);
             o.singleLine = false;
             // The line written between cards is empty and holds no record when read back, so the
             // number of cards must stay the same.
             o.lineBetween = true;
         },
         u','},
        {"without card text",
         [](CsvOptions& o) {
             o.ApplyQuickSetting(1);
             o.phoneNr = true;
             o.cardText = false;
         },
         u'\t'},
        {"without a header line, chosen as RFC 4180 in the wizard",
         [](CsvOptions& o) {
             o.ApplyQuickSetting(0);
             o.singleLine = false;
             // Without its header the file cannot be recognised as an export, so the import
             // callback below has to choose the settings itself.
             o.firstLine = false;
         },
         u','},
    };

    QTemporaryDir dir;
    // Messages raised during the imports are collected here, over all cases, and looked at once at
    // the end.
    ScriptedPrompt ui;
    PromptScope scope(&ui);
    tCardFile source;
    fill(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvOptions o;
        c.set(o);
        // Each case writes over the file of the one before.
        const QString path = dir.filePath(QStringLiteral("cards.csv"));
        ASSERT_TRUE(ExportCsvFile(path, o, all(source)));

        tCardFile back;
        // The callback stands in for the wizard: it receives the decoded text and the settings
        // guessed so far, changes them in place and lets the import go on by returning true.
        ASSERT_TRUE(LoadCardfile_TXT(back, path, [&](const QString& text, TxtImportSettings& s) {
            if (o.firstLine) {
                // The export's header is the sign of its quoting.
                EXPECT_TRUE(s.rfc4180);
                EXPECT_EQ(s.delimiter, c.separator);
                EXPECT_EQ(s.qualifier, u'"');
            } else {
                s.rfc4180 = true;
                s.qualifier = u'"';
                s.delimiter = c.separator;
                // The first record is a card here; taken for a header, it would be lost and the
                // count below would be one short.
                s.firstRow = false;
            }
            // The field list depends on the separator and on the header setting, so it is rebuilt
            // after they are settled and before any field is checked or unchecked.
            RebuildFieldList(TxtRecords(text, s), s);
            // The card text alone makes the body.
            if (s.firstRow) {
                s.checked.fill(false);
                // The export writes the card text as its last column. If it was left out, no field
                // stays checked and the imported body is empty.
                if (o.cardText) s.checked.last() = true;
            }
            // The title is a field of the record too, and would otherwise come back as the first
            // line of the body.
            s.includeTitleField = false;
            return true;
        }));

        // Stops before the loop if the counts differ, since the loop uses the same index for both
        // files.
        ASSERT_EQ(back.Cards().CardsCount(), source.Cards().CardsCount());
        for (int i = 0; i < source.Cards().CardsCount(); ++i) {
            const TCard* was = source.Cards().GetCard(i);
            const TCard* is = back.Cards().GetCard(i);
            EXPECT_EQ(is->Title(), was->Title());
            // A single line keeps a card's paragraphs apart by a space.
            const QString text =
                o.cardText ? cardPlainText(was->XMLtag(), o.singleLine ? QStringLiteral(" ") : QStringLiteral("\n"))
                           : QString();
            // A text exported on a single line comes back as one paragraph, so joining it by "\n"
            // adds nothing, and the original joined by blanks must equal it.
            EXPECT_EQ(cardPlainText(is->XMLtag(), QStringLiteral("\n")), text) << was->Title().toStdString();
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}
