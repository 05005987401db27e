/*
 * Settles the interface language and installs the translators for it. LanguageSetting takes the
 * raw setting from the settings file, ChosenLanguage checks such a setting against the offered
 * codes and falls back to the locale, and InstallTranslations searches a folder list such as
 * TranslationFolders builds.
 */
#include "settings/Translations.h"

#include "settings/IniFile.h"
#include "settings/tLocations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qdx {

const OfferedLanguage kOfferedLanguages[2] = {{"en", "English"}, {"de", "Deutsch"}};

namespace {

bool Offered(const QString& code)
{
    for (const OfferedLanguage& l : kOfferedLanguages)
        if (code == QLatin1String(l.code)) return true;
    return false;
}

}  // namespace

QString ChosenLanguage(const QString& setting, const QLocale& locale)
{
    if (Offered(setting)) return setting;
    // Only the part before '_' counts: "de_AT" gives "de".
    const QString own = locale.name().section(u'_', 0, 0);
    return Offered(own) ? own : QStringLiteral("en");
}

QString LanguageSetting(const tLocations& locations)
{
    IniFile ini;
    // Passing false keeps this read from creating the file. A missing file loads as empty and ends
    // in an empty setting, which ChosenLanguage answers from the locale.
    if (!ini.load(locations.GetSettingsFilePath(false))) return {};
    for (const auto& [key, value] : ini.readSection(QStringLiteral("Advanced")))
        if (key == QLatin1String("cb_Language__text")) return value;
    return {};
}

QStringList TranslationFolders(const tLocations& locations)
{
    QStringList folders{locations.ProgramFolder + QStringLiteral("translations/")};
    for (const QString& d : locations.DataFolders) folders << d + QStringLiteral("translations/");
    return folders;
}

bool InstallTranslations(QCoreApplication& app, const QString& language, const QStringList& folders)
{
    if (language == QLatin1String("en")) return true;
    // The toolkit's texts: qtbase holds the widgets' and dialogs' own.
    auto* toolkit = new QTranslator(&app);
    if (toolkit->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(toolkit);
    else delete toolkit;
    auto* own = new QTranslator(&app);
    for (const QString& folder : folders) {
        // The first folder with a loadable file wins. Installed after the toolkit's translator,
        // this one is searched before it.
        if (own->load(QStringLiteral("quiddex_") + language, folder)) {
            QCoreApplication::installTranslator(own);
            return true;
        }
    }
    // The result speaks for the program's own texts only; a missing toolkit translation goes
    // unreported.
    delete own;
    return false;
}

}  // namespace qdx
