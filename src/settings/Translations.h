#pragma once

// The language the program speaks: the setting when it names one, else the desktop's (LANG).
// The program's own texts come from translations/quiddex_LANG.qm among the installed data;
// the toolkit's own (standard dialogs, context menus) from the toolkit's translations.

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace qdx {

struct tLocations;

// The languages offered besides the desktop's: code and the language's own name.
struct OfferedLanguage {
    const char* code;
    const char* name;
};
extern const OfferedLanguage kOfferedLanguages[2];

// The language code to use: the setting's when it is one offered, else the locale's language
// ("en" where no translation of it is offered).
QString ChosenLanguage(const QString& setting, const QLocale& locale = QLocale::system());
// The setting as the settings file holds it, read before anything else of the settings.
QString LanguageSetting(const tLocations& locations);
// Where the program's translations are looked for, in order.
QStringList TranslationFolders(const tLocations& locations);
// Installs the translators of the program and of the toolkit for the language; English needs
// none. Returns false when the program's own translation was not found.
bool InstallTranslations(QCoreApplication& app, const QString& language, const QStringList& folders);

}  // namespace qdx
