#pragma once
// Checks a player module file against its detached signature before the module is loaded.
// Signature file "<module>.sig": the signer's public key as DER SubjectPublicKeyInfo, then the
// 64-byte Ed25519 signature of the module's file name (no folder), a line feed and the module
// file's bytes: a module signed as one player cannot be installed as another. The signer must be
// in the trust list.
#include "players/module_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using DerKey = std::vector<std::uint8_t>;

enum class ModuleSignatureResult
{
    Trusted,
    // Each logged with its ModuleLogCode (module_log_codes.h).
    EmptyName,     // no file name
    Unreadable,    // the signature or module file cannot be read, is too large or no regular file
    NoSignature,   // no signature file beside the module
    EmptyKey,      // the signature file names no usable key
    KeyNotTrusted, // the signer is not in the trust list
    BadSignature,  // the file is not what the signer signed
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
    // The same, leaving the module file open in `module` when it is Trusted: load it from there
    // (PlayerModule::resolveFactory), never again by its path.
    ModuleSignatureResult check(const std::string& moduleFile, ModuleFile& module) const;

    // What a module's signature covers: its file name without the folder, "\n", its bytes.
    static std::vector<std::uint8_t> signedMessage(const std::string& moduleFile,
                                                   const std::vector<std::uint8_t>& bytes);

    static std::string signatureFileName(const std::string& moduleFile)
    {
        return moduleFile + ".sig";
    }

private:
    bool isTrusted(const DerKey& key) const;

    std::vector<DerKey> m_trustedKeys;
};
