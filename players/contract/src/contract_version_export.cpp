// Built into every player module: the contract version the module was compiled against.
#include "players/imedia_player2.h"
#include "players/module_export.h"

PLAYER_MODULE_EXPORT std::uint32_t PlayerContractVersion()
{
    return kPlayerContractVersion;
}
