#pragma once
// The DER public keys (SubjectPublicKeyInfo) of the module signers this program trusts.
#include "module_signature.h"

std::vector<DerKey> builtInTrustedModuleKeys();
