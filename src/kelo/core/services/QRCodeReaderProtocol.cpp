/*
 * Packs images and payload texts into length-prefixed byte messages and unpacks them again. The
 * encoders append to a growing buffer; the decoders walk the message with a `Reader` and give
 * nothing at the first piece that is missing or out of range, so a caller never sees half a
 * message. Decoded images are views into the request, while decoded payloads are copies that
 * outlive the reply.
 */
#include "kelo/core/services/QRCodeReaderProtocol.h"

#include <algorithm>
#include <string_view>

#include "vornkit/utilities/VornUtf8.h"

namespace QRCodeReaderProtocol {
namespace {

constexpr std::string_view requestMagic = "VQR1";
constexpr std::size_t lengthBytes = 4;

// Writes the highest byte first: 300 becomes 0, 0, 1, 44. Bits above the 32nd are dropped, so the
// value must fit; the image and reply limits are far below that.
void appendLength(std::vector<std::uint8_t>& out, std::size_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFU));
    }
}

// Reads the pieces of a message front to back; every read checks what is left first.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_rest(bytes) {}

    [[nodiscard]] std::optional<std::uint32_t> length()
    {
        if (m_rest.size() < lengthBytes) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i) {
            // The inverse of `appendLength`: 0, 0, 1, 44 builds up as 0, 0, 1, then 256 + 44 =
            // 300.
            value = (value << 8) | m_rest[i];
        }
        m_rest = m_rest.subspan(lengthBytes);
        return value;
    }

    [[nodiscard]] std::optional<std::span<const std::uint8_t>> bytes(std::size_t count)
    {
        // Checked before `first`, whose behaviour is undefined for a count beyond the span. A
        // failed read leaves the position where it was.
        if (m_rest.size() < count) {
            return std::nullopt;
        }
        const std::span<const std::uint8_t> taken = m_rest.first(count);
        m_rest = m_rest.subspan(count);
        return taken;
    }

    [[nodiscard]] bool atEnd() const noexcept { return m_rest.empty(); }

private:
    std::span<const std::uint8_t> m_rest;
};

} // namespace

// Applies no limits itself: the caller has to keep to those `decodeRequest` checks. One image of
// 10 bytes gives 4 + 4 + 4 + 10 = 22 bytes.
std::vector<std::uint8_t> encodeRequest(std::span<const std::span<const std::uint8_t>> images)
{
    std::vector<std::uint8_t> out(requestMagic.begin(), requestMagic.end());
    appendLength(out, images.size());
    for (const std::span<const std::uint8_t> image : images) {
        appendLength(out, image.size());
        out.insert(out.end(), image.begin(), image.end());
    }
    return out;
}

std::optional<std::vector<std::span<const std::uint8_t>>> decodeRequest(std::span<const std::uint8_t> request)
{
    Reader reader(request);
    const auto magic = reader.bytes(requestMagic.size());
    if (!magic || !std::equal(magic->begin(), magic->end(), requestMagic.begin(), requestMagic.end())) {
        return std::nullopt;
    }
    const auto count = reader.length();
    if (!count || *count == 0 || *count > maximumImages) {
        return std::nullopt;
    }
    std::vector<std::span<const std::uint8_t>> images;
    for (std::uint32_t index = 0; index < *count; ++index) {
        const auto size = reader.length();
        if (!size || *size == 0 || *size > maximumImageBytes) {
            return std::nullopt;
        }
        const auto image = reader.bytes(*size);
        if (!image) {
            return std::nullopt;
        }
        images.push_back(*image);
    }
    // Bytes after the last image mean the count and the content disagree, so the whole request is
    // refused.
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return images;
}

std::vector<std::uint8_t> encodeReply(const std::vector<std::string>& payloads)
{
    std::vector<std::string_view> kept;
    std::size_t size = lengthBytes;
    for (const std::string& payload : payloads) {
        // `size` already counts the leading count field. A first payload of 16376 bytes just fits
        // (4 + 4 + 16376 = 16384), one of 16377 does not. Stopping instead of skipping keeps the
        // result an unbroken start of the list.
        if (size + lengthBytes + payload.size() > maximumReplyBytes) {
            break;
        }
        size += lengthBytes + payload.size();
        kept.push_back(payload);
    }
    std::vector<std::uint8_t> out;
    out.reserve(size);
    appendLength(out, kept.size());
    for (const std::string_view payload : kept) {
        appendLength(out, payload.size());
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

std::optional<std::vector<std::string>> decodeReply(std::span<const std::uint8_t> reply)
{
    if (reply.size() > maximumReplyBytes) {
        return std::nullopt;
    }
    Reader reader(reply);
    const auto count = reader.length();
    // The count needs no upper limit and is not used to reserve memory: each payload takes at
    // least 5 bytes, so a reply of 16384 bytes runs out after 3276 of them.
    if (!count || *count == 0) {
        return std::nullopt;
    }
    std::vector<std::string> payloads;
    for (std::uint32_t index = 0; index < *count; ++index) {
        const auto size = reader.length();
        if (!size || *size == 0) {
            return std::nullopt;
        }
        const auto bytes = reader.bytes(*size);
        if (!bytes) {
            return std::nullopt;
        }
        std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (!VornUtf8::isValid(text)) {
            return std::nullopt;
        }
        payloads.push_back(std::move(text));
    }
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return payloads;
}

} // namespace QRCodeReaderProtocol
