/*
 * Checks which files of an SSH folder are listed as public keys and what is read out of each one.
 * The fixture's home is a temporary folder, so each test writes its own .ssh folder and then lists
 * it by passing no folder at all. The expected fingerprint belongs to one sample key that recurs
 * in several files, which lets differently formatted files be compared by it.
 */
#include "kelo/core/services/SSHKeyAndEnvServiceLocalKeys.h"

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

namespace {

using SSHKeyAndEnvService::listLocalSSHKeys;

class LocalSSHKeyListTest : public VornTempHomeTest {
protected:
    [[nodiscard]] std::filesystem::path sshFolder() const { return home() / ".ssh"; }
    [[nodiscard]] static std::string sampleKey()
    {
        return VornTestFiles::readText(VornTestFiles::dataPath("env/sample-ed25519.pub"));
    }
};

// Ten files and one folder go in and four keys come out. The private key, the hidden file, the
// .txt file, the empty and the blank file and the folder named like a key are left out, while a
// .pub file with an unreadable key body stays in the list.
TEST_F(LocalSSHKeyListTest, ListsVisiblePublicKeysOfTheHomeSSHFolder)
{
    std::filesystem::create_directories(sshFolder());
    const std::string blob = "AAAAC3NzaC1lZDI1NTE5AAAAILV6ScswaYDAZ7+DYeaUUChr5tLoFTEK6/JBqEwdAgJL";
    VornTestFiles::writeText(sshFolder() / "id_ed25519", "private");
    VornTestFiles::writeText(sshFolder() / "id_ed25519.pub", sampleKey());
    VornTestFiles::writeText(sshFolder() / "Deploy.pub", "ssh-ed25519 " + blob + "\n");
    // Covers an extension in capitals, leading blanks and doubled blanks between the parts.
    VornTestFiles::writeText(sshFolder() / "work.PUB", "  ssh-ed25519  " + blob + "  two  words \n");
    VornTestFiles::writeText(sshFolder() / "broken.pub", "ssh-ed25519 not*base64 c");
    VornTestFiles::writeText(sshFolder() / ".hidden.pub", sampleKey());
    VornTestFiles::writeText(sshFolder() / "notes.txt", sampleKey());
    VornTestFiles::writeText(sshFolder() / "empty.pub", "");
    VornTestFiles::writeText(sshFolder() / "blank.pub", " \n\t\n");
    std::filesystem::create_directories(sshFolder() / "folder.pub");

    const std::vector<LocalSSHKeyFile> keys = listLocalSSHKeys(std::nullopt);
    ASSERT_EQ(keys.size(), 4U);

    // The order ignores case: broken comes before Deploy, although a plain byte comparison would
    // put the capital D first.
    EXPECT_EQ(keys[0].name, "broken");
    // Key data that is not Base64 yields a dash for the fingerprint, but the comment is still
    // read.
    EXPECT_EQ(keys[0].fingerprint, "—");
    EXPECT_EQ(keys[0].comment, "c");

    EXPECT_EQ(keys[1].name, "Deploy");
    // No file named Deploy lies beside Deploy.pub, so there is no private key path. The line also
    // has no comment, and the file's name stands in for it.
    EXPECT_EQ(keys[1].privateKeyURL, std::nullopt);
    EXPECT_EQ(keys[1].comment, "Deploy");
    EXPECT_EQ(keys[1].keyType, "ssh-ed25519");

    EXPECT_EQ(keys[2].name, "id_ed25519");
    EXPECT_EQ(keys[2].publicKeyURL, sshFolder() / "id_ed25519.pub");
    EXPECT_EQ(keys[2].privateKeyURL, sshFolder() / "id_ed25519");
    EXPECT_EQ(keys[2].fingerprint, "SHA256:MfRllUr0naZP/TdFStu1E8Oh3Vam4JZPTmNure5aURE");
    EXPECT_EQ(keys[2].comment, "sample key for tests");
    EXPECT_EQ(keys[2].publicKeyText, "ssh-ed25519 " + blob + " sample key for tests");
    EXPECT_EQ(keys[2].id(), (sshFolder() / "id_ed25519.pub").string());

    EXPECT_EQ(keys[3].name, "work");
    // One blank after the key data counts as the separator, so the second one stays at the front
    // of the comment. Blanks inside it are kept and the one at the end is dropped.
    EXPECT_EQ(keys[3].comment, " two  words");
    EXPECT_EQ(keys[3].fingerprint, keys[2].fingerprint);
}

TEST_F(LocalSSHKeyListTest, AFileOfSeveralKeysIsListedByItsFirstLine)
{
    std::filesystem::create_directories(sshFolder());
    const std::string first = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAILV6ScswaYDAZ7+DYeaUUChr5tLoFTEK6/JBqEwdAgJL root@vm";
    const std::string second = "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAAAgQC7 other@host";
    // Covers Unix, Windows and bare carriage return line ends, and a trailing blank followed by an
    // empty line. The file also starts with an empty line, so the first line that holds text is
    // the one that counts.
    for (const std::string separator : {"\n", "\r\n", "\r", " \n\n"}) {
        VornTestFiles::writeText(sshFolder() / "both.pub", "\n" + first + separator + second + "\n");
        const std::vector<LocalSSHKeyFile> keys = listLocalSSHKeys(std::nullopt);
        ASSERT_EQ(keys.size(), 1U);
        EXPECT_EQ(keys[0].comment, "root@vm");
        EXPECT_EQ(keys[0].keyType, "ssh-ed25519");
        EXPECT_EQ(keys[0].publicKeyText, first);
        EXPECT_EQ(keys[0].fingerprint, "SHA256:MfRllUr0naZP/TdFStu1E8Oh3Vam4JZPTmNure5aURE");
    }
}

// A byte-order mark an editor put first is no part of the key type, and the key still gets its fingerprint.
TEST_F(LocalSSHKeyListTest, ALeadingByteOrderMarkIsDropped)
{
    std::filesystem::create_directories(sshFolder());
    VornTestFiles::writeText(sshFolder() / "marked.pub", "\xEF\xBB\xBF" + sampleKey());
    const std::vector<LocalSSHKeyFile> keys = listLocalSSHKeys(std::nullopt);
    ASSERT_EQ(keys.size(), 1U);
    EXPECT_EQ(keys[0].keyType, "ssh-ed25519");
    EXPECT_EQ(keys[0].fingerprint, "SHA256:MfRllUr0naZP/TdFStu1E8Oh3Vam4JZPTmNure5aURE");
    EXPECT_EQ(keys[0].comment, "sample key for tests");
}

TEST_F(LocalSSHKeyListTest, MissingFolderListsNothing)
{
    EXPECT_TRUE(listLocalSSHKeys(std::nullopt).empty());
    EXPECT_TRUE(listLocalSSHKeys(root() / "nowhere").empty());
}

} // namespace
