#pragma once
// Which namespace the named shared memory objects live in. Windows keeps them in the logon
// session's namespace by itself; Linux has one /dev/shm for the whole machine, so each user gets
// a prefix of their own there (docs/shared-memory.md).
#include <string>

namespace Ostra {

// Overrides the namespace: a program running as another user on this user's behalf (VLC as a
// service user, say) sets it to this user's namespace to reach this user's blocks.
constexpr const char* kSharedMemoryNamespaceVariable = "ARVENKO_SHM_NAMESPACE";

// Names a group whose members act for the owner of the blocks (a player that runs as another user
// on the rider's behalf): they get the owner's access, and nobody else gains any. Linux only.
constexpr const char* kSharedMemoryGroupVariable = "ARVENKO_SHM_GROUP";

// The one block that users other than its owner may read: the position records, which a platform
// manager running as another user follows. Every other block, with its guard and signal, is its
// owner's alone.
constexpr const char* kBlockReadableByOthers = "Rivelle_ShMem";
bool isReadableByOthers(const std::string& blockName);

// The prefix put before every block, guard and signal name ("u1000." for user 1000 on Linux,
// empty where the system separates sessions itself). A value of kSharedMemoryNamespaceVariable
// that is not a valid prefix is logged once and the default is used.
std::string sharedMemoryNamespace();

// What a prefix may hold: at most 64 of A-Z a-z 0-9 . _ - (nothing that could leave /dev/shm).
bool isValidSharedMemoryNamespace(const std::string& prefix);

} // namespace Ostra
