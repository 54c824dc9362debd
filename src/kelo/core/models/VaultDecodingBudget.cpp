/*
 * Counts the memory that decoding keeps and stops it once the limit set by the text's length is
 * passed. The charging methods compare with left() before they add, so the count never exceeds the
 * limit and left() cannot wrap below zero. itemBytes() and documentBytes() measure finished
 * records by the same string rule as chargeString(), so a change to one side must be made on the
 * other.
 */
#include "kelo/core/models/VaultDecodingBudget.h"

#include <string>
#include <vector>

#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItem.h"

namespace {

// A text of 15 bytes costs nothing here, while one of 16 costs 17, its bytes and the closing NUL.
std::size_t heap(const std::string& text) noexcept
{
    return text.size() > VaultDecodingBudget::inlineStringBytes ? text.size() + 1 : 0;
}

// Sums several texts at once. With a single string the plain overload above is the better match,
// so the expansion ends there and does not call itself.
template <typename... Texts>
std::size_t heap(const Texts&... texts) noexcept
{
    return (heap(texts) + ...);
}

// Counts the slots in use, not the spare capacity. With 32-byte string objects, a list of one
// short text and one of 16 bytes costs 2 * 32 + 17 = 81.
std::size_t heap(const std::vector<std::string>& texts) noexcept
{
    std::size_t bytes = texts.size() * sizeof(std::string);
    for (const std::string& text : texts) {
        bytes += heap(text);
    }
    return bytes;
}

// `measure` must return only what a record holds outside itself, because sizeof(Record) is already
// counted for each slot.
template <typename Record, typename Measure>
std::size_t heap(const std::vector<Record>& records, Measure&& measure) noexcept
{
    std::size_t bytes = records.size() * sizeof(Record);
    for (const Record& record : records) {
        bytes += measure(record);
    }
    return bytes;
}

[[noreturn]] void overBudget()
{
    VaultDecodingBudget::refuse();
}

} // namespace

void VaultDecodingBudget::refuse()
{
    // The path is empty because the fault lies with the document as a whole and not with one
    // value.
    throw VaultDecodingError(VaultDecodingError::Case::dataCorrupted, "",
                             "its records would take far more memory than its text can hold");
}

void VaultDecodingBudget::charge(std::size_t bytes)
{
    // Comparing with what is left, instead of adding first, keeps a huge `bytes` from overflowing
    // the sum. A refused charge leaves the count unchanged.
    if (bytes > left()) {
        overBudget();
    }
    m_kept += bytes;
}

void VaultDecodingBudget::requireRoom(std::size_t bytes) const
{
    if (bytes > left()) {
        overBudget();
    }
}

void VaultDecodingBudget::chargeSlots(std::size_t count, std::size_t slotBytes)
{
    // Dividing avoids overflow in count * slotBytes, and the zero test guards the division. With
    // 100 bytes left and 32-byte slots, 100 / 32 is 3, so three slots are counted as 96 bytes and
    // four are refused.
    if (slotBytes != 0 && count > left() / slotBytes) {
        overBudget();
    }
    m_kept += count * slotBytes;
}

// Counts only the part records themselves; the heap of their texts is added by itemBytes().
std::size_t VaultDecodingBudget::partBytes(const VaultItem& item) noexcept
{
    return (item.ssh.isStored() ? sizeof(SSHKeyDetails) : 0) + (item.database.isStored() ? sizeof(DatabaseDetails) : 0) +
           (item.card.isStored() ? sizeof(PaymentCardDetails) : 0) +
           (item.passkey.isStored() ? sizeof(PasskeyDetails) : 0);
}

std::size_t VaultDecodingBudget::itemBytes(const VaultItem& item) noexcept
{
    // A part that is not stored reads as the shared defaults, whose texts cost nothing here.
    const auto partHeap = [](const auto& part, const auto&... texts) {
        return part.isStored() ? heap((*part).*texts...) : 0;
    };
    // sizeof(VaultItem) already covers the string and list objects inside the item, so the other
    // terms add only what lies outside it. Attachment content is rounded up to a multiple of
    // three: 10 bytes are 16 Base64 characters and count as 12.
    return sizeof(VaultItem) + partBytes(item) +
           partHeap(item.ssh, &SSHKeyDetails::privateKey, &SSHKeyDetails::publicKey, &SSHKeyDetails::fingerprint,
                    &SSHKeyDetails::keyType) +
           partHeap(item.database, &DatabaseDetails::host, &DatabaseDetails::name, &DatabaseDetails::engine) +
           partHeap(item.card, &PaymentCardDetails::number, &PaymentCardDetails::expiry, &PaymentCardDetails::cvv,
                    &PaymentCardDetails::holder) +
           partHeap(item.passkey, &PasskeyDetails::rpID, &PasskeyDetails::credentialID) +
           heap(item.title, item.username, item.password, item.url, item.totpURI, item.notes) + heap(item.tags) +
           heap(item.envEntries, [](const EnvEntry& e) { return heap(e.key, e.value, e.comment); }) +
           heap(item.customFields, [](const CustomSecretField& f) { return heap(f.label, f.value); }) +
           heap(item.passwordHistory, [](const PasswordHistoryEntry& h) { return heap(h.value); }) +
           heap(item.attachments, [](const VaultAttachment& a) {
               // As the decoding counts Base64: three bytes for every four characters.
               return heap(a.filename, a.mimeType, a.sha256) + (a.data.size() + 2) / 3 * 3;
           });
}

std::size_t VaultDecodingBudget::documentBytes(const VaultDocument& document) noexcept
{
    std::size_t bytes = heap(document.vaultName) + heap(document.folders);
    // Each item's slot is already in itemBytes() as sizeof(VaultItem), so adding items.size()
    // slots here would count them twice.
    for (const VaultItem& item : document.items) {
        bytes += itemBytes(item);
    }
    return bytes;
}
