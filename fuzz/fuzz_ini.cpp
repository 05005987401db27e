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
