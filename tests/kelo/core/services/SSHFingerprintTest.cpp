#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>

#include "VornTestEnvironment.h"

using SSHKeyAndEnvService::computeOpenSSHFingerprint;
namespace fs = std::filesystem;

class SSHFingerprintTest : public VornTempHomeTest {
protected:
    // Output of a fixed command line; the paths are test folders without blanks or quotes.
    static std::string run(const std::string& command)
    {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        if (!pipe) {
            return {};
        }
        std::string out;
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) {
            out += buffer.data();
        }
        return out;
    }

    // A fresh ed25519 key pair from the real ssh-keygen; returns the public key line.
    std::string generateKey(const std::string& comment)
    {
        m_keyPath = makeFolder("keys") / "id_test";
        const std::string command = "/usr/bin/ssh-keygen -q -t ed25519 -N '' -C '" + comment + "' -f " +
                                    m_keyPath.string() + " </dev/null >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return VornTestFiles::readText(fs::path(m_keyPath.string() + ".pub"));
    }

    // The "SHA256:..." field of `ssh-keygen -lf`.
    std::string referenceFingerprint() const
    {
        const std::string line = run("/usr/bin/ssh-keygen -E sha256 -lf " + m_keyPath.string() + ".pub");
        const std::size_t start = line.find("SHA256:");
        return start == std::string::npos ? std::string() : line.substr(start, line.find(' ', start) - start);
    }

    fs::path m_keyPath;
};

TEST_F(SSHFingerprintTest, AgreesWithSshKeygen)
{
    if (!fs::exists("/usr/bin/ssh-keygen")) {
        GTEST_SKIP() << "ssh-keygen is not installed";
    }
    const std::string publicLine = generateKey("fingerprint test");
    const std::string reference = referenceFingerprint();
    ASSERT_EQ(reference.size(), 50u) << reference;
    EXPECT_EQ(computeOpenSSHFingerprint(publicLine), reference);

    // The same key however the line is laid out.
    std::string fields = publicLine.substr(0, publicLine.find(" fingerprint"));
    const std::string type = fields.substr(0, fields.find(' '));
    const std::string blob = fields.substr(fields.find(' ') + 1);
    const std::string variants[] = {
        "  " + publicLine + "\n\n",
        type + "\t" + blob,
        type + " \t  " + blob + "   a comment with spaces",
        type + " " + blob,
    };
    for (const std::string& variant : variants) {
        SCOPED_TRACE(variant);
        EXPECT_EQ(computeOpenSSHFingerprint(variant), reference);
    }
}

TEST(SSHFingerprintPureTest, RefusesLinesWithoutAValidBlob)
{
    const char* bad[] = {
        "",
        "ssh-ed25519",
        "   ssh-ed25519   \n",
        "ssh-ed25519 not*base64",
        "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI", // unpadded
        "ssh-ed25519\nAAAA",                     // a line break is no separator
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        EXPECT_EQ(computeOpenSSHFingerprint(line), std::nullopt);
    }
}

TEST(SSHFingerprintPureTest, HashesTheDecodedBlob)
{
    // SHA-256 of the three bytes "abc", in Base64 without padding.
    EXPECT_EQ(computeOpenSSHFingerprint("x YWJj"), "SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0");
}
