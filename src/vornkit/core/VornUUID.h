#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class VornRandomSource;

// A 16-byte UUID value. Written in the canonical 36-character hyphenated form with upper-case hexadecimal
// digits; read in either case, and only in that 36-character form (no braces, no URN prefix).
class VornUUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;
    static constexpr std::size_t textLength = 36;

    // The nil UUID (all zero bytes).
    constexpr VornUUID() noexcept = default;
    constexpr explicit VornUUID(const Bytes& bytes) noexcept : m_bytes(bytes) {}

    // A random version-4 UUID; throws whatever the source throws (`VornRandomFailure`).
    [[nodiscard]] static VornUUID random(VornRandomSource& source);
    // A random version-4 UUID from the system's cryptographic generator.
    [[nodiscard]] static VornUUID random();

    // The canonical text in either case, or nothing for any other text.
    [[nodiscard]] static std::optional<VornUUID> parse(std::string_view text) noexcept;

    // Upper-case canonical text, e.g. "8956ADDE-87F9-49F8-9501-5B27B414E7A2".
    [[nodiscard]] std::string string() const;
    [[nodiscard]] std::string lowercaseString() const;

    [[nodiscard]] constexpr const Bytes& bytes() const noexcept { return m_bytes; }
    [[nodiscard]] constexpr bool isNil() const noexcept { return m_bytes == Bytes{}; }

    constexpr bool operator==(const VornUUID&) const noexcept = default;
    constexpr auto operator<=>(const VornUUID&) const noexcept = default;

private:
    Bytes m_bytes{};
};

template <>
struct std::hash<VornUUID> {
    std::size_t operator()(const VornUUID& uuid) const noexcept;
};
