// Writes the default settings file: qdx_make_default_settings "<file>".

#include "settings/FactorySettings.h"

#include <cstdio>

// Exit status: 2 for a wrong argument count, 1 when saving fails, 0 on success.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    qdx::IniFile ini = qdx::FactoryDefaultSettings();
    // argv holds bytes in the local encoding.
    if (!ini.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", qPrintable(ini.errorString()));
        return 1;
    }
    return 0;
}
