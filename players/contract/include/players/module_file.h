#pragma once
// Player hosts open a module file once, check it, and load that very file (ostra/module_file.h).
#include "ostra/module_file.h"

using ModuleFile = Ostra::ModuleFile;
