#include "SystemSources.h"
#include "kelo/core/models/VaultItem.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

} // namespace
