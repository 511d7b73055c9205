// Windows kernel objects behind the shared memory block, its guard and signal, and local events:
// a named file mapping "N", a named mutex "N_Guard" and a named manual-reset event "N_Signal".
// Layout and protocol: docs/shared-memory.md (peers outside this code base depend on it).
#include "kernel_objects.h"

#include "ostra/log.h"
#include "ostra/shared_memory_namespace.h"
#include "ostra/wide_text.h"

#include <vector>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace __Ostra_Private {
namespace {

// The process's user as an SDDL SID string; empty when the token cannot be read.
std::wstring userSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::wstring();
    std::wstring sid;
    DWORD length = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &length);
    std::vector<BYTE> buffer(length);
    LPWSTR text = nullptr;
    if (length > 0 && GetTokenInformation(token, TokenUser, buffer.data(), length, &length) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// A security descriptor written in SDDL; without one (a token that cannot be read) the system's
// default applies, which is the user's and the system's alone.
class Security
{
public:
    explicit Security(const std::wstring& sddl)
    {
        attributes.nLength = sizeof attributes;
        attributes.bInheritHandle = FALSE;
        attributes.lpSecurityDescriptor = nullptr;
        if (!sddl.empty() && !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                                 sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
            descriptor = nullptr;
        attributes.lpSecurityDescriptor = descriptor;
    }
    ~Security() { LocalFree(descriptor); }
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;
    SECURITY_ATTRIBUTES attributes;

private:
    PSECURITY_DESCRIPTOR descriptor = nullptr;
};

enum class ObjectKind
{
    Mapping,
    Mutex,
    Event
};

// The user has full access, nobody else any; a block that others read lets Everyone map it for
// reading and read its size, and use its guard and signal as a reader does (wait, release the
// mutex, lower the event; which also lets it raise the event).
SECURITY_ATTRIBUTES* securityFor(Audience audience, ObjectKind kind)
{
    static const std::wstring sid = userSid();
    static const std::wstring owner = sid.empty() ? std::wstring() : L"D:P(A;;GA;;;" + sid + L")";
    static const std::wstring everyone = sid.empty() ? std::wstring() : owner + L"(A;;";
    static Security ownerOnly(owner);
    static Security readMapping(everyone.empty() ? everyone : everyone + L"0x00020005;;;WD)");
    static Security useMutex(everyone.empty() ? everyone : everyone + L"0x00100001;;;WD)");
    static Security useEvent(everyone.empty() ? everyone : everyone + L"0x00100002;;;WD)");
    if (audience == Audience::Owner)
        return &ownerOnly.attributes;
    switch (kind) {
    case ObjectKind::Mapping:
        return &readMapping.attributes;
    case ObjectKind::Mutex:
        return &useMutex.attributes;
    case ObjectKind::Event:
        break;
    }
    return &useEvent.attributes;
}

std::wstring objectName(const std::string& name)
{
    return Ostra::wideFromUtf8(Ostra::sharedMemoryNamespace() + name);
}

std::string failure(const char* what, const std::string& name, DWORD error)
{
    return std::string(what) + " " + name + ": " + Ostra::windowsErrorText(error);
}

void report(Ostra::RepeatedFailureLog& problems, const std::string& problem)
{
    if (!problem.empty())
        problems.failed("SharedMemory: " + problem);
}

// Whether a SID is this process's user or the owner it gives the objects it creates (an
// administrator's token may name its group as owner).
bool isOurs(PSID sid)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    bool ours = false;
    for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
        DWORD length = 0;
        GetTokenInformation(token, kind, nullptr, 0, &length);
        std::vector<BYTE> buffer(length);
        if (length == 0 || !GetTokenInformation(token, kind, buffer.data(), length, &length))
            continue;
        const PSID candidate = kind == TokenUser
                                   ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                   : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
        ours = ours || EqualSid(sid, candidate);
    }
    CloseHandle(token);
    return ours;
}

HANDLE openToChangeAccess(ObjectKind kind, const std::wstring& wide)
{
    const DWORD access = READ_CONTROL | WRITE_DAC;
    switch (kind) {
    case ObjectKind::Mapping:
        return OpenFileMappingW(access, FALSE, wide.c_str());
    case ObjectKind::Mutex:
        return OpenMutexW(access, FALSE, wide.c_str());
    case ObjectKind::Event:
        break;
    }
    return OpenEventW(access, FALSE, wide.c_str());
}

