#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ManualClock.h"
#include "VornTestEnvironment.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornSecureBuffer.h"

// Shared pieces of the import and export tests: a fixed import time, fixture access and checks that every
// imported item is a fresh, untouched record.
namespace ImportTestSupport {

inline const std::chrono::sys_seconds importTime{std::chrono::seconds(1'710'000'000)};

[[nodiscard]] inline std::string fixtureText(const std::string& name)
{
    return VornTestFiles::readText(VornTestFiles::dataPath("imports/" + name));
}

[[nodiscard]] inline std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

[[nodiscard]] inline std::string textOf(const VornSecureBuffer& bytes)
{
    return std::string(bytes.view());
}

[[nodiscard]] inline std::string textOf(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// What every importer promises of a new item, whatever the source held.
inline void expectFreshItem(const VaultItem& item)
{
    SCOPED_TRACE(item.title);
    EXPECT_FALSE(item.id.isNil());
    EXPECT_EQ(item.environment, SecretEnvironment::personal);
    EXPECT_EQ(item.createdAt, importTime);
    EXPECT_EQ(item.updatedAt, importTime);
    EXPECT_EQ(item.passwordChangedAt, importTime);
    EXPECT_FALSE(item.deletedAt.has_value());
    EXPECT_TRUE(item.attachments.empty());
    EXPECT_TRUE(item.passwordHistory.empty());
    EXPECT_TRUE(item.envEntries.empty());
    EXPECT_EQ(item.ssh->keyType, "ed25519");
    EXPECT_TRUE(item.passkey->rpID.empty());
    EXPECT_TRUE(item.passkey->credentialID.empty());
}

// Every item id and custom-field id of an import differs from every other.
inline void expectDistinctIds(const std::vector<VaultItem>& items)
{
    std::set<std::string> seen;
    for (const VaultItem& item : items) {
        EXPECT_TRUE(seen.insert(item.id.string()).second) << item.title;
        for (const CustomSecretField& field : item.customFields) {
            EXPECT_TRUE(seen.insert(field.id.string()).second) << field.label;
        }
    }
}

struct Field {
    std::string label;
    std::string value;
    bool isConcealed;
    bool operator==(const Field&) const = default;
};

inline void PrintTo(const Field& field, std::ostream* out)
{
    *out << "{" << field.label << ", " << field.value << ", " << (field.isConcealed ? "concealed" : "plain") << "}";
}

[[nodiscard]] inline std::vector<Field> fieldsOf(const VaultItem& item)
{
    std::vector<Field> fields;
    for (const CustomSecretField& field : item.customFields) {
        fields.push_back({field.label, field.value, field.isConcealed});
    }
    return fields;
}

[[nodiscard]] inline std::vector<std::string> titlesOf(const std::vector<VaultItem>& items)
{
    std::vector<std::string> titles;
    for (const VaultItem& item : items) {
        titles.push_back(item.title);
    }
    return titles;
}

// A new item with a fixed id, for exports compared byte for byte.
[[nodiscard]] inline VaultItem fixedItem(VaultItemKind kind, std::string title, std::string_view id)
{
    VaultItem item;
    item.id = *VornUUID::parse(id);
    item.kind = kind;
    item.title = std::move(title);
    item.createdAt = importTime;
    item.updatedAt = importTime;
    item.passwordChangedAt = importTime;
    return item;
}

// Runs `body` and returns the exception of type E it throws; fails the test when it throws nothing or another type.
template <typename E>
[[nodiscard]] std::optional<E> thrown(const std::function<void()>& body)
{
    try {
        body();
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected exception: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "nothing was thrown";
    return std::nullopt;
}

} // namespace ImportTestSupport
