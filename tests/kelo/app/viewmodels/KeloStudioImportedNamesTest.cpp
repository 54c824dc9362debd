#include "KeloStudioViewModelFixture.h"
#include "SystemSources.h"

#include <filesystem>
#include <string>

#include "kelo/core/services/SSHKeyAndEnvServiceWorkspaceScan.h"
#include "vornkit/process/VornProcessRunner.h"

namespace {

namespace fs = std::filesystem;

// Bytes that are not UTF-8 (a lone continuation byte and an overlong lead), and what each becomes as text.
const std::string badBytes = "\x80\xC0";
const std::string replaced = "\xEF\xBF\xBD\xEF\xBF\xBD";

// Where bytes from the file system become the text of an item.
enum class Source { privateKeyBytes, keyFileName, attachmentFileName, envFolderName, envFileName };

struct Case {
    const char* name;
    Source source;
};

class KeloStudioImportedNamesTest : public KeloStudioViewModelFixture, public ::testing::WithParamInterface<Case> {
protected:
    // An ed25519 pair made by ssh-keygen, moved to `folder` under `stem` and `stem`.pub.
    void makeKeyPair(const fs::path& folder, const std::string& stem)
    {
        const fs::path made = makeFolder("keygen") / "key";
        VornProcessRequest request;
        request.executable = "/usr/bin/ssh-keygen";
        request.arguments = {"-q", "-t", "ed25519", "-N", "", "-C", "me@box", "-f", made.string()};
        ASSERT_EQ(VornProcessRunner::run(request).exitCode, 0);
        fs::rename(made, folder / stem);
        fs::rename(made.string() + ".pub", folder / (stem + ".pub"));
    }

    // Imports the key of `folder` through the SSH studio's list; returns the item.
    VaultItem importKey(const fs::path& folder)
    {
        KeloStudioToolPorts toolPorts;
        toolPorts.sshDirectory = folder;
        model->setToolPorts(toolPorts);
        model->tools().refreshSSHStudio();
        EXPECT_TRUE(waitUntil([&] { return model->tools().localSSHKeys().size() == 1; }));
        model->tools().importLocalSSHKey(model->tools().localSSHKeys().front());
        EXPECT_TRUE(waitUntil([&] { return model->context().toastMessage().has_value(); }));
        return *model->items().selectedItem();
    }

    // Imports the one .env file the workspace scan finds below `workspace`; returns the item.
    VaultItem importScannedEnv(const fs::path& workspace)
    {
        const auto findings = SSHKeyAndEnvService::scanWorkspaceForExposedEnvFiles(std::vector{workspace}, 3, 40);
        EXPECT_EQ(findings.size(), 1U);
        model->tools().importExposedEnvFile(findings.at(0));
        EXPECT_TRUE(waitUntil([&] { return model->context().toastMessage().has_value(); }));
        return *model->items().selectedItem();
    }
};

TEST_P(KeloStudioImportedNamesTest, BytesThatAreNotUTF8NeverStopALaterEditFromReachingTheDisk)
{
    makeModel();
    createVault();
    flushSaves();
    model->context().setToastMessage(std::nullopt);

    VaultItem imported;
    switch (GetParam().source) {
    case Source::privateKeyBytes: {
        const fs::path folder = makeFolder("ssh");
        makeKeyPair(folder, "id_work");
        VornTestFiles::writeText(folder / "id_work", "-----BEGIN OPENSSH PRIVATE KEY-----\n" + badBytes + "\n");
        imported = importKey(folder);
        EXPECT_EQ(imported.title, "id_work");
        // A private half that is not text is left out, as one that cannot be read is.
        EXPECT_EQ(imported.ssh->privateKey, "");
        EXPECT_TRUE(imported.ssh->publicKey.starts_with("ssh-ed25519 "));
        break;
    }
    case Source::keyFileName: {
        const fs::path folder = makeFolder("ssh");
        makeKeyPair(folder, "id_" + badBytes);
        imported = importKey(folder);
        EXPECT_EQ(imported.title, "id_" + replaced);
        EXPECT_EQ(model->context().toastMessage(), "Imported 'id_" + replaced + "' into vault");
        EXPECT_TRUE(imported.notes.ends_with("/id_" + replaced + ".pub")) << imported.notes;
        EXPECT_TRUE(imported.ssh->privateKey.starts_with("-----BEGIN OPENSSH PRIVATE KEY-----"));
        break;
    }
    case Source::attachmentFileName: {
        VaultItem holder = VaultItem::makeNew(VaultItemKind::secureNote, "holder", SecretEnvironment::personal, systemClock(), systemRandom());
        model->items().upsertItem(holder);
        const fs::path file = makeFolder("files") / ("scan-" + badBytes + ".pdf");
        VornTestFiles::writeText(file, "%PDF-1.4");
        model->items().addAttachment(file, holder.id);
        imported = *model->items().selectedItem();
        ASSERT_EQ(imported.attachments.size(), 1U);
        EXPECT_EQ(imported.attachments[0].filename, "scan-" + replaced + ".pdf");
        EXPECT_EQ(imported.attachments[0].mimeType, "application/pdf");
        EXPECT_FALSE(model->context().toastIsError());
        break;
    }
    case Source::envFolderName: {
        const fs::path folder = home() / "code" / ("api-" + badBytes);
        fs::create_directories(folder);
        VornTestFiles::writeText(folder / ".env", "API_KEY=abc123456\n");
        imported = importScannedEnv(home() / "code");
        EXPECT_EQ(imported.title, "api-" + replaced + " (.env)");
        EXPECT_EQ(imported.url, "~/code/api-" + replaced + "/.env");
        EXPECT_EQ(model->context().toastMessage(), "Imported 1 keys from ~/code/api-" + replaced + "/.env");
        break;
    }
    case Source::envFileName: {
        const fs::path folder = home() / "code" / "api";
        fs::create_directories(folder);
        VornTestFiles::writeText(folder / (".env.prod" + badBytes), "API_KEY=abc123456\n");
        imported = importScannedEnv(home() / "code");
        EXPECT_EQ(imported.title, "api (.env.prod" + replaced + ")");
        EXPECT_EQ(imported.environment, SecretEnvironment::production);
        EXPECT_EQ(imported.notes, "Imported from ~/code/api/.env.prod" + replaced);
        break;
    }
    }

    VaultItem later = VaultItem::makeNew(VaultItemKind::login, "unrelated", SecretEnvironment::personal, systemClock(), systemRandom());
    later.password = "s3cret!";
    model->items().upsertItem(later);
    flushSaves();
    EXPECT_FALSE(model->context().toastIsError()) << model->context().toastMessage().value_or("");

    const VaultDocument onDisk = readVaultFile();
    const auto has = [&](const VornUUID& id) {
        return std::any_of(onDisk.items.begin(), onDisk.items.end(), [&](const VaultItem& i) { return i.id == id; });
    };
    EXPECT_TRUE(has(later.id));
    EXPECT_TRUE(has(imported.id));
}

INSTANTIATE_TEST_SUITE_P(Sources, KeloStudioImportedNamesTest,
                         ::testing::Values(Case{"privateKeyBytes", Source::privateKeyBytes},
                                           Case{"keyFileName", Source::keyFileName},
                                           Case{"attachmentFileName", Source::attachmentFileName},
                                           Case{"envFolderName", Source::envFolderName},
                                           Case{"envFileName", Source::envFileName}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
