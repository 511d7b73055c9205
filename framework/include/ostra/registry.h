#pragma once
// Read access to the system's configuration values that Windows keeps in its registry
// ("SOFTWARE\\Arvenko\\Rivelle" "InstallationPath", "Software\\Arvenko\\NAME" "LogLevel", ...).
// No Qt: the VLC plug-in links it.
//
// Linux backend: INI files, one section per key path (compared ignoring case, backslashes as
// written), "name=value" lines. A value "dword:0000000a" (hexadecimal, as in .reg files) is a
// double word; anything else is a string.
//   machine scope: /etc/arvenko/registry.ini
//   user scope:    $XDG_CONFIG_HOME/Arvenko/registry.ini (default ~/.config)
//   ARVENKO_REGISTRY_DIR, when set, replaces both folders: both scopes read
//   $ARVENKO_REGISTRY_DIR/registry.ini (tests, relocatable installs).
#include <cstdint>
#include <string>

namespace Ostra {

enum class RegistryRoot
{
    CurrentUser,
    LocalMachine
};

// Where the machine's Rivelle installation folder is recorded (local machine root).
constexpr const char* RivelleInstallationKey = "SOFTWARE\\Arvenko\\Rivelle";
constexpr const char* RivelleInstallationPathValue = "InstallationPath";

struct RegistryValue
{
    enum class Type
    {
        Missing,
        String,
        DWord,
        Other
    };
    Type type = Type::Missing;
    std::string text;        // String: the value; DWord: its decimal text
    std::uint32_t dword = 0; // DWord only

    bool found() const { return type != Type::Missing; }
};

class Registry
{
public:
    // The value "name" under keyPath in the given root; Missing when the key or value is absent.
    static RegistryValue read(RegistryRoot root, const std::string& keyPath,
                              const std::string& name);

    // A string value as is, a double word as its decimal text; false when missing.
    static bool readText(RegistryRoot root, const std::string& keyPath, const std::string& name,
                         std::string& text);
    // A double word (a plain decimal string is accepted too); false otherwise.
    static bool readDWord(RegistryRoot root, const std::string& keyPath, const std::string& name,
                          std::uint32_t& value);
};

} // namespace Ostra
