#include "kelo/core/services/SSHKeyAndEnvServiceKeyGeneration.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/process/VornProcessRunner.h"

namespace {

using SSHKeyAndEnvService::generateSSHKeyPair;

VornProcessResult runTool(const std::string& program, std::vector<std::string> arguments)
{
    VornProcessRequest request;
    request.executable = program;
    request.arguments = std::move(arguments);
    return VornProcessRunner::run(request);
}

class SSHKeyGeneratorTest : public VornTempHomeTest {
protected:
    // No working folder of a generation may outlive it, in the runtime folder or the temporary one.
    void expectNoWorkingFolderLeft() const
    {
        for (const std::filesystem::path& parent : {runtimeDir(), std::filesystem::temp_directory_path()}) {
            for (const auto& item : std::filesystem::directory_iterator(parent)) {
                EXPECT_FALSE(item.path().filename().string().starts_with("vornkelo-keygen-")) << item.path();
            }
        }
    }

    // ssh-keygen's own fingerprint of a public key line.
    [[nodiscard]] std::string fingerprintBySSHKeygen(const std::string& publicKey) const
    {
        const std::filesystem::path file = root() / "check.pub";
        VornTestFiles::writeText(file, publicKey + "\n");
        const VornProcessResult result = runTool("/usr/bin/ssh-keygen", {"-lf", file.string()});
        EXPECT_EQ(result.exitCode, 0) << result.stderrString();
        const std::string line = result.stdoutString();
        const std::size_t start = line.find(' ') + 1;
        return line.substr(start, line.find(' ', start) - start);
    }

    void writePrivateKey(const std::filesystem::path& file, const std::string& pem) const
    {
        VornPrivateFile::atomicWrite(file, pem, 0600);
    }
};

TEST_F(SSHKeyGeneratorTest, GeneratesEachKeyTypeWithSSHKeygensFingerprint)
{
    struct Case {
        SSHKeyType type;
        std::string typeWord;
    };
    for (const Case& c : {Case{SSHKeyType::ed25519, "ssh-ed25519"}, Case{SSHKeyType::rsa4096, "ssh-rsa"}}) {
        SCOPED_TRACE(std::string(rawValue(c.type)));
        const GeneratedSSHKeyPair pair = generateSSHKeyPair(c.type, "ann@laptop work", "");
        EXPECT_EQ(pair.keyType, c.type);
        EXPECT_TRUE(pair.privateKeyPEM.starts_with("-----BEGIN OPENSSH PRIVATE KEY-----\n"));
        EXPECT_TRUE(pair.privateKeyPEM.ends_with("-----END OPENSSH PRIVATE KEY-----\n"));
        EXPECT_TRUE(pair.publicKeyOpenSSH.starts_with(c.typeWord + " "));
        EXPECT_TRUE(pair.publicKeyOpenSSH.ends_with(" ann@laptop work"));
        EXPECT_EQ(pair.comment, "ann@laptop work");
        EXPECT_EQ(pair.fingerprintSHA256.size(), 50U);
        EXPECT_EQ(pair.fingerprintSHA256, fingerprintBySSHKeygen(pair.publicKeyOpenSSH));
        expectNoWorkingFolderLeft();
    }
}

TEST_F(SSHKeyGeneratorTest, EmptyCommentIsPassedAsAnEmptyArgument)
{
    const GeneratedSSHKeyPair pair = generateSSHKeyPair(SSHKeyType::ed25519, "", "");
    EXPECT_EQ(pair.comment, "");
    EXPECT_EQ(std::count(pair.publicKeyOpenSSH.begin(), pair.publicKeyOpenSSH.end(), ' '), 1);
}

// A line break in the comment would start a second key line in the public key file (an account name from a
// scanned code becomes the comment): the comment reaches ssh-keygen as one line.
TEST_F(SSHKeyGeneratorTest, CommentIsOneLineInThePublicKeyFile)
{
    // The real ssh-keygen, and a copy of the public key file it wrote, taken before the folder goes.
    const std::filesystem::path seen = root() / "seen.pub";
    const std::filesystem::path wrapper = root() / "keygen-and-copy";
    VornTestFiles::writeText(wrapper, "#!/bin/sh\n/usr/bin/ssh-keygen \"$@\" || exit $?\n"
                                      "while [ $# -gt 0 ]; do [ \"$1\" = -f ] && cp \"$2.pub\" '" + seen.string() +
                                      "'; shift; done\nexit 0\n");
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);

    const std::string comment = "alice\nssh-ed25519 AAAAC3NzaC1lZDI1NTE5 attacker\r\n\x1b[2J\xc2\x85\xe2\x80\xa8x\ty";
    const GeneratedSSHKeyPair pair = generateSSHKeyPair(SSHKeyType::ed25519, comment, "", wrapper);
    const std::string oneLine = "alicessh-ed25519 AAAAC3NzaC1lZDI1NTE5 attacker[2Jxy";
    EXPECT_EQ(pair.comment, oneLine);
    EXPECT_TRUE(pair.publicKeyOpenSSH.ends_with(" " + oneLine));
    const std::string file = VornTestFiles::readText(seen);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1) << file;
    EXPECT_EQ(file, pair.publicKeyOpenSSH + "\n");
    expectNoWorkingFolderLeft();
}

