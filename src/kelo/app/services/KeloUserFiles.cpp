/*
 * Reads a size-limited file into a string and writes exports through an atomic write with
 * owner-only access; errors from either pass to the caller.
 */
#include "kelo/app/services/KeloUserFiles.h"

#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/files/VornSecureFileReader.h"

namespace KeloUserFiles {

std::string readText(const std::filesystem::path& path, std::uint64_t maxBytes)
{
    VornPaddedSecureBytes bytes = VornSecureFileReader::read(path, maxBytes);
    const auto view = bytes.bytes();
    // Copied by length, so zero bytes within the file are kept.
    return std::string(reinterpret_cast<const char*>(view.data()), view.size());
}

void exportPrivate(const std::filesystem::path& target, std::span<const std::uint8_t> bytes)
{
    VornPrivateFile::atomicWrite(target, bytes, 0600, VornPrivateFile::FolderOwner::user);
}

void exportPrivate(const std::filesystem::path& target, std::string_view text)
{
    VornPrivateFile::atomicWrite(target, text, 0600, VornPrivateFile::FolderOwner::user);
}

} // namespace KeloUserFiles
