#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// SHA-256 of files: whole (read in chunks) or as a quick fingerprint of size, head and tail.
// Failures to open, stat, read or seek are thrown as VornPrivateFile::FileError with the system's error.
namespace VornChecksum {

// 64 lower-case hexadecimal digits of the file's SHA-256, reading `chunkSize` bytes at a time (above 0).
[[nodiscard]] std::string sha256(const std::filesystem::path& file, std::size_t chunkSize);

// SHA-256 over the file size as 8 bytes little-endian, the first `sampleBytes` bytes and, when the file is
// larger than the sample, its last `sampleBytes` bytes (overlapping bytes are fed twice). Files of equal size,
// head and tail share a fingerprint whatever their middles hold.
[[nodiscard]] std::string partialFingerprint(const std::filesystem::path& file, std::size_t sampleBytes);

} // namespace VornChecksum
