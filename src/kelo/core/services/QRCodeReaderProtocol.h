#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the application and its QR reader program (which decodes and scans outside images in a child process)
// say to each other. The request on the reader's standard input: "VQR1", a 32-bit big-endian count, then each
// encoded image as a 32-bit big-endian length and its bytes. The reply on its standard output after exit code
// `foundExitCode`: a count, then each payload text as a length and its bytes, in the same form. Both sides refuse
// anything that is not exactly this shape; neither trusts the other's sizes.
namespace QRCodeReaderProtocol {

// The reader's exit codes. Any other code, a signal, or an exit without a well-formed reply means the analysis
// itself failed.
inline constexpr int foundExitCode = 0;
inline constexpr int badRequestExitCode = 64;
inline constexpr int notAnImageExitCode = 65;
inline constexpr int noQRCodeFoundExitCode = 66;

// A clipboard offers a few encodings of one picture; a file is one.
inline constexpr std::size_t maximumImages = 4;
// Each encoded image, as the desktop image loader bounds it.
inline constexpr std::uint64_t maximumImageBytes = 64ULL * 1024 * 1024;
// A QR code holds at most about 3 KB; a reply beyond this is not one the reader writes.
inline constexpr std::size_t maximumReplyBytes = 16 * 1024;

[[nodiscard]] std::vector<std::uint8_t> encodeRequest(std::span<const std::span<const std::uint8_t>> images);
// The images of a request, as views into `request`; nothing for any other shape, no image, too many or too large.
[[nodiscard]] std::optional<std::vector<std::span<const std::uint8_t>>> decodeRequest(
    std::span<const std::uint8_t> request);
[[nodiscard]] constexpr std::size_t maximumRequestBytes()
{
    return 8 + maximumImages * (4 + maximumImageBytes);
}

// The payloads in order, as many as fit into `maximumReplyBytes` (the rest are dropped).
[[nodiscard]] std::vector<std::uint8_t> encodeReply(const std::vector<std::string>& payloads);
// The payloads of a reply; nothing for any other shape, no payload, an empty payload or one that is not UTF-8.
[[nodiscard]] std::optional<std::vector<std::string>> decodeReply(std::span<const std::uint8_t> reply);

} // namespace QRCodeReaderProtocol
