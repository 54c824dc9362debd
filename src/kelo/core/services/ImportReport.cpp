/*
 * Estimates the heap memory that imported items, notices and skip records occupy, and holds a
 * running total against an allowance set from the input's size. The cost functions measure what is
 * held by capacity, not by length, and change nothing; callers pass their results to spend() or
 * trySpend(), which do the counting. The total never passes the allowance, and every subtraction
 * here relies on that.
 */
#include "kelo/core/services/ImportReport.h"

#include <algorithm>
#include <limits>

namespace {

// libstdc++ keeps up to 15 bytes inside the string object itself.
constexpr std::size_t inlineTextBytes = 15;

// What the allocator takes for a block of `bytes`: its header, rounded up to 16 bytes, 32 at least.
constexpr std::size_t blockBytes(std::size_t bytes) noexcept
{
    // With an 8-byte size_t, 100 bytes give (100 + 8 + 15) / 16 * 16 = 112, while 10 bytes give 32
    // either way.
    return std::max<std::size_t>(32, (bytes + sizeof(std::size_t) + 15) / 16 * 16);
}

template <typename Element, typename Cost>
std::size_t listCost(const std::vector<Element>& list, Cost&& cost) noexcept
{
    // Spare capacity is charged too, as it stays allocated; a list without a buffer costs nothing.
    std::size_t total = list.capacity() == 0 ? 0 : blockBytes(list.capacity() * sizeof(Element));
    for (const Element& element : list) {
        total += cost(element);
    }
    return total;
}

} // namespace

// The first test asks whether the product and sum would overflow, and then allows the largest
// value instead of wrapping to a small one. A 10 MiB input with the default allowance gets 2 * 10
// + 24 = 44 MiB. The divisor is at least 1 because `timesInput` may be 0, which leaves the floor
// alone as the allowance.
ImportReport::Budget::Budget(std::size_t inputBytes, Allowance allowance) noexcept
    : m_allowed(inputBytes > (std::numeric_limits<std::size_t>::max() - allowance.floorBytes) /
                                 std::max<std::size_t>(allowance.timesInput, 1)
                    ? std::numeric_limits<std::size_t>::max()
                    : inputBytes * allowance.timesInput + allowance.floorBytes)
{
}

ImportReport::Budget::Budget(std::size_t inputBytes) noexcept : Budget(inputBytes, Allowance{}) {}

void ImportReport::Budget::spend(std::size_t bytes, std::string_view location)
{
    if (!trySpend(bytes)) {
        throw ImportExportError(ImportExportError::Case::tooMuchToKeep, std::string(location));
    }
}

bool ImportReport::Budget::trySpend(std::size_t bytes) noexcept
{
    // Comparing with what is left cannot overflow, as m_spent + bytes could; a cost that fits
    // exactly is accepted.
    if (bytes > m_allowed - m_spent) {
        return false;
    }
    m_spent += bytes;
    return true;
}

std::size_t ImportReport::Budget::textCost(const std::string& text) noexcept
{
    // The added byte is the terminating null: a capacity of 30 asks for 31 bytes and costs 48.
    return text.capacity() > inlineTextBytes ? blockBytes(text.capacity() + 1) : 0;
}


std::size_t ImportReport::Budget::entryCost(const EnvEntry& entry) noexcept
{
    return sizeof(EnvEntry) + textCost(entry.key) + textCost(entry.value) + textCost(entry.comment);
}

std::size_t ImportReport::Budget::noticeCost(const Notice& notice) noexcept
{
    return sizeof(Notice) + textCost(notice.itemTitle);
}

std::size_t ImportReport::Budget::skipCost(const SkippedRecord& skipped) noexcept
{
    return sizeof(SkippedRecord) + textCost(skipped.location);
}

std::size_t ImportReport::Budget::itemCost(const VaultItem& item) noexcept
{
    // beyondOrdinary() takes this record size off again, so an item with only short texts, no
    // lists and no stored details costs the budget nothing.
    std::size_t total = sizeof(VaultItem);
    for (const std::string* text :
         {&item.title, &item.username, &item.password, &item.url, &item.totpURI, &item.notes}) {
        total += textCost(*text);
    }
    total += listCost(item.envEntries, entryCost);
    total += listCost(item.customFields, [](const CustomSecretField& field) {
        return textCost(field.label) + textCost(field.value);
    });
    total += listCost(item.attachments, [](const VaultAttachment& attachment) {
        return textCost(attachment.filename) + textCost(attachment.mimeType) + textCost(attachment.sha256) +
               (attachment.data.capacity() == 0 ? 0 : blockBytes(attachment.data.capacity()));
    });
    total += listCost(item.tags, textCost);
    total += listCost(item.passwordHistory, [](const PasswordHistoryEntry& entry) { return textCost(entry.value); });
    // Each group of details is charged as a block of its own plus its long texts, and only when
    // stored.
    if (item.ssh.isStored()) {
        total += blockBytes(sizeof(SSHKeyDetails)) + textCost(item.ssh->privateKey) + textCost(item.ssh->publicKey) +
                 textCost(item.ssh->fingerprint) + textCost(item.ssh->keyType);
    }
    if (item.database.isStored()) {
        total += blockBytes(sizeof(DatabaseDetails)) + textCost(item.database->host) + textCost(item.database->name) +
                 textCost(item.database->engine);
    }
    if (item.card.isStored()) {
        total += blockBytes(sizeof(PaymentCardDetails)) + textCost(item.card->number) + textCost(item.card->expiry) +
                 textCost(item.card->cvv) + textCost(item.card->holder);
    }
    if (item.passkey.isStored()) {
        total += blockBytes(sizeof(PasskeyDetails)) + textCost(item.passkey->rpID) +
                 textCost(item.passkey->credentialID);
    }
    return total;
}