// An object that already existed is used only when somebody controls who may use it. Older builds
// made every object with a null DACL, which lets anybody write it: the owner narrows such an
// object to what a new one gets (handles opened before keep their access, as on Linux), anybody
// else refuses it. Returns the problem, empty when the object may be used.
std::string checkExisting(ObjectKind kind, const std::wstring& wide, const std::string& name,
                          Audience audience)
{
    HANDLE object = openToChangeAccess(kind, wide);
    if (!object)
        return std::string(); // it grants us neither right, so it does have access control
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::string problem;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        problem = "cannot read who may use " + name + "; refused";
    } else if (!dacl) {
        PACL wanted = nullptr;
        BOOL present = FALSE, defaulted = FALSE;
        const PSECURITY_DESCRIPTOR ours = securityFor(audience, kind)->lpSecurityDescriptor;
        if (!owner || !isOurs(owner))
            problem = name + " lets everybody in and belongs to another user; refused";
        else if (!ours || !GetSecurityDescriptorDacl(ours, &present, &wanted, &defaulted) ||
                 !present || !wanted)
            problem = name + " lets everybody in and the user's access cannot be built; refused";
        else if (const DWORD error = SetSecurityInfo(object, SE_KERNEL_OBJECT,
                                                     DACL_SECURITY_INFORMATION |
                                                         PROTECTED_DACL_SECURITY_INFORMATION,
                                                     nullptr, nullptr, wanted, nullptr);
                 error != ERROR_SUCCESS)
            problem = failure("cannot narrow", name, error) + "; refused";
        else
            Ostra::logWarning("SharedMemory: %s let everybody in; narrowed to the user's",
                              name.c_str());
    }
    LocalFree(descriptor);
    CloseHandle(object);
    return problem;
}

std::uint64_t counterFrequency()
{
    static const std::uint64_t frequency = [] {
        LARGE_INTEGER value;
        return QueryPerformanceFrequency(&value) && value.QuadPart > 0
                   ? std::uint64_t(value.QuadPart)
                   : std::uint64_t(0);
    }();
    return frequency;
}

// Whole milliseconds until the deadline, rounded up (a wait never ends before it), INFINITE for
// none; the waits below look at the clock again when they return.
DWORD timeoutUntil(std::uint64_t deadlineNs)
{
    if (deadlineNs == kNoDeadline)
        return INFINITE;
    const std::uint64_t nowNs = monotonicNs();
    if (nowNs >= deadlineNs)
        return 0;
    const std::uint64_t ms = (deadlineNs - nowNs + 999999u) / 1000000u;
    return ms >= INFINITE ? INFINITE - 1 : DWORD(ms);
}

// The exact size of a mapping object; false when the system does not tell (the view is then
// checked page-wise only).
bool sectionSize(HANDLE mapping, std::uint64_t& size)
{
    struct SectionBasicInformation
    {
        PVOID baseAddress;
        ULONG allocationAttributes;
        LARGE_INTEGER maximumSize;
    };
    using QuerySection = LONG(WINAPI*)(HANDLE, int, PVOID, SIZE_T, PSIZE_T);
    static const auto query = reinterpret_cast<QuerySection>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySection")));
    SectionBasicInformation information{};
    if (!query || query(mapping, 0, &information, sizeof information, nullptr) < 0)
        return false;
    size = std::uint64_t(information.maximumSize.QuadPart);
    return true;
}

} // namespace

std::uint64_t monotonicNs()
{
    const std::uint64_t frequency = counterFrequency();
    if (frequency == 0)
        return std::uint64_t(GetTickCount64()) * 1000000u;
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const std::uint64_t ticks = std::uint64_t(counter.QuadPart);
    // Split so that the multiplication cannot overflow however long the machine has been up.
    return ticks / frequency * 1000000000u + ticks % frequency * 1000000000u / frequency;
}

void yieldProcessor()
{
    SwitchToThread();
}

std::uint32_t spinMarginUs()
{
    return 2000;
}

