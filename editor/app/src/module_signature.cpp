/*
 * Decides whether a player module may be loaded: the signature file beside it must hold a DER
 * Ed25519 public key followed directly by a 64-byte signature, the key must equal a trusted key
 * byte for byte, and the signature must cover the module's base name, a newline and every byte of
 * the module. check reads and parses the small signature file first, so a malformed or untrusted
 * one is refused before the module is read at all. Each failure logs a code and returns its own
 * result.
 */
#include "module_signature.h"
#include "module_log_codes.h"
#include "module_trust_list.h"

#include "ostra/log.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cerrno>
#include <memory>

namespace {

// An Ed25519 signature is exactly 64 bytes; the whole signature file is read with a 4096-byte cap.
constexpr std::size_t Ed25519SignatureBytes = 64;
constexpr std::size_t MaxSignatureFileBytes = 4096;
// Larger than any module we build; refuses to read a file of unbounded size into memory.
constexpr std::int64_t MaxModuleFileBytes = std::int64_t{1} << 30;

using PublicKey = std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)>;

// d2i_PUBKEY moves cursor past the key it decodes, so consumed is the count of leading bytes the
// key took; on failure it is 0 and the key is null.
PublicKey decodeKey(const std::uint8_t* der, std::size_t size, std::size_t& consumed)
{
    const unsigned char* cursor = der;
    PublicKey key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(size)), &EVP_PKEY_free);
    consumed = key ? static_cast<std::size_t>(cursor - der) : 0;
    return key;
}

// Ed25519 signs the message whole, so no digest type is given and the one-shot EVP_DigestVerify is
// used; any failure, a failed context allocation included, yields false.
bool verifies(EVP_PKEY* key, const std::vector<std::uint8_t>& signature,
              const std::vector<std::uint8_t>& data)
{
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    return context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
           EVP_DigestVerify(context.get(), signature.data(), signature.size(), data.data(),
                            data.size()) == 1;
}

void logNotRegular(const std::string& path)
{
    // Never opened for reading: a FIFO would wait for a writer for ever.
    Ostra::logErrorCode(ModuleFileUnreadable, EINVAL);
    Ostra::logError("%s is not a regular file", path.c_str());
}

} // namespace

// For /opt/m/libplayer.so the message is "libplayer.so", a newline, then the module's bytes, so a
// signature for one file name does not pass for a file of another name with the same bytes.
std::vector<std::uint8_t>
ModuleSignatureCheck::signedMessage(const std::string& moduleFile,
                                    const std::vector<std::uint8_t>& bytes)
{
    const std::size_t slash = moduleFile.find_last_of('/');
    const std::string name = slash == std::string::npos ? moduleFile : moduleFile.substr(slash + 1);
    std::vector<std::uint8_t> message(name.begin(), name.end());
    message.push_back('\n');
    message.insert(message.end(), bytes.begin(), bytes.end());
    return message;
}

bool parseModuleSignature(const std::uint8_t* data, std::size_t size, DerKey& signerKey,
                          std::vector<std::uint8_t>& signature)
{
    // size must exceed 64 so that at least one key byte remains; the key is decoded only from the
    // bytes before the last 64.
    if (!data || size <= Ed25519SignatureBytes || size > MaxSignatureFileBytes)
        return false;
    std::size_t keyBytes = 0;
    PublicKey key = decodeKey(data, size - Ed25519SignatureBytes, keyBytes);
    // The key must end exactly where the signature begins: in a 100-byte file the key is sought in
    // the first 36 bytes, and one decoding all 36 passes while one decoding 30 leaves 6 stray
    // bytes and fails. Keys of any other type are refused.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519 ||
        keyBytes + Ed25519SignatureBytes != size)
        return false;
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
    ModuleFile module;
    return check(moduleFile, module);
}

ModuleSignatureResult ModuleSignatureCheck::check(const std::string& moduleFile,
                                                  ModuleFile& module) const
{
    if (moduleFile.empty()) {
        Ostra::logErrorCode(ModuleCheckEmptyName);
        return ModuleSignatureResult::EmptyName;
    }
    std::vector<std::uint8_t> signatureFile;
    int error = 0;
    const std::string signaturePath = signatureFileName(moduleFile);
    switch (ModuleFile::readWhole(signaturePath, MaxSignatureFileBytes, signatureFile, error)) {
    case ModuleFile::Status::Ok:
        break;
    case ModuleFile::Status::Missing:
        Ostra::logErrorCode(ModuleNoSignature);
        return ModuleSignatureResult::NoSignature;
    case ModuleFile::Status::TooLarge: // no signature is that large: not read at all
        Ostra::logErrorCode(ModuleFileUnreadable, EFBIG);
        return ModuleSignatureResult::Unreadable;
    case ModuleFile::Status::NotRegular:
        logNotRegular(signaturePath);
        return ModuleSignatureResult::Unreadable;
    case ModuleFile::Status::Failed:
        Ostra::logErrorCode(ModuleFileUnreadable, static_cast<std::uint32_t>(error));
        return ModuleSignatureResult::Unreadable;
    }

    DerKey signerKey;
    std::vector<std::uint8_t> signature;
    if (!parseModuleSignature(signatureFile.data(), signatureFile.size(), signerKey, signature)) {
        Ostra::logErrorCode(ModuleSignerKeyUnusable);
        return ModuleSignatureResult::EmptyKey;
    }
    if (!isTrusted(signerKey)) {
        Ostra::logErrorCode(ModuleKeyNotTrusted);
        return ModuleSignatureResult::KeyNotTrusted;
    }

    // The module is opened only once its signer is trusted; module stays open for the caller after
    // this returns.
    switch (module.open(moduleFile, MaxModuleFileBytes)) {
    case ModuleFile::Status::Ok:
        break;
    case ModuleFile::Status::NotRegular:
        logNotRegular(moduleFile);
        return ModuleSignatureResult::Unreadable;
    case ModuleFile::Status::TooLarge:
        Ostra::logErrorCode(ModuleFileUnreadable, EFBIG);
        return ModuleSignatureResult::Unreadable;
    // A module missing at this point counts as unreadable, logged with the system error, not as a
    // missing signature.
    case ModuleFile::Status::Missing:
    case ModuleFile::Status::Failed:
        Ostra::logErrorCode(ModuleFileUnreadable, static_cast<std::uint32_t>(module.systemError()));
        return ModuleSignatureResult::Unreadable;
    }
    std::size_t keyBytes = 0;
    // The key is decoded again from its DER bytes, since parseModuleSignature hands back only
    // bytes.
    PublicKey key = decodeKey(signerKey.data(), signerKey.size(), keyBytes);
    const bool good =
        key && verifies(key.get(), signature, signedMessage(moduleFile, module.bytes()));
    // Only the open file is needed from here on, not a second copy of the module in memory.
    module.releaseBytes();
    if (!good) {
        Ostra::logErrorCode(ModuleBadSignature);
        return ModuleSignatureResult::BadSignature;
    }
    return ModuleSignatureResult::Trusted;
}
