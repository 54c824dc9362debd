#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A name that comes from outside (a vault, an import, a peer, the network) made one plain file name before it is
// proposed or used: it can then only name a file in the folder it is put in, never choose another folder.
namespace VornFileName {

// The longest file name Linux file systems take, in bytes.
inline constexpr std::size_t maxBytes = 255;
// An extension up to this long (its dot included) survives when a long name is cut.
inline constexpr std::size_t maxKeptExtensionBytes = 32;

// Whether a name may keep its leading dots: only a name of our own that is hidden on purpose (".env") does.
enum class LeadingDots { dropped, kept };

// The plain file name for `name`:
// - only the last path component (after the last "/", trailing slashes ignored);
// - controls (NUL included), line breaks, bytes that are not UTF-8 and the bidirectional embeddings, overrides and
//   isolates spelled out as `VornVisibleText::line` does, so the name reads as it is stored;
// - blanks around it dropped, and a leading "~" (read as a home folder by shells and the file dialog) and, unless
//   kept, leading dots (a hidden file such as ".bashrc" is never proposed);
// - at most `maxBytes` bytes, cut on a character boundary in front of a short extension;
// - `fallback` when nothing is left, or only dots ("", ".", "..").
// The result passes through unchanged a second time. `fallback` must itself be plain; it may be empty.
[[nodiscard]] std::string plain(std::string_view name, std::string_view fallback,
                                LeadingDots dots = LeadingDots::dropped);

// `name` cut to at most `limit` bytes without splitting a UTF-8 character, for a name that gets more appended.
[[nodiscard]] std::string_view cutToBytes(std::string_view name, std::size_t limit);

} // namespace VornFileName
