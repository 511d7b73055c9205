#include "players/player_module.h"

#include <QtGlobal>

#include <dlfcn.h>

PlayerFactoryFunction PlayerModule::resolveFactory(const std::string& moduleFile,
                                                   const std::string& exportName,
                                                   std::string& error)
{
    error.clear();
    if (moduleFile.empty()) {
        error = "empty module file name";
    } else if (void* module = ::dlopen(moduleFile.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        ::dlerror();
        if (void* symbol = ::dlsym(module, exportName.c_str()))
            return reinterpret_cast<PlayerFactoryFunction>(symbol);
        error = "no export " + exportName + " in " + moduleFile;
        ::dlclose(module);
    } else {
        const char* reason = ::dlerror();
        error = reason ? reason : "cannot open " + moduleFile;
    }
    qCritical("PlayerModule: %s", error.c_str());
    return nullptr;
}

std::string PlayerModule::fileName(const std::string& moduleName)
{
    return moduleName + ".so";
}
