#pragma once
// Checks a player module file against its detached signature before the module is loaded.
// Signature file "<module>.sig": the signer's public key as DER SubjectPublicKeyInfo, then the
// 64-byte Ed25519 signature of the module file's bytes. The signer must be in the trust list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using DerKey = std::vector<std::uint8_t>;

enum class ModuleSignatureResult
{
    Trusted,
    EmptyName,     // 107
    Unreadable,    // 100: signature or module file cannot be read
    NoSignature,   // 109: no signature file beside the module
    EmptyKey,      // 105: the signature file names no usable key
    KeyNotTrusted, // 113
    BadSignature,  // 111: the file is not what the signer signed
};

// The signature file's parts; false for anything that is not one Ed25519 key followed by
// exactly one signature.
bool parseModuleSignature(const std::uint8_t* data, std::size_t size, DerKey& signerKey,
                          std::vector<std::uint8_t>& signature);

class ModuleSignatureCheck
{
public:
    explicit ModuleSignatureCheck(std::vector<DerKey> trustedKeys);

    // The keys compiled into the program: this build's signing key and any deployment keys.
    static ModuleSignatureCheck builtIn();

    // Each failure is logged with its code.
    ModuleSignatureResult check(const std::string& moduleFile) const;

    static std::string signatureFileName(const std::string& moduleFile)
    {
        return moduleFile + ".sig";
    }

private:
    bool isTrusted(const DerKey& key) const;

    std::vector<DerKey> m_trustedKeys;
};
