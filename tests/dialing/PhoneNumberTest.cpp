/*
 * Checks how a phone number is found in a card and how it is turned into what the modem gets.
 * Detection tries the stored number, then the title if allowed, then the text after a prefix, then
 * the body items, and stops at the first hit. Dialing runs in two steps: PrepareDialString builds
 * the readable form and ModemDialDigits reduces that to the characters sent. One test feeds the
 * items of a real QTextDocument into detection, joining the two halves.
 */
#include "dialing/PhoneNumber.h"

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace qdx {
namespace {

struct DetectCase {
    const char* name;
    PhoneSources sources;
    QString expected;
};

// Leaves the body items empty, so a number that is found can only come from the title unless the
// test adds other sources.
PhoneSources Title(const QString& title, int minLength)
{
    PhoneSources s;
    s.title = title;
    s.detectFromTitle = true;
    s.minLength = minLength;
    return s;
}

PhoneSources Items(const QStringList& items, int minLength = 6)
{
    PhoneSources s;
    s.items = items;
    s.minLength = minLength;
    return s;
}

TEST(DetectPhoneNr, TakesTheFirstSourceThatGivesANumber)
{
    PhoneSources storedWins = Title(QStringLiteral("John 612-34567"), 6);
    storedWins.stored = QStringLiteral("0049 30 1234");
    storedWins.items = {QStringLiteral("555-0199")};

    PhoneSources titleOff = Title(QStringLiteral("John 612-34567"), 6);
    titleOff.detectFromTitle = false;

    PhoneSources titleBeforeBody = Title(QStringLiteral("John 612-34567"), 6);
    titleBeforeBody.items = {QStringLiteral("555-0199")};

    // The first item already holds a usable number, so getting the second one proves that the
    // prefix was followed. "tel:" matches "Tel:" regardless of case, and the word ends at the
    // blank before "(office)".
    PhoneSources prefixed = Items({QStringLiteral("Fax 030-123456"), QStringLiteral("Tel: +44-20-7946-0958")});
    prefixed.prefix = QStringLiteral("tel:");
    prefixed.textFromCaret = QStringLiteral("Fax 030-123456\nTel: +44-20-7946-0958 (office)");

    PhoneSources prefixMissing = prefixed;
    prefixMissing.textFromCaret = QStringLiteral("Fax 030-123456");

    // The minimum applies to each candidate by itself. "612-34567" passes at 6 and fails at 10,
    // while "612 34567" splits at the blank into pieces of 3 and 5, both below 6.
    const DetectCase cases[] = {
        {"stored number wins", storedWins, QStringLiteral("0049 30 1234")},
        {"title at minimum 6", Title(QStringLiteral("John 612-34567"), 6), QStringLiteral("612-34567")},
        {"title too short at minimum 10", Title(QStringLiteral("John 612-34567"), 10), QString()},
        {"title ignored when off", titleOff, QString()},
        {"title before body", titleBeforeBody, QStringLiteral("612-34567")},
        {"word after the prefix", prefixed, QStringLiteral("+44-20-7946-0958")},
        {"prefix not found: items", prefixMissing, QStringLiteral("030-123456")},
        {"international", Items({QStringLiteral("call +49-30-123456")}), QStringLiteral("+49-30-123456")},
        {"brackets without blank", Items({QStringLiteral("call (612)34567 now")}), QStringLiteral("(612)34567")},
        {"blank splits short tokens", Items({QStringLiteral("612 34567")}), QString()},
        {"extension with pauses", Items({QStringLiteral("555-0199,,12")}), QStringLiteral("555-0199,,12")},
        {"dashes spoil their item only", Items({QStringLiteral("----------"), QStringLiteral("Anna; 0171/9876543")}),
         QStringLiteral("0171/9876543")},
        {"first of several numbers", Items({QStringLiteral("home 030-111111 work 030-222222")}),
         QStringLiteral("030-111111")},
        {"letters are not numbers", Items({QStringLiteral("1-800-FLOWERS")}), QString()},
        {"nothing at all", Items({QStringLiteral("no number here"), QString()}), QString()},
    };
    for (const DetectCase& c : cases) EXPECT_EQ(DetectPhoneNr(c.sources), c.expected) << c.name;
}

TEST(DetectPhoneNr, BodyItemsAreRunsOfOneFormatAndTabs)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("Name "));
    c.insertText(QStringLiteral("612"), bold);
    // The explicit plain format ends the bold run. The tab also ends an item and is itself
    // dropped, so this one insertion gives "-3456" and "next".
    c.insertText(QStringLiteral("-3456\tnext"), QTextCharFormat());
    c.insertBlock();
    // Inserting a table puts the cursor into its first cell, so the next text lands there.
    c.insertTable(1, 2);
    c.insertText(QStringLiteral("cell"));
    c.movePosition(QTextCursor::NextCell);
    c.insertText(QStringLiteral("030-445566"));
    EXPECT_EQ(ItemTexts(doc), (QStringList{"Name ", "612", "-3456", "next", "cell", "030-445566"}));
    // A number split across formats is two short items, so the one in the table cell wins.
    EXPECT_EQ(DetectPhoneNr(Items(ItemTexts(doc))), QStringLiteral("030-445566"));
}

TEST(DialString, PrefixLettersAndWhatTheModemIsSent)
{
    struct Case {
        QString number, prefix;
        bool letters;
        QString dialed, modem;
    };
    // Letters become keypad digits in either case, so FLOWERS gives 3569377. The prefix goes in
    // front unchanged: "9" and "1-800-3569377" make "91-800-3569377". For the modem, dashes,
    // blanks and brackets are dropped, while a leading plus and the comma stay.
    const Case cases[] = {
        {QStringLiteral("1-800-FLOWERS"), QStringLiteral("9"), true, QStringLiteral("91-800-3569377"),
         QStringLiteral("918003569377")},
        {QStringLiteral("1-800-flowers"), QString(), true, QStringLiteral("1-800-3569377"),
         QStringLiteral("18003569377")},
        {QStringLiteral("+49 (30) 1234-56"), QStringLiteral("0,"), true, QStringLiteral("0,+49 (30) 1234-56"),
         QStringLiteral("0,+4930123456")},
        // A number from a link must not end the dial command and start another.
        {QStringLiteral("555-1234;ATH\rATZ"), QString(), false, QStringLiteral("555-1234;ATH\rATZ"),
         QStringLiteral("5551234")},
    };
    for (const Case& c : cases) {
        // The second step works on the result of the first, so the prefix passes through the same
        // reduction as the number. From ";ATH" and the carriage return onwards nothing may remain.
        const QString d = PrepareDialString(c.number, c.prefix, c.letters);
        EXPECT_EQ(d, c.dialed) << c.number.toStdString();
        EXPECT_EQ(ModemDialDigits(d), c.modem) << c.number.toStdString();
    }
}

}  // namespace
}  // namespace qdx
