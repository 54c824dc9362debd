#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>

#include "kelo/core/models/CustomSecretField.h"
#include "kelo/core/models/EnvEntry.h"
#include "kelo/core/models/PasswordHistoryEntry.h"
#include "kelo/core/models/VaultAttachment.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItem.h"

// The stored keys of each vault record, in one list per record that the tree encoding, the streaming writer, the
// tree decoding and the one-pass decoding all follow. Lists keep the records' declared order, which is the
// order the tree decoding checks them in; the writers use the keys' ascending order, derived below.

// What a lenient record's field becomes when its key is absent or null.
enum class VaultFieldFallback {
    // Keeps the value the record starts with.
    none,
    // A new random UUID.
    randomUUID,
    // The current time, to the whole second.
    now,
};

template <typename Record, typename Member>
struct VaultField {
    using RecordType = Record;
    using MemberType = Member;

    std::string_view key;
    Member Record::*member;
    VaultFieldFallback fallback = VaultFieldFallback::none;
};

template <typename Record, typename Member>
constexpr VaultField<Record, Member> vaultField(std::string_view key, Member Record::*member,
                                                VaultFieldFallback fallback = VaultFieldFallback::none)
{
    return {key, member, fallback};
}

// Specialised for each record: `fields`, a tuple of VaultField, and `lenient`: true when absent or null keys
// take their fallback, false when every key is required.
template <typename Record>
struct VaultRecordFields;

template <>
struct VaultRecordFields<EnvEntry> {
    static constexpr bool lenient = false;
    static constexpr std::tuple fields{
        vaultField("id", &EnvEntry::id),           vaultField("key", &EnvEntry::key),
        vaultField("value", &EnvEntry::value),     vaultField("isSecret", &EnvEntry::isSecret),
        vaultField("comment", &EnvEntry::comment),
    };
};

template <>
struct VaultRecordFields<CustomSecretField> {
    static constexpr bool lenient = false;
    static constexpr std::tuple fields{
        vaultField("id", &CustomSecretField::id),
        vaultField("label", &CustomSecretField::label),
        vaultField("value", &CustomSecretField::value),
        vaultField("isConcealed", &CustomSecretField::isConcealed),
    };
};

template <>
struct VaultRecordFields<PasswordHistoryEntry> {
    static constexpr bool lenient = false;
    static constexpr std::tuple fields{
        vaultField("id", &PasswordHistoryEntry::id),
        vaultField("value", &PasswordHistoryEntry::value),
        vaultField("changedAt", &PasswordHistoryEntry::changedAt),
    };
};

template <>
struct VaultRecordFields<VaultAttachment> {
    static constexpr bool lenient = false;
    static constexpr std::tuple fields{
        vaultField("id", &VaultAttachment::id),
        vaultField("filename", &VaultAttachment::filename),
        vaultField("mimeType", &VaultAttachment::mimeType),
        vaultField("sizeBytes", &VaultAttachment::sizeBytes),
        vaultField("sha256", &VaultAttachment::sha256),
        vaultField("data", &VaultAttachment::data),
        vaultField("addedAt", &VaultAttachment::addedAt),
    };
};

template <>
struct VaultRecordFields<VaultItem> {
    static constexpr bool lenient = true;
    static constexpr std::tuple fields{
        vaultField("id", &VaultItem::id, VaultFieldFallback::randomUUID),
        vaultField("title", &VaultItem::title),
        vaultField("kind", &VaultItem::kind),
        vaultField("username", &VaultItem::username),
        vaultField("password", &VaultItem::password),
        vaultField("url", &VaultItem::url),
        vaultField("totpURI", &VaultItem::totpURI),
        vaultField("envEntries", &VaultItem::envEntries),
        vaultField("sshPrivateKey", &VaultItem::sshPrivateKey),
        vaultField("sshPublicKey", &VaultItem::sshPublicKey),
        vaultField("sshFingerprint", &VaultItem::sshFingerprint),
        vaultField("sshKeyType", &VaultItem::sshKeyType),
        vaultField("dbHost", &VaultItem::dbHost),
        vaultField("dbPort", &VaultItem::dbPort),
        vaultField("dbName", &VaultItem::dbName),
        vaultField("dbEngine", &VaultItem::dbEngine),
        vaultField("cardNumber", &VaultItem::cardNumber),
        vaultField("cardExpiry", &VaultItem::cardExpiry),
        vaultField("cardCVV", &VaultItem::cardCVV),
        vaultField("cardHolder", &VaultItem::cardHolder),
        vaultField("passkeyRPID", &VaultItem::passkeyRPID),
        vaultField("passkeyCredentialID", &VaultItem::passkeyCredentialID),
        vaultField("notes", &VaultItem::notes),
        vaultField("customFields", &VaultItem::customFields),
        vaultField("attachments", &VaultItem::attachments),
        vaultField("tags", &VaultItem::tags),
        vaultField("environment", &VaultItem::environment),
        vaultField("isFavorite", &VaultItem::isFavorite),
        vaultField("createdAt", &VaultItem::createdAt, VaultFieldFallback::now),
        vaultField("updatedAt", &VaultItem::updatedAt, VaultFieldFallback::now),
        vaultField("passwordChangedAt", &VaultItem::passwordChangedAt, VaultFieldFallback::now),
        vaultField("passwordHistory", &VaultItem::passwordHistory),
        // Written only when set.
        vaultField("deletedAt", &VaultItem::deletedAt),
    };
};

template <>
struct VaultRecordFields<VaultDocument> {
    static constexpr bool lenient = false;
    static constexpr std::tuple fields{
        vaultField("schemaVersion", &VaultDocument::schemaVersion),
        vaultField("vaultName", &VaultDocument::vaultName),
        vaultField("createdAt", &VaultDocument::createdAt),
        vaultField("updatedAt", &VaultDocument::updatedAt),
        vaultField("items", &VaultDocument::items),
        vaultField("folders", &VaultDocument::folders),
    };
};

// The derived views of a record's list: its size, its keys in ascending byte order, for each of those the
// field's place in the list, and the way back.
template <typename Record>
struct VaultRecordKeys {
    static constexpr std::size_t count = std::tuple_size_v<decltype(VaultRecordFields<Record>::fields)>;

    static constexpr std::array<std::size_t, count> sortedOrder = [] {
        const std::array<std::string_view, count> keys =
            std::apply([](const auto&... field) { return std::array<std::string_view, count>{field.key...}; },
                       VaultRecordFields<Record>::fields);
        std::array<std::size_t, count> order{};
        for (std::size_t index = 0; index < count; ++index) {
            order[index] = index;
        }
        std::sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        return order;
    }();

    static constexpr std::array<std::string_view, count> sortedKeys = [] {
        const std::array<std::string_view, count> keys =
            std::apply([](const auto&... field) { return std::array<std::string_view, count>{field.key...}; },
                       VaultRecordFields<Record>::fields);
        std::array<std::string_view, count> sorted{};
        for (std::size_t index = 0; index < count; ++index) {
            sorted[index] = keys[sortedOrder[index]];
        }
        return sorted;
    }();

    // For each field of the list, its place among the sorted keys.
    static constexpr std::array<std::size_t, count> sortedPosition = [] {
        std::array<std::size_t, count> position{};
        for (std::size_t index = 0; index < count; ++index) {
            position[sortedOrder[index]] = index;
        }
        return position;
    }();

    static_assert(std::adjacent_find(sortedKeys.begin(), sortedKeys.end()) == sortedKeys.end(),
                  "a record lists a key twice");
};
