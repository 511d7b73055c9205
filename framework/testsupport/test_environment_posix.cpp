/*
 * Changes the environment with setenv and unsetenv. Registry writes are replaced by ini sections
 * appended to registry.ini in the given folder, and removals do nothing.
 */
#include "test_environment.h"

#include <cstdlib>
#include <fstream>

namespace TestSupport {

void setEnvironment(const std::string& name, const std::string& value)
{
    setenv(name.c_str(), value.c_str(), 1);
}

void unsetEnvironment(const std::string& name)
{
    unsetenv(name.c_str());
}

const char* dataHomeVariable()
{
    return "XDG_DATA_HOME";
}

void setUserDWord(const std::string& folder, const std::string& keyPath, const std::string& name,
                  unsigned long value)
{
    // Every call appends a fresh section header: key A, name N and value 5 add "[A]" and then
    // "N=dword:5".
    std::ofstream(folder + "/registry.ini", std::ios::app) << "[" << keyPath << "]\n"
                                                           << name << "=dword:" << value << "\n";
}

void removeUserKey(const std::string&) {}

void setMachineText(const std::string& folder, const std::string& keyPath, const std::string& name,
                    const std::string& value)
{
    std::ofstream(folder + "/registry.ini", std::ios::app) << "[" << keyPath << "]\n"
                                                           << name << "=" << value << "\n";
}

void removeMachineKey(const std::string&) {}

} // namespace TestSupport
