/*
 * Ties the settings file that is installed with the program to the defaults in the code. The file
 * must match the generated defaults byte for byte, and reading it into changed options must bring
 * back the initial values apart from a few that are kept. Its style sections are also parsed
 * directly and compared with literal names and counts.
 */
#include "settings/FactorySettings.h"
#include "settings/OptionsCompare.h"
#include "settings/tOptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;

namespace {

// The path comes from a macro that the build has to define.
const QString InstalledFile = QStringLiteral(QDX_DEFAULT_SETTINGS_FILE);

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives empty bytes, so the comparison fails instead of the
    // helper.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(DefaultSettingsFile, IsWhatTheProgramMakes)
{
    EXPECT_EQ(ReadAll(InstalledFile), FactoryDefaultSettings().toBytes())
        << "regenerate it: qdx_make_default_settings \"data/Quiddex Default Settings.ini\"";
}

TEST(DefaultSettingsFile, RestoringItGivesBackTheInitialValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tLocations loc;
    loc.ProgramFolder = dir.filePath("prog/");
    loc.AppDataFolder = dir.filePath("config");
    loc.DataHomeFolder = dir.filePath("data");
    loc.CommonAppDataFolder = dir.filePath("common");
    loc.DocumentsFolder = dir.filePath("docs");
    // Built from the same locations as the options changed below, so values that depend on folders
    // agree.
    const tOptions initial(loc);

    // Every setting changed, as after some use.
    tOptions o(loc);
    int i = 0;
    for (const tOptionKey& k : tOptions::Keys()) {
        ++i;
        // Each key holds a pointer to a member of one of several types, and visit picks the
        // matching assignment. Integers become 5001, 5002 and so on, all different, so a value
        // read into the wrong field is noticed. A member of a type that cannot take a tFont does
        // not compile.
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, int tOptions::*>) o.*member = 5000 + i;
                else if constexpr (std::is_same_v<M, bool tOptions::*>) o.*member = !(o.*member);
                else if constexpr (std::is_same_v<M, QString tOptions::*>) o.*member = QStringLiteral("changed");
                else o.*member = tFont{QStringLiteral("Changed"), 0, 0, 30, 15};
            },
            k.Field);
    }
    // These four are compared separately after the loop, so they are changed by hand here.
    o.TextIgnoreSet.clear();
    o.ParaIgnoreSet.clear();
    o.TemplateSheet = StyleSheet::cardDefault();
    o.HeaderSheet = StyleSheet::cardDefault();
    // Must be copied after the changes and before the read, as it supplies the expected values of
    // the settings that are kept.
    const tOptions used = o;

    ASSERT_TRUE(o.ReadFromINI(true, InstalledFile));
    for (const tOptionKey& k : tOptions::Keys()) {
        // Window geometry and this one run-once flag must survive a restore. The flag is
        // recognised by the address of its table entry, so k has to stay a reference: a copy would
        // never match.
        const bool kept =
            (k.Flags & tOptionKey::Geometry) || &k == tOptions::KeyOf(&tOptions::RunOnce_AppendOldCustomDictionary);
        const tOptions& expected = kept ? used : initial;
        test::ExpectSameField(k, o, expected);
    }
    EXPECT_EQ(o.TextIgnoreSet, initial.TextIgnoreSet);
    EXPECT_EQ(o.ParaIgnoreSet, initial.ParaIgnoreSet);
    EXPECT_TRUE(o.TemplateSheet == StyleSheet::factoryTemplates());
    EXPECT_TRUE(o.HeaderSheet == StyleSheet::factoryHeader());
}

TEST(DefaultSettingsFile, HoldsTheFactoryTemplatesAndHeader)
{
    IniFile ini;
    ASSERT_TRUE(ini.load(InstalledFile));
    StyleSheet templates;
    ASSERT_TRUE(templates.fromIni(ini.readSection(tOptions::CustomStylesSection)));
    StyleSheet header;
    ASSERT_TRUE(header.fromIni(ini.readSection(tOptions::HeaderStyleSection)));

    QStringList names;
    for (const TextStyle& t : templates.textStyles) names << t.name;
    EXPECT_EQ(names, QStringList({"Default text", "Heading", "Subheading", "Keywords", "Jump"}));
    EXPECT_EQ(templates.paraStyles.size(), 5);
    EXPECT_TRUE(templates.textStyles[4].jump);
    // Stops the test here if the count is wrong, since the lines below index the first style.
    ASSERT_EQ(header.textStyles.size(), 1);
    EXPECT_EQ(header.textStyles[0].name, "Card Header");
    EXPECT_TRUE(header.textStyles[0].bold);
    EXPECT_EQ(header.paraStyles[0].alignment, ParaAlignment::Center);
}
