#pragma once

// The content of the default settings file installed with the program: every setting at its
// initial value, and the factory templates and card header. "Restore Defaults" reads it.

#include "settings/IniFile.h"

namespace qdx {

IniFile FactoryDefaultSettings();

}  // namespace qdx
