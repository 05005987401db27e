// Settings files from anywhere: any bytes must read without harm, and what is written from
// them must read back to the same file.

#include "settings/IniFile.h"
#include "settings/tOptions.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qdx;
    IniFile ini;
    ini.loadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray written = ini.toBytes();
    IniFile again;
    again.loadFromBytes(written);
    if (again.toBytes() != written) std::abort();

    // The section index finds each section under every spelling that compares equal to its
    // name, and a file names no section twice.
    const QStringList sections = ini.sections();
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QString& name = sections[i];
        if (!ini.sectionExists(name)) std::abort();
        for (const QString& other : {name.toUpper(), name.toLower(), name.toCaseFolded()})
            if (other.compare(name, Qt::CaseInsensitive) == 0 && !ini.sectionExists(other)) std::abort();
        for (qsizetype k = 0; k < i && sections.size() <= 64; ++k)
            if (sections[k].compare(name, Qt::CaseInsensitive) == 0) std::abort();
    }

    static const tLocations locations = [] {
        tLocations l;
        l.ProgramFolder = QDir::tempPath() + QStringLiteral("/qdx_fuzz_ini/");
        l.AppDataFolder = l.CommonAppDataFolder = l.DocumentsFolder = l.ProgramFolder;
        return l;
    }();
    tOptions options(locations);
    options.ToolbarButtons = {{QStringLiteral("tb_Standard"), {{QStringLiteral("tb_Open"), true}}}};
    options.ReadFromINI(false, ini);
    return 0;
}