WaitOutcome waitAnyUntil(const Ostra::WaitHandle* handles, int count, std::uint64_t deadlineNs,
                         int& firedIndex)
{
    HANDLE waited[MAXIMUM_WAIT_OBJECTS];
    int indices[MAXIMUM_WAIT_OBJECTS];
    DWORD used = 0;
    for (int i = 0; i < count; ++i) {
        if (!handles[i])
            continue;
        if (used == MAXIMUM_WAIT_OBJECTS)
            return WaitOutcome::Failed;
        indices[used] = i;
        waited[used++] = handles[i];
    }
    for (;;) {
        const DWORD timeoutMs = timeoutUntil(deadlineNs);
        if (used == 0) {
            if (timeoutMs == INFINITE)
                return WaitOutcome::Failed; // nothing could ever end this wait
            if (timeoutMs == 0 && monotonicNs() >= deadlineNs)
                return WaitOutcome::TimedOut;
            Sleep(timeoutMs);
            continue;
        }
        // The lowest signalled index wins; an auto-reset event is consumed by the wait.
        const DWORD result = WaitForMultipleObjects(used, waited, FALSE, timeoutMs);
        if (result < WAIT_OBJECT_0 + used) {
            firedIndex = indices[result - WAIT_OBJECT_0];
            return WaitOutcome::Fired;
        }
        if (result == WAIT_TIMEOUT) {
            if (deadlineNs != kNoDeadline && monotonicNs() >= deadlineNs)
                return WaitOutcome::TimedOut;
            continue; // woke a little early for the clock: wait out the rest
        }
        Ostra::logError("SharedMemory: wait failed: %s",
                        Ostra::windowsErrorText(GetLastError()).c_str());
        return WaitOutcome::Failed;
    }
}

bool takeIfSignalled(Ostra::WaitHandle handle)
{
    return handle && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

void setEvent(Ostra::WaitHandle handle)
{
    if (handle)
        SetEvent(handle);
}

void resetEvent(Ostra::WaitHandle handle)
{
    if (handle)
        ResetEvent(handle);
}

Ostra::WaitHandle createLocalEvent()
{
    return CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

void destroyLocalEvent(Ostra::WaitHandle handle)
{
    if (handle)
        CloseHandle(handle);
}

bool NamedMapping::open(const std::string& name, Mode mode, std::size_t size, Audience audience,
                        bool& created)
{
    close();
    created = false;
    const bool writable = mode != Mode::OpenRead;
    const std::wstring wide = objectName(name);
    HANDLE mapping = nullptr;
    std::string problem;
    if (mode == Mode::CreateOrOpen) {
        // Backed by the paging file, which hands out zero-filled pages: a new block reads as
        // zero bytes without a clearing pass that could wipe a peer's first record.
        mapping =
            CreateFileMappingW(INVALID_HANDLE_VALUE, securityFor(audience, ObjectKind::Mapping),
                               PAGE_READWRITE, 0, DWORD(size), wide.c_str());
        const DWORD error = GetLastError();
        if (!mapping)
            problem = failure("cannot create", name, error);
        else
            created = error != ERROR_ALREADY_EXISTS;
    } else {
        // Asking to read its size as well; a creator whose security descriptor does not allow
        // that is opened without it.
        const DWORD access = writable ? FILE_MAP_READ | FILE_MAP_WRITE : FILE_MAP_READ;
        mapping = OpenFileMappingW(access | SECTION_QUERY, FALSE, wide.c_str());
        if (!mapping && GetLastError() == ERROR_ACCESS_DENIED)
            mapping = OpenFileMappingW(access, FALSE, wide.c_str());
        const DWORD error = GetLastError();
        if (!mapping && error != ERROR_FILE_NOT_FOUND) // a missing peer is no problem
            problem = failure("cannot open", name, error);
    }
    if (mapping && !created)
        problem = checkExisting(ObjectKind::Mapping, wide, name, audience);
    if (mapping && !problem.empty()) {
        CloseHandle(mapping);
    } else if (mapping) {
        std::uint64_t actual = 0;
        if (!created && sectionSize(mapping, actual) && actual < size) {
            // Mapping past the end would crash on first access.
            problem = name + " has " + std::to_string(actual) + " bytes, " + std::to_string(size) +
                      " expected";
        } else {
            m_view = MapViewOfFile(
                mapping, writable ? FILE_MAP_READ | FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, size);
            if (!m_view)
                problem = failure("cannot map", name, GetLastError());
        }
        if (!m_view)
            CloseHandle(mapping);
    }
    report(m_problems, problem);
    if (!m_view)
        return false;
    m_handle = mapping;
    m_size = size;
    m_writable = writable;
    m_problems.succeeded();
    return true;
}

void NamedMapping::close()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_handle)
        CloseHandle(m_handle);
    m_view = nullptr;
    m_handle = nullptr;
}

