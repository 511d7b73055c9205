// The signature check and the binding on real module files of this build: copies of Hush64.so
// with its signature, altered one way per case.
#include "module_signature.h"
#include "player_module_binder.h"
#include "players/player_module.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QCoreApplication>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A signature file made with a fresh key that no trust list holds.
Bytes signWithUnknownKey(const Bytes& module)
{
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    unsigned char* der = nullptr;
    const int derSize = i2d_PUBKEY(key.get(), &der);
    Bytes file(der, der + derSize);
    OPENSSL_free(der);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    Bytes signature(64);
    std::size_t signatureSize = signature.size();
    EXPECT_EQ(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()), 1);
    EXPECT_EQ(EVP_DigestSign(context.get(), signature.data(), &signatureSize, module.data(),
                             module.size()),
              1);
    file.insert(file.end(), signature.begin(), signature.end());
    return file;
}

class ModuleSignature : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder =
            fs::temp_directory_path() / ("editor_module_signature_" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        m_module = readFile(fs::path(PLAYER_MODULE_DIR) / "Hush64.so");
        m_signature = readFile(fs::path(PLAYER_MODULE_DIR) / "Hush64.so.sig");
        ASSERT_FALSE(m_module.empty());
        ASSERT_GT(m_signature.size(), 64u) << "the build signs every module it makes";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string install(const Bytes& module, const Bytes* signature, const char* name = "Hush64.so")
    {
        const fs::path file = m_folder / name;
        writeFile(file, module);
        fs::remove(file.string() + ".sig");
        if (signature)
            writeFile(file.string() + ".sig", *signature);
        return file.string();
    }

    fs::path m_folder;
    Bytes m_module;
    Bytes m_signature;
};

} // namespace

TEST_F(ModuleSignature, OnlyAnIntactModuleSignedByATrustedKeyPasses)
{
    Bytes tampered = m_module;
    tampered[tampered.size() / 2] ^= 0x01;
    const Bytes unknownSigner = signWithUnknownKey(m_module);
    Bytes trustedKeyWrongSignature =
        m_signature; // the trusted key copied in front of another signature
    std::copy(unknownSigner.end() - 64, unknownSigner.end(), trustedKeyWrongSignature.end() - 64);
    const Bytes truncated(m_signature.begin(), m_signature.end() - 1);
    Bytes extended = m_signature;
    extended.push_back(0);
    const Bytes garbage(120, 0x5a);
    const Bytes empty;
    const Bytes oversized(5000, 0x5a); // larger than any signature: not read at all

    const struct
    {
        const char* what;
        const Bytes& module;
        const Bytes* signature;
        ModuleSignatureResult expected;
    } cases[] = {
        {"intact", m_module, &m_signature, ModuleSignatureResult::Trusted},
        {"no signature file", m_module, nullptr, ModuleSignatureResult::NoSignature},
        {"tampered module", tampered, &m_signature, ModuleSignatureResult::BadSignature},
        {"unknown signer", m_module, &unknownSigner, ModuleSignatureResult::KeyNotTrusted},
        {"trusted key, foreign signature", m_module, &trustedKeyWrongSignature,
         ModuleSignatureResult::BadSignature},
        {"truncated signature file", m_module, &truncated, ModuleSignatureResult::EmptyKey},
        {"signature file with a trailing byte", m_module, &extended,
         ModuleSignatureResult::EmptyKey},
        {"garbage signature file", m_module, &garbage, ModuleSignatureResult::EmptyKey},
        {"empty signature file", m_module, &empty, ModuleSignatureResult::EmptyKey},
        {"signature file larger than any signature", m_module, &oversized,
         ModuleSignatureResult::Unreadable},
    };
    const ModuleSignatureCheck check = ModuleSignatureCheck::builtIn();
    for (const auto& c : cases)
        EXPECT_EQ(check.check(install(c.module, c.signature)), c.expected) << c.what;
    EXPECT_EQ(check.check(""), ModuleSignatureResult::EmptyName);
    EXPECT_EQ(ModuleSignatureCheck({}).check(install(m_module, &m_signature)),
              ModuleSignatureResult::KeyNotTrusted);
}

TEST_F(ModuleSignature, BinderCreatesThePlayerOnlyFromATrustedModuleInItsFolder)
{
    int argc = 1;
    char name[] = "editor_module_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const PlayerModuleBinder binder(QString::fromStdString(m_folder.string()),
                                    ModuleSignatureCheck::builtIn());

    Bytes tampered = m_module;
    tampered[tampered.size() / 3] ^= 0x10;
    install(tampered, &m_signature);
    EXPECT_EQ(binder.createPlayer(7), nullptr);

    install(m_module, &m_signature);
    std::unique_ptr<IMediaPlayer2> player(binder.createPlayer(7));
    EXPECT_NE(player, nullptr);
    EXPECT_EQ(binder.createPlayer(6), nullptr) << "no Strand3_64.so in that folder";
    EXPECT_EQ(binder.createPlayer(-1), nullptr);
}

// Whatever the path names after the check, the file that was checked is the one loaded: a file
// renamed into place in between never runs.
TEST_F(ModuleSignature, TheCheckedFileIsLoadedNotWhatThePathNamesLater)
{
    int argc = 1;
    char name[] = "editor_module_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const std::string path = install(m_module, &m_signature);
    ModuleFile module;
    ASSERT_EQ(ModuleSignatureCheck::builtIn().check(path, module), ModuleSignatureResult::Trusted);

    // Not a library at all: loading it by its path would fail.
    const fs::path swapped = m_folder / "swapped";
    writeFile(swapped, Bytes(4096, 0x90));
    fs::rename(swapped, path);
    std::string error;
    EXPECT_EQ(PlayerModule::resolveFactory(path, "Create", error), nullptr);

    const PlayerFactoryFunction factory = PlayerModule::resolveFactory(module, "Create", error);
    ASSERT_NE(factory, nullptr) << error;
    std::unique_ptr<IMediaPlayer2> player(factory());
    EXPECT_NE(player, nullptr);
}

// A FIFO in place of a module or its signature is refused at once; opening it to read would wait
// for a writer for ever.
TEST_F(ModuleSignature, AFifoInPlaceOfAModuleOrItsSignatureIsRefusedWithoutWaiting)
{
    for (const bool fifoIsModule : {true, false}) {
        const std::string path = install(m_module, &m_signature);
        const std::string fifo = fifoIsModule ? path : path + ".sig";
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto result = std::async(std::launch::async,
                                 [&] { return ModuleSignatureCheck::builtIn().check(path); });
        const bool answered = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!answered) // let the blocked reader go so the test can end
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        EXPECT_TRUE(answered) << (fifoIsModule ? "module" : "signature") << " FIFO";
        EXPECT_EQ(result.get(), ModuleSignatureResult::Unreadable);
        fs::remove(fifo);
    }
}

// A signature covers the module's file name too: a signed module with its signature installed
// under another module's name is refused, so no player runs in another one's mode.
TEST_F(ModuleSignature, ASignedModuleIsRefusedUnderAnotherName)
{
    int argc = 1;
    char name[] = "editor_module_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const ModuleSignatureCheck check = ModuleSignatureCheck::builtIn();
    EXPECT_EQ(check.check(install(m_module, &m_signature, "Strand3_64.so")),
              ModuleSignatureResult::BadSignature);
    const PlayerModuleBinder binder(QString::fromStdString(m_folder.string()),
                                    ModuleSignatureCheck::builtIn());
    EXPECT_EQ(binder.createPlayer(6), nullptr);
}
