// Any bytes as a module signature file: parsed or refused, never a crash or a read out of bounds.
#include "module_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DerKey key;
    std::vector<std::uint8_t> signature;
    if (parseModuleSignature(data, size, key, signature) && key.size() + signature.size() != size)
        __builtin_trap();
    return 0;
}
