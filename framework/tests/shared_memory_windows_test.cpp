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
        const std::string full = prefix + c.name;
        const std::wstring block(full.begin(), full.end());
        const std::wstring guard = block + L"_Guard";
        const std::wstring signal = block + L"_Signal";
        const struct
        {
            HANDLE handle;
            DWORD everyone;
        } objects[] = {
            {OpenFileMappingW(READ_CONTROL, FALSE, block.c_str()), c.block},
            {OpenMutexW(READ_CONTROL, FALSE, guard.c_str()), c.guard},
            {OpenEventW(READ_CONTROL, FALSE, signal.c_str()), c.signal},
        };
        for (const auto& object : objects) {
            ASSERT_NE(object.handle, nullptr) << c.name;
            const Grants grants = grantsOf(object.handle);
            EXPECT_TRUE(grants.user) << c.name;
            EXPECT_EQ(grants.everyone, object.everyone) << c.name;
            EXPECT_TRUE(grants.onlyThese) << c.name;
            CloseHandle(object.handle);
        }
        server.closeInput();
        EXPECT_EQ(server.wait(), 0);
    }
}

} // namespace
