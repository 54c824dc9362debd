/*
 * Compares computeOpenSSHFingerprint with the real ssh-keygen, which serves as the reference. The
 * fixture generates keys and reads their fingerprints back, and referenceFingerprint() speaks of
 * the last generated key, so generateKey() has to run first. The free helpers split a public key
 * blob into its length-prefixed fields and put altered blobs together again. Lines that are keys
 * must give the fingerprint ssh-keygen prints, and broken ones must give no value. Tests that need
 * ssh-keygen are skipped where it is not installed.
 */
#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VornTestEnvironment.h"
#include "vornkit/core/VornBase64.h"

using SSHKeyAndEnvService::computeOpenSSHFingerprint;
namespace fs = std::filesystem;

class SSHFingerprintTest : public VornTempHomeTest {
protected:
    // Output of a fixed command line; the paths are test folders without blanks or quotes.
    static std::string run(const std::string& command)
    {
        // The deleter closes the pipe on every way out and is not called for a null pointer. The
        // exit status is dropped, so callers judge by the output.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        if (!pipe) {
            return {};
        }
        std::string out;
        std::array<char, 512> buffer{};
        // fgets stores at most 511 characters and a NUL per call, so a longer line arrives in
        // pieces that are joined here.
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) {
            out += buffer.data();
        }
        return out;
    }

    // A fresh key pair from the real ssh-keygen (`typeArguments` such as "-t ed25519"); the public key line.
    std::string generateKey(const std::string& comment, const std::string& typeArguments = "-t ed25519")
    {
        // The counter gives each key its own file, id_test1, id_test2 and so on. ssh-keygen asks
        // before it overwrites a file, and with /dev/null as input nobody could answer.
        m_keyPath = makeFolder("keys") / ("id_test" + std::to_string(++m_keys));
        // The empty -N keeps ssh-keygen from asking for a passphrase. The comment sits between
        // single quotes, so it must not contain one.
        const std::string command = "/usr/bin/ssh-keygen -q " + typeArguments + " -N '' -C '" + comment + "' -f " +
                                    m_keyPath.string() + " </dev/null >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << typeArguments;
        return VornTestFiles::readText(fs::path(m_keyPath.string() + ".pub"));
    }

    // The "SHA256:..." field of `ssh-keygen -lf` for the last generated key.
    std::string referenceFingerprint() const { return referenceFingerprintOf(fs::path(m_keyPath.string() + ".pub")); }

    // The same for any file; empty when ssh-keygen refuses it.
    static std::string referenceFingerprintOf(const fs::path& file)
    {
        const std::string line = run("/usr/bin/ssh-keygen -E sha256 -lf " + file.string() + " 2>/dev/null");
        // The listing line holds the size, the fingerprint, the comment and the type, so the
        // fingerprint runs from "SHA256:" to the next blank. On a refusal the line has no such
        // mark and the result is empty.
        const std::size_t start = line.find("SHA256:");
        return start == std::string::npos ? std::string() : line.substr(start, line.find(' ', start) - start);
    }

    // Path of the last private key; its public half has ".pub" appended.
    fs::path m_keyPath;
    int m_keys = 0;
};

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes a field as SSH blobs hold it: a four-byte length, highest byte first, then the bytes.
// "nistp384" becomes 00 00 00 08 and its eight characters, 12 bytes in all.
Bytes sshString(std::string_view text)
{
    Bytes out = {static_cast<std::uint8_t>(text.size() >> 24), static_cast<std::uint8_t>(text.size() >> 16),
                 static_cast<std::uint8_t>(text.size() >> 8), static_cast<std::uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

Bytes sshString(const Bytes& bytes) { return sshString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())); }

// Adds no lengths, so it serves both to chain finished fields and to put raw bytes before or
// behind a value.
Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The length-prefixed fields of a well-formed blob.
std::vector<Bytes> fieldsOf(const Bytes& blob)
{
    std::vector<Bytes> fields;
    std::size_t at = 0;
    // An ed25519 blob has 4 + 11 bytes for the type and 4 + 32 for the key. `at` goes from 0 to 15
    // to 51, where no further length fits and the loop ends.
    while (at + 4 <= blob.size()) {
        // Each byte is widened before the shift, since a high byte shifted as an int could run
        // into the sign bit.
        const std::size_t length = (std::size_t {blob[at]} << 24) | (std::size_t {blob[at + 1]} << 16) |
                                   (std::size_t {blob[at + 2]} << 8) | blob[at + 3];
        fields.emplace_back(blob.begin() + static_cast<std::ptrdiff_t>(at + 4),
                            blob.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
        at += 4 + length;
    }
    return fields;
}

Bytes blobOf(const std::string& line)
{
    // Takes the text between the first blank and the next blank or line feed, which is the base64
    // part of a line.
    const std::size_t start = line.find(' ') + 1;
    return VornBase64::decode(line.substr(start, line.find_first_of(" \n", start) - start)).value();
}

// The type on the line is given apart from the type inside the blob, so that a case can make the
// two disagree.
std::string lineOf(std::string_view type, const Bytes& blob) { return std::string(type) + " " + VornBase64::encode(blob) + " c"; }

} // namespace

