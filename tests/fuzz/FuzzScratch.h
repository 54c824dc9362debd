/*
 * Creates one temporary folder on first use and writes fuzzer bytes to files, replacing what an
 * earlier input left under the same path.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A private folder for fuzz targets that read files, made once per process.
inline const std::filesystem::path& fuzzScratchFolder()
{
    static const std::filesystem::path folder = [] {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string and
        // afterwards holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return std::filesystem::path(pattern);
    }();
    return folder;
}

inline void writeFuzzFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the bytes, so a reader that opens the file next finds them there.
    out.close();
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
