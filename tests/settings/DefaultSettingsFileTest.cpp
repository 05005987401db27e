#include "settings/FactorySettings.h"
#include "settings/tOptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;

namespace {

const QString InstalledFile = QStringLiteral(QDX_DEFAULT_SETTINGS_FILE);

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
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
    loc.CommonAppDataFolder = dir.filePath("common");
    loc.DocumentsFolder = dir.filePath("docs");
    const tOptions initial(loc);

    // Every setting changed, as after some use.
    tOptions o(loc);
    int i = 0;
    for (const tOptionKey& k : tOptions::Keys()) {
        ++i;
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, int tOptions::*>)
                    o.*member = 5000 + i;
                else if constexpr (std::is_same_v<M, bool tOptions::*>)
                    o.*member = !(o.*member);
                else if constexpr (std::is_same_v<M, QString tOptions::*>)
                    o.*member = QStringLiteral("changed");
                else
                    o.*member = tFont{QStringLiteral("Changed"), 0, 0, 30, 15};
            },
            k.Field);
    }
    o.TextIgnoreSet.clear();
    o.ParaIgnoreSet.clear();
    const tOptions used = o;

    ASSERT_TRUE(o.ReadFromINI(true, InstalledFile));
    for (const tOptionKey& k : tOptions::Keys()) {
        const bool kept = (k.Flags & tOptionKey::Geometry) ||
                          &k == tOptions::KeyOf(&tOptions::RunOnce_AppendOldCustomDictionary);
        const tOptions& expected = kept ? used : initial;
        const std::string where = std::string(k.Section) + "/" + (k.Key ? k.Key : "font");
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, QString tOptions::*>)
                    EXPECT_EQ((o.*member).toStdString(), (expected.*member).toStdString()) << where;
                else if constexpr (std::is_same_v<M, tFont tOptions::*>)
                    EXPECT_TRUE(o.*member == expected.*member) << where;
                else
                    EXPECT_EQ(o.*member, expected.*member) << where;
            },
            k.Field);
    }
    EXPECT_EQ(o.TextIgnoreSet, initial.TextIgnoreSet);
    EXPECT_EQ(o.ParaIgnoreSet, initial.ParaIgnoreSet);
}