TEST_F(SSHFingerprintTest, AgreesWithSshKeygen)
{
    if (!fs::exists("/usr/bin/ssh-keygen")) {
        GTEST_SKIP() << "ssh-keygen is not installed";
    }
    const std::string publicLine = generateKey("fingerprint test");
    const std::string reference = referenceFingerprint();
    // "SHA256:" has 7 characters and a 32-byte digest takes 43 in base64 without padding, 50
    // together. An empty reference stops the test here.
    ASSERT_EQ(reference.size(), 50u) << reference;
    EXPECT_EQ(computeOpenSSHFingerprint(publicLine), reference);

    // The same key however the line is laid out.
    std::string fields = publicLine.substr(0, publicLine.find(" fingerprint"));
    // `fields` was cut before the comment, so it holds just the type and the blob, from which the
    // variants are laid out anew.
    const std::string type = fields.substr(0, fields.find(' '));
    const std::string blob = fields.substr(fields.find(' ') + 1);
    // Blanks, tabs, line ends and the comment are not part of the key, so none of them may change
    // the fingerprint.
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
    // The first three have no blob at all, and "*" is outside the base64 alphabet.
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

TEST_F(SSHFingerprintTest, AgreesWithSshKeygenForEveryKeyTypeItMakes)
{
    if (!fs::exists("/usr/bin/ssh-keygen")) {
        GTEST_SKIP() << "ssh-keygen is not installed";
    }
    // The three ECDSA sizes stand for three curves, each with its own type name and point length.
    for (const char* type : {"-t ed25519", "-t rsa -b 1024", "-t rsa -b 3072", "-t ecdsa -b 256", "-t ecdsa -b 384",
                             "-t ecdsa -b 521", "-t dsa"}) {
        SCOPED_TRACE(type);
        const std::string line = generateKey("k", type);
        const std::string reference = referenceFingerprint();
        ASSERT_EQ(reference.size(), 50u) << reference;
        EXPECT_EQ(computeOpenSSHFingerprint(line), reference);
    }
}

TEST_F(SSHFingerprintTest, OnlyAWholeKeyOfTheLinesOwnTypeIsFingerprinted)
{
    if (!fs::exists("/usr/bin/ssh-keygen")) {
        GTEST_SKIP() << "ssh-keygen is not installed";
    }
    // Starting from real keys lets most cases below differ from a good key in a single respect.
    const Bytes ed = blobOf(generateKey("k", "-t ed25519"));
    const Bytes rsa = blobOf(generateKey("k", "-t rsa -b 1024"));
    const Bytes ec = blobOf(generateKey("k", "-t ecdsa -b 256"));
    const Bytes dsa = blobOf(generateKey("k", "-t dsa"));
    const std::vector<Bytes> edFields = fieldsOf(ed);   // type, key
    const std::vector<Bytes> rsaFields = fieldsOf(rsa); // type, e, n
    const std::vector<Bytes> ecFields = fieldsOf(ec);   // type, curve, point
    const std::vector<Bytes> dsaFields = fieldsOf(dsa); // type, p, q, g, y
    const Bytes edKey = edFields[1];
    const Bytes exponent = rsaFields[1];
    const Bytes modulus = rsaFields[2];
    Bytes negativeModulus = modulus;
    negativeModulus[0] = 0x80; // its leading zero made a sign bit
    // The modulus already begins with the one zero byte that keeps it positive, so these two are
    // surplus.
    const Bytes padded = joined({{0x00, 0x00}, modulus});
    // 65 bytes are that leading zero and 64 bytes of number, and 64 * 8 = 512.
    const Bytes shortModulus(modulus.begin(), modulus.begin() + 65); // 512 bits
    const Bytes point = ecFields[2];
    Bytes offCurve = point;
    // Flips the lowest bit of y: the length and the prefix stay right, but the point no longer
    // satisfies the curve equation.
    offCurve.back() ^= 0x01;
    // An uncompressed P-256 point is a prefix byte, 32 bytes of x and 32 of y. The compressed form
    // keeps x only, 33 bytes, under the prefix 0x02 or 0x03.
    Bytes compressed(point.begin(), point.begin() + 33);
    compressed[0] = 0x02;
    Bytes lengthPastTheEnd = ed;
    // The first length now claims 4,294,967,280 bytes in a blob of 51, so a reader must compare it
    // with what is left before using it.
    lengthPastTheEnd[0] = 0xFF;
    lengthPastTheEnd[1] = 0xFF;
    lengthPastTheEnd[2] = 0xFF;
    lengthPastTheEnd[3] = 0xF0;
    const std::string skEd = "sk-ssh-ed25519@openssh.com";
    const std::string skEc = "sk-ecdsa-sha2-nistp256@openssh.com";

    struct Case {
        const char* name;
        std::string line;
    };
    // Among these are a line type that differs from the blob's own, missing or surplus fields,
    // wrong lengths, and numbers or points that are malformed. Each row must be refused by
    // ssh-keygen as well.
    const std::vector<Case> refused = {
        {"a length field of 0xFFFFFFF0", lineOf("ssh-ed25519", lengthPastTheEnd)},
        {"an ed25519 line holding an RSA blob", lineOf("ssh-ed25519", rsa)},
        {"an RSA line holding an ed25519 blob", lineOf("ssh-rsa", ed)},
        {"the type in another case", lineOf("SSH-ED25519", ed)},
        {"260 kB of A", "ssh-ed25519 " + std::string(260 * 1024, 'A')},
        {"a byte after the key", lineOf("ssh-ed25519", joined({ed, {0x00}}))},
        {"no key after the type", lineOf("ssh-ed25519", sshString("ssh-ed25519"))},
        {"a 31-byte ed25519 key", lineOf("ssh-ed25519", joined({sshString("ssh-ed25519"), sshString(Bytes(edKey.begin(), edKey.end() - 1))}))},
        {"a 33-byte ed25519 key", lineOf("ssh-ed25519", joined({sshString("ssh-ed25519"), sshString(joined({edKey, {0x01}}))}))},
        {"an RSA key without its modulus", lineOf("ssh-rsa", joined({sshString("ssh-rsa"), sshString(exponent)}))},
        {"a negative RSA modulus", lineOf("ssh-rsa", joined({sshString("ssh-rsa"), sshString(exponent), sshString(negativeModulus)}))},
        {"a negative RSA exponent", lineOf("ssh-rsa", joined({sshString("ssh-rsa"), sshString(Bytes {0x81}), sshString(modulus)}))},
        {"a 512-bit RSA modulus", lineOf("ssh-rsa", joined({sshString("ssh-rsa"), sshString(exponent), sshString(shortModulus)}))},
        {"an ECDSA key on another curve", lineOf("ecdsa-sha2-nistp256", joined({sshString(ecFields[0]), sshString("nistp384"), sshString(point)}))},
        {"a short ECDSA point", lineOf("ecdsa-sha2-nistp256", joined({sshString(ecFields[0]), sshString(ecFields[1]), sshString(Bytes(point.begin(), point.end() - 1))}))},
        {"an ECDSA point off the curve", lineOf("ecdsa-sha2-nistp256", joined({sshString(ecFields[0]), sshString(ecFields[1]), sshString(offCurve)}))},
        {"a compressed ECDSA point", lineOf("ecdsa-sha2-nistp256", joined({sshString(ecFields[0]), sshString(ecFields[1]), sshString(compressed)}))},
        {"a DSA key without y", lineOf("ssh-dss", joined({sshString(dsaFields[0]), sshString(dsaFields[1]), sshString(dsaFields[2]), sshString(dsaFields[3])}))},
        {"a security key without its application", lineOf(skEd, joined({sshString(skEd), sshString(edKey)}))},
        {"an unknown key type", lineOf("ssh-foo", joined({sshString("ssh-foo"), sshString(edKey)}))},
        {"three bytes", "x YWJj"},
    };
    const fs::path probe = makeFolder("probe") / "key.pub";
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeOpenSSHFingerprint(c.line), std::nullopt);
        VornTestFiles::writeText(probe, c.line + "\n");
        // Guards the table itself: a row that ssh-keygen accepts does not belong here, whatever
        // our function says.
        EXPECT_EQ(referenceFingerprintOf(probe), "") << "ssh-keygen takes it after all";
    }

    // Blobs that were built rather than generated, but are keys: the fingerprint is ssh-keygen's. A modulus with
    // needless leading zeros is refused above all the same (padded), since ssh-keygen would hash it without them.
    const std::vector<Case> accepted = {
        {"a security key of ed25519", lineOf(skEd, joined({sshString(skEd), sshString(edKey), sshString("ssh:")}))},
        {"a security key of ECDSA", lineOf(skEc, joined({sshString(skEc), sshString(ecFields[1]), sshString(point), sshString("ssh:")}))},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.name);
        VornTestFiles::writeText(probe, c.line + "\n");
        const std::string reference = referenceFingerprintOf(probe);
        // Shows that ssh-keygen takes the hand-built blob before its answer is used as the
        // reference.
        ASSERT_EQ(reference.size(), 50u);
        EXPECT_EQ(computeOpenSSHFingerprint(c.line), reference);
    }
    // Stands apart from the refused table because the loop there also demands a refusal from
    // ssh-keygen.
    EXPECT_EQ(computeOpenSSHFingerprint(lineOf("ssh-rsa", joined({sshString("ssh-rsa"), sshString(exponent), sshString(padded)}))),
              std::nullopt);
}
