/*
 * Supplies the key, item and folder helpers for tests of unwritten vault changes, and puts a
 * session through one full cycle of being stored and read back. SetUp only names the records
 * folder below the test's temporary root and derives a key from a fixed password and salt byte.
 * roundTrip then keeps the session's document and changes under that key, finds the record again
 * by identity, opens it and crosses it off.
 */
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SystemSources.h"
#include "VaultEditedDocument.h"
#include "VornTestEnvironment.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/services/KeloUnwrittenChanges.h"
#include "vornkit/core/VornISO8601.h"

namespace UnwrittenTest {

inline constexpr std::uint32_t testRounds = 10'000;
inline const std::string identity = "00112233445566778899aabbccddeeff";
// The vault file the test's records are kept for.
inline const std::filesystem::path vaultFile = "/vaults/work vault.vornvault";

// The salt is one byte repeated, so the same password and byte give the same key again, and
// changing either gives another key.
inline std::shared_ptr<VaultSessionKey> keyOf(const std::string& password, std::uint8_t saltByte)
{
    std::array<std::uint8_t, VaultHeader::saltSize> salt{};
    salt.fill(saltByte);
    return VaultCryptoEngine::deriveSessionKey(password, std::span<const std::uint8_t>(salt), testRounds);
}

inline VaultItem itemOf(VaultItemKind kind, const std::string& title, std::uint8_t idByte)
{
    return vaultTestItem(kind, title, idByte);
}

using Session = VaultEditedDocument;

// The test's records folder and the one key most records are sealed under.
class KeloUnwrittenChangesFixture : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        folder = root() / "data" / "notes";
        key = keyOf("correct horse", 7);
    }

    // Kept, listed and opened again: what the next unlock takes in.
    KeloUnwrittenChanges::Record roundTrip(const Session& session)
    {
        const std::filesystem::path file =
            KeloUnwrittenChanges::keep(folder, identity, vaultFile, session.document, session.changes, *key,
                                       systemRandom());
        const std::vector<KeloUnwrittenChanges::Entry> entries = KeloUnwrittenChanges::entriesFor(folder, identity);
        EXPECT_EQ(entries.size(), 1U);
        // The size check above does not stop the function, so an empty list has to be caught here
        // before front() is called on it.
        std::optional<KeloUnwrittenChanges::Record> record =
            entries.empty() ? std::nullopt : KeloUnwrittenChanges::open(entries.front(), *key);
        EXPECT_TRUE(record.has_value());
        // Crossed off only after it was opened, so that a second round trip in the same test can
        // again expect exactly one entry.
        KeloUnwrittenChanges::crossOff(file);
        return record ? std::move(*record) : KeloUnwrittenChanges::Record{};
    }

    std::filesystem::path folder;
    std::shared_ptr<VaultSessionKey> key;
};

} // namespace UnwrittenTest
