// What only the Windows backend has: the security descriptors of the kernel objects
// (docs/shared-memory.md). The user has full access; Everyone may only read the position block
// and use its guard and signal as a reader does. Wine keeps a single user, so what is tested
// here is the descriptor each object carries, not a second account being turned away.
#include "ostra/shared_memory.h"

#include "shared_memory_fixture.h"

#include <cstdlib>

#include <windows.h>

#include <aclapi.h>

namespace {

using TestSupport::PeerProcess;

struct Grants
{
    bool user = false;     // some access for the process's user
    DWORD everyone = 0;    // what Everyone may do (0: nothing)
    bool onlyThese = true; // no ACE for anybody else
};

// The access the object's DACL grants the user and Everyone.
Grants grantsOf(HANDLE object)
{
    Grants grants;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        ADD_FAILURE() << "no security information";
        return grants;
    }
    BYTE everyoneSid[SECURITY_MAX_SID_SIZE];
    DWORD everyoneSize = sizeof everyoneSid;
    CreateWellKnownSid(WinWorldSid, nullptr, everyoneSid, &everyoneSize);
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD userSize = sizeof user;
    GetTokenInformation(token, TokenUser, user, userSize, &userSize);
    CloseHandle(token);
    const PSID userSid = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
    EXPECT_NE(dacl, nullptr) << "a null DACL lets everybody in";
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)))
            continue;
        const PSID sid = &ace->SidStart;
        if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        if (EqualSid(sid, userSid))
            grants.user = ace->Mask != 0;
        else if (EqualSid(sid, everyoneSid))
            grants.everyone = ace->Mask;
        else
            grants.onlyThese = false;
    }
    LocalFree(descriptor);
    return grants;
}

struct Objects
{
    std::wstring block, guard, signal;
    explicit Objects(const std::string& full)
        : block(full.begin(), full.end()), guard(block + L"_Guard"), signal(block + L"_Signal")
    {
    }
};

void expectGrants(const Objects& names, const std::string& what, DWORD block, DWORD guard,
                  DWORD signal)
{
    const struct
    {
        HANDLE handle;
        DWORD everyone;
    } objects[] = {
        {OpenFileMappingW(READ_CONTROL, FALSE, names.block.c_str()), block},
        {OpenMutexW(READ_CONTROL, FALSE, names.guard.c_str()), guard},
        {OpenEventW(READ_CONTROL, FALSE, names.signal.c_str()), signal},
    };
    for (const auto& object : objects) {
        ASSERT_NE(object.handle, nullptr) << what;
        const Grants grants = grantsOf(object.handle);
        EXPECT_TRUE(grants.user) << what;
        EXPECT_EQ(grants.everyone, object.everyone) << what;
        EXPECT_TRUE(grants.onlyThese) << what;
        CloseHandle(object.handle);
    }
}

TEST_F(SharedMemoryTest, OnlyTheUserMayUseTheObjectsAndEveryoneReadsThePositions)
{
    // A namespace of the test's own, so that the real position block name can be used.
    const std::string prefix = m_name + ".";
    const std::string position = Ostra::kBlockReadableByOthers;
    const struct
    {
        std::string name;
        DWORD block, guard, signal; // what Everyone may do
    } cases[] = {
        {m_name, 0, 0, 0},
        {position, 0x00020005, 0x00100001, 0x00100002},
    };
    for (const auto& c : cases) {
        _putenv_s(Ostra::kSharedMemoryNamespaceVariable, prefix.c_str());
        PeerProcess server(SHM_PEER_PATH, {"serve", c.name, "5"});
        _putenv_s(Ostra::kSharedMemoryNamespaceVariable, "");
        ASSERT_EQ(server.readLine(), "written") << c.name;
        expectGrants(Objects(prefix + c.name), c.name, c.block, c.guard, c.signal);
        server.closeInput();
        EXPECT_EQ(server.wait(), 0);
    }
}

// Older builds made every object with a null DACL, which lets anybody write it. Such objects of
// the user's own are narrowed when opened, so another account can no longer drive the seat
// through them.
TEST_F(SharedMemoryTest, ObjectsAnOlderBuildLeftOpenToEverybodyAreNarrowed)
{
    const std::string prefix = m_name + ".";
    SECURITY_DESCRIPTOR open;
    InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES everybody{sizeof everybody, &open, FALSE};
    const struct
    {
        std::string name;
        DWORD block, guard, signal; // what Everyone may do afterwards
    } cases[] = {
        {m_name, 0, 0, 0},
        {Ostra::kBlockReadableByOthers, 0x00020005, 0x00100001, 0x00100002},
    };
    for (const auto& c : cases) {
        const Objects names(prefix + c.name);
        // What the older program holds while it runs.
        const HANDLE older[] = {
            CreateFileMappingW(INVALID_HANDLE_VALUE, &everybody, PAGE_READWRITE, 0, 4096,
                               names.block.c_str()),
            CreateMutexW(&everybody, FALSE, names.guard.c_str()),
            CreateEventW(&everybody, TRUE, FALSE, names.signal.c_str()),
        };
        for (const HANDLE handle : older) {
            ASSERT_NE(handle, nullptr) << c.name;
            PACL dacl = nullptr;
            PSECURITY_DESCRIPTOR descriptor = nullptr;
            ASSERT_EQ(GetSecurityInfo(handle, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &dacl, nullptr, &descriptor),
                      DWORD(ERROR_SUCCESS));
            EXPECT_EQ(dacl, nullptr) << "the fixture should start from a null DACL";
            LocalFree(descriptor);
        }
        _putenv_s(Ostra::kSharedMemoryNamespaceVariable, prefix.c_str());
        PeerProcess server(SHM_PEER_PATH, {"serve", c.name, "5"});
        _putenv_s(Ostra::kSharedMemoryNamespaceVariable, "");
        ASSERT_EQ(server.readLine(), "written") << c.name;
        expectGrants(names, c.name, c.block, c.guard, c.signal);
        server.closeInput();
        EXPECT_EQ(server.wait(), 0);
        for (const HANDLE handle : older)
            CloseHandle(handle);
    }
}

} // namespace
