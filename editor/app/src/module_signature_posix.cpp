/*
 * Implements the module signature check with stdio and OpenSSL. check reads the signature file
 * beside the module and splits it with parseModuleSignature into a DER Ed25519 key and a 64-byte
 * signature. It then requires that key byte for byte in the trust list, reads the module and
 * verifies the signature against the module's bytes with the signer's key. Each failure logs a
 * code and returns early, so a malformed or untrusted signature stops the check before the module,
 * of up to 1 GiB, is read.
 */
#include "module_signature.h"
#include "module_trust_list.h"

#include "ostra/log.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

// Ed25519 signatures are always 64 bytes, and the signature file must end with exactly these.
constexpr std::size_t Ed25519SignatureBytes = 64;
constexpr std::size_t MaxSignatureFileBytes = 4096;
// Larger than any module we build; refuses to read a file of unbounded size into memory.
constexpr long long MaxModuleFileBytes = 1LL << 30;

// Missing is used only when fopen fails with ENOENT, so a signature file that is absent is told
// apart from one that exists but cannot be read.
enum class ReadResult
{
    Ok,
    Missing,
    Failed,
    TooLarge
};

ReadResult readWholeFile(const std::string& path, long long maxBytes,
                         std::vector<std::uint8_t>& bytes, int& error)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        error = errno;
        return error == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    // The size comes from seeking to the end and is compared with maxBytes before any memory is
    // allocated, so an oversized file is refused without being read.
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        error = errno;
        return ReadResult::Failed;
    }
    const long size = std::ftell(file.get());
    if (size < 0) {
        error = errno;
        return ReadResult::Failed;
    }
    if (size > maxBytes)
        return ReadResult::TooLarge;
    // The size query left the position at the end, so reading must start over from the beginning.
    std::rewind(file.get());
    bytes.resize(static_cast<std::size_t>(size));
    // The size check skips fread for an empty file, and a short read counts as Failed. `error` is
    // set only for Missing and Failed, never for TooLarge or Ok.
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        error = errno;
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

using PublicKey = std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)>;

// d2i_PUBKEY moves the cursor past the DER it parsed, so `consumed` tells how many bytes the key
// took, or 0 when parsing fails; the key is freed with EVP_PKEY_free.
PublicKey decodeKey(const std::uint8_t* der, std::size_t size, std::size_t& consumed)
{
    const unsigned char* cursor = der;
    PublicKey key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(size)), &EVP_PKEY_free);
    consumed = key ? static_cast<std::size_t>(cursor - der) : 0;
    return key;
}

// Ed25519 is verified in one shot: EVP_DigestVerifyInit takes no digest and EVP_DigestVerify takes
// the whole message, and the result is true only when both return 1.
bool verifies(EVP_PKEY* key, const std::vector<std::uint8_t>& signature,
              const std::vector<std::uint8_t>& data)
{
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    return context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
           EVP_DigestVerify(context.get(), signature.data(), signature.size(), data.data(),
                            data.size()) == 1;
}

} // namespace

bool parseModuleSignature(const std::uint8_t* data, std::size_t size, DerKey& signerKey,
                          std::vector<std::uint8_t>& signature)
{
    // The file must hold more than the signature, so that some key bytes exist, and be at most
    // 4096 bytes.
    if (!data || size <= Ed25519SignatureBytes || size > MaxSignatureFileBytes)
        return false;
    std::size_t keyBytes = 0;
    // The key is parsed from everything but the last 64 bytes and must fill it exactly. Example:
    // an Ed25519 SubjectPublicKeyInfo is 44 bytes, so a valid file is 108 bytes; with one stray
    // byte after the key the file is 109 bytes, 44 + 64 does not equal 109, and the file is
    // rejected.
    PublicKey key = decodeKey(data, size - Ed25519SignatureBytes, keyBytes);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519 ||
        keyBytes + Ed25519SignatureBytes != size)
        return false;
    // Only the key's DER bytes are kept, because isTrusted compares bytes; the parsed EVP_PKEY is
    // freed on return.
    signerKey.assign(data, data + keyBytes);
    signature.assign(data + keyBytes, data + size);
    return true;
}

ModuleSignatureCheck::ModuleSignatureCheck(std::vector<DerKey> trustedKeys)
    : m_trustedKeys(std::move(trustedKeys))
{
}

ModuleSignatureCheck ModuleSignatureCheck::builtIn()
{
    return ModuleSignatureCheck(builtInTrustedModuleKeys());
}

// A linear scan over the list, so an empty list trusts no key.
bool ModuleSignatureCheck::isTrusted(const DerKey& key) const
{
    for (const DerKey& trusted : m_trustedKeys) {
        if (trusted == key) // exact length and bytes
            return true;
    }
    return false;
}

ModuleSignatureResult ModuleSignatureCheck::check(const std::string& moduleFile) const
{
    if (moduleFile.empty()) {
        Ostra::logErrorCode(107);
        return ModuleSignatureResult::EmptyName;
    }
    std::vector<std::uint8_t> signatureFile;
    int error = 0;
    switch (
        readWholeFile(signatureFileName(moduleFile), MaxSignatureFileBytes, signatureFile, error)) {
    case ReadResult::Ok:
        break;
    case ReadResult::Missing:
        Ostra::logErrorCode(109);
        return ModuleSignatureResult::NoSignature;
    case ReadResult::TooLarge:
        Ostra::logErrorCode(105);
        return ModuleSignatureResult::EmptyKey;
    case ReadResult::Failed:
        Ostra::logErrorCode(100, static_cast<std::uint32_t>(error));
        return ModuleSignatureResult::Unreadable;
    }

    DerKey signerKey;
    std::vector<std::uint8_t> signature;
    if (!parseModuleSignature(signatureFile.data(), signatureFile.size(), signerKey, signature)) {
        Ostra::logErrorCode(105);
        return ModuleSignatureResult::EmptyKey;
    }
    // Trust is settled before the module is read, so an unknown signer never causes a module file
    // to be loaded into memory.
    if (!isTrusted(signerKey)) {
        Ostra::logErrorCode(113);
        return ModuleSignatureResult::KeyNotTrusted;
    }

    std::vector<std::uint8_t> module;
    const ReadResult read = readWholeFile(moduleFile, MaxModuleFileBytes, module, error);
    if (read != ReadResult::Ok) {
        // readWholeFile leaves `error` untouched on TooLarge, so EFBIG is logged instead of a
        // stale value.
        Ostra::logErrorCode(100, read == ReadResult::TooLarge ? EFBIG
                                                              : static_cast<std::uint32_t>(error));
        return ModuleSignatureResult::Unreadable;
    }
    std::size_t keyBytes = 0;
    // The key is decoded again from its DER, because parseModuleSignature keeps only the bytes.
    PublicKey key = decodeKey(signerKey.data(), signerKey.size(), keyBytes);
    if (!key || !verifies(key.get(), signature, module)) {
        Ostra::logErrorCode(111);
        return ModuleSignatureResult::BadSignature;
    }
    return ModuleSignatureResult::Trusted;
}
