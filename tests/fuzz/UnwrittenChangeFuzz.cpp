// Records of unwritten changes. The first byte chooses what the rest is. 'F': a record file in the records folder:
// it is listed (its plain part read, in pieces as from the disk and whole alike) and opened with a fixed key,
// giving a record or none, nothing else. 'P': the sealed payload of a record kept for a fixed vault file: decoded
// directly, then sealed under the fixed key behind the plain part its record names and read back from a file; what
// decodes is what the writer writes again, and opens from the file as it decoded. 'Q': the same for a payload of
// the first form, which names no file (only read, never written any more).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzScratch.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/services/KeloUnwrittenChanges.h"
#include "vornkit/core/VornRandomSource.h"

namespace {

namespace coding = KeloUnwrittenChanges::coding;

constexpr std::string_view identity = "00112233445566778899aabbccddeeff";

const std::filesystem::path& vaultFile()
{
    static const std::filesystem::path file = "/vaults/fuzz vault.vornvault";
    return file;
}

const VaultSessionKey& fixedKey()
{
    static const std::shared_ptr<VaultSessionKey> key = [] {
        const std::array<std::uint8_t, VaultHeader::saltSize> salt{9, 8, 7, 6, 5, 4, 3, 2, 1};
        return VaultCryptoEngine::deriveSessionKey("correct horse", std::span<const std::uint8_t>(salt),
                                                   VaultHeader::minimumKDFRounds);
    }();
    return *key;
}

const std::filesystem::path& recordFile()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path folder = fuzzScratchFolder() / "records";
        std::filesystem::create_directories(folder);
        return folder / ("unwritten-" + std::string(32, '0') + ".vornchange");
    }();
    return file;
}

bool sameRecord(const KeloUnwrittenChanges::Record& a, const KeloUnwrittenChanges::Record& b)
{
    if (!(a.session == b.session) || a.changes.items().size() != b.changes.items().size() ||
        a.changes.baseFolders() != b.changes.baseFolders()) {
        return false;
    }
    for (std::size_t i = 0; i < a.changes.items().size(); ++i) {
        if (a.changes.items()[i].id != b.changes.items()[i].id || a.changes.items()[i].base != b.changes.items()[i].base) {
            return false;
        }
    }
    return true;
}

std::optional<KeloUnwrittenChanges::Record> readBack(const std::string& plain, std::span<const std::uint8_t> envelope)
{
    std::vector<std::uint8_t> file(plain.begin(), plain.end());
    file.insert(file.end(), envelope.begin(), envelope.end());
    writeFuzzFile(recordFile(), file.data(), file.size());
    const std::vector<KeloUnwrittenChanges::Entry> entries =
        KeloUnwrittenChanges::entriesFor(recordFile().parent_path(), identity);
    if (entries.size() != 1) {
        std::abort();
    }
    return KeloUnwrittenChanges::open(entries.front(), fixedKey());
}

void fuzzFile(std::span<const std::uint8_t> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Read in two pieces or whole: the same plain part.
    coding::PlainReader pieces;
    const std::size_t cut = text.empty() ? 0 : static_cast<unsigned char>(text[0]) % text.size();
    pieces.take(text.substr(0, cut));
    pieces.take(text.substr(cut));
    const std::optional<coding::Plain> whole = coding::parsePlain(text);
    if (whole.has_value() != (pieces.state() == coding::PlainReader::State::done)) {
        std::abort();
    }
    if (whole && (whole->size > bytes.size() || whole->items != pieces.plain().items ||
                  whole->identity != pieces.plain().identity || whole->vault != pieces.plain().vault ||
                  whole->size != pieces.plain().size)) {
        std::abort();
    }
    writeFuzzFile(recordFile(), bytes.data(), bytes.size());
    const std::vector<KeloUnwrittenChanges::Entry> entries =
        KeloUnwrittenChanges::entriesFor(recordFile().parent_path(), identity);
    if (entries.size() > 1 || (entries.size() == 1 && (!whole || whole->identity != identity))) {
        std::abort();
    }
    for (const KeloUnwrittenChanges::Entry& entry : entries) {
        static_cast<void>(KeloUnwrittenChanges::open(entry, fixedKey()));
    }
}

void fuzzPayload(std::span<const std::uint8_t> bytes, bool firstForm)
{
    const std::filesystem::path vault = firstForm ? std::filesystem::path() : vaultFile();
    std::vector<std::uint8_t> padded(bytes.begin(), bytes.end());
    padded.resize(bytes.size() + coding::payloadPadding());
    const std::optional<KeloUnwrittenChanges::Record> decoded = coding::decodePayload(
        std::span<const std::uint8_t>(padded.data(), bytes.size()), padded.size(), identity, vault);
    std::string plain;
    if (decoded && !firstForm) {
        // What decodes is what the writer writes of it again.
        const coding::PayloadWriter writer(identity, vault, decoded->session, decoded->changes);
        std::vector<std::uint8_t> again(writer.size() + coding::payloadPadding());
        writer.write(std::span<std::uint8_t>(again.data(), writer.size()));
        const std::optional<KeloUnwrittenChanges::Record> redecoded = coding::decodePayload(
            std::span<const std::uint8_t>(again.data(), writer.size()), again.size(), identity, vault);
        if (!redecoded || !sameRecord(*redecoded, *decoded)) {
            std::abort();
        }
        plain = coding::formatPlain(identity, vault, decoded->session, decoded->changes);
    } else if (decoded) {
        // The first form's plain part, as its writer wrote it: the items the record names.
        plain = "VKU1\nvault:" + std::string(identity) + "\n";
        for (const KeloUnwrittenChanges::Item& item : coding::namedItems(decoded->session, decoded->changes)) {
            plain += item.id.string() + "\t" + std::string(rawValue(item.kind)) + "\n";
        }
        plain += "\n";
    } else {
        plain = firstForm ? "VKU1\nvault:" + std::string(identity) + "\n\n"
                          : "VKU2\nvault:" + std::string(identity) + "\n" + *coding::fileLine(vault) + "\n\n";
    }
    // Sealed under the key and read from a file: opens exactly when it decoded, to the same record.
    VornSystemRandomSource random;
    const std::vector<std::uint8_t> envelope = VaultCryptoEngine::encryptRaw(bytes, fixedKey(), random);
    const std::optional<KeloUnwrittenChanges::Record> opened = readBack(plain, envelope);
    if (opened.has_value() != decoded.has_value() || (opened && !sameRecord(*opened, *decoded))) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] == 'P' || data[0] == 'Q') {
        fuzzPayload(rest, data[0] == 'Q');
    } else {
        fuzzFile(rest);
    }
    return 0;
}
