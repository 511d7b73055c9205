#include "ini_registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ostra {
namespace {

std::string registryFile(RegistryRoot root)
{
    if (const char* dir = std::getenv("ARVENKO_REGISTRY_DIR"); dir && *dir)
        return std::string(dir) + "/registry.ini";
    if (root == RegistryRoot::LocalMachine)
        return "/etc/arvenko/registry.ini";
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/Arvenko/registry.ini";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/Arvenko/registry.ini";
    return std::string();
}

// The whole file, when it is a regular file of at most MaxIniRegistryBytes. Anything else (a
// FIFO would block the open until a writer came) is refused with a line on stderr: the log
// cannot say it, as its own level is read from here.
bool readRegistryFile(const std::string& path, std::string& text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!regular || std::size_t(info.st_size) > __Ostra_Private::MaxIniRegistryBytes) {
        std::fprintf(stderr, "Registry file %s ignored: %s\n", path.c_str(),
                     regular ? "larger than 1 MiB" : "not a regular file");
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    text.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = read(fd, &text[done], text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    text.resize(done);
    close(fd);
    return true;
}

} // namespace

RegistryValue Registry::read(RegistryRoot root, const std::string& keyPath, const std::string& name)
{
    const std::string file = registryFile(root);
    if (file.empty())
        return RegistryValue();
    std::string text;
    if (!readRegistryFile(file, text))
        return RegistryValue();
    return __Ostra_Private::parseIniRegistryValue(text, keyPath, name);
}

} // namespace Ostra
