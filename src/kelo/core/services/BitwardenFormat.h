#pragma once

#include <cstdint>

// The numbers Bitwarden's JSON export gives item and custom-field types; the importer and exporter share them.
namespace BitwardenFormat {

inline constexpr std::int64_t loginType = 1;
inline constexpr std::int64_t secureNoteType = 2;
inline constexpr std::int64_t cardType = 3;
inline constexpr std::int64_t textFieldType = 0;
inline constexpr std::int64_t hiddenFieldType = 1;

} // namespace BitwardenFormat
