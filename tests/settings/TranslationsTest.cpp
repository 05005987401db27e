// The language the program speaks, and the translators it installs for it.

#include "settings/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qdx {
namespace {

TEST(Translations, TheSettingChoosesElseTheDesktopsLanguage)
{
    struct Case {
        const char* setting;
        const char* locale;
        const char* chosen;
    };
    const Case cases[] = {
        {"", "de_DE", "de"},   {"", "de_AT", "de"},   {"", "en_GB", "en"},   {"", "fr_FR", "en"},  // none offered
        {"en", "de_DE", "en"}, {"de", "en_US", "de"}, {"xx", "de_CH", "de"},                       // unknown setting
        {"", "C", "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " / " + c.locale);
        EXPECT_EQ(ChosenLanguage(QString::fromLatin1(c.setting), QLocale(QString::fromLatin1(c.locale))).toStdString(),
                  c.chosen);
    }
}

TEST(Translations, GermanBringsTheToolkitsTextsAndLooksForTheProgramsOwn)
{
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    ASSERT_EQ(cancel, "Cancel");
    QTemporaryDir empty;
    // No translation of the program's own in these folders: said so, the toolkit's still comes.
    EXPECT_FALSE(InstallTranslations(*QCoreApplication::instance(), QStringLiteral("de"), {empty.path() + u'/'}));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_TRUE(InstallTranslations(*QCoreApplication::instance(), QStringLiteral("de"),
                                    {empty.path() + u'/', QStringLiteral(QDX_TRANSLATIONS_DIR "/")}));
    EXPECT_TRUE(InstallTranslations(*QCoreApplication::instance(), QStringLiteral("en"), {}));
}

}  // namespace
}  // namespace qdx
