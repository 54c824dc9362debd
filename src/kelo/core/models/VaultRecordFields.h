/*
 * Binds the JSON keys of vault records to the members that hold them, as compile-time tuples
 * chosen by record type. VaultRecordKeys sorts a tuple's keys and stops the build on a key listed
 * twice or one that JSON would have to escape. The direct reading finds an incoming key in that
 * sorted table, decodes through the matching entry and marks the key's bit in a 64-bit mask. Once
 * the object closes, `lenient` and the declared order decide between a fault, a fallback and the
 * finished record.
 */
#pragma once

#include <tuple>

#include "kelo/core/models/CustomSecretField.h"
#include "kelo/core/models/EnvEntry.h"
#include "kelo/core/models/PasswordHistoryEntry.h"
#include "kelo/core/models/VaultAttachment.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultField.h"
#include "kelo/core/models/VaultItem.h"

// The stored keys of each vault record, in one list per record that the tree encoding, the streaming writer, the
// tree decoding and the one-pass decoding all follow. Lists keep the records' declared order, which is the
// order the tree decoding checks them in; the writers use the keys' ascending order, derived in VaultRecordKeys.h.

// Specialised for each record: `fields`, a tuple of VaultField, and `lenient`: true when absent or null keys
// take their fallback, false when every key is required.
template <typename Record>
struct VaultRecordFields;

template <>
struct VaultRecordFields<EnvEntry> {
    // A key added here is required at once: text written without it, or with null for it, is
    // refused rather than filled in.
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
    // Ascending byte order is id, isConcealed, label, value, so sortedOrder is {0, 3, 1, 2} and
    // sortedPosition is {0, 2, 3, 1}.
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
    // Three keys make a full mask of 7: changedAt is bit 0, id bit 1, value bit 2. An entry
    // without value ends at 3 and is refused.
    static constexpr std::tuple fields{
        vaultField("id", &PasswordHistoryEntry::id),
        vaultField("value", &PasswordHistoryEntry::value),
        vaultField("changedAt", &PasswordHistoryEntry::changedAt),
    };
};

template <>
struct VaultRecordFields<VaultAttachment> {
    static constexpr bool lenient = false;
    // When sizeBytes and sha256 are both wrong, the exact reading reports sizeBytes, listed first
    // here, though sha256 sorts first.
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
    // A value of the wrong type is still a fault. As unknown keys are skipped, renaming a key
    // leaves the value in older text unread and the member at its default or fallback, with no
    // fault.
    static constexpr bool lenient = true;
    // Entries with two member pointers keep their keys flat in the item's object while the value
    // lands inside a part such as ssh. Moving entries that have a fallback changes the order in
    // which the sources are drawn on.
    static constexpr std::tuple fields{
        vaultField("id", &VaultItem::id, VaultFieldFallback::randomUUID),
        vaultField("title", &VaultItem::title),
        vaultField("kind", &VaultItem::kind),
        vaultField("username", &VaultItem::username),
        vaultField("password", &VaultItem::password),
        vaultField("url", &VaultItem::url),
        vaultField("totpURI", &VaultItem::totpURI),
        vaultField("envEntries", &VaultItem::envEntries),
        vaultField("sshPrivateKey", &VaultItem::ssh, &SSHKeyDetails::privateKey),
        vaultField("sshPublicKey", &VaultItem::ssh, &SSHKeyDetails::publicKey),
        vaultField("sshFingerprint", &VaultItem::ssh, &SSHKeyDetails::fingerprint),
        vaultField("sshKeyType", &VaultItem::ssh, &SSHKeyDetails::keyType),
        vaultField("dbHost", &VaultItem::database, &DatabaseDetails::host),
        vaultField("dbPort", &VaultItem::database, &DatabaseDetails::port),
        vaultField("dbName", &VaultItem::database, &DatabaseDetails::name),
        vaultField("dbEngine", &VaultItem::database, &DatabaseDetails::engine),
        vaultField("cardNumber", &VaultItem::card, &PaymentCardDetails::number),
        vaultField("cardExpiry", &VaultItem::card, &PaymentCardDetails::expiry),
        vaultField("cardCVV", &VaultItem::card, &PaymentCardDetails::cvv),
        vaultField("cardHolder", &VaultItem::card, &PaymentCardDetails::holder),
        vaultField("passkeyRPID", &VaultItem::passkey, &PasskeyDetails::rpID),
        vaultField("passkeyCredentialID", &VaultItem::passkey, &PasskeyDetails::credentialID),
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
    // Ascending order puts items ahead of schemaVersion, so with text in that order a visitor is
    // handed the items before the version is read.
    static constexpr std::tuple fields{
        vaultField("schemaVersion", &VaultDocument::schemaVersion),
        vaultField("vaultName", &VaultDocument::vaultName),
        vaultField("createdAt", &VaultDocument::createdAt),
        vaultField("updatedAt", &VaultDocument::updatedAt),
        vaultField("items", &VaultDocument::items),
        vaultField("folders", &VaultDocument::folders),
    };
};