bool NamedGuard::open(const std::string& name, Audience audience)
{
    close();
    const std::wstring wide = objectName(name);
    // Created not owned; an existing one (made by a peer under another account) is opened.
    HANDLE mutex = CreateMutexW(securityFor(audience, ObjectKind::Mutex), FALSE, wide.c_str());
    bool existed = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
    if (!mutex && GetLastError() == ERROR_ACCESS_DENIED) {
        mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, wide.c_str());
        existed = true;
    }
    if (!mutex) {
        report(m_problems, failure("cannot create or open the guard", name, GetLastError()));
        return false;
    }
    if (existed) {
        const std::string problem = checkExisting(ObjectKind::Mutex, wide, name, audience);
        if (!problem.empty()) {
            CloseHandle(mutex);
            report(m_problems, problem);
            return false;
        }
    }
    m_shared = mutex;
    m_name = name;
    m_problems.succeeded();
    return true;
}

void NamedGuard::close()
{
    if (!m_shared)
        return;
    unlock();
    CloseHandle(m_shared);
    m_shared = nullptr;
}

NamedGuard::LockResult NamedGuard::taken(LockResult result)
{
    if (result == LockResult::Locked)
        m_holder.store(std::this_thread::get_id());
    return result;
}

NamedGuard::LockResult NamedGuard::lockUntil(std::uint64_t deadlineNs)
{
    if (!m_shared)
        return LockResult::Failed;
    // A Windows mutex lets its owner take it again, and one release would then leave it held
    // for good: a thread that holds the guard waits for it like anyone else, in vain.
    if (m_holder.load() == std::this_thread::get_id())
        return LockResult::TimedOut;
    for (;;) {
        switch (WaitForSingleObject(m_shared, timeoutUntil(deadlineNs))) {
        case WAIT_OBJECT_0:
            return taken(LockResult::Locked);
        case WAIT_ABANDONED:
            // The previous holder died inside its copy; the record may be half written, but
            // the next write replaces it whole. The mutex is ours now.
            Ostra::logWarning("SharedMemory: guard /%s was held by a process that died; recovered",
                              m_name.c_str());
            return taken(LockResult::Locked);
        case WAIT_TIMEOUT:
            if (deadlineNs != kNoDeadline && monotonicNs() >= deadlineNs)
                return LockResult::TimedOut;
            continue;
        default:
            Ostra::logError("SharedMemory: guard /%s failed: %s", m_name.c_str(),
                            Ostra::windowsErrorText(GetLastError()).c_str());
            return LockResult::Failed;
        }
    }
}

NamedGuard::LockResult NamedGuard::tryLock()
{
    return lockUntil(monotonicNs());
}

void NamedGuard::unlock()
{
    if (!m_shared || m_holder.load() != std::this_thread::get_id())
        return;
    m_holder.store(std::thread::id());
    ReleaseMutex(m_shared);
}

bool NamedEvent::open(const std::string& name, Audience audience)
{
    close();
    const std::wstring wide = objectName(name);
    HANDLE event = CreateEventW(securityFor(audience, ObjectKind::Event), TRUE, FALSE,
                                wide.c_str()); // manual reset, lowered
    bool existed = event && GetLastError() == ERROR_ALREADY_EXISTS;
    if (!event && GetLastError() == ERROR_ACCESS_DENIED) {
        event = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, wide.c_str());
        existed = true;
    }
    if (!event) {
        report(m_problems, failure("cannot create or open the signal", name, GetLastError()));
        return false;
    }
    if (existed) {
        const std::string problem = checkExisting(ObjectKind::Event, wide, name, audience);
        if (!problem.empty()) {
            CloseHandle(event);
            report(m_problems, problem);
            return false;
        }
    }
    m_shared = event;
    m_problems.succeeded();
    return true;
}

void NamedEvent::close()
{
    if (m_shared)
        CloseHandle(m_shared);
    m_shared = nullptr;
}

void removeNamedObjects(const std::string&, const std::string&, const std::string&)
{
    // The system removes a named object with its last handle.
}

} // namespace __Ostra_Private
