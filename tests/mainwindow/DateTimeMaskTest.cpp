// Date-time masks: every specifier, the minutes-after-hour rule, the 12-hour clock, locale
// separators, quoted literals and the locale's own long and short date formats.

#include "core/DateTimeMask.h"

#include <gtest/gtest.h>

namespace qdx {
namespace {

// Formats fixed moments through DateTimeMask and compares the resulting text exactly. A table of
// mask and expected text runs through one US English formatter, and the later tests check the
// 12-hour clock and a German formatter with single calls. The locale is always passed in
// explicitly, so the results do not depend on the settings of the machine.
struct MaskCase {
    const char* mask;
    const char* expected;
};

TEST(DateTimeMaskTest, FormatsEverySpecifierInEnglish)
{
    // Tuesday 5 March 2024, 14:07:09
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    const DateTimeMask m(QLocale(QLocale::English, QLocale::UnitedStates));
    const MaskCase cases[] = {
        {"d dd ddd dddd", "5 05 Tue Tuesday"},
        {"m mm mmm mmmm", "3 03 Mar March"},
        {"yy yyyy", "24 2024"},
        {"h hh n nn s ss", "14 14 7 07 9 09"},
        {"hh:mm", "14:07"},  // minutes right after an hour
        {"hh mm", "14 07"},
        {"mm hh", "03 14"},  // before the hour m is the month
        {"dd/mm/yyyy", "05/03/2024"},
        {"h:nn AM/PM", "2:07 PM"},
        {"hh:nn am/pm", "02:07 pm"},
        {"yy.mm.dd hh:mm\"> \"", "24.03.05 14:07> "},
        {"'at' hh 'o''clock'", "at 14 oclock"},
        {"dddd, mmmm d, yyyy \"at\" hh:mm AM/PM", "Tuesday, March 5, 2024 at 02:07 PM"},
        {"yyyy-mmm-dd", "2024-Mar-05"},
        {"[x] #", "[x] #"},  // other characters stay
        {"ddddd", "3/5/24"},
        {"dddddd", "Tuesday, March 5, 2024"},
        {"Short Date", "3/5/24"},
        {"Long Date", "Tuesday, March 5, 2024"},
        {"", ""},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the mask is
    // printed to tell which row it was.
    for (const MaskCase& c : cases)
        EXPECT_EQ(m.format(when, QString::fromUtf8(c.mask)).toStdString(), c.expected) << c.mask;
}

TEST(DateTimeMaskTest, TwelveHourClockAroundMidnightAndNoon)
{
    const DateTimeMask m(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate day(2024, 1, 1);
    // Hour 0 is written as 12 with AM, hour 12 stays 12 but turns to PM, and 23 becomes 23 - 12 =
    // 11 PM.
    EXPECT_EQ(m.format(QDateTime(day, QTime(0, 5)), QStringLiteral("h:nn AM/PM")), QStringLiteral("12:05 AM"));
    EXPECT_EQ(m.format(QDateTime(day, QTime(12, 0)), QStringLiteral("h:nn AM/PM")), QStringLiteral("12:00 PM"));
    EXPECT_EQ(m.format(QDateTime(day, QTime(23, 59)), QStringLiteral("hh AM/PM")), QStringLiteral("11 PM"));
}

TEST(DateTimeMaskTest, SeparatorsComeFromTheLocale)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    const DateTimeMask de(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.dateSeparator(), u'.');
    // The slash in a mask stands for the locale's date separator, so dd/mm/yyyy gives 05.03.2024
    // here and 05/03/2024 in US English.
    EXPECT_EQ(de.format(when, QStringLiteral("dd/mm/yyyy hh:nn")), QStringLiteral("05.03.2024 14:07"));
    EXPECT_EQ(de.format(when, QStringLiteral("dddd, d. mmmm")), QStringLiteral("Dienstag, 5. März"));
}

}  // namespace
}  // namespace qdx
