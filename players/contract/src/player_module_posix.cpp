#include "players/player_module.h"

#include <QtGlobal>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens path for reading; a FIFO would block the open itself until a writer came, so the open
// never waits and anything but a regular file is refused.
ModuleFile::Status openRegular(const std::string& path, int& fd, std::int64_t& sizeBytes,
                               int& systemError)
{
    systemError = 0;
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        systemError = errno;
        return systemError == ENOENT ? ModuleFile::Status::Missing : ModuleFile::Status::Failed;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        systemError = errno;
        ::close(fd);
        fd = -1;
        return ModuleFile::Status::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        fd = -1;
        return ModuleFile::Status::NotRegular;
    }
    sizeBytes = static_cast<std::int64_t>(info.st_size);
    return ModuleFile::Status::Ok;
}

// Reads the whole open file from its start, no more than maxBytes (a file that grows while it
// is read is refused as too large).
ModuleFile::Status readAll(int fd, std::int64_t sizeBytes, std::int64_t maxBytes,
                           std::vector<std::uint8_t>& bytes, int& systemError)
{
    if (sizeBytes > maxBytes)
        return ModuleFile::Status::TooLarge;
    bytes.resize(static_cast<std::size_t>(sizeBytes) + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            systemError = errno;
            bytes.clear();
            return ModuleFile::Status::Failed;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > static_cast<std::size_t>(sizeBytes)) {
        bytes.clear();
        return ModuleFile::Status::TooLarge;
    }
    bytes.resize(got);
    return ModuleFile::Status::Ok;
}

// A module that exports its contract version must match ours; one without the export (built
// outside this tree) is taken on trust.
bool contractVersionMatches(void* module, const std::string& moduleFile, std::string& error)
{
    auto version = reinterpret_cast<PlayerContractVersionFunction>(
        ::dlsym(module, kPlayerContractVersionExport));
    if (!version)
        return true;
    const std::uint32_t moduleVersion = version();
    if (moduleVersion == kPlayerContractVersion)
        return true;
    error = moduleFile + " was built for player contract " + std::to_string(moduleVersion) +
            ", this host uses " + std::to_string(kPlayerContractVersion);
    return false;
}

// Loads the library at loadPath (moduleFile names it in messages) and finds the export.
PlayerFactoryFunction loadFactory(const std::string& loadPath, const std::string& moduleFile,
                                  const std::string& exportName, std::string& error)
{
    error.clear();
    if (moduleFile.empty()) {
        error = "empty module file name";
    } else if (void* module = ::dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        ::dlerror();
        if (contractVersionMatches(module, moduleFile, error)) {
            if (void* symbol = ::dlsym(module, exportName.c_str()))
                return reinterpret_cast<PlayerFactoryFunction>(symbol);
            error = "no export " + exportName + " in " + moduleFile;
        }
        ::dlclose(module);
    } else {
        const char* reason = ::dlerror();
        error = reason ? reason : "cannot open " + moduleFile;
    }
    qCritical("PlayerModule: %s", error.c_str());
    return nullptr;
}

} // namespace

ModuleFile::~ModuleFile()
{
    close();
}

void ModuleFile::close()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
    m_handle = -1;
}

std::int64_t ModuleFile::takeHandle()
{
    const std::int64_t handle = m_handle;
    m_handle = -1;
    return handle;
}

ModuleFile::Status ModuleFile::open(const std::string& path, std::int64_t maxBytes)
{
    close();
    m_bytes.clear();
    m_path = path;
    int fd = -1;
    std::int64_t sizeBytes = 0;
    Status status = openRegular(path, fd, sizeBytes, m_systemError);
    if (status == Status::Ok)
        status = readAll(fd, sizeBytes, maxBytes, m_bytes, m_systemError);
    if (status == Status::Ok)
        m_handle = fd;
    else if (fd >= 0)
        ::close(fd);
    return status;
}

ModuleFile::Status ModuleFile::readWhole(const std::string& path, std::int64_t maxBytes,
                                         std::vector<std::uint8_t>& bytes, int& systemError)
{
    ModuleFile file;
    const Status status = file.open(path, maxBytes);
    systemError = file.systemError();
    bytes = std::move(file.m_bytes);
    return status;
}

PlayerFactoryFunction PlayerModule::resolveFactory(const std::string& moduleFile,
                                                   const std::string& exportName,
                                                   std::string& error)
{
    return loadFactory(moduleFile, moduleFile, exportName, error);
}

PlayerFactoryFunction PlayerModule::resolveFactory(ModuleFile& moduleFile,
                                                   const std::string& exportName,
                                                   std::string& error)
{
    if (!moduleFile.isOpen()) {
        error = moduleFile.path() + " is not open";
        qCritical("PlayerModule: %s", error.c_str());
        return nullptr;
    }
    // The loader opens the file this process already holds open, whatever the path names now.
    // The open file stays with the module: the loader also tells libraries apart by the name
    // they were loaded under, so that name must never be reused for another file.
    const std::string loadPath = "/proc/self/fd/" + std::to_string(moduleFile.m_handle);
    PlayerFactoryFunction factory = loadFactory(loadPath, moduleFile.path(), exportName, error);
    if (factory)
        moduleFile.takeHandle();
    return factory;
}

std::string PlayerModule::fileName(const std::string& moduleName)
{
    return moduleName + ".so";
}
