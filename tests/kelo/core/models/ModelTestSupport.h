#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "FakeRandomSource.h"
#include "ManualClock.h"
#include "VornTestEnvironment.h"
#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornISO8601.h"

namespace ModelTest {

using Json = VaultCoding::Json;
using TimePoint = std::chrono::system_clock::time_point;

inline VornISO8601::Seconds date(std::string_view text) { return VornISO8601::parse(text); }

inline VornUUID uuid(std::string_view text) { return *VornUUID::parse(text); }

// `unit` repeated, comma-separated, until it fills about `bytes`.
inline std::string repeatedUnit(std::string_view unit, std::size_t bytes)
{
    std::string out;
    out.reserve(bytes + unit.size() + 1);
    while (out.size() < bytes) {
        if (!out.empty()) {
            out += ',';
        }
        out += unit;
    }
    return out;
}

// Members "k0":0,"k1":0,… filling about `bytes`.
inline std::string distinctUnknownKeys(std::size_t bytes)
{
    std::string out;
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        out += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":0";
    }
    return out;
}

// A vault document's text around the given folders' and items' list contents.
inline std::string shapeDocument(std::string_view folders, std::string_view items)
{
    return std::string(R"({"createdAt":"2025-01-01T00:00:00Z","folders":[)") + std::string(folders) +
           R"(],"items":[)" + std::string(items) +
           R"(],"schemaVersion":1,"updatedAt":"2025-01-01T00:00:00Z","vaultName":"v"})";
}

// A JSON list of the given element texts: `[a,b,…]`.
inline std::string jsonList(const std::vector<std::string>& elements)
{
    std::string out = "[";
    for (const std::string& element : elements) {
        out += out.size() == 1 ? "" : ",";
        out += element;
    }
    return out + "]";
}

// A vault document's text whose `items` key comes once for each of `values` (a list such as `[]`, or any JSON
// value), in the order given, followed by the members in `extra` (",\"key\":value…").
inline std::string repeatedItemsDocument(const std::vector<std::string>& values, std::string_view extra = "")
{
    std::string out = R"({"createdAt":"2025-01-01T00:00:00Z","folders":[])";
    for (const std::string& value : values) {
        out += R"(,"items":)" + value;
    }
    return out + R"(,"schemaVersion":1,"updatedAt":"2025-01-01T00:00:00Z","vaultName":"v")" + std::string(extra) + "}";
}

inline Json fixture(const std::string& relative) { return Json::parse(VornTestFiles::readText(VornTestFiles::dataPath(relative))); }

// The case of the VaultDecodingError that `decode` throws, or a test failure when it throws nothing else.
template <typename Decode>
std::optional<VaultDecodingError::Case> decodingFailure(Decode decode)
{
    try {
        decode();
    } catch (const VaultDecodingError& e) {
        return e.errorCase();
    }
    return std::nullopt;
}

// A fixed item with content in every field, for round trips.
inline VaultItem fullItem()
{
    VaultItem item;
    item.id = uuid("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
    item.title = "Everything";
    item.kind = VaultItemKind::database;
    item.username = "admin";
    item.password = "pa\"ss\\word/\u00e9";
    item.url = "https://db.example/";
    item.totpURI = "otpauth://totp/x?secret=JBSWY3DPEHPK3PXP";
    item.envEntries = {EnvEntry{uuid("10000000-0000-4000-8000-000000000001"), "API_KEY", "v a l", true, "note"}};
    item.ssh.edit().privateKey = "-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n-----END OPENSSH PRIVATE KEY-----\n";
    item.ssh.edit().publicKey = "ssh-ed25519 AAAA me@host";
    item.ssh.edit().fingerprint = "SHA256:abc";
    item.ssh.edit().keyType = "rsa4096";
    item.database.edit().host = "db.internal";
    item.database.edit().port = -1;
    item.database.edit().name = "main";
    item.database.edit().engine = "mysql";
    item.card.edit().number = "4111 1111 1111 1111";
    item.card.edit().expiry = "08/28";
    item.card.edit().cvv = "123";
    item.card.edit().holder = "A. Person";
    item.passkey.edit().rpID = "example.org";
    item.passkey.edit().credentialID = "cred-1";
    item.notes = "line one\nline two \U0001F4DD";
    item.customFields = {CustomSecretField{uuid("20000000-0000-4000-8000-000000000002"), "PIN", "0000", true}};
    item.attachments = {VaultAttachment{uuid("30000000-0000-4000-8000-000000000003"), "a.bin",
                                        "application/octet-stream", 3, "digest", {0, 1, 255},
                                        date("2025-03-01T00:00:00Z")}};
    item.tags = {"b", "a"};
    item.environment = SecretEnvironment::staging;
    item.isFavorite = true;
    item.createdAt = date("2025-01-01T00:00:00Z");
    item.updatedAt = date("2025-01-02T00:00:00Z");
    item.passwordChangedAt = date("2025-01-03T00:00:00Z");
    item.passwordHistory = {
        PasswordHistoryEntry{uuid("40000000-0000-4000-8000-000000000004"), "old", date("2025-01-03T00:00:00Z")}};
    item.deletedAt = date("2025-06-01T12:30:45Z");
    return item;
}

} // namespace ModelTest
