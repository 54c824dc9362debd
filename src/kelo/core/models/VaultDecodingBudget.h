#pragma once

#include <cstddef>

#include "kelo/core/models/VaultItemLimits.h"

struct VaultDocument;
struct VaultItem;

// What decoding a vault document may keep, against the length of its text. The writer writes every key of every
// record, so what any document it writes keeps per byte of its text is bounded by its costliest form, a list of the
// shortest texts (VaultItemLimits); a document whose records cost more than that holds records no writer makes
// (millions of `{}` items or empty history rows): its decoding stops before those records fill the memory, and the
// text is refused with its own fault, or as damaged when it has none. What both decodings count is what they keep,
// or hand on to be kept: each record's own size, each list's slots and the heap of every text and byte string;
// parts that only a few kinds fill are counted when written.
class VaultDecodingBudget {
public:
    // Kept bytes allowed per byte of text, and beyond that for any text, so a small vault is never refused. A real
    // vault keeps less than one byte per byte of its text.
    static constexpr std::size_t keptPerTextByte = VaultItemLimits::keptPerTextByte;
    static constexpr std::size_t allowanceBytes = std::size_t{16} << 20;
    // Texts up to this many bytes sit in the string itself (libstdc++'s short-string buffer).
    static constexpr std::size_t inlineStringBytes = 15;

    explicit VaultDecodingBudget(std::size_t textBytes) noexcept : m_limit(limitFor(textBytes)) {}

    // What the decoding of a text of `textBytes` bytes may keep.
    [[nodiscard]] static constexpr std::size_t limitFor(std::size_t textBytes) noexcept
    {
        return textBytes * keptPerTextByte + allowanceBytes;
    }

    // Counts `bytes` as kept; throws VaultDecodingError (dataCorrupted) once more is kept than the text allows.
    void charge(std::size_t bytes);
    // A text of `length` bytes: its heap, if it needs one.
    void chargeString(std::size_t length) { charge(length > inlineStringBytes ? length + 1 : 0); }
    // `count` slots of `slotBytes`, checked before the list is sized.
    void chargeSlots(std::size_t count, std::size_t slotBytes);

    // Throws as charge does unless `bytes` more could still be kept; counts nothing (for what is built and let go).
    void requireRoom(std::size_t bytes) const;
    // Throws as charge does when it finds no room.
    [[noreturn]] static void refuse();

    // The heap of the parts an item has written, beyond the item's own size.
    [[nodiscard]] static std::size_t partBytes(const VaultItem& item) noexcept;
    // All an item keeps: its own size, its parts, and the heap of its texts, lists and the records in them.
    [[nodiscard]] static std::size_t itemBytes(const VaultItem& item) noexcept;
    // All the one-pass decoding of the document's text counts: its items, their list slots and its folders.
    [[nodiscard]] static std::size_t documentBytes(const VaultDocument& document) noexcept;

    [[nodiscard]] std::size_t kept() const noexcept { return m_kept; }
    [[nodiscard]] std::size_t limit() const noexcept { return m_limit; }
    [[nodiscard]] std::size_t left() const noexcept { return m_limit - m_kept; }

private:
    std::size_t m_limit;
    std::size_t m_kept = 0;
};
