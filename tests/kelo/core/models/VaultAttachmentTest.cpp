#include "SystemSources.h"
#include "kelo/core/models/VaultAttachment.h"

#include <sys/stat.h>

#include "ModelTestSupport.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/language/VornLanguage.h"

using namespace ModelTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class VaultAttachmentTest : public VornTempHomeTest {
protected:
    // A file of `size` zero bytes, written sparse so big sizes cost nothing.
    fs::path sizedFile(const std::string& name, std::uintmax_t size)
    {
        const fs::path path = makeFolder("files") / name;
        VornTestFiles::writeText(path, "");
        fs::resize_file(path, size);
        return path;
    }

    ManualClock m_clock{date("2026-04-05T06:07:08Z") + 321ms};
    FakeRandomSource m_random{{0x7E}};
};

TEST_F(VaultAttachmentTest, MakesAnAttachmentFromAFile)
{
    const fs::path path = makeFolder("docs") / "Report.PDF";
    VornTestFiles::writeText(path, "hello\n");
    const VaultAttachment attachment = VaultAttachment::make(path, m_clock, m_random);
    EXPECT_EQ(attachment.filename, "Report.PDF");
    EXPECT_EQ(attachment.mimeType, "application/pdf"); // by extension, whatever the content
    EXPECT_EQ(attachment.sizeBytes, 6);
    EXPECT_EQ(attachment.sha256, "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03");
    EXPECT_EQ(attachment.data, (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'}));
    EXPECT_EQ(attachment.addedAt, date("2026-04-05T06:07:08Z"));
    EXPECT_EQ(attachment.id.string(), "7E7E7E7E-7E7E-4E7E-BE7E-7E7E7E7E7E7E");
}

TEST_F(VaultAttachmentTest, SizeLimitIsExactlyTenMebibytes)
{
    const std::int64_t limit = VaultAttachment::maxFileSizeBytes;
    EXPECT_EQ(limit, 10485760);
    const struct {
        std::int64_t size;
        bool accepted;
    } cases[] = {{1, true}, {limit - 1, true}, {limit, true}, {limit + 1, false}, {limit * 100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const fs::path path = sizedFile("f" + std::to_string(c.size) + ".bin", static_cast<std::uintmax_t>(c.size));
        if (c.accepted) {
            const VaultAttachment attachment = VaultAttachment::make(path, m_clock, m_random);
            EXPECT_EQ(attachment.sizeBytes, c.size);
            EXPECT_EQ(attachment.data.size(), static_cast<std::size_t>(c.size));
        } else {
            try {
                (void)VaultAttachment::make(path, m_clock, m_random);
                ADD_FAILURE() << "accepted an oversized file";
            } catch (const VaultAttachmentError& e) {
                EXPECT_EQ(e, VaultAttachmentError::fileTooLarge(c.size, limit));
            }
        }
    }
}

TEST_F(VaultAttachmentTest, RefusesEmptyFiles)
{
    const fs::path path = sizedFile("empty.txt", 0);
    try {
        (void)VaultAttachment::make(path, m_clock, m_random);
        FAIL() << "accepted an empty file";
    } catch (const VaultAttachmentError& e) {
        EXPECT_EQ(e.errorCase(), VaultAttachmentError::Case::emptyFile);
    }
}

TEST_F(VaultAttachmentTest, MissingFileFailsWithTheFileSystemError)
{
    EXPECT_THROW((void)VaultAttachment::make(root() / "missing.txt", m_clock, m_random), VornPrivateFile::FileError);
}

TEST_F(VaultAttachmentTest, SpecialFilesAreRefusedWithoutHanging)
{
    const fs::path fifo = makeFolder("pipes") / "queue";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW((void)VaultAttachment::make(fifo, m_clock, m_random), VornPrivateFile::FileError);
    EXPECT_THROW((void)VaultAttachment::make("/dev/zero", m_clock, m_random), VornPrivateFile::FileError);
    EXPECT_THROW((void)VaultAttachment::make(makeFolder("a-folder"), m_clock, m_random), VornPrivateFile::FileError);
}

TEST_F(VaultAttachmentTest, TwoAttachmentsOfOneFileDifferButShareTheDigest)
{
    const fs::path path = makeFolder("docs") / "same.txt";
    VornTestFiles::writeText(path, "same");
    const VaultAttachment first = VaultAttachment::make(path, systemClock(), systemRandom());
    const VaultAttachment second = VaultAttachment::make(path, systemClock(), systemRandom());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.sha256, second.sha256);
}

TEST_F(VaultAttachmentTest, ErrorTextsInBothLanguages)
{
    const VaultAttachmentError tooLarge = VaultAttachmentError::fileTooLarge(10485761, 10485760);
    VornLanguages::setCurrent(VornLanguage::en);
    EXPECT_EQ(VaultAttachmentError::emptyFile().description(), "Cannot attach an empty file.");
    EXPECT_EQ(tooLarge.description(), "Attachment is too large (10.5 MB). Maximum allowed size per file is 10.5 MB.");
    VornLanguages::setCurrent(VornLanguage::tr);
    EXPECT_EQ(VaultAttachmentError::emptyFile().description(), "Boş dosya eklenemez.");
    EXPECT_EQ(tooLarge.description(),
              "Ek dosya çok büyük (10.5 MB). Dosya başına izin verilen en fazla boyut 10.5 MB.");
    VornLanguages::setCurrent(VornLanguage::en);
    EXPECT_EQ(VaultAttachmentError::fileTooLarge(999, 10485760).description(),
              "Attachment is too large (999 B). Maximum allowed size per file is 10.5 MB.");
}

TEST(VaultAttachmentMimeTest, TypeComesFromTheExtensionTable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a.png", "image/png"},
        {"photo.JPG", "image/jpeg"},
        {"notes.txt", "text/plain"},
        {"data.json", "application/json"},
        {"archive.tar.gz", "application/gzip"},
        {"README", "application/octet-stream"},
        {".bashrc", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
        {"unknown.qqqz", "application/octet-stream"},
        {"id_ed25519.pub", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(VaultAttachment::mimeTypeForFilename(name), type);
    }
}

TEST(VaultAttachmentCreateTest, FullConstructorDerivesOrKeepsSizeAndDigest)
{
    const auto when = date("2025-01-01T00:00:00Z");
    const VaultAttachment derived =
        VaultAttachment::create(VornUUID::random(), "x", "text/plain", std::nullopt, std::nullopt, {'a', 'b', 'c'}, when);
    EXPECT_EQ(derived.sizeBytes, 3);
    EXPECT_EQ(derived.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const VaultAttachment given =
        VaultAttachment::create(VornUUID::random(), "x", "text/plain", 99, "given", {'a', 'b', 'c'}, when);
    EXPECT_EQ(given.sizeBytes, 99);
    EXPECT_EQ(given.sha256, "given");
    EXPECT_THROW((void)VaultAttachment::create(VornUUID::random(), "x", "t", 0, "", {}, when), VaultAttachmentError);
    std::vector<std::uint8_t> big(static_cast<std::size_t>(VaultAttachment::maxFileSizeBytes) + 1, 0);
    try {
        (void)VaultAttachment::create(VornUUID::random(), "x", "t", std::nullopt, std::nullopt, std::move(big), when);
        FAIL() << "accepted oversized content";
    } catch (const VaultAttachmentError& e) {
        EXPECT_EQ(e, VaultAttachmentError::fileTooLarge(10485761, 10485760));
    }
}
