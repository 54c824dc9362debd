#include "SystemSources.h"
#include "kelo/core/models/VaultItem.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "VornHeapScan.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentDecoding.h"

namespace {

// Each case plants a secret given in two halves (pushed, never through an initializer list, whose copies would be
// the test's own leftovers), lets the item (or what was made from it) go, and the process's
// memory must no longer hold the secret whole.
struct WipeCase {
    const char* name;
    const char* first;
    const char* second;
    std::function<void(const std::string& secret)> run;
};

std::string wipeCaseSecret(const WipeCase& c)
{
    // Past the first bytes of its block, which the address sanitizer's allocator overwrites itself on a free.
    std::string text(32, '.');
    text.reserve(96);
    text += c.first;
    text += c.second;
    return text;
}

VaultItem wipeTestLogin(const std::string& password)
{
    VaultItem item;
    item.kind = VaultItemKind::login;
    item.title = "login";
    item.password = password;
    return item;
}

const std::vector<WipeCase>& wipeCases()
{
    static const std::vector<WipeCase> all = {
        {"a copy and its original destroyed", "kwipe-copy-", "h3j8k2l5",
         [](const std::string& secret) {
             VaultItem original = wipeTestLogin(secret);
             VaultItem copy = original;
             (void)copy;
         }},
        {"an item copy-assigned over", "kwipe-copyassign-", "z7x1c9v4",
         [](const std::string& secret) {
             VaultItem item = wipeTestLogin(secret);
             item.notes = secret;
             item.passwordHistory.push_back(PasswordHistoryEntry{VornUUID(), secret, {}});
             const VaultItem other = wipeTestLogin("other");
             item = other;
         }},
        {"an item move-assigned over", "kwipe-moveassign-", "q2w6e8r1",
         [](const std::string& secret) {
             VaultItem item = wipeTestLogin("x");
             item.envEntries.push_back(EnvEntry{VornUUID(), "K", secret, true, ""});
             item.customFields.push_back(CustomSecretField{VornUUID(), "label", secret, true});
             item = wipeTestLogin("other");
         }},
        {"a card group replaced", "4929111", "222233334444",
         [](const std::string& secret) {
             VaultItem item;
             item.card.edit().number = secret;
             PaymentCardDetails replacement;
             replacement.number = "1";
             item.card.assign(replacement);
             VaultItem copy = item;
             copy.card = item.card;
         }},
        {"an SSH key and an attachment", "kwipe-sshkey-", "n5m3b7v9",
         [](const std::string& secret) {
             VaultItem item;
             item.ssh.edit().privateKey = secret;
             VaultAttachment attachment;
             attachment.data.assign(secret.begin(), secret.end());
             item.attachments.push_back(std::move(attachment));
         }},
        {"the folded search text of long notes", "kwipe-notes-", "g4f6d8s2",
         [](const std::string& secret) {
             VaultItem item = wipeTestLogin("x");
             item.notes.reserve(700);
             item.notes.append(300, 'a');
             item.notes += secret;
             item.notes.append(300, 'b');
             (void)item.matches("nothing");
         }},
        {"a document decoded and dropped", "kwipe-decoded-", "y1u3i5o7",
         [](const std::string& secret) {
             VaultDocument document;
             document.items.push_back(wipeTestLogin(secret));
             document.items.back().username = secret;
             VornSecureBuffer bytes = VaultDocument::encode(document);
             document.items.clear();
             const VaultDocument decoded = VaultDocumentDecoding::decode(bytes.bytes(), systemClock(), systemRandom());
             ASSERT_EQ(decoded.items.size(), 1U);
         }},
    };
    return all;
}

TEST(VaultItemWipeTest, WhatAnItemHeldIsOverwrittenWhenItGoes)
{
    for (const WipeCase& c : wipeCases()) {
        SCOPED_TRACE(c.name);
        {
            std::string secret = wipeCaseSecret(c);
            ASSERT_GT(VornHeapScan::find(c.first, c.second).utf8, 0U) << "the scan does not see the planted secret";
            c.run(secret);
            vornSecureWipe(secret);
        }
        EXPECT_EQ(VornHeapScan::find(c.first, c.second).utf8, 0U);
    }
}


// Every text an item encodes, found from its JSON rather than listed here, so a field added later is walked too.
// Each leaf in turn is given a planted secret, a vault document holding the item decoded from that text as an unlock
// does (the test's own copies of the text then wiped) and let go: no copy of the secret may stay behind. Leaves that
// do not take free text (ids, kinds, dates) refuse the planted value and are named below; none may be a secret.
void collectTextLeaves(const VaultCoding::Json& json, const std::string& path, std::vector<std::string>& leaves)
{
    if (json.is_string()) {
        leaves.push_back(path);
    } else if (json.is_object()) {
        for (auto it = json.begin(); it != json.end(); ++it) {
            collectTextLeaves(it.value(), path + "/" + it.key(), leaves);
        }
    } else if (json.is_array()) {
        for (std::size_t i = 0; i < json.size(); ++i) {
            collectTextLeaves(json[i], path + "/" + std::to_string(i), leaves);
        }
    }
}

TEST(VaultItemWipeTest, EveryTextAnItemEncodesIsOverwrittenWhenItGoes)
{
    VaultCoding::Json filled;
    {
        VaultDocument document;
        document.items.push_back(ModelTest::fullItem());
        const VornSecureBuffer text = VaultDocument::encode(document);
        filled = VaultCoding::Json::parse(text.view());
    }
    std::vector<std::string> leaves;
    collectTextLeaves(filled["items"][0], "/items/0", leaves);
    ASSERT_GT(leaves.size(), 25U);

    std::set<std::string> refused;
    for (std::size_t n = 0; n < leaves.size(); ++n) {
        const std::string& leaf = leaves[n];
        SCOPED_TRACE(leaf);
        std::string letters;
        for (std::size_t rest = n + 26; rest > 0; rest /= 26) {
            letters += static_cast<char>('A' + rest % 26);
        }
        // Free text first; then digits and base32 letters for fields that check their shape. The padding puts the
        // secret past the block's first bytes, which the address sanitizer's allocator overwrites itself on a free.
        const struct {
            char pad;
            std::string first;
            std::string second;
        } fillers[] = {{'.', "kwipe-leaf-", "n" + std::to_string(n) + "qz"},
                       {'0', "4929000000", std::to_string(1000 + n) + "7"},
                       {'A', "KWIPELEAF", letters + "Q"}};
        bool walked = false;
        for (const auto& filler : fillers) {
            {
                std::string planted(32, filler.pad);
                planted.reserve(96);
                planted += filler.first;
                planted += filler.second;
                // The text is made around a stand-in of the same length, then the secret written over it in place:
                // neither the JSON tree nor a growing string ever holds it.
                VaultCoding::Json json = filled;
                json[VaultCoding::Json::json_pointer(leaf)] = std::string(planted.size(), '~');
                std::string text = json.dump();
                const std::size_t at = text.find(std::string(planted.size(), '~'));
                ASSERT_NE(at, std::string::npos);
                std::copy(planted.begin(), planted.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
                vornSecureWipe(planted);
                std::optional<VaultDocument> document;
                try {
                    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
                    document.emplace(VaultDocumentDecoding::decode(std::span(bytes, text.size()), systemClock(),
                                                                   systemRandom()));
                } catch (const std::exception&) {
                }
                vornSecureWipe(text);
                // Refused, or kept in another form: the next filler.
                const bool decoded = document.has_value() && document->items.size() == 1;
                if (!decoded || VornHeapScan::find(filler.first, filler.second).utf8 == 0) {
                    continue;
                }
            }
            walked = true;
            EXPECT_EQ(VornHeapScan::find(filler.first, filler.second).utf8, 0U) << "a copy outlived the item";
            break;
        }
        if (!walked) {
            refused.insert(leaf);
        }
    }
    // Ids, the kind, the environment and dates take no planted text; an attachment's bytes are base64 (the case
    // above plants them).
    const std::set<std::string> notFreeText = {
        "/items/0/attachments/0/addedAt", "/items/0/attachments/0/data", "/items/0/attachments/0/id", "/items/0/createdAt", "/items/0/deletedAt",
        "/items/0/customFields/0/id", "/items/0/envEntries/0/id", "/items/0/environment", "/items/0/id",
        "/items/0/kind", "/items/0/passwordChangedAt", "/items/0/passwordHistory/0/changedAt",
        "/items/0/passwordHistory/0/id", "/items/0/updatedAt"};
    EXPECT_EQ(refused, notFreeText);
}

} // namespace
