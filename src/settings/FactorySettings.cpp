#include "settings/FactorySettings.h"

#include "settings/tOptions.h"

namespace qdx {

IniFile FactoryDefaultSettings()
{
    // Fixed locations and fonts, so the file is the same wherever it is made.
    tLocations nowhere;
    nowhere.ProgramFolder = QStringLiteral("/");
    tOptions o(nowhere);
    // An empty folder reads back as the default card-file folder of the machine.
    o.e_DefaultLocation__Text.clear();
    const tFont font{QStringLiteral("Sans Serif"), tFont::DEFAULT_CHARSET, clWindowText, 9, 0};
    o.LV__Font = font;
    o.ts_Groups__Font = font;
    o.e_Filter__Font = tFont{font.Name, tFont::DEFAULT_CHARSET, clYellow, 8, tFont::fsBold};
    o.HeaderSheet = StyleSheet::factoryHeader();
    o.TemplateSheet = StyleSheet::factoryTemplates();

    IniFile ini;
    o.SaveToINI(ini);
    // Restoring the defaults neither moves the window nor repeats one-time work.
    for (const tOptionKey& k : tOptions::Keys())
        if (k.Flags & tOptionKey::Geometry) ini.deleteKey(QString::fromLatin1(k.Section), QString::fromLatin1(k.Key));
    ini.eraseSection(QString::fromLatin1(tOptions::KeyOf(&tOptions::RunOnce_AppendOldCustomDictionary)->Section));
    return ini;
}

}  // namespace qdx
