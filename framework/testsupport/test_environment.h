#pragma once
// What tests change in their own process's surroundings, the same way on every platform.
#include <string>

namespace TestSupport {

void setEnvironment(const std::string& name, const std::string& value);
void unsetEnvironment(const std::string& name);

// The variable that moves the per-user data folder (the logs' base): XDG_DATA_HOME, LOCALAPPDATA.
const char* dataHomeVariable();

// A double word for the current user under "Software\\Arvenko\\<logName>" as the registry backend
// reads it: Linux appends it to folder/registry.ini (ARVENKO_REGISTRY_DIR points there), Windows
// writes the real registry. removeUserKey deletes what setUserDWord wrote (Linux: nothing to do,
// the folder goes with the test).
void setUserDWord(const std::string& folder, const std::string& keyPath, const std::string& name,
                  unsigned long value);
void removeUserKey(const std::string& keyPath);
// A text value for the whole machine, the same way (Linux: the same registry.ini, which holds
// both scopes when ARVENKO_REGISTRY_DIR is set); removeMachineKey deletes it again.
void setMachineText(const std::string& folder, const std::string& keyPath, const std::string& name,
                    const std::string& value);
void removeMachineKey(const std::string& keyPath);

} // namespace TestSupport
