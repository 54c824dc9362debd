#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VaultRecoveryTestSupport.h"
#include "kelo/core/services/VaultFileMerge.h"
#include "kelo/core/services/VaultStoreError.h"

namespace {

namespace fs = std::filesystem;

// A session holds a change; another program changed the vault file meanwhile. The change is carried onto the
// file as it is now and written under the secret the file uses now, never under one it no longer uses.
class VaultFileMergeTest : public VaultRecoveryFixture {
protected:
    [[nodiscard]] static bool holds(const VaultDocument& document, const std::string& title)
    {
        return std::any_of(document.items.begin(), document.items.end(),
                           [&](const VaultItem& item) { return item.title == title; });
    }

    // The session adds an item, recording it as its change.
    static void sessionAdds(VaultDocument& document, VaultDocumentChanges& changes, const std::string& title)
    {
        VaultItem item = document.items.front();
        item.id = VornUUID::random(systemRandom());
        item.title = title;
        changes.recordItem(item.id, nullptr);
        document.items.push_back(std::move(item));
    }

    // Another instance opens the file with `password` and adds an item.
    void otherAdds(const std::string& title, std::string_view password) const
    {
        const VaultStore other(m_base, testRounds, 10, {m_clock, systemRandom()});
        VaultCryptoEngine::DocumentOpenResult opened = other.loadVaultWithSessionKey(m_vault, password);
        VaultDocumentChanges ignored;
        sessionAdds(opened.document, ignored, title);
        other.saveVault(opened.document, *opened.sessionKey, m_vault);
        opened.sessionKey->zeroize();
    }
};

} // namespace

TEST_F(VaultFileMergeTest, TheChangeIsCarriedOntoTheFileUnderTheSecretItUsesNow)
{
    enum class Elsewhere { save, rotation, rotationAndPasswordGiven };
    for (const Elsewhere elsewhere : {Elsewhere::save, Elsewhere::rotation, Elsewhere::rotationAndPasswordGiven}) {
        SCOPED_TRACE(static_cast<int>(elsewhere));
        fs::remove_all(m_base);
        createVault();
        VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
        VaultDocumentChanges changes;
        sessionAdds(session.document, changes, "mine");
        std::string password(oldPassword);
        if (elsewhere != Elsewhere::save) {
            const VaultStore other(m_base, testRounds, 10, {m_clock, systemRandom()});
            static_cast<void>(VaultMasterPasswordRotation(other, m_biometric)
                                  .rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false));
            password = newPassword;
        }
        otherAdds("theirs", password);
        EXPECT_THROW(m_store->saveVault(session.document, *session.sessionKey, m_vault), VaultStoreError);
        const Bytes before = VornTestFiles::readBytes(m_vault);
        const std::optional<VaultFileStamp> heldBefore = m_store->rememberedStamp(m_vault);

        if (elsewhere == Elsewhere::rotation) {
            EXPECT_EQ(caseThrownBy<VaultCryptoError>([&] {
                          static_cast<void>(VaultFileMerge::mergeOntoFile(*m_store, m_vault, session.document, changes,
                                                                          session.sessionKey, std::nullopt, " (mine)"));
                      }),
                      VaultCryptoError::Case::authenticationFailed);
            EXPECT_EQ(VornTestFiles::readBytes(m_vault), before) << "nothing under the retired secret";
            EXPECT_EQ(m_store->rememberedStamp(m_vault), heldBefore);
            session.sessionKey->zeroize();
            continue;
        }
        const std::optional<std::string_view> given =
            elsewhere == Elsewhere::rotationAndPasswordGiven ? std::optional<std::string_view>(newPassword) : std::nullopt;
        const VaultFileMerge::Outcome outcome = VaultFileMerge::mergeOntoFile(
            *m_store, m_vault, session.document, changes, session.sessionKey, given, " (mine)");
        EXPECT_EQ(outcome.merged.report.itemsAdded, 1);
        const VaultDocument onDisk = m_store->loadVault(m_vault, password);
        EXPECT_TRUE(holds(onDisk, "mine"));
        EXPECT_TRUE(holds(onDisk, "theirs"));
        if (elsewhere == Elsewhere::rotationAndPasswordGiven) {
            EXPECT_NE(outcome.sessionKey, session.sessionKey);
            EXPECT_FALSE(vaultOpensWith(oldPassword));
            EXPECT_EQ(filesOpenedBy({m_oldRecoveryKey}, {std::string(oldPassword)}), std::vector<std::string>{});
        }
        // The file as written is the session's again: a save on top goes through.
        EXPECT_NO_THROW(m_store->saveVault(outcome.merged.document, *outcome.sessionKey, m_vault));
        outcome.sessionKey->zeroize();
        session.sessionKey->zeroize();
    }
}