TEST_F(SSHKeyGeneratorTest, PassphraseEncryptsTheKeyWithoutReachingTheCommandLine)
{
    const std::string passphrase = "correct horse $(battery) 'staple' \\ #";
    const GeneratedSSHKeyPair pair = generateSSHKeyPair(SSHKeyType::ed25519, "enc", passphrase);
    const std::filesystem::path file = root() / "id_enc";
    writePrivateKey(file, pair.privateKeyPEM);

    const VornProcessResult withPassphrase = runTool("/usr/bin/ssh-keygen", {"-y", "-P", passphrase, "-f", file.string()});
    EXPECT_EQ(withPassphrase.exitCode, 0) << withPassphrase.stderrString();
    EXPECT_TRUE(pair.publicKeyOpenSSH.starts_with(withPassphrase.stdoutString().substr(0, 60)));
    const VornProcessResult withoutPassphrase = runTool("/usr/bin/ssh-keygen", {"-y", "-P", "", "-f", file.string()});
    EXPECT_NE(withoutPassphrase.exitCode, 0);
    expectNoWorkingFolderLeft();
}

TEST_F(SSHKeyGeneratorTest, ArgumentsFollowTheKeyType)
{
    const std::filesystem::path key = "/private/id_key";
    EXPECT_EQ(SSHKeyAndEnvService::sshKeygenArguments(SSHKeyType::ed25519, "c", key, true),
              (std::vector<std::string>{"-t", "ed25519", "-a", "32", "-C", "c", "-N", "", "-f", "/private/id_key", "-q"}));
    EXPECT_EQ(SSHKeyAndEnvService::sshKeygenArguments(SSHKeyType::rsa4096, "", key, true),
              (std::vector<std::string>{"-t", "rsa", "-b", "4096", "-a", "32", "-C", "", "-N", "", "-f",
                                        "/private/id_key", "-q"}));
    EXPECT_EQ(SSHKeyAndEnvService::sshKeygenArguments(SSHKeyType::ed25519, "c", key, false),
              (std::vector<std::string>{"-t", "ed25519", "-a", "32", "-C", "c", "-f", "/private/id_key", "-q"}));
}

TEST_F(SSHKeyGeneratorTest, FailuresLeaveNothingBehind)
{
    try {
        (void)generateSSHKeyPair(SSHKeyType::ed25519, "c", "", "/bin/false");
        ADD_FAILURE() << "no error";
    } catch (const SSHAndEnvError& error) {
        EXPECT_EQ(error.errorCase(), SSHAndEnvError::Case::operationFailed);
        EXPECT_EQ(error.description(), "ssh-keygen exited with 1");
    }
    expectNoWorkingFolderLeft();

    // Exits 0 but writes no key file.
    EXPECT_THROW((void)generateSSHKeyPair(SSHKeyType::ed25519, "c", "", "/bin/true"), VornPrivateFile::FileError);
    expectNoWorkingFolderLeft();

    try {
        (void)generateSSHKeyPair(SSHKeyType::ed25519, "c", "", root() / "no-ssh-keygen");
        ADD_FAILURE() << "no error";
    } catch (const SSHAndEnvError& error) {
        EXPECT_EQ(error.errorCase(), SSHAndEnvError::Case::sshKeygenUnavailable);
        EXPECT_EQ(error.description(), "/usr/bin/ssh-keygen was not found.");
    }
    expectNoWorkingFolderLeft();
}

TEST_F(SSHKeyGeneratorTest, SSHKeygenMessageBecomesTheError)
{
    // An unknown option makes ssh-keygen print its usage and exit 1.
    const std::filesystem::path script = root() / "fake-keygen";
    VornTestFiles::writeText(script, "#!/bin/sh\necho '  bad things happened  ' >&2\nexit 255\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    try {
        (void)generateSSHKeyPair(SSHKeyType::rsa4096, "c", "", script);
        ADD_FAILURE() << "no error";
    } catch (const SSHAndEnvError& error) {
        EXPECT_EQ(error.errorCase(), SSHAndEnvError::Case::operationFailed);
        EXPECT_EQ(error.description(), "bad things happened");
    }
    expectNoWorkingFolderLeft();
}

TEST_F(SSHKeyGeneratorTest, PassphraseWithALineBreakIsRefused)
{
    EXPECT_THROW((void)generateSSHKeyPair(SSHKeyType::ed25519, "c", "a\nb"), SSHAndEnvError);
    expectNoWorkingFolderLeft();
}

TEST(SSHKeyTypeTest, RawValuesAndOrder)
{
    EXPECT_EQ(allSSHKeyTypes.front(), SSHKeyType::ed25519);
    EXPECT_EQ(displayName(SSHKeyType::ed25519), "Ed25519 (Modern, Recommended)");
    EXPECT_EQ(displayName(SSHKeyType::rsa4096), "RSA 4096-bit (Legacy Compatible)");
    EXPECT_EQ(SSHKeyTypes::fromRaw("rsa4096"), SSHKeyType::rsa4096);
    EXPECT_EQ(SSHKeyTypes::fromRaw("ED25519"), std::nullopt);
    EXPECT_EQ(SSHKeyTypes::fromRaw("rsa"), std::nullopt);
    EXPECT_THROW((void)SSHKeyTypes::decode("dsa"), SSHAndEnvError);
}

} // namespace
